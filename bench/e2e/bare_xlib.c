/* The floor for the first frame: a bare Xlib program that maps a 228 x 69
 * window and fills it with one colour when it is first exposed, then waits
 * to be ended. Takes nothing; the colour is 0x336699. */

#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "bare_xlib: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;
  Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, 228, 69, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  GC gc = XCreateGC(display, window, 0, NULL);
  XSetForeground(display, gc, 0x336699);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XFillRectangle(display, window, gc, 0, 0, 228, 69);
      XFlush(display);
    }
  }
}
