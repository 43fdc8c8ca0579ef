// A form's definition: fixed data beside the form's class, loaded when the form is created.
// It names each component's field in the class and binds handlers to the class's methods. A
// property it leaves out keeps the default its class gives it.
#pragma once

#include <optional>
#include <span>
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
};

template <class F>
struct BitBtnDef {
  FieldOf<F, TBitBtn> Field;
  std::string_view Name;
  TBounds Bounds;
  std::string_view Caption;
  int TabOrder = 0;
  NotifyHandler<F> OnClick = nullptr;
};

template <class F>
struct TimerDef {
  FieldOf<F, TTimer> Field;
  std::string_view Name;
  std::optional<bool> Enabled = {};
  std::optional<unsigned> Interval = {};
  NotifyHandler<F> OnTimer = nullptr;
};

template <class F>
struct ImageListDef {
  FieldOf<F, TImageList> Field;
  std::string_view Name;
  std::vector<std::string_view> Images;
  std::span<const int> Sizes = {};  // the sizes each image is rendered at
  std::optional<TColor> BkColor = {};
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
  std::optional<TBorderStyle> BorderStyle = {};
  std::optional<TBorderIcons> BorderIcons = {};
  std::optional<TWindowState> WindowState = {};
  std::optional<TColor> Color = {};
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::optional<TPosition> Position = {};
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

template <class T>
void SetIfGiven(T& property, const std::optional<T>& value) {
  if (value) property = *value;
}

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
  Application->FormLoading(&form);
  form.Name = def.Name;
  form.SetCaption(std::string(def.Caption));
  detail::SetIfGiven(form.BorderStyle, def.BorderStyle);
  detail::SetIfGiven(form.BorderIcons, def.BorderIcons);
  detail::SetIfGiven(form.WindowState, def.WindowState);
  form.Left = def.Left;
  form.Top = def.Top;
  form.ClientWidth = def.ClientWidth;
  form.ClientHeight = def.ClientHeight;
  detail::SetIfGiven(form.Position, def.Position);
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
            bevel->SetBounds(c.Bounds);
            form.*c.Field = bevel;
          } else if constexpr (std::is_same_v<Def, BitBtnDef<F>>) {
            auto* button = new TBitBtn(&form);
            button->Name = c.Name;
            button->TabOrder = c.TabOrder;
            button->OnClick = detail::Bind(form, c.OnClick);
            button->SetBounds(c.Bounds);
            button->SetCaption(std::string(c.Caption));
            form.*c.Field = button;
          } else if constexpr (std::is_same_v<Def, TimerDef<F>>) {
            auto* timer = new TTimer(&form);
            timer->Name = c.Name;
            timer->OnTimer = detail::Bind(form, c.OnTimer);
            // Disabled while the interval is set, so that it counts down once, from its own.
            const bool enabled = c.Enabled.value_or(timer->Enabled());
            timer->SetEnabled(false);
            if (c.Interval) timer->SetInterval(*c.Interval);
            timer->SetEnabled(enabled);
            form.*c.Field = timer;
          } else if constexpr (std::is_same_v<Def, ImageListDef<F>>) {
            auto* list = new TImageList(&form);
            list->Name = c.Name;
            detail::SetIfGiven(list->BkColor, c.BkColor);
            list->Sizes.assign(c.Sizes.begin(), c.Sizes.end());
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

  if (def.Color) form.SetColor(*def.Color);
  form.EndLoad(def.PixelsPerInch, def.TextHeight);
}

}  // namespace forms
