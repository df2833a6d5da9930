// quellon-test-compositor: a compositor just big enough to watch a client
// draw its first frame, with the fractional scale no installed compositor
// offers.
//
//   quellon-test-compositor --socket NAME --record DIR [--scale 120THS]
//                           [--close] [--time-limit SECONDS]
//
// Offers wl_compositor, wl_shm, one 1024 x 768 wl_output of scale 1, a
// wl_seat without devices, xdg_wm_base (an empty configure, so the client
// picks its size), zxdg_decoration_manager_v1 (client-side),
// wp_viewporter and wp_fractional_scale_manager_v1 with the given preferred
// scale (default 120, that is 1). The socket is made in $XDG_RUNTIME_DIR.
// On the first commit of a toplevel with a buffer it writes DIR/frame.png
// and then DIR/frame.txt ("buffer W H", "destination W H" (-1 -1 without a
// viewport), "buffer-scale N", "title ...", "app-id ...", "min W H",
// "max W H"); with --close it then asks the toplevel to close. It ends with
// 0 when its client (the first to make a surface) goes, 3 when the time limit (default 30 seconds)
// runs out first, 1 on any other fault.

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fractional-scale-v1-server-protocol.h"
#include "tests/e2e/PngPicture.h"
#include "viewporter-server-protocol.h"
#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace {

struct Options {
  std::string Socket;
  std::string Record;
  unsigned Scale = 120;
  bool Close = false;
  int TimeLimitSeconds = 30;
};

struct Size {
  int Width = -1;
  int Height = -1;
};

// A surface's double-buffered state: what the client set since its last
// commit. A buffer is looked at only in the commit that brings it: the
// client may destroy it once it is released.
struct SurfaceState {
  wl_resource* Buffer = nullptr;
  bool Attached = false;
  int BufferScale = 1;
  Size Destination;
};

struct Surface {
  wl_resource* Resource = nullptr;
  SurfaceState Pending;
  SurfaceState Current;
  std::vector<wl_resource*> FrameCallbacks;
  wl_resource* XdgSurface = nullptr;
  wl_resource* Toplevel = nullptr;
  wl_resource* Viewport = nullptr;
  bool Configured = false;
  std::string Title;
  std::string AppId;
  Size Min;
  Size Max;
};

struct Compositor {
  Options Settings;
  wl_display* Display = nullptr;
  wl_client* FirstClient = nullptr;
  wl_listener ClientDestroyed{};
  bool Recorded = false;
  bool Stopped = false;
  int Status = 1;
  std::string Fault;
};

Compositor gCompositor;

Surface* SurfaceOf(wl_resource* resource) {
  return resource != nullptr ? static_cast<Surface*>(wl_resource_get_user_data(resource)) : nullptr;
}

std::uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void Stop(int status, const std::string& fault = "") {
  if (gCompositor.Stopped) return;
  gCompositor.Stopped = true;
  gCompositor.Status = status;
  if (!fault.empty() && gCompositor.Fault.empty()) gCompositor.Fault = fault;
  wl_display_terminate(gCompositor.Display);
}

// The client's buffer as 0x00RRGGBB pixels; false when it is no shm buffer
// of a format this reads.
bool ReadBuffer(wl_resource* resource, TPixelBuffer& pixels) {
  wl_shm_buffer* buffer = wl_shm_buffer_get(resource);
  if (buffer == nullptr) return false;
  const std::uint32_t format = wl_shm_buffer_get_format(buffer);
  if (format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) return false;
  const int width = wl_shm_buffer_get_width(buffer);
  const int height = wl_shm_buffer_get_height(buffer);
  const int stride = wl_shm_buffer_get_stride(buffer);
  pixels = TPixelBuffer(width, height);
  wl_shm_buffer_begin_access(buffer);
  const auto* data = static_cast<const unsigned char*>(wl_shm_buffer_get_data(buffer));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x) pixels.Set(x, y, row[x] & 0xFFFFFF);
  }
  wl_shm_buffer_end_access(buffer);
  return true;
}

void Record(Surface& surface, wl_resource* buffer) {
  TPixelBuffer pixels;
  if (!ReadBuffer(buffer, pixels)) {
    Stop(1, "the first buffer is no XRGB8888 or ARGB8888 shm buffer");
    return;
  }
  const std::string directory = gCompositor.Settings.Record;
  try {
    e2e::WritePngPicture(directory + "/frame.png", pixels);
  } catch (const std::exception& error) {
    Stop(1, error.what());
    return;
  }
  // Written whole under another name first: its appearance says it is done.
  {
    std::ofstream out(directory + "/frame.txt.part");
    out << "buffer " << pixels.Width() << ' ' << pixels.Height() << '\n'
        << "destination " << surface.Current.Destination.Width << ' '
        << surface.Current.Destination.Height << '\n'
        << "buffer-scale " << surface.Current.BufferScale << '\n'
        << "title " << surface.Title << '\n'
        << "app-id " << surface.AppId << '\n'
        << "min " << surface.Min.Width << ' ' << surface.Min.Height << '\n'
        << "max " << surface.Max.Width << ' ' << surface.Max.Height << '\n';
  }
  std::rename((directory + "/frame.txt.part").c_str(), (directory + "/frame.txt").c_str());
  gCompositor.Recorded = true;
  if (gCompositor.Settings.Close) xdg_toplevel_send_close(surface.Toplevel);
}

void Commit(Surface& surface) {
  wl_resource* buffer = surface.Pending.Attached ? surface.Pending.Buffer : nullptr;
  surface.Pending.Attached = false;
  surface.Pending.Buffer = nullptr;
  surface.Current.BufferScale = surface.Pending.BufferScale;
  surface.Current.Destination = surface.Pending.Destination;
  for (wl_resource* callback : surface.FrameCallbacks) {
    wl_callback_send_done(callback, NowMs());
    wl_resource_destroy(callback);
  }
  surface.FrameCallbacks.clear();
  if (surface.Toplevel != nullptr && !surface.Configured) {
    // The initial commit: the client chooses its own size.
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(surface.Toplevel, 0, 0, &states);
    wl_array_release(&states);
    xdg_surface_send_configure(surface.XdgSurface, wl_display_next_serial(gCompositor.Display));
    surface.Configured = true;
  } else if (surface.Toplevel != nullptr && buffer != nullptr && !gCompositor.Recorded) {
    Record(surface, buffer);
  }
  if (buffer != nullptr) wl_buffer_send_release(buffer);
}

void ClientDestroyed(wl_listener*, void*) {
  if (!gCompositor.Recorded) {
    Stop(1, "the client went before it committed a toplevel with a buffer");
  } else {
    Stop(0);
  }
}

// The client watched is the first to make a surface: a connection that
// only looks whether the socket takes clients does not count.
void WatchClient(wl_client* client) {
  if (gCompositor.FirstClient != nullptr) return;
  gCompositor.FirstClient = client;
  gCompositor.ClientDestroyed.notify = ClientDestroyed;
  wl_client_add_destroy_listener(client, &gCompositor.ClientDestroyed);
}

int Dispatch(const void* implementation, void* target, std::uint32_t opcode,
             const wl_message* message, wl_argument* arguments);

// The objects made for a surface outlive it only through a client's fault;
// they then point at nothing.
void DestroySurface(wl_resource* resource) {
  Surface* surface = SurfaceOf(resource);
  for (wl_resource* role : {surface->XdgSurface, surface->Toplevel, surface->Viewport}) {
    if (role != nullptr) wl_resource_set_user_data(role, nullptr);
  }
  delete surface;
}

void ForgetRole(wl_resource* resource) {
  Surface* surface = SurfaceOf(resource);
  if (surface == nullptr) return;
  for (wl_resource** role : {&surface->XdgSurface, &surface->Toplevel, &surface->Viewport}) {
    if (*role == resource) *role = nullptr;
  }
}

// Makes `role` a role object of `surface`, in `slot`.
void GiveRole(Surface* surface, wl_resource*& slot, wl_resource* role) {
  slot = role;
  wl_resource_set_dispatcher(role, Dispatch, nullptr, surface, ForgetRole);
}

// Every object is served by Dispatch: the requests that matter here by
// their names, the rest accepted and ignored.
wl_resource* CreateResource(wl_client* client, const wl_interface* interface, int version,
                            std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, interface, version, id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return nullptr;
  }
  wl_resource_set_dispatcher(resource, Dispatch, nullptr, nullptr, nullptr);
  return resource;
}

// A surface request's target: the surface of `argument` (a wl_surface).
Surface* ArgumentSurface(const wl_argument& argument) {
  return SurfaceOf(static_cast<wl_resource*>(static_cast<void*>(argument.o)));
}

void Handle(wl_resource* resource, const std::string& interface, const std::string& request,
            wl_argument* arguments, const std::vector<wl_resource*>& created) {
  Surface* surface = nullptr;
  if (interface == "wl_surface") surface = SurfaceOf(resource);
  if (interface == "wl_compositor" && request == "create_surface") {
    WatchClient(wl_resource_get_client(resource));
    auto* state = new Surface;
    state->Resource = created[0];
    wl_resource_set_dispatcher(created[0], Dispatch, nullptr, state, DestroySurface);
  } else if (surface != nullptr && request == "attach") {
    surface->Pending.Buffer = static_cast<wl_resource*>(static_cast<void*>(arguments[0].o));
    surface->Pending.Attached = true;
  } else if (surface != nullptr && request == "set_buffer_scale") {
    surface->Pending.BufferScale = arguments[0].i;
  } else if (surface != nullptr && request == "frame") {
    surface->FrameCallbacks.push_back(created[0]);
  } else if (surface != nullptr && request == "commit") {
    Commit(*surface);
  } else if (interface == "xdg_wm_base" && request == "get_xdg_surface") {
    Surface* owner = ArgumentSurface(arguments[1]);
    GiveRole(owner, owner->XdgSurface, created[0]);
  } else if (interface == "xdg_surface" && request == "get_toplevel" && SurfaceOf(resource)) {
    Surface* owner = SurfaceOf(resource);
    GiveRole(owner, owner->Toplevel, created[0]);
  } else if (interface == "xdg_toplevel" && SurfaceOf(resource) != nullptr) {
    Surface* owner = SurfaceOf(resource);
    if (request == "set_title") owner->Title = arguments[0].s;
    if (request == "set_app_id") owner->AppId = arguments[0].s;
    if (request == "set_min_size") owner->Min = {arguments[0].i, arguments[1].i};
    if (request == "set_max_size") owner->Max = {arguments[0].i, arguments[1].i};
  } else if (interface == "wp_viewporter" && request == "get_viewport") {
    Surface* owner = ArgumentSurface(arguments[1]);
    GiveRole(owner, owner->Viewport, created[0]);
  } else if (interface == "wp_viewport" && request == "set_destination" &&
             SurfaceOf(resource) != nullptr) {
    SurfaceOf(resource)->Pending.Destination = {arguments[0].i, arguments[1].i};
  } else if (interface == "wp_fractional_scale_manager_v1" && request == "get_fractional_scale") {
    wp_fractional_scale_v1_send_preferred_scale(created[0], gCompositor.Settings.Scale);
  } else if (interface == "zxdg_decoration_manager_v1" && request == "get_toplevel_decoration") {
    zxdg_toplevel_decoration_v1_send_configure(created[0],
                                               ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
  }
}

int Dispatch(const void*, void* target, std::uint32_t, const wl_message* message,
             wl_argument* arguments) {
  auto* resource = static_cast<wl_resource*>(target);
  wl_client* client = wl_resource_get_client(resource);
  const int version = wl_resource_get_version(resource);
  // The objects the request makes, in the order of their arguments.
  std::vector<wl_resource*> created;
  int index = 0;
  for (const char* type = message->signature; *type != '\0'; ++type) {
    if (*type == '?' || (*type >= '0' && *type <= '9')) continue;
    if (*type == 'n' && message->types[index] != nullptr) {
      wl_resource* made =
          CreateResource(client, message->types[index], version, arguments[index].n);
      if (made == nullptr) return 0;
      created.push_back(made);
    }
    ++index;
  }
  const std::string interface = wl_resource_get_class(resource);
  const std::string request = message->name;
  Handle(resource, interface, request, arguments, created);
  if (request == "destroy" || request == "release") wl_resource_destroy(resource);
  return 0;
}

void BindOutput(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* output = CreateResource(client, &wl_output_interface, int(version), id);
  if (output == nullptr) return;
  wl_output_send_geometry(output, 0, 0, 270, 203, WL_OUTPUT_SUBPIXEL_UNKNOWN, "quellon", "test",
                          WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1024, 768, 60000);
  if (version >= 2) {
    wl_output_send_scale(output, 1);
    wl_output_send_done(output);
  }
}

void BindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* seat = CreateResource(client, &wl_seat_interface, int(version), id);
  if (seat == nullptr) return;
  wl_seat_send_capabilities(seat, 0);
  if (version >= 2) wl_seat_send_name(seat, "seat0");
}

void BindPlain(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  CreateResource(client, static_cast<const wl_interface*>(data), int(version), id);
}

int TimeLimit(void*) {
  Stop(3, "the time limit ran out");
  return 0;
}

int Terminated(int, void*) {
  Stop(1, "ended by a signal");
  return 0;
}

int Usage() {
  std::cerr << "usage: quellon-test-compositor --socket NAME --record DIR [--scale 120THS] "
               "[--close] [--time-limit SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options& options = gCompositor.Settings;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool hasValue = i + 1 < argc;
    try {
      if (word == "--socket" && hasValue) {
        options.Socket = argv[++i];
      } else if (word == "--record" && hasValue) {
        options.Record = argv[++i];
      } else if (word == "--scale" && hasValue) {
        options.Scale = static_cast<unsigned>(std::stoul(argv[++i]));
      } else if (word == "--time-limit" && hasValue) {
        options.TimeLimitSeconds = std::stoi(argv[++i]);
      } else if (word == "--close") {
        options.Close = true;
      } else {
        return Usage();
      }
    } catch (const std::exception&) {
      return Usage();
    }
  }
  if (options.Socket.empty() || options.Record.empty() || options.Scale == 0 ||
      options.TimeLimitSeconds <= 0) {
    return Usage();
  }

  wl_display* display = wl_display_create();
  gCompositor.Display = display;
  if (wl_display_add_socket(display, options.Socket.c_str()) != 0) {
    std::cerr << "quellon-test-compositor: cannot make the socket " << options.Socket
              << " (is XDG_RUNTIME_DIR set?)\n";
    return 1;
  }
  wl_display_init_shm(display);
  wl_global_create(display, &wl_compositor_interface, 4,
                   const_cast<wl_interface*>(&wl_compositor_interface), BindPlain);
  wl_global_create(display, &wl_output_interface, 2, nullptr, BindOutput);
  wl_global_create(display, &wl_seat_interface, 5, nullptr, BindSeat);
  wl_global_create(display, &xdg_wm_base_interface, 2,
                   const_cast<wl_interface*>(&xdg_wm_base_interface), BindPlain);
  wl_global_create(display, &zxdg_decoration_manager_v1_interface, 1,
                   const_cast<wl_interface*>(&zxdg_decoration_manager_v1_interface), BindPlain);
  wl_global_create(display, &wp_viewporter_interface, 1,
                   const_cast<wl_interface*>(&wp_viewporter_interface), BindPlain);
  wl_global_create(display, &wp_fractional_scale_manager_v1_interface, 1,
                   const_cast<wl_interface*>(&wp_fractional_scale_manager_v1_interface), BindPlain);

  wl_event_loop* loop = wl_display_get_event_loop(display);
  wl_event_source* limit = wl_event_loop_add_timer(loop, TimeLimit, nullptr);
  wl_event_source_timer_update(limit, options.TimeLimitSeconds * 1000);
  wl_event_source* term = wl_event_loop_add_signal(loop, SIGTERM, Terminated, nullptr);
  wl_event_source* interrupt = wl_event_loop_add_signal(loop, SIGINT, Terminated, nullptr);

  wl_display_run(display);

  wl_event_source_remove(interrupt);
  wl_event_source_remove(term);
  wl_event_source_remove(limit);
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  if (!gCompositor.Fault.empty())
    std::cerr << "quellon-test-compositor: " << gCompositor.Fault << "\n";
  return gCompositor.Status;
}
