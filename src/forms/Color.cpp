/*
 * Turns a TColor into RGB; a system colour needs Application and its peer to exist.
 */
#include "Color.h"

#include "Backend.h"
#include "Forms.h"

namespace forms {

Rgb ColorToRgb(TColor color) {
  if (IsSystemColor(color)) return Application->Peer().SystemColor(SystemColorIndex(color));
  return DirectRgb(color);
}

}  // namespace forms
