#include "platform/linux/x11/X11Queries.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cstring>

#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

// The resource text is read whole, however long (xrdb writes it at once).
constexpr std::uint32_t kLongestText = 100000000;

// Sends an extension's request by its major opcode, as the caller knows
// it: XCB's own extension lookup would wait for an answer of its own, and
// closes the connection when the extension is missing.
template <typename Request>
unsigned SendExtensionRequest(xcb_connection_t* connection, int majorOpcode, Request& request) {
  static_assert(sizeof(Request) % 4 == 0);
  iovec parts[3];
  // XCB's writer wants two spare entries before the request's own.
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_protocol_request_t description{1, nullptr, static_cast<std::uint8_t>(majorOpcode), 0};
  // Checked: a refusal comes back to the one who waits for the answer.
  return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &description);
}

}  // namespace

void X11Queries::AskExtension(const char* name, int& opcode) {
  opcode = 0;
  xcb_query_extension_cookie_t cookie =
      xcb_query_extension(connection_, static_cast<std::uint16_t>(std::strlen(name)), name);
  questions_.push_back({cookie.sequence, Kind::Extension, &opcode});
}

void X11Queries::AskSelectionOwner(unsigned long selection, unsigned long& owner) {
  owner = 0;
  xcb_get_selection_owner_cookie_t cookie =
      xcb_get_selection_owner(connection_, static_cast<xcb_atom_t>(selection));
  questions_.push_back({cookie.sequence, Kind::SelectionOwner, &owner});
}

void X11Queries::AskText(unsigned long window, unsigned long property, unsigned long type,
                         std::string& text) {
  text.clear();
  xcb_get_property_cookie_t cookie = xcb_get_property(
      connection_, 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(property),
      static_cast<xcb_atom_t>(type), 0, kLongestText);
  questions_.push_back({cookie.sequence, Kind::Text, &text});
}

void X11Queries::AskRandrMonitors(int randrOpcode, unsigned long root,
                                  std::optional<std::vector<RandrMonitor>>& monitors) {
  monitors.reset();
  if (randrOpcode == 0) return;
  // The server wants to hear the client's version first; the monitors are
  // asked for at once after it, and refused by a server older than 1.5.
  xcb_randr_query_version_request_t version{};
  version.minor_opcode = XCB_RANDR_QUERY_VERSION;
  version.length = sizeof version / 4;
  version.major_version = 1;
  version.minor_version = 5;
  questions_.push_back(
      {SendExtensionRequest(connection_, randrOpcode, version), Kind::RandrVersion, nullptr});
  xcb_randr_get_monitors_request_t list{};
  list.minor_opcode = XCB_RANDR_GET_MONITORS;
  list.length = sizeof list / 4;
  list.window = static_cast<xcb_window_t>(root);
  list.get_active = 1;
  questions_.push_back(
      {SendExtensionRequest(connection_, randrOpcode, list), Kind::RandrMonitors, &monitors});
}

void X11Queries::Wait() {
  for (const Question& question : questions_) {
    xcb_generic_error_t* error = nullptr;
    X11Reply<void> reply(xcb_wait_for_reply(connection_, question.Request, &error));
    std::free(error);
    if (reply != nullptr) Take(question, reply.get());
  }
  questions_.clear();
}

void X11Queries::Take(const Question& question, const void* reply) {
  switch (question.Type) {
    case Kind::Extension: {
      const auto* answer = static_cast<const xcb_query_extension_reply_t*>(reply);
      *static_cast<int*>(question.Place) = answer->present ? answer->major_opcode : 0;
      break;
    }
    case Kind::SelectionOwner:
      *static_cast<unsigned long*>(question.Place) =
          static_cast<const xcb_get_selection_owner_reply_t*>(reply)->owner;
      break;
    case Kind::Text: {
      auto* answer = static_cast<xcb_get_property_reply_t*>(const_cast<void*>(reply));
      if (answer->format == 8) {
        static_cast<std::string*>(question.Place)
            ->assign(static_cast<const char*>(xcb_get_property_value(answer)),
                     static_cast<std::size_t>(xcb_get_property_value_length(answer)));
      }
      break;
    }
    case Kind::RandrVersion: {
      const auto* answer = static_cast<const xcb_randr_query_version_reply_t*>(reply);
      randr15_ = answer->major_version > 1 || answer->minor_version >= 5;
      break;
    }
    case Kind::RandrMonitors: {
      if (!randr15_) break;
      const auto* answer = static_cast<const xcb_randr_get_monitors_reply_t*>(reply);
      const auto* bytes = static_cast<const std::uint8_t*>(reply);
      const std::size_t size =
          sizeof(xcb_randr_get_monitors_reply_t) + static_cast<std::size_t>(answer->length) * 4;
      auto& monitors = *static_cast<std::optional<std::vector<RandrMonitor>>*>(question.Place);
      monitors.emplace();
      std::size_t at = sizeof(xcb_randr_get_monitors_reply_t);
      for (std::uint32_t i = 0; i < answer->nMonitors; ++i) {
        if (at + sizeof(xcb_randr_monitor_info_t) > size) break;
        xcb_randr_monitor_info_t info;
        std::memcpy(&info, bytes + at, sizeof info);
        at += sizeof info + static_cast<std::size_t>(info.nOutput) * 4;
        monitors->push_back(
            {{info.x, info.y, info.x + info.width, info.y + info.height}, info.primary != 0});
      }
      break;
    }
  }
}

}  // namespace platform
