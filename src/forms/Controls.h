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

  // Pushes every property to the window system again, after the form's font or colour changed.
  void Refresh();
  backend::ControlPeer& Peer() const { return *mPeer; }

 protected:
  virtual void AdjustSize() {}

 private:
  ControlKind mKind;
  TForm* mParent;
  TBounds mBounds;
  std::string mCaption;
  TFontDef mFont;
  bool mParentFont = true;
  TColor mColor = clBtnFace;
  bool mParentColor = true;
  std::unique_ptr<backend::ControlPeer> mPeer;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* AOwner);
  // A label sizes itself to its text while AutoSize is set.
  bool AutoSize = true;
  // With the system's visual styles active a label draws straight onto its parent's face;
  // otherwise it fills its bounds with its own colour first.
  bool Transparent = true;

 protected:
  void AdjustSize() override;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
 public:
  explicit TBevel(TForm* AOwner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
};

// A push button. It clicks on a mouse click, and on Enter or Space while it has the focus.
class TBitBtn : public TControl {
 public:
  explicit TBitBtn(TForm* AOwner);
  bool CanFocus() const override { return true; }
  bool Default = false;
  bool Cancel = false;
  bool DoubleBuffered = false;
  TModalResult ModalResult = mrNone;
  TNotifyEvent OnClick;
  void Click();  // raises OnClick through the application's dispatch
};

}  // namespace forms
