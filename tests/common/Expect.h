// The display-free tests' checks: plain C++, so that the same test runs natively and, in the
// Windows build, as a console program under Wine. Each check compares one value with the one
// expected, under a name that reads as a sentence; main() ends with the tally.
#pragma once

#include <iostream>
#include <string>
#include <type_traits>
#include <utility>

namespace expect {

struct Tally {
  int passed = 0;
  int failed = 0;
};

inline Tally& Counts() {
  static Tally tally;
  return tally;
}

// Written without a requires-expression, which clang-format 14 and 19 lay out differently.
template <class T>
using Printed = decltype(std::declval<std::ostream&>() << std::declval<const T&>());
template <class T>
concept Printable = std::is_same_v<Printed<T>, std::ostream&>;

template <class T>
bool Expect(const std::string& name, const T& actual, const T& expected) {
  if (actual == expected) {
    ++Counts().passed;
    return true;
  }
  ++Counts().failed;
  std::cout << "FAIL: " << name;
  if constexpr (Printable<T>) std::cout << ": got " << actual << ", expected " << expected;
  std::cout << "\n";
  return false;
}

// Prints the tally as CTest's readers know it and gives the program's exit status.
inline int Summary() {
  std::cout << Counts().passed << " passed, " << Counts().failed << " failed\n";
  return Counts().failed == 0 && Counts().passed > 0 ? 0 : 1;
}

}  // namespace expect
