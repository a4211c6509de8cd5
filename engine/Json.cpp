// Checked JSON access.
#include "engine/Json.h"

#include <algorithm>

namespace json {

int NestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > kMaxDepth) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool Parse(std::string_view text, rapidjson::Document& doc) {
  if (NestingDepth(text) > kMaxDepth) {
    doc.SetNull();
    return false;
  }
  doc.Parse<kParseFlags>(text.data(), text.size());
  return !doc.HasParseError();
}

const rapidjson::Value* Member(const rapidjson::Value& v, const char* name) {
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(name);
  if (it == v.MemberEnd()) return nullptr;
  return &it->value;
}

const rapidjson::Value* ObjectMember(const rapidjson::Value& v, const char* name) {
  const rapidjson::Value* m = Member(v, name);
  return (m != nullptr && m->IsObject()) ? m : nullptr;
}

const rapidjson::Value* ArrayMember(const rapidjson::Value& v, const char* name) {
  const rapidjson::Value* m = Member(v, name);
  return (m != nullptr && m->IsArray()) ? m : nullptr;
}

std::optional<std::string> StringMember(const rapidjson::Value& v, const char* name) {
  const rapidjson::Value* m = Member(v, name);
  if (m == nullptr) return std::nullopt;
  return AsString(*m);
}

std::optional<int32_t> AsInt32(const rapidjson::Value& v) {
  if (!v.IsInt()) return std::nullopt;  // IsInt: an integer that fits 32-bit signed
  return v.GetInt();
}

std::optional<std::string> AsString(const rapidjson::Value& v) {
  if (!v.IsString()) return std::nullopt;
  return std::string(v.GetString(), v.GetStringLength());
}

std::string Write(const rapidjson::Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace json
