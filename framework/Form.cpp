#include "framework/Form.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "framework/Application.h"
#include "framework/GraphicsClasses.h"
#include "framework/LayoutReader.h"
#include "framework/Mouse.h"
#include "framework/PlatformServices.h"
#include "framework/Screen.h"
#include "graphics/DrawText.h"
#include "platform/DesktopScale.h"
#include "platform/StartupMarks.h"

// The unnamed pointer argument is never read; its type picks the overload for the enum. The table
// is built on the first call and shared afterwards.
const EnumInfo& GetEnumInfo(TFormBorderStyle*) {
  static const EnumInfo info{
      "TFormBorderStyle",
      {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return info;
}

const EnumInfo& GetEnumInfo(TPosition*) {
  static const EnumInfo info{
      "TPosition",
      {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
       "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
  return info;
}

const EnumInfo& GetEnumInfo(TWindowState*) {
  static const EnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
  return info;
}

// Any value other than minimized and maximized maps to normal, here and in the reverse mapping
// below.
platform::WindowState NativeWindowState(TWindowState state) {
  switch (state) {
    case wsMinimized:
      return platform::WindowState::Minimized;
    case wsMaximized:
      return platform::WindowState::Maximized;
    default:
      return platform::WindowState::Normal;
  }
}

TWindowState FormWindowState(platform::WindowState state) {
  switch (state) {
    case platform::WindowState::Minimized:
      return wsMinimized;
    case platform::WindowState::Maximized:
      return wsMaximized;
    default:
      return wsNormal;
  }
}

namespace {

platform::IWindowBackend* Backend() {
  return Platform().Backend;
}

}  // namespace

// Built once, on first use, on top of the parent class's info. Visible pairs the inherited getter
// with TForm's own setter, so a value read from a layout waits for AfterConstruction instead of
// showing a half-loaded form. ClientWidth and ClientHeight use form setters for a like reason: a
// loaded size must wait to be scaled.
const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TForm>("TForm", &TCustomControl::StaticClass())
          .Property<&TControl::GetAlign, &TControl::SetAlign>("Align", alNone)
          .Property<&TControl::GetAnchors, &TControl::SetAnchors>("Anchors",
                                                                  TAnchors{akLeft, akTop})
          .Property<&TControl::GetBiDiMode, &TControl::SetBiDiMode>("BiDiMode", bdLeftToRight)
          .Property<&TForm::GetBorderStyle, &TForm::SetBorderStyle>("BorderStyle", bsSizeable)
          .Property<&TControl::GetCaption, &TControl::SetCaption>("Caption", std::string())
          .Property<&TForm::GetClientHeight, &TForm::SetClientHeight>("ClientHeight")
          .Property<&TForm::GetClientWidth, &TForm::SetClientWidth>("ClientWidth")
          .Range("ClientHeight", 0, kMaxControlSize)
          .Range("ClientWidth", 0, kMaxControlSize)
          .Property<&TControl::GetColor, &TControl::SetColor>("Color", clBtnFace, &ColorIdents())
          .Property<&TWinControl::GetCtl3D, &TWinControl::SetCtl3D>("Ctl3D", true)
          .Property<&TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered>(
              "DoubleBuffered", false)
          .Property<&TControl::GetEnabled, &TControl::SetEnabled>("Enabled", true)
          .ObjectProperty<&TControl::GetFont>("Font")
          .Property<&TForm::GetOldCreateOrder, &TForm::SetOldCreateOrder>("OldCreateOrder", false)
          .Property<&TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode>("ParentBiDiMode",
                                                                                true)
          .Property<&TControl::GetParentFont, &TControl::SetParentFont>("ParentFont", false)
          .Property<&TForm::GetPosition, &TForm::SetPosition>("Position", poDesigned)
          .Property<&TControl::GetShowHint, &TControl::SetShowHint>("ShowHint", false)
          .Property<&TControl::GetVisible, &TForm::SetVisible>("Visible", false)
          .Property<&TForm::GetWindowState, &TForm::SetWindowState>("WindowState", wsNormal)
          .Property<&TControl::GetOnClick, &TControl::SetOnClick>("OnClick")
          .Property<&TForm::GetOnCreate, &TForm::SetOnCreate>("OnCreate")
          .Property<&TControl::GetOnDblClick, &TControl::SetOnDblClick>("OnDblClick")
          .Property<&TForm::GetOnDestroy, &TForm::SetOnDestroy>("OnDestroy")
          .Property<&TControl::GetOnResize, &TControl::SetOnResize>("OnResize")
          .Property<&TForm::GetPixelsPerInch, &TForm::SetPixelsPerInch>(
              "PixelsPerInch", platform::Scale::kNormalPixelsPerInch)
          .Range("PixelsPerInch", platform::Scale::kMinPixelsPerInch,
                 platform::Scale::kMaxPixelsPerInch)
          .Property<&TForm::GetTextHeight, &TForm::SetTextHeight>("TextHeight", 13)
          .Range("TextHeight", 0, kMaxControlSize)
          .Creatable()
          .Build();
  return info;
}

TForm::TForm(TComponent* owner) : TCustomControl(owner) {
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetColor(clBtnFace);
  SetParentFont(false);
  // The base versions are named outright here, so the form's own SetVisible and SetBounds, which
  // deal with the window, do not run.
  TControl::SetVisible(false);
  TControl::SetBounds(0, 0, 320, 240);
}

void TForm::DoDestroy() {
  // The handler is taken out before it is called, so a second call of DoDestroy finds none and
  // OnDestroy runs once at most.
  TNotifyEvent handler = std::move(onDestroy_);
  onDestroy_ = {};
  if (handler) handler(this);
}

TForm::~TForm() {
  BeginDestroy();
  // OnDestroy runs while the children and the window still exist, so the handler can use them.
  DoDestroy();
  // A control about to be deleted must not keep the mouse capture, as the capture is held outside
  // the form.
  if (GetCaptureControl() != nullptr && GetCaptureControl()->GetParentForm() == this) {
    SetCaptureControl(nullptr);
  }
  // Children go first, while the form is still a form.
  while (!Controls().empty()) {
    // Taken from the back until the list is empty. The child must leave the list before it is
    // deleted, or the loop would meet a dead pointer.
    TControl* child = Controls().back();
    RemoveControl(child);
    delete child;
  }
  DestroyHandle();
}

void TForm::AfterConstruction() {
  if (std::string_view compiled = CompiledLayout(); !compiled.empty()) {
    ReadCompiledComponentLayout(*this, compiled);
  } else if (std::string_view layout = StoredLayout(); !layout.empty()) {
    ReadComponentLayout(*this, layout);
  }
  // Now that every control has taken what loading gives it (alignment,
  // sizes fitted to text), as OnCreate finds it.
  if (layoutNoted_) NoteScaledLayout();
  DoCreate();
  if (visibleNoted_) {
    visibleNoted_ = false;
    SetVisible(true);
  }
}

void TForm::DoCreate() {
  if (onCreate_) onCreate_(this);
}

namespace {

// a × m ÷ d by the scale's rounding, kept to the places a control holds: a
// tiny stored text height against a large font would otherwise scale places
// past int.
int MulDiv(int a, long long m, long long d) {
  return static_cast<int>(std::clamp<long long>(platform::MulDivRounded(a, m, d),
                                                -kMaxControlPosition, kMaxControlPosition));
}

// Scales a place and size by its edges, so that neighbours that touch keep
// touching.
TRect ScaledEdges(const TRect& bounds, long long m, long long d) {
  // With a ratio of 4/3, a control from 10 to 20 gets edges 13 and 27. Scaling its width of 10 by
  // itself would give 13 and end it at 26, one pixel short of a neighbour that began at 20.
  int left = MulDiv(bounds.Left, m, d);
  int top = MulDiv(bounds.Top, m, d);
  int right = MulDiv(bounds.Right, m, d);
  int bottom = MulDiv(bounds.Bottom, m, d);
  return Bounds(left, top, std::min(right - left, kMaxControlSize),
                std::min(bottom - top, kMaxControlSize));
}

// Calls `visit` for every control below `parent`, each before its children.
template <class Visit>
void ForEachControl(const TWinControl& parent, Visit&& visit) {
  // Walks the live child list, so `visit` must not add or remove controls. The parent itself is
  // not visited.
  for (TControl* child : parent.Controls()) {
    visit(child);
    if (child->Is<TWinControl>()) ForEachControl(*static_cast<TWinControl*>(child), visit);
  }
}

// Scales a control's place and size, and its own font unless it follows its
// parent.
void ScaleControl(TControl* control, long long m, long long d) {
  TRect bounds = ScaledEdges(control->BoundsRect(), m, d);
  control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  // A font that follows the parent is left alone, since it takes its height from there and would
  // otherwise be scaled twice.
  if (!control->GetParentFont()) {
    control->GetFont()->SetHeight(MulDiv(control->GetFont()->GetHeight(), m, d));
  }
  if (control->Is<TWinControl>()) {
    for (TControl* child : static_cast<TWinControl*>(control)->Controls()) {
      ScaleControl(child, m, d);
    }
  }
}

}  // namespace

void TForm::Loaded() {
  platform::StartupMark("layout_applied");
  TCustomControl::Loaded();
  // The layout was drawn at a density and for a text height. The screen's
  // density scales it, and a font that measures another text height here
  // scales it further so that text still fits: one ratio, applied once.
  // Pictures follow the density only; they keep their pixels otherwise.
  // The text is measured first: the screen's density may have to wait for
  // the display connection, the text engine does not.
  int measured = TextHeightOf(Font());
  int screenDpi = Screen != nullptr ? Screen->PixelsPerInch() : pixelsPerInch_;
  int storedDpi = pixelsPerInch_ > 0 ? pixelsPerInch_ : screenDpi;
  bool textDiffers = textHeight_ > 0 && measured > 0 && measured != textHeight_;
  long long m = static_cast<long long>(screenDpi) * (textDiffers ? measured : 1);
  long long d = static_cast<long long>(storedDpi) * (textDiffers ? textHeight_ : 1);
  int pictureDpi = platform::Scale(screenDpi).Over(platform::Scale(storedDpi)).PixelsPerInch();
  layoutPixelsPerInch_ = storedDpi;
  layoutTextMeasured_ = textDiffers ? measured : 1;
  layoutTextStored_ = textDiffers ? textHeight_ : 1;
  NoteLayout();
  if (m != d || pictureDpi != pictureDpi_) ScaleLayout(m, d, pictureDpi);
  if (textDiffers) textHeight_ = measured;
  pixelsPerInch_ = screenDpi;
  ApplyStoredClientSize();
  NoteScaledLayout();
  platform::StartupMark("form_scaled");
}

// Starts the record afresh, keyed by control address. The client sizes are copied as they are, and
// a negative one means that the layout gave none.
void TForm::NoteLayout() {
  layoutPlaces_.clear();
  ForEachControl(*this, [this](TControl* control) {
    TLayoutPlace& place = layoutPlaces_[control];
    place.Stored = control->BoundsRect();
    place.StoredFontHeight = control->GetFont()->GetHeight();
  });
  layoutClientWidth_ = storedClientWidth_;
  layoutClientHeight_ = storedClientHeight_;
  layoutFontHeight_ = GetFont()->GetHeight();
  layoutNoted_ = true;
}

void TForm::NoteScaledLayout() {
  ForEachControl(*this, [this](TControl* control) {
    auto found = layoutPlaces_.find(control);
    // A control added after loading has no entry and gets none here; ChangeScale then scales it
    // from where it stands.
    if (found == layoutPlaces_.end()) return;
    found->second.Scaled = control->BoundsRect();
    found->second.ScaledFontHeight = control->GetFont()->GetHeight();
  });
  scaledFontHeight_ = GetFont()->GetHeight();
  // ChangeScale compares against these to tell whether the form's size and font have been changed
  // since.
  scaledSize_ = FullRect();
}

void TForm::FocusChanged() {
  // Without a window there is nobody to tell, and during destruction the focused control may be
  // going away.
  if (window_ == 0 || ComponentState.Contains(csDestroying)) return;
  Backend()->AccessibleFocusChanged(window_, accessibility_.IndexOf(FocusedControl()));
}

void TForm::ControlRemoved(TControl* control) {
  input_.ControlRemoved(control);
  // The map holds plain pointers, so the whole removed subtree must leave it. A stale entry could
  // be matched to a new control that happens to get the same address.
  layoutPlaces_.erase(control);
  if (control->Is<TWinControl>()) {
    ForEachControl(*static_cast<TWinControl*>(control),
                   [this](TControl* child) { layoutPlaces_.erase(child); });
  }
}

void TForm::ScaleLayout(long long m, long long d, int pictureDpi) {
  // Reduces the ratio, for instance 1920/1248 to 20/13, which keeps the products in MulDiv small
  // without changing the result.
  long long common = std::gcd(m, d);
  m /= common;
  d /= common;
  // A negative size means that none was stored, so it must stay negative and is not scaled.
  if (storedClientWidth_ >= 0) {
    storedClientWidth_ = std::min(MulDiv(storedClientWidth_, m, d), kMaxControlSize);
  }
  if (storedClientHeight_ >= 0) {
    storedClientHeight_ = std::min(MulDiv(storedClientHeight_, m, d), kMaxControlSize);
  }
  SetPictureScale(pictureDpi);
  GetFont()->SetHeight(MulDiv(GetFont()->GetHeight(), m, d));
  for (TControl* child : Controls()) ScaleControl(child, m, d);
}

void TForm::SetPictureScale(int pictureDpi) {
  pictureDpi_ = pictureDpi;
  // Goes through the components the form owns, not its child controls, since image lists are found
  // there.
  for (TComponent* component : Components()) {
    if (component->Is<TImageList>()) static_cast<TImageList*>(component)->SetScale(pictureDpi);
  }
}

// Moves a shown form to another density. What still stands where scaling left it is scaled again
// from its stored place, and what the program or user changed since is scaled from its present
// value. Going step by step would drift: 9 at 192 becomes 6 at 120 and then 10 back at 192, while
// the stored 9 gives 9 again.
void TForm::ChangeScale(int pixelsPerInch, const TRect& suggested) {
  int dpi = platform::UsablePixelsPerInch(pixelsPerInch);
  int width = GetWidth();
  int height = GetHeight();
  bool rescaled = dpi != pixelsPerInch_;
  if (rescaled) {
    // The layout's ratio at the new density, as loading at it gives, and the
    // step from the current density for what changed since.
    long long m = static_cast<long long>(dpi) * layoutTextMeasured_;
    long long d = static_cast<long long>(layoutPixelsPerInch_) * layoutTextStored_;
    long long current = pixelsPerInch_;
    // Every target first, from the places as they are now: setting one
    // moves others (alignment, anchors).
    struct Target {
      TControl* Control;
      TRect Bounds;
      int FontHeight;
    };
    std::vector<Target> targets;
    ForEachControl(*this, [&](TControl* control) {
      auto found = layoutPlaces_.find(control);
      // A null place stands for a control that was not in the layout.
      const TLayoutPlace* place = found != layoutPlaces_.end() ? &found->second : nullptr;
      TRect bounds = control->BoundsRect();
      int font = control->GetFont()->GetHeight();
      // Bounds and font are judged separately, so a control the program moved can still have its
      // font scaled from the stored height.
      bounds = place != nullptr && bounds == place->Scaled ? ScaledEdges(place->Stored, m, d)
                                                           : ScaledEdges(bounds, dpi, current);
      font = place != nullptr && font == place->ScaledFontHeight
                 ? MulDiv(place->StoredFontHeight, m, d)
                 : MulDiv(font, dpi, current);
      targets.push_back({control, bounds, font});
    });
    // True if a layout was noted and the form has not been resized since. Each side also needs a
    // stored value, as a layout may give just one.
    bool sizeKept = layoutNoted_ && FullRect() == scaledSize_;
    auto side = [&](int stored, int now) {
      return std::min(sizeKept && stored >= 0 ? MulDiv(stored, m, d) : MulDiv(now, dpi, current),
                      kMaxControlSize);
    };
    width = side(layoutClientWidth_, width);
    // Computed even when the system suggests a size; PlaceAfterScaleChange then prefers the
    // suggestion.
    height = side(layoutClientHeight_, height);
    int fontHeight = GetFont()->GetHeight();
    fontHeight = layoutNoted_ && fontHeight == scaledFontHeight_ ? MulDiv(layoutFontHeight_, m, d)
                                                                 : MulDiv(fontHeight, dpi, current);

    SetPictureScale(
        platform::Scale(dpi).Over(platform::Scale(layoutPixelsPerInch_)).PixelsPerInch());
    pixelsPerInch_ = dpi;
    // The form's size first, so that aligning to it moves nothing the
    // targets then set; what follows the form's font comes last, as after
    // loading.
    PlaceAfterScaleChange(width, height, suggested);
    // Parents come before their children in this list, so a child's bounds are set after any move
    // that its parent's resizing caused.
    for (const Target& target : targets) {
      const TRect& b = target.Bounds;
      target.Control->SetBounds(b.Left, b.Top, b.Width(), b.Height());
      if (!target.Control->GetParentFont()) target.Control->GetFont()->SetHeight(target.FontHeight);
    }
    GetFont()->SetHeight(fontHeight);
    // Notes what the controls really ended up with, alignment included, for the next change to
    // compare against.
    NoteScaledLayout();
  } else if (!suggested.IsEmpty()) {
    // The density is already right, so just the suggested size is taken over.
    PlaceAfterScaleChange(width, height, suggested);
  }
  dirty_ = FullRect();
}

// A suggestion that isn't empty decides the size, but its position is not used.
void TForm::PlaceAfterScaleChange(int width, int height, const TRect& suggested) {
  if (!suggested.IsEmpty()) {
    width = suggested.Width();
    height = suggested.Height();
  }
  // The window may have moved on since the change was queued (a drag goes
  // on after the system's suggestion): it keeps its place.
  TPoint place{GetLeft(), GetTop()};
  if (window_ != 0) {
    platform::Rect now = Backend()->GetWindowBounds(window_);
    place = {now.Left, now.Top};
  }
  SetBounds(place.X, place.Y, width, height);
}

void TForm::ApplyStoredClientSize() {
  // Nothing stored means no window is made here, so a form without a stored client size gets its
  // window later.
  if (storedClientWidth_ < 0 && storedClientHeight_ < 0) return;
  // The client size is measured against the native window.
  HandleNeeded();
  int width = storedClientWidth_ >= 0 ? storedClientWidth_ : GetWidth();
  int height = storedClientHeight_ >= 0 ? storedClientHeight_ : GetHeight();
  // Cleared before resizing so that the sizes are applied once. A side that was not stored keeps
  // its present length.
  storedClientWidth_ = storedClientHeight_ = -1;
  SetBounds(GetLeft(), GetTop(), width, height);
}

// During loading the value is just held, because it is in the layout's units until ScaleLayout has
// run. Afterwards it sets the form's width directly, as for a form the client size and the size
// are the same here.
void TForm::SetClientWidth(int value) {
  if (Reading()) {
    storedClientWidth_ = value;
    return;
  }
  SetBounds(GetLeft(), GetTop(), value, GetHeight());
}

void TForm::SetClientHeight(int value) {
  if (Reading()) {
    storedClientHeight_ = value;
    return;
  }
  SetBounds(GetLeft(), GetTop(), GetWidth(), value);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
  borderStyle_ = value;
}

// Gathers what the window will be made with. CreateWnd reads the result afterwards, so the
// caption, place and border style count as they are at that moment.
void TForm::CreateParams(TCreateParams& params) {
  params.Caption = GetCaption();
  params.X = GetLeft();
  params.Y = GetTop();
  params.Width = GetWidth();
  params.Height = GetHeight();
  params.WinClassName = std::string(ClassType().Name);
  params.WindowClass.style = platform::kClassStyleDoubleClicks;
  switch (borderStyle_) {
    case bsNone:
      params.Style = platform::kStylePopup | platform::kStyleClipChildren;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      params.Style =
          platform::kStyleCaption | platform::kStyleSysMenu | platform::kStyleClipChildren;
      if (borderStyle_ == bsSizeToolWin) params.Style |= platform::kStyleThickFrame;
      params.ExStyle = platform::kExStyleToolWindow;
      break;
    case bsSizeable:
      params.Style = platform::kStyleCaption | platform::kStyleSysMenu |
                     platform::kStyleThickFrame | platform::kStyleMinimizeBox |
                     platform::kStyleMaximizeBox | platform::kStyleClipChildren;
      break;
    // The remaining styles, bsSingle and bsDialog among them, get a caption and system menu but no
    // sizing frame or minimize and maximize boxes.
    default:
      params.Style =
          platform::kStyleCaption | platform::kStyleSysMenu | platform::kStyleClipChildren;
      break;
  }
}

void TForm::HandleNeeded() {
  if (window_ == 0) CreateWnd();
}

void TForm::CreateWnd() {
  platform::IWindowBackend* backend = Backend();
  TCreateParams params;
  CreateParams(params);
  platform::WindowParams native;
  native.Caption = params.Caption;
  native.Style = params.Style;
  native.ExStyle = params.ExStyle;
  native.ClassStyle = params.WindowClass.style;
  native.X = params.X;
  native.Y = params.Y;
  native.Width = params.Width;
  native.Height = params.Height;
  native.Parent = params.WndParent;
  platform::WindowId window = backend->CreateNativeWindow(native);
  // Thrown before window_ is set, so a failed attempt leaves the form without a handle and
  // HandleNeeded can try again. A form without a name is reported as "a form" with its class.
  if (window == 0) {
    const std::string& name = GetName();
    throw EWindowError("the system refused to create the window of " +
                       (name.empty() ? std::string("a form") : name) + " (" +
                       std::string(ClassType().Name) + ")");
  }
  window_ = window;
  // Lets the application find this form by its window; DestroyHandle must undo this and the
  // accessible content.
  if (Application != nullptr) Application->RegisterWindow(window_, this);
  backend->SetAccessibleContent(window_, &accessibility_);
  // A new window shows nothing yet, so the first update has to paint all of it.
  dirty_ = FullRect();
}

void TForm::DestroyHandle() {
  if (window_ == 0) return;
  // The backend was given a pointer into this form, so it is withdrawn before the window goes.
  // Clearing window_ last makes a second call do nothing.
  Backend()->SetAccessibleContent(window_, nullptr);
  if (Application != nullptr) Application->UnregisterWindow(window_);
  Backend()->DestroyNativeWindow(window_);
  window_ = 0;
}

void TForm::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, which overwrites the old size. A plain move leaves the painted
  // content valid and marks nothing.
  bool resized = width != GetWidth() || height != GetHeight();
  TCustomControl::SetBounds(left, top, width, height);
  if (resized) dirty_ = FullRect();
  if (window_ != 0) {
    // Built from the getters, so the window gets the bounds the base class settled on and not the
    // raw arguments.
    platform::Rect wanted{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
    // Skipping an equal rectangle avoids a needless trip to the window system.
    if (!(Backend()->GetWindowBounds(window_) == wanted))
      Backend()->SetWindowBounds(window_, wanted);
  }
}

void TForm::CenterOnScreen() {
  if (Screen == nullptr) return;
  // A form larger than the screen starts at the screen's top left edge instead of at a negative
  // place. On a screen 1920 wide that begins at 1280, a form 320 wide goes to 800 + 1280 = 2080.
  int left = std::max(0, (Screen->Width() - GetWidth()) / 2);
  int top = std::max(0, (Screen->Height() - GetHeight()) / 2);
  // A primary monitor need not start at the desktop's origin (X11).
  left += Screen->Left();
  top += Screen->Top();
  SetBounds(left, top, GetWidth(), GetHeight());
}

void TForm::SetVisible(bool visible) {
  if (Reading()) {
    visibleNoted_ = visible;
    return;
  }
  // A form already marked visible but without a window goes on, so that the window is made and
  // shown.
  if (visible == GetVisible() && (!visible || window_ != 0)) return;
  if (visible) {
    HandleNeeded();
    // Centring happens at the first showing; a form hidden and shown again stays where the user
    // left it.
    if (!shownOnce_ && position_ == poScreenCenter) CenterOnScreen();
    shownOnce_ = true;
    TCustomControl::SetVisible(true);
    if (window_ != 0) {
      // The state is set before the window appears, so a maximized form does not show at its
      // normal size first.
      if (windowState_ != wsNormal) {
        Backend()->SetWindowState(window_, NativeWindowState(windowState_));
      }
      Backend()->ShowNativeWindow(window_, true);
    }
    dirty_ = FullRect();
    // Paints at once instead of waiting for an expose event. It needs the visible flag and the
    // window, which are both set by now.
    UpdateWindow();
  } else {
    TCustomControl::SetVisible(false);
    if (window_ != 0) Backend()->ShowNativeWindow(window_, false);
  }
}

void TForm::SetWindowState(TWindowState value) {
  if (value == windowState_) return;
  windowState_ = value;
  // A hidden or loading form just remembers the state, and SetVisible applies it when the form is
  // shown.
  if (Reading() || window_ == 0 || !GetVisible()) return;
  Backend()->SetWindowState(window_, NativeWindowState(value));
  // The window system picks the new size, so it is read back.
  SyncBoundsFromWindow();
}

// Hiding is the default and OnClose may change it; caNone keeps the form open. For the main form
// any other action ends the application, caMinimize included. Nothing here deletes the form.
void TForm::Close() {
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Hide();
  }
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TForm::TextChanged() {
  TCustomControl::TextChanged();
  // Before the window exists there is nothing to set, as CreateParams takes the caption later.
  if (window_ != 0) Backend()->SetWindowTitle(window_, GetCaption());
}

void TForm::WndProc(TMessage& message) {
  if (message.Msg != wmSysCommand) {
    TCustomControl::WndProc(message);
    return;
  }
  // The low four bits carry a detail and not the command: 0xF008 splits into command 0xF000 and
  // detail 8. For scSize the detail is the edge being dragged.
  std::intptr_t command = message.WParam & 0xFFF0;
  platform::IWindowBackend* backend = Backend();
  if (window_ == 0) return;
  bool movesAndSizes = backend->Capabilities().MovesAndSizesWindows;
  if (command == scSize) {
    // A backend that cannot run the move and size loop leaves these two commands without effect.
    if (!movesAndSizes) return;
    auto edge = static_cast<platform::MoveSizeEdge>(message.WParam & 0x0F);
    if (edge != platform::MoveSizeEdge::Move) {
      backend->RunMoveSizeLoop(window_, edge);
      // The loop changes the window directly, so the form catches up when it returns.
      SyncBoundsFromWindow();
    }
  } else if (command == scMove) {
    if (!movesAndSizes) return;
    backend->RunMoveSizeLoop(window_, platform::MoveSizeEdge::Move);
    SyncBoundsFromWindow();
  } else if (command == scMaximize) {
    SetWindowState(wsMaximized);
  } else if (command == scMinimize) {
    SetWindowState(wsMinimized);
  } else if (command == scRestore) {
    SetWindowState(wsNormal);
  } else if (command == scClose) {
    Close();
  }
}

// Needs a window, which its callers check first. The base SetBounds is used because the form's own
// would compare with the window and could send the bounds back to it.
void TForm::SyncBoundsFromWindow() {
  platform::Rect r = Backend()->GetWindowBounds(window_);
  TCustomControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
  dirty_ = FullRect();
}

void TForm::InvalidateFormRect(const TRect& rect) {
  // The damage is one rectangle, so two small areas in opposite corners grow into the whole form.
  // The part outside the form is cut off first.
  dirty_ = dirty_.Union(rect.Intersect(FullRect()));
}

// The buffer is made at the size the form has when it first paints, so the
// default size a form starts with never costs memory.
void TForm::EnsureBuffer() {
  if (buffer_.Width() == GetWidth() && buffer_.Height() == GetHeight()) return;
  buffer_ = TPixelBuffer(GetWidth(), GetHeight());
  // A new buffer holds none of the earlier picture, so a partial repaint would leave the rest
  // unpainted.
  dirty_ = FullRect();
}

// Draws the whole form into the buffer without presenting it, so it needs neither a window nor
// visibility, and it leaves the damage for UpdateWindow.
void TForm::PaintAll() {
  EnsureBuffer();
  painting_ = true;
  PaintControl(buffer_, {0, 0}, buffer_.BoundsRect());
  painting_ = false;
}

void TForm::UpdateWindow() {
  if (painting_ || !NeedsPaint() || window_ == 0 || !GetVisible()) return;
  EnsureBuffer();  // a new buffer is all dirty
  const TRect painted = dirty_;
  const TRect area = dirty_.Union(exposed_);
  dirty_ = {};
  exposed_ = {};
  if (!painted.IsEmpty()) {
    painting_ = true;
    PaintControl(buffer_, {0, 0}, painted);
    painting_ = false;
    platform::StartupMark("painted");
  }
  Backend()->Present(window_, buffer_.View(), area);
}

void TForm::HandleEvent(const platform::Event& event) {
  using Kind = platform::Event::Kind;
  switch (event.Type) {
    case Kind::MouseMove:
    case Kind::ButtonDown:
    case Kind::ButtonUp:
      input_.Dispatch(event);
      break;
    case Kind::MouseLeave:
      input_.PointerLeft();
      break;
    case Kind::CaptureLost:
      input_.CaptureLost();
      break;
    case Kind::KeyDown:
      input_.KeyDown(event);
      break;
    case Kind::KeyUp:
      input_.KeyUp(event);
      break;
    case Kind::FocusOut:
      input_.WindowFocusLost();
      break;
    case Kind::AccessibleAction:
      // As a click does, once: no press, no pressed look.
      if (TControl* control = accessibility_.ItemControl(event.X);
          control != nullptr && control->CanFocus()) {
        control->PerformClick();
      }
      break;
    case Kind::Expose:
      // What the buffer holds is presented again, not painted again.
      exposed_ = exposed_.Union(event.Area.Intersect(FullRect()));
      break;
    case Kind::Resized:
      TCustomControl::SetBounds(event.Area.Left, event.Area.Top, event.Area.Width(),
                                event.Area.Height());
      dirty_ = FullRect();
      break;
    case Kind::StateChanged:
      windowState_ = FormWindowState(event.State);
      break;
    case Kind::CloseRequest:
      Close();
      break;
    case Kind::DpiChanged:
      ChangeScale(event.X, event.Area);
      break;
    default:
      break;
  }
}
