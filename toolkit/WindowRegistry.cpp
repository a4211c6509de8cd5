// The table of live windows.
#include "toolkit/WindowRegistry.h"

#include <map>
#include <mutex>

#include "toolkit/PaintManager.h"
#include "toolkit/Window.h"

namespace toolkit {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::uintptr_t, CWindowWnd*> windows;
  std::map<std::uint32_t, std::uintptr_t> native;
  std::uintptr_t next = 0x100;
};

Registry& R() {
  static Registry* r = new Registry();  // never destroyed: workers may still ask at exit
  return *r;
}

std::uintptr_t Id(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

}  // namespace

HWND WindowRegistry::Register(CWindowWnd* window) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::uintptr_t id = r.next;
  r.next += 4;  // ids are never reused within a run
  r.windows[id] = window;
  return reinterpret_cast<HWND>(id);
}

void WindowRegistry::Unregister(HWND hwnd) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows.erase(Id(hwnd));
  std::erase_if(r.native, [&](const auto& entry) { return entry.second == Id(hwnd); });
}

bool WindowRegistry::IsAlive(HWND hwnd) {
  if (!hwnd) return false;
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windows.count(Id(hwnd)) != 0;
}

CWindowWnd* WindowRegistry::Lookup(HWND hwnd) {
  if (!hwnd) return nullptr;
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(Id(hwnd));
  return it == r.windows.end() ? nullptr : it->second;
}

void WindowRegistry::SetNativeId(HWND hwnd, std::uint32_t nativeId) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.native[nativeId] = Id(hwnd);
}

HWND WindowRegistry::FromNativeId(std::uint32_t nativeId) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.native.find(nativeId);
  return it == r.native.end() ? nullptr : reinterpret_cast<HWND>(it->second);
}

std::vector<HWND> WindowRegistry::All() {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<HWND> out;
  for (auto& [id, window] : r.windows) out.push_back(reinterpret_cast<HWND>(id));
  return out;
}

HWND WindowRegistry::Topmost() {
  HWND newest = nullptr, modal = nullptr;
  for (HWND hwnd : All()) {  // ids grow with creation: the last match is the newest
    CWindowWnd* w = Lookup(hwnd);
    if (!w || !w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
    newest = hwnd;
    if (w->IsModal()) modal = hwnd;
  }
  return modal ? modal : newest;
}

void WindowRegistry::InvalidateAll() {
  for (HWND hwnd : All()) {
    if (CWindowWnd* w = Lookup(hwnd)) {
      if (CPaintManagerUI* pm = w->GetPaintManagerPtr()) pm->Invalidate();
    }
  }
}

void WindowRegistry::RelayoutAll() {
  for (HWND hwnd : All()) {
    if (CWindowWnd* w = Lookup(hwnd)) {
      if (CPaintManagerUI* pm = w->GetPaintManagerPtr()) pm->NeedUpdate();
    }
  }
}

void WindowRegistry::PaintDirty() {
  for (HWND hwnd : All()) {
    if (CWindowWnd* w = Lookup(hwnd)) w->PaintIfDirty();
  }
}

bool WindowRegistry::AnyDirty() {
  for (HWND hwnd : All()) {
    CWindowWnd* w = Lookup(hwnd);
    CPaintManagerUI* pm = w ? w->GetPaintManagerPtr() : nullptr;
    if (pm && w->IsWindowVisible() && pm->IsDirty()) return true;
  }
  return false;
}

void WindowRegistry::TickAll() {
  for (HWND hwnd : All()) {
    CWindowWnd* w = Lookup(hwnd);
    CPaintManagerUI* pm = w ? w->GetPaintManagerPtr() : nullptr;
    // A window behind a running modal one takes no input: its pointer rests on nothing.
    if (pm && w->IsWindowVisible() && w->IsWindowEnabled()) pm->Tick();
  }
}

int WindowRegistry::MillisToNextToolTip() {
  int best = -1;
  for (HWND hwnd : All()) {
    CWindowWnd* w = Lookup(hwnd);
    CPaintManagerUI* pm = w ? w->GetPaintManagerPtr() : nullptr;
    if (!pm || !w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
    int ms = pm->MillisToToolTip();
    if (ms >= 0 && (best < 0 || ms < best)) best = ms;
  }
  return best;
}

}  // namespace toolkit
