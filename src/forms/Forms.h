// Forms and the application object.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Backend.h"
#include "Classes.h"
#include "Controls.h"
#include "Scaling.h"

namespace forms {

class TPopupMenu;

// What a form is to the window manager and to assistive technology.
enum class TFormKind {
  Dialog,      // a frame of its own, placed on the desktop
  FullScreen,  // covers a whole monitor
};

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
  TPosition Position = poDefault;
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::string Icon;  // resource name of the window's icon (see Identity.h); empty: the program's
  // A pixel tester's nicety: after a click the pointer hides over the form until it moves.
  bool HideCursorOnClick = false;
  TPopupMenu* PopupMenu = nullptr;

  TNotifyEvent OnCreate;
  TNotifyEvent OnClick;
  TNotifyEvent OnShow;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  TFormKind Kind() const;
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
  bool PointerHidden() const { return mPointerHidden; }

  // Runs OnCreate once construction has finished (the application's CreateForm calls it).
  void AfterConstruction();

  // While a definition loads, property changes are only recorded; EndLoad keeps the definition's
  // values as its design. Realize scales the design to this screen, measuring every text, and
  // hands the whole to the window system in one go. It runs when the form is first shown or in
  // the first idle moment after the main form is on the screen, whichever comes first: a
  // full-screen form without text needs none of it to show.
  void EndLoad(int designPixelsPerInch, int designTextHeight);
  bool Realized() const { return mRealized; }
  void Realize();

  // Entry points for the backend: native events in, the form's own events out through the
  // application's dispatch.
  void DoMouseDown(TMouseButton button, bool doubleClick);
  void DoMouseUp(TMouseButton button, TPoint clientPos);
  void DoMouseMove(TPoint clientPos);
  void DoMouseCaptureLost();
  // True when the key was the keyboard's request for the menu, which the form has answered.
  bool DoKeyDown(Word key, TShiftState shift, bool autoRepeat);
  void DoKeyPress(char16_t key, bool autoRepeat);
  // Tab and Shift+Tab: false when the form has no control to take the focus.
  bool DoTabKey(bool previous);
  void DoContextPopup(TPoint screenPos, bool fromKeyboard);
  void DoCloseRequest();
  void DoShown();  // the window has appeared on the screen
  void DoPixelsPerInchChanged(int pixelsPerInch);
  // The client size DoPixelsPerInchChanged would give, for a platform that sizes the window for
  // a new resolution before it reports the change.
  TSize ClientSizeFor(int pixelsPerInch) const;
  void DoMonitorsChanged(const std::vector<backend::Monitor>& monitors);
  // The window's frame turned out other than the platform thought when the form was placed.
  void DoFrameLearned();

  backend::FormPeer& Peer() const { return *mPeer; }

 private:
  friend class TControl;
  struct Design {  // what the definition gave, recorded by EndLoad
    int PixelsPerInch = 0;
    int TextHeight = 0;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFontDef Font;
  };

  void DoClick();
  Scaling ScalingFor(int pixelsPerInch) const;
  void ApplyScaling(int pixelsPerInch);
  void CoverMonitor(const std::vector<backend::Monitor>& monitors);
  void PlaceForShow(const TForm* owner);
  void CentreFrame();
  void KeepOnScreen(const std::vector<backend::Monitor>& monitors);
  TForm* KeyTarget();
  TBounds MonitorOf(const TForm* form, const std::vector<backend::Monitor>& monitors) const;
  void ShowPointer();
  void MoveFocus(bool previous);

  std::string mCaption;
  TColor mColor = clBtnFace;
  TFontDef mFont;
  TModalResult mModalResult = mrNone;
  bool mModal = false;
  bool mPlaced = false;
  std::optional<TBounds> mCentringIn;  // the monitor area of a first placement not yet final
  bool mShown = false;
  bool mClickArmed = false;
  bool mPointerHidden = false;
  TPoint mLastPointer{-1, -1};
  std::optional<backend::Monitor> mCovered;  // the monitor a full-screen form covers, if named
  bool mLoading = true;
  bool mRealized = false;
  Design mDesign;
  std::vector<TControl*> mControls;
  std::unique_ptr<backend::FormPeer> mPeer;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  // The start-up sequence asks for it by name; the main form has a taskbar button of its own
  // on every platform the library serves, set or not.
  bool MainFormOnTaskBar = false;
  const std::string& Title() const { return mTitle; }
  void SetTitle(std::string title);

  // Creates a form owned by the application; the first form becomes the main form; OnCreate
  // runs once the constructor has finished. The reference holds the form's address before its
  // constructor runs, so that the form is known by it from the start. Reading the form through
  // a pointer made before its construction began would give unspecified values, so LoadForm sets
  // the reference again from the constructor's own object before it loads the definition: the
  // definition's handlers and anything they call may use the reference from then on.
  template <class F>
  void CreateForm(F*& Reference);
  // Called by LoadForm with the form whose constructor is running.
  void FormLoading(void* form) {
    if (mFormLoading) std::exchange(mFormLoading, nullptr)(form);
  }

  TForm* MainForm() const { return mMainForm; }
  void ShowMainForm();
  // Realizes every form not realized yet (see TForm::Realize).
  void RealizeForms();
  // Shows the main form and dispatches messages until Terminate; then frees every form.
  void Run();
  void Terminate();
  bool Terminated() const { return mTerminated; }

  // The one dispatch point: every handler runs through here, and what it throws is reported.
  template <class Call>
  void Dispatch(TObject* Sender, Call&& call) noexcept;
  // The default exception report: a message box with an error icon and an OK button, captioned
  // with the title, above the form the user is working in. The message loop goes on.
  void HandleException(TObject* Sender, std::exception_ptr error) noexcept;

  // Entry point for the backend: monitors were added, removed or changed size.
  void DoMonitorsChanged();

  backend::ApplicationPeer& Peer() const { return *mPeer; }

 private:
  friend class TForm;
  std::string mTitle;
  TForm* mMainForm = nullptr;
  bool mTerminated = false;
  std::function<void(void*)> mFormLoading;  // points CreateForm's reference at the form
  std::unique_ptr<backend::ApplicationPeer> mPeer;
};

extern TApplication* Application;

template <class F>
void TApplication::CreateForm(F*& Reference) {
  void* storage = ::operator new(sizeof(F));
  Reference = static_cast<F*>(storage);
  mFormLoading = [&Reference](void* loading) { Reference = static_cast<F*>(loading); };
  F* form = nullptr;
  try {
    form = ::new (storage) F(this);
  } catch (...) {
    mFormLoading = nullptr;
    Reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  mFormLoading = nullptr;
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
