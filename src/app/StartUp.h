// The program's start-up up to its message loop, one sequence for the entry point and for the
// tests that run the program's own windows.
#pragma once

void StartPrismova();
