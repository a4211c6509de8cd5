// CProgressUI and CSliderUI: a horizontal bar whose fore image covers value/max of its width, with
// a text on top. The slider adds dragging when enabled ("valuechanged"); disabled it is a plain
// progress bar and keeps its colours. User-interface thread only.
#pragma once

#include "toolkit/Label.h"

namespace toolkit {

class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  std::wstring GetClass() const override { return L"ProgressUI"; }
  int GetValue() const { return value_; }
  void SetValue(int value);
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  void SetMinValue(int v) { min_ = v; SetValue(value_); }
  void SetMaxValue(int v) { max_ = v; SetValue(value_); }
  void SetForeImage(const std::wstring& image) { foreImage_ = image; Invalidate(); }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  double Fraction() const;

  std::wstring foreImage_;
  Color foreColor_ = 0;
  int min_ = 0, max_ = 100, value_ = 0;
};

class CSliderUI : public CProgressUI {
 public:
  std::wstring GetClass() const override { return L"SliderUI"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(ControlEvent& event) override;

 protected:
  void PaintStatusImage(cairo_t* cr) override;

 private:
  void SetFromPoint(int x);
  std::wstring thumbImage_;
  SIZE thumbSize_{10, 10};
  bool dragging_ = false;
};

}  // namespace toolkit
