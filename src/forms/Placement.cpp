/*
 * Compares a rectangle with a list of areas by the pixels they share, and shifts it into one of
 * them.
 */
#include "Placement.h"

#include <algorithm>
#include <cstdint>

namespace forms {

namespace {

std::int64_t OverlapArea(TBounds a, TBounds b) {
  const int width = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
  const int height = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
  // Rectangles apart in both directions give two negative extents, whose product would pass for an
  // overlap.
  return width > 0 && height > 0 ? std::int64_t{width} * height : 0;
}

}  // namespace

int MostOverlapped(TBounds rect, const std::vector<TBounds>& areas) {
  int best = -1;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const std::int64_t area = OverlapArea(rect, areas[i]);
    // Strictly greater, so the first of equal overlaps wins.
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best;
}

bool FullyInside(TBounds rect, const std::vector<TBounds>& areas) {
  std::int64_t covered = 0;
  for (TBounds area : areas) covered += OverlapArea(rect, area);
  return covered >= std::int64_t{rect.Width} * rect.Height;
}

TPoint MovedInside(TBounds rect, TBounds area) {
  // The max comes last: in an area from 0 to 800, a width of 1000 gives -200 at most, then 0.
  const int left = std::max(area.Left, std::min(rect.Left, area.Right() - rect.Width));
  const int top = std::max(area.Top, std::min(rect.Top, area.Bottom() - rect.Height));
  return {left, top};
}

}  // namespace forms
