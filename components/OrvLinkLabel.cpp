/*
 * Measures and paints a link label, and turns pointer, key and action events into its state. The
 * picture and spacing setters remeasure through AdjustBounds, which reads the same fields that
 * PaintLink uses to place the picture and the caption. Pointer messages change the hot, pressed
 * and selected flags, and the next repaint picks fill and picture from them. The hot and visited
 * colours are written into the font itself, so EnterHot saves the old colour for LeaveHot to
 * restore. Click marks the link visited and, with VisitLink set, hands the URL to ShellOpen.
 */
#include "components/OrvLinkLabel.h"

#include <algorithm>
#include <cstdint>

#include "framework/Application.h"
#include "framework/PlatformServices.h"
#include "framework/Screen.h"
#include "graphics/DrawText.h"

namespace {

// A caption that shows no text: the picture alone decides the width.
bool IsBlankCaption(const std::string& caption) {
  // Exactly one blank counts; two blanks are text. SetURL applies the same test to a URL.
  return caption.empty() || caption == " ";
}

}  // namespace

const TClassInfo& TOrvLinkLabel::StaticClass() {
  // Built once, on the first call; the parent's class information is fetched during that build and
  // so exists first.
  static const TClassInfo info = [] {
    using L = TOrvLinkLabel;
    ClassBuilder<L> builder("TOrvLinkLabel", &TCustomLabel::StaticClass());
    builder
        .Property<&L::GetColorHot, &L::SetColorHot>("ColorHot", clInactiveCaption, &ColorIdents())
        .Property<&L::GetColorVisited, &L::SetColorVisited>("ColorVisited", clGrayText,
                                                            &ColorIdents())
        .Property<&L::GetColorFrame, &L::SetColorFrame>("ColorFrame", 0x00C56A31, &ColorIdents())
        .Property<&L::GetColorFrameHot, &L::SetColorFrameHot>("ColorFrameHot", 0x00F6E8E0,
                                                              &ColorIdents())
        .Property<&L::GetColorFrameSelected, &L::SetColorFrameSelected>("ColorFrameSelected",
                                                                        0x00EED2C1, &ColorIdents())
        .Property<&L::GetUnderlineHot, &L::SetUnderlineHot>("UnderlineHot", false)
        .Property<&L::GetImageIndex, &L::SetImageIndex>("ImageIndex", -1)
        .Property<&L::GetImageIndexHot, &L::SetImageIndexHot>("ImageIndexHot", -1)
        .Property<&L::GetImageIndexPressed, &L::SetImageIndexPressed>("ImageIndexPressed", -1)
        .Property<&L::GetImageIndexDisabled, &L::SetImageIndexDisabled>("ImageIndexDisabled", -1)
        .Property<&L::GetImageTop, &L::SetImageTop>("ImageTop", false)
        .Property<&L::GetVisitLink, &L::SetVisitLink>("VisitLink", false)
        .Property<&L::GetImageList, &L::SetImageList>("ImageList")
        .Property<&L::GetImageTextSpace, &L::SetImageTextSpace>("ImageTextSpace", 10)
        .Property<&L::GetImageBoarderSpace, &L::SetImageBoarderSpace>("ImageBoarderSpace", 0)
        // Both are added to a control's size and places.
        .Range("ImageTextSpace", -kMaxControlSize, kMaxControlSize)
        .Range("ImageBoarderSpace", -kMaxControlSize, kMaxControlSize)
        .Property<&L::GetURL, &L::SetURL>("URL", std::string())
        .Property<&L::GetCaption, &L::SetCaption>("Caption", std::string())
        .Property<&L::GetShowFrame, &L::SetShowFrame>("ShowFrame", false)
        .Property<&L::GetShowSelected, &L::SetShowSelected>("ShowSelected", false)
        .Property<&L::GetSelected, &L::SetSelected>("Selected", false);
    PublishLabelProperties(builder, true, false);
    return builder.Creatable().Build();
  }();
  return info;
}

TOrvLinkLabel::TOrvLinkLabel(TComponent* owner) : TCustomLabel(owner) {}

void TOrvLinkLabel::SetColorHot(TColor value) {
  TColor rgb = ColorToRGB(value);
  // The font is left alone, so a label that is already hot takes the new colour at the next
  // EnterHot.
  if (rgb != colorHot_) colorHot_ = rgb;
}

void TOrvLinkLabel::SetUnderlineHot(bool value) {
  if (value != underlineHot_) underlineHot_ = value;
}

void TOrvLinkLabel::ChangeSizeSetting(int& field, int value) {
  if (value == field) return;
  // Stored before AdjustBounds runs, because the measurement reads these fields.
  field = value;
  AdjustBounds();
  Invalidate();
}

void TOrvLinkLabel::SetImageList(TImageList* value) {
  imageList_ = value;
  // The label does not own the list. This request lets Notification hear of the list's removal and
  // drop the pointer.
  if (value != nullptr) value->FreeNotification(this);
  AdjustBounds();
  Invalidate();
}

void TOrvLinkLabel::SetURL(const std::string& value) {
  url_ = value;
  // This can only clear VisitLink; writing a usable URL later does not set it again.
  visitLink_ = visitLink_ && !IsBlankCaption(value);
}

void TOrvLinkLabel::SetCaption(const std::string& value) {
  // The URL follows the caption for as long as the two agree.
  if (GetText() == url_) url_ = value;
  TControl::SetText(value);
}

void TOrvLinkLabel::SetParent(TWinControl* parent) {
  TCustomLabel::SetParent(parent);
  if (parent == nullptr) return;
  try {
    // Needs the parent in place, so it follows the base call; a label being detached has returned
    // already.
    GetFont()->SetColor(clActiveCaption);
  } catch (...) {
    // The parent stands; a label that cannot take the colour keeps its own.
  }
}

void TOrvLinkLabel::Notification(TComponent* component, TOperation operation) {
  TCustomLabel::Notification(component, operation);
  if (component == imageList_ && operation == opRemove) {
    imageList_ = nullptr;
    // Goes through the setter so that an auto-sized label gives up the room kept for the picture.
    SetImageList(nullptr);
  }
  Invalidate();
}

bool TOrvLinkLabel::HasPicture() const {
  // One index is enough, whichever state it serves. A label with only a hot picture thus keeps
  // room for it at rest and does not change size as the pointer comes and goes.
  bool configured = imageIndex_ >= 0 || imageIndexHot_ >= 0 || imageIndexPressed_ >= 0 ||
                    imageIndexDisabled_ >= 0;
  return configured && imageList_ != nullptr;
}

void TOrvLinkLabel::DrawLabelText(TRect& rect, std::uint32_t flags) {
  TCustomLabel::DoDrawText(rect, flags);
}

void TOrvLinkLabel::AdjustBounds() {
  // While a stored layout is being read, the properties are still incomplete, so no size is taken
  // from them.
  if (ComponentState.Contains(csReading) || !GetAutoSize()) return;
  TRect rect = MeasureCaption();
  int textWidth = rect.Right;
  int textHeight = rect.Bottom;

  int extraWidth = 0;
  int extraHeight = 0;
  if (HasPicture()) {
    // With a blank caption the text width cancels out and the picture alone counts. Otherwise a
    // caption of 60 x 13 with a 16 x 16 picture and a gap of 10 gives 60 + 26 = 86 wide and 13 + 3
    // = 16 high, before the border space.
    extraWidth = IsBlankCaption(GetCaption()) ? imageList_->ScaledWidth() - textWidth
                                              : imageList_->ScaledWidth() + imageTextSpace_;
    extraHeight = std::max(0, imageList_->ScaledHeight() - textHeight);
  }
  SetAutoSizeBounds(textWidth + extraWidth + imageBoarderSpace_, textHeight + extraHeight);
}

// Needs an image list, which PaintLink ensures through HasPicture. A valid disabled picture beats
// all others, then pressed beats hot, and hot beats the plain one. A state whose index is outside
// the list falls through to the next choice; the plain index is returned unchecked and can be -1.
TImageIndex TOrvLinkLabel::PictureIndex() const {
  int count = imageList_->Count();
  auto valid = [count](TImageIndex index) { return index >= 0 && index < count; };
  TImageIndex index = imageIndex_;
  if (hot_ && valid(imageIndexHot_)) index = imageIndexHot_;
  if (!GetEnabled() && valid(imageIndexDisabled_)) return imageIndexDisabled_;
  if (pressed_ && valid(imageIndexPressed_)) index = imageIndexPressed_;
  return index;
}

void TOrvLinkLabel::Paint() {
  PaintLink();
  // Drawn last, or the fill in PaintLink would cover the dots.
  if (ShowsFocusCue()) Canvas.DrawFocusRect(GetClientRect());
}

void TOrvLinkLabel::PaintLink() {
  TRect client = GetClientRect();
  int width = GetWidth();
  int height = GetHeight();
  bool selectedShown = selected_ && showSelected_;
  if (showFrame_ && (hot_ || selectedShown)) {
    // Selected wins over hot. This fill replaces the normal background, so a transparent label is
    // filled too while its frame shows.
    Canvas.Brush.Color = selectedShown ? colorFrameSelected_ : colorFrameHot_;
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(client);
    Canvas.Pen.Color = colorFrame_;
    Canvas.MoveTo(0, 0);
    // The last column and row are width - 1 and height - 1: a 100 x 20 label is outlined through x
    // = 99 and y = 19.
    Canvas.LineTo(width - 1, 0);
    Canvas.LineTo(width - 1, height - 1);
    Canvas.LineTo(0, height - 1);
    Canvas.LineTo(0, 0);
  } else if (!GetTransparent()) {
    Canvas.Brush.Color = GetColor();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(client);
  }
  // Text drawn from here on must not paint a box over the fill.
  Canvas.Brush.Style = bsClear;

  TRect rect = client;
  std::uint32_t drawStyle = CaptionDrawStyle();
  bool picture = HasPicture();
  if (GetLayout() != tlTop) {
    // Measuring overwrites the rectangle it is given, so it works on a copy and the caption keeps
    // the full client area.
    TRect calc = rect;
    DrawLabelText(calc, drawStyle | dtCalcRect);
    int textHeight = calc.Bottom;
    int dy = 0;
    if (GetLayout() == tlBottom) {
      dy = height - textHeight;
    } else if (imageTop_ && picture) {
      // Picture, gap and caption centred together, the caption at the foot.
      dy = (height - textHeight + imageList_->ScaledHeight() + imageTextSpace_) / 2;
    } else {
      dy = (height - textHeight) / 2;
    }
    OffsetRect(rect, 0, dy);
  }
  if (imageBoarderSpace_ > 0) OffsetRect(rect, imageBoarderSpace_, 0);
  // A picture beside the caption pushes it right: border 4, picture 16 and gap 10 start the text
  // at x = 30.
  if (picture && !imageTop_) OffsetRect(rect, imageList_->ScaledWidth() + imageTextSpace_, 0);
  DrawLabelText(rect, drawStyle);

  if (!picture) return;
  int x = imageBoarderSpace_;
  int y = (height - imageList_->ScaledHeight()) / 2;
  if (imageTop_) {
    x = (width - imageList_->ScaledWidth()) / 2;
    // Measured back from the caption's final top, so the vertical offset has to be applied to the
    // rectangle first.
    y = rect.Top - imageList_->ScaledHeight() - imageTextSpace_;
  }
  imageList_->Draw(Canvas, x, y, PictureIndex(), true);
}

bool TOrvLinkLabel::KeyDown(const TKeyEvent& key) {
  if (!key.Presses()) return false;
  // A repeat is still reported as handled, but does not follow the link again.
  if (!key.Repeat) Click();
  return true;
}

void TOrvLinkLabel::CMMouseEnter(TMessage& message) {
  // In the designer the label neither turns hot nor passes the message on. A disabled label skips
  // the hot look, but the base class still gets the message.
  if (ComponentState.Contains(csDesigning)) return;
  if (GetEnabled()) EnterHot();
  TCustomLabel::CMMouseEnter(message);
}

void TOrvLinkLabel::CMMouseLeave(TMessage& message) {
  if (ComponentState.Contains(csDesigning)) return;
  if (GetEnabled()) LeaveHot();
  TCustomLabel::CMMouseLeave(message);
}

// Calls must alternate with LeaveHot: a second one in a row would save the hot colour as the
// colour to restore.
void TOrvLinkLabel::EnterHot() {
  hot_ = true;
  TFont* font = GetFont();
  if (underlineHot_) {
    // Remembered so that LeaveHot does not strip an underline the font had before.
    wasUnderlined_ = font->GetStyle().Contains(fsUnderline);
    font->SetStyle(font->GetStyle() + TFontStyles{fsUnderline});
  }
  savedFontColor_ = ColorToRGB(font->GetColor());
  font->SetColor(colorHot_);
  Invalidate();
}

void TOrvLinkLabel::LeaveHot() {
  hot_ = false;
  TFont* font = GetFont();
  if (underlineHot_ && !wasUnderlined_) {
    font->SetStyle(font->GetStyle() - TFontStyles{fsUnderline});
  }
  // A click while hot has set visited_, so the link leaves with the visited colour instead of the
  // saved one.
  font->SetColor(visited_ ? colorVisited_ : savedFontColor_);
  Invalidate();
}

void TOrvLinkLabel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  selected_ = true;
  Invalidate();
  // The flag above is set even when ShowSelected is off; only the clearing of the others depends
  // on it. The search covers the owner's components, whatever parent they sit on.
  if (GetParent() != nullptr && showSelected_ && Owner() != nullptr) {
    const auto& siblings = Owner()->Components();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      TComponent* component = siblings[i];
      // The name test passes over this label; the class test makes the cast below valid.
      if (!component->Is<TOrvLinkLabel>() || component->GetName() == GetName()) continue;
      auto* other = static_cast<TOrvLinkLabel*>(component);
      other->selected_ = false;
      other->Invalidate();
    }
  }
  pressed_ = true;
  TCustomLabel::MouseDown(button, shift, x, y);
}

void TOrvLinkLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Cleared before the base call, so code run from there already sees the label released.
  pressed_ = false;
  Invalidate();
  TCustomLabel::MouseUp(button, shift, x, y);
}

void TOrvLinkLabel::CMCancelMode(TMessage& message) {
  TCustomLabel::CMCancelMode(message);
  pressed_ = false;
  Invalidate();
}

void TOrvLinkLabel::Click() {
  GetFont()->SetColor(colorVisited_);
  visited_ = true;
  Invalidate();
  // Runs before VisitLink and the URL are read, so changes made to them during this call decide
  // what is opened.
  TCustomLabel::Click();
  // The hourglass shows while the shell works on the URL.
  savedCursor_ = Screen != nullptr ? Screen->GetCursor() : crDefault;
  if (Screen != nullptr) Screen->SetCursor(crHourGlass);
  if (visitLink_) {
    ShellOpen(Application != nullptr ? Application->Handle() : 0, url_);
  }
  if (Screen != nullptr) Screen->SetCursor(savedCursor_);
}

void TOrvLinkLabel::ActionChange(TObject* sender, bool checkDefaults) {
  TCustomLabel::ActionChange(sender, checkDefaults);
  // The action's single index overwrites all four, so an index of 3 shows picture 3 in every
  // state. Any other sender causes just a repaint.
  if (sender != nullptr && sender->Is<TCustomAction>()) {
    TImageIndex index = static_cast<TCustomAction*>(sender)->GetImageIndex();
    SetImageIndex(index);
    SetImageIndexHot(index);
    SetImageIndexPressed(index);
    SetImageIndexDisabled(index);
  }
  Invalidate();
}

TControlActionLinkClass TOrvLinkLabel::GetActionLinkClass() const {
  return &CreateActionLink<TOrvLinkLabelActionLink>;
}

void TOrvLinkLabelActionLink::AssignClient(TObject* client) {
  // The base class takes the client before the type check, so it has already done so when the
  // exception is thrown; linkLabel_ then keeps its old value.
  TControlActionLink::AssignClient(client);
  if (!client->Is<TOrvLinkLabel>()) {
    throw EInvalidCast(
        "Invalid class typecast: the client of a TOrvLinkLabelActionLink must be a "
        "TOrvLinkLabel");
  }
  linkLabel_ = static_cast<TOrvLinkLabel*>(client);
}

bool ShellOpen(platform::WindowId owner, const std::string& target) {
  // No exception crosses the system interface, so there is none to catch:
  // every failure of the shell comes back as its result.
  platform::HINSTANCE instance = Platform().System->ShellExecuteA(owner, "open", target.c_str(), "",
                                                                  "", platform::kSwShowNormal);
  // The returned handle is really a number, cut to 32 bits for the test: 2, file not found, gives
  // false, and so does 32 itself.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(instance)) > 32;
}

void RegisterOrvLinkLabel() {
  RegisterClass(TOrvLinkLabel::StaticClass());
}
