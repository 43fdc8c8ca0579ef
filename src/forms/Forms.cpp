#include "Forms.h"

#include <algorithm>

#include "Backend.h"
#include "Exception.h"
#include "Menus.h"
#include "Placement.h"

namespace forms {

// Never destroyed: Run() frees the forms and the window system in order. A static object would
// be torn down by exit handlers too, after Qt's own globals, when the toolkit ends the process
// itself (a lost display connection, say).
TApplication* Application = new TApplication;

namespace {

std::vector<TBounds> AreasOf(const std::vector<backend::Monitor>& monitors) {
  std::vector<TBounds> areas;
  for (const backend::Monitor& monitor : monitors) areas.push_back(monitor.Bounds);
  return areas;
}

const backend::Monitor* MonitorNamed(const std::vector<backend::Monitor>& monitors,
                                     const std::string& name) {
  const auto found = std::find_if(monitors.begin(), monitors.end(),
                                  [&](const backend::Monitor& m) { return m.Name == name; });
  return found == monitors.end() ? nullptr : &*found;
}

}  // namespace

// ---- TForm ---------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), mPeer(backend::CreateFormPeer(*this)) {}

TForm::~TForm() {
  // Components go first: controls need the form's window while they are freed.
  DestroyComponents();
  mPeer.reset();
  if (Application->mMainForm == this) Application->mMainForm = nullptr;
}

void TForm::SetCaption(std::string caption) {
  mCaption = std::move(caption);
  if (mRealized) mPeer->ApplyProperties();
}

// The colour is the one property a full-screen form shows before it is realized.
void TForm::SetColor(TColor color) {
  if (color == mColor) return;
  mColor = color;
  if (mLoading) return;
  mPeer->ApplyColor();
  for (TControl* control : mControls)
    if (control->ParentColor()) control->Refresh();
}

void TForm::SetFont(const TFontDef& font) {
  mFont = font;
  if (mLoading) return;
  mDesign.Font = font;
  if (!mRealized) return;
  mPeer->ApplyProperties();
  for (TControl* control : mControls)
    if (control->ParentFont()) control->Refresh();
}

void TForm::EndLoad(int designPixelsPerInch, int designTextHeight) {
  mDesign = {designPixelsPerInch, designTextHeight, Left, Top, ClientWidth, ClientHeight, mFont};
  for (TControl* control : mControls) {
    control->mDesignBounds = control->mBounds;
    control->mDesignFontHeight = control->mFont.Height;
  }
  mLoading = false;
}

void TForm::Realize() {
  if (mRealized || mLoading) return;
  // A form comes up on the main form's monitor (a dialog is centred there), and is scaled for it.
  const std::vector<backend::Monitor> monitors = Application->Peer().Monitors();
  const TForm* main = Application->MainForm();
  const TBounds home =
      monitors.empty() ? TBounds{} : MonitorOf(main != this ? main : nullptr, monitors);
  ApplyScaling(mPeer->PixelsPerInch(home));
  // Everything the definition set reaches the window system once, now that it is complete.
  mRealized = true;
  mPeer->Realize(home);
  mPeer->ApplyProperties();
  mPeer->ApplyColor();
  for (TControl* control : mControls) control->Refresh();
}

// The design scaled to a screen: always from the definition's own values, so scaling again for
// another resolution accumulates no rounding.
Scaling TForm::ScalingFor(int pixelsPerInch) const {
  const backend::ApplicationPeer& app = Application->Peer();
  return ComputeScaling(mDesign.Font, mDesign.PixelsPerInch, mDesign.TextHeight, pixelsPerInch,
                        [&app](const TFontDef& font) { return app.TextHeight(font); });
}

void TForm::ApplyScaling(int pixelsPerInch) {
  const Scaling scaling = ScalingFor(pixelsPerInch);
  Left = scaling.Apply(mDesign.Left);
  Top = scaling.Apply(mDesign.Top);
  ClientWidth = scaling.Apply(mDesign.ClientWidth);
  ClientHeight = scaling.Apply(mDesign.ClientHeight);
  mFont = mDesign.Font;
  mFont.Height = scaling.FontHeight;
  for (TControl* control : mControls) {
    control->mBounds = scaling.Apply(control->mDesignBounds);
    control->mFont.Height = scaling.Apply(control->mDesignFontHeight);
  }
}

void TForm::DoPixelsPerInchChanged(int pixelsPerInch) {
  if (!mRealized) return;
  ApplyScaling(pixelsPerInch);
  mPeer->ApplyProperties();
  for (TControl* control : mControls) control->Refresh();
}

TSize TForm::ClientSizeFor(int pixelsPerInch) const {
  if (!mRealized) return {ClientWidth, ClientHeight};
  const Scaling scaling = ScalingFor(pixelsPerInch);
  return {scaling.Apply(mDesign.ClientWidth), scaling.Apply(mDesign.ClientHeight)};
}

void TForm::AfterConstruction() {
  Application->Dispatch(this, [this] {
    if (OnCreate) OnCreate(this);
  });
}

TFormKind TForm::Kind() const {
  return WindowState == wsMaximized ? TFormKind::FullScreen : TFormKind::Dialog;
}

bool TForm::Visible() const { return mPeer->Visible(); }

void TForm::Show() {
  if (Kind() == TFormKind::FullScreen) {
    CoverMonitor(Application->Peer().Monitors());
    return;
  }
  Realize();
  mPeer->Show();
}

// A full-screen form covers the monitor that holds the pointer. Where the platform does not tell
// the pointer's place, it names no monitor and the platform puts the form where it puts a new
// window, with the focus.
void TForm::CoverMonitor(const std::vector<backend::Monitor>& monitors) {
  mCovered.reset();
  const std::optional<TPoint> pointer = Application->Peer().PointerPosition();
  if (pointer && !monitors.empty()) {
    auto chosen = std::find_if(monitors.begin(), monitors.end(), [&](const backend::Monitor& m) {
      return m.Bounds.Contains(*pointer);
    });
    if (chosen == monitors.end())
      chosen = std::find_if(monitors.begin(), monitors.end(),
                            [](const backend::Monitor& m) { return m.Primary; });
    mCovered = chosen == monitors.end() ? monitors.front() : *chosen;
  }
  mPeer->ShowFullScreen(mCovered ? &*mCovered : nullptr);
}

// A full-screen form keeps covering its monitor whatever its size becomes, and covers another
// once it is gone; any other form is kept on the screen.
void TForm::DoMonitorsChanged(const std::vector<backend::Monitor>& monitors) {
  if (!Visible()) return;
  if (Kind() != TFormKind::FullScreen) {
    KeepOnScreen(monitors);
    return;
  }
  if (!mCovered) return;  // placed by the platform, which follows its outputs itself
  const backend::Monitor* same = MonitorNamed(monitors, mCovered->Name);
  if (!same) {
    CoverMonitor(monitors);
  } else if (same->Bounds != mCovered->Bounds) {
    mCovered = *same;
    mPeer->ShowFullScreen(&*mCovered);
  }
}

void TForm::Hide() { mPeer->Hide(); }

void TForm::Close() {
  if (mModal)
    SetModalResult(mrCancel);
  else if (Application->MainForm() == this)
    Application->Terminate();
  else
    Hide();
}

void TForm::SetModalResult(TModalResult result) {
  mModalResult = result;
  if (mModal && result != mrNone) mPeer->WakeModal();
}

// Shown modally, a form is owned by the main form: it stays above it and comes up on its
// monitor; when it closes, the main form has the keyboard again. Whatever menu was open closes,
// and a click under way on another form is cancelled.
TModalResult TForm::ShowModal() {
  if (mModal || Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  mModal = true;
  mModalResult = mrNone;
  TForm* const main = Application->MainForm();
  TForm* const owner = main != this ? main : nullptr;
  struct ModalScope {
    TForm& form;
    TForm* owner;
    ~ModalScope() {
      form.mCentringIn.reset();
      form.mPeer->EndModal();
      form.mModal = false;
      if (owner && owner->Visible()) owner->Peer().Activate();
    }
  };
  Application->Dispatch(this, [this] {
    if (OnShow) OnShow(this);
  });
  Realize();
  Application->Peer().CloseMenus();
  // The modal form takes the mouse: a press begun elsewhere is no longer a click when released.
  for (TComponent* component : Application->Components())
    if (auto* form = dynamic_cast<TForm*>(component)) form->mClickArmed = false;
  PlaceForShow(owner);
  ModalScope scope{*this, owner};
  mPeer->BeginModal(owner ? &owner->Peer() : nullptr);
  if (!ActiveControl()) MoveFocus(false);
  mPeer->RunModalLoop([this] { return mModalResult != mrNone || Application->Terminated(); });
  if (mModalResult == mrNone) mModalResult = mrCancel;
  return mModalResult;
}

// The first presentation centres the form on its owner's monitor; later ones keep wherever it
// was, moved by the user or not, as long as it is still on the screen.
void TForm::PlaceForShow(const TForm* owner) {
  const std::vector<backend::Monitor> monitors = Application->Peer().Monitors();
  if (monitors.empty()) return;
  if (mPlaced) {
    KeepOnScreen(monitors);
    return;
  }
  mPlaced = true;
  if (Position != poDesktopCenter) return;
  mCentringIn = MonitorOf(owner, monitors);
  CentreFrame();
}

void TForm::CentreFrame() {
  const TBounds frame = mPeer->FrameBounds();
  mPeer->MoveFrameTo(CentredIn(*mCentringIn, {frame.Width, frame.Height}));
}

// Some window managers tell a window's frame only once it is on the screen: the first
// placement is made again with the real frame, before anyone can have moved the window.
void TForm::DoFrameLearned() {
  if (!mCentringIn || !Visible()) return;
  CentreFrame();
  mCentringIn.reset();
}

// A form that no longer lies wholly on the monitors (the screen shrank, or its monitor went)
// moves the least it takes to lie on the one that holds most of it.
void TForm::KeepOnScreen(const std::vector<backend::Monitor>& monitors) {
  if (monitors.empty()) return;
  const std::vector<TBounds> areas = AreasOf(monitors);
  const TBounds frame = mPeer->FrameBounds();
  if (FullyInside(frame, areas)) return;
  const int index = MostOverlapped(frame, areas);
  const TBounds area = index >= 0 ? areas[static_cast<std::size_t>(index)]
                                  : MonitorOf(Application->MainForm(), monitors);
  mPeer->MoveFrameTo(MovedInside(frame, area));
}

// The monitor a form is on: the one it covers, else the one holding most of it; the primary
// monitor for no form at all.
TBounds TForm::MonitorOf(const TForm* form, const std::vector<backend::Monitor>& monitors) const {
  if (form && form->mCovered) {
    if (const backend::Monitor* covered = MonitorNamed(monitors, form->mCovered->Name))
      return covered->Bounds;
  }
  if (form && form != this && form->Visible()) {
    const std::vector<TBounds> areas = AreasOf(monitors);
    if (const int index = MostOverlapped(form->mPeer->FrameBounds(), areas); index >= 0)
      return areas[static_cast<std::size_t>(index)];
  }
  for (const backend::Monitor& monitor : monitors)
    if (monitor.Primary) return monitor.Bounds;
  return monitors.front().Bounds;
}

std::intptr_t TForm::Perform(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (Msg == WM_NEXTDLGCTL && LParam == 0) MoveFocus(WParam != 0);
  return 0;
}

TControl* TForm::ActiveControl() const {
  for (TControl* control : mControls)
    if (control->Focused()) return control;
  return nullptr;
}

// Focus moves along the focusable controls in tab order, wrapping at either end.
void TForm::MoveFocus(bool previous) {
  std::vector<TControl*> stops;
  for (TControl* control : mControls)
    if (control->CanFocus()) stops.push_back(control);
  if (stops.empty()) return;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
  const auto current = std::find(stops.begin(), stops.end(), ActiveControl());
  const std::ptrdiff_t count = std::ssize(stops);
  std::ptrdiff_t index = current == stops.end() ? (previous ? count - 1 : 0)
                                                : (current - stops.begin() + (previous ? -1 : 1));
  index = (index % count + count) % count;
  stops[static_cast<std::size_t>(index)]->SetFocus();
}

bool TForm::DoTabKey(bool previous) {
  const bool anyStop = std::any_of(mControls.begin(), mControls.end(),
                                   [](const TControl* c) { return c->CanFocus(); });
  if (anyStop) MoveFocus(previous);
  return anyStop;
}

// A click is a left press and release inside the client area. The second press of a double
// click arms nothing, so a double click clicks once; a release outside, or a lost capture, none.
void TForm::DoMouseDown(TMouseButton button, bool doubleClick) {
  if (button == TMouseButton::mbLeft) mClickArmed = !doubleClick;
}

void TForm::DoMouseUp(TMouseButton button, TPoint clientPos) {
  if (button != TMouseButton::mbLeft || !mClickArmed) return;
  mClickArmed = false;
  const TSize client = mPeer->ClientSize();
  if (TBounds{0, 0, client.Width, client.Height}.Contains(clientPos)) DoClick();
}

void TForm::DoMouseCaptureLost() { mClickArmed = false; }

void TForm::DoClick() {
  Application->Dispatch(this, [this] {
    if (OnClick) OnClick(this);
  });
  if (HideCursorOnClick && !mModal) {
    mPointerHidden = true;
    mPeer->SetPointerHidden(true);
  }
}

// Platforms repeat the last position when a window appears under a resting pointer: only a
// real move shows a hidden pointer again.
void TForm::DoMouseMove(TPoint clientPos) {
  const bool moved = clientPos != mLastPointer;
  mLastPointer = clientPos;
  if (moved) ShowPointer();
}

void TForm::ShowPointer() {
  if (!mPointerHidden) return;
  mPointerHidden = false;
  mPeer->SetPointerHidden(false);
}

// Once a modal form's result is set, or once it is hidden, the keyboard may still reach it for
// a moment before the system gives it back (mutter a few milliseconds later): such keys were
// meant for the main form beneath, and go there.
TForm* TForm::KeyTarget() {
  if ((mModal && mModalResult != mrNone) || !Visible()) {
    TForm* const main = Application->MainForm();
    if (main && main != this && main->Visible()) return main;
  }
  return this;
}

// A held key acts once: the handlers see its first press, never the keyboard's auto-repeat, so
// holding a key cannot flash the screen at the repeat rate. The Menu key and Shift+F10 ask for
// the menu, once per hold too.
bool TForm::DoKeyDown(Word key, TShiftState shift, bool autoRepeat) {
  if (TForm* const target = KeyTarget(); target != this)
    return target->DoKeyDown(key, shift, autoRepeat);
  const bool menuRequest =
      key == VK_APPS || (key == VK_F10 && (shift & (ssShift | ssCtrl | ssAlt)) == ssShift);
  if (autoRepeat) return menuRequest;
  Application->Dispatch(this, [&] {
    if (OnKeyDown) OnKeyDown(this, key, shift);
  });
  if (menuRequest) DoContextPopup({}, true);
  return menuRequest;
}

void TForm::DoKeyPress(char16_t key, bool autoRepeat) {
  if (TForm* const target = KeyTarget(); target != this) {
    target->DoKeyPress(key, autoRepeat);
    return;
  }
  if (autoRepeat) return;
  Application->Dispatch(this, [&] {
    if (OnKeyPress) OnKeyPress(this, key);
  });
}

// A right click opens the menu at the pointer; the keyboard's request at the client's corner.
void TForm::DoContextPopup(TPoint screenPos, bool fromKeyboard) {
  ShowPointer();
  if (!PopupMenu) return;
  const TPoint at = fromKeyboard ? mPeer->ClientOrigin() : screenPos;
  PopupMenu->Popup(at.X, at.Y);
}

void TForm::DoCloseRequest() {
  Application->Dispatch(this, [this] { Close(); });
}

// Once the main form is on the screen, the work its first frame did not need is done: the other
// forms' windows and every text measurement.
void TForm::DoShown() {
  if (mShown) return;
  mShown = true;
  if (Application->MainForm() == this)
    Application->Peer().CallWhenIdle([] { Application->RealizeForms(); });
}

// ---- TApplication --------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr), mPeer(backend::CreateApplicationPeer(*this)) {}

TApplication::~TApplication() {
  DestroyComponents();
  mPeer->Shutdown();
}

void TApplication::Initialize() {
  mTerminated = false;
  mPeer->Initialize();
}

void TApplication::SetTitle(std::string title) { mTitle = std::move(title); }

void TApplication::ShowMainForm() {
  if (mMainForm) mMainForm->Show();
}

void TApplication::RealizeForms() {
  for (TComponent* component : Components())
    if (auto* form = dynamic_cast<TForm*>(component)) Dispatch(form, [form] { form->Realize(); });
}

void TApplication::DoMonitorsChanged() {
  const std::vector<backend::Monitor> monitors = mPeer->Monitors();
  // Full-screen forms first: a dialog is kept on the screen they leave.
  for (const bool fullScreen : {true, false})
    for (TComponent* component : Components())
      if (auto* form = dynamic_cast<TForm*>(component);
          form && (form->Kind() == TFormKind::FullScreen) == fullScreen)
        form->DoMonitorsChanged(monitors);
}

void TApplication::Run() {
  if (!mTerminated) {
    ShowMainForm();
    mPeer->RunLoop();
  }
  DestroyComponents();
  mPeer->Shutdown();
}

void TApplication::Terminate() {
  mTerminated = true;
  mPeer->Quit();
  for (TComponent* component : Components())
    if (auto* form = dynamic_cast<TForm*>(component); form && form->Modal())
      form->Peer().WakeModal();
}

// The box is owned by the form the user is working in, the modal one if any, so it comes up
// above it with the keyboard.
void TApplication::HandleException(TObject* /*Sender*/, std::exception_ptr error) noexcept {
  try {
    TForm* owner = mMainForm && mMainForm->Visible() ? mMainForm : nullptr;
    for (TComponent* component : Components())
      if (auto* form = dynamic_cast<TForm*>(component); form && form->Modal()) owner = form;
    const std::string text = ReportText(CurrentExceptionMessage(error));
    mPeer->CloseMenus();
    mPeer->ShowErrorBox(owner ? &owner->Peer() : nullptr, mTitle, text);
  } catch (...) {
    // The report itself failed; there is nowhere left to report to.
  }
}

}  // namespace forms
