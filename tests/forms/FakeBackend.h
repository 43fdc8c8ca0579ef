// A window system of the test's own for the neutral form layer, with no display: it records what
// the layer asks of it (shown, full screen on which monitor, frame moved to, menu at, pointer
// hidden, modal begun and ended, ...) and lets a test feed the layer native events. Its message
// loops are real loops: they run the events the test scheduled, in order, until they are done.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/Backend.h"
#include "forms/Controls.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"

namespace fake {

using forms::backend::Monitor;

// What the window manager's frame adds around a client area.
struct Margins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The desktop the fake window system shows, and what happened on it.
struct Desktop {
  std::vector<Monitor> Monitors;
  std::optional<forms::TPoint> Pointer;  // none: the platform does not tell (Wayland)
  // Where the platform puts a full-screen window that names no monitor.
  std::size_t NewWindowMonitor = 0;
  int PixelsPerInch = 96;
  // The frame the platform gives a framed window before it has shown it: on some desktops it
  // knows the real one only once the window is on the screen.
  Margins FrameBeforeShown;
  int NextMenuChoice = -1;  // the entry the user picks in the next popup menu; -1: none
  std::deque<std::function<void()>> Events;  // native events, as the test scheduled them
  std::vector<std::string> Requests;         // what the neutral layer asked for, in order
  // What a real window system would have hung on or refused: each one fails the test.
  std::vector<std::string> Faults;
  bool QuitAsked = false;
};

Desktop& TheDesktop();
// A desktop of the given monitors with nothing on it, for the next test.
void ResetDesktop(std::vector<Monitor> monitors);

// Schedules a native event; the running loop (RunModalLoop, RunLoop or RunEvents) runs it.
void Schedule(std::function<void()> event);
// Runs the scheduled events until none is left, as the message loop would between two inputs.
void RunEvents();
// The monitors change, and the platform says so once its messages about it are handled.
void ChangeMonitors(std::vector<Monitor> monitors);

class FakeFormPeer final : public forms::backend::FormPeer {
 public:
  explicit FakeFormPeer(forms::TForm& form) : mForm(form) {}

  void Realize(forms::TBounds home) override;
  void ApplyProperties() override;
  void ApplyColor() override {}
  int PixelsPerInch(forms::TBounds home) const override;
  void Show() override;
  void ShowFullScreen(const Monitor* monitor) override;
  void Hide() override;
  bool Visible() const override { return IsVisible; }
  forms::TBounds FrameBounds() const override;
  void MoveFrameTo(forms::TPoint topLeft) override;
  forms::TPoint ClientOrigin() const override;
  forms::TSize ClientSize() const override { return Client; }
  void BeginModal(forms::backend::FormPeer* owner) override;
  void RunModalLoop(const std::function<bool()>& done) override;
  void WakeModal() override { ++mWakes; }
  void EndModal() override;
  void Activate() override;
  int PopupMenu(forms::TPopupMenu& menu, forms::TPoint screenPos) override;
  void SetPointerHidden(bool hidden) override;

  // The window manager tells the window's real frame once it is on the screen.
  void LearnFrame(Margins frame);
  std::string FormName() const { return mForm.Name; }

  // The window as the fake window system shows it.
  bool IsRealized = false;
  bool IsVisible = false;
  bool Enabled = true;            // a modal window over it disables it
  std::optional<Monitor> Covers;  // the monitor it covers full screen, if it does
  forms::TPoint FrameAt;          // its frame's top-left corner on the desktop
  forms::TSize Client;
  Margins Frame;
  bool PointerHidden = false;
  std::vector<forms::TPoint> Menus;  // where each popup menu came up
  forms::TControl* Focus = nullptr;

 private:
  forms::TForm& mForm;
  int mWakes = 0;
  std::vector<FakeFormPeer*> mDisabled;
};

class FakeControlPeer final : public forms::backend::ControlPeer {
 public:
  explicit FakeControlPeer(forms::TControl& control) : mControl(control) {}
  void ApplyProperties() override {}
  forms::TSize TextExtent() const override;
  void SetFocus() override;
  bool Focused() const override;

 private:
  forms::TControl& mControl;
};

class FakeTimerPeer final : public forms::backend::TimerPeer {
 public:
  explicit FakeTimerPeer(forms::TTimer& timer);
  ~FakeTimerPeer() override;
  bool Start(unsigned interval) override;
  void Stop() override { Interval.reset(); }
  // The interval has passed: the timer's message comes, if the timer runs.
  void Fire();
  std::optional<unsigned> Interval;  // set while the timer runs

 private:
  forms::TTimer& mTimer;
};

FakeFormPeer& PeerOf(const forms::TForm& form);
FakeTimerPeer& PeerOf(const forms::TTimer& timer);

}  // namespace fake
