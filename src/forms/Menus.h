// The popup menu and its entries.
#pragma once

#include <string>
#include <vector>

#include "Classes.h"

namespace forms {

class TImageList;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  std::string Caption;  // "-" makes a separator line
  int ImageIndex = -1;
  TNotifyEvent OnClick;
  bool IsLine() const { return Caption == "-"; }
  void Click();  // raises OnClick through the application's dispatch
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
  std::vector<TMenuItem*> Items;
  TImageList* Images = nullptr;
  // Captions as the menu shows them: an entry without an access letter gets one.
  std::vector<std::string> DisplayCaptions() const;
  // Shows the menu at a screen position; the chosen entry's OnClick runs after the menu closed.
  void Popup(int X, int Y);
};

}  // namespace forms
