/*
 * Creates both forms before any message loop runs, since their handlers use each other's global
 * pointer.
 */
#include "StartUp.h"

#include "About.h"
#include "Main.h"

void StartPrismova() {
  forms::Application->Initialize();
  forms::Application->MainFormOnTaskBar = true;
  forms::Application->SetTitle("Kelvador Prismova");
  forms::Application->CreateForm(Frm_main);
  forms::Application->CreateForm(Frm_about);
}
