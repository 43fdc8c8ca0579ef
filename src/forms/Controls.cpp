#include "Controls.h"

#include "Backend.h"
#include "Forms.h"

namespace forms {

TControl::TControl(TForm* AOwner, ControlKind kind)
    : TComponent(AOwner), mKind(kind), mParent(AOwner) {
  mParent->mControls.push_back(this);
  mPeer = backend::CreateControlPeer(*this);
}

TControl::~TControl() {
  mPeer.reset();
  std::erase(mParent->mControls, this);
}

void TControl::SetBounds(TBounds bounds) {
  mBounds = bounds;
  Refresh();
}

void TControl::SetCaption(std::string caption) {
  mCaption = std::move(caption);
  Refresh();
}

TFontDef TControl::Font() const { return mParentFont ? mParent->Font() : mFont; }

void TControl::SetFont(const TFontDef& font) {
  mFont = font;
  mParentFont = false;
  Refresh();
}

TColor TControl::Color() const { return mParentColor ? mParent->Color() : mColor; }

void TControl::SetColor(TColor color) {
  mColor = color;
  mParentColor = false;
  Refresh();
}

void TControl::SetFocus() { mPeer->SetFocus(); }
bool TControl::Focused() const { return mPeer->Focused(); }

// A held key acts once, as on the form: its first press does what the key does here, if
// anything, and the control takes the keyboard's repeats, whatever the key, so that the
// platform cannot act on them in its place (a button pressed again by a repeated Space).
bool TControl::DoKeyDown(Word key, TShiftState shift, bool autoRepeat) {
  return autoRepeat || ActOnKey(key, shift);
}

bool TControl::ActOnKey(Word key, TShiftState shift) {
  if (key != VK_TAB || (shift & (ssCtrl | ssAlt)) != 0) return false;
  mParent->DoTabKey((shift & ssShift) != 0);
  return true;
}

void TControl::Refresh() {
  if (!mParent->Realized()) return;
  AdjustSize();
  mPeer->ApplyProperties();
}

TLabel::TLabel(TForm* AOwner) : TControl(AOwner, ControlKind::Label) {}

void TLabel::AdjustSize() { SetSize(Peer().TextExtent()); }

TBevel::TBevel(TForm* AOwner) : TControl(AOwner, ControlKind::Bevel) {}

TBitBtn::TBitBtn(TForm* AOwner) : TControl(AOwner, ControlKind::Button) {}

bool TBitBtn::ActOnKey(Word key, TShiftState shift) {
  if (key == VK_RETURN && (shift & (ssShift | ssCtrl | ssAlt)) == 0) {
    Click();
    return true;
  }
  return TControl::ActOnKey(key, shift);
}

void TBitBtn::Click() {
  Application->Dispatch(this, [this] {
    if (OnClick) OnClick(this);
  });
}

}  // namespace forms
