#include "QtMenus.h"

#include <QAction>
#include <QBitmap>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>

#include "QtCommon.h"
#include "forms/ImgList.h"
#include "forms/Menus.h"

namespace forms::qt {

namespace {

// The density the menu is drawn at on its parent's screen, in device pixels per inch. Qt lays a
// menu out in logical pixels, 16 for an icon at 96 logical pixels per inch, and paints it scaled
// by the device pixel ratio: an image of the size chosen for this density then covers the icon's
// place one image pixel to one device pixel, where a 16 px image would be blown up and blurred.
int MenuPixelsPerInch(const QWidget* parent, qreal devicePixelRatio) {
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInch() * devicePixelRatio) : 96;
}

// An image list entry at one of its rendered sizes: the picture over its background colour, the
// background masked out.
QIcon ImageListIcon(const TImageList& list, int index, int size, qreal devicePixelRatio) {
  if (index < 0 || index >= list.Count()) return {};
  QPixmap picture =
      ResourcePixmap(QStringLiteral(":/%1.png").arg(ToQString(list.ResourceName(index, size))));
  if (picture.isNull()) return {};
  picture.setMask(picture.createMaskFromColor(ToQColor(list.BkColor), Qt::MaskInColor));
  picture.setDevicePixelRatio(devicePixelRatio);
  return QIcon(picture);
}

}  // namespace

int ExecPopupMenu(TPopupMenu& menu, QPoint screenPos, QWidget* parent) {
  QMenu popup(parent);
  popup.setObjectName(ToQString(menu.Name));
  const std::vector<std::string> captions = menu.DisplayCaptions();
  const qreal ratio = parent ? parent->devicePixelRatioF() : qGuiApp->devicePixelRatio();
  const int imageSize = menu.Images ? menu.Images->SizeFor(MenuPixelsPerInch(parent, ratio)) : 0;
  for (std::size_t i = 0; i < menu.Items.size(); ++i) {
    const TMenuItem& item = *menu.Items[i];
    if (item.IsLine()) {
      popup.addSeparator();
      continue;
    }
    QAction* action = popup.addAction(ToQString(captions[i]));
    action->setObjectName(ToQString(item.Name));
    action->setData(static_cast<int>(i));
    if (menu.Images)
      action->setIcon(ImageListIcon(*menu.Images, item.ImageIndex, imageSize, ratio));
  }
  const QAction* chosen = popup.exec(screenPos);
  return chosen ? chosen->data().toInt() : -1;
}

}  // namespace forms::qt
