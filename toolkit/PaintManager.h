// CPaintManagerUI: one per window. Owns the window's control tree, fonts and default attribute
// lists, routes input to controls (hover, capture, focus, drop-downs), says where its caption
// moves the window, sends notifications, keeps control timers and draws the tree into the
// window's pixel buffer.
// Its static part holds the process-wide settings (skin archive, shared fonts, icons) and the
// message loop. User-interface thread only.
#pragma once

#include <cairo.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Fonts.h"
#include "toolkit/Types.h"

namespace toolkit {

struct TNotifyUI {
  std::wstring sType;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  void Init(HWND hwnd);
  HWND GetPaintWindow() const { return hwnd_; }

  // The control tree (owned). Replaces and deletes an earlier tree.
  void AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return root_; }
  void SetInitSize(int cx, int cy);
  SIZE GetClientSize() const { return size_; }
  void SetCaptionHeight(int height) { captionHeight_ = height; }
  int GetCaptionHeight() const { return captionHeight_; }
  // True where a press on the window moves it (the window manager does): the caption strip, but
  // not its buttons and controls that take the focus, and nowhere while a drop-down is open. Where
  // the backend leaves caption drags to the paint manager, a press there moves nothing until the
  // pointer has been dragged a few pixels with the button held.
  bool IsCaptionDragArea(POINT pt) const;

  // Fonts: a window's own font wins over a shared font of the same id.
  void AddFont(int id, const FontInfo& font, bool shared);
  void SetDefaultFont(const FontInfo& font, bool shared);
  FontInfo GetFont(int id) const;
  // Default attribute lists by element name ("CheckBox", "VScrollBar").
  void AddDefaultAttributeList(const std::wstring& name, const std::wstring& list, bool shared);
  std::wstring GetDefaultAttributeList(const std::wstring& name) const;

  CControlUI* FindControl(const std::wstring& name) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;
  // The index-th control under parent (parent itself excluded) whose GetClass() equals cls exactly.
  CControlUI* FindSubControlByClass(CControlUI* parent, const std::wstring& cls, int index = 0) const;

  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);

  CControlUI* GetFocus() const { return focus_; }
  // Gives the focus to a control from code; a control that gets it this way shows its focus mark.
  void SetFocus(CControlUI* control);
  // Moves the focus to the next (or previous) focusable control and shows its focus mark.
  void SetNextTabControl(bool forward = true);
  // True when `control` has the focus and shows it: the focus came from the keyboard or from code,
  // or the control shows its focus however it got it (edits). A mouse click hides the mark until
  // the next Tab. Keys reach the focused control only while this holds.
  bool IsFocusShown(const CControlUI* control) const;
  // The colour of the focus mark for controls that set none (0 = the toolkit's default).
  void SetFocusMarkColor(Color color) { focusMarkColor_ = color; Invalidate(); }
  Color GetFocusMarkColor() const;
  void SetCapture(CControlUI* control) { capture_ = control; }
  CControlUI* GetCapture() const { return capture_; }
  // A drop-down drawn above everything and served first (nullptr closes it). Not owned.
  void SetOverlay(CControlUI* overlay);
  CControlUI* GetOverlay() const { return overlay_; }

  // Control timers: "timer" notifications with wParam = id, also inside nested modal loops.
  bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimer(CControlUI* control);
  void RemoveAllTimers();

  void Invalidate();
  void NeedUpdate();
  bool IsDirty() const { return dirty_; }
  // Lays out (when needed) and draws the whole tree into the pixel buffer.
  void Render();
  cairo_surface_t* GetSurface() const { return surface_; }
  // Writes the pixels shown on screen to a PNG file (renders first when dirty).
  bool SaveScreenshot(const std::string& path);

  // Mouse and key messages of the window; true when consumed.
  bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Called by a control that is being destroyed: forgets every pointer to it.
  void ReapControl(CControlUI* control);
  // Called once per loop iteration: shows the tooltip of a control the mouse rests on.
  void Tick();
  // Milliseconds until a tooltip is due (0 = now), -1 when none waits.
  int MillisToToolTip() const;
  // Hides the tooltip; another shows only after the pointer moved over the window again (the
  // pointer left, the window lost the focus, was hidden or a modal window opened over it).
  void CancelHover();
  // Hides the tooltip; the pointer must rest anew before another shows (scrolling, rows added or
  // removed under a resting pointer).
  void RestartHover();
  // The tooltip text on screen, empty when none is shown.
  std::wstring GetShownToolTip() const { return tooltipShown_ ? tooltipText_ : std::wstring(); }

  // Process-wide.
  static void SetInstance(void* instance);
  static void* GetInstance();
  static void* GetResourceDll();
  static bool SetResourceZip(const void* data, size_t size, const wchar_t* password = nullptr);
  static void MessageLoop();
  static void RegisterIcon(UINT id, const std::string& imageBytes);
  static std::optional<std::string> GetIconBytes(UINT id);

 private:
  void OnMouseMove(POINT pt);
  void OnButtonDown(POINT pt, bool doubleClick);
  void OnButtonUp(POINT pt);
  void OnWheel(POINT pt, int delta);
  bool OnKeyDown(WPARAM key, LPARAM mods);
  void MoveFocus(CControlUI* control);
  void SetHot(CControlUI* control, POINT pt);
  void HideToolTip();
  CControlUI* HotCandidate(POINT pt) const;
  void PaintToolTip(cairo_t* cr);
  void PaintFocusMark(cairo_t* cr);

  HWND hwnd_ = nullptr;
  CControlUI* root_ = nullptr;
  CControlUI* focus_ = nullptr;
  CControlUI* hot_ = nullptr;
  CControlUI* capture_ = nullptr;
  CControlUI* overlay_ = nullptr;
  SIZE size_;
  int captionHeight_ = 0;
  bool focusShown_ = false;  // the keyboard focus is shown (Tab or code, not a mouse click)
  Color focusMarkColor_ = 0;
  bool dirty_ = true;
  bool needLayout_ = true;
  POINT mouse_;
  std::uint64_t hoverSinceMs_ = 0;
  bool pointerInside_ = false;  // a mouse move arrived since the pointer entered
  bool dragArmed_ = false;      // a press on the caption strip waits to be dragged
  POINT dragFrom_;
  bool hoverArmed_ = false;     // the pointer moved inside the window: a rest may show a tooltip
  bool hoverSettled_ = false;   // the rest was looked at: nothing is due until something moves
  bool tooltipShown_ = false;
  std::wstring tooltipText_;
  cairo_surface_t* surface_ = nullptr;
  std::map<int, FontInfo> fonts_;
  std::optional<FontInfo> defaultFont_;
  std::map<std::wstring, std::wstring> defaults_;
  std::vector<INotifyUI*> notifiers_;
};

}  // namespace toolkit
