#include "QtCommon.h"

#include <QImageReader>
#include <QPixmap>

#include "forms/Color.h"
#include "forms/Identity.h"

namespace forms::qt {

QColor ToQColor(TColor color) {
  const Rgb rgb = ColorToRgb(color);
  return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

QFont ToQFont(const TFontDef& font) {
  QFont result(ToQString(font.Name));
  // Where the named face is missing, fontconfig's matching picks the closest sans face.
  result.setStyleHint(QFont::SansSerif);
  // A negative height is the character height; a positive one the cell height, which is about
  // one fifth taller than the character height.
  const int pixels = font.Height < 0 ? -font.Height : std::max(1, font.Height * 4 / 5);
  result.setPixelSize(std::max(1, pixels));
  result.setBold((font.Style & fsBold) != 0);
  return result;
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Read as PNG by name: left to find the format itself, Qt loads every image format plugin
// installed to ask each whether it reads "png" before it tries its own reader, and keeps them
// mapped with the codec libraries they link (a desktop with the KDE and extra Qt formats has
// dozens: megabytes). With the format named, it looks only at the plugins' metadata.
QPixmap ResourcePixmap(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

// The program's icon sizes stop at 64 px: on X11 every size goes into each window's icon
// property, and a 256 px image alone costs a start-up several milliseconds. Desktops take larger
// ones from the icon theme.
QIcon ResourceIcon(std::string_view name) {
  QIcon icon;
  for (int size : ProgramIdentity.IconSizes)
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/%1-%2.png").arg(ToQString(name)).arg(size)));
  return icon;
}

}  // namespace forms::qt
