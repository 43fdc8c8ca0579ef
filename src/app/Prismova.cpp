// Program entry: builds the two windows and runs until the test window closes.
#include "About.h"
#include "Main.h"

int main() {
  forms::Application->Initialize();
  forms::Application->MainFormOnTaskBar = true;
  forms::Application->SetTitle("Kelvador Prismova");
  forms::Application->CreateForm(Frm_main);
  forms::Application->CreateForm(Frm_about);
  forms::Application->Run();
  return 0;
}
