// Where a form centred on the desktop goes.
#pragma once

#include "Types.h"

namespace forms {

// The centre of the desktop spanning all monitors, halves rounded toward zero, never left of
// or above the desktop's own edge.
constexpr TPoint DesktopCentre(TBounds desktop, TSize size) {
  const int left = desktop.Left + desktop.Width / 2 - size.Width / 2;
  const int top = desktop.Top + desktop.Height / 2 - size.Height / 2;
  return {left < desktop.Left ? desktop.Left : left, top < desktop.Top ? desktop.Top : top};
}

}  // namespace forms
