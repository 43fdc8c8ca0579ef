// The Qt backend on Wayland: Qt's own handles on the connection and its windows, and the
// compositor's globals that the library uses beside Qt's, read once.
#pragma once

class QWindow;
struct gtk_shell1;
struct wl_compositor;
struct wl_display;
struct wl_shm;
struct wl_subcompositor;
struct wp_viewporter;
struct xdg_wm_dialog_v1;

namespace forms::qt {

bool OnWayland();

// Qt's connection and compositor; none off Wayland.
wl_display* WaylandDisplay();
wl_compositor* WaylandCompositor();
// A Wayland object of a window, by Qt's name for it ("surface", "xdg_toplevel"); none while the
// window has no surface of its own (before it shows, once it hides).
void* WaylandResource(const char* name, QWindow* window);

// What the compositor offers that the library asks for itself. The objects live on Qt's default
// queue, so their events (a buffer let go) come from Qt's own dispatch, on the main thread.
struct CompositorGlobals {
  wl_shm* shm = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
  xdg_wm_dialog_v1* dialogs = nullptr;
  gtk_shell1* gtkShell = nullptr;   // GNOME's own: only mutter offers it
  bool drawsTitleBars = false;      // zxdg_decoration_manager_v1
  bool activatesWindows = false;    // xdg_activation_v1
  bool scalesFractionally = false;  // wp_fractional_scale_manager_v1
};

// Read from the registry in one round trip, the first time it is asked for (on Wayland, before
// the first window shows); empty off Wayland or where the compositor did not answer. Globals
// announced later (an output plugged in) are none of these.
const CompositorGlobals& Compositor();

}  // namespace forms::qt
