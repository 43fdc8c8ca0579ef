// How a form laid out at one resolution is loaded on a screen of another.
#pragma once

#include <functional>

#include "Types.h"

namespace forms {

// a * b / c, rounded half away from zero, as the platform's integer scaling does it.
int MulDiv(int a, int b, int c);

struct Scaling {
  int FontHeight = 0;  // the form font's height on this screen
  int Numerator = 1;   // positions, sizes and child fonts are scaled by Numerator / Denominator
  int Denominator = 1;

  bool Scales() const { return Numerator != Denominator; }
  int Apply(int value) const { return Scales() ? MulDiv(value, Numerator, Denominator) : value; }
  TBounds Apply(TBounds b) const {
    return {Apply(b.Left), Apply(b.Top), Apply(b.Width), Apply(b.Height)};
  }
};

// The form font's height is scaled by screen PPI / design PPI; if the text height of the font so
// scaled differs from the design text height (another resolution, or a substitute font), every
// position and size is scaled by new / design text height.
Scaling ComputeScaling(const TFontDef& designFont, int designPixelsPerInch, int designTextHeight,
                       int screenPixelsPerInch,
                       const std::function<int(const TFontDef&)>& measureTextHeight);

}  // namespace forms
