// The one validator for path components that come from outside the program (Oid, Id, channel
// ids, URL file and folder names, zip entry names, object keys), and the "join under root"
// check built on it: a joined path must stay under its root. Use it before a name from a server,
// a settings file or an archive becomes part of a path. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// True when `component` may be one path component: not empty, not "." or "..", and without "/",
// "\\", NUL, control characters (U+0000-U+001F, U+007F-U+009F) or surrogate code points.
bool IsSafePathComponent(std::wstring_view component);

// Joins `root` with `relative` ("/"-separated components, each checked by IsSafePathComponent;
// so no leading "/", no empty, "." or ".." piece) and makes sure the result lies under root:
// no part of it below root that exists already may be a symbolic link. On refusal: nullopt and
// one Error line in the log naming the root, the (printable) relative path and the reason.
std::optional<std::wstring> JoinUnderRoot(std::wstring_view root, std::wstring_view relative);

// Lexical check: after removing ".", ".." and repeated "/" from both, `path` is `root` or lies
// below it. Both must be absolute or both relative.
bool IsPathUnderRoot(std::wstring_view root, std::wstring_view path);
