// The test window: a borderless, maximised window in one solid colour.
#pragma once

#include <cstdint>

#include "forms/Definition.h"

class TFrm_main : public forms::TForm {
 public:
  explicit TFrm_main(forms::TComponent* AOwner);

  forms::TPopupMenu* PopupMenu = nullptr;
  forms::TMenuItem* About1 = nullptr;
  forms::TMenuItem* N1 = nullptr;
  forms::TMenuItem* NextF81 = nullptr;
  forms::TMenuItem* ExitF91 = nullptr;
  forms::TImageList* ImageList = nullptr;
  forms::TTimer* TimerShow = nullptr;

  void FormCreate(forms::TObject* Sender);
  void FormClick(forms::TObject* Sender);
  void FormKeyDown(forms::TObject* Sender, forms::Word& Key, forms::TShiftState Shift);
  void FormKeyPress(forms::TObject* Sender, char16_t& Key);
  void About1Click(forms::TObject* Sender);
  void NextF81Click(forms::TObject* Sender);
  void ExitF91Click(forms::TObject* Sender);
  void TimerShowTimer(forms::TObject* Sender);

  // Read-only view of the colour step, for tests and the event storm.
  std::int32_t Count() const { return mCount; }

 private:
  void NextColor();
  std::int32_t mCount = 0;

  static const forms::FormDef<TFrm_main> Definition;
};

extern TFrm_main* Frm_main;
