// Test harness: starts the program's windows as the entry point does, finds their widgets, and
// watches for modal windows from inside whatever modal loop is running.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

#include "About.h"
#include "Main.h"
#include "StartUp.h"

namespace harness {

// The program's start-up, then the main form shown as the message loop would.
inline void StartProgram() {
  StartPrismova();
  forms::Application->ShowMainForm();
}

inline void StopProgram() {
  forms::Application->DestroyComponents();
  Frm_main = nullptr;
  Frm_about = nullptr;
}

inline QWidget* TopLevel(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowTitle() == title && !qobject_cast<QMessageBox*>(widget)) return widget;
  return nullptr;
}

inline QWidget* MainWidget() { return TopLevel(QStringLiteral("Kelvador Prismova")); }
inline QWidget* AboutWidget() { return TopLevel(QStringLiteral("About")); }
inline QWindow* MainWindow() { return MainWidget()->windowHandle(); }

inline bool AboutShown() { return AboutWidget() && AboutWidget()->isVisible(); }
// The dialog's window and texts are made in the first idle moment after the test window shows.
inline bool AboutRealized() {
  return AboutWidget() && !AboutWidget()->findChildren<QLabel*>().isEmpty();
}

inline QPushButton* CloseButton(QWidget* dialog) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Close")) return button;
  return nullptr;
}

// The colour the test window shows, read back from its pixels at a few places.
inline QRgb ShownColour() {
  const QImage image = MainWidget()->grab().toImage();
  const QRgb corner = image.pixel(0, 0);
  for (QPoint p : {QPoint(image.width() - 1, image.height() - 1),
                   QPoint(image.width() / 2, image.height() / 2)})
    if (image.pixel(p) != corner) return 0x01000000;  // not one solid colour
  return corner & 0xFFFFFF;
}

// The one kind of fixed wait the tests have: proof that something does not happen within a time.
// It keeps the event loop running for the whole time, polling, and fails as soon as it happens.
[[nodiscard]] inline bool NothingHappensFor(int ms, const std::function<bool()>& happened) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (happened()) return false;
    QTest::qWait(5);
  }
  return !happened();
}

// Polls every few milliseconds, also from inside modal loops, and records each modal window or
// popup menu that comes up; an optional action decides what to do with it.
class ModalWatcher : public QObject {
 public:
  struct Seen {
    QPointer<QWidget> widget;
    qint64 atMs;
    QString title;
    QString text;
  };
  using Action = std::function<void(QWidget*)>;

  explicit ModalWatcher(Action action = {}) : mAction(std::move(action)) {
    mClock.start();
    mTimer.setInterval(5);
    connect(&mTimer, &QTimer::timeout, this, [this] { Poll(); });
    mTimer.start();
  }

  void Stop() { mTimer.stop(); }
  const std::vector<Seen>& seen() const { return mSeen; }
  int count() const { return static_cast<int>(mSeen.size()); }
  qint64 elapsed() const { return mClock.elapsed(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activePopupWidget();
    if (!modal) modal = QApplication::activeModalWidget();
    if (!modal) {
      mCurrent = nullptr;
      return;
    }
    if (modal == mCurrent) {
      // An action that left its window open (a failed check inside it, say) must not hang the
      // test in a modal loop: close it as a window manager would, and let the test fail.
      if (mClock.elapsed() - mCurrentSince > 4000) modal->close();
      return;
    }
    mCurrent = modal;
    mCurrentSince = mClock.elapsed();
    Seen seen{modal, mClock.elapsed(), modal->windowTitle(), {}};
    if (auto* box = qobject_cast<QMessageBox*>(modal)) seen.text = box->text();
    mSeen.push_back(seen);
    if (mAction) mAction(modal);
  }

  Action mAction;
  QElapsedTimer mClock;
  QTimer mTimer;
  QPointer<QWidget> mCurrent;
  qint64 mCurrentSince = 0;
  std::vector<Seen> mSeen;
};

}  // namespace harness
