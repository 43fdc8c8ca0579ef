// A list of small square images, each drawn over a background colour that its mask removes, and
// rendered at a few sizes so that a menu on a dense screen shows them sharp, not scaled.
#pragma once

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "Classes.h"

namespace forms {

// Of the rendered sizes, the one nearest to designSize (the size at 96 pixels per inch) scaled to
// pixelsPerInch; of two equally near, the larger, as a picture a pixel too big reads better than
// one too small. A screen that tells no density counts as 96.
inline int NearestImageSize(std::span<const int> sizes, int designSize, int pixelsPerInch) {
  if (pixelsPerInch <= 0) pixelsPerInch = 96;
  // 96 times the ideal size, and 96 times each size's distance from it: whole numbers only.
  const long long wanted = static_cast<long long>(designSize) * pixelsPerInch;
  int best = designSize;
  long long bestDistance = -1;
  for (const int size : sizes) {
    const long long distance = std::abs(96LL * size - wanted);
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && size > best)) {
      best = size;
      bestDistance = distance;
    }
  }
  return best;
}

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}
  int Size = 16;  // width and height at 96 pixels per inch
  // The sizes every image is rendered at; with none, only Size.
  std::vector<int> Sizes;
  TColor BkColor = clSilver;  // what the masked-out pixels stood on
  // Resource names of the images, in index order; the backend loads them from the program's
  // own resources, named as Identity.h says.
  std::vector<std::string> Images;
  int Count() const { return static_cast<int>(Images.size()); }
  // The size of the images a menu shows at this many pixels per inch.
  int SizeFor(int pixelsPerInch) const { return NearestImageSize(Sizes, Size, pixelsPerInch); }
  // The resource holding one image at one of Sizes: "menu-next" at 24 px is "menu-next-24".
  std::string ResourceName(int index, int size) const {
    return Images[static_cast<std::size_t>(index)] + "-" + std::to_string(size);
  }
};

}  // namespace forms
