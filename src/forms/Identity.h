// What the library must know of the program it serves: each program that links it defines
// ProgramIdentity once, beside its forms.
#pragma once

#include <span>
#include <string_view>

namespace forms {

struct TProgramIdentity {
  std::string_view Name;       // the executable's, as messages to the user name it
  std::string_view DesktopId;  // reverse-DNS id of its desktop entry and its theme icon
  std::string_view Icon;       // resource name of its icon, in IconSizes
  std::span<const int> IconSizes;
};

extern const TProgramIdentity ProgramIdentity;

}  // namespace forms
