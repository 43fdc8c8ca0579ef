// The program as it ships, with one test fault: F2 makes the test window's key handler throw.
// The end-to-end tests see the default exception report on a real screen with it.
#include "Main.h"
#include "StartUp.h"
#include "forms/Exception.h"

int main() {
  StartPrismova();
  Frm_main->OnKeyDown = [handler = Frm_main->OnKeyDown](forms::TObject* Sender, forms::Word& Key,
                                                        forms::TShiftState Shift) {
    if (Key == 0x71) throw forms::Exception("A test fault in the key handler");  // F2
    handler(Sender, Key, Shift);
  };
  forms::Application->Run();
  return 0;
}
