/* A pointer device for a headless sway: its `seat cursor` commands reach clients only while the
 * seat has a pointer, and the headless backend has none. This plugs one virtual pointer in and
 * keeps it plugged in until the compositor goes away. */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct zwlr_virtual_pointer_manager_v1* manager;

static void add_global(void* data, struct wl_registry* registry, uint32_t name,
                       const char* interface, uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void remove_global(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {add_global, remove_global};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fputs("virtual-pointer: cannot connect to the Wayland display\n", stderr);
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  if (wl_display_roundtrip(display) < 0 || !manager) {
    fputs("virtual-pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
  if (wl_display_roundtrip(display) < 0) {
    fputs("virtual-pointer: the compositor refused the virtual pointer\n", stderr);
    return 1;
  }
  /* Blocks in the compositor's socket; returns when the compositor closes it. */
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
