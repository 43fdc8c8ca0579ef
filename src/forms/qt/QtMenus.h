#pragma once

#include <QPoint>
#include <QWidget>

namespace forms {
class TPopupMenu;
}

namespace forms::qt {

// Shows the menu and waits for the choice: the chosen entry's index, or -1.
int ExecPopupMenu(TPopupMenu& menu, QPoint screenPos, QWidget* parent);

}  // namespace forms::qt
