#pragma once
// TOrvStylePanel: a panel painted as a one-pixel 3-D line above two gradient
// runs of two colours each, with optional border lines. It can take all its
// colours at once from a row of ThemeTable, raises OnMouseEnter and
// OnMouseLeave, and, when switched on, lets the user size, move and
// maximize the form it lies on as if it were the form's title bar.
//
// Setters follow fixed patterns: the border-line switches store and
// invalidate on every call; colours, GradientVertical and Gradient compare
// first, and a change resets Theme to thCustom and invalidates; the form
// switches only compare and store; Theme copies its row (thCustom copies
// nothing) and repaints at once, on every call.

#include <cstdint>

#include "components/OrvThemes.h"
#include "framework/CustomPanel.h"

class TOrvStylePanel : public TCustomPanel {
 public:
  explicit TOrvStylePanel(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  bool GetLineTop() const { return lineTop_; }
  void SetLineTop(bool value);
  bool GetLineBottom() const { return lineBottom_; }
  void SetLineBottom(bool value);
  bool GetLineLeft() const { return lineLeft_; }
  void SetLineLeft(bool value);
  bool GetLineRight() const { return lineRight_; }
  void SetLineRight(bool value);
  TColor GetLineColor() const { return lineColor_; }
  void SetLineColor(TColor value);
  TColor GetGradientColor1() const { return gradientColor1_; }
  void SetGradientColor1(TColor value);
  TColor GetGradientColor2() const { return gradientColor2_; }
  void SetGradientColor2(TColor value);
  TColor GetGradientColor3() const { return gradientColor3_; }
  void SetGradientColor3(TColor value);
  TColor GetGradientColor4() const { return gradientColor4_; }
  void SetGradientColor4(TColor value);
  TColor GetGradientColor3DLight() const { return gradientColor3DLight_; }
  void SetGradientColor3DLight(TColor value);
  TColor GetGradientColor3DDark() const { return gradientColor3DDark_; }
  void SetGradientColor3DDark(TColor value);
  bool GetGradientVertical() const { return gradientVertical_; }
  void SetGradientVertical(bool value);
  bool GetGradient() const { return gradient_; }
  void SetGradient(bool value);
  bool GetFormResize() const { return formResize_; }
  void SetFormResize(bool value);
  bool GetFormMove() const { return formMove_; }
  void SetFormMove(bool value);
  bool GetFormMaximize() const { return formMaximize_; }
  void SetFormMaximize(bool value);
  TOrvThemeTypes GetTheme() const { return theme_; }
  // Throws EComponentError for a value outside the enumeration.
  void SetTheme(TOrvThemeTypes value);

 protected:
  void Paint() override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // Maximizes or restores the form; OnDblClick is not raised.
  void DblClick() override;
  // Raise OnMouseEnter / OnMouseLeave for the panel and for every child that
  // forwards its own notification; the parent is not told.
  void CMMouseEnter(TMessage& message) override;
  void CMMouseLeave(TMessage& message) override;

 private:
  // Stores a compared value; a change resets Theme and invalidates.
  template <class T>
  void StoreThemed(T& field, T value);
  TForm* ParentForm() const;

  bool lineTop_ = false;
  bool lineBottom_ = false;
  bool lineLeft_ = false;
  bool lineRight_ = false;
  TColor lineColor_ = clBlack;
  TColor gradientColor1_ = 0x00666666;
  TColor gradientColor2_ = 0x00BBBBBB;
  TColor gradientColor3_ = 0x00BBBBBB;
  TColor gradientColor4_ = 0x00666666;
  TColor gradientColor3DLight_ = 0x00EEEEEE;
  TColor gradientColor3DDark_ = 0x00999999;
  bool gradientVertical_ = false;
  bool gradient_ = true;
  bool formResize_ = false;
  bool formMove_ = false;
  bool formMaximize_ = false;
  TOrvThemeTypes theme_ = thCustom;
};

// Makes TOrvStylePanel known to stored layouts.
void RegisterOrvStylePanel();
