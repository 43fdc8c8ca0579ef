// Controls placed on a form: labels, the bevel and the push button.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"

namespace forms {

class TForm;
namespace backend {
class ControlPeer;
}

enum class ControlKind { Label, Bevel, Button };

class TControl : public TComponent {
 public:
  TControl(TForm* AOwner, ControlKind kind);
  ~TControl() override;

  ControlKind Kind() const { return mKind; }
  TForm* Parent() const { return mParent; }

  TBounds Bounds() const { return mBounds; }
  void SetBounds(TBounds bounds);
  const std::string& Caption() const { return mCaption; }
  void SetCaption(std::string caption);

  // The control's own font, or the form's while ParentFont is set.
  TFontDef Font() const;
  void SetFont(const TFontDef& font);
  bool ParentFont() const { return mParentFont; }
  // The control's own colour, or the form's while ParentColor is set.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return mParentColor; }

  int TabOrder = 0;
  virtual bool CanFocus() const { return false; }
  void SetFocus();
  bool Focused() const;
  // Entry point for the backend: a key pressed while the control has the focus, or the
  // keyboard's auto-repeat of a held one. True when the platform must not act on it: a key the
  // control acted on (Tab and Shift+Tab move the form's focus), and every auto-repeat.
  bool DoKeyDown(Word key, TShiftState shift, bool autoRepeat);

  // Pushes every property to the window system again, once the form is realized.
  void Refresh();
  backend::ControlPeer& Peer() const { return *mPeer; }

 protected:
  virtual void AdjustSize() {}
  // What the first press of a key does on this control: true when the key is the control's.
  virtual bool ActOnKey(Word key, TShiftState shift);
  void SetSize(TSize size) {
    mBounds.Width = size.Width;
    mBounds.Height = size.Height;
  }

 private:
  friend class TForm;
  ControlKind mKind;
  TForm* mParent;
  TBounds mBounds;
  TBounds mDesignBounds;  // as the definition gives them, before scaling
  int mDesignFontHeight = 0;
  std::string mCaption;
  TFontDef mFont;
  bool mParentFont = true;
  TColor mColor = clBtnFace;
  bool mParentColor = true;
  std::unique_ptr<backend::ControlPeer> mPeer;
};

// A label sizes itself to its text and draws it straight onto its form's face.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* AOwner);

 protected:
  void AdjustSize() override;
};

// A lowered box frame.
class TBevel : public TControl {
 public:
  explicit TBevel(TForm* AOwner);
};

// A push button. It clicks on a mouse click, and on Enter or Space while it has the focus.
class TBitBtn : public TControl {
 public:
  explicit TBitBtn(TForm* AOwner);
  bool CanFocus() const override { return true; }
  TNotifyEvent OnClick;
  void Click();  // raises OnClick through the application's dispatch

 protected:
  // Enter, from the main keyboard or the keypad, clicks it; Space is the platform's own.
  bool ActOnKey(Word key, TShiftState shift) override;
};

}  // namespace forms
