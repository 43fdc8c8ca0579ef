// The lower bound for the benchmark: bare Xlib, one full-screen window in blue. A left click
// recolours it red, the next one blue again, and so on; Escape quits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <string.h>

enum { kBlue = 0x0000FF, kRed = 0xFF0000 };

// A TrueColor pixel from 0xRRGGBB, whatever the visual's channel layout.
static unsigned long PixelOf(const Visual* visual, unsigned rgb) {
  unsigned long pixel = 0;
  const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
  for (int channel = 0; channel < 3; ++channel) {
    unsigned long mask = masks[channel];
    unsigned long value = (rgb >> (16 - 8 * channel)) & 0xFF;
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    int bits = 0;
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
    pixel |= (bits >= 8 ? value << (bits - 8) : value >> (8 - bits)) << shift;
  }
  return pixel;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fputs("bare_xlib_blue: cannot open the display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const unsigned width = (unsigned)DisplayWidth(display, screen);
  const unsigned height = (unsigned)DisplayHeight(display, screen);
  const Visual* visual = DefaultVisual(display, screen);
  unsigned color = kBlue;

  // The background pixel is the first fill: the server paints it when the window maps.
  Window window =
      XCreateSimpleWindow(display, root, 0, 0, width, height, 0, 0, PixelOf(visual, color));
  XStoreName(display, window, "bare_xlib_blue");
  XSelectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);

  // What Qt asks of the window manager for a frameless full-screen window: no decorations, the
  // full-screen state, focus on map.
  struct {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } motif = {2, 0, 0, 0, 0};
  const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                  (unsigned char*)&motif, 5);
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, (unsigned char*)&fullScreen, 1);
  XWMHints hints;
  memset(&hints, 0, sizeof hints);
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window, &hints);

  GC gc = XCreateGC(display, window, 0, NULL);
  XMapWindow(display, window);

  int armed = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XSetForeground(display, gc, PixelOf(visual, color));
      XFillRectangle(display, window, gc, 0, 0, width, height);
      XFlush(display);
    } else if (event.type == ButtonPress && event.xbutton.button == Button1) {
      armed = 1;
    } else if (event.type == ButtonRelease && event.xbutton.button == Button1 && armed) {
      armed = 0;
      color = color == kBlue ? kRed : kBlue;
      XSetWindowBackground(display, window, PixelOf(visual, color));
      XSetForeground(display, gc, PixelOf(visual, color));
      XFillRectangle(display, window, gc, 0, 0, width, height);
      XFlush(display);
    } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
      break;
    }
  }
  XFreeGC(display, gc);
  XCloseDisplay(display);
  return 0;
}
