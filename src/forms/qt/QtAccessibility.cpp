// What assistive technology hears of a form on Qt. A form's widget is a plain QWidget, which Qt
// presents as a client area ("filler" on AT-SPI): a screen reader then names the window and its
// focused control and never reads the rest. Its role says what kind of window the form is.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "QtCommon.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

class FormAccessible final : public QAccessibleWidget {
 public:
  explicit FormAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

  // Asked each time, from the form: a form's kind follows its properties. A widget whose form is
  // being freed is a client area again.
  QAccessible::Role role() const override {
    const TForm* form = FormOfWidget(widget());
    if (!form) return QAccessible::Client;
    return form->Kind() == TFormKind::Dialog ? QAccessible::Dialog : QAccessible::Window;
  }
};

// Qt asks the factories for each class of an object's hierarchy; a form's widget has no class of
// its own in Qt's eyes, so it comes as a QWidget. Qt keeps the interface until the widget goes.
QAccessibleInterface* FormFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  return FormOfWidget(widget) ? new FormAccessible(widget) : nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&FormFactory); }

}  // namespace forms::qt
