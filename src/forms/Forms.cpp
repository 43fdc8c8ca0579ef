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
  if (!mLoading) mPeer->ApplyProperties();
}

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
  mPeer->ApplyProperties();
  for (TControl* control : mControls)
    if (control->ParentFont()) control->Refresh();
}

void TForm::EndLoad(int designPixelsPerInch, int designTextHeight) {
  backend::ApplicationPeer& app = Application->Peer();
  mScaling = ComputeScaling(mFont, designPixelsPerInch, designTextHeight, app.ScreenPixelsPerInch(),
                            [&app](const TFontDef& font) { return app.TextHeight(font); });
  TFontDef font = mFont;
  font.Height = mScaling.FontHeight;
  if (mScaling.Scales()) {
    Left = mScaling.Apply(Left);
    Top = mScaling.Apply(Top);
    ClientWidth = mScaling.Apply(ClientWidth);
    ClientHeight = mScaling.Apply(ClientHeight);
    for (TControl* control : mControls) {
      if (!control->ParentFont()) {
        TFontDef own = control->Font();
        own.Height = mScaling.Apply(own.Height);
        control->SetFont(own);
      }
      control->SetBounds(mScaling.Apply(control->Bounds()));
    }
  }
  mFont = font;
  // Everything the definition set reaches the window system once, now that it is complete.
  mLoading = false;
  mPeer->ApplyProperties();
  mPeer->ApplyColor();
  for (TControl* control : mControls) control->Refresh();
}

void TForm::AfterConstruction() {
  Application->Dispatch(this, [this] {
    if (OnCreate) OnCreate(this);
  });
}

bool TForm::Visible() const { return mPeer->Visible(); }

void TForm::Show() { mPeer->Show(); }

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

TModalResult TForm::ShowModal() {
  if (mModal || Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  mModal = true;
  mModalResult = mrNone;
  struct ModalScope {
    TForm& form;
    ~ModalScope() {
      form.mPeer->EndModal();
      form.mModal = false;
    }
  };
  Application->Dispatch(this, [this] {
    if (OnShow) OnShow(this);
  });
  PlaceOnFirstShow();
  ModalScope scope{*this};
  mPeer->BeginModal();
  if (!ActiveControl()) MoveFocus(false);
  mPeer->RunModalLoop([this] { return mModalResult != mrNone || Application->Terminated(); });
  if (mModalResult == mrNone) mModalResult = mrCancel;
  return mModalResult;
}

// Centred on the desktop spanning all monitors, the first time only; later presentations keep
// wherever the form was, moved by the user or not.
void TForm::PlaceOnFirstShow() {
  if (mPlaced) return;
  mPlaced = true;
  if (Position != poDesktopCenter && Position != poScreenCenter) return;
  const TBounds frame = mPeer->FrameBounds();
  mPeer->MoveFrameTo(
      DesktopCentre(Application->Peer().DesktopBounds(), {frame.Width, frame.Height}));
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

void TForm::DoClick() {
  Application->Dispatch(this, [this] {
    if (OnClick) OnClick(this);
  });
  if (HideCursorOnClick && !mModal) {
    mPointerHidden = true;
    mPeer->SetPointerHidden(true);
  }
}

void TForm::DoPointerMoved() {
  if (!mPointerHidden) return;
  mPointerHidden = false;
  mPeer->SetPointerHidden(false);
}

void TForm::DoKeyDown(Word key, TShiftState shift) {
  Application->Dispatch(this, [&] {
    if (OnKeyDown) OnKeyDown(this, key, shift);
  });
}

void TForm::DoKeyPress(char16_t key) {
  Application->Dispatch(this, [&] {
    if (OnKeyPress) OnKeyPress(this, key);
  });
}

// A right click opens the menu at the pointer; the keyboard's request at the client's corner.
void TForm::DoContextPopup(TPoint screenPos, bool fromKeyboard) {
  DoPointerMoved();
  if (!PopupMenu) return;
  const TPoint at = fromKeyboard ? mPeer->ClientOrigin() : screenPos;
  PopupMenu->Popup(at.X, at.Y);
}

void TForm::DoCloseRequest() {
  Application->Dispatch(this, [this] { Close(); });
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

void TApplication::SetTitle(std::string title) {
  mTitle = std::move(title);
  mPeer->SetTitle(mTitle);
}

void TApplication::ShowMainForm() {
  if (mMainForm) mMainForm->Show();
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

void TApplication::HandleException(TObject* /*Sender*/, std::exception_ptr error) noexcept {
  try {
    mPeer->ShowErrorBox(mTitle, ReportText(CurrentExceptionMessage(error)));
  } catch (...) {
    // The report itself failed; there is nowhere left to report to.
  }
}

}  // namespace forms
