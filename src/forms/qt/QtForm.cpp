// A form on Qt: a top-level QWidget whose events feed the neutral TForm.
#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <bit>
#include <functional>

#include "QtCommon.h"
#include "QtKeys.h"
#include "QtMenus.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

// The X server fills a window with its background pixel wherever the toolkit has not painted.
// At a fractional scale factor Qt's backing store can fall a device pixel short of a full-screen
// window's edge; with the form's colour as background that pixel shows the colour too.
void SetNativeBackground(QWidget* widget, QColor color) {
  // Only the xcb platform draws through an X server; others may still answer as X11 ones.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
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

class FormWidget final : public QWidget {
 public:
  std::function<void()> OnGeometryChanged;

  explicit FormWidget(TForm& form) : mForm(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // a moved pointer shows again after a click hid it
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), ToQColor(mForm.Color()));
  }

  // A click is a left press and release inside the client area. The second press of a double
  // click arrives as a double-click event and arms nothing, so a double click clicks once.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) mClickArmed = true;
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) mClickArmed = false;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !mClickArmed) return;
    mClickArmed = false;
    if (rect().contains(event->position().toPoint())) mForm.DoClick();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->position() != mLastPointer) mForm.DoPointerMoved();
    mLastPointer = event->position();
  }

  // Only the mouse's requests come in here. The keyboard's (the Menu key, Shift+F10) are taken
  // from the key events below, since not every Qt platform turns the Menu key into a request.
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (event->reason() == QContextMenuEvent::Keyboard) return;
    mForm.DoContextPopup({event->globalPos().x(), event->globalPos().y()}, false);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const Word key = VirtualKey(*event);
    const QPointer<QWidget> alive(this);
    if (key != 0) mForm.DoKeyDown(key, ShiftState(event->modifiers()));
    if (!alive) return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (key == VK_APPS || (key == VK_F10 && shift)) {
      mForm.DoContextPopup({}, true);
      return;
    }
    if (const char16_t character = KeyCharacter(*event)) mForm.DoKeyPress(character);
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
  TForm& mForm;
  bool mClickArmed = false;
  QPointF mLastPointer{-1, -1};
};

Qt::WindowFlags FlagsFor(const TForm& form) {
  if (form.BorderStyle == bsNone) return Qt::Window | Qt::FramelessWindowHint;
  // A window with neither minimise nor maximise box is a dialog to the window manager, which
  // then leaves those buttons off its frame.
  const bool dialog = (form.BorderIcons & (biMinimize | biMaximize)) == 0;
  Qt::WindowFlags flags =
      (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (form.BorderIcons & biSystemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (form.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (form.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  if (form.BorderStyle != bsSizeable && form.BorderStyle != bsSizeToolWin)
    flags |= Qt::MSWindowsFixedSizeDialogHint;
  return flags;
}

class QtFormPeer final : public backend::FormPeer {
 public:
  explicit QtFormPeer(TForm& form) : mForm(form), mWidget(new FormWidget(form)) {
    mWidget->OnGeometryChanged = [this] { FrameMayHaveChanged(); };
  }
  ~QtFormPeer() override { delete mWidget; }

  void ApplyProperties() override {
    mWidget->setWindowTitle(ToQString(mForm.Caption()));
    const Qt::WindowFlags flags = FlagsFor(mForm);
    if (mWidget->windowFlags() != flags) mWidget->setWindowFlags(flags);
    mWidget->setFont(ToQFont(mForm.Font()));
    if (!mForm.Icon.empty()) mWidget->setWindowIcon(ResourceIcon(mForm.Icon));
    if (!mWidget->isVisible() && mForm.ClientWidth > 0 && mForm.ClientHeight > 0)
      mWidget->resize(mForm.ClientWidth, mForm.ClientHeight);
  }

  void ApplyColor() override {
    SetNativeBackground(mWidget, ToQColor(mForm.Color()));
    mWidget->update();
  }

  void Show() override {
    ApplyProperties();
    if (mForm.WindowState == wsMaximized && mForm.BorderStyle == bsNone) {
      // Full screen on the monitor that holds the pointer; the geometry first, since without a
      // window manager the full-screen state alone leaves a small window in the corner.
      QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
      if (!screen) screen = QGuiApplication::primaryScreen();
      mWidget->setGeometry(screen->geometry());
      mWidget->winId();
      SetNativeBackground(mWidget, ToQColor(mForm.Color()));
      mWidget->showFullScreen();
    } else if (mForm.WindowState == wsMaximized) {
      mWidget->showMaximized();
    } else if (mForm.WindowState == wsMinimized) {
      mWidget->showMinimized();
    } else {
      mWidget->show();
    }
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
    mAwaitingFrame = HasFrame() && !mWidget->isVisible();
  }

  TPoint ClientOrigin() const override {
    const QPoint origin = mWidget->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
  }

  void BeginModal() override {
    // A modal window cancels whatever menu is open, as a modal presentation does on Windows;
    // the menu's own loop returns with no choice once the dialog is closed.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    mWidget->setWindowModality(Qt::ApplicationModal);
    if (TForm* main = Application->MainForm(); main && main != &mForm) {
      mWidget->winId();
      auto& mainPeer = static_cast<QtFormPeer&>(main->Peer());
      mainPeer.mWidget->winId();
      mWidget->windowHandle()->setTransientParent(mainPeer.mWidget->windowHandle());
    }
    mWidget->show();
    mWidget->raise();
    mWidget->activateWindow();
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
    if (TForm* main = Application->MainForm(); main && main != &mForm && main->Visible()) {
      auto& mainPeer = static_cast<QtFormPeer&>(main->Peer());
      mainPeer.mWidget->activateWindow();
    }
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

  // An X11 window manager tells the frame's size only once the window is mapped. A form placed
  // before that is moved once more, by half the difference, so its real frame is centred where
  // the placement meant it to be; a window the user has moved already is left where it is.
  void FrameMayHaveChanged() {
    if (!mWidget->isVisible() || !HasFrame()) return;
    const QRect frame = mWidget->frameGeometry();
    const QRect client = mWidget->geometry();
    if (frame.size() == client.size()) return;
    sKnownFrameMargins = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                  frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!mAwaitingFrame) return;
    mAwaitingFrame = false;
    if (frame.topLeft() != mPlacedAt || frame.size() == mPlacedSize) return;
    mWidget->move(mPlacedAt.x() + mPlacedSize.width() / 2 - frame.width() / 2,
                  mPlacedAt.y() + mPlacedSize.height() / 2 - frame.height() / 2);
  }

  static inline QMargins sKnownFrameMargins;
  QPoint mPlacedAt;
  QSize mPlacedSize;
  bool mAwaitingFrame = false;
  TForm& mForm;
  FormWidget* mWidget;
  QEventLoop* mModalLoop = nullptr;
};

}  // namespace

QWidget* FormWidgetOf(const TForm& form) { return static_cast<QtFormPeer&>(form.Peer()).Widget(); }

}  // namespace forms::qt

namespace forms::backend {
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
  return std::make_unique<qt::QtFormPeer>(form);
}
}  // namespace forms::backend
