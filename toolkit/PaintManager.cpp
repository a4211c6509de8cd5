// CPaintManagerUI: the per-window control tree, input routing, notifications, timers and drawing.
#include "toolkit/PaintManager.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/Log.h"
#include "toolkit/Messages.h"
#include "toolkit/Render.h"
#include "toolkit/ResourceZip.h"
#include "toolkit/Window.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {
namespace {

struct Shared {
  std::map<int, FontInfo> fonts;
  std::optional<FontInfo> defaultFont;
  std::map<std::wstring, std::wstring> defaults;
  std::map<UINT, std::string> icons;
  void* instance = nullptr;
};

Shared& G() {
  static Shared* s = new Shared();  // process-wide, kept until exit
  return *s;
}

DWORD NowMs() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
  Dispatcher::RemoveTimers(this, nullptr);
  overlay_ = nullptr;
  CControlUI* root = root_;
  root_ = nullptr;
  delete root;
  if (surface_) cairo_surface_destroy(surface_);
}

void CPaintManagerUI::Init(HWND hwnd) { hwnd_ = hwnd; }

void CPaintManagerUI::AttachDialog(CControlUI* root) {
  focus_ = hot_ = capture_ = overlay_ = nullptr;
  delete root_;
  root_ = root;
  if (root_) root_->SetManager(this, nullptr);
  NeedUpdate();
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  size_ = SIZE{cx, cy};
  NeedUpdate();
}

void CPaintManagerUI::AddFont(int id, const FontInfo& font, bool shared) {
  if (shared) G().fonts[id] = font;
  else fonts_[id] = font;
  Invalidate();
}

void CPaintManagerUI::SetDefaultFont(const FontInfo& font, bool shared) {
  if (shared) G().defaultFont = font;
  else defaultFont_ = font;
}

FontInfo CPaintManagerUI::GetFont(int id) const {
  if (id >= 0) {
    auto it = fonts_.find(id);
    if (it != fonts_.end()) return it->second;
    auto shared = G().fonts.find(id);
    if (shared != G().fonts.end()) return shared->second;
  }
  if (defaultFont_) return *defaultFont_;
  if (G().defaultFont) return *G().defaultFont;
  return FontInfo{};
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& name, const std::wstring& list, bool shared) {
  if (shared) G().defaults[name] = list;
  else defaults_[name] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(const std::wstring& name) const {
  auto it = defaults_.find(name);
  if (it != defaults_.end()) return it->second;
  auto shared = G().defaults.find(name);
  return shared == G().defaults.end() ? std::wstring() : shared->second;
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  if (!root_ || name.empty()) return nullptr;
  return root_->FindControl([&](CControlUI* c) { return c->GetName() == name; });
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return root_ ? root_->FindControlAt(pt) : nullptr; }

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
  if (!parent) return nullptr;
  return parent->FindControl([&](CControlUI* c) { return c != parent && c->GetName() == name; });
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* parent, const std::wstring& cls, int index) const {
  if (!parent || index < 0) return nullptr;
  int seen = 0;
  return parent->FindControl([&](CControlUI* c) {
    return c != parent && c->GetClass() == cls && seen++ == index;
  });
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) notifiers_.push_back(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { std::erase(notifiers_, notifier); }

void CPaintManagerUI::SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.dwTimestamp = NowMs();
  msg.wParam = wParam;
  msg.lParam = lParam;
  std::vector<INotifyUI*> notifiers = notifiers_;  // a handler may remove itself
  for (INotifyUI* n : notifiers) n->Notify(msg);
}

namespace {
bool CanTakeFocus(const CControlUI* control) { return !control || (control->IsEnabled() && control->IsFocusable()); }
}  // namespace

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_ || !CanTakeFocus(control)) return;
  focusShown_ = true;
  MoveFocus(control);
}

bool CPaintManagerUI::IsFocusShown(const CControlUI* control) const {
  return control && control == focus_ && (focusShown_ || control->ShowsFocusWhenClicked());
}

Color CPaintManagerUI::GetFocusMarkColor() const { return focusMarkColor_ ? focusMarkColor_ : kDefaultFocusMarkColor; }

void CPaintManagerUI::MoveFocus(CControlUI* control) {
  if (control == focus_ || !CanTakeFocus(control)) return;
  CControlUI* old = focus_;
  focus_ = control;
  if (old) {
    ControlEvent e{EventKind::KillFocus};
    old->DoEvent(e);
    SendNotify(old, L"killfocus");
  }
  if (focus_ && focus_ == control) {
    ControlEvent e{EventKind::SetFocus};
    control->DoEvent(e);
    SendNotify(control, L"setfocus");
  }
  Invalidate();
}

void CPaintManagerUI::SetNextTabControl(bool forward) {
  if (!root_) return;
  std::vector<CControlUI*> order;
  root_->FindControl([&](CControlUI* c) {
    if (c->IsFocusable() && c->IsEnabled() && c->IsReallyVisible()) order.push_back(c);
    return false;
  });
  if (order.empty()) return;
  focusShown_ = true;
  Invalidate();
  auto it = std::find(order.begin(), order.end(), focus_);
  size_t index = 0;
  if (it != order.end()) {
    size_t at = static_cast<size_t>(it - order.begin());
    index = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  }
  MoveFocus(order[index]);
}

void CPaintManagerUI::SetOverlay(CControlUI* overlay) {
  overlay_ = overlay;
  Invalidate();
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!control) return false;
  Dispatcher::AddTimer(this, control, id, elapseMs);
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) { return Dispatcher::RemoveTimer(this, control, id); }
void CPaintManagerUI::KillTimer(CControlUI* control) { Dispatcher::RemoveTimers(this, control); }
void CPaintManagerUI::RemoveAllTimers() { Dispatcher::RemoveTimers(this, nullptr); }

void CPaintManagerUI::Invalidate() { dirty_ = true; }

void CPaintManagerUI::NeedUpdate() {
  needLayout_ = true;
  dirty_ = true;
}

void CPaintManagerUI::Render() {
  if (size_.cx <= 0 || size_.cy <= 0) return;
  if (!surface_ || cairo_image_surface_get_width(surface_) != size_.cx ||
      cairo_image_surface_get_height(surface_) != size_.cy) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size_.cx, size_.cy);
  }
  for (int guard = 0; needLayout_ && root_ && guard < 4; ++guard) {
    needLayout_ = false;
    root_->SetPos(RECT{0, 0, size_.cx, size_.cy});
  }
  needLayout_ = false;
  dirty_ = false;
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  RECT all{0, 0, size_.cx, size_.cy};
  if (root_) root_->DoPaint(cr, all);
  PaintFocusMark(cr);
  if (overlay_) overlay_->DoPaint(cr, all);
  PaintToolTip(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

// Over the tree, so a mark may stand just outside its control; clipped to what the parents show.
void CPaintManagerUI::PaintFocusMark(cairo_t* cr) {
  CControlUI* c = focus_;
  if (!c || !c->IsEnabled() || !c->IsReallyVisible() || !IsFocusShown(c)) return;
  RECT visible{0, 0, size_.cx, size_.cy};
  for (CControlUI* p = c->GetParent(); p; p = p->GetParent()) visible = IntersectRects(visible, p->GetPos());
  if (IntersectRects(visible, c->GetPos()).IsEmpty()) return;  // scrolled out of sight
  cairo_save(cr);
  cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
  cairo_clip(cr);
  c->PaintFocusMark(cr, visible);
  cairo_restore(cr);
}

bool CPaintManagerUI::SaveScreenshot(const std::string& path) {
  if (dirty_ || !surface_) {
    Render();
    // Drawn outside the loop's frames: show it too, so the file holds exactly what is on screen.
    if (CWindowWnd* w = WindowRegistry::Lookup(hwnd_)) w->PresentNow();
  }
  if (!surface_) return false;
  cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    Log(ToolkitLogLevel::Error, L"screenshot: cannot write " + std::wstring(path.begin(), path.end()));
    return false;
  }
  return true;
}

void CPaintManagerUI::ReapControl(CControlUI* control) {
  if (focus_ == control) focus_ = nullptr;
  if (hot_ == control) {
    hot_ = nullptr;
    HideToolTip();
  }
  if (capture_ == control) capture_ = nullptr;
  if (overlay_ && (overlay_ == control || overlay_->GetParent() == control)) overlay_ = nullptr;
  Dispatcher::RemoveTimers(this, control);
  Invalidate();
}

// Process-wide settings.
void CPaintManagerUI::SetInstance(void* instance) { G().instance = instance; }
void* CPaintManagerUI::GetInstance() { return G().instance; }
void* CPaintManagerUI::GetResourceDll() { return G().instance; }

bool CPaintManagerUI::SetResourceZip(const void* data, size_t size, const wchar_t*) {
  return ResourceZip::Open(data, size);
}

void CPaintManagerUI::MessageLoop() {
  Dispatcher::BindUiThread();
  Dispatcher::RunUntil([] { return false; });
  Dispatcher::TakeQuit();
}

void CPaintManagerUI::RegisterIcon(UINT id, const std::string& imageBytes) { G().icons[id] = imageBytes; }

std::optional<std::string> CPaintManagerUI::GetIconBytes(UINT id) {
  auto it = G().icons.find(id);
  if (it == G().icons.end()) return std::nullopt;
  return it->second;
}

}  // namespace toolkit
