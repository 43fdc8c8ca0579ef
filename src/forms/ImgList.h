// A list of small images of one size, each drawn over a background colour that its mask removes.
#pragma once

#include <string>
#include <vector>

#include "Classes.h"

namespace forms {

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}
  int Width = 16;
  int Height = 16;
  TColor BkColor = clSilver;  // what the masked-out pixels stood on
  TColor BlendColor = clSilver;
  // Resource names of the images, in index order; the backend loads them from the program's
  // own resources.
  std::vector<std::string> Images;
  int Count() const { return static_cast<int>(Images.size()); }
};

}  // namespace forms
