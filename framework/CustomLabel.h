#pragma once
// TCustomLabel: a control that shows a caption on its parent.
//
// With AutoSize (on by default) the label measures its caption through the
// screen's device context and takes that size: after it has been read from
// a stored layout (Loaded), whenever its text or font changes, and when
// AutoSize or WordWrap is switched. A right-justified label keeps its right
// edge. The caption is drawn with DrawText: '&' underlines the next
// character unless ShowAccelChar is off, and a disabled label draws it
// embossed.
//
// A label can follow an action, as every control can (TControl).

#include <cstdint>
#include <string>

#include "framework/Actions.h"
#include "framework/Control.h"
#include "framework/WinControl.h"
#include "graphics/Color.h"

enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
const EnumInfo& GetEnumInfo(TTextLayout*);

// Swaps left and right justification, as right-to-left alignment mirrors
// them; centred stays centred.
void ChangeBiDiModeAlignment(TAlignment& alignment);

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TTextLayout GetLayout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool GetShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  bool GetTransparent() const { return !ControlStyle.Contains(csOpaque); }
  void SetTransparent(bool value);
  TWinControl* GetFocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);

  // The text the label shows: its caption.
  virtual std::string GetLabelText() const { return GetText(); }

  // DrawText flags with right-to-left alignment and reading applied: under
  // right-to-left alignment dtRight is removed, or added when neither
  // dtRight nor dtCenter is set; under right-to-left reading
  // dtRtlReading is added.
  std::uint32_t DrawTextBiDiModeFlags(std::uint32_t flags) const;
  std::uint32_t DrawTextBiDiModeFlagsReadingOnly() const;

  void Loaded() override;

 protected:
  // Sizes the label to its caption when AutoSize is on (file comment).
  virtual void AdjustBounds();
  // Draws the caption into `rect`, or measures it with dtCalcRect.
  virtual void DoDrawText(TRect& rect, std::uint32_t flags);
  // The caption's extent from (0, 0), measured on the screen and wrapped at
  // the current width under WordWrap.
  TRect MeasureCaption();
  // Takes the size AdjustBounds worked out; a label that is right-justified
  // (after right-to-left mirroring) keeps its right edge.
  void SetAutoSizeBounds(int width, int height);
  // DrawText flags for the caption: tabs expanded, word wrap, alignment.
  std::uint32_t CaptionDrawStyle() const;
  void Paint() override;

  void FontChanged() override;
  void TextChanged() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

// Publishes the label properties in their classic order, for TLabel and the
// labels derived from TCustomLabel; `withAction` and `withCaption` say
// whether Action and Caption are among them.
template <class C>
ClassBuilder<C>& PublishLabelProperties(ClassBuilder<C>& builder, bool withAction,
                                        bool withCaption) {
  if (withAction) {
    builder.template Property<&TControl::GetAction, &TControl::SetAction>("Action");
  }
  builder.template Property<&TControl::GetAlign, &TControl::SetAlign>("Align", alNone)
      .template Property<&TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment>("Alignment",
                                                                                   taLeftJustify)
      .template Property<&TControl::GetAnchors, &TControl::SetAnchors>("Anchors",
                                                                       TAnchors{akLeft, akTop})
      .template Property<&TCustomLabel::GetAutoSize, &TCustomLabel::SetAutoSize>("AutoSize", true)
      .template Property<&TControl::GetBiDiMode, &TControl::SetBiDiMode>("BiDiMode", bdLeftToRight);
  if (withCaption) {
    builder.template Property<&TControl::GetCaption, &TControl::SetCaption>("Caption",
                                                                            std::string());
  }
  return builder
      .template Property<&TControl::GetColor, &TControl::SetColor>("Color", clBtnFace,
                                                                   &ColorIdents())
      .template ObjectProperty<&TControl::GetConstraints>("Constraints")
      .template Property<&TControl::GetDragCursor, &TControl::SetDragCursor>("DragCursor", crDrag,
                                                                             &CursorIdents())
      .template Property<&TControl::GetDragKind, &TControl::SetDragKind>("DragKind", dkDrag)
      .template Property<&TControl::GetDragMode, &TControl::SetDragMode>("DragMode", dmManual)
      .template Property<&TControl::GetEnabled, &TControl::SetEnabled>("Enabled", true)
      .template Property<&TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl>(
          "FocusControl")
      .template ObjectProperty<&TControl::GetFont>("Font")
      .template Property<&TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode>(
          "ParentBiDiMode", true)
      .template Property<&TControl::GetParentColor, &TControl::SetParentColor>("ParentColor", true)
      .template Property<&TControl::GetParentFont, &TControl::SetParentFont>("ParentFont", true)
      .template Property<&TControl::GetParentShowHint, &TControl::SetParentShowHint>(
          "ParentShowHint", true)
      .template Property<&TControl::GetPopupMenu, &TControl::SetPopupMenu>("PopupMenu")
      .template Property<&TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar>(
          "ShowAccelChar", true)
      .template Property<&TControl::GetShowHint, &TControl::SetShowHint>("ShowHint", false)
      .template Property<&TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent>(
          "Transparent", false)
      .template Property<&TCustomLabel::GetLayout, &TCustomLabel::SetLayout>("Layout", tlTop)
      .template Property<&TControl::GetVisible, &TControl::SetVisible>("Visible", true)
      .template Property<&TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap>("WordWrap", false)
      .template Property<&TControl::GetOnClick, &TControl::SetOnClick>("OnClick")
      .template Property<&TControl::GetEvent<&TControl::OnContextPopup>,
                         &TControl::SetEvent<&TControl::OnContextPopup>>("OnContextPopup")
      .template Property<&TControl::GetOnDblClick, &TControl::SetOnDblClick>("OnDblClick")
      .template Property<&TControl::GetEvent<&TControl::OnDragDrop>,
                         &TControl::SetEvent<&TControl::OnDragDrop>>("OnDragDrop")
      .template Property<&TControl::GetEvent<&TControl::OnDragOver>,
                         &TControl::SetEvent<&TControl::OnDragOver>>("OnDragOver")
      .template Property<&TControl::GetEvent<&TControl::OnEndDock>,
                         &TControl::SetEvent<&TControl::OnEndDock>>("OnEndDock")
      .template Property<&TControl::GetEvent<&TControl::OnEndDrag>,
                         &TControl::SetEvent<&TControl::OnEndDrag>>("OnEndDrag")
      .template Property<&TControl::GetOnMouseDownHandler, &TControl::SetOnMouseDownHandler>(
          "OnMouseDown")
      .template Property<&TControl::GetOnMouseMoveHandler, &TControl::SetOnMouseMoveHandler>(
          "OnMouseMove")
      .template Property<&TControl::GetOnMouseUpHandler, &TControl::SetOnMouseUpHandler>(
          "OnMouseUp")
      .template Property<&TControl::GetOnMouseEnter, &TControl::SetOnMouseEnter>("OnMouseEnter")
      .template Property<&TControl::GetOnMouseLeave, &TControl::SetOnMouseLeave>("OnMouseLeave")
      .template Property<&TControl::GetEvent<&TControl::OnStartDock>,
                         &TControl::SetEvent<&TControl::OnStartDock>>("OnStartDock")
      .template Property<&TControl::GetEvent<&TControl::OnStartDrag>,
                         &TControl::SetEvent<&TControl::OnStartDrag>>("OnStartDrag");
}
