/*
 * Reads the "&" marks in captions and hands out access letters in two passes: the first collects
 * the letters that captions mark themselves, the second marks a free one in the others.
 */
#include "Text.h"

#include <cctype>
#include <set>

namespace forms {

CaptionText ParseCaption(std::string_view caption) {
  CaptionText result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // A "&" at the very end has nothing to mark and stays as text.
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      // Only the first mark counts; later ones are dropped from the text.
      if (caption[i] != '&' && result.AccessIndex < 0)
        result.AccessIndex = static_cast<int>(result.Text.size());
    }
    result.Text += caption[i];
  }
  return result;
}

namespace {

char Folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool CanBeAccessLetter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<std::string> AssignAccessLetters(const std::vector<std::string>& captions) {
  std::set<char> used;
  for (const std::string& caption : captions) {
    const CaptionText parsed = ParseCaption(caption);
    if (parsed.AccessIndex >= 0) used.insert(Folded(parsed.Text[parsed.AccessIndex]));
  }
  std::vector<std::string> result;
  result.reserve(captions.size());
  for (const std::string& caption : captions) {
    if (caption == "-" || ParseCaption(caption).AccessIndex >= 0) {
      result.push_back(caption);
      continue;
    }
    std::string marked = caption;
    for (std::size_t i = 0; i < caption.size(); ++i) {
      if (caption[i] == '&') {  // an escaped "&&" is text, never a candidate
        ++i;
        continue;
      }
      // The insert both tests and claims the letter, in either case: after "&Open", "Options"
      // becomes "O&ptions".
      if (CanBeAccessLetter(caption[i]) && used.insert(Folded(caption[i])).second) {
        marked.insert(i, 1, '&');
        break;
      }
    }
    // With every candidate taken, the caption goes out unmarked.
    result.push_back(std::move(marked));
  }
  return result;
}

}  // namespace forms
