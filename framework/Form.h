#pragma once
// TForm: a top-level window built from its class's stored layout.
//
// Creation (TApplication::CreateForm): the constructor builds the empty
// object; AfterConstruction reads the stored layout (a stored Visible is only
// noted while reading; the stored client size needs the native window, which
// is created hidden at the end of reading and so runs CreateParams), runs
// OnCreate, and then applies the noted Visible.
//
// The form paints its whole control tree into one pixel buffer and hands the
// finished pixels to its native window. Its pointer and key events go
// through its input router (TInputRouter) to the controls, which reach the
// form through IFormHost. While its window exists, the form describes
// itself to assistive technology (TFormAccessibility) and tells the backend
// when the focus moves; an accessible action on an item clicks its control.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/FormAccessibility.h"
#include "framework/FormHost.h"
#include "framework/InputRouter.h"
#include "framework/WinControl.h"
#include "graphics/PixelBuffer.h"
#include "platform/Scale.h"
#include "platform/WindowBackend.h"

enum TFormBorderStyle : std::uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};
using TBorderStyle = TFormBorderStyle;
const EnumInfo& GetEnumInfo(TFormBorderStyle*);

enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
const EnumInfo& GetEnumInfo(TPosition*);

enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
const EnumInfo& GetEnumInfo(TWindowState*);
// The one mapping between a form's window state and the backend's.
platform::WindowState NativeWindowState(TWindowState state);
TWindowState FormWindowState(platform::WindowState state);

enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  platform::WindowId WndParent = 0;
  struct {
    std::uint32_t style = 0;
  } WindowClass;
  std::string WinClassName;
};

// The system refused to make a form's window; the message names the form.
class EWindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TForm : public TCustomControl, public IFormHost {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Reads the stored layout, runs OnCreate and applies the stored Visible.
  virtual void AfterConstruction();
  // The layout text this form class is built from; empty for none.
  virtual std::string_view StoredLayout() const { return {}; }
  // Its compiled form (LayoutBinary.h), read in place of the text when a
  // class has one; a subclass that reads other text returns none.
  virtual std::string_view CompiledLayout() const { return {}; }

  // The native window; 0 before it is created.
  platform::WindowId WindowHandle() const { return window_; }
  bool HandleAllocated() const override { return window_ != 0; }
  void HandleNeeded() override;

  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TPosition GetPosition() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  TWindowState GetWindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  int GetClientWidth() const { return GetClientRect().Width(); }
  void SetClientWidth(int value);
  int GetClientHeight() const { return GetClientRect().Height(); }
  void SetClientHeight(int value);
  int GetPixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
  // The scale the form's pictures are drawn at, as pixels per inch: the
  // screen's against the layout's density.
  int PicturePixelsPerInch() const override { return pictureDpi_; }
  int GetTextHeight() const { return textHeight_; }
  void SetTextHeight(int value) { textHeight_ = value; }
  bool GetOldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
  bool GetShowHintForm() const { return GetShowHint(); }

  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Asks the form to close; closing the main form ends the application.
  void Close();

  TNotifyEvent GetOnCreate() const { return onCreate_; }
  void SetOnCreate(TNotifyEvent handler) { onCreate_ = std::move(handler); }
  TNotifyEvent GetOnDestroy() const { return onDestroy_; }
  void SetOnDestroy(TNotifyEvent handler) { onDestroy_ = std::move(handler); }
  // Runs OnDestroy, once. A form class whose methods a layout may bind to
  // the event calls this first thing in its destructor: by the time
  // TForm's own destructor runs it, the class's part of the object is gone.
  void DoDestroy();
  std::function<void(TObject*, TCloseAction&)> OnClose;

  void SetBounds(int left, int top, int width, int height) override;
  void WndProc(TMessage& message) override;
  void Loaded() override;

  // Painting: marks part of the form for the next paint cycle, and paints
  // what is marked and presents it now.
  void InvalidateFormRect(const TRect& rect) override;
  void UpdateWindow() override;
  bool NeedsPaint() const { return !dirty_.IsEmpty() || !exposed_.IsEmpty(); }
  const TPixelBuffer& Buffer() const { return buffer_; }
  // Paints the whole form into its buffer without presenting it.
  void PaintAll();

  // Portable window events from the backend.
  void HandleEvent(const platform::Event& event);
  // The control under the pointer may have changed; sends leave and enter.
  void UpdateMouseControl() { input_.Update(); }
  TControl* MouseControl() const { return input_.MouseControl(); }
  // A control left the form's tree: forget references to it.
  void ControlRemoved(TControl* control) override;

  // Keyboard focus (TInputRouter).
  IFormHost* AsFormHost() override { return this; }
  TControl* FocusedControl() const override { return input_.FocusedControl(); }
  bool FocusControl(TControl* control) override { return input_.SetFocus(control); }
  bool FocusCuesShown() const override { return input_.FocusCuesShown(); }
  void ShowFocusCues(bool shown) { input_.ShowFocusCues(shown); }
  std::vector<TControl*> TabStops() const { return input_.TabStops(); }
  // The router moved the focus: assistive technology is told.
  void FocusChanged();
  // What the form tells assistive technology.
  TFormAccessibility& Accessibility() { return accessibility_; }

 protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void DoCreate();
  virtual void DoClose(TCloseAction& action);
  // A new caption reaches the window's title too.
  void TextChanged() override;
  void DestroyHandle();

 private:
  void CreateWnd();
  // Scales positions, sizes and fonts of the layout by m / d, and tells the
  // image lists the form owns the scale their pictures are drawn at.
  void ScaleLayout(long long m, long long d, int pictureDpi);
  void SetPictureScale(int pictureDpi);
  // Rescales a shown form to a screen of another scale: what the layout
  // placed is scaled from the layout again, what changed since from its
  // current place. The size is the suggested one, when there is one; the
  // place stays the window's own, which a drag may have moved on since.
  void ChangeScale(int pixelsPerInch, const TRect& suggested);
  // Notes the layout's places and fonts before they are scaled, and what
  // a scaling pass left of them.
  void NoteLayout();
  // Takes the size for a new scale (the suggested one, when there is one)
  // at the window's current place.
  void PlaceAfterScaleChange(int width, int height, const TRect& suggested);
  void NoteScaledLayout();
  void CenterOnScreen();
  void ApplyStoredClientSize();
  void SyncBoundsFromWindow();
  void EnsureBuffer();
  TRect FullRect() const { return {0, 0, GetWidth(), GetHeight()}; }

  platform::WindowId window_ = 0;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  int pixelsPerInch_ = platform::Scale::kNormalPixelsPerInch;
  int textHeight_ = 13;
  int pictureDpi_ = platform::Scale::kNormalPixelsPerInch;
  bool oldCreateOrder_ = false;
  bool visibleNoted_ = false;
  bool shownOnce_ = false;
  int storedClientWidth_ = -1;
  int storedClientHeight_ = -1;

  // The layout as stored, for scaling it again.
  struct TLayoutPlace {
    TRect Stored;
    int StoredFontHeight = 0;
    TRect Scaled;  // what the last scaling pass left
    int ScaledFontHeight = 0;
  };
  std::map<const TControl*, TLayoutPlace> layoutPlaces_;
  int layoutPixelsPerInch_ = platform::Scale::kNormalPixelsPerInch;
  // The text height the font measured against the layout's (1 : 1 when it
  // measured as expected).
  int layoutTextMeasured_ = 1;
  int layoutTextStored_ = 1;
  int layoutClientWidth_ = -1;
  int layoutClientHeight_ = -1;
  int layoutFontHeight_ = 0;
  int scaledFontHeight_ = 0;
  TRect scaledSize_;  // the form's size after the last scaling pass, at (0, 0)
  bool layoutNoted_ = false;
  TNotifyEvent onCreate_;
  TNotifyEvent onDestroy_;

  TPixelBuffer buffer_;
  TRect dirty_;
  // Painted in the buffer already; the window asked for it again (Expose).
  TRect exposed_;
  bool painting_ = false;

  TInputRouter input_{*this};
  TFormAccessibility accessibility_{*this};
};
