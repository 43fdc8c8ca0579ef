/*
 * Works on the X server directly through Qt's xcb connection, in device pixels: window
 * backgrounds, monitor rectangles, window positions and the frame extents that a window manager
 * reports. Connection() is the gate: where it gives null, changes are skipped and queries return
 * nothing. Queries block for their reply, while changes are only sent and flushed.
 * FrameExtentsWatcher listens for changes of the same property that FrameExtents reads, from
 * Watch() until it is destroyed.
 */
#include "QtX11.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace forms::qt {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free and not delete.
template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Qt's connection to the X server; none off X11 or once it is broken.
xcb_connection_t* Connection() {
  if (!OnXcb()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  // An xcb connection in error never recovers, so it counts as none.
  return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

// The first screen of the setup. The pointer goes into data that the connection owns: it must not
// be freed.
const xcb_screen_t* RootScreen(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

// The 0 lets the server create an atom that does not exist yet, so a property can be watched
// before anyone has set it. NONE therefore means that the request failed.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  const XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// winId() creates the native window if the widget has none yet.
xcb_window_t WindowOf(QWidget* widget) { return static_cast<xcb_window_t>(widget->winId()); }

// The values must follow the order of the mask's bits, lowest first, one for each bit set. For a
// top-level window this is a request that a window manager may intercept and alter.
void Configure(QWidget* widget, std::uint16_t mask, const std::uint32_t* values) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  xcb_configure_window(connection, WindowOf(widget), mask, values);
  xcb_flush(connection);
}

}  // namespace

bool OnXcb() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void SetNativeBackground(QWidget* widget, QColor color) {
  xcb_connection_t* connection = Connection();
  // A widget without a native window is left alone, as WindowOf would create one; the colour is
  // not remembered for later.
  if (!connection || !widget->testAttribute(Qt::WA_WState_Created)) return;
  const xcb_screen_t* screen = RootScreen(connection);
  // The channel masks are found only in the visual's own entry, so the depths are searched for the
  // root's visual.
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
       xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen->root_visual) continue;
      // Scales 0..255 to the width of the mask and moves it into place. For mask 0xF800 and value
      // 200, shift is 11 and top 31; 200 * 31 / 255 gives 24, and the result is 0xC000. An empty
      // mask returns early because its shift would be 32, undefined for a 32-bit value.
      const auto channel = [](quint32 mask, int value) -> quint32 {
        if (mask == 0) return 0;
        const int shift = std::countr_zero(mask);
        const quint32 top = mask >> shift;
        return (static_cast<quint32>(value) * top / 255u) << shift;
      };
      const quint32 pixel = channel(visual.data->red_mask, color.red()) |
                            channel(visual.data->green_mask, color.green()) |
                            channel(visual.data->blue_mask, color.blue());
      xcb_change_window_attributes(connection, WindowOf(widget), XCB_CW_BACK_PIXEL, &pixel);
      // A new background pixel shows only where the server next clears. Width and height 0 reach
      // to the window's far edges, and the first 0 asks for no expose events.
      xcb_clear_area(connection, 0, WindowOf(widget), 0, 0, 0, 0);
      xcb_flush(connection);
      return;
    }
  }
}

// Matches the active RandR monitors to the screen by name. With a device pixel ratio of 2, a
// monitor 3840 wide gives 3840 here, where Qt's geometry says 1920.
std::optional<QRect> DeviceGeometry(const QScreen* screen) {
  xcb_connection_t* connection = Connection();
  if (!connection || !screen) return std::nullopt;
  const xcb_screen_t* root = RootScreen(connection);
  const XcbReply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root->root, 1),
                                   nullptr),
      &std::free);
  if (monitors) {
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
      const XcbReply<xcb_get_atom_name_reply_t> name(
          xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, it.data->name),
                                  nullptr),
          &std::free);
      if (!name) continue;
      // The name in the reply has no terminating null, so its length must go with it.
      const QString monitorName = QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                                      xcb_get_atom_name_name_length(name.get()));
      if (monitorName == screen->name())
        return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    }
  }
  // With no match, a lone screen can be taken for the whole root window; among several there is no
  // telling which, so nothing is returned.
  if (QGuiApplication::screens().size() == 1)
    return QRect(0, 0, root->width_in_pixels, root->height_in_pixels);
  return std::nullopt;
}

void SetDeviceGeometry(QWidget* widget, QRect device) {
  // Negative coordinates survive the cast: -10 becomes 0xFFFFFFF6, whose low 16 bits the server
  // reads as -10 again. Width and height must be at least 1, as X refuses zero.
  const std::uint32_t values[] = {
      static_cast<std::uint32_t>(device.x()), static_cast<std::uint32_t>(device.y()),
      static_cast<std::uint32_t>(device.width()), static_cast<std::uint32_t>(device.height())};
  Configure(widget,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                XCB_CONFIG_WINDOW_HEIGHT,
            values);
}

std::optional<QMargins> FrameExtents(QWidget* widget) {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  const xcb_atom_t atom = Atom(connection, "_NET_FRAME_EXTENTS");
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  const XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, WindowOf(widget), atom, XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  // A window without the property answers with format 0 and no data, so this also covers one that
  // has no frame extents yet. Four 32-bit values make the 16 bytes.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  // QMargins takes left, top, right, bottom, so the middle two change places: 1, 2, 30, 4 becomes
  // QMargins(1, 30, 2, 4).
  const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // left, right, top, bottom
  return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                  static_cast<int>(value[1]), static_cast<int>(value[3]));
}

void SetClientPosition(QWidget* widget, QPoint at) {
  const std::uint32_t values[] = {static_cast<std::uint32_t>(at.x()),
                                  static_cast<std::uint32_t>(at.y())};
  Configure(widget, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

FrameExtentsWatcher::FrameExtentsWatcher(QWidget* widget, std::function<void()> changed)
    : mWidget(widget), mChanged(std::move(changed)) {}

FrameExtentsWatcher::~FrameExtentsWatcher() {
  // mAtom doubles as the mark that the filter is installed; qApp is null if the application went
  // first.
  if (mAtom != XCB_ATOM_NONE && qApp) qApp->removeNativeEventFilter(this);
}

// Further calls do nothing once the filter is in. A call that found no connection or atom leaves
// mAtom at NONE, so it can be repeated.
void FrameExtentsWatcher::Watch() {
  xcb_connection_t* connection = Connection();
  if (!connection || mAtom != XCB_ATOM_NONE) return;
  mAtom = Atom(connection, "_NET_FRAME_EXTENTS");
  if (mAtom != XCB_ATOM_NONE) qApp->installNativeEventFilter(this);
}

bool FrameExtentsWatcher::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client; without it, 0x9C and 0x1C both count as a
  // property change.
  if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  // The callback runs from the event loop, once Qt is done with this event, and is dropped if the
  // widget dies first. Removing the property notifies too, so FrameExtents may then return
  // nothing.
  if (notify->atom == mAtom && notify->window == WindowOf(mWidget))
    QTimer::singleShot(0, mWidget, mChanged);
  // The event is never consumed: Qt needs to see it as well.
  return false;
}

}  // namespace forms::qt
