// A form on Qt: a top-level QWidget whose events feed the neutral TForm.
#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "QtCommon.h"
#include "QtKeys.h"
#include "QtMenus.h"
#include "QtWayland.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

bool OnXcb() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The X server fills a window with its background pixel wherever the client has not painted.
// A full-screen form on X11 paints nothing itself: its colour is its background, so it needs no
// image of the screen's size in the program, and a new colour costs the same on any screen.
void SetNativeBackground(QWidget* widget, QColor color) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !widget->testAttribute(Qt::WA_WState_Created)) return;
  xcb_connection_t* connection = x11->connection();
  if (!connection || xcb_connection_has_error(connection)) return;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
       xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen->root_visual) continue;
      const auto channel = [](quint32 mask, int value) -> quint32 {
        if (mask == 0) return 0;
        const int shift = std::countr_zero(mask);
        const quint32 top = mask >> shift;
        return (static_cast<quint32>(value) * top / 255u) << shift;
      };
      const quint32 pixel = channel(visual.data->red_mask, color.red()) |
                            channel(visual.data->green_mask, color.green()) |
                            channel(visual.data->blue_mask, color.blue());
      const auto window = static_cast<xcb_window_t>(widget->winId());
      xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel);
      xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
      xcb_flush(connection);
      return;
    }
  }
}

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// A monitor's rectangle in device pixels, as the X server has it. Qt places windows in logical
// pixels, which at a fractional scale factor need not map back onto the monitor exactly: without
// a window manager to size it, a full-screen window came out a device pixel short or long.
std::optional<QRect> DeviceGeometry(const QScreen* screen) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection) || !screen) return std::nullopt;
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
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
      const QString monitorName = QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                                      xcb_get_atom_name_name_length(name.get()));
      if (monitorName == screen->name())
        return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    }
  }
  if (QGuiApplication::screens().size() == 1)
    return QRect(0, 0, root->width_in_pixels, root->height_in_pixels);
  return std::nullopt;
}

void SetDeviceGeometry(QWidget* widget, QRect device) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection)) return;
  const std::uint32_t values[] = {
      static_cast<std::uint32_t>(device.x()), static_cast<std::uint32_t>(device.y()),
      static_cast<std::uint32_t>(device.width()), static_cast<std::uint32_t>(device.height())};
  xcb_configure_window(connection, static_cast<xcb_window_t>(widget->winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(connection);
}

// The frame a window manager has put around a window, as it tells it in _NET_FRAME_EXTENTS.
std::optional<QMargins> FrameExtents(QWidget* widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection)) return std::nullopt;
  const char name[] = "_NET_FRAME_EXTENTS";
  const XcbReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name),
                            nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
  const XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, static_cast<xcb_window_t>(widget->winId()), atom->atom,
                           XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // left, right, top, bottom
  return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                  static_cast<int>(value[1]), static_cast<int>(value[3]));
}

// Moves the client window itself: Qt asks for static gravity, so a window manager takes the
// position as the client's, frame or not.
void SetClientPosition(QWidget* widget, QPoint at) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection)) return;
  const std::uint32_t values[] = {static_cast<std::uint32_t>(at.x()),
                                  static_cast<std::uint32_t>(at.y())};
  xcb_configure_window(connection, static_cast<xcb_window_t>(widget->winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(connection);
}

TPoint ToPoint(QPointF p) { return {qFloor(p.x()), qFloor(p.y())}; }

TMouseButton ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

bool IsFormButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

class FormWidget final : public QWidget {
 public:
  std::function<void()> OnGeometryChanged;

  explicit FormWidget(TForm& form) : mForm(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // a moved pointer shows again after a click hid it
    // The form itself never holds the focus: keys reach it when none of its controls has it, and
    // neither Tab nor a click can take the focus away from its controls.
    setFocusPolicy(Qt::NoFocus);
  }

  // On X11 a full-screen form is painted by the server alone (see SetNativeBackground).
  void SetPaintedNatively(bool native) {
    mNative = native;
    setAttribute(Qt::WA_PaintOnScreen, native);
  }
  bool PaintedNatively() const { return mNative; }
  const TForm& Form() const { return mForm; }

  QPaintEngine* paintEngine() const override { return mNative ? nullptr : QWidget::paintEngine(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (mNative) return;
    QPainter painter(this);
    painter.fillRect(event->rect(), ToQColor(mForm.Color()));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (IsFormButton(event->button())) mForm.DoMouseDown(ToButton(event->button()), false);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (IsFormButton(event->button())) mForm.DoMouseDown(ToButton(event->button()), true);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (IsFormButton(event->button()))
      mForm.DoMouseUp(ToButton(event->button()), ToPoint(event->position()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    mForm.DoMouseMove(ToPoint(event->position()));
  }

  // Only the mouse's requests come in here. The keyboard's (the Menu key, Shift+F10) are taken
  // from the key events below, since not every Qt platform turns the Menu key into a request.
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (event->reason() == QContextMenuEvent::Keyboard) return;
    mForm.DoContextPopup({event->globalPos().x(), event->globalPos().y()}, false);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const Word key = VirtualKey(*event);
    // X11 repeats a held key as a release and a press with one time stamp. Qt marks them only
    // if the press is already queued when it handles the release; the time stamp tells always.
    const bool repeat = event->isAutoRepeat() ||
                        (OnXcb() && event->key() == mLastRelease.key && event->timestamp() != 0 &&
                         event->timestamp() == mLastRelease.timestamp);
    const QPointer<QWidget> alive(this);
    if (key != 0) mForm.DoKeyDown(key, ShiftState(event->modifiers()), repeat);
    if (!alive) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (key == VK_APPS || (key == VK_F10 && shift)) {
      if (!repeat) mForm.DoContextPopup({}, true);
      return;
    }
    if (const char16_t character = KeyCharacter(*event)) mForm.DoKeyPress(character, repeat);
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    mLastRelease = {event->key(), event->timestamp()};
  }

  // Tab and Shift+Tab, from the form or from any of its controls. Once the keyboard has moved
  // the focus, the focused control shows it, as in any Qt window, even when it stays where it was.
  bool focusNextPrevChild(bool next) override {
    if (!mForm.DoTabKey(!next)) return false;
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focus = focusWidget()) focus->update();
    return true;
  }

  void moveEvent(QMoveEvent*) override {
    if (OnGeometryChanged) OnGeometryChanged();
  }
  void resizeEvent(QResizeEvent*) override {
    if (OnGeometryChanged) OnGeometryChanged();
  }

  void closeEvent(QCloseEvent* event) override {
    // The form decides: the main form ends the application, a modal one ends its loop.
    event->ignore();
    mForm.DoCloseRequest();
  }

 private:
  struct KeyRelease {
    int key = 0;
    quint64 timestamp = 0;
  };
  TForm& mForm;
  bool mNative = false;
  KeyRelease mLastRelease;
};

// Calls back when the window has appeared on the screen.
class ExposeWatcher final : public QObject {
 public:
  explicit ExposeWatcher(std::function<void()> exposed) : mExposed(std::move(exposed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) mExposed();
    return false;
  }

 private:
  std::function<void()> mExposed;
};

// Calls back when an X11 window manager has told a window's frame size (_NET_FRAME_EXTENTS),
// once Qt has taken note of it too.
class FrameExtentsWatcher final : public QAbstractNativeEventFilter {
 public:
  FrameExtentsWatcher(QWidget* widget, std::function<void()> changed)
      : mWidget(widget), mChanged(std::move(changed)) {}

  void Watch() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || mAtom != XCB_ATOM_NONE) return;
    const char name[] = "_NET_FRAME_EXTENTS";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom) return;
    mAtom = atom->atom;
    qApp->installNativeEventFilter(this);
  }

  ~FrameExtentsWatcher() override {
    if (mAtom != XCB_ATOM_NONE && qApp) qApp->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom == mAtom && notify->window == static_cast<xcb_window_t>(mWidget->winId()))
      QTimer::singleShot(0, mWidget, mChanged);
    return false;
  }

 private:
  QWidget* mWidget;
  std::function<void()> mChanged;
  xcb_atom_t mAtom = XCB_ATOM_NONE;
};

Qt::WindowFlags FlagsFor(const TForm& form) {
  if (form.BorderStyle == bsNone) return Qt::Window | Qt::FramelessWindowHint;
  // A dialog to the window manager, which then leaves minimise and maximise off its frame.
  Qt::WindowFlags flags = (form.Kind() == TFormKind::Dialog ? Qt::Dialog : Qt::Window) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (form.BorderIcons & biSystemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (form.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (form.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

QScreen* ScreenNamed(const std::string& name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == ToQString(name)) return screen;
  return QGuiApplication::primaryScreen();
}

class QtFormPeer final : public backend::FormPeer {
 public:
  explicit QtFormPeer(TForm& form)
      : mForm(form),
        mWidget(new FormWidget(form)),
        mExposeWatcher([this] {
          // The frame is known by now: a window manager sets it before it maps the window.
          CentreFrameOnceKnown();
          mForm.DoShown();
        }),
        mFrameWatcher(mWidget, [this] { CentreFrameOnceKnown(); }) {
    mWidget->OnGeometryChanged = [this] { LearnFrameMargins(); };
  }
  ~QtFormPeer() override { delete mWidget; }

  void Realize() override {
    CreateWindow();
    for (TControl* control : mForm.Controls()) RealizeControl(*control);
  }

  void ApplyProperties() override {
    mWidget->setWindowTitle(ToQString(mForm.Caption()));
    const Qt::WindowFlags flags = FlagsFor(mForm);
    if (mWidget->windowFlags() != flags) mWidget->setWindowFlags(flags);
    if (!mForm.Icon.empty()) mWidget->setWindowIcon(ResourceIcon(mForm.Icon));
    if (!mWidget->isVisible() && mForm.ClientWidth > 0 && mForm.ClientHeight > 0)
      mWidget->resize(mForm.ClientWidth, mForm.ClientHeight);
  }

  void ApplyColor() override {
    if (mWidget->PaintedNatively())
      SetNativeBackground(mWidget, ToQColor(mForm.Color()));
    else
      mWidget->update();
  }

  int PixelsPerInch() const override {
    const QScreen* screen = mWidget->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
  }

  void Show() override {
    ApplyProperties();
    CreateWindow();
    mWidget->show();
  }

  void ShowFullScreen(const backend::Monitor* monitor) override {
    ApplyProperties();
    if (!monitor && OnWayland()) {
      // The first frame is drawn before the compositor says how large the window is: large
      // enough for any output, it covers whichever the compositor picks.
      QSize largest;
      for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size());
      if (!largest.isEmpty()) mWidget->resize(largest);
      CreateWindow();
      mWidget->show();
      if (!RequestFullScreenWherePlaced(mWidget->windowHandle())) mWidget->showFullScreen();
      return;
    }
    if (OnXcb() && !mWidget->testAttribute(Qt::WA_WState_Created))
      mWidget->SetPaintedNatively(true);
    // The geometry first: without a window manager the full-screen state alone leaves a small
    // window in the corner. With no monitor named, Qt puts the window on its primary screen.
    QScreen* screen = monitor ? ScreenNamed(monitor->Name) : QGuiApplication::primaryScreen();
    CreateWindow();
    if (screen) {
      mWidget->windowHandle()->setScreen(screen);
      mWidget->setGeometry(screen->geometry());
    }
    ApplyColor();
    const std::optional<QRect> device = OnXcb() ? DeviceGeometry(screen) : std::nullopt;
    if (device) SetDeviceGeometry(mWidget, *device);
    mWidget->showFullScreen();
    if (device) SetDeviceGeometry(mWidget, *device);
  }

  void Hide() override { mWidget->hide(); }
  bool Visible() const override { return mWidget->isVisible(); }

  TBounds FrameBounds() const override {
    mWidget->winId();  // platforms that know the frame before mapping report it once it exists
    QRect frame = mWidget->frameGeometry();
    if (HasFrame() && frame.size() == mWidget->size())
      frame = frame.marginsAdded(sKnownFrameMargins);
    return {frame.x(), frame.y(), frame.width(), frame.height()};
  }

  void MoveFrameTo(TPoint topLeft) override {
    const TBounds frame = FrameBounds();
    mWidget->move(topLeft.X, topLeft.Y);
    mPlacedAt = QPoint(topLeft.X, topLeft.Y);
    mPlacedSize = QSize(frame.Width, frame.Height);
    mAwaitingFrame = OnXcb() && HasFrame() && !mWidget->isVisible();
  }

  TPoint ClientOrigin() const override {
    const QPoint origin = mWidget->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
  }

  TSize ClientSize() const override { return {mWidget->width(), mWidget->height()}; }

  void BeginModal(backend::FormPeer* owner) override {
    CreateWindow();
    if (owner) {
      auto& ownerPeer = static_cast<QtFormPeer&>(*owner);
      ownerPeer.CreateWindow();
      mWidget->windowHandle()->setTransientParent(ownerPeer.mWidget->windowHandle());
    }
    if (OnWayland() && owner) {
      mKeysToModal = std::make_unique<KeysToModal>(
          static_cast<QtFormPeer&>(*owner).mWidget->windowHandle(), mWidget);
    } else {
      mWidget->setWindowModality(Qt::ApplicationModal);
    }
    mWidget->show();
    Activate();
  }

  void RunModalLoop(const std::function<bool()>& done) override {
    while (!done()) {
      QEventLoop loop;
      mModalLoop = &loop;
      const bool refused = loop.exec(QEventLoop::DialogExec) == -1;
      mModalLoop = nullptr;
      if (refused) break;  // the application is quitting: no loop can run any more
    }
  }

  void WakeModal() override {
    if (mModalLoop) mModalLoop->exit();
  }

  void EndModal() override {
    mAwaitingFrame = false;
    mWidget->hide();
    mWidget->setWindowModality(Qt::NonModal);
    mKeysToModal.reset();
  }

  void Activate() override {
    mWidget->raise();
    mWidget->activateWindow();
  }

  int PopupMenu(TPopupMenu& menu, TPoint screenPos) override {
    return ExecPopupMenu(menu, QPoint(screenPos.X, screenPos.Y), mWidget);
  }

  void SetPointerHidden(bool hidden) override {
    if (hidden)
      mWidget->setCursor(Qt::BlankCursor);
    else
      mWidget->unsetCursor();
  }

  QWidget* Widget() const { return mWidget; }

 private:
  bool HasFrame() const { return mForm.BorderStyle != bsNone; }

  void CreateWindow() {
    if (mWidget->testAttribute(Qt::WA_WState_Created)) return;
    mWidget->winId();
    mWidget->windowHandle()->installEventFilter(&mExposeWatcher);
    if (OnXcb() && HasFrame()) mFrameWatcher.Watch();
  }

  // Once Qt knows the frame, later placements of any form count it in.
  void LearnFrameMargins() {
    if (!mWidget->isVisible() || !HasFrame()) return;
    const QRect frame = mWidget->frameGeometry();
    const QRect client = mWidget->geometry();
    if (frame.size() == client.size()) return;
    sKnownFrameMargins = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                  frame.right() - client.right(), frame.bottom() - client.bottom());
  }

  // An X11 window manager tells the frame's size only once it manages the window. A form placed
  // before that is moved once more, by half the difference, so that its real frame is centred
  // where the placement meant it to be. It has just appeared: nobody has moved it yet.
  void CentreFrameOnceKnown() {
    if (!mAwaitingFrame) return;
    const std::optional<QMargins> extents = FrameExtents(mWidget);
    if (!extents || extents->isNull()) return;
    mAwaitingFrame = false;
    sKnownFrameMargins = *extents;
    const QSize frame = mWidget->size().grownBy(*extents);
    if (frame == mPlacedSize) return;
    const QPoint frameAt(mPlacedAt.x() + mPlacedSize.width() / 2 - frame.width() / 2,
                         mPlacedAt.y() + mPlacedSize.height() / 2 - frame.height() / 2);
    SetClientPosition(mWidget, frameAt + QPoint(extents->left(), extents->top()));
  }

  static inline QMargins sKnownFrameMargins;
  QPoint mPlacedAt;
  QSize mPlacedSize;
  bool mAwaitingFrame = false;
  TForm& mForm;
  FormWidget* mWidget;
  ExposeWatcher mExposeWatcher;
  FrameExtentsWatcher mFrameWatcher;
  std::unique_ptr<KeysToModal> mKeysToModal;
  QEventLoop* mModalLoop = nullptr;
};

}  // namespace

QWidget* WidgetOf(const backend::FormPeer& peer) {
  return static_cast<const QtFormPeer&>(peer).Widget();
}

QWidget* FormWidgetOf(const TForm& form) { return WidgetOf(form.Peer()); }

const TForm* FormOfWidget(const QWidget* widget) {
  const auto* form = dynamic_cast<const FormWidget*>(widget);
  return form ? &form->Form() : nullptr;
}

}  // namespace forms::qt

namespace forms::backend {
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
  return std::make_unique<qt::QtFormPeer>(form);
}
}  // namespace forms::backend
