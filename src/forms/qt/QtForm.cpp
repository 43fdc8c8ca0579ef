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
#include "QtFormWidget.h"
#include "QtKeys.h"
#include "QtMenus.h"
#include "QtPresentation.h"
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

}  // namespace

FormWidget::FormWidget(TForm& form) : mForm(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);  // a moved pointer shows again after a click hid it
  // The form itself never holds the focus: keys reach it when none of its controls has it, and
  // neither Tab nor a click can take the focus away from its controls.
  setFocusPolicy(Qt::NoFocus);
}

void FormWidget::SetPaintedNatively(bool native) {
  mNative = native;
  setAttribute(Qt::WA_PaintOnScreen, native);
}

void FormWidget::SetCaptionBar(bool on) {
  if (on == (mCaptionBar != nullptr)) return;
  if (on) {
    mCaptionBar = new CaptionBar(this, [this] { mForm.DoCloseRequest(); });
  } else {
    delete mCaptionBar;
    mCaptionBar = nullptr;
    setContentsMargins(0, 0, 0, 0);
  }
}

QPaintEngine* FormWidget::paintEngine() const { return mNative ? nullptr : QWidget::paintEngine(); }

void FormWidget::paintEvent(QPaintEvent* event) {
  if (mNative) return;
  QPainter painter(this);
  painter.fillRect(event->rect(), ToQColor(mForm.Color()));
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  if (IsFormButton(event->button())) mForm.DoMouseDown(ToButton(event->button()), false);
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (IsFormButton(event->button())) mForm.DoMouseDown(ToButton(event->button()), true);
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (IsFormButton(event->button()))
    mForm.DoMouseUp(ToButton(event->button()), ToPoint(ToClient(event->position())));
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  mForm.DoMouseMove(ToPoint(ToClient(event->position())));
}

// Only the mouse's requests come in here. The keyboard's (the Menu key, Shift+F10) are the
// form's to recognise among its keys.
void FormWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) return;
  mForm.DoContextPopup({event->globalPos().x(), event->globalPos().y()}, false);
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  const Word key = VirtualKey(*event);
  const bool repeat = mAutoRepeat.IsRepeat(*event);
  const QPointer<QWidget> alive(this);
  if (key != 0 && mForm.DoKeyDown(key, ShiftState(event->modifiers()), repeat)) return;
  if (!alive) return;
  if (const char16_t character = KeyCharacter(*event)) mForm.DoKeyPress(character, repeat);
}

void FormWidget::keyReleaseEvent(QKeyEvent* event) { mAutoRepeat.Released(*event); }

// Tab and Shift+Tab, from the form or from any of its controls. Once the keyboard has moved
// the focus, the focused control shows it, as in any Qt window, even when it stays where it was.
bool FormWidget::focusNextPrevChild(bool next) {
  if (!mForm.DoTabKey(!next)) return false;
  setAttribute(Qt::WA_KeyboardFocusChange);
  if (QWidget* focus = focusWidget()) focus->update();
  return true;
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // The form decides: the main form ends the application, a modal one ends its loop.
  event->ignore();
  mForm.DoCloseRequest();
}

QPointF FormWidget::ToClient(QPointF p) const { return p - QPointF(contentsRect().topLeft()); }

namespace {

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

Qt::WindowFlags FlagsFor(const TForm& form, bool titleBarOfOurOwn) {
  if (form.BorderStyle == bsNone) return Qt::Window | Qt::FramelessWindowHint;
  const Qt::WindowType type = form.Kind() == TFormKind::Dialog ? Qt::Dialog : Qt::Window;
  // The library's own title bar offers the close button alone: minimise and maximise are not
  // drawn there.
  if (titleBarOfOurOwn) return type | Qt::FramelessWindowHint;
  // A dialog to the window manager, which then leaves minimise and maximise off its frame.
  Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (form.BorderIcons & biSystemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (form.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (form.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

class QtFormPeer final : public backend::FormPeer {
 public:
  explicit QtFormPeer(TForm& form)
      : mForm(form),
        mWidget(new FormWidget(form)),
        mPresentation(Presentation::ForPlatform(*mWidget)),
        mExposeWatcher([this] { mPresentation->Exposed([this] { mForm.DoShown(); }); }) {
    mWidget->SetPresentation(mPresentation.get());
  }
  ~QtFormPeer() override {
    delete mWidget;
    mPresentation.reset();
  }

  // Qt puts a new window on its primary screen, or where the window manager decides.
  void Realize(TBounds /*home*/) override {
    CreateWindow();
    for (TControl* control : mForm.Controls()) RealizeControl(*control);
  }

  void ApplyProperties() override {
    mWidget->setWindowTitle(ToQString(mForm.Caption()));
    const bool titleBarOfOurOwn = HasFrame() && mPresentation->DrawsTitleBar();
    const Qt::WindowFlags flags = FlagsFor(mForm, titleBarOfOurOwn);
    if (mWidget->windowFlags() != flags) {
      // New flags cost the widget its native window: made again at once, it keeps taking
      // positions as the client's own, not its frame's, which nobody knows yet.
      const bool created = mWidget->testAttribute(Qt::WA_WState_Created);
      mWidget->setWindowFlags(flags);
      if (created) CreateWindow();
    }
    mWidget->SetCaptionBar(titleBarOfOurOwn);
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

  void ApplyColor() override { mPresentation->ApplyColor(ToQColor(mForm.Color())); }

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
    if (!mWidget->testAttribute(Qt::WA_WState_Created)) mPresentation->BeforeFullScreenWindow();
    CreateWindow();
    mPresentation->ShowFullScreen(monitor);
  }

  void Hide() override { mWidget->hide(); }
  bool Visible() const override { return mWidget->isVisible(); }

  TBounds FrameBounds() const override {
    const QRect frame = mPresentation->FrameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
  }

  void MoveFrameTo(TPoint topLeft) override {
    mPresentation->MoveFrameTo(QPoint(topLeft.X, topLeft.Y));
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
    FormWidget* ownerWidget = owner ? static_cast<QtFormPeer&>(*owner).mWidget : nullptr;
    if (ownerWidget) {
      static_cast<QtFormPeer&>(*owner).CreateWindow();
      mWidget->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }
    mPresentation->BeginModal(ownerWidget);
    mWidget->show();
    mPresentation->ModalShown();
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
    mPresentation->EndModal();
    mWidget->hide();
    mWidget->setWindowModality(Qt::NonModal);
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
    mPresentation->WindowCreated();
  }

  TForm& mForm;
  FormWidget* mWidget;
  std::unique_ptr<Presentation> mPresentation;
  ExposeWatcher mExposeWatcher;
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
