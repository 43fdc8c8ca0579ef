// The form library's display-free rules, as tables.
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Expect.h"
#include "forms/Exception.h"
#include "forms/ImgList.h"
#include "forms/Placement.h"
#include "forms/Scaling.h"
#include "forms/Text.h"

namespace {

using expect::Expect;

// Brackets keep the item boundaries visible, so two lists compare as one string: {"Edit", "E&xit"}
// becomes "[Edit][E&xit]". An empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += "[" + part + "]";
  return joined;
}

void ReportTextRule() {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
  };
  // The rows sit on both sides of the character codes where the rule changes: 41, 44 and 45 add
  // nothing, 47 does. The non-ASCII row ends in a two-byte UTF-8 letter whose bytes are negative
  // where char is signed, so it catches a signed comparison of the last byte. Its e is written
  // \x65 because a plain e after \x9F would be read as a further hex digit of that escape.
  const Case cases[] = {
      {"a message ending in a letter gets a full stop", "Not enough timers available",
       "Not enough timers available."},
      {"a message ending in a full stop keeps it", "Disk full.", "Disk full."},
      {"a closing parenthesis (41) gets none", "Bad value (x)", "Bad value (x)"},
      {"a comma (44) gets none", "Stopped,", "Stopped,"},
      {"a hyphen (45) gets none", "Stopped -", "Stopped -"},
      {"a slash (47) gets one", "a/", "a/."},
      {"a digit gets one", "Error 5", "Error 5."},
      {"a non-ASCII letter gets one", "Fehler in Gr\xC3\xB6\xC3\x9F\x65 \xC3\xA4",
       "Fehler in Gr\xC3\xB6\xC3\x9F\x65 \xC3\xA4."},
      {"an empty message stays empty", "", ""},
  };
  for (const Case& c : cases) Expect(c.name, forms::ReportText(c.message), c.shown);

  // make_exception_ptr wraps the value directly, so nothing has to be thrown and caught here.
  Expect("a standard exception reports its what()",
         forms::CurrentExceptionMessage(std::make_exception_ptr(std::runtime_error("boom"))),
         std::string("boom"));
  // Only the type's name is looked for, which leaves the wording around it free to change.
  Expect(
      "an exception of another type names its type",
      forms::CurrentExceptionMessage(std::make_exception_ptr(42)).find("int") != std::string::npos,
      true);
}

void MulDivRule() {
  struct Case {
    int a, b, c, result;
  };
  // The exact quotient is rounded to the nearest integer, with halves going away from zero: -11 *
  // 120 / 96 = -13.75 gives -14, 13 * 3 / 2 = 19.5 gives 20, and its negative gives -20. A zero
  // divisor returns -1 rather than dividing.
  const Case cases[] = {{-11, 120, 96, -14}, {13, 3, 2, 20},     {-13, 3, 2, -20},
                        {484, 17, 13, 633},  {311, 17, 13, 407}, {7, 1, 0, -1}};
  for (const Case& c : cases)
    Expect("MulDiv(" + std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.c) +
               ")",
           forms::MulDiv(c.a, c.b, c.c), c.result);
}

// Scaling has two results: the font height, which follows the screen's ppi, and the layout ratio,
// which follows the measured text height against the design's 13. At 144 ppi, -11 * 144 / 96 =
// -16.5 rounds to -17, which measures 21, so the layout grows by 21/13 and not by 144/96.
void ScalingRule() {
  // Text heights of a Tahoma-like face by character height: what the platform would measure.
  const std::map<int, int> tahoma = {{-11, 13}, {-14, 17}, {-16, 19}, {-17, 21}, {-22, 27}};
  struct Case {
    const char* name;
    int screenPpi;
    int substituteTextHeight;  // 0: measure the Tahoma-like face
    int fontHeight, numerator, denominator;
  };
  const Case cases[] = {
      {"at 96 ppi nothing scales", 96, 0, -11, 1, 1},
      {"at 120 ppi the font grows to -14 and the layout by 17/13", 120, 0, -14, 17, 13},
      {"at 144 ppi the font grows to -17 and the layout by 21/13", 144, 0, -17, 21, 13},
      {"at 192 ppi the font grows to -22 and the layout by 27/13", 192, 0, -22, 27, 13},
      {"a taller substitute face at 96 ppi grows the layout", 96, 15, -11, 15, 13},
      {"a substitute face of the design height changes nothing", 96, 13, -11, 1, 1},
  };
  for (const Case& c : cases) {
    // Stands in for the platform's font measuring. A nonzero substitute height is returned
    // whatever font is asked for; otherwise at() throws for a character height that the table
    // lacks, so an unexpected font height cannot pass unnoticed.
    const auto measure = [&](const forms::TFontDef& font) {
      return c.substituteTextHeight ? c.substituteTextHeight : tahoma.at(font.Height);
    };
    const forms::Scaling s = forms::ComputeScaling(forms::TFontDef{}, 96, 13, c.screenPpi, measure);
    Expect(std::string(c.name) + " (font)", s.FontHeight, c.fontHeight);
    // When nothing scales, the ratio is compared as 1/1, so the rows do not depend on which equal
    // numerator and denominator are stored.
    Expect(std::string(c.name) + " (ratio)", s.Scales() ? s.Numerator : 1, c.numerator);
    Expect(std::string(c.name) + " (ratio base)", s.Scales() ? s.Denominator : 1, c.denominator);
  }
  const forms::Scaling grow{-14, 17, 13};
  // Position and size are each scaled by 17/13 and rounded on their own: 172 gives 224.9 and so
  // 225, 264 gives 345, 142 gives 186 and 37 gives 48.
  Expect("bounds scale with the text height", grow.Apply(forms::TBounds{172, 264, 142, 37}),
         forms::TBounds{225, 345, 186, 48});
}

void MenuImageSizeRule() {
  const std::vector<int> rendered{16, 20, 24, 32, 48};
  struct Case {
    const char* name;
    int pixelsPerInch, size;
  };
  // The wanted size is 16 * ppi / 96, and the nearest rendered size wins. 110 ppi wants 18.3,
  // which is 1.7 from 20 but 2.3 from 16. At 108 ppi the wanted 18 is equally far from both, and
  // the larger is taken. For the absurd density, 16 * 2000000000 does not fit a 32-bit int, so the
  // product needs a wider type.
  const Case cases[] = {
      {"96 ppi shows 16 px", 96, 16},
      {"120 ppi shows 20 px", 120, 20},
      {"144 ppi shows 24 px", 144, 24},
      {"192 ppi shows 32 px", 192, 32},
      {"288 ppi shows 48 px", 288, 48},
      {"72 ppi shows the smallest, 16 px", 72, 16},
      {"110 ppi (18.3 px) shows the nearer 20 px", 110, 20},
      {"160 ppi (26.7 px) shows the nearer 24 px", 160, 24},
      {"108 ppi (18 px) between 16 and 20 shows the larger", 108, 20},
      {"168 ppi (28 px) between 24 and 32 shows the larger", 168, 32},
      {"384 ppi shows the largest, 48 px", 384, 48},
      {"an absurd density shows the largest without overflow", 2000000000, 48},
      {"an unknown density counts as 96 ppi", 0, 16},
  };
  for (const Case& c : cases)
    Expect(c.name, forms::NearestImageSize(rendered, 16, c.pixelsPerInch), c.size);
}

void CaptionRules() {
  struct ParseCase {
    const char* caption;
    std::string text;
    // Index into the shown text, after the marks are taken out, not into the caption: "E&xit"
    // gives 1, the x of "Exit". -1 means no access letter.
    int access;
  };
  const ParseCase parses[] = {
      {"Kelvador && Dravick Ltd.", "Kelvador & Dravick Ltd.", -1},
      {"F1 = About && Help", "F1 = About & Help", -1},
      {"&Next (F8)", "Next (F8)", 0},
      {"E&xit", "Exit", 1},
      {"trailing &", "trailing &", -1},
  };
  for (const ParseCase& p : parses) {
    const forms::CaptionText parsed = forms::ParseCaption(p.caption);
    Expect(std::string("shown text of ") + p.caption, parsed.Text, p.text);
    Expect(std::string("access letter of ") + p.caption, parsed.AccessIndex, p.access);
  }

  struct AccessCase {
    const char* name;
    std::vector<std::string> captions;
    std::vector<std::string> marked;
  };
  // Marks come back in caption syntax. "Extra" ends up with t because E went to "Edit" and x is
  // reserved by "E&xit". "&&Co" shows as "&Co", so its new mark goes after the escaped pair,
  // giving "&&&Co". The separator "-" has no letter to mark and comes back unchanged.
  const AccessCase access[] = {
      {"the context menu takes each first letter",
       {"About (F1)", "-", "Next (F8)", "Exit (F9)"},
       {"&About (F1)", "-", "&Next (F8)", "&Exit (F9)"}},
      {"a letter already taken moves on to the next free one",
       {"Open", "Options"},
       {"&Open", "O&ptions"}},
      {"an explicit mark is kept and reserves its letter",
       {"Edit", "E&xit", "Extra"},
       {"&Edit", "E&xit", "Ex&tra"}},
      {"an escaped ampersand is never a mark", {"&&Co"}, {"&&&Co"}},
      {"a caption without letters or digits gets none", {"..."}, {"..."}},
  };
  for (const AccessCase& a : access)
    Expect(a.name, Join(forms::AssignAccessLetters(a.captions)), Join(a.marked));
}

// Centring on the monitor that holds the owner: halves toward zero, never off its top-left.
void CentringRule() {
  struct Case {
    const char* name;
    forms::TBounds monitor;
    forms::TSize size;
    forms::TPoint at;
  };
  // The monitor's origin is added to half the spare room: on the right-hand monitor, 1920 + (1280
  // - 500) / 2 = 2310. When the dialog is larger the spare room is negative, (400 - 500) / 2 =
  // -50, and the monitor's own edge is used instead, which may itself be negative.
  const Case cases[] = {
      {"one 1920x1080 monitor", {0, 0, 1920, 1080}, {500, 350}, {710, 365}},
      {"odd sizes round each half toward zero", {0, 0, 1281, 801}, {487, 341}, {397, 230}},
      {"a second monitor right of the first", {1920, 0, 1280, 1024}, {500, 350}, {2310, 337}},
      {"a second monitor left of the first", {-1920, 0, 1920, 1080}, {500, 350}, {-1210, 365}},
      {"a monitor above the first", {0, -1200, 1920, 1200}, {500, 350}, {710, -775}},
      {"a dialog larger than the monitor stays on its top-left edge",
       {0, 0, 400, 300},
       {500, 350},
       {0, 0}},
      {"the same on a monitor left of zero", {-1280, -200, 400, 300}, {500, 350}, {-1280, -200}},
  };
  for (const Case& c : cases) {
    const forms::TPoint at = forms::CentredIn(c.monitor, c.size);
    Expect(std::string(c.name) + " (left)", at.X, c.at.X);
    Expect(std::string(c.name) + " (top)", at.Y, c.at.Y);
  }
}

// A form that no longer lies wholly on the monitors moves onto the one that holds most of it.
void KeepOnScreenRule() {
  const std::vector<forms::TBounds> twoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* name;
    std::vector<forms::TBounds> monitors;
    forms::TBounds frame;
    bool inside;
    int mostOverlapped;
    forms::TPoint movedInside;  // into the most overlapped monitor, or the first for none
  };
  // Being inside is judged against the monitors together, so a frame across the seam counts as
  // inside although neither monitor holds it whole. The target position is checked for such frames
  // too: at 1600, 320 pixels of width lie on the first monitor and 180 on the second, so it moves
  // to 1920 - 500 = 1420 on the first.
  const Case cases[] = {
      {"wholly on one monitor", twoMonitors, {100, 100, 500, 350}, true, 0, {100, 100}},
      {"across the seam of two monitors", twoMonitors, {1600, 100, 500, 350}, true, 0, {1420, 100}},
      {"mostly on the second", twoMonitors, {1900, 100, 500, 350}, true, 1, {1920, 100}},
      {"below the shorter second monitor",
       twoMonitors,
       {2000, 900, 500, 350},
       false,
       1,
       {2000, 674}},
      {"past the right edge", twoMonitors, {3000, 100, 500, 350}, false, 1, {2700, 100}},
      {"on no monitor at all", twoMonitors, {4000, 2000, 500, 350}, false, -1, {1420, 730}},
      {"after the screen shrank to 800x600",
       {{0, 0, 800, 600}},
       {600, 400, 500, 350},
       false,
       0,
       {300, 250}},
      {"larger than the monitor keeps its corner on it",
       {{0, 0, 400, 300}},
       {-50, -20, 500, 350},
       false,
       0,
       {0, 0}},
  };
  for (const Case& c : cases) {
    Expect(std::string(c.name) + " (inside)", forms::FullyInside(c.frame, c.monitors), c.inside);
    // -1 means the frame touches no monitor. It has to be replaced before the cast below, since as
    // a size_t it would index far past the end of the vector.
    const int index = forms::MostOverlapped(c.frame, c.monitors);
    Expect(std::string(c.name) + " (monitor)", index, c.mostOverlapped);
    const forms::TPoint at =
        forms::MovedInside(c.frame, c.monitors[static_cast<std::size_t>(index < 0 ? 0 : index)]);
    Expect(std::string(c.name) + " (moved left)", at.X, c.movedInside.X);
    Expect(std::string(c.name) + " (moved top)", at.Y, c.movedInside.Y);
  }
}

}  // namespace

int main() {
  CentringRule();
  KeepOnScreenRule();
  ReportTextRule();
  MulDivRule();
  ScalingRule();
  MenuImageSizeRule();
  CaptionRules();
  // Summary comes after the last check because its result is the exit status of the run. The rule
  // functions share no data of their own, so their order among themselves is free.
  return expect::Summary();
}
