#include "platform/linux/x11/X11Queries.h"

#include <algorithm>
#include <cstring>

#include "platform/linux/x11/X11ErrorHandler.h"

// Xlib's own interface for requests and for answers taken as they pass (as
// XInternAtoms takes its batch); last, as its macros (min, max) would break
// the standard headers.
#include <X11/Xlibint.h>
#include <X11/extensions/randrproto.h>

namespace platform {

static_assert(sizeof(xRRMonitorInfo) == sz_xRRMonitorInfo);

namespace {

enum class AnswerKind { Extension, SelectionOwner, RandrVersion, RandrMonitors };

struct Question {
  unsigned long Request = 0;
  AnswerKind Kind = AnswerKind::Extension;
  void* Place = nullptr;
};

struct RandrVersion {
  CARD32 Major = 0;
  CARD32 Minor = 0;
};

std::optional<std::vector<RandrMonitor>> MonitorsOf(const xRRGetMonitorsReply& reply,
                                                    const char* data, std::size_t size) {
  std::optional<std::vector<RandrMonitor>> monitors(std::in_place);
  std::size_t at = 0;
  for (CARD32 i = 0; i < reply.nmonitors; ++i) {
    if (at + sz_xRRMonitorInfo > size) break;
    xRRMonitorInfo info;
    std::memcpy(&info, data + at, sz_xRRMonitorInfo);
    at += sz_xRRMonitorInfo + static_cast<std::size_t>(info.noutput) * 4;
    monitors->push_back(
        {{info.x, info.y, info.x + info.width, info.y + info.height}, info.primary != 0});
  }
  return monitors;
}

}  // namespace

struct X11Queries::Pending {
  _XAsyncHandler Handler{};
  std::vector<Question> Questions;  // in the order of their requests
  RandrVersion Version;             // for the monitors asked after it

  // Takes the answer to one of the batch's requests.
  static Bool Take(Display* dpy, xReply* reply, char* buffer, int length, XPointer data) {
    auto* pending = reinterpret_cast<Pending*>(data);
    unsigned long request = dpy->last_request_read;
    auto found = std::find_if(pending->Questions.begin(), pending->Questions.end(),
                              [&](const Question& q) { return q.Request == request; });
    if (found == pending->Questions.end()) return False;
    Question question = *found;
    pending->Questions.erase(found);
    // An error goes the usual way, to the error handler.
    if (reply->generic.type == X_Error) return False;
    // The whole answer, its data included.
    std::vector<char> whole(SIZEOF(xReply) + static_cast<std::size_t>(reply->generic.length) * 4);
    const char* answer = _XGetAsyncReply(dpy, whole.data(), reply, buffer, length,
                                         static_cast<int>(reply->generic.length), True);
    switch (question.Kind) {
      case AnswerKind::Extension: {
        const auto* r = reinterpret_cast<const xQueryExtensionReply*>(answer);
        *static_cast<int*>(question.Place) = r->present ? r->major_opcode : 0;
        break;
      }
      case AnswerKind::SelectionOwner:
        *static_cast<unsigned long*>(question.Place) =
            reinterpret_cast<const xGetSelectionOwnerReply*>(answer)->owner;
        break;
      case AnswerKind::RandrVersion: {
        const auto* r = reinterpret_cast<const xRRQueryVersionReply*>(answer);
        pending->Version = {r->majorVersion, r->minorVersion};
        break;
      }
      case AnswerKind::RandrMonitors: {
        xRRGetMonitorsReply r;
        std::memcpy(&r, answer, sizeof r);
        if (pending->Version.Major > 1 || pending->Version.Minor >= 5) {
          *static_cast<std::optional<std::vector<RandrMonitor>>*>(question.Place) =
              MonitorsOf(r, answer + sz_xRRGetMonitorsReply, whole.size() - sz_xRRGetMonitorsReply);
        }
        break;
      }
    }
    return True;
  }
};

X11Queries::X11Queries(_XDisplay* display) : display_(display), pending_(new Pending) {
  Display* dpy = display_;
  LockDisplay(dpy);
  pending_->Handler.next = dpy->async_handlers;
  pending_->Handler.handler = Pending::Take;
  pending_->Handler.data = reinterpret_cast<XPointer>(pending_.get());
  dpy->async_handlers = &pending_->Handler;
  UnlockDisplay(dpy);
}

X11Queries::~X11Queries() {
  Wait();
  Display* dpy = display_;
  LockDisplay(dpy);
  DeqAsyncHandler(dpy, &pending_->Handler);
  UnlockDisplay(dpy);
}

void X11Queries::Wait() {
  // Answered already when a later request has been waited for.
  if (!pending_->Questions.empty()) XSync(display_, False);
}

void X11Queries::AskExtension(const char* name, int& opcode) {
  opcode = 0;
  // Xlib's request macros name the display `dpy`.
  Display* dpy = display_;
  LockDisplay(dpy);
  pending_->Questions.push_back({NextRequest(dpy), AnswerKind::Extension, &opcode});
  xQueryExtensionReq* query = nullptr;
  GetReq(QueryExtension, query);
  query->nbytes = static_cast<CARD16>(std::strlen(name));
  query->length += (query->nbytes + 3U) >> 2;
  _XSend(dpy, name, query->nbytes);
  UnlockDisplay(dpy);
}

void X11Queries::AskSelectionOwner(unsigned long selection, unsigned long& owner) {
  owner = 0;
  Display* dpy = display_;
  LockDisplay(dpy);
  pending_->Questions.push_back({NextRequest(dpy), AnswerKind::SelectionOwner, &owner});
  xResourceReq* request = nullptr;
  GetResReq(GetSelectionOwner, selection, request);
  UnlockDisplay(dpy);
}

void X11Queries::AskRandrMonitors(int randrOpcode, unsigned long root,
                                  std::optional<std::vector<RandrMonitor>>& monitors) {
  monitors.reset();
  if (randrOpcode == 0) return;
  Display* dpy = display_;
  LockDisplay(dpy);
  // The server wants to hear the client's version first; the monitors are
  // asked for at once after it, and refused by a server older than 1.5.
  pending_->Questions.push_back({NextRequest(dpy), AnswerKind::RandrVersion, nullptr});
  xRRQueryVersionReq* version = nullptr;
  GetReq(RRQueryVersion, version);
  version->reqType = static_cast<CARD8>(randrOpcode);
  version->randrReqType = X_RRQueryVersion;
  version->majorVersion = 1;
  version->minorVersion = 5;
  X11IgnoreErrorOfNextRequest(dpy);
  pending_->Questions.push_back({NextRequest(dpy), AnswerKind::RandrMonitors, &monitors});
  xRRGetMonitorsReq* list = nullptr;
  GetReq(RRGetMonitors, list);
  list->reqType = static_cast<CARD8>(randrOpcode);
  list->randrReqType = X_RRGetMonitors;
  list->window = static_cast<CARD32>(root);
  list->get_active = True;
  UnlockDisplay(dpy);
}

}  // namespace platform
