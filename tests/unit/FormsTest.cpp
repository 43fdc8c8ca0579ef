// The form library itself, with forms of the test's own: how it dispatches and reports what a
// handler throws, how forms are created, and how focus moves between controls.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

#include "Harness.h"
#include "forms/Definition.h"
#include "forms/Exception.h"

using harness::ModalWatcher;

namespace {

// Drives the form library through one small form whose click and create handlers call functions
// that a test stores beforehand, so the test chooses what is thrown and when. Most tests build the
// form with CreateForm, which fills the global Frm_thrower, then send its window Qt input or its
// form a message. A ModalWatcher has to exist before the step that raises a message box, since the
// box waits for an answer. Application, Frm_thrower and ThrowOnCreate are shared by the tests, so
// setup and cleanup run around each one.
struct NotAnException {};

// A form whose click handler throws whatever the current test row asks for.
class TFrm_thrower : public forms::TForm {
 public:
  explicit TFrm_thrower(forms::TComponent* AOwner);
  void FormCreate(forms::TObject*);
  void FormClick(forms::TObject*) { Throw(); }
  // Empty until a test replaces it. FormClick has no catch of its own, so whatever this throws
  // leaves the handler and reaches the library.
  std::function<void()> Throw = [] {};
  bool ReferenceSetBeforeConstruction = false;
  bool CreateRan = false;
  forms::TBitBtn* First = nullptr;
  forms::TBitBtn* Second = nullptr;
  // Static because FormCreate runs before CreateForm returns, when a test has no object to set it
  // on. It outlives the form, so cleanup puts the empty function back.
  static inline std::function<void()> ThrowOnCreate = [] {};
  static const forms::FormDef<TFrm_thrower> Definition;
};

TFrm_thrower* Frm_thrower = nullptr;

// C++ wants designated initialisers in the order FormDef declares its members, so a new entry
// cannot go just anywhere.
const forms::FormDef<TFrm_thrower> TFrm_thrower::Definition = {
    .Name = "Frm_thrower",
    .Caption = "Thrower",
    .Color = forms::clGreen,
    .ClientWidth = 300,
    .ClientHeight = 200,
    .OnCreate = &TFrm_thrower::FormCreate,
    .OnClick = &TFrm_thrower::FormClick,
    .Components =
        {
            // Listed out of tab order on purpose: focus follows TabOrder, not creation.
            forms::BitBtnDef<TFrm_thrower>{
                &TFrm_thrower::Second, "Second", {10, 100, 80, 30}, "Second", 1},
            forms::BitBtnDef<TFrm_thrower>{
                &TFrm_thrower::First, "First", {10, 10, 80, 30}, "First", 0},
        },
};

TFrm_thrower::TFrm_thrower(forms::TComponent* AOwner) : TForm(AOwner) {
  // True only if CreateForm stored the new form's address in the global before running this
  // constructor.
  ReferenceSetBeforeConstruction = Frm_thrower == this;
  // The default member initialisers have already run here, so they cannot reset what loading
  // stores in First, Second or CreateRan.
  forms::LoadForm(*this, Definition);
}

void TFrm_thrower::FormCreate(forms::TObject*) {
  // Comes before the flag, so a throw leaves CreateRan false and shows that the handler was cut
  // short.
  ThrowOnCreate();
  CreateRan = true;
}

// The text is the Caption from the form's definition; the two must change together.
QWidget* ThrowerWidget() { return harness::TopLevel(QStringLiteral("Thrower")); }

// Answers every message box with Enter, as a user would.
ModalWatcher::Action AnswerMessageBoxes() {
  return [](QWidget* modal) {
    if (qobject_cast<QMessageBox*>(modal)) QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
  };
}

}  // namespace

// Qt Test runs init and cleanup around each test function, and around each row of those with a
// _data function.
class FormsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    forms::Application->Initialize();
    forms::Application->SetTitle("Kelvador Prismova");
  }
  void cleanup() {
    TFrm_thrower::ThrowOnCreate = [] {};
    forms::Application->DestroyComponents();
    // The global would otherwise keep the address of a form that is gone.
    Frm_thrower = nullptr;
  }

  void referenceIsSetBeforeTheConstructorRuns() {
    forms::Application->CreateForm(Frm_thrower);
    QVERIFY(Frm_thrower->ReferenceSetBeforeConstruction);
    QVERIFY(Frm_thrower->CreateRan);
    QCOMPARE(forms::Application->MainForm(), Frm_thrower);
  }

  void handlerExceptionsAreReported_data() {
    // Selects the case in the handler's switch: 0, 1 and 2 throw exceptions with a message, and
    // another value, here 3, throws NotAnException.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a message ending in a letter gets a full stop") << 0 << "Disk not ready.";
    QTest::newRow("a message ending in a full stop keeps its own") << 1 << "Nothing to do.";
    QTest::newRow("a message ending in a parenthesis gets none") << 2 << "Bad value (42)";
    QTest::newRow("an exception of no standard type names its type")
        << 3 << "Exception of type (anonymous namespace)::NotAnException.";
  }
  void handlerExceptionsAreReported() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    forms::Application->CreateForm(Frm_thrower);
    // Captured by value because the form keeps this function until cleanup, after the test's
    // locals have gone.
    Frm_thrower->Throw = [kind] {
      switch (kind) {
        case 0:
          throw forms::Exception("Disk not ready");
        case 1:
          throw std::runtime_error("Nothing to do.");
        case 2:
          throw std::logic_error("Bad value (42)");
        default:
          throw NotAnException{};
      }
    };
    forms::Application->ShowMainForm();
    QTRY_VERIFY(ThrowerWidget()->isVisible());
    ModalWatcher watcher(AnswerMessageBoxes());
    // The point (150, 180) is inside the 300 by 200 client area but right of both buttons, which
    // end at x = 90, so the form's own OnClick runs.
    QTest::mouseClick(ThrowerWidget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(150, 180));
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(watcher.seen().front().title, QStringLiteral("Kelvador Prismova"));
    QCOMPARE(watcher.seen().front().text, shown);
    // The window keeps its state and the loop goes on: a second click is reported again.
    QVERIFY(ThrowerWidget()->isVisible());
    QCOMPARE(Frm_thrower->Color(), forms::clGreen);
    QTest::mouseClick(ThrowerWidget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(150, 180));
    // The count is cumulative: the first report made it 1, the second makes it 2.
    QTRY_COMPARE(watcher.count(), 2);
    QVERIFY(!forms::Application->Terminated());
  }

  void reportHasAnErrorIconAndOneOkButton() {
    forms::Application->CreateForm(Frm_thrower);
    Frm_thrower->Throw = [] { throw forms::Exception("Broken"); };
    forms::Application->ShowMainForm();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    ModalWatcher watcher([&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Read while the box is open, because the Enter below closes it.
        icon = box->icon();
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
      }
    });
    QTest::mouseClick(ThrowerWidget()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(150, 180));
    QTRY_COMPARE(watcher.count(), 1);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QStringList({"OK"}));
  }

  void anExceptionInOnCreateIsReportedAndCreationGoesOn() {
    TFrm_thrower::ThrowOnCreate = [] { throw forms::Exception("Cannot start"); };
    ModalWatcher watcher(AnswerMessageBoxes());
    forms::Application->CreateForm(Frm_thrower);
    // Compared without waiting: the box has been shown and answered by the time CreateForm
    // returns.
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(watcher.seen().front().text, QStringLiteral("Cannot start."));
    QVERIFY(Frm_thrower);
    QVERIFY(!Frm_thrower->CreateRan);
    QCOMPARE(forms::Application->MainForm(), Frm_thrower);
    forms::Application->ShowMainForm();
    QTRY_VERIFY(ThrowerWidget()->isVisible());
  }

  void focusMovesAmongControlsInTabOrder() {
    forms::Application->CreateForm(Frm_thrower);
    forms::Application->ShowMainForm();
    QTRY_VERIFY(ThrowerWidget()->isVisible());
    const auto focused = [] { return forms::Application->MainForm()->ActiveControl(); };
    // With wParam 0 this lands on First, whose TabOrder is 0, although Second is listed before it.
    Frm_thrower->Perform(forms::WM_NEXTDLGCTL, 0, 0);
    QCOMPARE(focused(), Frm_thrower->First);
    Frm_thrower->Perform(forms::WM_NEXTDLGCTL, 0, 0);
    QCOMPARE(focused(), Frm_thrower->Second);
    Frm_thrower->Perform(forms::WM_NEXTDLGCTL, 0, 0);  // wraps around
    QCOMPARE(focused(), Frm_thrower->First);
    Frm_thrower->Perform(forms::WM_NEXTDLGCTL, 0x10000, 0);  // any nonzero wParam: previous
    QCOMPARE(focused(), Frm_thrower->Second);
    Frm_thrower->Perform(forms::WM_NEXTDLGCTL, 1, 0);
    QCOMPARE(focused(), Frm_thrower->First);
    // Checks that Qt's own focus agrees with the library's ActiveControl.
    auto* shown = qobject_cast<QPushButton*>(ThrowerWidget()->focusWidget());
    QVERIFY(shown);
    QCOMPARE(shown->text(), QStringLiteral("First"));
  }

  // The button's keys as Qt delivers them, held: Qt's auto-repeat mark reaches the library, and
  // the button clicks once however long the key is held.
  void aKeyHeldOnAButtonClicksItOnce_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter held clicks the focused button once") << Qt::Key_Return;
    QTest::newRow("Space held clicks it once") << Qt::Key_Space;
  }
  void aKeyHeldOnAButtonClicksItOnce() {
    QFETCH(Qt::Key, key);
    forms::Application->CreateForm(Frm_thrower);
    forms::Application->ShowMainForm();
    QTRY_VERIFY(ThrowerWidget()->isVisible());
    int clicks = 0;
    Frm_thrower->First->OnClick = [&clicks](forms::TObject*) { ++clicks; };
    Frm_thrower->First->SetFocus();
    QTRY_VERIFY(Frm_thrower->First->Focused());
    QWindow* window = ThrowerWidget()->windowHandle();
    // Called directly because its last argument can mark a press as auto-repeat: one real press,
    // 20 repeats, then one release.
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier);
    for (int repeat = 0; repeat < 20; ++repeat)
      qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier);
    QTRY_COMPARE(clicks, 1);
    // The wait above ends as soon as the count reaches 1, so this one catches a late second click.
    QVERIFY2(harness::NothingHappensFor(100, [&clicks] { return clicks != 1; }), "one click");
  }

  void focusMovesChangeNothingWithoutFocusableControls() {
    harness::StartProgram();
    QWidget* before = QApplication::focusWidget();
    Frm_main->Perform(forms::WM_NEXTDLGCTL, 0, 0);
    Frm_main->Perform(forms::WM_NEXTDLGCTL, 0x10000, 0);
    QCOMPARE(QApplication::focusWidget(), before);
    QCOMPARE(Frm_main->ActiveControl(), nullptr);
    harness::StopProgram();
  }
};

QTEST_MAIN(FormsTest)
#include "FormsTest.moc"
