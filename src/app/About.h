// The About dialog: the maker's credit and how to drive the test screen.
#pragma once

#include "forms/Definition.h"

// The control pointers are null until the constructor loads Definition. The form owns the controls
// and frees them, so the pointers must not be deleted by hand or used once the form is gone.
class TFrm_about : public forms::TForm {
 public:
  explicit TFrm_about(forms::TComponent* AOwner);

  forms::TLabel* Label1 = nullptr;
  forms::TLabel* Label2 = nullptr;
  forms::TLabel* Label3 = nullptr;
  forms::TLabel* Label4 = nullptr;
  forms::TLabel* Label5 = nullptr;
  forms::TBevel* Bevel1 = nullptr;
  forms::TLabel* Label6 = nullptr;
  forms::TLabel* Label8 = nullptr;
  forms::TLabel* Label7 = nullptr;
  forms::TLabel* Label9 = nullptr;
  forms::TBitBtn* BitBtnClose = nullptr;

  void FormShow(forms::TObject* Sender);
  void BitBtnCloseClick(forms::TObject* Sender);

 private:
  static const forms::FormDef<TFrm_about> Definition;
};

extern TFrm_about* Frm_about;
