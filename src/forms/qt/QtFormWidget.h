// A form's top-level widget on Qt: it turns Qt's events into the neutral TForm's calls.
#pragma once

#include <QWidget>

#include "QtKeys.h"

namespace forms {
class TForm;
}

namespace forms::qt {

class CaptionBar;
class Presentation;

class FormWidget final : public QWidget {
 public:
  explicit FormWidget(TForm& form);

  // A full-screen form whose colour the window system shows (an X server's background, a
  // Wayland compositor's buffer), with nothing painted by Qt.
  void SetPaintedNatively(bool native);
  bool PaintedNatively() const { return mNative; }
  TForm& Form() const { return mForm; }
  // How the window reaches the screen on this platform; set by the form's peer.
  void SetPresentation(Presentation* presentation) { mPresentation = presentation; }
  Presentation& Presenter() const { return *mPresentation; }

  // The library's own title bar, above the form's client area (see CaptionBar).
  void SetCaptionBar(bool on);
  CaptionBar* Caption() const { return mCaptionBar; }

  QPaintEngine* paintEngine() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A point of the widget in the form's client coordinates, below any title bar of ours.
  QPointF ToClient(QPointF p) const;

  TForm& mForm;
  Presentation* mPresentation = nullptr;
  bool mNative = false;
  CaptionBar* mCaptionBar = nullptr;
  AutoRepeatReader mAutoRepeat;
};

}  // namespace forms::qt
