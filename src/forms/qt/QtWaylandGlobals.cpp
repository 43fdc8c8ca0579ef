/*
 * Hands out Qt's own Wayland handles and keeps one record of what the compositor offers beside
 * them. The handle functions ask Qt anew at each call and give null off Wayland. Compositor() runs
 * ReadGlobals the first time: a round trip on a private queue has Announced fill a
 * CompositorGlobals on the stack, and the copy kept in a static serves later calls.
 */
#include "QtWaylandGlobals.h"

#include <QtGui/qpa/qplatformnativeinterface.h>

#include <QGuiApplication>

#include <cstring>
#include <initializer_list>

#include <wayland-client.h>

#include "gtk-shell-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-dialog-v1-client-protocol.h"

namespace forms::qt {

// A prefix, since Qt's plugin may also go by a longer name such as "wayland-egl".
bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

wl_display* WaylandDisplay() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native && OnWayland()
             ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
             : nullptr;
}

wl_compositor* WaylandCompositor() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native && OnWayland()
             ? static_cast<wl_compositor*>(native->nativeResourceForIntegration("compositor"))
             : nullptr;
}

// The name alone decides what the pointer is, so the caller must cast to the type that belongs to
// it.
void* WaylandResource(const char* name, QWindow* window) {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  return native && window && OnWayland() ? native->nativeResourceForWindow(name, window) : nullptr;
}

namespace {

// The first global of an interface wins; binding a second would lose the first proxy. Version 1 is
// within whatever version is announced, so that needs no check, but requests added in later
// versions must not be used on these objects.
template <class Proxy>
void Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, Proxy*& proxy) {
  if (!proxy) proxy = static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, 1));
}

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& globals = *static_cast<CompositorGlobals*>(data);
  const auto is = [interface](const char* other) { return std::strcmp(interface, other) == 0; };
  // The last three are only noted as offered and never bound, so their names are enough.
  if (is(wl_shm_interface.name))
    Bind(registry, name, wl_shm_interface, globals.shm);
  else if (is(wp_viewporter_interface.name))
    Bind(registry, name, wp_viewporter_interface, globals.viewporter);
  else if (is(wl_subcompositor_interface.name))
    Bind(registry, name, wl_subcompositor_interface, globals.subcompositor);
  else if (is(xdg_wm_dialog_v1_interface.name))
    Bind(registry, name, xdg_wm_dialog_v1_interface, globals.dialogs);
  else if (is(gtk_shell1_interface.name))
    Bind(registry, name, gtk_shell1_interface, globals.gtkShell);
  else if (is("zxdg_decoration_manager_v1"))
    globals.drawsTitleBars = true;
  else if (is("xdg_activation_v1"))
    globals.activatesWindows = true;
  else if (is("wp_fractional_scale_manager_v1"))
    globals.scalesFractionally = true;
}

// Must exist although it does nothing: libwayland calls through this slot when a global goes
// during the round trip.
void Withdrawn(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {Announced, Withdrawn};

// The registry is read on a queue of our own, so that its answer needs no turn of Qt's event
// loop and none of Qt's events is dispatched meanwhile. What it binds then moves to Qt's default
// queue; events already queued on ours go with the queue.
CompositorGlobals ReadGlobals(wl_display* display) {
  CompositorGlobals globals;
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (queue && wrapper) {
    // The queue is set on a wrapper, so the registry is born on it and what is bound from the
    // registry inherits it. Set on the display itself, it would affect Qt's use too.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // One round trip is enough: the compositor announces its globals before it answers the sync
    // that follows.
    if (wl_display_roundtrip_queue(display, queue) < 0) globals = {};
    wl_registry_destroy(registry);
  }
  // Null means the default queue. This must come before the queue is destroyed, or the proxies
  // would still point to it.
  for (void* proxy :
       std::initializer_list<void*>{globals.shm, globals.subcompositor, globals.viewporter,
                                    globals.dialogs, globals.gtkShell})
    if (proxy) wl_proxy_set_queue(static_cast<wl_proxy*>(proxy), nullptr);
  if (wrapper) wl_proxy_wrapper_destroy(wrapper);
  if (queue) wl_event_queue_destroy(queue);
  return globals;
}

}  // namespace

// For the process's life: the compositor frees them with the connection.
const CompositorGlobals& Compositor() {
  // Runs once, whatever it finds: a first call before Qt is connected would keep the empty answer
  // for good.
  static const CompositorGlobals globals = [] {
    wl_display* display = WaylandDisplay();
    return display ? ReadGlobals(display) : CompositorGlobals{};
  }();
  return globals;
}

}  // namespace forms::qt
