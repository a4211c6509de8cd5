// Stand-ins for the Windows profile (INI) functions GetPrivateProfileStringW,
// GetPrivateProfileIntW, GetPrivateProfileSectionW and WritePrivateProfileStringW.
//
// Semantics:
// - The file is UTF-8 without byte-order mark. A UTF-8 BOM is skipped and a UTF-16LE file
//   (FF FE) is read too; both are rewritten as plain UTF-8 on the next write, unless the text
//   itself starts like a mark (a BOM followed by FF FE or by a second BOM): then a UTF-8 BOM
//   stays in front, so a write never changes how the rest of the file reads.
// - Lines: "[section]", "key=value", ";comment", blank. Section and key names are trimmed and
//   compared without regard to ASCII case; values are trimmed, so " " reads as empty. A line in
//   a section without "=" is a key with an empty value. Sections of the same name count as one.
// - A missing file, section or key gives the default. Nothing is cached: every call reads the
//   file. No 259-character cut.
// - Writing: a null value deletes the key, a null key the whole section. An existing key keeps
//   its line (rewritten as name=value); a new key goes after the last entry of its section, a
//   new section at the end of the file; every other line keeps its bytes. A name or value that
//   would break the file's structure (CR, LF or NUL anywhere; "]" in a section name; "=" in a
//   key; an empty name; a key starting with "[" or ";") is refused with an Error line.
// - Every rewrite goes through WriteFileAtomic (temporary file, fsync, rename; mode 0600). A
//   write that changes nothing does not touch the file. A file that cannot be read (other than
//   missing) or is larger than kMaxProfileBytes is never rewritten.
// - One process-wide lock serialises all calls. Any thread.
// - Failures go to the log through Diag (platform/Diag.h), never as exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr uint64_t kMaxProfileBytes = 1024 * 1024;

// GetPrivateProfileStringW: the value of key in section, or `defaultValue`.
std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, const std::wstring& path);

// GetPrivateProfileIntW: the value read as a signed decimal (leading blanks and a sign accepted,
// reading stops at the first non-digit, no digits give 0, saturated to 32 bits); a missing or
// empty value gives `defaultValue`.
int32_t GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue,
                             const std::wstring& path);

// GetPrivateProfileSectionW: the section's entries in file order, each "key=value" (both trimmed)
// or, for a line without "=", the trimmed line. Comments and blank lines are left out.
std::vector<std::wstring> GetPrivateProfileSection(std::wstring_view section, const std::wstring& path);

// WritePrivateProfileStringW. True on success (also when nothing had to change).
bool WritePrivateProfileString(std::wstring_view section, std::optional<std::wstring_view> key,
                               std::optional<std::wstring_view> value, const std::wstring& path);

// What the readers make of a file, for a caller that wants to log it once (the readers stay
// silent so that a damaged file does not flood the log).
enum class ProfileFileState {
  Missing,     // no file: defaults
  Ok,          // read and well-formed text
  Damaged,     // read, but holds NUL bytes or invalid UTF-8 (decoded with U+FFFD)
  Unreadable,  // exists but cannot be read, is not a regular file or is too large: defaults
};
struct ProfileFileStatus {
  ProfileFileState state = ProfileFileState::Missing;
  std::wstring detail;  // errno text or what is wrong, for the log line
};
ProfileFileStatus CheckProfileFile(const std::wstring& path);

}  // namespace platform
