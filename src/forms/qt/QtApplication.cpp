// The application object on Qt: one QApplication, its event loop and the message box report.
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QStringList>

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "QtCaptionBar.h"
#include "QtCommon.h"
#include "QtWaylandExit.h"
#include "QtWaylandGlobals.h"
#include "QtWaylandModality.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "forms/Identity.h"

namespace forms::qt {

namespace {

// While the platform plugin starts, Qt's own complaints are held back: if it cannot start,
// the user gets a line saying why and one saying what to try, instead of a page of plugin
// diagnostics and a core dump. Qt tries Wayland before X11 when WAYLAND_DISPLAY is set.
struct StartupProblems {
  bool noWaylandPlugin = false;  // the qt6-wayland package is not installed
  bool noCompositor = false;
  bool noXServer = false;
  QString firstPluginMessage;  // what Qt said, for a cause none of the above covers
};
StartupProblems gStartupProblems;

QString EnvironmentValue(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString StartupReason(const StartupProblems& problems) {
  const QString wayland = EnvironmentValue("WAYLAND_DISPLAY");
  const QString x = EnvironmentValue("DISPLAY");
  QStringList reasons;
  if (problems.noWaylandPlugin) reasons << QStringLiteral("Qt's Wayland plugin is not installed");
  if (problems.noCompositor)
    reasons << (wayland.isEmpty()
                    ? QStringLiteral("no Wayland compositor answers at the default wayland-0")
                    : QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=") +
                          wayland);
  // Without DISPLAY, X11 was only Qt's fallback: not worth a word beside a Wayland reason.
  if (problems.noXServer && (!x.isEmpty() || reasons.isEmpty()))
    reasons << (x.isEmpty() ? QStringLiteral("no X server, DISPLAY is not set")
                            : QStringLiteral("no X server answers at DISPLAY=") + x);
  if (reasons.isEmpty())
    reasons << (problems.firstPluginMessage.isEmpty() ? QStringLiteral("no usable display")
                                                      : problems.firstPluginMessage);
  return reasons.join(QLatin1String(", and "));
}

QString StartupAdvice(const StartupProblems& problems) {
  const bool xNamed = !EnvironmentValue("DISPLAY").isEmpty();
  if (problems.noWaylandPlugin)
    return QStringLiteral(
        "install the qt6-wayland package, or run it on X11 with QT_QPA_PLATFORM=xcb");
  if (problems.noCompositor && problems.noXServer && xNamed)
    return QStringLiteral(
        "start it in a desktop session, or point WAYLAND_DISPLAY or DISPLAY at a running one");
  if (problems.noCompositor)
    return QStringLiteral(
        "check WAYLAND_DISPLAY and XDG_RUNTIME_DIR, or run it on X11 with QT_QPA_PLATFORM=xcb");
  if (problems.noXServer)
    return xNamed ? QStringLiteral(
                        "check that DISPLAY names a running X server that this user may use")
                  : QStringLiteral("set DISPLAY to a running X server");
  return {};
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    if (message.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland")))
      gStartupProblems.noWaylandPlugin = true;
    else if (message.contains(QLatin1String("Failed to create wl_display")))
      gStartupProblems.noCompositor = true;
    else if (message.contains(QLatin1String("could not connect to display")))
      gStartupProblems.noXServer = true;
    else if (gStartupProblems.firstPluginMessage.isEmpty() && context.category &&
             QLatin1String(context.category).startsWith(QLatin1String("qt.qpa")))
      gStartupProblems.firstPluginMessage = message.section(QLatin1Char('\n'), 0, 0);
    return;
  }
  const std::string name(ProgramIdentity.Name);
  std::fprintf(stderr, "%s: cannot open the display: %s\n", name.c_str(),
               qPrintable(StartupReason(gStartupProblems)));
  const QString advice = StartupAdvice(gStartupProblems);
  if (!advice.isEmpty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), qPrintable(advice));
  std::fflush(stderr);
  std::_Exit(1);
}

// Where the display goes away (the X server or the compositor ends, its socket closes), Qt says
// so in a warning and ends the process itself, with a status that differs between its versions
// and platforms (1, or 255 on Wayland from Qt 6.5 on). The program ends at once after Qt's word,
// with its own line and status 1, as when it cannot open a display at all.
QtMessageHandler gQtMessageHandler = nullptr;

bool DisplayLost(const QString& message) {
  if (message.startsWith(QLatin1String("The X11 connection broke"))) return true;
  // Qt 6.8 may reconnect to a compositor that comes back, where the user asks it to.
  return message.startsWith(QLatin1String("The Wayland connection")) &&
         !qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT");
}

void RuntimeMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtWarningMsg && DisplayLost(message)) {
    const std::string name(ProgramIdentity.Name);
    std::fprintf(stderr, "%s: lost the display: %s\n", name.c_str(), qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (gQtMessageHandler) gQtMessageHandler(type, context, message);
}

bool DisplayNamed() {
  for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

// SIGTERM and SIGINT end the program the way closing its window does, so the forms are freed and
// the display connection is closed; the handler only wakes the message loop through a pipe.
int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gCaughtSignal = 0;

void OnTerminationSignal(int signal) {
  gCaughtSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

// A message box with an error icon and an OK button. On Wayland its modality over the owner's
// window ends before the box's window goes, as a modal form's does.
class ErrorBox final : public QMessageBox {
 public:
  ErrorBox(const QString& caption, const QString& text, QWidget* owner)
      : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner) {}
  void done(int result) override {
    if (mModality) mModality->Closing();
    mModality.reset();
    QMessageBox::done(result);
  }
  std::unique_ptr<WaylandModality> mModality;
};

class QtApplicationPeer final : public backend::ApplicationPeer {
 public:
  void Initialize() override {
    if (!QApplication::instance()) {
      if (!DisplayNamed()) {
        const std::string name(ProgramIdentity.Name);
        std::fprintf(stderr,
                     "%s: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"
                     "%s: start it in a desktop session, or set DISPLAY or WAYLAND_DISPLAY\n",
                     name.c_str(), name.c_str());
        std::exit(1);
      }
      // The program takes no arguments: Qt gets the program name only.
      static int argc = 1;
      static std::string name(ProgramIdentity.Name);
      static char* argv[] = {name.data(), nullptr};
      gQtMessageHandler = qInstallMessageHandler(StartupMessageHandler);
      mOwned = std::make_unique<QApplication>(argc, argv);
      qInstallMessageHandler(RuntimeMessageHandler);
      CatchTerminationSignals();
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(ToQString(ProgramIdentity.DesktopId));
    QApplication::setWindowIcon(ResourceIcon(ProgramIdentity.Icon));
    LeaveTitleBarsToLibrary();
    Compositor();  // read before any window shows
    InstallAccessibility();
    WatchScreens();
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

  void CallWhenIdle(std::function<void()> call) override {
    QTimer::singleShot(0, qApp, std::move(call));
  }

  void CloseMenus() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // Owned by a form's window, the box stays above it, full screen or not, and takes the keyboard.
  void ShowErrorBox(backend::FormPeer* owner, const std::string& caption,
                    const std::string& text) override {
    ErrorBox box(ToQString(caption), ToQString(text), owner ? WidgetOf(*owner) : nullptr);
    if (LibraryDrawsTitleBars()) new CaptionBar(&box, [&box] { box.close(); });
    if (OnWayland() && owner) {
      box.setModal(false);  // a message box is modal to Qt by itself, and would drop the keys
      box.mModality = std::make_unique<WaylandModality>(WidgetOf(*owner)->windowHandle(), &box);
      QEventLoop loop;
      QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
      box.show();
      box.mModality->Shown();
      loop.exec(QEventLoop::DialogExec);
      return;
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }

  std::vector<backend::Monitor> Monitors() const override {
    std::vector<backend::Monitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect area = screen->geometry();
      monitors.push_back({screen->name().toStdString(),
                          {area.x(), area.y(), area.width(), area.height()},
                          screen == primary});
    }
    return monitors;
  }

  // A Wayland client learns where the pointer is only over its own windows.
  std::optional<TPoint> PointerPosition() const override {
    if (OnWayland()) return std::nullopt;
    const QPoint at = QCursor::pos();
    return TPoint{at.x(), at.y()};
  }

  int TextHeight(const TFontDef& font) const override {
    return QFontMetrics(ToQFont(font)).height();
  }

  Rgb SystemColor(int index) const override {
    const QPalette palette = QApplication::palette();
    QColor color;
    switch (index) {
      case 8:  // window text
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

  // Once everything is released, a caught signal takes its default course, so whoever sent it
  // sees the program ended by it.
  void Shutdown() override {
    mScreensChanged.stop();
    mSignalNotifier.reset();
    if (mOwned && OnWayland()) EndWithoutDisconnecting(gCaughtSignal);
    mOwned.reset();
    if (const int signal = gCaughtSignal) {
      std::signal(signal, SIG_DFL);
      std::raise(signal);
    }
  }

 private:
  // Screens come, go and change size; the forms hear of it once Qt has settled them all.
  void WatchScreens() {
    if (mWatchingScreens) return;
    mWatchingScreens = true;
    mScreensChanged.setSingleShot(true);
    mScreensChanged.setInterval(0);
    QObject::connect(&mScreensChanged, &QTimer::timeout, [] { Application->DoMonitorsChanged(); });
    const auto watch = [this](QScreen* screen) {
      QObject::connect(screen, &QScreen::geometryChanged, &mScreensChanged,
                       qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, &mScreensChanged,
                     [this, watch](QScreen* s) {
                       watch(s);
                       mScreensChanged.start();
                     });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &mScreensChanged,
                     qOverload<>(&QTimer::start));
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &mScreensChanged,
                     qOverload<>(&QTimer::start));
  }

  void CatchTerminationSignals() {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    mSignalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(mSignalNotifier.get(), &QSocketNotifier::activated, [] {
      char bytes[16];
      while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
      }
      Application->Terminate();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
  }

  QTimer mScreensChanged;
  bool mWatchingScreens = false;
  std::unique_ptr<QSocketNotifier> mSignalNotifier;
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
