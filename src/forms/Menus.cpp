/*
 * Shows a form's popup menu through the form's peer and runs the chosen entry's handler by way of
 * the application's dispatch.
 */
#include "Menus.h"

#include "Backend.h"
#include "Forms.h"
#include "Text.h"

namespace forms {

void TMenuItem::Click() {
  Application->Dispatch(this, [this] {
    if (OnClick) OnClick(this);
  });
}

std::vector<std::string> TPopupMenu::DisplayCaptions() const {
  std::vector<std::string> captions;
  for (const TMenuItem* item : Items) captions.push_back(item->Caption);
  return AssignAccessLetters(captions);
}

void TPopupMenu::Popup(int X, int Y) {
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form) return;
  const int chosen = form->Peer().PopupMenu(*this, {X, Y});
  // An answer outside the range of Items, such as -1, runs nothing.
  if (chosen >= 0 && chosen < static_cast<int>(Items.size())) Items[chosen]->Click();
}

}  // namespace forms
