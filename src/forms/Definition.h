// A form's definition: fixed data beside the form's class, loaded when the form is created.
// It names each component's field in the class and binds handlers to the class's methods.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"

namespace forms {

template <class F>
using NotifyHandler = void (F::*)(TObject* Sender);
template <class F>
using KeyHandler = void (F::*)(TObject* Sender, Word& Key, TShiftState Shift);
template <class F>
using KeyPressHandler = void (F::*)(TObject* Sender, char16_t& Key);
// A form's field that holds a component. Spelt through this alias: clang-format releases
// disagree on the spacing of a written-out pointer to member.
template <class F, class C>
using FieldOf = C* F::*;

template <class F>
struct LabelDef {
  FieldOf<F, TLabel> Field;
  std::string_view Name;
  TBounds Bounds;
  std::string_view Caption;
  std::optional<TFontDef> Font = {};  // none: the form's font
  std::optional<TColor> Color = {};   // none: the form's colour
};

template <class F>
struct BevelDef {
  FieldOf<F, TBevel> Field;
  std::string_view Name;
  TBounds Bounds;
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
};

template <class F>
struct BitBtnDef {
  FieldOf<F, TBitBtn> Field;
  std::string_view Name;
  TBounds Bounds;
  std::string_view Caption;
  int TabOrder = 0;
  bool DoubleBuffered = false;
  NotifyHandler<F> OnClick = nullptr;
};

template <class F>
struct TimerDef {
  FieldOf<F, TTimer> Field;
  std::string_view Name;
  bool Enabled = true;
  unsigned Interval = 1000;
  NotifyHandler<F> OnTimer = nullptr;
};

template <class F>
struct ImageListDef {
  FieldOf<F, TImageList> Field;
  std::string_view Name;
  std::vector<std::string_view> Images;
  TColor BkColor = clSilver;
  TColor BlendColor = clSilver;
};

template <class F>
struct MenuItemDef {
  FieldOf<F, TMenuItem> Field;
  std::string_view Name;
  std::string_view Caption;
  int ImageIndex = -1;
  NotifyHandler<F> OnClick = nullptr;
};

template <class F>
struct PopupMenuDef {
  FieldOf<F, TPopupMenu> Field;
  std::string_view Name;
  FieldOf<F, TImageList> Images = nullptr;
  std::vector<MenuItemDef<F>> Items;
};

template <class F>
using ComponentDef = std::variant<LabelDef<F>, BevelDef<F>, BitBtnDef<F>, TimerDef<F>,
                                  ImageListDef<F>, PopupMenuDef<F>>;

template <class F>
struct FormDef {
  std::string_view Name;
  std::string_view Caption;
  TBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState WindowState = wsNormal;
  TColor Color = clBtnFace;
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TPosition Position = poDefaultPosOnly;
  TFontDef Font;
  std::string_view Icon;
  bool HideCursorOnClick = false;
  FieldOf<F, TPopupMenu> PopupMenu = nullptr;
  NotifyHandler<F> OnCreate = nullptr;
  NotifyHandler<F> OnClick = nullptr;
  NotifyHandler<F> OnShow = nullptr;
  KeyHandler<F> OnKeyDown = nullptr;
  KeyPressHandler<F> OnKeyPress = nullptr;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  std::vector<ComponentDef<F>> Components;
};

namespace detail {

template <class F>
TNotifyEvent Bind(F& form, NotifyHandler<F> handler) {
  if (!handler) return {};
  return [&form, handler](TObject* Sender) { (form.*handler)(Sender); };
}

}  // namespace detail

// Builds the form's components and sets its properties from the definition, then scales the
// whole to this screen. Called from the form's constructor.
template <class F>
void LoadForm(F& form, const FormDef<F>& def) {
  static_assert(std::is_base_of_v<TForm, F>);
  form.Name = def.Name;
  form.SetCaption(std::string(def.Caption));
  form.BorderStyle = def.BorderStyle;
  form.BorderIcons = def.BorderIcons;
  form.WindowState = def.WindowState;
  form.Left = def.Left;
  form.Top = def.Top;
  form.ClientWidth = def.ClientWidth;
  form.ClientHeight = def.ClientHeight;
  form.Position = def.Position;
  form.SetFont(def.Font);
  form.Icon = std::string(def.Icon);
  form.HideCursorOnClick = def.HideCursorOnClick;
  form.OnCreate = detail::Bind(form, def.OnCreate);
  form.OnClick = detail::Bind(form, def.OnClick);
  form.OnShow = detail::Bind(form, def.OnShow);
  if (def.OnKeyDown) {
    form.OnKeyDown = [&form, h = def.OnKeyDown](TObject* S, Word& K, TShiftState Sh) {
      (form.*h)(S, K, Sh);
    };
  }
  if (def.OnKeyPress) {
    form.OnKeyPress = [&form, h = def.OnKeyPress](TObject* S, char16_t& K) { (form.*h)(S, K); };
  }

  for (const ComponentDef<F>& component : def.Components) {
    std::visit(
        [&form](const auto& c) {
          using Def = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<Def, LabelDef<F>>) {
            auto* label = new TLabel(&form);
            label->Name = c.Name;
            label->SetBounds(c.Bounds);
            if (c.Font) label->SetFont(*c.Font);
            if (c.Color) label->SetColor(*c.Color);
            label->SetCaption(std::string(c.Caption));
            form.*c.Field = label;
          } else if constexpr (std::is_same_v<Def, BevelDef<F>>) {
            auto* bevel = new TBevel(&form);
            bevel->Name = c.Name;
            bevel->Shape = c.Shape;
            bevel->Style = c.Style;
            bevel->SetBounds(c.Bounds);
            form.*c.Field = bevel;
          } else if constexpr (std::is_same_v<Def, BitBtnDef<F>>) {
            auto* button = new TBitBtn(&form);
            button->Name = c.Name;
            button->TabOrder = c.TabOrder;
            button->DoubleBuffered = c.DoubleBuffered;
            button->OnClick = detail::Bind(form, c.OnClick);
            button->SetBounds(c.Bounds);
            button->SetCaption(std::string(c.Caption));
            form.*c.Field = button;
          } else if constexpr (std::is_same_v<Def, TimerDef<F>>) {
            auto* timer = new TTimer(&form);
            timer->Name = c.Name;
            timer->OnTimer = detail::Bind(form, c.OnTimer);
            timer->SetEnabled(false);
            timer->SetInterval(c.Interval);
            timer->SetEnabled(c.Enabled);
            form.*c.Field = timer;
          } else if constexpr (std::is_same_v<Def, ImageListDef<F>>) {
            auto* list = new TImageList(&form);
            list->Name = c.Name;
            list->BkColor = c.BkColor;
            list->BlendColor = c.BlendColor;
            for (std::string_view image : c.Images) list->Images.emplace_back(image);
            form.*c.Field = list;
          } else if constexpr (std::is_same_v<Def, PopupMenuDef<F>>) {
            auto* menu = new TPopupMenu(&form);
            menu->Name = c.Name;
            for (const MenuItemDef<F>& itemDef : c.Items) {
              auto* item = new TMenuItem(&form);
              item->Name = itemDef.Name;
              item->Caption = itemDef.Caption;
              item->ImageIndex = itemDef.ImageIndex;
              item->OnClick = detail::Bind(form, itemDef.OnClick);
              menu->Items.push_back(item);
              form.*itemDef.Field = item;
            }
            form.*c.Field = menu;
          }
        },
        component);
  }

  // References between components are resolved once all of them exist.
  for (const ComponentDef<F>& component : def.Components) {
    if (const auto* menuDef = std::get_if<PopupMenuDef<F>>(&component); menuDef && menuDef->Images)
      (form.*menuDef->Field)->Images = form.*menuDef->Images;
  }
  // Through the base: a form class may name its menu field PopupMenu too, hiding the property.
  if (def.PopupMenu) static_cast<TForm&>(form).PopupMenu = form.*def.PopupMenu;

  form.SetColor(def.Color);
  form.EndLoad(def.PixelsPerInch, def.TextHeight);
}

}  // namespace forms
