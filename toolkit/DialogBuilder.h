// CDialogBuilder: builds a control tree from a layout file of the skin archive: the root "Window"
// element's settings, Font/Default/Image/Include declarations and the control elements.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

namespace toolkit {

class CControlUI;
class CPaintManagerUI;

class CDialogBuilder {
 public:
  // Makes controls for element names the toolkit does not know (nullptr = unknown).
  using Factory = std::function<CControlUI*(const std::wstring& element)>;

  // The root control of a layout file, or nullptr (logged) when the file is missing or broken.
  static CControlUI* Create(const std::wstring& file, CPaintManagerUI* manager, const Factory& factory = nullptr);
  // The same from XML text held in memory.
  static CControlUI* CreateFromText(const std::string& xml, const std::wstring& name, CPaintManagerUI* manager,
                                    const Factory& factory = nullptr);
  // A control for an element name ("Button", "VerticalLayout", ...), or nullptr.
  static CControlUI* CreateControl(const std::wstring& element);
};

}  // namespace toolkit
