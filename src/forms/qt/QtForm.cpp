// A form on Qt: a top-level QWidget whose events feed the neutral TForm.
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
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

#include "QtCaptionBar.h"
#include "QtCommon.h"
#include "QtKeys.h"
#include "QtMenus.h"
#include "QtWayland.h"
#include "QtX11.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

TPoint ToPoint(QPointF p) { return {qFloor(p.x()), qFloor(p.y())}; }

TMouseButton ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    default:
      return TMouseButton::mbLeft;
  }
}

bool IsFormButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton;
}

class FormWidget final : public QWidget {
 public:
  explicit FormWidget(TForm& form) : mForm(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // a moved pointer shows again after a click hid it
    // The form itself never holds the focus: keys reach it when none of its controls has it, and
    // neither Tab nor a click can take the focus away from its controls.
    setFocusPolicy(Qt::NoFocus);
  }

  // A full-screen form is painted by the X server alone (see SetNativeBackground), or on Wayland
  // by the compositor (see SolidColourSurface).
  void SetPaintedNatively(bool native) {
    mNative = native;
    setAttribute(Qt::WA_PaintOnScreen, native);
  }
  bool PaintedNatively() const { return mNative; }
  const TForm& Form() const { return mForm; }

  // The library's own title bar, above the form's client area (see CaptionBar).
  void SetCaptionBar(bool on) {
    if (on == (mCaptionBar != nullptr)) return;
    if (on) {
      mCaptionBar = new CaptionBar(this, [this] { mForm.DoCloseRequest(); });
    } else {
      delete mCaptionBar;
      mCaptionBar = nullptr;
      setContentsMargins(0, 0, 0, 0);
    }
  }
  CaptionBar* Caption() const { return mCaptionBar; }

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
      mForm.DoMouseUp(ToButton(event->button()), ToClient(event->position()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    mForm.DoMouseMove(ToClient(event->position()));
  }

  // Only the mouse's requests come in here. The keyboard's (the Menu key, Shift+F10) are the
  // form's to recognise among its keys.
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (event->reason() == QContextMenuEvent::Keyboard) return;
    mForm.DoContextPopup({event->globalPos().x(), event->globalPos().y()}, false);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const Word key = VirtualKey(*event);
    const bool repeat = mAutoRepeat.IsRepeat(*event);
    const QPointer<QWidget> alive(this);
    if (key != 0 && mForm.DoKeyDown(key, ShiftState(event->modifiers()), repeat)) return;
    if (!alive) return;
    if (const char16_t character = KeyCharacter(*event)) mForm.DoKeyPress(character, repeat);
  }

  void keyReleaseEvent(QKeyEvent* event) override { mAutoRepeat.Released(*event); }

  // Tab and Shift+Tab, from the form or from any of its controls. Once the keyboard has moved
  // the focus, the focused control shows it, as in any Qt window, even when it stays where it was.
  bool focusNextPrevChild(bool next) override {
    if (!mForm.DoTabKey(!next)) return false;
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focus = focusWidget()) focus->update();
    return true;
  }

  void closeEvent(QCloseEvent* event) override {
    // The form decides: the main form ends the application, a modal one ends its loop.
    event->ignore();
    mForm.DoCloseRequest();
  }

 private:
  // A point of the widget in the form's client coordinates, below any title bar of ours.
  TPoint ToClient(QPointF p) const { return ToPoint(p - QPointF(contentsRect().topLeft())); }

  TForm& mForm;
  bool mNative = false;
  CaptionBar* mCaptionBar = nullptr;
  AutoRepeatReader mAutoRepeat;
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

// A framed form where the library draws the title bars. It offers the close button alone:
// minimise and maximise are not drawn there.
bool TakesCaptionBar(const TForm& form) {
  return form.BorderStyle != bsNone && LibraryDrawsTitleBars();
}

Qt::WindowFlags FlagsFor(const TForm& form) {
  if (form.BorderStyle == bsNone) return Qt::Window | Qt::FramelessWindowHint;
  const Qt::WindowType type = form.Kind() == TFormKind::Dialog ? Qt::Dialog : Qt::Window;
  if (TakesCaptionBar(form)) return type | Qt::FramelessWindowHint;
  // A dialog to the window manager, which then leaves minimise and maximise off its frame.
  Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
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
          ReportFrameOnceKnown();
          mForm.DoShown();
        }),
        mFrameWatcher(mWidget, [this] { ReportFrameOnceKnown(); }) {}
  ~QtFormPeer() override { delete mWidget; }

  // Qt puts a new window on its primary screen, or where the window manager decides.
  void Realize(TBounds /*home*/) override {
    CreateWindow();
    for (TControl* control : mForm.Controls()) RealizeControl(*control);
  }

  void ApplyProperties() override {
    mWidget->setWindowTitle(ToQString(mForm.Caption()));
    const Qt::WindowFlags flags = FlagsFor(mForm);
    if (mWidget->windowFlags() != flags) {
      // New flags cost the widget its native window: made again at once, it keeps taking
      // positions as the client's own, not its frame's, which nobody knows yet.
      const bool created = mWidget->testAttribute(Qt::WA_WState_Created);
      mWidget->setWindowFlags(flags);
      if (created) CreateWindow();
    }
    mWidget->SetCaptionBar(TakesCaptionBar(mForm));
    if (CaptionBar* caption = mWidget->Caption())
      caption->SetClosable(mForm.BorderIcons & biSystemMenu);
    if (!mForm.Icon.empty()) mWidget->setWindowIcon(ResourceIcon(mForm.Icon));
    if (!mWidget->isVisible() && mForm.ClientWidth > 0 && mForm.ClientHeight > 0) {
      const QMargins margins = mWidget->contentsMargins();
      const QSize size(mForm.ClientWidth + margins.left() + margins.right(),
                       mForm.ClientHeight + margins.top() + margins.bottom());
      // A dialog's controls keep their places: its size is fixed, which tells a window manager
      // to offer no maximise and no resizing.
      if (mForm.Kind() == TFormKind::Dialog && HasFrame())
        mWidget->setFixedSize(size);
      else
        mWidget->resize(size);
    }
  }

  void ApplyColor() override {
    if (mSolidColour)
      mSolidColour->SetColour(ToQColor(mForm.Color()));
    else if (mWidget->PaintedNatively())
      SetNativeBackground(mWidget, ToQColor(mForm.Color()));
    else
      mWidget->update();
  }

  int PixelsPerInch(TBounds /*home*/) const override {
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
      ShowFullScreenWherePlaced();
      return;
    }
    // With no monitor named, Qt puts the window on its primary screen.
    QScreen* screen = monitor ? ScreenNamed(monitor->Name) : QGuiApplication::primaryScreen();
    if (OnXcb())
      ShowFullScreenOnX11(screen);
    else
      ShowFullScreenOn(screen);
  }

  void Hide() override { mWidget->hide(); }
  bool Visible() const override { return mWidget->isVisible(); }

  // On Wayland a window's frame is the window itself: Qt draws no title bar there.
  TBounds FrameBounds() const override {
    QRect frame = mWidget->frameGeometry();
    if (OnXcb() && HasFrame()) {
      // The X11 window manager's own word for the frame, not Qt's: Qt can read the frame while
      // the window manager is still putting it together, once seen as 1x1 around a 484x311
      // window, which centred the dialog by its top-left corner. A window of fixed size has that
      // size: Qt once still held the 640x480 it had before it was fixed as openbox framed it.
      QRect client = mWidget->geometry();
      if (mWidget->minimumSize() == mWidget->maximumSize()) client.setSize(mWidget->minimumSize());
      frame = client.marginsAdded(StatedFrameExtents().value_or(sKnownFrameMargins));
    }
    return {frame.x(), frame.y(), frame.width(), frame.height()};
  }

  void MoveFrameTo(TPoint topLeft) override {
    // A window manager that has told the frame takes the client's position (Qt asks for static
    // gravity), even before Qt itself has taken note of the frame.
    const std::optional<QMargins> extents = StatedFrameExtents();
    if (extents && !extents->isNull())
      SetClientPosition(mWidget, QPoint(topLeft.X + extents->left(), topLeft.Y + extents->top()));
    else
      mWidget->move(topLeft.X, topLeft.Y);
    mAwaitingFrame = OnXcb() && HasFrame() && !mWidget->isVisible();
  }

  TPoint ClientOrigin() const override {
    const QPoint origin = mWidget->mapToGlobal(mWidget->contentsRect().topLeft());
    return {origin.x(), origin.y()};
  }

  TSize ClientSize() const override {
    const QSize client = mWidget->contentsRect().size();
    return {client.width(), client.height()};
  }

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
    if (owner && static_cast<QtFormPeer&>(*owner).mFullScreenAsked) {
      auto& ownerPeer = static_cast<QtFormPeer&>(*owner);
      ownerPeer.mFullScreenAsked = false;  // a compositor that refuses is waited for once only
      AwaitFullScreen(ownerPeer.mWidget->windowHandle());
    }
    mWidget->show();
    if (OnWayland() && owner) {
      mModalToCompositor = std::make_unique<ModalToCompositor>(mWidget->windowHandle());
      mOwnerWindow = static_cast<QtFormPeer&>(*owner).mWidget->windowHandle();
      ShowOnOwnersOutput(mWidget->windowHandle(), mOwnerWindow);
    }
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
    if (mModalToCompositor && mOwnerWindow) KeysAfterCloseTo(mWidget->windowHandle(), mOwnerWindow);
    mModalToCompositor.reset();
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

  // Wayland: the compositor puts the window on an output of its choice and sizes it. The first
  // frame is drawn before it says how large: large enough for any output, it covers whichever
  // the compositor picks. Its colour is a buffer of a few pixels that the compositor scales,
  // where it can (see SolidColourSurface).
  void ShowFullScreenWherePlaced() {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
      largest = largest.expandedTo(screen->geometry().size());
    if (!largest.isEmpty()) mWidget->resize(largest);
    if (!mWidget->testAttribute(Qt::WA_WState_Created)) {
      mSolidColour = SolidColourSurface::Create();
      mWidget->SetPaintedNatively(mSolidColour != nullptr);
    }
    CreateWindow();
    if (mSolidColour) mSolidColour->Attach(mWidget->windowHandle());
    ApplyColor();
    mWidget->show();
    mFullScreenAsked = true;
    if (!RequestFullScreenWherePlaced(mWidget->windowHandle(), mSolidColour.get()))
      mWidget->showFullScreen();
  }

  void ShowFullScreenOn(QScreen* screen) {
    PlaceOnScreen(screen);
    mWidget->showFullScreen();
  }

  // The geometry first: without a window manager the full-screen state alone leaves a small
  // window in the corner.
  void PlaceOnScreen(QScreen* screen) {
    CreateWindow();
    if (screen) {
      mWidget->windowHandle()->setScreen(screen);
      mWidget->setGeometry(screen->geometry());
    }
    ApplyColor();
  }

  // X11: the server paints the window in its background colour (see SetNativeBackground), and
  // the window takes the monitor's rectangle in device pixels. That rectangle goes to the server
  // before the window is mapped, so that its first frame covers the monitor exactly, and again
  // after showFullScreen, which sets Qt's own logical geometry, a device pixel off at a
  // fractional scale factor, when no window manager sizes the window.
  void ShowFullScreenOnX11(QScreen* screen) {
    if (!mWidget->testAttribute(Qt::WA_WState_Created)) mWidget->SetPaintedNatively(true);
    const std::optional<QRect> device = DeviceGeometry(screen);
    PlaceOnScreen(screen);
    if (device) SetDeviceGeometry(mWidget, *device);
    mWidget->showFullScreen();
    if (device) SetDeviceGeometry(mWidget, *device);
  }

  void CreateWindow() {
    if (mWidget->testAttribute(Qt::WA_WState_Created)) return;
    mWidget->winId();
    mWidget->windowHandle()->installEventFilter(&mExposeWatcher);
    if (OnXcb() && HasFrame()) mFrameWatcher.Watch();
  }

  // X11: the frame that the window manager has put around the shown window, once it has.
  std::optional<QMargins> StatedFrameExtents() const {
    if (!OnXcb() || !HasFrame() || !mWidget->isVisible()) return std::nullopt;
    return FrameExtents(mWidget);
  }

  // An X11 window manager tells the frame's size only once it manages the window: a form placed
  // before that is placed again by the form, now that its real frame is known.
  void ReportFrameOnceKnown() {
    if (!mAwaitingFrame) return;
    const std::optional<QMargins> extents = FrameExtents(mWidget);
    if (!extents || extents->isNull()) return;
    mAwaitingFrame = false;
    sKnownFrameMargins = *extents;
    mForm.DoFrameLearned();
  }

  static inline QMargins sKnownFrameMargins;
  bool mAwaitingFrame = false;
  bool mFullScreenAsked = false;  // on Wayland: asked of the compositor, granted or not yet
  TForm& mForm;
  FormWidget* mWidget;
  ExposeWatcher mExposeWatcher;
  FrameExtentsWatcher mFrameWatcher;
  std::unique_ptr<KeysToModal> mKeysToModal;
  std::unique_ptr<ModalToCompositor> mModalToCompositor;
  QPointer<QWindow> mOwnerWindow;
  std::unique_ptr<SolidColourSurface> mSolidColour;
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
