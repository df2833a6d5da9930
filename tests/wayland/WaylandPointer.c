/* quellon-wl-pointer: the tests' pointer on a wlroots compositor, through a
 * virtual pointer of its own.
 *
 *   quellon-wl-pointer COMMAND...
 *   quellon-wl-pointer              (commands on standard input)
 *     move X Y     the pointer to (X, Y) of the output, in logical pixels
 *     click X Y    move there, then press and release the left button
 *     press        the left button down
 *     release      the left button up
 *
 * Each step ends with a frame, as a real device's events do. Given on the
 * command line, the commands run once and the program ends with 0 once the
 * compositor has received them. Without them it keeps its pointer (so that
 * clients see a seat whose pointer stays) and takes one line of commands
 * at a time from standard input, answering "ok" or "error: ..." on
 * standard output once the compositor has received them, until the input
 * ends. Any fault gives one line on standard error and exit code 1, wrong
 * usage exit code 2. */

#include <linux/input-event-codes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

struct pointer_tool {
  struct wl_seat* seat;
  struct wl_output* output;
  struct zwlr_virtual_pointer_manager_v1* manager;
  int32_t mode_width, mode_height, scale;
};

static void output_geometry(void* data, struct wl_output* output, int32_t x, int32_t y,
                            int32_t mm_width, int32_t mm_height, int32_t subpixel, const char* make,
                            const char* model, int32_t transform) {
  (void)data, (void)output, (void)x, (void)y, (void)mm_width, (void)mm_height, (void)subpixel;
  (void)make, (void)model, (void)transform;
}
static void output_mode(void* data, struct wl_output* output, uint32_t flags, int32_t width,
                        int32_t height, int32_t refresh) {
  struct pointer_tool* tool = data;
  (void)output, (void)refresh;
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    tool->mode_width = width;
    tool->mode_height = height;
  }
}
static void output_done(void* data, struct wl_output* output) {
  (void)data, (void)output;
}
static void output_scale(void* data, struct wl_output* output, int32_t factor) {
  (void)output;
  ((struct pointer_tool*)data)->scale = factor;
}
static const struct wl_output_listener output_listener = {
    .geometry = output_geometry, .mode = output_mode, .done = output_done, .scale = output_scale};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  struct pointer_tool* tool = data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && tool->seat == NULL) {
    tool->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0 && tool->output == NULL) {
    tool->output = wl_registry_bind(registry, name, &wl_output_interface, 2);
    wl_output_add_listener(tool->output, &output_listener, tool);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    tool->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  }
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static int usage(void) {
  fprintf(stderr, "usage: quellon-wl-pointer [move X Y | click X Y | press | release]...\n");
  return 2;
}

static int coordinate(const char* text, int32_t limit, uint32_t* value) {
  char* end = NULL;
  const long number = strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 0 || number >= limit) return 0;
  *value = (uint32_t)number;
  return 1;
}

static void button(struct zwlr_virtual_pointer_v1* pointer, uint32_t state) {
  zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
  zwlr_virtual_pointer_v1_frame(pointer);
}

/* Sends the commands in words[0..count); 0, or 2 with `error` saying why. */
static int send_commands(struct zwlr_virtual_pointer_v1* pointer, int32_t width, int32_t height,
                         char** words, int count, char* error, size_t error_size) {
  for (int i = 0; i < count; ++i) {
    if (strcmp(words[i], "move") == 0 || strcmp(words[i], "click") == 0) {
      uint32_t x = 0, y = 0;
      if (i + 2 >= count || !coordinate(words[i + 1], width, &x) ||
          !coordinate(words[i + 2], height, &y)) {
        snprintf(error, error_size, "%s takes X Y within the %dx%d output", words[i], width,
                 height);
        return 2;
      }
      zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, (uint32_t)width,
                                              (uint32_t)height);
      zwlr_virtual_pointer_v1_frame(pointer);
      if (strcmp(words[i], "click") == 0) {
        button(pointer, WL_POINTER_BUTTON_STATE_PRESSED);
        button(pointer, WL_POINTER_BUTTON_STATE_RELEASED);
      }
      i += 2;
    } else if (strcmp(words[i], "press") == 0) {
      button(pointer, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (strcmp(words[i], "release") == 0) {
      button(pointer, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      snprintf(error, error_size, "unknown command \"%s\"", words[i]);
      return 2;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "quellon-wl-pointer: cannot connect to the Wayland display\n");
    return 1;
  }
  struct pointer_tool tool;
  memset(&tool, 0, sizeof tool);
  tool.scale = 1;
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &tool);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (tool.manager == NULL || tool.output == NULL || tool.mode_width <= 0) {
    fprintf(stderr, "quellon-wl-pointer: the compositor offers no virtual pointer or output\n");
    wl_display_disconnect(display);
    return 1;
  }
  /* Absolute motion spans the output in its logical pixels. */
  const int32_t width = tool.mode_width / tool.scale;
  const int32_t height = tool.mode_height / tool.scale;
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(tool.manager, tool.seat);
  char error[160] = "";
  int status = 0;
  if (argc > 1) {
    status = send_commands(pointer, width, height, argv + 1, argc - 1, error, sizeof error);
    if (status != 0) {
      fprintf(stderr, "quellon-wl-pointer: %s\n", error);
      usage();
    }
    /* Everything sent has been handled once the round trip returns. */
    if (wl_display_roundtrip(display) < 0 && status == 0) status = 1;
  } else {
    wl_display_roundtrip(display);
    char line[256];
    while (status == 0 && fgets(line, sizeof line, stdin) != NULL) {
      char* words[16];
      int count = 0;
      for (char* word = strtok(line, " \t\n"); word != NULL && count < 16;
           word = strtok(NULL, " \t\n")) {
        words[count++] = word;
      }
      const int fault = send_commands(pointer, width, height, words, count, error, sizeof error);
      if (wl_display_roundtrip(display) < 0) status = 1;
      if (fault != 0) {
        printf("error: %s\n", error);
      } else {
        printf(status == 0 ? "ok\n" : "error: the compositor went away\n");
      }
      fflush(stdout);
    }
  }
  if (status == 1) fprintf(stderr, "quellon-wl-pointer: the compositor went away\n");
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return status;
}
