/*
 * Turns X protocol errors into readable lines on standard error, counts them, and decides what a
 * broken connection does to the process. Errors from the event stream go through X11ReportError,
 * while X11RequestError and X11IgnoreError settle checked requests by their cookie and touch
 * neither the count nor the output. X11ConnectionLost chooses between ending the process and
 * running a callback by looking at a per-thread pointer, which an X11OpeningThread sets for its
 * lifetime. That object must therefore be created and destroyed on the thread it covers.
 */
#include "platform/linux/x11/X11ErrorHandler.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

// Shared by the whole process and atomic, so one thread can read the count while another reports.
std::atomic<std::uint64_t> gReported = 0;
thread_local const std::function<void()>* tOnLostWhileOpening = nullptr;

// The core errors by code, as the protocol names them.
constexpr std::array<std::string_view, 18> kErrorNames = {
    "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

// The core requests by major opcode.
constexpr std::array<std::string_view, 120> kRequestNames = {
    "",
    "CreateWindow",
    "ChangeWindowAttributes",
    "GetWindowAttributes",
    "DestroyWindow",
    "DestroySubwindows",
    "ChangeSaveSet",
    "ReparentWindow",
    "MapWindow",
    "MapSubwindows",
    "UnmapWindow",
    "UnmapSubwindows",
    "ConfigureWindow",
    "CirculateWindow",
    "GetGeometry",
    "QueryTree",
    "InternAtom",
    "GetAtomName",
    "ChangeProperty",
    "DeleteProperty",
    "GetProperty",
    "ListProperties",
    "SetSelectionOwner",
    "GetSelectionOwner",
    "ConvertSelection",
    "SendEvent",
    "GrabPointer",
    "UngrabPointer",
    "GrabButton",
    "UngrabButton",
    "ChangeActivePointerGrab",
    "GrabKeyboard",
    "UngrabKeyboard",
    "GrabKey",
    "UngrabKey",
    "AllowEvents",
    "GrabServer",
    "UngrabServer",
    "QueryPointer",
    "GetMotionEvents",
    "TranslateCoords",
    "WarpPointer",
    "SetInputFocus",
    "GetInputFocus",
    "QueryKeymap",
    "OpenFont",
    "CloseFont",
    "QueryFont",
    "QueryTextExtents",
    "ListFonts",
    "ListFontsWithInfo",
    "SetFontPath",
    "GetFontPath",
    "CreatePixmap",
    "FreePixmap",
    "CreateGC",
    "ChangeGC",
    "CopyGC",
    "SetDashes",
    "SetClipRectangles",
    "FreeGC",
    "ClearArea",
    "CopyArea",
    "CopyPlane",
    "PolyPoint",
    "PolyLine",
    "PolySegment",
    "PolyRectangle",
    "PolyArc",
    "FillPoly",
    "PolyFillRectangle",
    "PolyFillArc",
    "PutImage",
    "GetImage",
    "PolyText8",
    "PolyText16",
    "ImageText8",
    "ImageText16",
    "CreateColormap",
    "FreeColormap",
    "CopyColormapAndFree",
    "InstallColormap",
    "UninstallColormap",
    "ListInstalledColormaps",
    "AllocColor",
    "AllocNamedColor",
    "AllocColorCells",
    "AllocColorPlanes",
    "FreeColors",
    "StoreColors",
    "StoreNamedColor",
    "QueryColors",
    "LookupColor",
    "CreateCursor",
    "CreateGlyphCursor",
    "FreeCursor",
    "RecolorCursor",
    "QueryBestSize",
    "QueryExtension",
    "ListExtensions",
    "ChangeKeyboardMapping",
    "GetKeyboardMapping",
    "ChangeKeyboardControl",
    "GetKeyboardControl",
    "Bell",
    "ChangePointerControl",
    "GetPointerControl",
    "SetScreenSaver",
    "GetScreenSaver",
    "ChangeHosts",
    "ListHosts",
    "SetAccessControl",
    "SetCloseDownMode",
    "KillClient",
    "RotateProperties",
    "ForceScreenSaver",
    "SetPointerMapping",
    "GetPointerMapping",
    "SetModifierMapping",
    "GetModifierMapping",
};

// Opcodes index the table directly, so a missing entry would misname every request after it. With
// one entry short, the last slot would stay empty and this check would fail.
static_assert(kRequestNames[72] == "PutImage" && kRequestNames[119] == "GetModifierMapping");

}  // namespace

void X11ReportError(const xcb_generic_error_t& error) {
  ++gReported;
  // Code 0 and codes from 18 up have no name in the table and are printed by number: 128 gives "of
  // an extension (128)".
  std::string name = error.error_code < kErrorNames.size() && error.error_code != 0
                         ? std::string(kErrorNames[error.error_code])
                         : "of an extension (" + std::to_string(error.error_code) + ")";
  // The table ends at opcode 119; of those above it only 127 is a core request, so 130 reads "of
  // an extension" and the number pair printed below tells which.
  std::string request =
      error.major_code < kRequestNames.size()
          ? std::string(kRequestNames[error.major_code])
          : std::string(error.major_code == 127 ? "NoOperation" : "of an extension");
  std::fprintf(stderr, "quellon: X error %s in request %s (%u.%u), resource 0x%x; carrying on\n",
               name.c_str(), request.c_str(), error.major_code, error.minor_code,
               error.resource_id);
}

std::uint64_t X11ErrorCount() {
  return gReported;
}

// A 0 can also mean that the connection broke, since xcb_request_check returns null then too. A
// caller that must be sure of success asks xcb_connection_has_error as well, as
// X11Image::CreateShared does.
int X11RequestError(xcb_connection_t* connection, xcb_void_cookie_t request) {
  X11Reply<xcb_generic_error_t> error(xcb_request_check(connection, request));
  return error != nullptr ? error->error_code : 0;
}

void X11IgnoreError(xcb_connection_t* connection, xcb_void_cookie_t request) {
  // Without this, libxcb would hold the error until someone asked for it by this sequence number.
  xcb_discard_reply(connection, request.sequence);
}

void X11ConnectionLost(const std::string& displayName) {
  if (tOnLostWhileOpening != nullptr) {
    // The opening fails; the caller sees a broken connection and lets it go.
    (*tOnLostWhileOpening)();
    return;
  }
  std::fprintf(stderr, "quellon: lost the connection to the X display \"%s\"; ending\n",
               displayName.c_str());
  std::fflush(stderr);
  // std::exit runs the exit handlers and static destructors but does not unwind the stack, so the
  // callers' local objects are not destroyed.
  std::exit(0);
}

X11OpeningThread::X11OpeningThread(std::function<void()> onLost) {
  // Must hold a callable: X11ConnectionLost tests only the pointer, and calling an empty
  // std::function throws.
  tOnLostWhileOpening = new std::function<void()>(std::move(onLost));
}

X11OpeningThread::~X11OpeningThread() {
  delete tOnLostWhileOpening;
  // Back to null, so that a later loss on this thread ends the process again instead of calling a
  // deleted function.
  tOnLostWhileOpening = nullptr;
}

}  // namespace platform
