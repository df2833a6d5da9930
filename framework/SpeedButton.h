#pragma once
// TSpeedButton: a button without a window of its own that shows a picture
// (and optionally a caption) and reacts to the left mouse button.
//
// The picture (Glyph) may hold up to four pictures side by side (NumGlyphs):
// up, disabled, down and stay-down, in that order; a state without a picture
// of its own shows the up picture, and a missing disabled picture is made
// from the up picture, embossed. The colour of the picture's lower-left
// pixel is transparent: pixels of that colour are not drawn.
//
// A flat button draws no frame at rest, a thin raised frame while the
// pointer is over it and a thin sunken frame, with the picture moved one
// pixel right and down, while the left button is held on it with the pointer
// over it. The click fires when the left button is released over the button,
// for every press: the second press of a double click is a press like any
// other, which also raises OnDblClick as it goes down.
//
// Focused, Enter and Space press the button as the left mouse button does:
// the pressed look while the key is down, the click as it comes up (a
// repeating key is the same press). Once the form shows focus cues, a
// dotted focus rectangle lies inside the focused button.
//
// Buttons with the same GroupIndex on one parent form a group in which at
// most one is Down; AllowAllUp lets the down one be released again.

#include <array>
#include <cstdint>
#include <string>

#include "framework/Actions.h"
#include "framework/Control.h"
#include "framework/GraphicsClasses.h"
#include "graphics/ScaledPicture.h"

enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const EnumInfo& GetEnumInfo(TButtonLayout*);

enum TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  bool GetAllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  int GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool GetDown() const { return down_; }
  void SetDown(bool value);
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  // The button's own picture; assigning copies `value` and, for a strip of
  // square pictures, takes their count as NumGlyphs.
  TBitmap* GetGlyph() { return &glyph_; }
  void SetGlyph(const TBitmap* value);
  int GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int value);
  TButtonLayout GetLayout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  // Pixels between the edge and the picture; -1 centres picture and caption.
  int GetMargin() const { return margin_; }
  void SetMargin(int value);
  // Pixels between picture and caption; -1 spreads them evenly.
  int GetSpacing() const { return spacing_; }
  void SetSpacing(int value);
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool value);

  bool KeyDown(const TKeyEvent& key) override;
  bool KeyUp(const TKeyEvent& key) override;

  // Display state, readable for inspection.
  TButtonState State() const { return state_; }
  bool MouseInControl() const { return mouseInControl_; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void WndProc(TMessage& message) override;
  void CMMouseEnter(TMessage& message) override;
  void CMMouseLeave(TMessage& message) override;
  // The press ends as a release away from the button would end it.
  void CMCancelMode(TMessage& message) override;
  // A key held on the button is let go without a click.
  void CMExit(TMessage& message) override;
  // Takes the action's group as well as what every control takes.
  void ActionChange(TObject* sender, bool checkDefaults) override;

 private:
  // Ends a press by Enter or Space: with a click, or (`click` false) none.
  void FinishKeyPress(bool click);
  // The left button went up: over the button (a click) or away from it.
  void FinishPress(bool over);
  // Whether the pointer at (x, y) is over this button and no control above
  // it, so that a flat button shows its raised frame.
  void UpdateTracking(int x, int y);
  // Lets the other buttons of the group go up.
  void UpdateExclusive();
  void GroupChanged(TSpeedButton* sender);
  void DrawGlyph(TPoint at, TButtonState state);
  void DrawCaption(const std::string& caption, TRect text, std::uint32_t biDiFlags);
  // The pictures changed: the variants found for them are dropped.
  void GlyphChanged();
  // The scale of the form's pictures, as pixels per inch.
  int PictureScale() const;

  static constexpr int kMaxGlyphs = 4;
  TBitmap glyph_;
  int numGlyphs_ = 1;
  // Per picture of the strip, the variant last drawn at another scale.
  std::array<TPictureVariantSlot, kMaxGlyphs> variants_;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  bool transparent_ = true;

  TButtonState state_ = bsUp;
  bool mouseInControl_ = false;
  bool dragging_ = false;  // the left button is held after a press here
  bool pressed_ = false;   // ... and has not come up yet
  // Enter or Space, held on the button; Key::None when neither is.
  platform::Key keyHeld_ = platform::Key::None;
};
