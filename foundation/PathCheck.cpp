// IsSafePathComponent, JoinUnderRoot, IsPathUnderRoot.
#include "foundation/PathCheck.h"

#include <sys/stat.h>

#include <vector>

#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "platform/Text.h"

namespace {

bool IsRefusedChar(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  return c == L'/' || c == L'\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0xD800 && u <= 0xDFFF) ||
         u > 0x10FFFF;
}

std::wstring Printable(std::wstring_view s) {
  std::wstring out(s.substr(0, 200));
  for (auto& c : out)
    if (IsRefusedChar(c) && c != L'/' && c != L'\\') c = L'?';
  return out;
}

bool IsLink(const std::wstring& path) {
  struct stat st{};
  return ::lstat(platform::WideToUtf8(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::wstring> Normalise(std::wstring_view path) {
  std::vector<std::wstring> pieces, out;
  SplitString(path, pieces, L"/");
  for (auto& p : pieces) {
    if (p == L".") continue;
    if (p == L"..") {
      if (!out.empty() && out.back() != L"..") out.pop_back();
      else if (path.empty() || path[0] != L'/') out.push_back(p);  // a relative path may climb
      continue;
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

bool IsSafePathComponent(std::wstring_view component) {
  if (component.empty() || component == L"." || component == L"..") return false;
  for (wchar_t c : component)
    if (IsRefusedChar(c)) return false;
  return true;
}

std::optional<std::wstring> JoinUnderRoot(std::wstring_view root, std::wstring_view relative) {
  auto refuse = [&](const wchar_t* why) -> std::optional<std::wstring> {
    Logger::Write(LogLevel::Error, L"Path refused (%s), root: %s, path: %s", why, root, Printable(relative));
    return std::nullopt;
  };
  if (root.empty()) return refuse(L"empty root");
  if (relative.empty()) return refuse(L"empty path");
  std::wstring out(root);
  if (out.back() != L'/') out.push_back(L'/');
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find(L'/', start);
    const std::wstring_view piece =
        relative.substr(start, slash == std::wstring_view::npos ? std::wstring_view::npos : slash - start);
    if (!IsSafePathComponent(piece)) return refuse(L"a component is empty, \".\", \"..\" or holds a separator or control character");
    out += piece;
    if (IsLink(out)) return refuse(L"a component is a symbolic link");
    if (slash == std::wstring_view::npos) break;
    out.push_back(L'/');
    start = slash + 1;
  }
  return out;
}

bool IsPathUnderRoot(std::wstring_view root, std::wstring_view path) {
  if (root.empty() || path.empty()) return false;
  if ((root[0] == L'/') != (path[0] == L'/')) return false;
  const std::vector<std::wstring> r = Normalise(root), p = Normalise(path);
  if (p.size() < r.size()) return false;
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i] != p[i]) return false;
  for (size_t i = r.size(); i < p.size(); ++i)
    if (p[i] == L"..") return false;
  return true;
}
