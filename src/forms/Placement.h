// Where forms go on a desktop of one or more monitors. Pure arithmetic, no window system.
#pragma once

#include <vector>

#include "Types.h"

namespace forms {

// Centred in the area, halves rounded toward zero, never left of or above the area's own edge.
constexpr TPoint CentredIn(TBounds area, TSize size) {
  const int left = area.Left + area.Width / 2 - size.Width / 2;
  const int top = area.Top + area.Height / 2 - size.Height / 2;
  return {left < area.Left ? area.Left : left, top < area.Top ? area.Top : top};
}

// The index of the area that holds the largest part of the rectangle; -1 when it touches none.
int MostOverlapped(TBounds rect, const std::vector<TBounds>& areas);

// Whether every pixel of the rectangle lies on one of the areas, which do not overlap.
bool FullyInside(TBounds rect, const std::vector<TBounds>& areas);

// Where the rectangle's corner goes when it is moved the least to lie inside the area; one too
// large for the area keeps its top-left corner in it, so its title bar stays within reach.
TPoint MovedInside(TBounds rect, TBounds area);

}  // namespace forms
