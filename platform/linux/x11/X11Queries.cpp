#include "platform/linux/x11/X11Queries.h"

#include <cstring>

#include "platform/linux/x11/X11ErrorHandler.h"

// Xlib's own interface for requests and for answers taken as they pass (as
// XInternAtoms takes its batch); last, as its macros (min, max) would break
// the standard headers.
#include <X11/Xlibint.h>
#include <X11/extensions/randrproto.h>

namespace platform {

namespace {

static_assert(sizeof(xRRMonitorInfo) == sz_xRRMonitorInfo);

// Replies to requests nobody waits for, taken as they pass on the way to
// the answer of the last one, which is waited for.
struct PassingReplies {
  unsigned long FirstRequest = 0;
  unsigned long LastRequest = 0;
  // Stores the reply `reply` (of `size` bytes, header included) to request
  // number `index` of the batch.
  void (*Take)(void* into, unsigned long index, const char* reply) = nullptr;
  void* Into = nullptr;
  int ReplySize = 0;
};

Bool TakePassingReply(Display* display, xReply* reply, char* buffer, int length, XPointer data) {
  auto* passing = reinterpret_cast<PassingReplies*>(data);
  unsigned long request = display->last_request_read;
  if (request < passing->FirstRequest || request > passing->LastRequest) return False;
  // An error goes the usual way, to the error handler.
  if (reply->generic.type == X_Error) return False;
  alignas(8) char answer[32];
  const char* whole = _XGetAsyncReply(display, answer, reply, buffer, length,
                                      (passing->ReplySize - SIZEOF(xReply)) >> 2, True);
  passing->Take(passing->Into, request - passing->FirstRequest, whole);
  return True;
}

// Xlib's request macros name the display `dpy`; the display is locked.
void BeginPassing(Display* dpy, _XAsyncHandler& handler, PassingReplies& passing) {
  passing.FirstRequest = NextRequest(dpy);
  handler.next = dpy->async_handlers;
  handler.handler = TakePassingReply;
  handler.data = reinterpret_cast<XPointer>(&passing);
  dpy->async_handlers = &handler;
}

void EndPassing(Display* dpy, _XAsyncHandler& handler) {
  DeqAsyncHandler(dpy, &handler);
}

}  // namespace

OwnersAndExtension ReadSelectionOwnersAndExtension(_XDisplay* display,
                                                   std::span<const unsigned long> selections,
                                                   const char* extension) {
  OwnersAndExtension answers;
  answers.Owners.assign(selections.size(), 0);
  Display* dpy = display;
  PassingReplies passing;
  passing.ReplySize = SIZEOF(xGetSelectionOwnerReply);
  passing.Into = answers.Owners.data();
  passing.Take = [](void* into, unsigned long index, const char* reply) {
    static_cast<unsigned long*>(into)[index] =
        reinterpret_cast<const xGetSelectionOwnerReply*>(reply)->owner;
  };
  _XAsyncHandler handler{};
  LockDisplay(dpy);
  BeginPassing(dpy, handler, passing);
  xResourceReq* owner = nullptr;
  for (unsigned long selection : selections) {
    GetResReq(GetSelectionOwner, selection, owner);
  }
  passing.LastRequest = NextRequest(dpy) - 1;
  xQueryExtensionReq* query = nullptr;
  GetReq(QueryExtension, query);
  query->nbytes = static_cast<CARD16>(std::strlen(extension));
  query->length += (query->nbytes + 3U) >> 2;
  _XSend(dpy, extension, query->nbytes);
  xQueryExtensionReply reply;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, True) && reply.present) {
    answers.ExtensionOpcode = reply.major_opcode;
  }
  EndPassing(dpy, handler);
  UnlockDisplay(dpy);
  SyncHandle();
  return answers;
}

std::optional<std::vector<RandrMonitor>> ReadRandrMonitors(_XDisplay* display, int randrOpcode,
                                                           unsigned long root) {
  if (randrOpcode == 0) return std::nullopt;
  Display* dpy = display;
  // The server wants to hear the client's version first; the monitors are
  // asked for at once after it, and refused by a server older than 1.5.
  struct Version {
    CARD32 Major = 0;
    CARD32 Minor = 0;
  } version;
  PassingReplies passing;
  passing.ReplySize = sz_xRRQueryVersionReply;
  passing.Into = &version;
  passing.Take = [](void* into, unsigned long, const char* reply) {
    const auto* answer = reinterpret_cast<const xRRQueryVersionReply*>(reply);
    *static_cast<Version*>(into) = {answer->majorVersion, answer->minorVersion};
  };
  _XAsyncHandler handler{};
  LockDisplay(dpy);
  BeginPassing(dpy, handler, passing);
  xRRQueryVersionReq* ask = nullptr;
  GetReq(RRQueryVersion, ask);
  ask->reqType = static_cast<CARD8>(randrOpcode);
  ask->randrReqType = X_RRQueryVersion;
  ask->majorVersion = 1;
  ask->minorVersion = 5;
  passing.LastRequest = passing.FirstRequest;
  X11IgnoreErrorOfNextRequest(dpy);
  xRRGetMonitorsReq* list = nullptr;
  GetReq(RRGetMonitors, list);
  list->reqType = static_cast<CARD8>(randrOpcode);
  list->randrReqType = X_RRGetMonitors;
  list->window = static_cast<CARD32>(root);
  list->get_active = True;
  xRRGetMonitorsReply reply;
  std::optional<std::vector<RandrMonitor>> monitors;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, False)) {
    std::vector<char> data(static_cast<std::size_t>(reply.length) * 4);
    _XRead(dpy, data.data(), static_cast<long>(data.size()));
    bool fits = static_cast<std::size_t>(reply.nmonitors) * sz_xRRMonitorInfo +
                    static_cast<std::size_t>(reply.noutputs) * 4 <=
                data.size();
    if (fits && (version.Major > 1 || version.Minor >= 5)) {
      monitors.emplace();
      std::size_t at = 0;
      for (CARD32 i = 0; i < reply.nmonitors; ++i) {
        xRRMonitorInfo info;
        std::memcpy(&info, data.data() + at, sz_xRRMonitorInfo);
        at += sz_xRRMonitorInfo + static_cast<std::size_t>(info.noutput) * 4;
        if (at > data.size()) break;
        monitors->push_back(
            {{info.x, info.y, info.x + info.width, info.y + info.height}, info.primary != 0});
      }
    }
  }
  EndPassing(dpy, handler);
  UnlockDisplay(dpy);
  SyncHandle();
  return monitors;
}

}  // namespace platform
