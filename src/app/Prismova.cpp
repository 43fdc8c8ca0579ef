// Program entry: builds the two windows and runs until the test window closes.
#include "StartUp.h"
#include "forms/Forms.h"

int main() {
  StartPrismova();
  forms::Application->Run();
  return 0;
}
