#include "QtCaptionBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include "QtWaylandGlobals.h"

namespace forms::qt {

bool LibraryDrawsTitleBars() { return OnWayland() && !Compositor().drawsTitleBars; }

// Qt 6 draws title bars of its own only through its EGL client buffer integration: it loads it,
// and with it the whole GL driver stack (Mesa's LLVM alone is 44 MB), the first time a window
// shows, only to learn whether it may. The program draws nothing with GL. Where the compositor
// draws title bars (xdg-decoration) Qt draws none anyway; elsewhere (mutter, weston) the library
// draws them.
void LeaveTitleBarsToLibrary() {
  static constexpr char kNoDecorations[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
  if (OnWayland() && !qEnvironmentVariableIsSet(kNoDecorations)) qputenv(kNoDecorations, "1");
}

CaptionBar::CaptionBar(QWidget* window, std::function<void()> close) : QWidget(window) {
  mClose = new QToolButton(this);
  mClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
  mClose->setAutoRaise(true);
  mClose->setFocusPolicy(Qt::NoFocus);  // the window's keys stay with its controls
  mClose->setAccessibleName(QStringLiteral("Close"));
  QObject::connect(mClose, &QToolButton::clicked, std::move(close));
  window->setContentsMargins(0, Height(), 0, 0);
  window->installEventFilter(this);
  Fit();
  show();
}

void CaptionBar::SetClosable(bool closable) { mClose->setVisible(closable); }

int CaptionBar::Height() const { return fontMetrics().height() + 2 * kPadding; }

void CaptionBar::Fit() {
  setGeometry(0, 0, parentWidget()->width(), Height());
  const int side = Height() - kPadding;
  mClose->setGeometry(width() - side - kPadding / 2, kPadding / 2, side, side);
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Fit();
  return false;
}

void CaptionBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window).darker(108));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter, window()->windowTitle());
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && window()->windowHandle())
    window()->windowHandle()->startSystemMove();
}

}  // namespace forms::qt
