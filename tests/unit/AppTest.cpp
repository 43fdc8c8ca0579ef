// The program's behaviour through the real event path: synthesised input on the windows, real
// timers, real modal loops.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "Harness.h"
#include "forms/Placement.h"

using harness::AboutRealized;
using harness::AboutShown;
using harness::AboutWidget;
using harness::CloseButton;
using harness::MainWidget;
using harness::MainWindow;
using harness::ModalWatcher;
using harness::ShownColour;

namespace {

constexpr QRgb kBlue = 0x0000FF, kRed = 0xFF0000, kYellow = 0xFFFF00, kGreen = 0x008000,
               kBlack = 0x000000, kWhite = 0xFFFFFF;

void ClickMain(Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(200, 150)) {
  QTest::mouseClick(MainWindow(), button, Qt::NoModifier, at);
}

void KeyMain(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(MainWindow(), key, modifiers);
}

// Closes the About dialog the way a user does: a click on its Close button.
void ClickClose(QWidget* dialog) {
  QPushButton* button = CloseButton(dialog);
  QVERIFY(button);
  QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    button->mapTo(dialog, button->rect().center()));
}

// Waits for the start-up dialog and closes it, so a test starts from a quiet test window.
void DismissStartupDialog() {
  ModalWatcher watcher([](QWidget* dialog) { ClickClose(dialog); });
  QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
  QTRY_VERIFY(!AboutShown());
}

bool gQuiet = false;  // the running program's start-up dialog has come and gone

// The program as a user starts it: the test window up, the countdown to the dialog running.
void FreshProgram() {
  harness::StopProgram();
  harness::StartProgram();
  gQuiet = false;
}

// What a test on a quiet test window may take for granted, checked, since such tests share a
// program: whatever an earlier test left behind shows up here, not as a fault of the test.
void CheckQuiet() {
  QVERIFY2(Frm_main && Frm_about, "the program runs");
  QVERIFY2(!forms::Application->Terminated(), "the program has not ended");
  QVERIFY2(MainWidget()->isVisible(), "the test window is up");
  QVERIFY2(!QApplication::activeModalWidget(), "no dialog or message box is up");
  QVERIFY2(!QApplication::activePopupWidget(), "no menu is open");
  QVERIFY2(!AboutShown(), "the About dialog is hidden");
  QVERIFY2(!Frm_main->TimerShow->Enabled(), "no countdown to the dialog is running");
  QCOMPARE(Frm_main->Count(), 0);
  QCOMPARE(ShownColour(), kBlue);
  QVERIFY2(!Frm_main->PointerHidden(), "the pointer shows");
  QCOMPARE(MainWidget()->cursor().shape(), Qt::ArrowCursor);
}

// A quiet test window without a second's wait for each test: the program's start-up dialog is
// shown and closed once, and later tests go on in the same program once the cycle is back at
// blue and the pointer shows again, both through the user's own input and both checked.
void QuietTestWindow() {
  if (!gQuiet || !Frm_main || forms::Application->Terminated()) {
    FreshProgram();
    DismissStartupDialog();
    if (QTest::currentTestFailed()) return;
    gQuiet = true;
  } else {
    for (int clicks = 0; clicks < 6 && Frm_main->Count() != 0; ++clicks) ClickMain();
    QTest::mouseMove(MainWindow(), QPoint(1, 1));  // one of the two is a move wherever it was
    QTest::mouseMove(MainWindow(), QPoint(2, 2));
  }
  CheckQuiet();
}

}  // namespace

// Starts a test on a quiet test window; a test whose start fails goes no further.
#define QUIET_TEST_WINDOW()                 \
  do {                                      \
    QuietTestWindow();                      \
    if (QTest::currentTestFailed()) return; \
  } while (false)

class AppTest : public QObject {
  Q_OBJECT

 private slots:
  // A failed test may leave anything behind: the next one starts a program of its own.
  void cleanup() {
    forms::TTimer::SetAllocationFailsForTesting(false);
    if (QTest::currentTestFailed()) {
      harness::StopProgram();
      gQuiet = false;
    }
  }
  void cleanupTestCase() { harness::StopProgram(); }

  // The tests up to the keys each start the program afresh: they need its start-up countdown.
  void startsBlueAndFullScreenWithCounterZero() {
    FreshProgram();
    QWidget* main = MainWidget();
    QVERIFY(main);
    QTRY_VERIFY(main->isVisible());
    QVERIFY(main->isFullScreen());
    QVERIFY(main->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(main->geometry(), main->screen()->geometry());
    QCOMPARE(ShownColour(), kBlue);
    QCOMPARE(Frm_main->Count(), 0);
    QVERIFY(Frm_main->TimerShow->Enabled());
  }

  void dialogIsPresentedOnceAboutASecondAfterStart() {
    FreshProgram();
    ModalWatcher watcher([](QWidget* dialog) { ClickClose(dialog); });
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    const qint64 shownAt = watcher.seen().front().atMs;
    QVERIFY2(shownAt >= 800 && shownAt <= 3000, qPrintable(QString::number(shownAt)));
    QCOMPARE(watcher.seen().front().title, QStringLiteral("About"));
    QVERIFY(!Frm_main->TimerShow->Enabled());  // the dialog disarmed it as it showed
    QVERIFY2(harness::NothingHappensFor(2000, [&] { return watcher.count() != 1 || AboutShown(); }),
             "the dialog comes once and stays closed");
  }

  void dialogCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("by a click on Close") << "click";
    QTest::newRow("by Enter on the focused button") << "enter";
    QTest::newRow("by keypad Enter on the focused button") << "keypad-enter";
    QTest::newRow("by Space on the focused button") << "space";
    QTest::newRow("by the window's close request") << "close-request";
  }
  void dialogCloses() {
    QFETCH(QString, how);
    FreshProgram();
    bool escLeftItOpen = false;
    bool buttonHadFocus = false;
    ModalWatcher watcher([&](QWidget* dialog) {
      buttonHadFocus = dialog->focusWidget() == CloseButton(dialog);
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
      escLeftItOpen = dialog->isVisible();
      if (how == "click")
        ClickClose(dialog);
      else if (how == "enter")
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
      else if (how == "keypad-enter")
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
      else if (how == "space")
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
      else
        dialog->windowHandle()->close();
    });
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QVERIFY(buttonHadFocus);
    QVERIFY(escLeftItOpen);
    QCOMPARE(Frm_about->ModalResult(), forms::mrCancel);
    QVERIFY(AboutWidget());  // hidden, not destroyed: it lives on for the next presentation
    QVERIFY(!forms::Application->Terminated());
  }

  // A compositor may still send the dialog a key pressed right after the one that closed it
  // (mutter, a few milliseconds later): it was meant for the test window, and acts there once.
  void aKeyRightAfterTheDialogClosesReachesTheTestWindow_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("F8 while the closing dialog's loop still runs") << "closing";
    QTest::newRow("F8 to the hidden dialog") << "hidden";
  }
  void aKeyRightAfterTheDialogClosesReachesTheTestWindow() {
    QFETCH(QString, when);
    FreshProgram();
    ModalWatcher watcher([&](QWidget* dialog) {
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
      if (when == "closing") QTest::keyClick(dialog->windowHandle(), Qt::Key_F8);
    });
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    if (when == "hidden") QTest::keyClick(AboutWidget()->windowHandle(), Qt::Key_F8);
    QTRY_COMPARE(Frm_main->Count(), 1);
    QCOMPARE(ShownColour(), kRed);
    QVERIFY(!forms::Application->Terminated());
  }

  void theTestWindowTakesNoInputWhileTheDialogIsUp() {
    FreshProgram();
    int countWhileUp = -1;
    ModalWatcher watcher([&](QWidget* dialog) {
      ClickMain();
      KeyMain(Qt::Key_F8);
      KeyMain(Qt::Key_Escape);
      countWhileUp = Frm_main->Count();
      ClickClose(dialog);
    });
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QCOMPARE(countWhileUp, 0);
    QCOMPARE(ShownColour(), kBlue);
    QVERIFY(!forms::Application->Terminated());
  }

  // The dialog takes the mouse: a press begun on the test window before it came up is no click,
  // even when the button is let go over the test window once the dialog has closed.
  void aPressHeldWhileTheDialogComesUpIsNoClick() {
    FreshProgram();
    const QPoint at(200, 150);
    QTest::mousePress(MainWindow(), Qt::LeftButton, Qt::NoModifier, at);
    ModalWatcher watcher(
        [](QWidget* dialog) { QTest::keyClick(dialog->windowHandle(), Qt::Key_Return); });
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QTest::mouseRelease(MainWindow(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY2(harness::NothingHappensFor(50, [] { return Frm_main->Count() != 0; }),
             "the release steps nothing");
    QCOMPARE(ShownColour(), kBlue);
    ClickMain();  // the next whole click steps as ever
    QCOMPARE(Frm_main->Count(), 1);
  }

  // The test window covers the monitor that holds the pointer; the dialog comes up centred on
  // that monitor the first time, and later where the user moved it.
  void dialogIsCentredOnTheTestWindowsMonitorOnce_data() {
    QTest::addColumn<int>("monitor");
    QTest::newRow("the pointer on the first monitor") << 0;
    QTest::newRow("the pointer on the second monitor") << 1;
  }
  void dialogIsCentredOnTheTestWindowsMonitorOnce() {
    QFETCH(int, monitor);
    if (qEnvironmentVariableIsSet("PRISMOVA_EXPECT_SCREENS"))
      QCOMPARE(QGuiApplication::screens().size(),
               qEnvironmentVariableIntValue("PRISMOVA_EXPECT_SCREENS"));
    if (monitor >= QGuiApplication::screens().size()) QSKIP("this desktop has one monitor");
    const QRect area = QGuiApplication::screens().at(monitor)->geometry();
    QCursor::setPos(area.center());
    FreshProgram();
    QTRY_VERIFY(MainWidget()->isVisible());
    QCOMPARE(MainWidget()->geometry(), area);

    QPoint firstAt;
    QSize frameSize;
    ModalWatcher first([&](QWidget* dialog) {
      // Where the user first sees it: some platforms (Qt 6.8's offscreen one) report a new
      // window's place only once it is on the screen.
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      firstAt = dialog->frameGeometry().topLeft();
      frameSize = dialog->frameGeometry().size();
      // The user takes a moment to grab the frame, and it stays where it came up meanwhile.
      QVERIFY2(harness::NothingHappensFor(
                   100, [&] { return dialog->frameGeometry().topLeft() != firstAt; }),
               "the dialog stays where it came up");
      dialog->move(firstAt + QPoint(-37, 23));  // then drags it
      ClickClose(dialog);
    });
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    const forms::TPoint centre = forms::CentredIn({area.x(), area.y(), area.width(), area.height()},
                                                  {frameSize.width(), frameSize.height()});
    QCOMPARE(firstAt, QPoint(centre.X, centre.Y));

    first.Stop();
    QPoint secondAt;
    ModalWatcher second([&](QWidget* dialog) {
      secondAt = dialog->frameGeometry().topLeft();
      ClickClose(dialog);
    });
    KeyMain(Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(second.count(), 1, 5000);
    QCOMPARE(secondAt, firstAt + QPoint(-37, 23));
  }

  void dialogTextsAreCompleteAndUnclipped() {
    FreshProgram();
    QTRY_VERIFY(AboutRealized());
    QWidget* dialog = AboutWidget();
    QVERIFY(dialog);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      texts << label->text();
      const QFontMetrics metrics(label->font());
      QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()),
               qPrintable(label->text()));
      QVERIFY2(label->height() >= metrics.height(), qPrintable(label->text()));
      QVERIFY2(dialog->rect().contains(label->geometry()), qPrintable(label->text()));
    }
    for (const char* text :
         {"Program By...", "Kelvador & Dravick Ltd.", "How To Use.",
          "Mouse Click / F8 = Next Color", "ESC / F9 = Exit program", "F1 = About & Help"})
      QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QPushButton* close = CloseButton(dialog);
    QVERIFY(close);
    QVERIFY(!close->isDefault() && !close->autoDefault());
    QVERIFY(dialog->rect().contains(close->geometry()));
    QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(
        !(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }

  void labelsCarryTheirOwnFontsAndColours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("bold");
    QTest::newRow("the credit is red and bold") << "Program By..." << kRed << true;
    QTest::newRow("the maker is blue, bold and larger")
        << "Kelvador & Dravick Ltd." << kBlue << true;
    QTest::newRow("the how-to heading is maroon and bold")
        << "How To Use." << QRgb(0x800000) << true;
    QTest::newRow("a how-to line is in the dialog font")
        << "ESC / F9 = Exit program" << QApplication::palette().color(QPalette::WindowText).rgb()
        << false;
  }
  void labelsCarryTheirOwnFontsAndColours() {
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    QFETCH(bool, bold);
    FreshProgram();
    QLabel* found = nullptr;
    QTRY_VERIFY(AboutRealized());
    for (QLabel* label : AboutWidget()->findChildren<QLabel*>())
      if (label->text() == text) found = label;
    QVERIFY(found);
    QCOMPARE(found->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, colour & 0xFFFFFF);
    QCOMPARE(found->font().bold(), bold);
  }

  void timerFailureIsReportedAndTheProgramGoesOn() {
    forms::TTimer::SetAllocationFailsForTesting(true);
    ModalWatcher watcher([](QWidget* modal) {
      if (qobject_cast<QMessageBox*>(modal))
        QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
      else
        ClickClose(modal);
    });
    FreshProgram();
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(watcher.seen().front().title, QStringLiteral("Kelvador Prismova"));
    QCOMPARE(watcher.seen().front().text, QStringLiteral("Not enough timers available."));
    QVERIFY(Frm_main->TimerShow->Enabled());  // set, with no timer behind it
    QCOMPARE(Frm_main->Count(), 0);           // FormCreate's second step never ran...
    QCOMPARE(ShownColour(), kBlue);           // ...and start-up went on all the same
    forms::TTimer::SetAllocationFailsForTesting(false);
    QVERIFY2(harness::NothingHappensFor(1500, [&] { return watcher.count() != 1; }),
             "no dialog comes with no timer behind it");
    KeyMain(Qt::Key_F1);  // changes nothing: the timer counts as enabled already
    QVERIFY2(harness::NothingHappensFor(1500, [&] { return watcher.count() != 1; }),
             "F1 brings no dialog either");
    ClickMain();
    QCOMPARE(ShownColour(), kRed);
  }

  void keys_data() {
    QTest::addColumn<int>("clicksBefore");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("counter");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Esc on blue, while the timer is armed, ends")
        << 0 << Qt::Key_Escape << 0 << true;
    QTest::newRow("Esc on green ends") << 3 << Qt::Key_Escape << 3 << true;
    QTest::newRow("F9 on blue, while the timer is armed, ends") << 0 << Qt::Key_F9 << 0 << true;
    QTest::newRow("F9 on white ends") << 5 << Qt::Key_F9 << 5 << true;
    QTest::newRow("F8 advances") << 1 << Qt::Key_F8 << 2 << false;
    QTest::newRow("F8 on white returns to blue") << 5 << Qt::Key_F8 << 0 << false;
    QTest::newRow("Enter changes nothing") << 2 << Qt::Key_Return << 2 << false;
    QTest::newRow("Up changes nothing") << 2 << Qt::Key_Up << 2 << false;
    QTest::newRow("Down changes nothing") << 2 << Qt::Key_Down << 2 << false;
    QTest::newRow("Space changes nothing") << 2 << Qt::Key_Space << 2 << false;
    QTest::newRow("a letter changes nothing") << 2 << Qt::Key_N << 2 << false;
    QTest::newRow("F2 changes nothing") << 2 << Qt::Key_F2 << 2 << false;
    QTest::newRow("F10 alone changes nothing") << 2 << Qt::Key_F10 << 2 << false;
  }
  void keys() {
    QFETCH(int, clicksBefore);
    QFETCH(Qt::Key, key);
    QFETCH(int, counter);
    QFETCH(bool, ends);
    FreshProgram();
    QVERIFY(Frm_main->TimerShow->Enabled());
    for (int i = 0; i < clicksBefore; ++i) ClickMain();
    ModalWatcher watcher;
    KeyMain(key);
    QCOMPARE(forms::Application->Terminated(), ends);
    QCOMPARE(Frm_main->Count(), counter);
    QVERIFY2(harness::NothingHappensFor(50, [&] { return watcher.count() != 0; }),
             "no menu, no dialog");
  }

  // The tests from here on start from a quiet test window and share its program, so they stand
  // together and the start-up dialog is waited for once. Exit from the menu ends it: that row
  // comes last.
  void clickCycle_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("counter");
    QTest::newRow("click 1 gives red") << 1 << kRed << 1;
    QTest::newRow("click 2 gives yellow") << 2 << kYellow << 2;
    QTest::newRow("click 3 gives half-intensity green") << 3 << kGreen << 3;
    QTest::newRow("click 4 gives black") << 4 << kBlack << 4;
    QTest::newRow("click 5 gives white") << 5 << kWhite << 5;
    QTest::newRow("click 6 gives blue and counter 0") << 6 << kBlue << 0;
    QTest::newRow("click 7 gives red again") << 7 << kRed << 1;
  }
  void clickCycle() {
    QFETCH(int, clicks);
    QFETCH(QRgb, colour);
    QFETCH(int, counter);
    QUIET_TEST_WINDOW();
    for (int i = 0; i < clicks; ++i) ClickMain();
    QCOMPARE(ShownColour(), colour);
    QCOMPARE(Frm_main->Count(), counter);
  }

  void doubleClickAdvancesOnce() {
    QUIET_TEST_WINDOW();
    QTest::mouseDClick(MainWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QCOMPARE(ShownColour(), kRed);
    QCOMPARE(Frm_main->Count(), 1);
  }

  void releaseOutsideThePressDoesNotClick() {
    QUIET_TEST_WINDOW();
    QTest::mousePress(MainWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(MainWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    QCOMPARE(Frm_main->Count(), 0);
  }

  void armingWhileArmedKeepsTheFirstCountdown() {
    QUIET_TEST_WINDOW();
    ModalWatcher watcher([](QWidget* dialog) { ClickClose(dialog); });
    KeyMain(Qt::Key_F1);
    QVERIFY2(harness::NothingHappensFor(700, [&] { return watcher.count() != 0; }),
             "no dialog before the second's end");
    KeyMain(Qt::Key_F1);  // a restarted countdown would present at 1700 ms or later
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
    QVERIFY2(watcher.seen().front().atMs < 1500,
             qPrintable(QString::number(watcher.seen().front().atMs)));
    QVERIFY2(harness::NothingHappensFor(1500, [&] { return watcher.count() != 1; }),
             "the dialog comes once");
  }

  void closingTheDialogKeepsTheCycleWhereItStood() {
    QUIET_TEST_WINDOW();
    ClickMain();
    ClickMain();
    ModalWatcher watcher([](QWidget* dialog) { ClickClose(dialog); });
    KeyMain(Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
    QTRY_VERIFY(!AboutShown());
    QCOMPARE(ShownColour(), kYellow);
    QCOMPARE(Frm_main->Count(), 2);
    ClickMain();
    QCOMPARE(ShownColour(), kGreen);
    QCOMPARE(Frm_main->Count(), 3);
  }

  void contextMenuHoldsItsEntries() {
    QUIET_TEST_WINDOW();
    QStringList entries;
    QPoint menuAt;
    int withIcon = 0;
    ModalWatcher watcher([&](QWidget* popup) {
      auto* menu = qobject_cast<QMenu*>(popup);
      QVERIFY(menu);
      menuAt = menu->pos();
      for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        withIcon += action->icon().isNull() ? 0 : 1;
      }
      QTest::keyClick(menu, Qt::Key_Escape);
    });
    ClickMain(Qt::RightButton, QPoint(321, 123));
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(entries, QStringList({"&About (F1)", "-", "&Next (F8)", "&Exit (F9)"}));
    QCOMPARE(withIcon, 3);
    QCOMPARE(menuAt, MainWidget()->mapToGlobal(QPoint(321, 123)));
    QCOMPARE(Frm_main->Count(), 0);  // a right click never advances
    QVERIFY(!forms::Application->Terminated());
  }

  void keyboardMenuRequestOpensAtTheTopLeft_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("the Menu key") << Qt::Key_Menu << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Shift+F10") << Qt::Key_F10 << Qt::KeyboardModifiers(Qt::ShiftModifier);
  }
  void keyboardMenuRequestOpensAtTheTopLeft() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QUIET_TEST_WINDOW();
    QPoint menuAt;
    ModalWatcher watcher([&](QWidget* popup) {
      menuAt = popup->pos();
      QTest::keyClick(popup, Qt::Key_Escape);
    });
    KeyMain(key, modifiers);
    QTRY_COMPARE(watcher.count(), 1);
    QVERIFY2(harness::NothingHappensFor(100, [&] { return watcher.count() != 1; }),
             "one request, one menu");
    // At the corner, give or take the few pixels a style keeps menus off the screen's edge.
    const QPoint corner = MainWidget()->mapToGlobal(QPoint(0, 0));
    QVERIFY2((menuAt - corner).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(menuAt.x()).arg(menuAt.y())));
    QCOMPARE(Frm_main->Count(), 0);
  }

  // The keyboard repeats a held key; the program acts on its first press only, so holding a key
  // never flashes the screen.
  void aHeldKeyActsOnce_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("menus");
    QTest::newRow("F8 held steps once") << Qt::Key_F8 << Qt::KeyboardModifiers() << 1 << 0;
    QTest::newRow("the Menu key held opens one menu")
        << Qt::Key_Menu << Qt::KeyboardModifiers() << 0 << 1;
    QTest::newRow("Shift+F10 held opens one menu")
        << Qt::Key_F10 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 1;
  }
  void aHeldKeyActsOnce() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, counter);
    QFETCH(int, menus);
    QUIET_TEST_WINDOW();
    ModalWatcher watcher([](QWidget* popup) { QTest::keyClick(popup, Qt::Key_Escape); });
    qt_handleKeyEvent(MainWindow(), QEvent::KeyPress, key, modifiers);
    for (int repeat = 0; repeat < 20; ++repeat)
      qt_handleKeyEvent(MainWindow(), QEvent::KeyPress, key, modifiers, QString(), true);
    qt_handleKeyEvent(MainWindow(), QEvent::KeyRelease, key, modifiers);
    QTRY_COMPARE(watcher.count(), menus);
    QVERIFY2(harness::NothingHappensFor(100, [&] { return watcher.count() != menus; }),
             "no second menu");
    QCOMPARE(Frm_main->Count(), counter);
    QCOMPARE(ShownColour(), counter == 1 ? kRed : kBlue);
  }

  void pointerHidesAfterAClickAndShowsOnMove() {
    QUIET_TEST_WINDOW();
    QWidget* main = MainWidget();
    QTest::mouseMove(MainWindow(), QPoint(50, 50));
    ClickMain(Qt::LeftButton, QPoint(50, 50));
    QCOMPARE(main->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(MainWindow(), QPoint(60, 55));
    QCOMPARE(main->cursor().shape(), Qt::ArrowCursor);

    ClickMain(Qt::LeftButton, QPoint(60, 55));
    QCOMPARE(main->cursor().shape(), Qt::BlankCursor);
    Qt::CursorShape whileMenuOpen = Qt::BlankCursor;
    ModalWatcher watcher([&](QWidget* popup) {
      whileMenuOpen = main->cursor().shape();
      QTest::keyClick(popup, Qt::Key_Escape);
    });
    ClickMain(Qt::RightButton, QPoint(60, 55));
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(whileMenuOpen, Qt::ArrowCursor);
  }

  void contextMenuEntriesAct_data() {
    QTest::addColumn<Qt::Key>("letter");
    QTest::addColumn<int>("counter");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("presents");
    QTest::newRow("N chooses Next, which advances like a click")
        << Qt::Key_N << 1 << false << false;
    QTest::newRow("A chooses About, which presents the dialog") << Qt::Key_A << 0 << false << true;
    QTest::newRow("E chooses Exit, which ends the program") << Qt::Key_E << 0 << true << false;
  }
  void contextMenuEntriesAct() {
    QFETCH(Qt::Key, letter);
    QFETCH(int, counter);
    QFETCH(bool, ends);
    QFETCH(bool, presents);
    QUIET_TEST_WINDOW();
    ModalWatcher watcher([&](QWidget* popup) {
      if (auto* menu = qobject_cast<QMenu*>(popup))
        QTest::keyClick(menu, letter);
      else
        ClickClose(popup);
    });
    ClickMain(Qt::RightButton);
    QTRY_COMPARE(watcher.count(), 1);
    // About presents the dialog after about a second; the other entries none.
    if (presents)
      QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 2, 5000);
    else
      QVERIFY2(harness::NothingHappensFor(1500, [&] { return watcher.count() != 1; }),
               "no dialog comes");
    QCOMPARE(Frm_main->Count(), counter);
    QCOMPARE(ShownColour(), counter == 1 ? kRed : kBlue);
    QCOMPARE(forms::Application->Terminated(), ends);
    QCOMPARE(watcher.count(), presents ? 2 : 1);
    if (presents) {
      const qint64 delay = watcher.seen()[1].atMs - watcher.seen()[0].atMs;
      QVERIFY2(delay >= 800 && delay <= 3000, qPrintable(QString::number(delay)));
    }
  }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
