/*
 * Picks the list of cursor names to look up in a theme by a plain switch over the shape. The lists
 * are constant arrays with static storage, so the spans handed out own nothing, cost no allocation
 * and stay valid for the whole run.
 */
#include "platform/linux/input/CursorThemeNames.h"

namespace platform {

namespace {

// Names from the freedesktop cursor naming scheme first, then the older
// X names that themes also carry.
constexpr const char* kArrow[] = {"default", "left_ptr"};
constexpr const char* kIBeam[] = {"text", "xterm"};
constexpr const char* kCross[] = {"crosshair", "cross"};
constexpr const char* kHand[] = {"pointer", "hand2", "hand1"};
constexpr const char* kWait[] = {"wait", "watch"};
constexpr const char* kAppStarting[] = {"progress", "left_ptr_watch"};
// The corner names are the last resort for the diagonals: the bottom right corner lies on the
// northwest-southeast line, the bottom left one on the northeast-southwest line.
constexpr const char* kSizeNWSE[] = {"nwse-resize", "size_fdiag", "bottom_right_corner"};
constexpr const char* kSizeNESW[] = {"nesw-resize", "size_bdiag", "bottom_left_corner"};
constexpr const char* kSizeNS[] = {"ns-resize", "size_ver", "sb_v_double_arrow"};
constexpr const char* kSizeWE[] = {"ew-resize", "size_hor", "sb_h_double_arrow"};
constexpr const char* kSizeAll[] = {"move", "fleur", "all-scroll"};
constexpr const char* kNo[] = {"not-allowed", "crossed_circle", "forbidden"};
constexpr const char* kHelp[] = {"help", "question_arrow", "whats_this"};
constexpr const char* kUpArrow[] = {"up-arrow", "sb_up_arrow", "center_ptr"};

}  // namespace

std::span<const char* const> CursorThemeNames(CursorShape shape) {
  // Without a default label, a compiler that warns about unhandled enumerators points at a shape
  // added later.
  switch (shape) {
    case CursorShape::Arrow:
      return kArrow;
    case CursorShape::IBeam:
      return kIBeam;
    case CursorShape::Cross:
      return kCross;
    case CursorShape::Hand:
      return kHand;
    case CursorShape::Wait:
      return kWait;
    case CursorShape::AppStarting:
      return kAppStarting;
    case CursorShape::SizeNWSE:
      return kSizeNWSE;
    case CursorShape::SizeNESW:
      return kSizeNESW;
    case CursorShape::SizeNS:
      return kSizeNS;
    case CursorShape::SizeWE:
      return kSizeWE;
    case CursorShape::SizeAll:
      return kSizeAll;
    case CursorShape::No:
      return kNo;
    case CursorShape::Help:
      return kHelp;
    case CursorShape::UpArrow:
      return kUpArrow;
    case CursorShape::Hidden:
      break;
  }
  // Reached for Hidden, and for a value outside the enumeration; the empty span means there is no
  // name to try.
  return {};
}

}  // namespace platform
