#include "QtCaptionBar.h"

#include <QEvent>
#include <QIconEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWindow>

#include "QtWaylandGlobals.h"

#include <algorithm>

namespace forms::qt {

namespace {

// The close button's cross, drawn at whatever size and pixel ratio the button asks for. The
// style's own close icon comes, from Qt 6.8 on, from the desktop's icon theme, and to read that
// file Qt loads every image format plugin installed, with the codec libraries they link.
class CloseCross final : public QIconEngine {
 public:
  explicit CloseCross(QColor ink) : mInk(ink) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF cross(rect.center().x() - side / 4 + 0.5, rect.center().y() - side / 4 + 0.5,
                       side / 2, side / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ink = mInk;
    if (mode == QIcon::Disabled) ink.setAlphaF(0.4F);
    painter->setPen(QPen(ink, std::max(1.5, side / 10), Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(cross.topLeft(), cross.bottomRight());
    painter->drawLine(cross.topRight(), cross.bottomLeft());
    painter->restore();
  }
  // Qt 6.4's own pixmap() paints into a pixmap it never cleared.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, pixmap.rect(), mode, state);
    return pixmap;
  }
  QIconEngine* clone() const override { return new CloseCross(mInk); }

 private:
  QColor mInk;
};

}  // namespace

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
  mClose->setIcon(QIcon(new CloseCross(palette().color(QPalette::ButtonText))));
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
