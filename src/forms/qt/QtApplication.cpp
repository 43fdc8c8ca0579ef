// The application object on Qt: one QApplication, its event loop and the message box report.
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "QtCommon.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

// While the platform plugin starts, Qt's own complaints are held back: if it cannot start,
// the user gets one line saying so instead of a page of plugin diagnostics and a core dump.
QString gStartupProblem;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                           const QString& message) {
  if (type != QtFatalMsg) {
    if (gStartupProblem.isEmpty() && message.contains(QLatin1String("connect to display")))
      gStartupProblem = message;
    return;
  }
  const QString reason =
      gStartupProblem.isEmpty() ? QStringLiteral("no usable display") : gStartupProblem;
  std::fprintf(stderr, "prismova: cannot open the display: %s\n", qPrintable(reason));
  std::fflush(stderr);
  std::_Exit(1);
}

bool DisplayNamed() {
  for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

class QtApplicationPeer final : public backend::ApplicationPeer {
 public:
  void Initialize() override {
    if (!QApplication::instance()) {
      if (!DisplayNamed()) {
        std::fputs(
            "prismova: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
            stderr);
        std::exit(1);
      }
      // The program takes no arguments: Qt gets the program name only.
      static int argc = 1;
      static char name[] = "prismova";
      static char* argv[] = {name, nullptr};
      const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
      mOwned = std::make_unique<QApplication>(argc, argv);
      qInstallMessageHandler(previous);
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Prismova"));
    QApplication::setWindowIcon(ResourceIcon("prismova"));
  }

  void SetTitle(const std::string& /*title*/) override {
    // Qt would append an application display name to every window title; the title is only
    // the message boxes' caption, which the report passes explicitly.
  }

  void RunLoop() override {
    mLooping = true;
    QApplication::exec();
    mLooping = false;
  }

  // Outside the message loop there is nothing to end; Qt would remember the request and refuse
  // every event loop started after it.
  void Quit() override {
    if (mLooping) QCoreApplication::exit(0);
  }

  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok);
    box.exec();
  }

  TBounds DesktopBounds() const override {
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens()) area = area.united(screen->geometry());
    return {area.x(), area.y(), area.width(), area.height()};
  }

  int ScreenPixelsPerInch() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
  }

  int TextHeight(const TFontDef& font) const override {
    return QFontMetrics(ToQFont(font)).height();
  }

  Rgb SystemColor(int index) const override {
    const QPalette palette = QApplication::palette();
    QColor color;
    switch (index) {
      case 5:  // window background
        color = palette.color(QPalette::Base);
        break;
      case 8:   // window text
      case 18:  // button text
        color = palette.color(QPalette::WindowText);
        break;
      case 15:  // button face, the face of dialogs
      default:
        color = palette.color(QPalette::Window);
        break;
    }
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
  }

  void Shutdown() override { mOwned.reset(); }

 private:
  std::unique_ptr<QApplication> mOwned;  // none when a test harness brought its own
  bool mLooping = false;
};

}  // namespace

}  // namespace forms::qt

namespace forms::backend {
std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& /*application*/) {
  return std::make_unique<qt::QtApplicationPeer>();
}
}  // namespace forms::backend
