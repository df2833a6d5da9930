/*
 * Paints the panel from its stored colours and turns mouse presses into system commands for the
 * form it lies on. The colour, line and theme setters store fields and ask for painting; Paint
 * builds a GradientRun for each run, draws its bands and puts the border lines on top. The mouse
 * handlers share ParentForm and ClassifyEdge, so MouseMove shows the cursor of the edge that
 * MouseDown would size by. Named themes have their colours only once OrvThemesInitialize has
 * filled ThemeTable.
 */
#include "components/OrvStylePanel.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/Form.h"
#include "framework/Mouse.h"
#include "framework/Screen.h"
#include "graphics/RoundEven.h"

namespace {

// The channels of a colour as the gradient arithmetic reads them: the top
// byte is ignored, so a system colour counts by its index bytes.
struct Channels {
  int Red;
  int Green;
  int Blue;
};

Channels Split(TColor color) {
  return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
          static_cast<int>((color >> 16) & 0xFF)};
}

// One run from a start colour to an end colour over an extent: N bands, the
// channel with the largest difference changing by one unit per band, band i
// at offset RoundEven(i × s) from the run's base, RoundEven(s) + 1 thick.
class GradientRun {
 public:
  GradientRun(TColor start, TColor end, int extent) : start_(Split(start)) {
    Channels stop = Split(end);
    int red = stop.Red - start_.Red;
    int green = stop.Green - start_.Green;
    int blue = stop.Blue - start_.Blue;
    // With the largest difference as the band count, no channel steps by more than one unit. From
    // 0x666666 to 0xBBBBBB the channels go from 102 to 187, which gives 85 bands. Equal colours
    // give 0, which must become 1 before the divisions below.
    count_ = std::max({std::abs(blue), std::abs(green), std::abs(red)});
    if (count_ == 0) count_ = 1;
    redStep_ = static_cast<double>(red) / count_;
    greenStep_ = static_cast<double>(green) / count_;
    blueStep_ = static_cast<double>(blue) / count_;
    // The 2.0 makes a run fill half the extent, because two runs share it. An extent of 200 with
    // 85 bands gives a step of 200 / 170, about 1.18.
    step_ = static_cast<double>(extent) / (2.0 * count_);
    // Rounded offsets can lie further apart than the rounded step, and the extra pixel closes that
    // gap. A step of 1.18 rounds to 1, yet bands 2 and 3 start at 2 and 4.
    thickness_ = static_cast<int>(RoundEven(step_)) + 1;
  }

  int Count() const { return count_; }
  int Thickness() const { return thickness_; }
  int Offset(int band) const { return static_cast<int>(RoundEvenProduct(band, step_)); }
  // Band 0 has the start colour exactly. When the colours differ, the last band stays one step
  // short of the end: 186 on the way from 102 to 187. Each channel stays between its two ends, so
  // the sum cannot carry into the next byte.
  TColor Color(int band) const {
    auto red = static_cast<TColor>(start_.Red + RoundEvenProduct(band, redStep_));
    auto green = static_cast<TColor>(start_.Green + RoundEvenProduct(band, greenStep_));
    auto blue = static_cast<TColor>(start_.Blue + RoundEvenProduct(band, blueStep_));
    return red + 256 * green + 65536 * blue;
  }

 private:
  Channels start_;
  int count_ = 1;
  double redStep_ = 0;
  double greenStep_ = 0;
  double blueStep_ = 0;
  double step_ = 0;
  int thickness_ = 1;
};

// Where a point lies against the form's edges: 0 inside, otherwise the
// sizing edge code of wmSysCommand's scSize.
std::uint32_t ClassifyEdge(int px, int py, int formWidth, int formHeight) {
  // On a form 400 wide the left zone is 0 to 4 and the right zone 396 to 399, so (398, 2) gives
  // wmszTopRight. Where zones overlap on a tiny form, left wins over right and top over bottom.
  bool left = px < 5;
  bool right = px > formWidth - 5;
  if (py < 5) return left ? wmszTopLeft : right ? wmszTopRight : wmszTop;
  if (py > formHeight - 5) return left ? wmszBottomLeft : right ? wmszBottomRight : wmszBottom;
  return left ? wmszLeft : right ? wmszRight : 0;
}

// Opposite edges share a cursor, as they are sized along the same line. An edge of 0 takes the
// default branch, which restores the normal cursor once the pointer is back inside.
TCursor EdgeCursor(std::uint32_t edge) {
  switch (edge) {
    case wmszTopLeft:
    case wmszBottomRight:
      return crSizeNWSE;
    case wmszTopRight:
    case wmszBottomLeft:
      return crSizeNESW;
    case wmszTop:
    case wmszBottom:
      return crSizeNS;
    case wmszLeft:
    case wmszRight:
      return crSizeWE;
    default:
      return crDefault;
  }
}

// The move command: a drag on the title bar.
constexpr std::intptr_t kMoveCommand = scMove + htCaption;

}  // namespace

const TClassInfo& TOrvStylePanel::StaticClass() {
  // Built once, on the first call. The defaults listed here repeat the header's member
  // initialisers; change both together, or a new panel no longer starts with its declared
  // defaults.
  static const TClassInfo info = [] {
    using P = TOrvStylePanel;
    ClassBuilder<P> builder("TOrvStylePanel", &TCustomPanel::StaticClass());
    builder.Property<&P::GetLineTop, &P::SetLineTop>("LineTop", false)
        .Property<&P::GetLineBottom, &P::SetLineBottom>("LineBottom", false)
        .Property<&P::GetLineLeft, &P::SetLineLeft>("LineLeft", false)
        .Property<&P::GetLineRight, &P::SetLineRight>("LineRight", false)
        .Property<&P::GetLineColor, &P::SetLineColor>("LineColor", clBlack, &ColorIdents())
        .Property<&P::GetGradientColor1, &P::SetGradientColor1>("GradientColor1", 0x00666666,
                                                                &ColorIdents())
        .Property<&P::GetGradientColor2, &P::SetGradientColor2>("GradientColor2", 0x00BBBBBB,
                                                                &ColorIdents())
        .Property<&P::GetGradientColor3, &P::SetGradientColor3>("GradientColor3", 0x00BBBBBB,
                                                                &ColorIdents())
        .Property<&P::GetGradientColor4, &P::SetGradientColor4>("GradientColor4", 0x00666666,
                                                                &ColorIdents())
        .Property<&P::GetGradientColor3DLight, &P::SetGradientColor3DLight>(
            "GradientColor3DLight", 0x00EEEEEE, &ColorIdents())
        .Property<&P::GetGradientColor3DDark, &P::SetGradientColor3DDark>(
            "GradientColor3DDark", 0x00999999, &ColorIdents())
        .Property<&P::GetGradientVertical, &P::SetGradientVertical>("GradientVertical", false)
        .Property<&P::GetGradient, &P::SetGradient>("Gradient", true)
        .Property<&P::GetFormResize, &P::SetFormResize>("FormResize", false)
        .Property<&P::GetFormMove, &P::SetFormMove>("FormMove", false)
        .Property<&P::GetFormMaximize, &P::SetFormMaximize>("FormMaximize", false)
        .Property<&P::GetTheme, &P::SetTheme>("Theme", thCustom)
        .Property<&TControl::GetOnMouseEnter, &TControl::SetOnMouseEnter>("OnMouseEnter")
        .Property<&TControl::GetOnMouseLeave, &TControl::SetOnMouseLeave>("OnMouseLeave");
    PublishPanelProperties(builder, false);
    return builder.Creatable().Build();
  }();
  return info;
}

void RegisterOrvStylePanel() {
  RegisterClass(TOrvStylePanel::StaticClass());
}

// The fields start at the stored defaults (see the member initialisers),
// written directly: no setter runs and nothing is repainted.
TOrvStylePanel::TOrvStylePanel(TComponent* owner) : TCustomPanel(owner) {}

// The line switches belong to no theme row, so unlike the colours they leave Theme as it is.
void TOrvStylePanel::SetLineTop(bool value) {
  lineTop_ = value;
  Invalidate();
}

void TOrvStylePanel::SetLineBottom(bool value) {
  lineBottom_ = value;
  Invalidate();
}

void TOrvStylePanel::SetLineLeft(bool value) {
  lineLeft_ = value;
  Invalidate();
}

void TOrvStylePanel::SetLineRight(bool value) {
  lineRight_ = value;
  Invalidate();
}

template <class T>
void TOrvStylePanel::StoreThemed(T& field, T value) {
  // An equal value must leave the theme standing: under thHorizontalMedium, setting LineColor to
  // 0x555555 again keeps the theme, while 0x000000 turns it to thCustom.
  if (value == field) return;
  field = value;
  theme_ = thCustom;
  Invalidate();
}

void TOrvStylePanel::SetLineColor(TColor value) {
  StoreThemed(lineColor_, value);
}

void TOrvStylePanel::SetGradientColor1(TColor value) {
  StoreThemed(gradientColor1_, value);
}

void TOrvStylePanel::SetGradientColor2(TColor value) {
  StoreThemed(gradientColor2_, value);
}

void TOrvStylePanel::SetGradientColor3(TColor value) {
  StoreThemed(gradientColor3_, value);
}

void TOrvStylePanel::SetGradientColor4(TColor value) {
  StoreThemed(gradientColor4_, value);
}

void TOrvStylePanel::SetGradientColor3DLight(TColor value) {
  StoreThemed(gradientColor3DLight_, value);
}

void TOrvStylePanel::SetGradientColor3DDark(TColor value) {
  StoreThemed(gradientColor3DDark_, value);
}

void TOrvStylePanel::SetGradientVertical(bool value) {
  StoreThemed(gradientVertical_, value);
}

void TOrvStylePanel::SetGradient(bool value) {
  StoreThemed(gradient_, value);
}

void TOrvStylePanel::SetFormResize(bool value) {
  if (value != formResize_) formResize_ = value;
}

void TOrvStylePanel::SetFormMove(bool value) {
  if (value != formMove_) formMove_ = value;
}

void TOrvStylePanel::SetFormMaximize(bool value) {
  if (value != formMaximize_) formMaximize_ = value;
}

void TOrvStylePanel::SetTheme(TOrvThemeTypes value) {
  // Runs before any field is written, so a throw leaves the panel unchanged. The enumeration's
  // base type is unsigned, so the upper bound is enough: 17 passes and 18 throws.
  if (static_cast<int>(value) >= kThemeCount) {
    throw EComponentError("unknown theme ordinal " + std::to_string(static_cast<int>(value)));
  }
  if (value != thCustom) {
    const TOrvTheme& row = ThemeTable[value];
    // Written straight to the fields, because the setters go through StoreThemed, which would
    // reset Theme and invalidate for each changed value.
    lineColor_ = row.LineColor;
    gradientColor1_ = row.GradientColor1;
    gradientColor2_ = row.GradientColor2;
    gradientColor3_ = row.GradientColor3;
    gradientColor4_ = row.GradientColor4;
    gradientColor3DLight_ = row.GradientColor3DLight;
    gradientColor3DDark_ = row.GradientColor3DDark;
    gradientVertical_ = row.GradientVertical;
    // The table has no column for this switch, so a named theme turns the gradient on even if it
    // was off.
    gradient_ = true;
  }
  theme_ = value;
  Repaint();
}

void TOrvStylePanel::Paint() {
  const int width = GetWidth();
  const int height = GetHeight();
  // The 3-D line lies on row top - 1, below the top border line if any.
  const int top = lineTop_ ? 2 : 1;
  // Horizontal bands are narrow and tall: the canvas draws them a row at a
  // time, with the same pixels.
  Canvas.BeginBatch();
  if (!gradient_) {
    Canvas.Pen.Color = GetColor();
    Canvas.Brush.Color = GetColor();
    Canvas.Rectangle(0, 0, width, height);
  } else {
    if (gradientVertical_) {
      Canvas.MoveTo(0, top - 1);
      Canvas.Pen.Color = gradientColor3DLight_;
      Canvas.LineTo(width, top - 1);
    } else {
      // Shaded from dark at both ends to light in the middle; the right
      // half paints over the left from its start on.
      GradientRun left(gradientColor3DDark_, gradientColor3DLight_, width);
      Canvas.MoveTo(0, top - 1);
      // Each LineTo goes on from where the last one stopped, so a band adds only the pixels past
      // the previous end. At width 200 with 85 bands the last one reaches 99 + 2 = 101, and the
      // right half repaints from 100.
      for (int i = 0; i < left.Count(); ++i) {
        Canvas.Pen.Color = left.Color(i);
        Canvas.LineTo(left.Offset(i) + left.Thickness(), top - 1);
      }
      GradientRun right(gradientColor3DLight_, gradientColor3DDark_, width);
      const int middle = static_cast<int>(RoundEven(width / 2.0));
      Canvas.MoveTo(middle, top - 1);
      for (int i = 0; i < right.Count(); ++i) {
        Canvas.Pen.Color = right.Color(i);
        Canvas.LineTo(middle + right.Offset(i) + right.Thickness(), top - 1);
      }
    }

    // The two passes; each band is one solid block, later bands over
    // earlier ones. Returns the far edge of the last band.
    auto paintPass = [&](const GradientRun& run, int base) {
      int edge = base;
      for (int i = 0; i < run.Count(); ++i) {
        Canvas.Pen.Color = run.Color(i);
        // Rectangle outlines with the pen and fills with the brush; without the same colour in
        // both, a band would show a frame.
        Canvas.Brush.Color = Canvas.Pen.Color;
        int start = base + run.Offset(i);
        edge = start + run.Thickness();
        if (gradientVertical_) {
          Canvas.Rectangle(0, start, width, edge);
        } else {
          Canvas.Rectangle(start, top, edge, height);
        }
      }
      return edge;
    };
    const int extent = gradientVertical_ ? height : width;
    GradientRun first(gradientColor1_, gradientColor2_, extent);
    GradientRun second(gradientColor3_, gradientColor4_, extent);
    paintPass(first, gradientVertical_ ? top : 0);
    // The vertical run starts 2 rows early and overlaps the end of the first run. For height 40,
    // top 1 and 85 bands it starts at row 19 and its last edge is 19 + 20 + 1 = 40, the full
    // height.
    const int secondBase = gradientVertical_ ? top + static_cast<int>(RoundEven(height / 2.0)) - 2
                                             : static_cast<int>(RoundEven(width / 2.0));
    const int lastEdge = paintPass(second, secondBase);
    // At some heights the second pass stops one row short of the bottom.
    if (gradientVertical_ && lastEdge == height - 1 && !lineBottom_) {
      Canvas.Rectangle(0, height - 1, width, height);
    }
  }

  // Drawn last, because the bands reach the sides and the bottom and would cover these lines.
  Canvas.Pen.Color = lineColor_;
  if (lineTop_) {
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(width, 0);
  }
  if (lineBottom_) {
    Canvas.MoveTo(0, height - 1);
    Canvas.LineTo(width, height - 1);
  }
  if (lineLeft_) {
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(0, height);
  }
  if (lineRight_) {
    Canvas.MoveTo(width - 1, 0);
    Canvas.LineTo(width - 1, height);
  }
  Canvas.EndBatch();
}

TForm* TOrvStylePanel::ParentForm() const {
  // Only a direct parent counts: a panel inside another panel gets null, and sizing, moving and
  // maximizing stay off. The mouse handlers rely on this, since GetLeft() + x is a position in the
  // form only if the form is the parent.
  TWinControl* parent = GetParent();
  return parent != nullptr && parent->Is<TForm>() ? static_cast<TForm*>(parent) : nullptr;
}

void TOrvStylePanel::MouseMove(TShiftState shift, int x, int y) {
  TCustomPanel::MouseMove(shift, x, y);
  TForm* form = ParentForm();
  if (!formResize_ || form == nullptr) return;
  std::uint32_t edge =
      ClassifyEdge(GetLeft() + x, GetTop() + y, form->GetWidth(), form->GetHeight());
  if (Screen != nullptr) Screen->SetCursor(EdgeCursor(edge));
}

void TOrvStylePanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Any button, single or double press: all act alike.
  TCustomPanel::MouseDown(button, shift, x, y);
  if (TForm* form = ParentForm(); formResize_ && form != nullptr) {
    // The press may have given the panel the mouse capture; it is released so that the form's
    // sizing loop can take the mouse.
    ReleaseCapture();
    std::uint32_t edge =
        ClassifyEdge(GetLeft() + x, GetTop() + y, form->GetWidth(), form->GetHeight());
    if (edge != 0) form->Perform(wmSysCommand, scSize + edge, 0);
  }
  // The sizing loop may have changed the form: classify against it anew.
  if (TForm* form = ParentForm(); formMove_ && form != nullptr) {
    ReleaseCapture();
    std::uint32_t edge =
        ClassifyEdge(GetLeft() + x, GetTop() + y, form->GetWidth(), form->GetHeight());
    // With resizing on, the edges are left to sizing and only the inside moves the form; with
    // resizing off, the whole panel moves it.
    if (edge == 0 || !formResize_) form->Perform(wmSysCommand, kMoveCommand, 0);
  }
}

void TOrvStylePanel::DblClick() {
  TForm* form = ParentForm();
  if (!formMaximize_ || form == nullptr) return;
  // Every state but wsNormal goes back to wsNormal, so a minimized form is restored, not
  // maximized.
  form->SetWindowState(form->GetWindowState() == wsNormal ? wsMaximized : wsNormal);
}

void TOrvStylePanel::CMMouseEnter(TMessage& /*message*/) {
  if (GetOnMouseEnter()) GetOnMouseEnter()(this);
}

void TOrvStylePanel::CMMouseLeave(TMessage& /*message*/) {
  if (GetOnMouseLeave()) GetOnMouseLeave()(this);
}
