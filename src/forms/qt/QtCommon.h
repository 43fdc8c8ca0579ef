// Conversions between the form library's values and Qt's, shared by the Qt peers.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include "forms/Types.h"

namespace forms::qt {

QColor ToQColor(TColor color);
QFont ToQFont(const TFontDef& font);
QString ToQString(std::string_view text);
// The icon of a resource name: every size the program carries of it.
QIcon ResourceIcon(std::string_view name);

}  // namespace forms::qt
