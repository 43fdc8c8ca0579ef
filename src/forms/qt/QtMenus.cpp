#include "QtMenus.h"

#include <QAction>
#include <QBitmap>
#include <QMenu>
#include <QPixmap>

#include "QtCommon.h"
#include "forms/ImgList.h"
#include "forms/Menus.h"

namespace forms::qt {

namespace {

// An image list entry: the picture over its background colour, the background masked out.
QIcon ImageListIcon(const TImageList& list, int index) {
  if (index < 0 || index >= list.Count()) return {};
  QPixmap picture(QStringLiteral(":/images/%1.png").arg(ToQString(list.Images[index])));
  if (picture.isNull()) return {};
  picture.setMask(picture.createMaskFromColor(ToQColor(list.BkColor), Qt::MaskInColor));
  return QIcon(picture);
}

}  // namespace

int ExecPopupMenu(TPopupMenu& menu, QPoint screenPos, QWidget* parent) {
  QMenu popup(parent);
  popup.setObjectName(ToQString(menu.Name));
  const std::vector<std::string> captions = menu.DisplayCaptions();
  for (std::size_t i = 0; i < menu.Items.size(); ++i) {
    const TMenuItem& item = *menu.Items[i];
    if (item.IsLine()) {
      popup.addSeparator();
      continue;
    }
    QAction* action = popup.addAction(ToQString(captions[i]));
    action->setObjectName(ToQString(item.Name));
    action->setData(static_cast<int>(i));
    if (menu.Images) action->setIcon(ImageListIcon(*menu.Images, item.ImageIndex));
  }
  const QAction* chosen = popup.exec(screenPos);
  return chosen ? chosen->data().toInt() : -1;
}

}  // namespace forms::qt
