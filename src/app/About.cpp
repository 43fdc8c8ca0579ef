/*
 * Lays out the About dialog as a table and handles its two events. The constructor hands the table
 * to LoadForm, which ties each entry to the member it names. The main window's timer opens the
 * dialog; showing it switches that timer off, and the button closes it. Both handlers go through
 * the global form pointers, so those must be set before the dialog is shown.
 */
#include "About.h"

#include "Main.h"

TFrm_about* Frm_about = nullptr;

using namespace forms;

namespace {
constexpr TFontDef kDialogFont = {.Name = "Tahoma", .Height = -11, .Color = clWindowText};
}

// Bounds are left, top, width, height. The bevel {18, 145, 449, 96} spans 18 to 467 across and 145
// to 241 down, so it frames the help labels, the lowest of which ends at 215 + 13 = 228. Another
// help line needs a taller bevel, and the button starts at 264. A doubled ampersand in a caption
// stands for a single one.
const FormDef<TFrm_about> TFrm_about::Definition = {
    .Name = "Frm_about",
    .Caption = "About",
    .BorderStyle = bsSizeable,
    .BorderIcons = biSystemMenu,
    .Color = clBtnFace,
    .Left = 0,
    .Top = 0,
    .ClientWidth = 484,
    .ClientHeight = 311,
    .Position = poDesktopCenter,
    .Font = kDialogFont,
    .Icon = "about",
    .OnShow = &TFrm_about::FormShow,
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .Components =
        {
            LabelDef<TFrm_about>{
                &TFrm_about::Label1,
                "Label1",
                {24, 16, 75, 13},
                "Program By...",
                TFontDef{.Name = "Tahoma", .Height = -11, .Color = clRed, .Style = fsBold}},
            LabelDef<TFrm_about>{
                &TFrm_about::Label2,
                "Label2",
                {84, 47, 189, 19},
                "Kelvador && Dravick Ltd.",
                TFontDef{.Name = "Tahoma", .Height = -16, .Color = clBlue, .Style = fsBold},
                clBlue},
            LabelDef<TFrm_about>{&TFrm_about::Label3,
                                 "Label3",
                                 {84, 74, 340, 13},
                                 "17 Lantern Way, Harrowgate, Leeds LS11 8QT, United Kingdom"},
            LabelDef<TFrm_about>{&TFrm_about::Label4,
                                 "Label4",
                                 {84, 93, 186, 13},
                                 "Tel : +44 113 496 0712 , Fax : +44 113 496 0713"},
            LabelDef<TFrm_about>{
                &TFrm_about::Label5,
                "Label5",
                {84, 112, 331, 13},
                "Email : info@kdltd.example.com , Website : www.kdltd.example.com  "},
            BevelDef<TFrm_about>{&TFrm_about::Bevel1, "Bevel1", {18, 145, 449, 96}},
            LabelDef<TFrm_about>{
                &TFrm_about::Label6,
                "Label6",
                {202, 154, 68, 13},
                "How To Use.",
                TFontDef{.Name = "Tahoma", .Height = -11, .Color = clMaroon, .Style = fsBold}},
            LabelDef<TFrm_about>{&TFrm_about::Label8,
                                 "Label8",
                                 {174, 177, 142, 13},
                                 "Mouse Click / F8 = Next Color"},
            LabelDef<TFrm_about>{
                &TFrm_about::Label7, "Label7", {186, 196, 116, 13}, "ESC / F9 = Exit program"},
            LabelDef<TFrm_about>{
                &TFrm_about::Label9, "Label9", {198, 215, 89, 13}, "F1 = About && Help"},
            BitBtnDef<TFrm_about>{
                .Field = &TFrm_about::BitBtnClose,
                .Name = "BitBtnClose",
                .Bounds = {172, 264, 142, 37},
                .Caption = "Close",
                .TabOrder = 0,
                .OnClick = &TFrm_about::BitBtnCloseClick,
            },
        },
};

// LoadForm runs in the body, after the members' null initialisers, which would otherwise wipe the
// pointers it sets.
TFrm_about::TFrm_about(TComponent* AOwner) : TForm(AOwner) { LoadForm(*this, Definition); }

// Left enabled, the timer would call ShowModal again on its next tick while the dialog is open.
void TFrm_about::FormShow(TObject* /*Sender*/) { Frm_main->TimerShow->SetEnabled(false); }

void TFrm_about::BitBtnCloseClick(TObject* /*Sender*/) { Frm_about->Close(); }
