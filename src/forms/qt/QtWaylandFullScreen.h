// Full screen on Wayland, on the output the compositor chooses.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QEventLoop;
class QWindow;
struct wl_surface;

namespace forms::qt {

// Calls back once the compositor has answered every request sent before it: two round trips,
// so that a configure it scheduled for later in its own loop (sway, weston, kwin) has come too.
// Called from Qt's event loop after whatever Qt queued on those events (a configure it applies
// later), so the window's state is the compositor's latest word by then.
void AfterCompositorAnswers(QObject* context, std::function<void()> answered);

// Asks for full screen for a window that has just been shown, with no output named, so that the
// compositor puts it where it puts a new window: sway on the output with the focus, kwin on the
// one with the pointer. Qt always names one, the window's first screen.
//
// The request follows Qt's first commit of the window, which a compositor may answer first as
// for an ordinary window (kwin 5.27 and weston 10 on a loaded machine): the window's first frame
// waits until the compositor has answered the request itself. Some compositors (sway 1.7 and
// 1.10) grant full screen only once the window has shown a frame: their answer is an ordinary
// configure, and the frame goes out at once.
//
// mutter (GNOME 43, 48) is asked only once the window has shown one ordinary frame: asked before,
// it puts the window on the first monitor wherever the user is, while it puts a new ordinary
// window on the monitor with the pointer and keeps it there once it goes full screen.
class FullScreenRequest final : public QObject {
  // Something that happens once: the calls waiting for it run then, later ones at once.
  class Milestone {
   public:
    bool Reached() const { return mReached; }
    void Reach();
    void Then(std::function<void()> call);

   private:
    bool mReached = false;
    std::vector<std::function<void()>> mWaiting;
  };

 public:
  // Lives as long as the window; none where no request could be made (not on Wayland).
  static FullScreenRequest* Ask(QWindow* window);

  // Whether the window may show its first frame: it is full screen, or the compositor has
  // answered without making it so.
  bool MayShowFirstFrame() const { return mAnswered.Reached(); }
  void WhenMayShowFirstFrame(std::function<void()> call) { mAnswered.Then(std::move(call)); }
  // Tells that the window's first frame is on its way to the compositor.
  void FirstFrameShown();
  void WhenFirstFrameShown(std::function<void()> call) { mFrameShown.Then(std::move(call)); }
  // Once the compositor has decided, as for WaitUntilSettled, without waiting here.
  void WhenSettled(std::function<void()> call) { mSettled.Then(std::move(call)); }

  // Until the compositor has decided: it made the window full screen, or it has seen the
  // window's first frame and the request and still not. A dialog shown before then may be
  // stacked under the window once it does go full screen (weston). Takes no input meanwhile.
  void WaitUntilSettled();

 private:
  explicit FullScreenRequest(QWindow* window);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SendRequest();
  void AskOnceShown(wl_surface* surface);
  void Answered();
  void Settled();
  bool FullScreen() const;

  QPointer<QWindow> mWindow;
  Milestone mAnswered;
  Milestone mFrameShown;
  Milestone mSettled;
  QEventLoop* mWaiting = nullptr;
};

}  // namespace forms::qt
