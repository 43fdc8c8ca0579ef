// A test program that dies of a signal on purpose, in a function of a name of its own: the tests
// of the crash reports check that the backtrace they print names it.
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Writes through a null pointer: SIGSEGV.
[[gnu::noinline]] void CrashFixtureWritesThroughNull(volatile int* target) { *target = 1; }

// A failed check that aborts, as an assertion does: SIGABRT.
[[gnu::noinline]] void CrashFixtureAborts() { std::abort(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "abort") == 0) CrashFixtureAborts();
  volatile int* nowhere = nullptr;
  CrashFixtureWritesThroughNull(nowhere);
  return 0;
}
