// Caption text rules: accelerator marks and automatic access letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct CaptionText {
  std::string Text;      // what is shown: "&&" becomes "&", a single "&" disappears
  int AccessIndex = -1;  // byte offset in Text of the letter a single "&" marked, or -1
};

CaptionText ParseCaption(std::string_view caption);

// Gives each caption an access letter where it has none: the first letter or digit of the caption
// that no earlier caption uses yet. Separators ("-") are left alone. Returns captions with "&"
// marks.
std::vector<std::string> AssignAccessLetters(const std::vector<std::string>& captions);

}  // namespace forms
