/*
 * Works out a form's scale in two steps: the font height follows the ratio of resolutions, then
 * that font's measured text height over the design's gives the fraction for everything else.
 */
#include "Scaling.h"

#include <cstdint>

namespace forms {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = std::int64_t{a} * b;
  // Rounding works on magnitudes and the sign returns last: -11 * 144 / 96 is -16.5 and gives -17.
  const std::int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

Scaling ComputeScaling(const TFontDef& designFont, int designPixelsPerInch, int designTextHeight,
                       int screenPixelsPerInch,
                       const std::function<int(const TFontDef&)>& measureTextHeight) {
  Scaling scaling;
  scaling.FontHeight = designFont.Height;
  if (designPixelsPerInch > 0 && screenPixelsPerInch > 0 &&
      screenPixelsPerInch != designPixelsPerInch)
    scaling.FontHeight = MulDiv(designFont.Height, screenPixelsPerInch, designPixelsPerInch);
  // The text height is checked even at the design resolution: a substitute font may be taller.
  TFontDef scaled = designFont;
  scaled.Height = scaling.FontHeight;
  const int textHeight = measureTextHeight(scaled);
  // Without a positive height on both sides the fraction stays 1/1, and Apply returns values
  // unchanged.
  if (textHeight != designTextHeight && designTextHeight > 0 && textHeight > 0) {
    scaling.Numerator = textHeight;
    scaling.Denominator = designTextHeight;
  }
  return scaling;
}

}  // namespace forms
