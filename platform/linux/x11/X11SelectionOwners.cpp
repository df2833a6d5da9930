#include "platform/linux/x11/X11SelectionOwners.h"

// Xlib's own interface for answers taken as they pass (as XInternAtoms
// takes its batch): ahead of the other X headers, which undefine some of
// the words it uses.
#include <X11/Xlibint.h>

namespace platform {

namespace {

struct PendingOwners {
  unsigned long FirstRequest = 0;
  unsigned long LastRequest = 0;  // the one before the request waited for
  unsigned long* Owners = nullptr;
};

// Takes the answer to one of the requests that nobody waits for.
Bool TakeOwnerReply(Display* display, xReply* reply, char* buffer, int length, XPointer data) {
  auto* pending = reinterpret_cast<PendingOwners*>(data);
  unsigned long request = display->last_request_read;
  if (request < pending->FirstRequest || request > pending->LastRequest) return False;
  // An error goes the usual way, to the error handler.
  if (reply->generic.type == X_Error) return False;
  xGetSelectionOwnerReply answer;
  auto* owner = reinterpret_cast<xGetSelectionOwnerReply*>(
      _XGetAsyncReply(display, reinterpret_cast<char*>(&answer), reply, buffer, length,
                      (SIZEOF(xGetSelectionOwnerReply) - SIZEOF(xReply)) >> 2, True));
  pending->Owners[request - pending->FirstRequest] = owner->owner;
  return True;
}

}  // namespace

std::vector<unsigned long> ReadSelectionOwners(_XDisplay* display,
                                               std::span<const unsigned long> selections) {
  std::vector<unsigned long> owners(selections.size(), 0);
  if (selections.empty()) return owners;
  // Xlib's request macros name the display `dpy`.
  Display* dpy = display;
  PendingOwners pending;
  pending.Owners = owners.data();
  _XAsyncHandler handler{};
  LockDisplay(dpy);
  pending.FirstRequest = NextRequest(dpy);
  handler.next = dpy->async_handlers;
  handler.handler = TakeOwnerReply;
  handler.data = reinterpret_cast<XPointer>(&pending);
  dpy->async_handlers = &handler;
  // All but the last are answered as their replies pass on the way to the
  // last one's.
  xResourceReq* request = nullptr;
  for (std::size_t i = 0; i + 1 < selections.size(); ++i) {
    GetResReq(GetSelectionOwner, selections[i], request);
  }
  pending.LastRequest = NextRequest(dpy) - 1;
  GetResReq(GetSelectionOwner, selections.back(), request);
  xGetSelectionOwnerReply last;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&last), 0, True)) owners.back() = last.owner;
  DeqAsyncHandler(dpy, &handler);
  UnlockDisplay(dpy);
  SyncHandle();
  return owners;
}

}  // namespace platform
