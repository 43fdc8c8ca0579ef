#include "QtWaylandClosedDialogKeys.h"

#include <QtGui/private/qxkbcommon_p.h>
#include <QtGui/qpa/qplatformnativeinterface.h>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "QtWaylandGlobals.h"

namespace forms::qt {

namespace {

// A keyboard of our own on Qt's seat gets the same keys as Qt's (the compositor sends each to
// every keyboard of the client) and hands on exactly those sent to the closed dialog's surface
// once it is gone. Any other key reaches the program through Qt alone, so none arrives twice.
class ClosedDialogKeys {
 public:
  // Plugged in with the first dialog, before it takes the keyboard; for the process's life.
  static ClosedDialogKeys* Instance() {
    static ClosedDialogKeys* const keys = []() -> ClosedDialogKeys* {
      QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
      if (!native || !OnWayland() || !native->nativeResourceForIntegration("wl_keyboard"))
        return nullptr;
      auto* seat = static_cast<wl_seat*>(native->nativeResourceForIntegration("wl_seat"));
      return seat ? new ClosedDialogKeys(seat) : nullptr;
    }();
    return keys;
  }

  void AfterClose(wl_surface* dialog, QWindow* owner) {
    mClosed = dialog;
    mOwner = owner;
  }

 private:
  explicit ClosedDialogKeys(wl_seat* seat)
      : mContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)), mKeyboard(wl_seat_get_keyboard(seat)) {
    wl_keyboard_add_listener(mKeyboard, &kListener, this);
  }

  static void Keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, int fd,
                     std::uint32_t size) {
    auto* self = static_cast<ClosedDialogKeys*>(data);
    void* map = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                    ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) return;
    xkb_keymap* keymap =
        self->mContext
            ? xkb_keymap_new_from_string(self->mContext, static_cast<const char*>(map),
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr;
    munmap(map, size);
    if (!keymap) return;
    if (self->mState) xkb_state_unref(self->mState);
    self->mState = xkb_state_new(keymap);
    xkb_keymap_unref(keymap);
  }

  static void Enter(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                    wl_surface* surface, wl_array* /*keys*/) {
    auto* self = static_cast<ClosedDialogKeys*>(data);
    self->mFocus = surface;
    if (surface != self->mClosed) self->mClosed = nullptr;
  }

  static void Leave(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                    wl_surface* /*surface*/) {
    auto* self = static_cast<ClosedDialogKeys*>(data);
    self->mFocus = nullptr;
    self->mClosed = nullptr;  // the compositor has moved on: Qt hears of the next surface itself
  }

  static void Key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                  std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    auto* self = static_cast<ClosedDialogKeys*>(data);
    if (!self->mClosed || self->mFocus != self->mClosed || !self->mOwner || !self->mState) return;
    const xkb_keycode_t code = key + 8;  // evdev to xkb
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(self->mState, code);
    const Qt::KeyboardModifiers modifiers = QXkbCommon::modifiers(self->mState);
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    QWindowSystemInterface::handleExtendedKeyEvent(
        self->mOwner, time, pressed ? QEvent::KeyPress : QEvent::KeyRelease,
        QXkbCommon::keysymToQtKey(sym, modifiers, self->mState, code), modifiers, code, sym, 0,
        pressed ? QXkbCommon::lookupString(self->mState, code) : QString());
  }

  static void Modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group) {
    auto* self = static_cast<ClosedDialogKeys*>(data);
    if (self->mState) xkb_state_update_mask(self->mState, depressed, latched, locked, 0, 0, group);
  }

  static void RepeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/,
                         std::int32_t /*delay*/) {}

  // Every event of the seat's version has a listener: libwayland aborts on a missing one.
  static constexpr wl_keyboard_listener kListener = {Keymap, Enter,     Leave,
                                                     Key,    Modifiers, RepeatInfo};

  xkb_context* mContext;
  xkb_state* mState = nullptr;
  wl_keyboard* mKeyboard;
  wl_surface* mFocus = nullptr;   // compared, never used: it may be gone
  wl_surface* mClosed = nullptr;  // the closed dialog's, until the compositor moves the keyboard
  QPointer<QWindow> mOwner;
};

}  // namespace

void PlugInClosedDialogKeys() { ClosedDialogKeys::Instance(); }

void SendClosedDialogKeysTo(QWindow* dialog, QWindow* owner) {
  if (ClosedDialogKeys* keys = dialog && owner ? ClosedDialogKeys::Instance() : nullptr)
    keys->AfterClose(static_cast<wl_surface*>(WaylandResource("surface", dialog)), owner);
}

}  // namespace forms::qt
