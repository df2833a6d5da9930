/* The floor for the first frame on Wayland: a bare wl_shm client with a
 * 228 x 69 surface of the program's kind (an overlay layer surface without
 * anchors where the compositor offers the layer shell, else an xdg
 * toplevel of fixed size), one buffer filled with 0x336699, then a wait to
 * be ended. Its buffer follows the scale as the program's must: logical
 * size x preferred fractional scale with a viewport where both are offered,
 * else logical size x the output's integer scale with that buffer scale.
 *
 *   bare_wayland [--picture FILE.ppm] [--log-input]
 *
 * --picture shows a binary PPM (P6, 8-bit) of exactly the buffer's size in
 * place of the colour; --log-input prints pointer and key events on
 * standard output, one a line. The tests use both to prove their
 * compositors, pointer and screenshots without the program. */

#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* The size is in logical units and the buffer is a multiple of it: at scale 2 the buffer is 456 x
   138. */
enum { kWidth = 228, kHeight = 69, kColour = 0x336699 };
/* XRGB8888 leaves the top byte unused, but weston 10's screenshot takes it
 * as the alpha of premultiplied ARGB: a 0 there comes out as a transparent
 * black pixel. Opaque it shows as everywhere else. */
static const uint32_t kOpaque = 0xFF000000u;

/* The state that every listener shares through its data pointer. main zeroes it, so a null object
   means that the compositor has not offered it, or that it has not been made. */
struct client {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct wl_output* output;
  struct wl_seat* seat;
  struct wl_pointer* pointer;
  struct wl_keyboard* keyboard;
  struct zwlr_layer_shell_v1* layer_shell;
  struct xdg_wm_base* wm_base;
  struct wp_viewporter* viewporter;
  struct wp_fractional_scale_manager_v1* fractional_manager;
  struct wl_surface* surface;
  /* Starts at 1 in main, because an output bound at version 1 sends no scale event. */
  int output_scale;
  uint32_t fractional_scale; /* in 120ths; 0 until the compositor says */
  /* Set by the configure handler of whichever shell is used; main may not attach a buffer before
     that. */
  int configured;
  uint32_t configure_serial;
  /* Ends both of main's event loops. */
  int closed;
  int log_input;
  const char* picture;
};

/* For failures that leave nothing to go on with. It does not return, so callers use their values
   afterwards without another check; the system reclaims what was open. */
static void fail(const char* message) {
  fprintf(stderr, "bare_wayland: %s\n", message);
  exit(1);
}

/* This and the other empty handlers must exist, because libwayland aborts the process when an
   event arrives whose listener entry is null. */
static void output_geometry(void* data, struct wl_output* output, int32_t x, int32_t y,
                            int32_t mm_width, int32_t mm_height, int32_t subpixel, const char* make,
                            const char* model, int32_t transform) {
  (void)data, (void)output, (void)x, (void)y, (void)mm_width, (void)mm_height, (void)subpixel;
  (void)make, (void)model, (void)transform;
}
static void output_mode(void* data, struct wl_output* output, uint32_t flags, int32_t width,
                        int32_t height, int32_t refresh) {
  (void)data, (void)output, (void)flags, (void)width, (void)height, (void)refresh;
}
static void output_done(void* data, struct wl_output* output) {
  (void)data, (void)output;
}
/* Arrives in main's second roundtrip. main reads the value once, when it sizes the buffer, so a
   later change is stored but does not resize anything. */
static void output_scale(void* data, struct wl_output* output, int32_t factor) {
  (void)output;
  ((struct client*)data)->output_scale = factor;
}
static const struct wl_output_listener output_listener = {
    .geometry = output_geometry, .mode = output_mode, .done = output_done, .scale = output_scale};

/* Positions are relative to the surface, in 24.8 fixed point, and the conversion drops the
   fraction: 12.75 is stored as 3264 and printed as 12. */
static void pointer_enter(void* data, struct wl_pointer* pointer, uint32_t serial,
                          struct wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  (void)data, (void)pointer, (void)serial, (void)surface;
  printf("enter %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
static void pointer_leave(void* data, struct wl_pointer* pointer, uint32_t serial,
                          struct wl_surface* surface) {
  (void)data, (void)pointer, (void)serial, (void)surface;
  printf("leave\n");
}
static void pointer_motion(void* data, struct wl_pointer* pointer, uint32_t time, wl_fixed_t x,
                           wl_fixed_t y) {
  (void)data, (void)pointer, (void)time;
  printf("motion %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
/* Codes other than the left button's all print as "other", so right and middle cannot be told
   apart in the log. */
static void pointer_button(void* data, struct wl_pointer* pointer, uint32_t serial, uint32_t time,
                           uint32_t button, uint32_t state) {
  (void)data, (void)pointer, (void)serial, (void)time;
  printf("button %s %s\n", button == BTN_LEFT ? "left" : "other",
         state == WL_POINTER_BUTTON_STATE_PRESSED ? "pressed" : "released");
}
static void pointer_axis(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis,
                         wl_fixed_t value) {
  (void)data, (void)pointer, (void)time, (void)axis, (void)value;
}
/* Closes a group of pointer events that belong together. Standard output is fully buffered when it
   goes to a pipe, so the flush here lets a reader see the group at once, and the handlers above
   need none of their own. */
static void pointer_frame(void* data, struct wl_pointer* pointer) {
  (void)data, (void)pointer;
  printf("frame\n");
  fflush(stdout);
}
static void pointer_axis_source(void* data, struct wl_pointer* pointer, uint32_t source) {
  (void)data, (void)pointer, (void)source;
}
static void pointer_axis_stop(void* data, struct wl_pointer* pointer, uint32_t time,
                              uint32_t axis) {
  (void)data, (void)pointer, (void)time, (void)axis;
}
static void pointer_axis_discrete(void* data, struct wl_pointer* pointer, uint32_t axis,
                                  int32_t discrete) {
  (void)data, (void)pointer, (void)axis, (void)discrete;
}
/* Covers the pointer events up to version 5. The seat is bound no higher than that and the pointer
   takes its version, so later events do not arrive. */
static const struct wl_pointer_listener pointer_listener = {.enter = pointer_enter,
                                                            .leave = pointer_leave,
                                                            .motion = pointer_motion,
                                                            .button = pointer_button,
                                                            .axis = pointer_axis,
                                                            .frame = pointer_frame,
                                                            .axis_source = pointer_axis_source,
                                                            .axis_stop = pointer_axis_stop,
                                                            .axis_discrete = pointer_axis_discrete};

/* The descriptor belongs to the receiver, and one comes with each keymap, so it must be closed
   even though the keymap is not used. Keys are logged by their raw codes. */
static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int fd,
                            uint32_t size) {
  (void)data, (void)keyboard, (void)format, (void)size;
  close(fd);
}
/* Flushed at once, since keyboard events have no closing frame event here; a reader can wait for
   this line before it sends keys. */
static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface, struct wl_array* keys) {
  (void)data, (void)keyboard, (void)serial, (void)surface, (void)keys;
  printf("focus\n");
  fflush(stdout);
}
static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface) {
  (void)data, (void)keyboard, (void)serial, (void)surface;
}
/* The code is the kernel's evdev number, not a character: the A key of a US layout gives "key 30
   pressed". */
static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                         uint32_t key, uint32_t state) {
  (void)data, (void)keyboard, (void)serial, (void)time;
  printf("key %u %s\n", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "pressed" : "released");
  fflush(stdout);
}
static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                               uint32_t depressed, uint32_t latched, uint32_t locked,
                               uint32_t group) {
  (void)data, (void)keyboard, (void)serial, (void)depressed, (void)latched, (void)locked;
  (void)group;
}
static void keyboard_repeat(void* data, struct wl_keyboard* keyboard, int32_t rate, int32_t delay) {
  (void)data, (void)keyboard, (void)rate, (void)delay;
}
static const struct wl_keyboard_listener keyboard_listener = {keyboard_keymap,    keyboard_enter,
                                                              keyboard_leave,     keyboard_key,
                                                              keyboard_modifiers, keyboard_repeat};

/* The event carries the full set of capabilities each time, so it is compared with what is held
   already. */
static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
  struct client* c = data;
  /* Virtual devices come and go with the tools that make them (and the
   * seat's capabilities with them). */
  const int pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  /* The null check keeps a repeated event from making a second pointer, which would log each event
     twice. */
  if (pointer && c->pointer == NULL) {
    c->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(c->pointer, &pointer_listener, c);
  } else if (!pointer && c->pointer != NULL) {
    wl_pointer_release(c->pointer);
    /* Cleared so that a pointer which comes back later is fetched again. */
    c->pointer = NULL;
  }
  const int keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && c->keyboard == NULL) {
    c->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(c->keyboard, &keyboard_listener, c);
  } else if (!keyboard && c->keyboard != NULL) {
    wl_keyboard_release(c->keyboard);
    c->keyboard = NULL;
  }
}
static void seat_name(void* data, struct wl_seat* seat, const char* name) {
  (void)data, (void)seat, (void)name;
}
static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static void wm_base_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
  (void)data;
  /* A client that leaves pings unanswered may be treated as hung, and the serial tells the
     compositor which ping this answers. */
  xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

/* Binds what main needs as the registry announces it. Versions are capped at what the listeners
   here can handle, and where a minimum is taken, also at what is offered, because binding above
   the offer is a protocol error. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  struct client* c = data;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    /* Version 3 is the first with the surface's buffer scale request, which main uses. */
    c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 3);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    c->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0 && c->output == NULL) {
    /* Version 2 brings the scale event, and version 4 would add events that the listener has no
       entries for. An offer of 4 is bound as 2, an offer of 1 as 1. */
    c->output = wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? 1 : 2);
    wl_output_add_listener(c->output, &output_listener, c);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && c->log_input && c->seat == NULL) {
    /* Without --log-input no seat is bound, so no pointer or keyboard object is ever made. An
       offer of 7 is bound as 5, an offer of 3 as 3. */
    c->seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
    wl_seat_add_listener(c->seat, &seat_listener, c);
  } else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    /* Version 4 is enough for the on-demand keyboard focus that main asks for. */
    c->layer_shell =
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, version < 4 ? version : 4);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    c->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    /* Added at once, so that no ping can be dispatched without a handler. */
    xdg_wm_base_add_listener(c->wm_base, &wm_base_listener, c);
  } else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
    c->viewporter = wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
  } else if (strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    c->fractional_manager =
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1);
  }
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

/* The acknowledgement must come before the commit that brings the buffer, which holds because main
   attaches only once configured is set. The offered size is ignored, as the surface keeps its own. */
static void layer_configure(void* data, struct zwlr_layer_surface_v1* layer, uint32_t serial,
                            uint32_t width, uint32_t height) {
  struct client* c = data;
  (void)width, (void)height;
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  c->configured = 1;
}
static void layer_closed(void* data, struct zwlr_layer_surface_v1* layer) {
  (void)layer;
  ((struct client*)data)->closed = 1;
}
static const struct zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

/* Comes after the toplevel's own configure event and completes it, so this is the one to
   acknowledge and to wait for. */
static void xdg_surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
  struct client* c = data;
  xdg_surface_ack_configure(xdg_surface, serial);
  c->configured = 1;
}
static const struct xdg_surface_listener xdg_surface_listener = {xdg_surface_configure};

/* The size suggested here is not followed; main sets equal minimum and maximum sizes instead. */
static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                               int32_t height, struct wl_array* states) {
  (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)toplevel;
  ((struct client*)data)->closed = 1;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

/* The scale counts in 120ths, so 120 is 1, 150 is 1.25 and 180 is 1.5. As with the output's scale,
   main reads it once. */
static void preferred_scale(void* data, struct wp_fractional_scale_v1* fractional, uint32_t scale) {
  (void)fractional;
  ((struct client*)data)->fractional_scale = scale;
}
static const struct wp_fractional_scale_v1_listener fractional_listener = {preferred_scale};

/* Reads a P6 picture of exactly width x height into pixels (0xFFRRGGBB). */
static void read_picture(const char* path, uint32_t* pixels, int width, int height) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) fail(strerror(errno));
  int w = 0, h = 0, max = 0;
  /* Exactly one whitespace byte separates the header from the pixels, and fgetc takes it. A
     trailing space in the format would skip more, and so swallow first pixels whose bytes happen
     to look like whitespace. fgetc runs only if the header matched. */
  if (fscanf(file, "P6 %d %d %d", &w, &h, &max) != 3 || max != 255 || fgetc(file) == EOF) {
    fail("the picture is not an 8-bit binary PPM");
  }
  /* Nothing is scaled to fit. At scale 1 the picture must be 228 x 69, at a fractional scale of
     1.5 it must be 342 x 104. */
  if (w != width || h != height) {
    fprintf(stderr, "bare_wayland: the picture is %dx%d, the buffer %dx%d\n", w, h, width, height);
    exit(1);
  }
  for (int i = 0; i < width * height; ++i) {
    unsigned char rgb[3];
    if (fread(rgb, 1, 3, file) != 3) fail("the picture ends early");
    /* The file holds red, green, blue in that order: the bytes 33 66 99 become 0xFF336699. */
    pixels[i] = kOpaque | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
  }
  fclose(file);
}

/* Makes a buffer whose pixels are complete before the compositor hears of it. It stops the process
   on failure, so the caller gets no error to handle. */
static struct wl_buffer* make_buffer(struct client* c, int width, int height) {
  /* Four bytes a pixel and no padding: 228 pixels give 912 bytes a row, and 69 rows give 62928
     bytes. */
  const int stride = width * 4;
  const size_t size = (size_t)stride * (size_t)height;
  int fd = memfd_create("bare_wayland", MFD_CLOEXEC);
  /* A new memfd is empty, so it must be given its size before it is mapped; touching pages past
     its end would raise SIGBUS. */
  if (fd < 0 || ftruncate(fd, (off_t)size) != 0) fail("cannot make the shared buffer");
  uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) fail("cannot map the shared buffer");
  if (c->picture != NULL) {
    read_picture(c->picture, pixels, width, height);
  } else {
    for (int i = 0; i < width * height; ++i) pixels[i] = kOpaque | kColour;
  }
  /* The pixels stay in the memfd, which the compositor maps for itself, so this side no longer
     needs its view. */
  munmap(pixels, size);
  struct wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, (int32_t)size);
  struct wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  /* The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
     request was queued, so both can be let go before anything is sent. */
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

/* The order matters: globals first, then the surface and its role, a commit without a buffer, the
   wait for configure, and only then the buffer at the scale known by that time. */
int main(int argc, char** argv) {
  struct client c;
  memset(&c, 0, sizeof c);
  c.output_scale = 1;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--log-input") == 0) {
      c.log_input = 1;
    } else if (strcmp(argv[i], "--picture") == 0 && i + 1 < argc) {
      c.picture = argv[++i];
    } else {
      fprintf(stderr, "usage: bare_wayland [--picture FILE.ppm] [--log-input]\n");
      return 2;
    }
  }
  /* A null name makes libwayland take the socket from the environment, such as WAYLAND_DISPLAY
     within XDG_RUNTIME_DIR. */
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) fail("cannot connect to the Wayland display");
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &c);
  /* The globals, then the output's scale and the seat's capabilities. */
  wl_display_roundtrip(display);
  /* The binds go out while the first roundtrip's events are handled, so the events of the bound
     objects come only with this second one. */
  wl_display_roundtrip(display);
  if (c.compositor == NULL || c.shm == NULL) fail("the compositor offers no wl_shm surfaces");
  if (c.layer_shell == NULL && c.wm_base == NULL) fail("the compositor offers no shell");

  c.surface = wl_compositor_create_surface(c.compositor);
  struct wp_fractional_scale_v1* fractional = NULL;
  /* The scale is of use only with a viewport, which maps a buffer of uneven size back to the
     logical size; with just one of the two, the integer scale is used. */
  if (c.fractional_manager != NULL && c.viewporter != NULL) {
    fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(c.fractional_manager, c.surface);
    /* Listening starts before the first commit, so a scale that is sent ahead of the configure
       event is not missed. */
    wp_fractional_scale_v1_add_listener(fractional, &fractional_listener, &c);
  }
  if (c.layer_shell != NULL) {
    struct zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        c.layer_shell, c.surface, NULL, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "bare_wayland");
    zwlr_layer_surface_v1_add_listener(layer, &layer_listener, &c);
    /* A layer surface without anchors must state both sizes, as a size of 0 is allowed only
       between opposite anchors. */
    zwlr_layer_surface_v1_set_size(layer, kWidth, kHeight);
    /* On-demand focus exists from version 4 on; asking for it on an older one is a protocol error. */
    if (zwlr_layer_shell_v1_get_version(c.layer_shell) >= 4) {
      zwlr_layer_surface_v1_set_keyboard_interactivity(
          layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    }
  } else {
    struct xdg_surface* xdg_surface = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
    xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, &c);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
    xdg_toplevel_set_title(toplevel, "bare_wayland");
    xdg_toplevel_set_app_id(toplevel, "bare_wayland");
    /* Equal minimum and maximum sizes ask the compositor not to resize the window, and a tiling
       one may float it for that reason. */
    xdg_toplevel_set_min_size(toplevel, kWidth, kHeight);
    xdg_toplevel_set_max_size(toplevel, kWidth, kHeight);
  }
  /* This commit carries no buffer on purpose: it asks for the first configure event, and both
     shells treat a buffer attached before that as a protocol error. */
  wl_surface_commit(c.surface);
  while (!c.configured && !c.closed) {
    if (wl_display_dispatch(display) < 0) fail("the compositor went away");
  }

  int width = kWidth * c.output_scale;
  int height = kHeight * c.output_scale;
  /* Scale 0 means that no preference has come, so the integer scale above stands. */
  if (fractional != NULL && c.fractional_scale != 0) {
    /* Halves away from zero, as the program rounds its scaled sizes. */
    width = (int)((kWidth * c.fractional_scale + 60) / 120);
    /* Adding 60, half of 120, before the division rounds to the nearest: at scale 180, 69 * 180 =
       12420, plus 60 is 12480, and 12480 / 120 = 104 for an exact 103.5. */
    height = (int)((kHeight * c.fractional_scale + 60) / 120);
    struct wp_viewport* viewport = wp_viewporter_get_viewport(c.viewporter, c.surface);
    /* Shows the larger buffer at the logical size. The buffer scale is left at 1 here, since the
       two would combine. */
    wp_viewport_set_destination(viewport, kWidth, kHeight);
  } else {
    /* Without it a 456 x 138 buffer at scale 2 would appear twice as wide and high as intended. */
    wl_surface_set_buffer_scale(c.surface, c.output_scale);
  }
  wl_surface_attach(c.surface, make_buffer(&c, width, height), 0, 0);
  /* Damage is given in surface units, so the logical size covers the whole buffer at any scale. */
  wl_surface_damage(c.surface, 0, 0, kWidth, kHeight);
  /* Attach, damage and scale are pending state, and this commit applies them together, so the
     first frame appears complete. */
  wl_surface_commit(c.surface);
  /* Dispatching goes on so that pings are answered and input is logged, until the surface is
     closed or the connection fails. Either way the exit code is 0. */
  while (!c.closed && wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
  return 0;
}
