#include "QtWaylandFullScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <utility>

#include <wayland-client.h>

#include "QtWaylandGlobals.h"
#include "xdg-shell-client-protocol.h"

namespace forms::qt {

namespace {

// One wl_display.sync after another: the compositor answers a sync as it reads it, and sends
// what it scheduled for later (a configure) before it reads the next one.
struct RoundTrips {
  int left;
  QPointer<QObject> context;
  std::function<void()> answered;

  static void Start(RoundTrips* trips, wl_display* display) {
    static const wl_callback_listener listener = {Done};
    wl_callback_add_listener(wl_display_sync(display), &listener, trips);
    wl_display_flush(display);
  }

  static void Done(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
    auto* trips = static_cast<RoundTrips*>(data);
    wl_callback_destroy(callback);
    wl_display* display = WaylandDisplay();
    if (--trips->left > 0 && display) {
      Start(trips, display);
      return;
    }
    // Queued behind what Qt queued on the same events: Qt applies a configure later in its loop.
    if (trips->context)
      QMetaObject::invokeMethod(trips->context, std::move(trips->answered), Qt::QueuedConnection);
    delete trips;
  }
};

}  // namespace

void AfterCompositorAnswers(QObject* context, std::function<void()> answered) {
  wl_display* display = WaylandDisplay();
  if (!display) return;
  RoundTrips::Start(new RoundTrips{2, context, std::move(answered)}, display);
}

FullScreenRequest* FullScreenRequest::Ask(QWindow* window) {
  if (!window || !WaylandResource("xdg_toplevel", window)) return nullptr;
  auto* request = new FullScreenRequest(window);
  auto* surface = static_cast<wl_surface*>(WaylandResource("surface", window));
  if (Compositor().gtkShell && surface) {
    request->AskOnceShown(surface);
  } else {
    request->SendRequest();
    AfterCompositorAnswers(request, [request] { request->Answered(); });
  }
  return request;
}

FullScreenRequest::FullScreenRequest(QWindow* window) : QObject(window), mWindow(window) {
  window->installEventFilter(this);
}

void FullScreenRequest::SendRequest() {
  auto* toplevel = static_cast<xdg_toplevel*>(WaylandResource("xdg_toplevel", mWindow));
  wl_display* display = WaylandDisplay();
  if (!toplevel || !display) return;
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  wl_display_flush(display);
}

// The frame callback goes with the commit of the window's first frame, the next one.
void FullScreenRequest::AskOnceShown(wl_surface* surface) {
  mAnswered.Reach();
  static const wl_callback_listener listener = {
      [](void* data, wl_callback* callback, std::uint32_t /*time*/) {
        wl_callback_destroy(callback);
        auto* request = static_cast<QPointer<FullScreenRequest>*>(data);
        if (FullScreenRequest* alive = *request) {
          alive->SendRequest();
          AfterCompositorAnswers(alive, [alive] { alive->Settled(); });
        }
        delete request;
      }};
  wl_callback_add_listener(wl_surface_frame(surface), &listener,
                           new QPointer<FullScreenRequest>(this));
}

void FullScreenRequest::Milestone::Reach() {
  if (mReached) return;
  mReached = true;
  for (const std::function<void()>& call : std::exchange(mWaiting, {})) call();
}

void FullScreenRequest::Milestone::Then(std::function<void()> call) {
  if (mReached)
    call();
  else
    mWaiting.push_back(std::move(call));
}

void FullScreenRequest::FirstFrameShown() {
  if (mFrameShown.Reached()) return;
  if (!Compositor().gtkShell) AfterCompositorAnswers(this, [this] { Settled(); });
  mFrameShown.Reach();
}

void FullScreenRequest::Answered() { mAnswered.Reach(); }

void FullScreenRequest::Settled() {
  if (mWaiting) mWaiting->quit();
  mSettled.Reach();
}

bool FullScreenRequest::FullScreen() const {
  return mWindow && (mWindow->windowStates() & Qt::WindowFullScreen);
}

bool FullScreenRequest::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && FullScreen()) {
    Answered();
    Settled();
  } else if (event->type() == QEvent::Hide) {
    Settled();  // nothing more to wait for
  }
  return false;
}

// The compositor answers round trips whatever it decides; the guard is for one that stopped
// drawing the window altogether (mutter sends no frame callback then), so the program goes on.
void FullScreenRequest::WaitUntilSettled() {
  constexpr int kGuardMs = 10000;
  if (mSettled.Reached() || FullScreen() || mWaiting) return;
  QEventLoop loop;
  mWaiting = &loop;
  QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  mWaiting = nullptr;
  // Where the window ended up comes with the frame that follows.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace forms::qt
