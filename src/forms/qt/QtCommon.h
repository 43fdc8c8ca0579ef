// Conversions between the form library's values and Qt's, shared by the Qt peers.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "forms/Types.h"

class QWidget;
class QWindow;

namespace forms {
class TControl;
class TForm;
namespace backend {
class FormPeer;
}
}  // namespace forms

namespace forms::qt {

QColor ToQColor(TColor color);
QFont ToQFont(const TFontDef& font);
QString ToQString(std::string_view text);
// A PNG image among the program's resources (":/NAME.png"); a null pixmap if there is none.
QPixmap ResourcePixmap(const QString& path);
// The icon of a resource name: every size the program carries of it.
QIcon ResourceIcon(std::string_view name);

// The top-level widget of a form, the parent of its controls.
QWidget* FormWidgetOf(const TForm& form);
QWidget* WidgetOf(const backend::FormPeer& peer);
// The form whose top-level widget this is, if it is one.
const TForm* FormOfWidget(const QWidget* widget);
// Makes a control's widget on its form's, once the form is realized.
void RealizeControl(TControl& control);
// Gives assistive technology each form's role, once the application object exists.
void InstallAccessibility();

}  // namespace forms::qt
