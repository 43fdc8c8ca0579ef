/*
 * Steps the window through a cycle of six colours and opens the About dialog by way of a timer. A
 * click, F8 and the menu's Next entry all reach NextColor, the one place that advances mCount.
 * Creation, F1 and the menu's About entry only arm TimerShow; its tick shows the dialog, whose
 * OnShow disarms it again. Handlers act through Frm_main and Frm_about, so both forms must exist
 * before events arrive.
 */
#include "Main.h"

#include <array>

#include "About.h"
#include "RenderedSizes.h"

TFrm_main* Frm_main = nullptr;

namespace {

using namespace forms;

// Indexed by the step counter after it was incremented.
constexpr std::array<TColor, 7> kStepColors = {
    clBlue,    // 0: the start colour, never looked up
    0x0000FF,  // 1: red
    0x00FFFF,  // 2: yellow
    0x008000,  // 3: green, at half intensity
    0x000000,  // 4: black
    0xFFFFFF,  // 5: white
    0xFF0000,  // 6: blue again, and the counter returns to 0
};

}  // namespace

// The number after a menu caption is its picture's index in ImageList: About has 2, so
// "menu-about", Next has 0 and Exit 1. Reordering the images means renumbering the items.
const FormDef<TFrm_main> TFrm_main::Definition = {
    .Name = "Frm_main",
    .Caption = "Kelvador Prismova",
    .BorderStyle = bsNone,
    .BorderIcons = 0,
    .WindowState = wsMaximized,
    .Color = clBlue,
    .Left = 0,
    .Top = 0,
    .ClientWidth = 347,
    .ClientHeight = 240,
    .Position = poDefault,
    .Font = {.Name = "Tahoma", .Height = -11, .Color = clWindowText},
    .HideCursorOnClick = true,
    .PopupMenu = &TFrm_main::PopupMenu,
    .OnCreate = &TFrm_main::FormCreate,
    .OnClick = &TFrm_main::FormClick,
    .OnKeyDown = &TFrm_main::FormKeyDown,
    .OnKeyPress = &TFrm_main::FormKeyPress,
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .Components =
        {
            PopupMenuDef<TFrm_main>{
                .Field = &TFrm_main::PopupMenu,
                .Name = "PopupMenu",
                .Images = &TFrm_main::ImageList,
                .Items =
                    {
                        {&TFrm_main::About1, "About1", "About (F1)", 2, &TFrm_main::About1Click},
                        {&TFrm_main::N1, "N1", "-"},
                        {&TFrm_main::NextF81, "NextF81", "Next (F8)", 0, &TFrm_main::NextF81Click},
                        {&TFrm_main::ExitF91, "ExitF91", "Exit (F9)", 1, &TFrm_main::ExitF91Click},
                    },
            },
            ImageListDef<TFrm_main>{
                .Field = &TFrm_main::ImageList,
                .Name = "ImageList",
                .Images = {"menu-next", "menu-exit", "menu-about"},
                .Sizes = kMenuImageSizes,
                .BkColor = clSilver,
            },
            TimerDef<TFrm_main>{
                .Field = &TFrm_main::TimerShow,
                .Name = "TimerShow",
                .Enabled = false,
                .OnTimer = &TFrm_main::TimerShowTimer,
            },
        },
};

TFrm_main::TFrm_main(TComponent* AOwner) : TForm(AOwner) { LoadForm(*this, Definition); }

void TFrm_main::FormCreate(TObject* /*Sender*/) {
  TimerShow->SetInterval(1000);
  TimerShow->SetEnabled(true);
  mCount = 0;
}

void TFrm_main::FormClick(TObject* /*Sender*/) { NextColor(); }

// Between calls mCount stays within 0 to 5. From 0, the first step makes it 1 and shows red, and
// the fifth makes it 5 and shows white. The sixth makes it 6, shows blue and resets it to 0, so
// the index never passes the end of the table.
void TFrm_main::NextColor() {
  ++mCount;
  if (mCount >= 1 && mCount <= 5) Frm_main->SetColor(kStepColors[mCount]);
  if (mCount == 6) {
    Frm_main->SetColor(kStepColors[6]);
    mCount = 0;
  }
}

void TFrm_main::FormKeyDown(TObject* /*Sender*/, Word& Key, TShiftState /*Shift*/) {
  // In WM_NEXTDLGCTL with a zero last argument, a nonzero first one asks for the previous control
  // and 0 for the next.
  if (Key == VK_UP) Perform(WM_NEXTDLGCTL, 0x10000, 0);
  if (Key == VK_DOWN) Perform(WM_NEXTDLGCTL, 0, 0);
  if (Key == VK_F9) Frm_main->Close();
  if (Key == VK_F1) {
    TimerShow->SetInterval(1000);
    TimerShow->SetEnabled(true);
  }
  // F8 does what the menu caption "Next (F8)" and the About dialog promise.
  if (Key == VK_F8) NextColor();
}

void TFrm_main::FormKeyPress(TObject* /*Sender*/, char16_t& Key) {
  // Enter moves the focus on as the down arrow does; Key is a reference, so zeroing it keeps the
  // caller from using the character as well.
  if (Key == 13) {
    Key = 0;
    Perform(WM_NEXTDLGCTL, 0, 0);
  }
  if (Key == 27) Frm_main->Close();
}

void TFrm_main::About1Click(TObject* /*Sender*/) {
  TimerShow->SetInterval(1000);
  TimerShow->SetEnabled(true);
}

void TFrm_main::NextF81Click(TObject* /*Sender*/) { NextColor(); }

void TFrm_main::ExitF91Click(TObject* /*Sender*/) { Frm_main->Close(); }

void TFrm_main::TimerShowTimer(TObject* /*Sender*/) { Frm_about->ShowModal(); }
