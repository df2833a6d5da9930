/*
 * Lays out and draws text in the manner of the Windows DrawText call, and holds the small
 * device-context and font helpers around it. DrawTextA resolves the text engine and font, LayOut
 * cuts the text into lines of cells, and the result is then either measured into the rectangle or
 * painted line by line. Cells are views into the caller's text, so that text must outlive the
 * layout. Layout works in coordinates relative to a line, painting adds the canvas position, and
 * only the engine and its clip get device coordinates, with the canvas origin added.
 */
#include "framework/DrawText.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Color.h"
#include "framework/PlatformServices.h"
#include "platform/FixedMetricText.h"

namespace {

// One character of a line as it is laid out.
struct Cell {
  // A view of one character's bytes, either in the caller's text or in the static literals of
  // Mirrored; the cell owns nothing.
  std::string_view Bytes;
  bool Underlined = false;  // marked by '&'
  bool Tab = false;         // expands to the next tab stop
};
using Line = std::vector<Cell>;

// Everything a layout pass needs about the font and the flags.
struct Context {
  platform::ITextEngine& Engine;
  platform::FontSpec Font;
  platform::FontMetrics Metrics;
  std::uint32_t Format;
  // At least 1, since tab stops are found by dividing by this width, which a font reporting a zero
  // average would break.
  int TabWidth() const { return std::max(1, 8 * Metrics.AveCharWidth); }
};

bool IsBlank(const Cell& cell) {
  return cell.Tab || cell.Bytes == " ";
}

// Blanks and ASCII punctuation take the direction of the paragraph at its ends.
bool IsNeutral(const Cell& cell) {
  // A multi-byte character counts as text with a direction of its own, and so does an ASCII letter
  // or digit.
  if (cell.Tab) return true;
  if (cell.Bytes.size() != 1) return false;
  char c = cell.Bytes[0];
  bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return static_cast<unsigned char>(c) < 0x80 && !alnum;
}

// Swaps a bracket for its partner, because a bracket moved to the other side of the text must open
// the other way.
Cell Mirrored(Cell cell) {
  static constexpr std::string_view kPairs[][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"<", ">"}};
  for (const auto& pair : kPairs) {
    if (cell.Bytes == pair[0]) {
      cell.Bytes = pair[1];
    } else if (cell.Bytes == pair[1]) {
      cell.Bytes = pair[0];
    }
  }
  return cell;
}

// The neutral characters at both ends of a line, in a right-to-left
// paragraph, run right to left on the far sides of the line's text.
void ReorderRightToLeft(Line& line) {
  // With no directional text at all there is no middle to keep, so the whole line is reversed.
  auto first = std::find_if_not(line.begin(), line.end(), IsNeutral);
  if (first == line.end()) {
    std::reverse(line.begin(), line.end());
    std::transform(line.begin(), line.end(), line.begin(), Mirrored);
    return;
  }
  // The base of the reverse iterator points just past the last directional cell, so [first, last)
  // is the middle that keeps its order.
  auto last = std::find_if_not(line.rbegin(), line.rend(), IsNeutral).base();
  Line visual;
  visual.reserve(line.size());
  // Trailing neutrals come first, read backwards, then the middle, then the leading neutrals
  // backwards. For "(ab)." this gives ".(" + "ab" + ")", that is ".(ab)".
  for (auto it = line.end(); it != last;) visual.push_back(Mirrored(*--it));
  visual.insert(visual.end(), first, last);
  for (auto it = first; it != line.begin();) visual.push_back(Mirrored(*--it));
  line = std::move(visual);
}

// Walks a line's runs between tab stops: `run(text, x)` for each run of
// cells drawn together, `cell(cell, x, width)` for each cell.
template <class RunFn, class CellFn>
int WalkLine(const Context& ctx, const Line& line, RunFn&& run, CellFn&& cell) {
  int x = 0;
  std::string text;
  int runX = 0;
  // Hands over the text gathered since the last tab, at the x where that run began; an empty run
  // is skipped.
  auto flush = [&] {
    if (!text.empty()) run(std::string_view(text), runX);
    text.clear();
  };
  for (const Cell& c : line) {
    if (c.Tab) {
      flush();
      // Moves to the next stop strictly beyond x: with stops every 48, both 48 and 50 go to 96.
      x = (x / ctx.TabWidth() + 1) * ctx.TabWidth();
      runX = x;
      continue;
    }
    int width = ctx.Engine.TextWidth(ctx.Font, c.Bytes);
    cell(c, x, width);
    text.append(c.Bytes);
    x += width;
  }
  flush();
  return x;
}

// Must treat tabs as WalkLine does, or centred and right-aligned lines would not match what is
// drawn.
int LineWidth(const Context& ctx, const Line& line) {
  // Whole runs are measured at once, as the engine may fit glyphs together.
  int x = 0;
  std::string text;
  for (const Cell& c : line) {
    if (c.Tab) {
      x += ctx.Engine.TextWidth(ctx.Font, text);
      text.clear();
      x = (x / ctx.TabWidth() + 1) * ctx.TabWidth();
      continue;
    }
    text.append(c.Bytes);
  }
  return x + ctx.Engine.TextWidth(ctx.Font, text);
}

// Splits a paragraph into cells: prefixes resolved, tabs marked.
Line CellsOf(std::string_view paragraph, bool utf8, std::uint32_t format) {
  Line cells;
  bool prefixes = (format & dtNoPrefix) == 0;
  bool tabs = (format & dtExpandTabs) != 0;
  bool underlineNext = false;
  for (std::size_t i = 0; i < paragraph.size();) {
    auto lead = static_cast<unsigned char>(paragraph[i]);
    std::size_t length = 1;
    // The lead byte alone gives the sequence length: 0xC0 and up is 2 bytes, 0xE0 and up 3, 0xF0
    // and up 4. The next line cuts a sequence that the end of the text leaves short.
    if (utf8 && lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    length = std::min(length, paragraph.size() - i);
    std::string_view bytes = paragraph.substr(i, length);
    i += length;
    if (prefixes && bytes == "&" && !underlineNext) {
      // "&&" is a literal '&'; a lone '&' at the end shows nothing.
      if (i < paragraph.size() && paragraph[i] == '&') {
        cells.push_back({paragraph.substr(i, 1), false, false});
        ++i;
      } else {
        // The mark is held for the next cell and shows nothing itself: "&Open" gives four cells
        // with the O underlined.
        underlineNext = true;
      }
      continue;
    }
    cells.push_back({bytes, underlineNext, tabs && bytes == "\t"});
    underlineNext = false;
  }
  return cells;
}

void TrimTrailingBlanks(Line& line) {
  while (!line.empty() && IsBlank(line.back())) line.pop_back();
}

// Breaks a paragraph between words so that lines fit `width`; a word wider
// than the width keeps a line of its own.
void WrapInto(const Context& ctx, const Line& cells, int width, std::vector<Line>& lines) {
  // Takes runs of blanks and runs of other cells in turn. With cells 6 wide and a width of 50,
  // "one two three" measures 78, so it breaks into "one two" (42) and "three".
  Line line;
  bool hasWord = false;
  std::size_t i = 0;
  while (i < cells.size()) {
    std::size_t end = i;
    bool blank = IsBlank(cells[i]);
    while (end < cells.size() && IsBlank(cells[end]) == blank) ++end;
    if (blank) {
      // Blanks are added without a width check; they are dropped if the next word starts a new
      // line, and kept at the end of the last line.
      line.insert(line.end(), cells.begin() + static_cast<std::ptrdiff_t>(i),
                  cells.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      Line candidate = line;
      candidate.insert(candidate.end(), cells.begin() + static_cast<std::ptrdiff_t>(i),
                       cells.begin() + static_cast<std::ptrdiff_t>(end));
      // Without a word on the line there is nothing to break after, so a first word is taken
      // however wide it is.
      if (hasWord && LineWidth(ctx, candidate) > width) {
        TrimTrailingBlanks(line);
        lines.push_back(std::move(line));
        line.assign(cells.begin() + static_cast<std::ptrdiff_t>(i),
                    cells.begin() + static_cast<std::ptrdiff_t>(end));
      } else {
        line = std::move(candidate);
      }
      hasWord = true;
    }
    i = end;
  }
  // Runs for an empty paragraph too, which keeps blank lines in the text as lines with a height.
  lines.push_back(std::move(line));
}

// Empty text gives no lines, hence height 0, while a text ending in a line break gives a last
// empty line. With dtSingleLine, line breaks stay in the line as cells and dtWordBreak has no
// effect.
std::vector<Line> LayOut(const Context& ctx, std::string_view text, int width) {
  std::vector<Line> lines;
  if (text.empty()) return lines;
  // Decoding shortens a text exactly when it holds UTF-8 sequences.
  bool utf8 = platform::DecodeText(text).size() < text.size();
  bool single = (ctx.Format & dtSingleLine) != 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = single ? text.size() : text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Line cells = CellsOf(text.substr(start, end - start), utf8, ctx.Format);
    if ((ctx.Format & dtWordBreak) != 0 && !single) {
      WrapInto(ctx, cells, width, lines);
    } else {
      lines.push_back(std::move(cells));
    }
    if (end >= text.size()) break;
    // A carriage return followed by a line feed is one break, so both are skipped together.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // Done after wrapping, because the ends that count are those of each finished line, not of the
  // paragraph.
  if ((ctx.Format & dtRtlReading) != 0) {
    for (Line& line : lines) ReorderRightToLeft(line);
  }
  return lines;
}

TDeviceContext& ScreenContext() {
  static TDeviceContext screen;
  return screen;
}

}  // namespace

HDC GetDC(platform::WindowId window) {
  // The one shared screen context is lent out for window 0; a real window gets null here.
  return window == 0 ? &ScreenContext() : nullptr;
}

int ReleaseDC(platform::WindowId window, HDC dc) {
  return window == 0 && dc == &ScreenContext() ? 1 : 0;
}

void SetCanvasHandle(TCanvas& canvas, HDC dc) {
  if (dc == nullptr) {
    // A null context detaches the canvas, after which DrawTextA still measures but paints nothing.
    canvas.SetTarget(nullptr, {}, {});
  } else {
    canvas.SetTarget(dc->Surface, dc->Origin, dc->Clip);
  }
}

void OffsetRect(TRect& rect, int dx, int dy) {
  rect = rect.Offset(dx, dy);
}

platform::ITextEngine& TextEngine() {
  static platform::FixedMetricText fallback;
  platform::ITextEngine* engine = Platform().Text;
  // The engine is looked up on each call, so one installed later is picked up; until then the
  // fixed metrics serve.
  return engine != nullptr ? *engine : fallback;
}

platform::FontSpec FontSpecOf(const TFont& font) {
  platform::FontSpec face;
  face.Name = font.GetName();
  face.Height = font.GetHeight();
  face.Bold = font.GetStyle().Contains(fsBold);
  face.Italic = font.GetStyle().Contains(fsItalic);
  return face;
}

int TextHeightOf(const TFont& font) {
  return TextEngine().GetMetrics(FontSpecOf(font)).TextHeight();
}

int TextWidthOf(const TFont& font, std::string_view text) {
  return TextEngine().TextWidth(FontSpecOf(font), text);
}

// Returns the height of all lines whether or not anything is drawn. A negative count means the
// text ends at its NUL, and null text counts as empty. With dtCalcRect the rectangle's width is
// the wrapping width on entry and the widest line on return.
int DrawTextA(TCanvas& canvas, const char* text, int count, TRect& rect, std::uint32_t format) {
  std::string_view source;
  if (text != nullptr) {
    source = count < 0 ? std::string_view(text) : std::string_view(text, count);
  }
  platform::ITextEngine& engine = TextEngine();
  platform::FontSpec font = FontSpecOf(canvas.Font);
  Context ctx{engine, font, engine.GetMetrics(font), format};
  int lineHeight = ctx.Metrics.TextHeight();
  std::vector<Line> lines = LayOut(ctx, source, rect.Width());
  int height = static_cast<int>(lines.size()) * lineHeight;

  if ((format & dtCalcRect) != 0) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, LineWidth(ctx, line));
    rect.Right = rect.Left + widest;
    rect.Bottom = rect.Top + height;
    return height;
  }

  TPixelBuffer* target = canvas.Target();
  if (target == nullptr) return height;
  TRect clip = canvas.ClipRect();
  // dtNoClip lifts the limit of the rectangle but not the canvas's own clip.
  if ((format & dtNoClip) == 0) clip = clip.Intersect(rect);
  TPoint origin = canvas.Origin();
  TRect device = clip.Offset(origin.X, origin.Y);
  platform::PixelTarget pixels{target->Row(0), target->Width(), target->Height(), target->Width()};
  platform::Rect deviceClip{device.Left, device.Top, device.Right, device.Bottom};
  std::uint32_t color = RgbToPixel(ColorToRGB(canvas.Font.GetColor()));
  TFontStyles style = canvas.Font.GetStyle();
  const platform::FontMetrics& m = ctx.Metrics;

  int y = rect.Top;
  if ((format & dtSingleLine) != 0) {
    if ((format & dtVCenter) != 0) {
      // Half of the spare height goes above: 30 rows with a 13-row line start 8 down. A line
      // taller than the rectangle starts above it.
      y = rect.Top + (rect.Height() - lineHeight) / 2;
    } else if ((format & dtBottom) != 0) {
      y = rect.Bottom - lineHeight;
    }
  }
  // A stroke across [x, x + width) from `offset` rows below the cell top.
  auto stroke = [&](int x, int width, int offset, int thickness) {
    TRect bar{x, y + offset, x + width, y + offset + std::max(1, thickness)};
    canvas.FillPixels(bar.Intersect(clip), color);
  };
  for (const Line& line : lines) {
    int width = LineWidth(ctx, line);
    int x = rect.Left;
    if ((format & dtCenter) != 0) {
      // A line wider than the rectangle overhangs both sides: 60 in 40 starts at -10.
      x = rect.Left + (rect.Width() - width) / 2;
    } else if ((format & dtRight) != 0) {
      x = rect.Right - width;
    }
    // An opaque background: a solid brush fills the line's cells first.
    if (canvas.Brush.Style == bsSolid) {
      TRect cells = TRect{x, y, x + width, y + lineHeight}.Intersect(clip);
      canvas.FillPixels(cells, RgbToPixel(ColorToRGB(canvas.Brush.Color)));
    }
    WalkLine(
        ctx, line,
        [&](std::string_view run, int runX) {
          // The engine writes straight to the pixels, so it needs the canvas origin added;
          // FillPixels above is given canvas coordinates.
          engine.DrawRun(font, run, origin.X + x + runX, origin.Y + y, color, pixels, deviceClip);
        },
        [&](const Cell& cell, int cellX, int cellWidth) {
          if (cell.Underlined) {
            stroke(x + cellX, cellWidth, m.Ascent + m.UnderlinePosition, m.UnderlineThickness);
          }
        });
    if (style.Contains(fsUnderline)) {
      stroke(x, width, m.Ascent + m.UnderlinePosition, m.UnderlineThickness);
    }
    if (style.Contains(fsStrikeOut)) {
      // Subtracted from the ascent, which puts the stroke above the baseline, where the underline
      // offset is added.
      stroke(x, width, m.Ascent - m.StrikeOutPosition, m.UnderlineThickness);
    }
    y += lineHeight;
  }
  return height;
}
