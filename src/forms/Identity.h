// What the library must know of the program it serves: each program that links it defines
// ProgramIdentity once, beside its forms.
//
// The program's pictures are resources that the backends load by name: a window icon (the
// identity's Icon, a form's Icon) and an image list's images (TImageList::Images). A program
// ships them as each backend looks for them:
// - Qt: compiled-in Qt resources at the resources' root, one PNG for each size. A window icon
//   NAME is ":/NAME-SIZE.png" for every size of IconSizes; an image NAME at one of its list's
//   Sizes is ":/NAME-SIZE.png" (TImageList::ResourceName gives "NAME-SIZE").
// - Win32: resources of the executable, whose names the loader matches in any case. A window
//   icon NAME is one ICON group that holds every size, the system picking the nearest; an image
//   NAME at one size is the BITMAP "NAME-SIZE", drawn over its list's BkColor. Windows shows the
//   executable's first icon group as the program's icon, so that group is the application's
//   icon there, whatever Icon names.
#pragma once

#include <span>
#include <string_view>

namespace forms {

struct TProgramIdentity {
  std::string_view Name;       // the executable's, as messages to the user name it
  std::string_view DesktopId;  // reverse-DNS id of its desktop entry and its theme icon
  std::string_view Icon;       // resource name of its icon (see above), in IconSizes
  std::span<const int> IconSizes;
};

extern const TProgramIdentity ProgramIdentity;

}  // namespace forms
