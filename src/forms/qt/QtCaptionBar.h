// The library's own title bar, for Wayland compositors that draw none (mutter, weston).
#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace forms::qt {

// On Wayland, where the compositor draws no title bars: framed windows get a CaptionBar.
bool LibraryDrawsTitleBars();
// Before the first window shows: Qt draws no title bars of its own on Wayland.
void LeaveTitleBarsToLibrary();

// Qt draws title bars of its own only through its EGL client buffer integration, which loads the
// whole GL driver stack into a program that never draws with GL; it draws minimise and maximise
// whatever the window asks, too. Where the compositor draws no title bars, a framed window gets
// this one instead: its caption, a close button when closable, and dragging it moves the window
// through the compositor. It sits above the window's contents, which its contents margins move
// down, and follows the window's width.
class CaptionBar final : public QWidget {
 public:
  CaptionBar(QWidget* window, std::function<void()> close);

  void SetClosable(bool closable);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The window's own handlers never see a press on its title bar.
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void contextMenuEvent(QContextMenuEvent*) override {}

 private:
  int Height() const;
  void Fit();

  static constexpr int kPadding = 8;
  QToolButton* mClose = nullptr;
};

}  // namespace forms::qt
