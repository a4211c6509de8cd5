// CListLabelElementUI attributes.
#include "toolkit/ListLabelElement.h"

#include "toolkit/Attributes.h"

namespace toolkit {

void CListLabelElementUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selected") wantsSelection_ = ParseBool(value);
  else CLabelUI::SetAttribute(name, value);
}

}  // namespace toolkit
