// What assistive technology hears of the program's windows, read through Qt's accessibility
// interfaces as a screen reader's bridge reads them, and where the keyboard focus goes: the
// About dialog's one control keeps it whatever the keys and clicks do, so Enter still closes it.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include "Harness.h"

using harness::AboutRealized;
using harness::AboutShown;
using harness::AboutWidget;
using harness::CloseButton;
using harness::MainWidget;
using harness::MainWindow;
using harness::ModalWatcher;
using harness::ShownColour;

namespace {

QWidget* FormWidget(const QString& form) {
  return form == QLatin1String("about") ? AboutWidget() : MainWidget();
}

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The children of an accessible object as an assistive technology walks them.
QList<QAccessibleInterface*> Children(QAccessibleInterface* parent) {
  QList<QAccessibleInterface*> children;
  for (int i = 0; i < parent->childCount(); ++i) children.append(parent->child(i));
  return children;
}

QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
  for (QAccessibleInterface* child : Children(parent))
    if (child && child->text(QAccessible::Name) == name) return child;
  return nullptr;
}

// What a screen reader would say has the focus in a window: its accessible focus child.
QString FocusedName(QWidget* window) {
  QAccessibleInterface* focus = Accessible(window)->focusChild();
  return focus ? focus->text(QAccessible::Name) : QString();
}

void ClickAt(QWidget* dialog, QPoint at) {
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// The rows that need the dialog up test what it says and how its keys go, not when it comes:
// the start-up timer fires at once instead of after a second (the app tests time it).
void DialogComesAtOnce() { Frm_main->TimerShow->SetInterval(1); }

// A point of the About dialog given in its design's pixels.
QPoint DesignPoint(QWidget* dialog, int x, int y) {
  return {x * dialog->width() / 484, y * dialog->height() / 311};
}

using Input = std::function<void(QWidget* dialog)>;

Input Keys(QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys) {
  return [keys](QWidget* dialog) {
    for (const auto& [key, modifiers] : keys)
      QTest::keyClick(dialog->windowHandle(), key, modifiers);
  };
}

const QPair<Qt::Key, Qt::KeyboardModifiers> kTab{Qt::Key_Tab, Qt::NoModifier};
// X11 sends Shift+Tab as Backtab with Shift held; other platforms as Tab with Shift.
const QPair<Qt::Key, Qt::KeyboardModifiers> kBacktab{Qt::Key_Backtab, Qt::ShiftModifier};
const QPair<Qt::Key, Qt::KeyboardModifiers> kShiftTab{Qt::Key_Tab, Qt::ShiftModifier};

}  // namespace

Q_DECLARE_METATYPE(Input)

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { harness::StartProgram(); }
  void cleanup() { harness::StopProgram(); }

  void formsTellTheirKindAndName_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("the About window is a dialog named About")
        << "about" << QAccessible::Dialog << "About";
    QTest::newRow("the full-screen test window is a window named Kelvador Prismova")
        << "main" << QAccessible::Window << "Kelvador Prismova";
  }
  void formsTellTheirKindAndName() {
    QFETCH(QString, form);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QTRY_VERIFY_WITH_TIMEOUT(AboutRealized(), 5000);
    QAccessibleInterface* window = Accessible(FormWidget(form));
    QVERIFY(window);
    QCOMPARE(window->role(), role);
    QCOMPARE(window->text(QAccessible::Name), name);
    QVERIFY(!window->state().focusable);  // the form itself never takes the focus
    // Reached from the application object, as a bridge finds its top-level windows.
    QVERIFY(Children(QAccessible::queryAccessibleInterface(qApp)).contains(window));
  }

  void dialogTextsAreReadAsShown_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("the credit line") << "Program By...";
    QTest::newRow("a doubled ampersand is read as one") << "Kelvador & Dravick Ltd.";
    QTest::newRow("the address") << "17 Lantern Way, Harrowgate, Leeds LS11 8QT, United Kingdom";
    QTest::newRow("the telephone") << "Tel : +44 113 496 0712 , Fax : +44 113 496 0713";
    QTest::newRow("the heading of the keys") << "How To Use.";
    QTest::newRow("the click and F8") << "Mouse Click / F8 = Next Color";
    QTest::newRow("Esc and F9") << "ESC / F9 = Exit program";
    QTest::newRow("F1, with a doubled ampersand read as one") << "F1 = About & Help";
  }
  void dialogTextsAreReadAsShown() {
    QFETCH(QString, text);
    QTRY_VERIFY_WITH_TIMEOUT(AboutRealized(), 5000);
    QAccessibleInterface* label = ChildNamed(Accessible(AboutWidget()), text);
    QVERIFY2(label, qPrintable(text));
    QCOMPARE(label->role(), QAccessible::StaticText);
    QVERIFY(!label->state().focusable);
  }

  void closeButtonIsAPlainFocusedButton() {
    QAccessible::State state;
    QString accelerator = QStringLiteral("unread");
    QString pressKeys = QStringLiteral("unread");
    QAccessible::Role role = QAccessible::NoRole;
    bool active = false;
    ModalWatcher watcher([&](QWidget* dialog) {
      // Only the active window's focus is the focus a screen reader follows.
      active = QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 2000);
      QAccessibleInterface* close = ChildNamed(Accessible(dialog), QStringLiteral("Close"));
      if (close) {
        role = close->role();
        state = close->state();
        accelerator = close->text(QAccessible::Accelerator);
        if (QAccessibleActionInterface* actions = close->actionInterface())
          pressKeys = actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                          .join(QString());
      }
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    DialogComesAtOnce();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QVERIFY(active);
    QCOMPARE(role, QAccessible::Button);
    QVERIFY(state.focusable);
    QVERIFY(state.focused);
    QVERIFY(!state.defaultButton);  // Enter elsewhere presses nothing
    QCOMPARE(accelerator, QString());
    QCOMPARE(pressKeys, QString());  // no access key: Alt+C is nothing
  }

  // Whatever moves the focus among a form's controls finds the dialog's one control, Close;
  // Enter and Space press it afterwards, Esc does not.
  void focusStaysOnClose_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<Qt::Key>("closeKey");
    QTest::newRow("Tab, then Enter closes") << Keys({kTab}) << Qt::Key_Return;
    QTest::newRow("Shift+Tab as X11 sends it, then Enter closes")
        << Keys({kBacktab}) << Qt::Key_Return;
    QTest::newRow("Shift+Tab with Tab's key code, then Enter closes")
        << Keys({kShiftTab}) << Qt::Key_Return;
    QTest::newRow("Tab three times, then Space closes")
        << Keys({kTab, kTab, kTab}) << Qt::Key_Space;
    QTest::newRow("Up and Down, then Enter closes")
        << Keys({{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}) << Qt::Key_Return;
    QTest::newRow("Esc, then Enter closes")
        << Keys({{Qt::Key_Escape, Qt::NoModifier}}) << Qt::Key_Return;
    QTest::newRow("a click on the empty corner, then Enter closes")
        << Input([](QWidget* d) { ClickAt(d, DesignPoint(d, 4, 4)); }) << Qt::Key_Return;
    QTest::newRow("a click below the box, beside Close, then Enter closes")
        << Input([](QWidget* d) { ClickAt(d, DesignPoint(d, 440, 290)); }) << Qt::Key_Return;
    QTest::newRow("a click on the maker's name, then Space closes")
        << Input([](QWidget* d) { ClickAt(d, DesignPoint(d, 150, 56)); }) << Qt::Key_Space;
    QTest::newRow("a click in the box, Tab and Shift+Tab, then Enter closes")
        << Input([](QWidget* d) {
             ClickAt(d, DesignPoint(d, 60, 200));
             Keys({kTab, kBacktab})(d);
           })
        << Qt::Key_Return;
  }
  void focusStaysOnClose() {
    QFETCH(Input, input);
    QFETCH(Qt::Key, closeKey);
    bool focusedBefore = false;
    QString widgetAfter, readAfter;
    bool openAfterInput = false;
    ModalWatcher watcher([&](QWidget* dialog) {
      focusedBefore = dialog->focusWidget() == CloseButton(dialog);
      input(dialog);
      QWidget* focus = dialog->focusWidget();
      widgetAfter = !focus                         ? QStringLiteral("nothing")
                    : focus == CloseButton(dialog) ? QStringLiteral("Close")
                    : focus == dialog              ? QStringLiteral("the dialog itself")
                                      : QString::fromLatin1(focus->metaObject()->className());
      readAfter = FocusedName(dialog);
      openAfterInput = dialog->isVisible();
      QTest::keyClick(dialog->windowHandle(), closeKey);
    });
    DialogComesAtOnce();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QVERIFY(focusedBefore);
    QVERIFY(openAfterInput);
    QCOMPARE(widgetAfter, QStringLiteral("Close"));
    QCOMPARE(readAfter, QStringLiteral("Close"));
    QCOMPARE(Frm_about->ModalResult(), forms::mrCancel);
    QVERIFY(!forms::Application->Terminated());
  }

  // A keyboard user sees where the focus is once the keyboard has moved it, as in any window:
  // the focused Close button gets its focus frame from Tab even though the focus stays on it.
  void keyboardFocusIsShown_data() {
    QTest::addColumn<Input>("input");
    QTest::newRow("Tab shows the focus") << Keys({kTab});
    QTest::newRow("Shift+Tab shows the focus") << Keys({kBacktab});
    QTest::newRow("Down shows the focus") << Keys({{Qt::Key_Down, Qt::NoModifier}});
  }
  void keyboardFocusIsShown() {
    QFETCH(Input, input);
    QImage before, after;
    QColor highlight;
    // Pixels of the frame: near the highlight colour, nowhere on the button before.
    const auto framePixels = [&highlight](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (qAbs(c.hue() - highlight.hue()) <= 10 && c.saturation() >= 60) ++count;
        }
      return count;
    };
    ModalWatcher watcher([&](QWidget* dialog) {
      QPushButton* close = CloseButton(dialog);
      if (!close) return;
      // The dialog up with the keyboard and its button with the focus, as the user first sees it.
      QVERIFY(QTest::qWaitFor([&] { return dialog->isActiveWindow() && close->hasFocus(); }, 2000));
      highlight = close->palette().color(QPalette::Highlight);
      before = close->grab().toImage();
      input(dialog);
      QVERIFY(QTest::qWaitFor(
          [&] {
            after = close->grab().toImage();
            return framePixels(after) >= after.width();
          },
          2000));
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    });
    DialogComesAtOnce();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QVERIFY(!before.isNull() && !after.isNull());
    QCOMPARE(framePixels(before), 0);
    QVERIFY2(framePixels(after) >= after.width(), qPrintable(QString::number(framePixels(after))));
  }

  // The test window has no control: keys that move the focus find nothing to move it to.
  void testWindowKeepsNoFocus_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter changes nothing") << Qt::Key_Return << Qt::KeyboardModifiers();
    QTest::newRow("Up changes nothing") << Qt::Key_Up << Qt::KeyboardModifiers();
    QTest::newRow("Down changes nothing") << Qt::Key_Down << Qt::KeyboardModifiers();
    QTest::newRow("Tab changes nothing") << Qt::Key_Tab << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Tab changes nothing")
        << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier);
  }
  void testWindowKeepsNoFocus() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ModalWatcher closer(
        [](QWidget* dialog) { QTest::keyClick(dialog->windowHandle(), Qt::Key_Return); });
    DialogComesAtOnce();
    QTRY_COMPARE_WITH_TIMEOUT(closer.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    closer.Stop();
    QTest::mouseClick(MainWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QCOMPARE(Frm_main->Count(), 1);
    ModalWatcher watcher;
    QTest::keyClick(MainWindow(), key, modifiers);
    QVERIFY2(harness::NothingHappensFor(50, [&] { return watcher.count() != 0; }),
             "no menu, no dialog");
    QCOMPARE(Frm_main->Count(), 1);
    QCOMPARE(ShownColour(), QRgb(0xFF0000));
    QCOMPARE(MainWidget()->focusWidget(), nullptr);
    QCOMPARE(Accessible(MainWidget())->focusChild(), nullptr);
    QCOMPARE(Accessible(MainWidget())->role(), QAccessible::Window);
    QVERIFY(!forms::Application->Terminated());
  }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
