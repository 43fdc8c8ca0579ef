// The Qt baseline for the benchmark: the smallest Qt Widgets program that shows what Prismova
// shows at start, a full-screen window in blue. A left click recolours it red, the next one
// blue again, and so on; Escape quits.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class BlueWindow final : public QWidget {
 public:
  BlueWindow() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), mColor); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    mColor = mColor == Qt::blue ? Qt::red : Qt::blue;
    update();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) close();
  }

 private:
  QColor mColor = Qt::blue;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  BlueWindow window;
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  window.showFullScreen();
  return app.exec();
}
