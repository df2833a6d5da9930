#pragma once
// TCustomPanel: a windowed container that paints a raised or lowered bevel,
// an optional border and a centred caption.
//
// Painting, from the outside in: the outer bevel (BevelWidth rows in the
// button highlight and shadow colours), a band of BorderWidth pixels in
// Color, the inner bevel, then the rest in Color, unless ParentBackground
// lets the parent's pixels show through. Children are aligned inside the
// bevels and the border band.
//
// Its properties are not published here; TPanel and other descendants
// publish the ones they offer (PublishPanelProperties).

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Form.h"
#include "framework/WinControl.h"

enum TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelCut = TPanelBevel;
const EnumInfo& GetEnumInfo(TPanelBevel*);

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TPanelBevel GetBevelInner() const { return bevelInner_; }
  void SetBevelInner(TPanelBevel value);
  TPanelBevel GetBevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel value);
  // At least 1.
  int GetBevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  // At least 0.
  int GetBorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  // bsNone or bsSingle: a frame line (Ctl3D False) or a sunken edge (True).
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  bool GetFullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool value) { fullRepaint_ = value; }
  bool GetLocked() const { return locked_; }
  void SetLocked(bool value) { locked_ = value; }

  // Stored for layouts; a panel does not act on them.
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) { autoSize_ = value; }
  bool GetUseDockManager() const { return useDockManager_; }
  void SetUseDockManager(bool value) { useDockManager_ = value; }
  bool GetDockSite() const { return dockSite_; }
  void SetDockSite(bool value) { dockSite_ = value; }
  // The size the layout was made at, which a layout stores after the
  // published properties: (width height).
  std::vector<int> GetDesignSize() const { return {designSize_.X, designSize_.Y}; }
  void SetDesignSize(std::vector<int> value);

  // Events that are stored for layouts and never raised here.
  template <TNotifyEvent TCustomPanel::*Field>
  TNotifyEvent GetEvent() const {
    return this->*Field;
  }
  template <TNotifyEvent TCustomPanel::*Field>
  void SetEvent(TNotifyEvent handler) {
    this->*Field = std::move(handler);
  }
  TNotifyEvent OnCanResize;
  TNotifyEvent OnConstrainedResize;
  TNotifyEvent OnDockDrop;
  TNotifyEvent OnDockOver;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnGetSiteInfo;
  TNotifyEvent OnUnDock;

  // The width of the frame that BorderStyle puts around the client area.
  int BorderStyleWidth() const;
  TRect GetClientRect() const override;
  TPoint ClientOffset() const override;

 protected:
  void Paint() override;
  void PaintNonClient(TCanvas& canvas) override;
  void EraseBackground(TCanvas& canvas) override;
  TRect AlignmentArea() const override;
  void TextChanged() override { Invalidate(); }

  // Draws the caption centred vertically in `rect` with the panel's font.
  virtual void PaintCaption(const TRect& rect);

 private:
  void BevelChanged();

  TAlignment alignment_ = taCenter;
  TPanelBevel bevelInner_ = bvNone;
  TPanelBevel bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  bool fullRepaint_ = true;
  bool locked_ = false;
  bool autoSize_ = false;
  bool useDockManager_ = true;
  bool dockSite_ = false;
  TPoint designSize_;
};

// Draws `width` nested frames inside `rect`, top and left edges in
// `topColor`, bottom and right in `bottomColor`, and shrinks `rect` by them.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// Publishes a panel's properties, after the ones `builder` already holds, in
// the order a panel lists them; `enabled` adds Enabled after DragMode.
template <class C>
ClassBuilder<C>& PublishPanelProperties(ClassBuilder<C>& builder, bool enabled) {
  builder.template Property<&TControl::GetAlign, &TControl::SetAlign>("Align", alNone)
      .template Property<&TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment>("Alignment",
                                                                                   taCenter)
      .template Property<&TControl::GetAnchors, &TControl::SetAnchors>("Anchors",
                                                                       TAnchors{akLeft, akTop})
      .template Property<&TCustomPanel::GetAutoSize, &TCustomPanel::SetAutoSize>("AutoSize", false)
      .template Property<&TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner>("BevelInner",
                                                                                     bvNone)
      .template Property<&TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter>("BevelOuter",
                                                                                     bvRaised)
      .template Property<&TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth",
                                                                                     1)
      .template Property<&TControl::GetBiDiMode, &TControl::SetBiDiMode>("BiDiMode", bdLeftToRight)
      .template Property<&TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth>(
          "BorderWidth", 0)
      .template Property<&TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle>(
          "BorderStyle", bsNone)
      .template Property<&TControl::GetCaption, &TControl::SetCaption>("Caption", std::string())
      .template Property<&TControl::GetColor, &TControl::SetColor>("Color", clBtnFace,
                                                                   &ColorIdents())
      .template ObjectProperty<&TControl::GetConstraints>("Constraints")
      .template Property<&TWinControl::GetCtl3D, &TWinControl::SetCtl3D>("Ctl3D", true)
      .template Property<&TCustomPanel::GetUseDockManager, &TCustomPanel::SetUseDockManager>(
          "UseDockManager", true)
      .template Property<&TCustomPanel::GetDockSite, &TCustomPanel::SetDockSite>("DockSite", false)
      .template Property<&TControl::GetDragCursor, &TControl::SetDragCursor>("DragCursor", crDrag,
                                                                             &CursorIdents())
      .template Property<&TControl::GetDragKind, &TControl::SetDragKind>("DragKind", dkDrag)
      .template Property<&TControl::GetDragMode, &TControl::SetDragMode>("DragMode", dmManual);
  // Frames wider than any control: their insets are summed.
  builder.Range("BevelWidth", 1, kMaxControlSize).Range("BorderWidth", 0, kMaxControlSize);
  if (enabled) {
    builder.template Property<&TControl::GetEnabled, &TControl::SetEnabled>("Enabled", true);
  }
  builder
      .template Property<&TCustomPanel::GetFullRepaint, &TCustomPanel::SetFullRepaint>(
          "FullRepaint", true)
      .template ObjectProperty<&TControl::GetFont>("Font")
      .template Property<&TCustomPanel::GetLocked, &TCustomPanel::SetLocked>("Locked", false)
      .template Property<&TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode>(
          "ParentBiDiMode", true)
      .template Property<&TWinControl::GetParentBackground, &TWinControl::SetParentBackground>(
          "ParentBackground", true)
      .template Property<&TControl::GetParentColor, &TControl::SetParentColor>("ParentColor", false)
      .template Property<&TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D>("ParentCtl3D",
                                                                                     true)
      .template Property<&TControl::GetParentFont, &TControl::SetParentFont>("ParentFont", true)
      .template Property<&TControl::GetParentShowHint, &TControl::SetParentShowHint>(
          "ParentShowHint", true)
      .template Property<&TControl::GetPopupMenu, &TControl::SetPopupMenu>("PopupMenu")
      .template Property<&TControl::GetShowHint, &TControl::SetShowHint>("ShowHint", false)
      .template Property<&TControl::GetTabOrder, &TControl::SetTabOrder>("TabOrder", -1)
      .template Property<&TControl::GetTabStop, &TControl::SetTabStop>("TabStop", false)
      .template Property<&TControl::GetVisible, &TControl::SetVisible>("Visible", true)
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnCanResize>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnCanResize>>("OnCanResize")
      .template Property<&TControl::GetOnClick, &TControl::SetOnClick>("OnClick")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnConstrainedResize>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnConstrainedResize>>(
          "OnConstrainedResize")
      .template Property<&TControl::GetEvent<&TControl::OnContextPopup>,
                         &TControl::SetEvent<&TControl::OnContextPopup>>("OnContextPopup")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnDockDrop>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnDockDrop>>("OnDockDrop")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnDockOver>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnDockOver>>("OnDockOver")
      .template Property<&TControl::GetOnDblClick, &TControl::SetOnDblClick>("OnDblClick")
      .template Property<&TControl::GetEvent<&TControl::OnDragDrop>,
                         &TControl::SetEvent<&TControl::OnDragDrop>>("OnDragDrop")
      .template Property<&TControl::GetEvent<&TControl::OnDragOver>,
                         &TControl::SetEvent<&TControl::OnDragOver>>("OnDragOver")
      .template Property<&TControl::GetEvent<&TControl::OnEndDock>,
                         &TControl::SetEvent<&TControl::OnEndDock>>("OnEndDock")
      .template Property<&TControl::GetEvent<&TControl::OnEndDrag>,
                         &TControl::SetEvent<&TControl::OnEndDrag>>("OnEndDrag")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnEnter>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnEnter>>("OnEnter")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnExit>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnExit>>("OnExit")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnGetSiteInfo>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnGetSiteInfo>>("OnGetSiteInfo")
      .template Property<&TControl::GetOnMouseDownHandler, &TControl::SetOnMouseDownHandler>(
          "OnMouseDown")
      .template Property<&TControl::GetOnMouseMoveHandler, &TControl::SetOnMouseMoveHandler>(
          "OnMouseMove")
      .template Property<&TControl::GetOnMouseUpHandler, &TControl::SetOnMouseUpHandler>(
          "OnMouseUp")
      .template Property<&TControl::GetOnResize, &TControl::SetOnResize>("OnResize")
      .template Property<&TControl::GetEvent<&TControl::OnStartDock>,
                         &TControl::SetEvent<&TControl::OnStartDock>>("OnStartDock")
      .template Property<&TControl::GetEvent<&TControl::OnStartDrag>,
                         &TControl::SetEvent<&TControl::OnStartDrag>>("OnStartDrag")
      .template Property<&TCustomPanel::GetEvent<&TCustomPanel::OnUnDock>,
                         &TCustomPanel::SetEvent<&TCustomPanel::OnUnDock>>("OnUnDock")
      .template Property<&TCustomPanel::GetDesignSize, &TCustomPanel::SetDesignSize>("DesignSize");
  return builder;
}
