// Forms and the application object.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "Scaling.h"

namespace forms {

namespace backend {
class ApplicationPeer;
class FormPeer;
}  // namespace backend

class TPopupMenu;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  const std::string& Caption() const { return mCaption; }
  void SetCaption(std::string caption);
  TColor Color() const { return mColor; }
  void SetColor(TColor color);  // repaints the whole client area in the new colour
  const TFontDef& Font() const { return mFont; }
  void SetFont(const TFontDef& font);

  TBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState WindowState = wsNormal;
  TPosition Position = poDefaultPosOnly;
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::string Icon;  // resource name of the window's icon; empty: the application's
  // A pixel tester's nicety: after a click the pointer hides over the form until it moves.
  bool HideCursorOnClick = false;
  TPopupMenu* PopupMenu = nullptr;

  TNotifyEvent OnCreate;
  TNotifyEvent OnClick;
  TNotifyEvent OnShow;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  bool Visible() const;
  void Show();
  void Hide();
  // Ends a modal presentation with Cancel, ends the application for the main form, hides others.
  void Close();
  TModalResult ShowModal();
  TModalResult ModalResult() const { return mModalResult; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return mModal; }

  // Sends the form a window message; the form handles WM_NEXTDLGCTL itself.
  std::intptr_t Perform(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);

  const std::vector<TControl*>& Controls() const { return mControls; }
  TControl* ActiveControl() const;  // the control with the keyboard focus, if any

  // Runs OnCreate once construction has finished (the application's CreateForm calls it).
  void AfterConstruction();

  // While a definition loads, property changes are only recorded. EndLoad scales the whole to
  // this screen and hands it to the window system in one go.
  bool Loading() const { return mLoading; }
  void EndLoad(int designPixelsPerInch, int designTextHeight);
  const Scaling& LoadScaling() const { return mScaling; }

  // Entry points for the backend: each raises the form's own event through the dispatch.
  void DoClick();
  void DoKeyDown(Word key, TShiftState shift);
  void DoKeyPress(char16_t key);
  void DoContextPopup(TPoint screenPos, bool fromKeyboard);
  void DoCloseRequest();
  void DoPointerMoved();

  backend::FormPeer& Peer() const { return *mPeer; }

 private:
  friend class TControl;
  void PlaceOnFirstShow();
  void MoveFocus(bool previous);

  std::string mCaption;
  TColor mColor = clBtnFace;
  TFontDef mFont;
  TModalResult mModalResult = mrNone;
  bool mModal = false;
  bool mPlaced = false;
  bool mPointerHidden = false;
  bool mLoading = true;
  Scaling mScaling;
  std::vector<TControl*> mControls;
  std::unique_ptr<backend::FormPeer> mPeer;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  bool MainFormOnTaskBar = false;
  const std::string& Title() const { return mTitle; }
  void SetTitle(std::string title);

  // Creates a form owned by the application. The reference is set before the form's
  // constructor runs, so it is valid while the definition loads; the first form becomes
  // the main form; OnCreate runs once the constructor has finished.
  template <class F>
  void CreateForm(F*& Reference);

  TForm* MainForm() const { return mMainForm; }
  void ShowMainForm();
  // Shows the main form and dispatches messages until Terminate; then frees every form.
  void Run();
  void Terminate();
  bool Terminated() const { return mTerminated; }

  // The one dispatch point: every handler runs through here, and what it throws is reported.
  template <class Call>
  void Dispatch(TObject* Sender, Call&& call) noexcept;
  // The default exception report: a message box with an error icon and an OK button, captioned
  // with the title. The message loop goes on.
  void HandleException(TObject* Sender, std::exception_ptr error) noexcept;

  backend::ApplicationPeer& Peer() const { return *mPeer; }

 private:
  friend class TForm;
  std::string mTitle;
  TForm* mMainForm = nullptr;
  bool mTerminated = false;
  std::unique_ptr<backend::ApplicationPeer> mPeer;
};

extern TApplication* Application;

template <class F>
void TApplication::CreateForm(F*& Reference) {
  void* storage = ::operator new(sizeof(F));
  Reference = static_cast<F*>(storage);
  F* form = nullptr;
  try {
    form = ::new (storage) F(this);
  } catch (...) {
    Reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  Reference = form;
  if (!mMainForm) mMainForm = form;
  form->AfterConstruction();
}

template <class Call>
void TApplication::Dispatch(TObject* Sender, Call&& call) noexcept {
  try {
    call();
  } catch (...) {
    HandleException(Sender, std::current_exception());
  }
}

}  // namespace forms
