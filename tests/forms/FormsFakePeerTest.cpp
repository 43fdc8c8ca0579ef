// The neutral form layer on a fake window system: what it decides for every platform, fed with
// native events as a backend feeds it, with no display. The same program runs natively and, in
// the Windows build, under Wine, so it proves the Windows build's neutral layer too.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Expect.h"
#include "FakeBackend.h"
#include "forms/Definition.h"
#include "forms/Exception.h"

using expect::Expect;
using fake::Margins;
using fake::Monitor;
using fake::PeerOf;
using fake::Schedule;
using forms::TBounds;
using forms::TPoint;
using forms::TShiftState;
using forms::Word;

namespace {

constexpr forms::TModalResult mrOk = 1;
constexpr Word VK_SPACE = 0x20;

// A full-screen form like the program's test window, which counts what reaches its handlers.
class TFrm_screen : public forms::TForm {
 public:
  explicit TFrm_screen(forms::TComponent* AOwner);
  void FormClick(forms::TObject*) { ++Clicks; }
  void FormKeyDown(forms::TObject*, Word& Key, TShiftState) { KeysDown.push_back(Key); }
  void FormKeyPress(forms::TObject*, char16_t& Key) { Typed += Key; }
  void TimerShowTimer(forms::TObject*);
  void MenuNextClick(forms::TObject*) { ++MenuNexts; }
  int Clicks = 0;
  int MenuNexts = 0;
  std::vector<Word> KeysDown;
  std::u16string Typed;
  forms::TTimer* TimerShow = nullptr;
  forms::TPopupMenu* Menu = nullptr;
  forms::TMenuItem* MenuNext = nullptr;
  std::vector<forms::TModalResult> DialogResults;
  bool ReferenceSetBeforeConstruction = false;
  bool CreateRan = false;
  void FormCreate(forms::TObject*) { CreateRan = true; }
  static const forms::FormDef<TFrm_screen> Definition;
};

// A dialog centred on its owner's monitor, with a button that closes it and one that does not.
class TFrm_dialog : public forms::TForm {
 public:
  explicit TFrm_dialog(forms::TComponent* AOwner);
  void FormKeyDown(forms::TObject*, Word& Key, TShiftState) { KeysDown.push_back(Key); }
  void FormKeyPress(forms::TObject*, char16_t& Key) { Typed += Key; }
  void CloseClick(forms::TObject*) {
    ++Closes;
    Close();
  }
  void OtherClick(forms::TObject*) {
    ++OtherClicks;
    if (OtherThrows) throw forms::Exception("Not now");
  }
  int Closes = 0;
  int OtherClicks = 0;
  bool OtherThrows = false;
  std::vector<Word> KeysDown;
  std::u16string Typed;
  forms::TBitBtn* BtnClose = nullptr;
  forms::TBitBtn* BtnOther = nullptr;
  static const forms::FormDef<TFrm_dialog> Definition;
};

TFrm_screen* Frm_screen = nullptr;
TFrm_dialog* Frm_dialog = nullptr;

const forms::FormDef<TFrm_screen> TFrm_screen::Definition = {
    .Name = "Frm_screen",
    .Caption = "Screen",
    .BorderStyle = forms::bsNone,
    .WindowState = forms::wsMaximized,
    .Color = forms::clBlue,
    .HideCursorOnClick = true,
    .PopupMenu = &TFrm_screen::Menu,
    .OnCreate = &TFrm_screen::FormCreate,
    .OnClick = &TFrm_screen::FormClick,
    .OnKeyDown = &TFrm_screen::FormKeyDown,
    .OnKeyPress = &TFrm_screen::FormKeyPress,
    .Components =
        {
            forms::TimerDef<TFrm_screen>{&TFrm_screen::TimerShow, "TimerShow", true, 1000,
                                         &TFrm_screen::TimerShowTimer},
            forms::PopupMenuDef<TFrm_screen>{
                &TFrm_screen::Menu,
                "Menu",
                nullptr,
                {{&TFrm_screen::MenuNext, "MenuNext", "Next", -1, &TFrm_screen::MenuNextClick}}},
        },
};

const forms::FormDef<TFrm_dialog> TFrm_dialog::Definition = {
    .Name = "Frm_dialog",
    .Caption = "Dialog",
    .ClientWidth = 400,
    .ClientHeight = 300,
    .Position = forms::poDesktopCenter,
    .OnKeyDown = &TFrm_dialog::FormKeyDown,
    .OnKeyPress = &TFrm_dialog::FormKeyPress,
    .Components =
        {
            // Listed out of tab order on purpose: focus follows TabOrder, not creation.
            forms::BitBtnDef<TFrm_dialog>{&TFrm_dialog::BtnOther,
                                          "BtnOther",
                                          {200, 260, 90, 30},
                                          "Other",
                                          1,
                                          &TFrm_dialog::OtherClick},
            forms::BitBtnDef<TFrm_dialog>{&TFrm_dialog::BtnClose,
                                          "BtnClose",
                                          {300, 260, 90, 30},
                                          "Close",
                                          0,
                                          &TFrm_dialog::CloseClick},
        },
};

TFrm_screen::TFrm_screen(forms::TComponent* AOwner) : TForm(AOwner) {
  ReferenceSetBeforeConstruction = Frm_screen == this;
  forms::LoadForm(*this, Definition);
}

// As the program's test window presents its About dialog: once, modally.
void TFrm_screen::TimerShowTimer(forms::TObject*) {
  TimerShow->SetEnabled(false);
  DialogResults.push_back(Frm_dialog->ShowModal());
}

TFrm_dialog::TFrm_dialog(forms::TComponent* AOwner) : TForm(AOwner) {
  forms::LoadForm(*this, Definition);
}

const Monitor kA{"A", {0, 0, 1920, 1080}, true};
const Monitor kB{"B", {1920, 0, 1280, 1024}, false};

std::string Join(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

std::string Text(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }
std::string Text(TBounds b) {
  return Text(TPoint{b.Left, b.Top}) + " " + std::to_string(b.Width) + "x" +
         std::to_string(b.Height);
}

std::string KeyNames(const std::vector<Word>& keys) {
  std::string names;
  for (const Word key : keys) names += (names.empty() ? "" : " ") + std::to_string(key);
  return names;
}

// The desktop a test starts on.
struct DesktopSetup {
  std::vector<Monitor> monitors = {kA, kB};
  std::optional<TPoint> pointer = TPoint{100, 100};
  // A dialog's frame as the platform knows it before the window shows: 3 px a side, a 26 px
  // title bar.
  Margins frameBeforeShown = {3, 26, 3, 3};
  std::size_t platformsMonitor = 0;  // where the platform puts a window that names none
};

// The two forms of one test on a fresh desktop, the test window shown as the program shows it
// and the work its first frame did not need done; freed with the test, which fails if the
// window system saw a fault.
class Program {
 public:
  explicit Program(std::string name, DesktopSetup setup = {}) : mName(std::move(name)) {
    fake::ResetDesktop(std::move(setup.monitors));
    fake::TheDesktop().Pointer = setup.pointer;
    fake::TheDesktop().FrameBeforeShown = setup.frameBeforeShown;
    fake::TheDesktop().NewWindowMonitor = setup.platformsMonitor;
    forms::Application->Initialize();
    forms::Application->CreateForm(Frm_screen);
    forms::Application->CreateForm(Frm_dialog);
    forms::Application->ShowMainForm();
    Frm_screen->DoShown();  // the backend's word that the window is on the screen
    fake::RunEvents();
  }
  ~Program() {
    Expect(mName + " (the window system saw no fault)", Join(fake::TheDesktop().Faults),
           std::string());
    fake::TheDesktop().Events.clear();
    forms::Application->DestroyComponents();
    Frm_screen = nullptr;
    Frm_dialog = nullptr;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The dialog comes up as the program brings it: its timer fires. The events scheduled so far
  // run inside the dialog's modal loop.
  void PresentDialog() {
    Frm_screen->TimerShow->SetEnabled(true);
    PeerOf(*Frm_screen->TimerShow).Fire();
  }

 private:
  std::string mName;
};

// ---- forms and focus -------------------------------------------------------------------------

// A form is known by its reference from the start of its construction, OnCreate runs once it is
// complete, and the first form created is the main form.
void FormCreation() {
  const std::string name = "forms are created";
  Program program(name);
  Expect(name + " (the reference was set before the constructor ran)",
         Frm_screen->ReferenceSetBeforeConstruction, true);
  Expect(name + " (OnCreate ran)", Frm_screen->CreateRan, true);
  Expect(name + " (the first is the main form)",
         forms::Application->MainForm() == static_cast<forms::TForm*>(Frm_screen), true);
}

// The dialog-focus message moves the focus along the focusable controls in tab order, wrapping
// at either end; a form with none keeps none.
void FocusMovesInTabOrder() {
  struct Case {
    const char* name;
    bool onTheDialog;
    std::vector<std::uintptr_t> moves;  // WM_NEXTDLGCTL's wParam: nonzero moves back
    const char* focused;
  };
  const Case cases[] = {
      {"the first move goes to the first in tab order", true, {0}, "BtnClose"},
      {"the second to the next", true, {0, 0}, "BtnOther"},
      {"past the last it wraps to the first", true, {0, 0, 0}, "BtnClose"},
      {"back from nothing goes to the last", true, {1}, "BtnOther"},
      {"back from the first wraps to the last", true, {0, 0x10000}, "BtnOther"},
      {"a form without focusable controls keeps none", false, {0, 1}, "nothing"},
  };
  for (const Case& c : cases) {
    Program program(c.name);
    forms::TForm& form = c.onTheDialog ? static_cast<forms::TForm&>(*Frm_dialog) : *Frm_screen;
    if (c.onTheDialog) Frm_dialog->Show();
    for (const std::uintptr_t direction : c.moves) form.Perform(forms::WM_NEXTDLGCTL, direction, 0);
    forms::TControl* const focus = form.ActiveControl();
    Expect(std::string(c.name), focus ? focus->Name : std::string("nothing"),
           std::string(c.focused));
  }
}

// ---- the mouse -------------------------------------------------------------------------------

struct Mouse {
  enum Kind { Press, DoublePress, Release, RightPress, RightRelease, CaptureLost, Move, Menu };
  Kind kind;
  TPoint at{};
};

void MouseRule() {
  using M = Mouse;
  const M press{M::Press}, dbl{M::DoublePress}, release{M::Release, {50, 50}}, lost{M::CaptureLost};
  struct Case {
    const char* name;
    std::vector<Mouse> input;
    int clicks;
    bool pointerHidden;
    int menus;
  };
  const Case cases[] = {
      {"a press and release inside clicks once", {press, release}, 1, true, 0},
      {"a release left of the client area is no click",
       {press, {M::Release, {-5, 50}}},
       0,
       false,
       0},
      {"a release just past the right edge is no click",
       {press, {M::Release, {1920, 50}}},
       0,
       false,
       0},
      {"a release just past the bottom edge is no click",
       {press, {M::Release, {50, 1080}}},
       0,
       false,
       0},
      {"a release on the last pixel clicks", {press, {M::Release, {1919, 1079}}}, 1, true, 0},
      {"a double click clicks once", {press, release, dbl, release}, 1, true, 0},
      {"two single clicks click twice", {press, release, press, release}, 2, true, 0},
      {"a lost capture between press and release is no click", {press, lost, release}, 0, false, 0},
      {"a lost capture after a click leaves the next one whole",
       {press, release, lost, press, release},
       2,
       true,
       0},
      {"a release with no press is no click", {release}, 0, false, 0},
      {"a second release clicks no more", {press, release, release}, 1, true, 0},
      {"a right press and release is no click",
       {{M::RightPress}, {M::RightRelease, {50, 50}}},
       0,
       false,
       0},
      {"a right press during a left one leaves it a click",
       {press, {M::RightPress}, {M::RightRelease, {50, 50}}, release},
       1,
       true,
       0},
      {"the pointer stays hidden when the platform repeats its place",
       {{M::Move, {50, 50}}, press, release, {M::Move, {50, 50}}},
       1,
       true,
       0},
      {"a real move shows the pointer again",
       {{M::Move, {50, 50}}, press, release, {M::Move, {51, 50}}},
       1,
       false,
       0},
      {"a right click opens the menu and shows the pointer",
       {press, release, {M::Menu, {321, 123}}},
       1,
       false,
       1},
  };
  for (const Case& c : cases) {
    Program program(c.name);
    for (const Mouse& m : c.input) {
      switch (m.kind) {
        case M::Press:
          Frm_screen->DoMouseDown(forms::TMouseButton::mbLeft, false);
          break;
        case M::DoublePress:
          Frm_screen->DoMouseDown(forms::TMouseButton::mbLeft, true);
          break;
        case M::Release:
          Frm_screen->DoMouseUp(forms::TMouseButton::mbLeft, m.at);
          break;
        case M::RightPress:
          Frm_screen->DoMouseDown(forms::TMouseButton::mbRight, false);
          break;
        case M::RightRelease:
          Frm_screen->DoMouseUp(forms::TMouseButton::mbRight, m.at);
          break;
        case M::CaptureLost:
          Frm_screen->DoMouseCaptureLost();
          break;
        case M::Move:
          Frm_screen->DoMouseMove(m.at);
          break;
        case M::Menu:
          Frm_screen->DoContextPopup(m.at, false);
          break;
      }
    }
    Expect(std::string(c.name) + " (clicks)", Frm_screen->Clicks, c.clicks);
    Expect(std::string(c.name) + " (pointer hidden)", PeerOf(*Frm_screen).PointerHidden,
           c.pointerHidden);
    Expect(std::string(c.name) + " (pointer hidden, as the form knows it)",
           Frm_screen->PointerHidden(), c.pointerHidden);
    const auto& menus = PeerOf(*Frm_screen).Menus;
    Expect(std::string(c.name) + " (menus)", static_cast<int>(menus.size()), c.menus);
    if (!menus.empty())
      Expect(std::string(c.name) + " (menu at the pointer)", Text(menus.front()),
             std::string("321,123"));
  }
}

// A press on the test window before a dialog came up is no click once the dialog has gone: the
// modal dialog took the mouse.
void ModalDialogTakesTheMouse() {
  const char* name = "a press held while a dialog comes up is no click";
  Program program(name);
  Frm_screen->DoMouseDown(forms::TMouseButton::mbLeft, false);
  Schedule([] { Frm_dialog->BtnClose->Click(); });
  program.PresentDialog();
  Frm_screen->DoMouseUp(forms::TMouseButton::mbLeft, {50, 50});
  Expect(std::string(name) + " (clicks)", Frm_screen->Clicks, 0);
  Frm_screen->DoMouseDown(forms::TMouseButton::mbLeft, false);
  Frm_screen->DoMouseUp(forms::TMouseButton::mbLeft, {50, 50});
  Expect(std::string(name) + " (the next whole click clicks)", Frm_screen->Clicks, 1);
}

// ---- the keyboard ----------------------------------------------------------------------------

struct Key {
  Word key = 0;
  TShiftState shift = 0;
  bool repeat = false;
  char16_t character = 0;  // a character message instead of a key
};
Key Down(Word key, TShiftState shift = 0) { return {key, shift, false}; }
Key Held(Word key, TShiftState shift = 0) { return {key, shift, true}; }
Key Char(char16_t character, bool repeat = false) { return {0, 0, repeat, character}; }

std::vector<Key> Hold(Key first, int repeats) {
  std::vector<Key> keys{first};
  for (int i = 0; i < repeats; ++i) keys.push_back(Held(first.key, first.shift));
  if (first.character)
    for (Key& key : keys) key = Char(first.character, &key != &keys.front());
  return keys;
}

// What the form answered for each key: "m" for the menu request it took, "-" for a key the
// platform may handle too.
std::string FeedForm(forms::TForm& form, const std::vector<Key>& keys) {
  std::string answers;
  for (const Key& k : keys) {
    if (k.character) {
      form.DoKeyPress(k.character, k.repeat);
      continue;
    }
    answers += form.DoKeyDown(k.key, k.shift, k.repeat) ? "m" : "-";
  }
  return answers;
}

// A held key acts once: the handlers see its first press, never the keyboard's repeats. The
// Menu key and Shift+F10 ask for the menu, once per hold too, at the client area's corner.
void HeldKeyRuleOnTheForm() {
  using forms::ssAlt;
  using forms::ssCtrl;
  using forms::ssShift;
  using forms::VK_APPS;
  using forms::VK_F10;
  using forms::VK_F8;
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string handled;  // the keys the form's handler saw
    std::u16string typed;
    int menus;
    std::string answers;
  };
  const Case cases[] = {
      {"F8 acts", {Down(VK_F8)}, "119", u"", 0, "-"},
      {"F8 held acts once", Hold(Down(VK_F8), 20), "119", u"", 0, std::string(21, '-')},
      {"F8 pressed twice acts twice", {Down(VK_F8), Down(VK_F8)}, "119 119", u"", 0, "--"},
      {"a letter held types once", Hold(Char(u'n'), 5), "", u"n", 0, ""},
      {"a letter typed twice types twice", {Char(u'n'), Char(u'n')}, "", u"nn", 0, ""},
      {"the Menu key opens the menu", {Down(VK_APPS)}, "93", u"", 1, "m"},
      {"the Menu key held opens one menu", Hold(Down(VK_APPS), 10), "93", u"", 1,
       std::string(11, 'm')},
      {"Shift+F10 opens the menu", {Down(VK_F10, ssShift)}, "121", u"", 1, "m"},
      {"Shift+F10 held opens one menu", Hold(Down(VK_F10, ssShift), 10), "121", u"", 1,
       std::string(11, 'm')},
      {"the Menu key pressed twice opens two menus",
       {Down(VK_APPS), Down(VK_APPS)},
       "93 93",
       u"",
       2,
       "mm"},
      {"F10 alone asks for no menu", {Down(VK_F10)}, "121", u"", 0, "-"},
      {"Ctrl+Shift+F10 asks for no menu", {Down(VK_F10, ssShift | ssCtrl)}, "121", u"", 0, "-"},
      {"Alt+Shift+F10 asks for no menu", {Down(VK_F10, ssShift | ssAlt)}, "121", u"", 0, "-"},
      {"a repeat with no first press acts not at all", {Held(VK_F8)}, "", u"", 0, "-"},
  };
  for (const Case& c : cases) {
    // The test window on the second monitor: the keyboard's menu comes up at its corner there.
    Program program(c.name, {.pointer = TPoint{2500, 500}});
    const std::string answers = FeedForm(*Frm_screen, c.keys);
    Expect(std::string(c.name) + " (handled)", KeyNames(Frm_screen->KeysDown), c.handled);
    Expect(std::string(c.name) + " (typed)", Frm_screen->Typed == c.typed, true);
    Expect(std::string(c.name) + " (menus)", static_cast<int>(PeerOf(*Frm_screen).Menus.size()),
           c.menus);
    Expect(std::string(c.name) + " (answers)", answers, c.answers);
    for (const TPoint at : PeerOf(*Frm_screen).Menus)
      Expect(std::string(c.name) + " (menu at the client's corner)", Text(at),
             std::string("1920,0"));
  }
}

// The entry chosen in the keyboard's menu acts, as a click on it does.
void MenuEntryActs() {
  const char* name = "the entry chosen in the keyboard's menu acts";
  Program program(name);
  fake::TheDesktop().NextMenuChoice = 0;
  FeedForm(*Frm_screen, {Down(forms::VK_APPS)});
  Expect(std::string(name), Frm_screen->MenuNexts, 1);
}

// A button clicks on Enter and Tab moves the focus on; Space is the platform's own. A held key
// acts once here too: the button takes every repeat, so the platform cannot act on them either.
void HeldKeyRuleOnAButton() {
  using forms::ssAlt;
  using forms::ssCtrl;
  using forms::ssShift;
  using forms::VK_RETURN;
  using forms::VK_TAB;
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int clicks;
    const char* focused;  // the button with the focus afterwards
    std::string taken;    // "t" for each key the button took, "-" for one left to the platform
  };
  const Case cases[] = {
      {"Enter clicks the focused button", {Down(VK_RETURN)}, 1, "BtnOther", "t"},
      {"Enter held clicks it once", Hold(Down(VK_RETURN), 20), 1, "BtnOther", std::string(21, 't')},
      {"Enter pressed twice clicks twice", {Down(VK_RETURN), Down(VK_RETURN)}, 2, "BtnOther", "tt"},
      {"Shift+Enter is no click", {Down(VK_RETURN, ssShift)}, 0, "BtnOther", "-"},
      {"Ctrl+Enter is no click", {Down(VK_RETURN, ssCtrl)}, 0, "BtnOther", "-"},
      {"Tab moves the focus on, round to the first", {Down(VK_TAB)}, 0, "BtnClose", "t"},
      {"Tab held moves the focus once", Hold(Down(VK_TAB), 5), 0, "BtnClose", std::string(6, 't')},
      {"Tab twice moves the focus twice", {Down(VK_TAB), Down(VK_TAB)}, 0, "BtnOther", "tt"},
      {"Shift+Tab moves the focus back", {Down(VK_TAB, ssShift)}, 0, "BtnClose", "t"},
      {"Ctrl+Tab is the platform's", {Down(VK_TAB, ssCtrl)}, 0, "BtnOther", "-"},
      {"Alt+Tab is the platform's", {Down(VK_TAB, ssAlt)}, 0, "BtnOther", "-"},
      {"Space is the platform's; its repeats are taken from it", Hold(Down(VK_SPACE), 3), 0,
       "BtnOther", "-ttt"},
      {"Ctrl+Tab held: the platform's once, its repeats taken", Hold(Down(VK_TAB, ssCtrl), 2), 0,
       "BtnOther", "-tt"},
  };
  for (const Case& c : cases) {
    Program program(c.name);
    Frm_dialog->Show();
    Frm_dialog->BtnOther->SetFocus();
    std::string taken;
    for (const Key& k : c.keys)
      taken += Frm_dialog->BtnOther->Focused()
                   ? (Frm_dialog->BtnOther->DoKeyDown(k.key, k.shift, k.repeat) ? "t" : "-")
                   : (Frm_dialog->BtnClose->DoKeyDown(k.key, k.shift, k.repeat) ? "t" : "-");
    Expect(std::string(c.name) + " (clicks)", Frm_dialog->OtherClicks, c.clicks);
    forms::TControl* const focus = Frm_dialog->ActiveControl();
    Expect(std::string(c.name) + " (focus)", focus ? focus->Name : std::string("nothing"),
           std::string(c.focused));
    Expect(std::string(c.name) + " (taken)", taken, c.taken);
    Expect(std::string(c.name) + " (the form's handler saw none)", Frm_dialog->KeysDown.size(),
           std::size_t{0});
  }
}

// Enter held on a modal dialog's Close button: the first press closes it, and its repeats, which
// may still reach the closing dialog, click nothing more.
void HeldEnterClosesAModalDialogOnce() {
  const char* name = "Enter held on a modal dialog's Close button closes it once";
  Program program(name);
  Schedule([] { Frm_dialog->BtnClose->DoKeyDown(forms::VK_RETURN, 0, false); });
  for (int i = 0; i < 5; ++i)
    Schedule([] { Frm_dialog->BtnClose->DoKeyDown(forms::VK_RETURN, 0, true); });
  program.PresentDialog();
  fake::RunEvents();
  Expect(std::string(name) + " (Close clicks)", Frm_dialog->Closes, 1);
  Expect(std::string(name) + " (results)", Frm_screen->DialogResults.size(), std::size_t{1});
  Expect(std::string(name) + " (the dialog is hidden)", Frm_dialog->Visible(), false);
}

// Keys that reach a modal dialog once its result is set, or once it is hidden, were meant for
// the test window beneath: they go there, under the same held-key rule.
void KeysToAClosingDialogGoToTheMainForm() {
  enum When { WhileOpen, ResultSet, Hidden, HiddenOverAHiddenMainForm };
  struct Case {
    const char* name;
    When when;
    std::vector<Key> keys;
    std::string dialogHandled;
    std::string mainHandled;
    std::u16string mainTyped;
  };
  const Case cases[] = {
      {"F8 to the open dialog stays there", WhileOpen, {Down(forms::VK_F8)}, "119", "", u""},
      {"F8 to the dialog whose result is set goes to the test window",
       ResultSet,
       {Down(forms::VK_F8)},
       "",
       "119",
       u""},
      {"a character to the dialog whose result is set goes there too",
       ResultSet,
       {Char(u'x')},
       "",
       "",
       u"x"},
      {"F8 to the hidden dialog goes to the test window",
       Hidden,
       {Down(forms::VK_F8)},
       "",
       "119",
       u""},
      {"F8 held on the hidden dialog acts once on the test window", Hidden,
       Hold(Down(forms::VK_F8), 5), "", "119", u""},
      {"a repeat reaching the closing dialog acts nowhere",
       ResultSet,
       {Held(forms::VK_F8)},
       "",
       "",
       u""},
      {"F8 to the hidden dialog over a hidden test window stays with the dialog",
       HiddenOverAHiddenMainForm,
       {Down(forms::VK_F8)},
       "119",
       "",
       u""},
  };
  for (const Case& c : cases) {
    Program program(c.name);
    const std::vector<Key> keys = c.keys;
    if (c.when == WhileOpen) {
      Schedule([keys] { FeedForm(*Frm_dialog, keys); });
      Schedule([] { Frm_dialog->Close(); });
    } else if (c.when == ResultSet) {
      // The close and the key come in one batch: the loop has not looked at its result yet.
      Schedule([keys] {
        Frm_dialog->SetModalResult(mrOk);
        FeedForm(*Frm_dialog, keys);
      });
    } else {
      Schedule([] { Frm_dialog->Close(); });
    }
    program.PresentDialog();
    if (c.when == HiddenOverAHiddenMainForm) Frm_screen->Hide();
    if (c.when == Hidden || c.when == HiddenOverAHiddenMainForm) FeedForm(*Frm_dialog, keys);
    Expect(std::string(c.name) + " (the dialog's handler)", KeyNames(Frm_dialog->KeysDown),
           c.dialogHandled);
    Expect(std::string(c.name) + " (the test window's handler)", KeyNames(Frm_screen->KeysDown),
           c.mainHandled);
    Expect(std::string(c.name) + " (typed on the test window)", Frm_screen->Typed == c.mainTyped,
           true);
    Expect(std::string(c.name) + " (the dialog closed)", Frm_screen->DialogResults.size(),
           std::size_t{1});
  }
}

// ---- modal presentation ----------------------------------------------------------------------

// A modal dialog is owned by the test window, which takes no input while it is up and gets the
// keyboard back when it closes. A result set ends the loop; so does the application's end.
void ModalPresentation() {
  enum Ending { CloseButton, CloseRequest, ResultSet, ApplicationEnds };
  struct Case {
    const char* name;
    Ending ending;
    forms::TModalResult result;
    bool terminated;
  };
  const Case cases[] = {
      {"a dialog closed by its button ends with Cancel", CloseButton, forms::mrCancel, false},
      {"a dialog closed by the window's close request ends with Cancel", CloseRequest,
       forms::mrCancel, false},
      {"a dialog given a result ends with it", ResultSet, mrOk, false},
      {"a dialog whose application ends ends with Cancel", ApplicationEnds, forms::mrCancel, true},
  };
  for (const Case& c : cases) {
    Program program(c.name);
    bool mainEnabledWhileUp = true;
    Schedule([&mainEnabledWhileUp] { mainEnabledWhileUp = PeerOf(*Frm_screen).Enabled; });
    switch (c.ending) {
      case CloseButton:
        Schedule([] { Frm_dialog->BtnClose->Click(); });
        break;
      case CloseRequest:
        Schedule([] { Frm_dialog->DoCloseRequest(); });
        break;
      case ResultSet:
        Schedule([] { Frm_dialog->SetModalResult(mrOk); });
        break;
      case ApplicationEnds:
        Schedule([] { forms::Application->Terminate(); });
        break;
    }
    fake::TheDesktop().Requests.clear();
    program.PresentDialog();
    Expect(std::string(c.name) + " (result)", Frm_screen->DialogResults.front(), c.result);
    Expect(std::string(c.name) + " (the application ended)", forms::Application->Terminated(),
           c.terminated);
    Expect(std::string(c.name) + " (the test window disabled while it was up)", mainEnabledWhileUp,
           false);
    Expect(std::string(c.name) + " (the test window enabled again)", PeerOf(*Frm_screen).Enabled,
           true);
    const std::string expected =
        "close menus; move Frm_dialog to 757,376; modal Frm_dialog over Frm_screen; end modal "
        "Frm_dialog; activate Frm_screen";
    Expect(std::string(c.name) + " (requests)", Join(fake::TheDesktop().Requests), expected);
    Expect(std::string(c.name) + " (the Close button had the focus)",
           PeerOf(*Frm_dialog).Focus == Frm_dialog->BtnClose, true);
  }
}

// The main form's close request ends the message loop, and the application frees its forms.
void TheMainFormsCloseEndsTheApplication() {
  const std::string name = "the test window's close request ends the application";
  Program program(name);
  Schedule([] { Frm_screen->DoKeyDown(forms::VK_F8, 0, false); });
  Schedule([] { Frm_screen->DoCloseRequest(); });
  Schedule([] { Frm_screen->DoKeyDown(forms::VK_F9, 0, false); });  // never comes
  std::vector<Word> handled;
  Frm_screen->OnKeyDown = [&handled](forms::TObject*, Word& Key, TShiftState) {
    handled.push_back(Key);
  };
  forms::Application->Run();
  Frm_screen = nullptr;
  Frm_dialog = nullptr;
  Expect(name + " (terminated)", forms::Application->Terminated(), true);
  Expect(name + " (the keys before it)", KeyNames(handled), std::string("119"));
  Expect(name + " (the forms are freed)", forms::Application->Components().size(), std::size_t{0});
  fake::TheDesktop().Events.clear();
}

// What a handler throws is reported above the form the user is working in, and the loop goes on.
void HandlerExceptionsAreReportedAboveTheModalForm() {
  const char* name = "a handler's exception in a modal dialog is reported above it";
  Program program(name);
  Frm_dialog->OtherThrows = true;
  Schedule([] { Frm_dialog->BtnOther->DoKeyDown(forms::VK_RETURN, 0, false); });
  Schedule([] { Frm_dialog->BtnClose->Click(); });
  fake::TheDesktop().Requests.clear();
  program.PresentDialog();
  std::vector<std::string> boxes;
  for (const std::string& request : fake::TheDesktop().Requests)
    if (request.starts_with("error box")) boxes.push_back(request);
  Expect(std::string(name), Join(boxes), std::string("error box over Frm_dialog \"\": Not now."));
  Expect(std::string(name) + " (the dialog went on until closed)", Frm_dialog->Closes, 1);
}

// ---- placement -------------------------------------------------------------------------------

// The test window covers the monitor that holds the pointer; the dialog comes up centred on the
// monitor the test window is on.
void Placement() {
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    std::optional<TPoint> pointer;
    std::size_t platformsMonitor;  // where the platform puts a window that names none
    std::string covered;
    std::string dialogAt;
  };
  const Monitor bPrimary{"B", kB.Bounds, true};
  const Monitor aSecond{"A", kA.Bounds, false};
  const Monitor left{"L", {-1280, 0, 1280, 1024}, false};
  const Case cases[] = {
      {"the pointer on the first monitor", {kA, kB}, TPoint{100, 100}, 0, "A", "757,376"},
      {"the pointer on the second monitor", {kA, kB}, TPoint{2500, 500}, 0, "B", "2357,348"},
      {"the pointer on a monitor left of the first", {kA, left}, TPoint{-5, 5}, 0, "L", "-843,348"},
      {"the pointer on no monitor: the primary one",
       {aSecond, bPrimary},
       TPoint{9000, 9000},
       0,
       "B",
       "2357,348"},
      {"no pointer known (Wayland): where the platform put the test window",
       {kA, kB},
       std::nullopt,
       1,
       "B",
       "2357,348"},
  };
  for (const Case& c : cases) {
    Program program(
        c.name,
        {.monitors = c.monitors, .pointer = c.pointer, .platformsMonitor = c.platformsMonitor});
    Schedule([] { Frm_dialog->BtnClose->Click(); });
    program.PresentDialog();
    const auto& covers = PeerOf(*Frm_screen).Covers;
    Expect(std::string(c.name) + " (covered)", covers ? covers->Name : std::string("none"),
           c.covered);
    Expect(std::string(c.name) + " (dialog at)", Text(PeerOf(*Frm_dialog).FrameAt), c.dialogAt);
  }
}

// Some window managers tell a window's frame only once it is on the screen: the first placement
// is made again with the real frame, once, before anyone can have moved the window.
void CentringOnceTheFrameIsKnown() {
  enum When { WhileFirstShown, WhileFirstShownAfterAMove, AfterClosing, WhileShownAgain };
  struct Case {
    const char* name;
    When when;
    std::string dialogAt;
  };
  const Case cases[] = {
      {"a frame learned while the dialog is first up centres it again", WhileFirstShown, "757,376"},
      {"a second frame report does not undo the user's move", WhileFirstShownAfterAMove, "100,100"},
      {"a frame learned once the dialog has closed moves nothing", AfterClosing, "760,390"},
      {"a frame learned on a later presentation moves nothing", WhileShownAgain, "760,390"},
  };
  for (const Case& c : cases) {
    // The platform knows no frame before the window shows: it is centred as 400x300.
    Program program(c.name, {.frameBeforeShown = {}});
    const Margins real{3, 26, 3, 3};
    if (c.when == WhileFirstShown || c.when == WhileFirstShownAfterAMove)
      Schedule([real] { PeerOf(*Frm_dialog).LearnFrame(real); });
    if (c.when == WhileFirstShownAfterAMove) {
      Schedule([] { PeerOf(*Frm_dialog).FrameAt = {100, 100}; });  // the user drags it
      Schedule([] { PeerOf(*Frm_dialog).LearnFrame({4, 30, 4, 4}); });
    }
    Schedule([] { Frm_dialog->BtnClose->Click(); });
    program.PresentDialog();
    if (c.when == AfterClosing) PeerOf(*Frm_dialog).LearnFrame(real);
    if (c.when == WhileShownAgain) {
      Schedule([real] { PeerOf(*Frm_dialog).LearnFrame(real); });
      Schedule([] { Frm_dialog->BtnClose->Click(); });
      program.PresentDialog();
    }
    Expect(std::string(c.name), Text(PeerOf(*Frm_dialog).FrameAt), c.dialogAt);
  }
}

// A dialog comes back where the user left it, not centred again.
void ADialogComesBackWhereTheUserLeftIt() {
  const char* name = "a dialog comes back where the user left it";
  Program program(name);
  Schedule([] { PeerOf(*Frm_dialog).FrameAt = {123, 45}; });
  Schedule([] { Frm_dialog->BtnClose->Click(); });
  program.PresentDialog();
  Schedule([] { Frm_dialog->BtnClose->Click(); });
  program.PresentDialog();
  Expect(std::string(name), Text(PeerOf(*Frm_dialog).FrameAt), std::string("123,45"));
}

// When the monitors change, the test window keeps covering its monitor, whatever its size, or
// covers another once it is gone; a dialog that no longer lies wholly on the monitors moves the
// least it takes onto the one that holds most of it.
void MonitorsChange() {
  struct Case {
    const char* name;
    std::optional<TPoint> userMovesTo;  // where the user drags the dialog first
    std::vector<Monitor> monitors;
    std::string covered;
    std::string dialogAt;
  };
  const Monitor smallerB{"B", {1920, 0, 1024, 768}, false};
  const Monitor largerA{"A", {0, 0, 2560, 1440}, true};
  const Case cases[] = {
      {"the second monitor unplugged: both come to the first",
       std::nullopt,
       {kA},
       "A 0,0 1920x1080",
       "1514,348"},
      {"the second monitor made smaller: the dialog moves inside it",
       TPoint{2700, 500},
       {kA, smallerB},
       "B 1920,0 1024x768",
       "2538,439"},
      {"a dialog still wholly on a monitor stays",
       TPoint{2000, 100},
       {kA, smallerB},
       "B 1920,0 1024x768",
       "2000,100"},
      {"a dialog across the seam of two monitors stays",
       TPoint{1700, 100},
       {kA, kB},
       "B 1920,0 1280x1024",
       "1700,100"},
      {"a dialog moved to the first monitor stays when the second goes",
       TPoint{100, 100},
       {kA},
       "A 0,0 1920x1080",
       "100,100"},
      {"the first monitor made larger: the test window stays on the second",
       std::nullopt,
       {largerA, kB},
       "B 1920,0 1280x1024",
       "2357,348"},
  };
  for (const Case& c : cases) {
    Program program(c.name, {.pointer = TPoint{2500, 500}});
    if (c.userMovesTo) {
      const TPoint to = *c.userMovesTo;
      Schedule([to] { PeerOf(*Frm_dialog).FrameAt = to; });
    }
    const std::vector<Monitor> monitors = c.monitors;
    Schedule([monitors] { fake::ChangeMonitors(monitors); });
    std::string dialogAt;
    Schedule([&dialogAt] { dialogAt = Text(PeerOf(*Frm_dialog).FrameAt); });
    Schedule([] { Frm_dialog->BtnClose->Click(); });
    program.PresentDialog();
    const auto& covers = PeerOf(*Frm_screen).Covers;
    Expect(std::string(c.name) + " (the test window covers)",
           covers ? covers->Name + " " + Text(covers->Bounds) : std::string("none"), c.covered);
    Expect(std::string(c.name) + " (its client area)",
           Text(TPoint{PeerOf(*Frm_screen).Client.Width, PeerOf(*Frm_screen).Client.Height}),
           covers ? Text(TPoint{covers->Bounds.Width, covers->Bounds.Height}) : std::string());
    Expect(std::string(c.name) + " (dialog at)", dialogAt, c.dialogAt);
  }
}

}  // namespace

int main() {
  // The test must show that the layer needs no display: it runs with none named.
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    Expect(std::string("no ") + variable + " is set", std::string(value ? value : ""),
           std::string());
  }
  FormCreation();
  FocusMovesInTabOrder();
  MouseRule();
  ModalDialogTakesTheMouse();
  HeldKeyRuleOnTheForm();
  MenuEntryActs();
  HeldKeyRuleOnAButton();
  HeldEnterClosesAModalDialogOnce();
  KeysToAClosingDialogGoToTheMainForm();
  ModalPresentation();
  TheMainFormsCloseEndsTheApplication();
  HandlerExceptionsAreReportedAboveTheModalForm();
  Placement();
  CentringOnceTheFrameIsKnown();
  ADialogComesBackWhereTheUserLeftIt();
  MonitorsChange();
  return expect::Summary();
}
