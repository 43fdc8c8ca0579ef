// A long seeded random storm of user input through the real event path: clicks, double clicks,
// menus, keys and characters, dialog presentations and closes. After every step the colour must
// match the counter, the counter must match a model of what should have advanced it, at most one
// dialog may be up, and the program must still be answering. The exit keys come last.
//
// PRISMOVA_STORM_STEPS sets the length (default 3000; the nightly run uses 100000, about seven
// minutes, so it also raises QtTest's watchdog: QTEST_FUNCTION_TIMEOUT=3600000),
// PRISMOVA_STORM_SEED replays a failing run.
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <array>

#include "../unit/Harness.h"

using harness::AboutWidget;
using harness::MainWidget;
using harness::MainWindow;

namespace {

constexpr std::array<forms::TColor, 6> kCycle = {forms::clBlue, 0x0000FF, 0x00FFFF,
                                                 0x008000,      0x000000, 0xFFFFFF};

bool AboutUp() { return AboutWidget() && AboutWidget()->isVisible(); }
// Closed by a step, but still on screen: its modal loop hides it once it gets control back,
// which a step's nested wait can hold up. Keys that reach it now go to the test window, as a
// person's keys would that follow the close, so no hand touches it: a person sees it go.
bool AboutClosing() { return AboutUp() && Frm_about->ModalResult() != forms::mrNone; }

class Storm : public QObject {
 public:
  // Two hands: one on the test window, one on the dialog. Each runs from a timer of its own,
  // so whichever is held up inside a menu's or the dialog's loop, the other one goes on.
  Storm(quint32 seed, int steps) : mRandom(seed), mSteps(steps) {
    mTicker.setInterval(0);
    connect(&mTicker, &QTimer::timeout, this, [this] { Tick(); });
    mTicker.start();
    mDialogHand.setInterval(3);
    connect(&mDialogHand, &QTimer::timeout, this, [this] {
      if (!mStepping) return WindDown();
      // A menu whose chooser missed it is dismissed, as a user would by clicking elsewhere.
      if (QWidget* popup = QApplication::activePopupWidget()) {
        if (++mPopupTicks > 50) QTest::keyClick(popup, Qt::Key_Escape);
        return;
      }
      mPopupTicks = 0;
      if (AboutClosing()) return;
      if (QWidget* dialog = AboutUp() ? AboutWidget() : nullptr) {
        if (!mDialogWasUp) ++mPresentations;
        mDialogWasUp = true;
        StepOnDialog(dialog);
      } else {
        mDialogWasUp = false;
      }
      // In the middle of a step on the test window the model is not up to date yet.
      if (!mInStep) Check();
    });
    mDialogHand.start();
  }

  // Over once the steps are taken (or one failed) and no menu or dialog is left up. Until then a
  // modal loop may be running beneath the caller's wait: only closing it lets the wait look again.
  bool Done() const { return !mStepping && !QApplication::activePopupWidget() && !AboutUp(); }
  const QString& Failure() const { return mFailure; }
  int Presentations() const { return mPresentations; }
  int Model() const { return mModel; }

 private:
  void Tick() {
    if (!mStepping) return;
    if (mStep++ == mSteps) return StopStepping();
    Step();
    Check();
  }

  // The test window's hand stops; the dialog's hand goes on, now only closing whatever is up, as
  // the dialog's timer may still bring it up: a loop left running would never give control back.
  void StopStepping() {
    mStepping = false;
    mTicker.stop();
  }

  // Should the key not close the dialog, it is closed as a window manager would, so that the
  // test fails on its checks rather than hanging.
  void WindDown() {
    if (AboutClosing()) return;
    if (QWidget* popup = QApplication::activePopupWidget()) {
      QTest::keyClick(popup, Qt::Key_Escape);
    } else if (AboutUp()) {
      QWindow* window = AboutWidget()->windowHandle();
      if (++mWindDownTicks % 20 == 0)
        window->close();
      else
        QTest::keyClick(window, Qt::Key_Return);
    } else if (!mInStep) {
      Check();
    }
  }

  void Advance() { mModel = (mModel + 1) % 6; }

  QPoint RandomPoint() {
    const QSize size = MainWidget()->size();
    return {mRandom.bounded(size.width()), mRandom.bounded(size.height())};
  }

  // The menu blocks inside the request that opened it, so the choice is made by a timer of its
  // own that fires inside the menu's loop. Exit is never chosen: the storm ends the program last.
  void ChooseFromMenuSoon() {
    const int choice = mRandom.bounded(3);
    QTimer::singleShot(mRandom.bounded(5), this, [this, choice] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      if (choice == 0) {
        QTest::keyClick(menu, Qt::Key_Escape);
      } else if (choice == 1) {
        QTest::keyClick(menu, Qt::Key_N);
        Advance();
      } else {
        QTest::keyClick(menu, Qt::Key_A);
      }
    });
  }

  void StepOnDialog(QWidget* dialog) {
    QWindow* window = dialog->windowHandle();
    switch (mRandom.bounded(6)) {
      case 0: {
        QPushButton* close = dialog->findChild<QPushButton*>();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(dialog, close->rect().center()));
        break;
      }
      case 1:
        QTest::keyClick(window, Qt::Key_Return);
        break;
      case 2:
        QTest::keyClick(window, Qt::Key_Space);
        break;
      case 3:
        QTest::keyClick(window, Qt::Key_Escape);
        break;  // leaves it open
      case 4:
        window->close();
        break;
      default:
        StepOnMain();
        break;  // the test window takes no input meanwhile
    }
  }

  void StepOnMain() {
    // While the dialog is up, nothing sent to the test window may reach it.
    const bool blocked = AboutUp();
    QWindow* window = MainWindow();
    static const Qt::Key kQuietKeys[] = {Qt::Key_Return, Qt::Key_Up,  Qt::Key_Down, Qt::Key_Left,
                                         Qt::Key_Space,  Qt::Key_Tab, Qt::Key_A,    Qt::Key_N,
                                         Qt::Key_F2,     Qt::Key_F10, Qt::Key_F12,  Qt::Key_Home};
    switch (mRandom.bounded(10)) {
      case 0:
      case 1:
      case 2:
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, RandomPoint());
        if (!blocked) Advance();
        break;
      case 3:
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, RandomPoint());
        if (!blocked) Advance();
        break;
      case 4:
        if (!blocked) ChooseFromMenuSoon();
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, RandomPoint());
        break;
      case 5:
        QTest::keyClick(window, Qt::Key_F8);
        if (!blocked) Advance();
        break;
      case 6:
        if (mRandom.bounded(4) == 0) QTest::keyClick(window, Qt::Key_F1);
        break;
      case 7:
        if (!blocked) ChooseFromMenuSoon();
        QTest::keyClick(window, mRandom.bounded(2) ? Qt::Key_Menu : Qt::Key_F10, Qt::ShiftModifier);
        break;
      case 8:
        QTest::keyClick(window, kQuietKeys[mRandom.bounded(int(std::size(kQuietKeys)))]);
        break;
      default:
        QTest::qWait(mRandom.bounded(20));
        break;
    }
  }

  // Input on the test window, also while the dialog is up: none of it may get through then.
  // Should the dialog come up in the middle of a step (its timer fired while the input was being
  // processed), the step's advance may or may not have landed: the model follows the window.
  void Step() {
    const int before = Frm_main->Count();
    const bool upBefore = AboutUp();
    mInStep = true;
    StepOnMain();
    mInStep = false;
    if (!upBefore && AboutUp() && Frm_main->Count() == before) mModel = before;
  }

  void Fail(const QString& what) {
    mFailure = QStringLiteral("step %1: %2").arg(mStep).arg(what);
    StopStepping();
  }

  void Check() {
    if (!mFailure.isEmpty()) return;
    const int count = Frm_main->Count();
    if (count < 0 || count > 5) return Fail(QStringLiteral("counter %1 out of range").arg(count));
    if (count != mModel)
      return Fail(QStringLiteral("counter %1, expected %2").arg(count).arg(mModel));
    if (Frm_main->Color() != kCycle[count])
      return Fail(QStringLiteral("colour does not match the counter"));
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget != MainWidget() && !qobject_cast<QMenu*>(widget)) ++dialogs;
    if (dialogs > 1) return Fail(QStringLiteral("%1 dialogs up at once").arg(dialogs));
    if (forms::Application->Terminated()) return Fail(QStringLiteral("the program ended"));
    if (mStep % 97 == 0) {
      const QRgb shown = harness::ShownColour();
      const forms::Rgb rgb = forms::DirectRgb(kCycle[count]);
      if (shown != qRgb(rgb.Red, rgb.Green, rgb.Blue) - 0xFF000000u)
        return Fail(QStringLiteral("screen shows %1").arg(shown, 6, 16, QLatin1Char('0')));
    }
  }

  QRandomGenerator mRandom;
  QTimer mTicker;
  QTimer mDialogHand;
  int mSteps;
  int mStep = 0;
  int mModel = 0;
  int mPresentations = 0;
  bool mDialogWasUp = false;
  bool mInStep = false;
  int mPopupTicks = 0;
  bool mStepping = true;
  int mWindDownTicks = 0;
  QString mFailure;
};

}  // namespace

class StormTest : public QObject {
  Q_OBJECT

 private slots:
  void stormKeepsTheCycleAndEndsOnEsc() {
    quint32 seed = QRandomGenerator::system()->generate();
    if (qEnvironmentVariableIsSet("PRISMOVA_STORM_SEED")) {
      bool number = false;
      seed = qgetenv("PRISMOVA_STORM_SEED").toUInt(&number);
      QVERIFY2(number, "PRISMOVA_STORM_SEED is not a number from 0 to 4294967295");
    }
    const int steps = qEnvironmentVariableIsSet("PRISMOVA_STORM_STEPS")
                          ? qEnvironmentVariableIntValue("PRISMOVA_STORM_STEPS")
                          : 3000;
    const QByteArray replay =
        QStringLiteral("replay with PRISMOVA_STORM_SEED=%1").arg(seed).toUtf8();
    // Said first, so a crash that ends the run before any check still tells how to repeat it.
    qInfo("seed %u, %d steps: %s", seed, steps, replay.constData());

    harness::StartProgram();
    QVERIFY(QTest::qWaitForWindowExposed(MainWindow()));
    Storm storm(seed, steps);
    QTRY_VERIFY2_WITH_TIMEOUT(storm.Done(), replay, steps * 50 + 10000);
    QVERIFY2(storm.Failure().isEmpty(), qPrintable(storm.Failure() + " - " + replay));
    qInfo("seed %u: %d steps, %d dialog presentations, counter %d", seed, steps,
          storm.Presentations(), storm.Model());
    QVERIFY2(storm.Presentations() >= 1, replay);  // the start-up dialog at least

    // The last event: the exit key (the storm ended with the dialog out of the way).
    QTest::keyClick(MainWindow(), Qt::Key_Escape);
    QVERIFY2(forms::Application->Terminated(), replay);
  }

  void cleanup() { harness::StopProgram(); }
};

QTEST_MAIN(StormTest)
#include "StormTest.moc"
