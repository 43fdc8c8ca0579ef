/*
 * Plays the platform beneath the neutral form layer, from one shared desktop that holds the
 * monitors, a queue of events and two logs. The layer gets its peers from the factories at the
 * end; their calls change plain fields and mostly log a request, while misuse logs a fault and
 * lets the test go on. Events run only inside a loop, one at a time from the front, so a test
 * schedules them before it starts the call that loops. The desktop is to be reset before a test
 * makes its forms, because the reset replaces all its state.
 */
#include "FakeBackend.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "forms/Menus.h"

namespace fake {

namespace {

void Request(std::string request) { TheDesktop().Requests.push_back(std::move(request)); }
void Fault(std::string fault) { TheDesktop().Faults.push_back(std::move(fault)); }

std::string At(forms::TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Needs a queue that is not empty. The event is moved out and popped before it runs, because it
// may start a modal loop that takes events from the same queue and must not meet this one again.
void RunNextEvent() {
  std::function<void()> event = std::move(TheDesktop().Events.front());
  TheDesktop().Events.pop_front();
  event();
}

// Finds the live peer of a timer by the timer's address. The map owns nothing: peers enter and
// remove themselves, and ResetDesktop leaves it alone.
std::map<const forms::TTimer*, FakeTimerPeer*>& Timers() {
  static std::map<const forms::TTimer*, FakeTimerPeer*> timers;
  return timers;
}

class FakeApplicationPeer final : public forms::backend::ApplicationPeer {
 public:
  // Clears a quit left from an earlier run, which would otherwise end the next RunLoop before its
  // first event.
  void Initialize() override { TheDesktop().QuitAsked = false; }

  void RunLoop() override {
    while (!TheDesktop().QuitAsked) {
      // No event can arrive from outside, so an empty queue would mean waiting for ever. The fault
      // and the return let the test end and fail instead.
      if (TheDesktop().Events.empty()) {
        Fault("the message loop ran out of events before it was asked to quit");
        return;
      }
      RunNextEvent();
    }
  }

  // Only sets the flag: the event now running finishes, and those behind it stay in the queue.
  void Quit() override { TheDesktop().QuitAsked = true; }
  // Idle work joins the back of the queue, behind the events already there.
  void CallWhenIdle(std::function<void()> call) override { Schedule(std::move(call)); }
  void CloseMenus() override { Request("close menus"); }

  void ShowErrorBox(forms::backend::FormPeer* owner, const std::string& caption,
                    const std::string& text) override {
    // The cast holds because CreateFormPeer below makes no other kind of form peer.
    const std::string over = owner ? static_cast<FakeFormPeer*>(owner)->FormName() : "nothing";
    Request("error box over " + over + " \"" + caption + "\": " + text);
  }

  std::vector<Monitor> Monitors() const override { return TheDesktop().Monitors; }
  std::optional<forms::TPoint> PointerPosition() const override { return TheDesktop().Pointer; }

  // A face whose text is a sixth taller than its characters, as Tahoma's is near 11 px.
  int TextHeight(const forms::TFontDef& font) const override {
    const int characters = std::abs(font.Height);
    // A negative height gives the characters alone, so the extra is added, rounded to the nearest
    // pixel: -11 gives 11 + (22 + 5) / 11 = 13. A positive height is the whole text height already
    // and is returned as it is.
    return font.Height < 0 ? characters + (characters * 2 + 5) / 11 : characters;
  }

  forms::Rgb SystemColor(int /*index*/) const override { return {0xF0, 0xF0, 0xF0}; }
  void Shutdown() override {}
};

}  // namespace

Desktop& TheDesktop() {
  static Desktop desktop;
  return desktop;
}

void ResetDesktop(std::vector<Monitor> monitors) {
  TheDesktop() = Desktop{};
  TheDesktop().Monitors = std::move(monitors);
}

void Schedule(std::function<void()> event) { TheDesktop().Events.push_back(std::move(event)); }

// Events that schedule further ones prolong the run, and QuitAsked is not looked at.
void RunEvents() {
  while (!TheDesktop().Events.empty()) RunNextEvent();
}

void ChangeMonitors(std::vector<Monitor> monitors) {
  // Stored before the layer is told, so that it finds the new list when it asks for the monitors.
  TheDesktop().Monitors = std::move(monitors);
  forms::Application->DoMonitorsChanged();
}

// ---- forms -----------------------------------------------------------------------------------

void FakeFormPeer::Realize(forms::TBounds home) {
  if (IsRealized) return;
  IsRealized = true;
  Request("realize " + FormName());
  if (IsVisible) return;  // a full-screen form shows before its window is complete
  // The form's Left and Top count from the corner of home: with home at 1920,0 and Left at 10, the
  // frame starts at 1930.
  FrameAt = {home.Left + mForm.Left, home.Top + mForm.Top};
  if (mForm.BorderStyle != forms::bsNone) Frame = TheDesktop().FrameBeforeShown;
}

void FakeFormPeer::ApplyProperties() {
  // While the window covers a monitor its client area has that monitor's size, which the form's
  // own size must not replace.
  if (!Covers) Client = {mForm.ClientWidth, mForm.ClientHeight};
}

int FakeFormPeer::PixelsPerInch(forms::TBounds /*home*/) const {
  return TheDesktop().PixelsPerInch;
}

void FakeFormPeer::Show() {
  if (!IsRealized) Fault("show " + FormName() + " before its window was made");
  IsVisible = true;
  Request("show " + FormName() + " at " + At(FrameAt));
}

// A given monitor wins; otherwise the desktop's NewWindowMonitor chooses. If that index is past
// the end of the list, a fault is logged and the window stays as it was. Covers keeps a copy, so
// it still describes the old monitor after the list changes, until the next call.
void FakeFormPeer::ShowFullScreen(const Monitor* monitor) {
  const std::vector<Monitor>& monitors = TheDesktop().Monitors;
  if (monitor) {
    Covers = *monitor;
  } else if (TheDesktop().NewWindowMonitor < monitors.size()) {
    Covers = monitors[TheDesktop().NewWindowMonitor];
  } else {
    Fault("full screen for " + FormName() + " with no monitor to put it on");
    return;
  }
  IsVisible = true;
  Frame = {};
  FrameAt = {Covers->Bounds.Left, Covers->Bounds.Top};
  Client = {Covers->Bounds.Width, Covers->Bounds.Height};
  Request("full screen " + FormName() + " on " +
          (monitor ? monitor->Name : "the platform's choice"));
}

void FakeFormPeer::Hide() {
  IsVisible = false;
  Request("hide " + FormName());
}

forms::TBounds FakeFormPeer::FrameBounds() const {
  // A client area of 400x300 with margins of 3, 26, 3 and 3 gives a frame of 406x329.
  return {FrameAt.X, FrameAt.Y, Frame.Left + Client.Width + Frame.Right,
          Frame.Top + Client.Height + Frame.Bottom};
}

void FakeFormPeer::MoveFrameTo(forms::TPoint topLeft) {
  FrameAt = topLeft;
  Request("move " + FormName() + " to " + At(topLeft));
}

forms::TPoint FakeFormPeer::ClientOrigin() const {
  return {FrameAt.X + Frame.Left, FrameAt.Y + Frame.Top};
}

void FakeFormPeer::BeginModal(forms::backend::FormPeer* owner) {
  if (!IsRealized) Fault("modal " + FormName() + " before its window was made");
  for (forms::TComponent* component : forms::Application->Components()) {
    auto* form = dynamic_cast<forms::TForm*>(component);
    // Components that are not forms give null here and are skipped, as is the modal form itself.
    if (!form || &form->Peer() == this) continue;
    FakeFormPeer& other = PeerOf(*form);
    // Only forms still enabled are disabled and remembered. A second dialog above this one
    // therefore does not enable, on closing, what this one had disabled.
    if (other.Enabled) {
      other.Enabled = false;
      mDisabled.push_back(&other);
    }
  }
  IsVisible = true;
  const std::string ownerName = owner ? static_cast<FakeFormPeer*>(owner)->FormName() : "nothing";
  Request("modal " + FormName() + " over " + ownerName);
}

// A loop as the platforms run one: it sleeps until a message comes, handles it, and looks at
// done() again when it was woken for that. A result set without a wake would leave a real loop
// asleep, so that counts as a fault here.
void FakeFormPeer::RunModalLoop(const std::function<bool()>& done) {
  // done() is asked before each event, so a result that is already set runs none, and events left
  // over wait for the next loop.
  while (!done()) {
    if (TheDesktop().Events.empty()) {
      Fault(FormName() + "'s modal loop ran out of events before it was done");
      return;
    }
    // Noted before the event runs: if the event makes done() true and the count has not changed,
    // WakeModal was not called during it.
    const int wakes = mWakes;
    RunNextEvent();
    if (done() && mWakes == wakes)
      Fault(FormName() + "'s modal loop was done with no wake: a real one would sleep on");
  }
}

void FakeFormPeer::EndModal() {
  for (FakeFormPeer* other : mDisabled) other->Enabled = true;
  mDisabled.clear();
  IsVisible = false;
  Request("end modal " + FormName());
}

void FakeFormPeer::Activate() { Request("activate " + FormName()); }

int FakeFormPeer::PopupMenu(forms::TPopupMenu& menu, forms::TPoint screenPos) {
  Menus.push_back(screenPos);
  Request("menu " + menu.Name + " at " + At(screenPos));
  // The choice serves one menu. It is put back to -1, so a later menu picks nothing unless the
  // test sets it again.
  return std::exchange(TheDesktop().NextMenuChoice, -1);
}

void FakeFormPeer::SetPointerHidden(bool hidden) {
  PointerHidden = hidden;
  Request(std::string(hidden ? "hide" : "show") + " the pointer over " + FormName());
}

void FakeFormPeer::LearnFrame(Margins frame) {
  // The margins are stored before the layer is told, so that FrameBounds already answers with
  // them.
  Frame = frame;
  mForm.DoFrameLearned();
}

// ---- controls and timers ---------------------------------------------------------------------

forms::TSize FakeControlPeer::TextExtent() const {
  return {static_cast<int>(mControl.Caption().size()) * 7, 13};
}

void FakeControlPeer::SetFocus() {
  FakeFormPeer& form = PeerOf(*mControl.Parent());
  // Before the form's window is made, a request for the focus has no effect.
  if (form.IsRealized) form.Focus = &mControl;
}

bool FakeControlPeer::Focused() const { return PeerOf(*mControl.Parent()).Focus == &mControl; }

// A timer does not tell its peer: the fake finds it by the timer, for as long as the peer lives.
FakeTimerPeer::FakeTimerPeer(forms::TTimer& timer) : mTimer(timer) { Timers()[&timer] = this; }

// Without this, a later timer at the same address could be looked up and lead to a destroyed peer.
FakeTimerPeer::~FakeTimerPeer() { Timers().erase(&mTimer); }

bool FakeTimerPeer::Start(unsigned interval) {
  Interval = interval;
  return true;
}

void FakeTimerPeer::Fire() {
  // Tests whether Interval is set, not its value, so a timer started with 0 counts as running.
  if (!Interval) {
    Fault("a stopped timer fired");
    return;
  }
  mTimer.DoTimer();
}

FakeFormPeer& PeerOf(const forms::TForm& form) { return static_cast<FakeFormPeer&>(form.Peer()); }

// at() throws std::out_of_range for a timer that has no live peer.
FakeTimerPeer& PeerOf(const forms::TTimer& timer) { return *Timers().at(&timer); }

}  // namespace fake

// The factories the neutral layer makes its peers with: this test's backend.
namespace forms::backend {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& /*application*/) {
  return std::make_unique<fake::FakeApplicationPeer>();
}

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
  return std::make_unique<fake::FakeFormPeer>(form);
}

std::unique_ptr<ControlPeer> CreateControlPeer(TControl& control) {
  return std::make_unique<fake::FakeControlPeer>(control);
}

// Win32Timer.cpp defines this same function, so a program can link only one of the two backends.
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<fake::FakeTimerPeer>(timer);
}

}  // namespace forms::backend
