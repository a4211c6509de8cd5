// CDialogBuilder: layout files to control trees.
#include "toolkit/DialogBuilder.h"

#include <pugixml.hpp>

#include "platform/Text.h"
#include "toolkit/Attributes.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Combo.h"
#include "toolkit/HorizontalLayout.h"
#include "toolkit/VerticalLayout.h"
#include "toolkit/DateTime.h"
#include "toolkit/Edit.h"
#include "toolkit/ImageCache.h"
#include "toolkit/List.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/Log.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Progress.h"
#include "toolkit/ResourceZip.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Text.h"

namespace toolkit {
namespace {

constexpr int kMaxIncludeDepth = 8;

std::wstring W(const char* s) { return platform::Utf8ToWide(s); }

class Builder {
 public:
  Builder(CPaintManagerUI* pm, const CDialogBuilder::Factory& factory) : pm_(pm), factory_(factory) {}

  CControlUI* BuildFile(const std::wstring& file, int depth) {
    if (depth > kMaxIncludeDepth) {
      Log(ToolkitLogLevel::Error, L"layout " + file + L": includes nested too deep");
      return nullptr;
    }
    std::optional<std::string> bytes = ResourceZip::Read(file);
    if (!bytes) return nullptr;
    return BuildText(*bytes, file, depth);
  }

  CControlUI* BuildText(const std::string& xml, const std::wstring& name, int depth) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
      Log(ToolkitLogLevel::Error, L"layout " + name + L": " + W(parsed.description()) + L" at byte " +
                                      std::to_wstring(parsed.offset));
      return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) == "Window") ApplyWindow(root);
    return BuildChildren(root, nullptr, depth);
  }

 private:
  void ApplyWindow(pugi::xml_node node) {
    if (!pm_) return;
    for (pugi::xml_attribute a : node.attributes()) {
      std::string n = a.name();
      if (n == "size") {
        SIZE s = ParseSize(W(a.value()));
        pm_->SetInitSize(s.cx, s.cy);
      } else if (n == "caption") {
        pm_->SetCaptionHeight(ParseRect(W(a.value())).bottom);
      } else if (n == "focusmarkcolor") {
        pm_->SetFocusMarkColor(ParseColor(W(a.value())).value_or(0));
      }
    }
  }

  void Declare(pugi::xml_node node, int depth) {
    std::string n = node.name();
    bool shared = ParseBool(W(node.attribute("shared").value()));
    if (n == "Font" && pm_) {
      FontInfo f;
      f.name = W(node.attribute("name").value());
      f.size = node.attribute("size").as_int(12);
      f.bold = ParseBool(W(node.attribute("bold").value()));
      f.underline = ParseBool(W(node.attribute("underline").value()));
      f.italic = ParseBool(W(node.attribute("italic").value()));
      if (node.attribute("id")) pm_->AddFont(node.attribute("id").as_int(), f, shared);
      if (ParseBool(W(node.attribute("default").value()))) pm_->SetDefaultFont(f, shared);
    } else if (n == "Default" && pm_) {
      pm_->AddDefaultAttributeList(W(node.attribute("name").value()), W(node.attribute("value").value()), shared);
    } else if (n == "Image") {
      if (auto mask = ParseColor(W(node.attribute("mask").value()))) {
        ImageCache::DeclareMask(W(node.attribute("name").value()), *mask);
      }
    }
    (void)depth;
  }

  // Children of an element; without a parent only declarations and the first control are taken.
  CControlUI* BuildChildren(pugi::xml_node parentNode, CContainerUI* parent, int depth, bool declarationsOnly = false) {
    CControlUI* first = nullptr;
    for (pugi::xml_node node : parentNode.children()) {
      if (node.type() != pugi::node_element) continue;
      std::string n = node.name();
      if (n == "Font" || n == "Default" || n == "Image") {
        Declare(node, depth);
        continue;
      }
      if (n == "Include") {
        Include(W(node.attribute("source").value()), parent, depth);
        continue;
      }
      if (declarationsOnly) continue;
      CControlUI* control = BuildElement(node, depth);
      if (!control) continue;
      if (parent) parent->Add(control);
      if (!first) first = control;
      if (!parent) break;  // one root control
    }
    return first;
  }

  // An included file: its declarations, and its controls when it stands inside a container.
  void Include(const std::wstring& source, CContainerUI* parent, int depth) {
    if (depth >= kMaxIncludeDepth) {
      Log(ToolkitLogLevel::Error, L"layout include " + source + L": nested too deep");
      return;
    }
    std::optional<std::string> bytes = ResourceZip::Read(source);
    if (!bytes) return;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf8)) {
      Log(ToolkitLogLevel::Error, L"layout include " + source + L": not XML");
      return;
    }
    BuildChildren(doc.document_element(), parent, depth + 1, parent == nullptr);
  }

  CControlUI* BuildElement(pugi::xml_node node, int depth) {
    std::wstring element = W(node.name());
    CControlUI* control = CDialogBuilder::CreateControl(element);
    if (!control && factory_) control = factory_(element);
    if (!control) {
      Log(ToolkitLogLevel::Warning, L"layout: unknown element " + element);
      return nullptr;
    }
    if (pm_) {
      std::wstring defaults = pm_->GetDefaultAttributeList(element);
      if (!defaults.empty()) control->ApplyAttributeList(defaults);
    }
    for (pugi::xml_attribute a : node.attributes()) control->SetAttribute(W(a.name()), W(a.value()));
    if (auto* container = dynamic_cast<CContainerUI*>(control)) BuildChildren(node, container, depth);
    return control;
  }

  CPaintManagerUI* pm_;
  const CDialogBuilder::Factory& factory_;
};

}  // namespace

CControlUI* CDialogBuilder::CreateControl(const std::wstring& e) {
  if (e == L"Control") return new CControlUI();
  if (e == L"Container") return new CContainerUI();
  if (e == L"VerticalLayout") return new CVerticalLayoutUI();
  if (e == L"HorizontalLayout") return new CHorizontalLayoutUI();
  if (e == L"Label") return new CLabelUI();
  if (e == L"Text") return new CTextUI();
  if (e == L"Button") return new CButtonUI();
  if (e == L"Option") return new COptionUI();
  if (e == L"CheckBox") return new CCheckBoxUI();
  if (e == L"Edit") return new CEditUI();
  if (e == L"Combo") return new CComboUI();
  if (e == L"List") return new CListUI();
  if (e == L"ListHeader") return new CListHeaderUI();
  if (e == L"ListHeaderItem") return new CListHeaderItemUI();
  if (e == L"ListContainerElement") return new CListContainerElementUI();
  if (e == L"ListLabelElement") return new CListLabelElementUI();
  if (e == L"Slider") return new CSliderUI();
  if (e == L"Progress") return new CProgressUI();
  if (e == L"DateTime") return new CDateTimeUI();
  if (e == L"ScrollBar") return new CScrollBarUI();
  return nullptr;
}

CControlUI* CDialogBuilder::Create(const std::wstring& file, CPaintManagerUI* manager, const Factory& factory) {
  Builder builder(manager, factory);
  return builder.BuildFile(file, 0);
}

CControlUI* CDialogBuilder::CreateFromText(const std::string& xml, const std::wstring& name, CPaintManagerUI* manager,
                                           const Factory& factory) {
  Builder builder(manager, factory);
  return builder.BuildText(xml, name, 0);
}

}  // namespace toolkit
