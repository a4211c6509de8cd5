// Element text lookup, entity decoding and the completion body.
#include "objectstore/S3Xml.h"

#include <algorithm>
#include <cstdlib>

namespace s3::xml {

namespace {

void AppendUtf8(std::string* out, unsigned long code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x110000) {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Decode(const std::string& text) {
  static const std::pair<const char*, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (end == std::string::npos || end - i > 10) {
      out.push_back(text[i]);
      continue;
    }
    const std::string entity = text.substr(i + 1, end - i - 1);
    bool known = false;
    for (const auto& [name, c] : kNamed) {
      if (entity == name) {
        out.push_back(c);
        known = true;
      }
    }
    if (!known && entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      AppendUtf8(&out, std::strtoul(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
      known = true;
    }
    if (!known) out += "&" + entity + ";";
    i = end;
  }
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string ElementText(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const size_t start = xml.find(open);
  if (start == std::string::npos) return std::string();
  const size_t end = xml.find(close, start + open.size());
  if (end == std::string::npos) return std::string();
  return Decode(xml.substr(start + open.size(), end - start - open.size()));
}

std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  std::vector<std::string> out;
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    const size_t end = xml.find(close, at + open.size());
    if (end == std::string::npos) break;
    out.push_back(xml.substr(at + open.size(), end - at - open.size()));
    at = end + close.size();
  }
  return out;
}

bool HasRoot(const std::string& xml, const std::string& name) {
  // Skip the declaration, comments and blanks (a store may send blanks before a late reply).
  size_t at = 0;
  while (at < xml.size()) {
    at = xml.find('<', at);
    if (at == std::string::npos) return false;
    if (xml.compare(at, 2, "<?") == 0 || xml.compare(at, 2, "<!") == 0) {
      at = xml.find('>', at);
      if (at == std::string::npos) return false;
      continue;
    }
    const size_t nameEnd = xml.find_first_of(" \t\r\n/>", at + 1);
    return xml.compare(at + 1, nameEnd == std::string::npos ? std::string::npos : nameEnd - at - 1,
                       name) == 0;
  }
  return false;
}

bool IsCompleteDocument(const std::string& xml, const std::string& name) {
  if (!HasRoot(xml, name)) return false;
  std::vector<std::string> open;
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at)) {
    if (xml.compare(at, 4, "<!--") == 0 || xml.compare(at, 9, "<![CDATA[") == 0) {
      const bool comment = xml[at + 2] == '-';
      const size_t end = xml.find(comment ? "-->" : "]]>", at);
      if (end == std::string::npos) return false;
      at = end + 3;
      continue;
    }
    // The tag's end: the first '>' outside a quoted attribute value.
    size_t end = at + 1;
    for (char quote = 0; end < xml.size() && (quote != 0 || xml[end] != '>'); ++end) {
      if (quote == 0 && (xml[end] == '"' || xml[end] == '\'')) {
        quote = xml[end];
      } else if (xml[end] == quote) {
        quote = 0;
      }
    }
    if (end >= xml.size()) return false;
    const char kind = xml[at + 1];
    if (kind == '/') {
      const size_t nameEnd = xml.find_first_of(" \t\r\n>", at + 2);
      if (open.empty() || xml.compare(at + 2, nameEnd - at - 2, open.back()) != 0) return false;
      open.pop_back();
      // The root's end closes the document: only blanks may follow.
      if (open.empty()) return xml.find_first_not_of(" \t\r\n", end + 1) == std::string::npos;
    } else if (kind != '?' && kind != '!' && xml[end - 1] != '/') {
      open.push_back(xml.substr(at + 1, xml.find_first_of(" \t\r\n/>", at + 1) - at - 1));
    }
    at = end + 1;
  }
  return false;
}

bool IsErrorDocument(const std::string& xml) { return HasRoot(xml, "Error"); }

std::string CompleteMultipartBody(std::vector<CompletedPart> parts) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const CompletedPart& a, const CompletedPart& b) { return a.partNumber < b.partNumber; });
  std::string body = "<CompleteMultipartUpload>";
  for (const CompletedPart& part : parts) {
    body += "<Part><PartNumber>" + std::to_string(part.partNumber) + "</PartNumber><ETag>" +
            Escape(part.etag) + "</ETag></Part>";
  }
  return body + "</CompleteMultipartUpload>";
}

}  // namespace s3::xml
