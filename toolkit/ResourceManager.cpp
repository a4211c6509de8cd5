// The process-wide text table.
#include "toolkit/ResourceManager.h"

#include <pugixml.hpp>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/Text.h"
#include "toolkit/Log.h"
#include "toolkit/ResourceZip.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<std::wstring, std::wstring> texts;
};

Table& TheTable() {
  static Table* t = new Table();  // never destroyed: read during teardown
  return *t;
}

// The text language is kept in an atomic of its own, so GetTextLanguage reads it without taking
// the table mutex.
std::atomic<LANGID> g_textLanguage{2052};

}  // namespace

// The file is parsed before the table mutex is taken, so the lock covers only the merge into the
// table.
bool CResourceManager::LoadLanguage(const std::wstring& file) {
  std::optional<std::string> bytes = ResourceZip::Read(file);
  if (!bytes) return false;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf8);
  pugi::xml_node root = doc.child("Res");
  // A document that parses but has no "Res" root is rejected too, with the parser's description in
  // the log line.
  if (!parsed || !root) {
    Log(ToolkitLogLevel::Error, L"language file " + file + L": not a text table (" +
                                    platform::Utf8ToWide(parsed.description()) + L")");
    return false;
  }
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  // A "Text" element missing either attribute is skipped; when an id appears twice, the later
  // value overwrites the earlier one.
  for (pugi::xml_node node : root.children("Text")) {
    pugi::xml_attribute id = node.attribute("id");
    pugi::xml_attribute value = node.attribute("value");
    if (!id || !value) continue;
    t.texts[platform::Utf8ToWide(id.value())] = platform::Utf8ToWide(value.value());
  }
  return true;
}

// The table is left as it is; the window registry is only asked to lay out every window again.
void CResourceManager::ReloadText() { WindowRegistry::RelayoutAll(); }

std::wstring CResourceManager::GetText(const std::wstring& id) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.texts.find(id);
  // The value is returned by copy, so the caller keeps nothing that points into the map after the
  // lock is released.
  return it == t.texts.end() ? id : it->second;
}

bool CResourceManager::HasText(const std::wstring& id) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.texts.count(id) != 0;
}

// After Clear, GetText returns every id unchanged and HasText returns false.
void CResourceManager::Clear() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts.clear();
}

void CResourceManager::SetTextLanguage(LANGID lang) {
  // The language is stored before the relayout, so windows laid out again already read the new
  // value.
  g_textLanguage = lang;
  WindowRegistry::RelayoutAll();
}

LANGID CResourceManager::GetTextLanguage() { return g_textLanguage; }

}  // namespace toolkit
