// Labels, the bevel and the push button on Qt, as children of their form's widget.
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "QtCommon.h"
#include "QtKeys.h"
#include "forms/Backend.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "forms/Text.h"

namespace forms::qt {

namespace {

class LoweredBox final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // A lowered box: shadow on the top and left edges, highlight on the bottom and right.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
  }
};

// The button's keys go to its control first, which decides what Enter does; Space is Qt's own.
class PushButton final : public QPushButton {
 public:
  PushButton(TControl& control, QWidget* parent) : QPushButton(parent), mControl(control) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (mControl.DoKeyDown(VirtualKey(*event), ShiftState(event->modifiers()),
                           mAutoRepeat.IsRepeat(*event)))
      return;
    QPushButton::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    mAutoRepeat.Released(*event);
    QPushButton::keyReleaseEvent(event);
  }

 private:
  TControl& mControl;
  AutoRepeatReader mAutoRepeat;
};

// The widget is made when the form is realized, with the form's other windows.
class QtControlPeer final : public backend::ControlPeer {
 public:
  explicit QtControlPeer(TControl& control) : mControl(control) {}

  ~QtControlPeer() override { delete mWidget; }

  void Realize() {
    if (mWidget) return;
    QWidget* parent = FormWidgetOf(*mControl.Parent());
    switch (mControl.Kind()) {
      case ControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        mWidget = label;
        break;
      }
      case ControlKind::Bevel:
        mWidget = new LoweredBox(parent);
        mWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
      case ControlKind::Button: {
        auto* button = new PushButton(mControl, parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(button, &QPushButton::clicked,
                         [c = &mControl] { static_cast<TBitBtn*>(c)->Click(); });
        mWidget = button;
        break;
      }
    }
    mWidget->show();
  }

  void ApplyProperties() override {
    if (!mWidget) return;
    const TBounds b = mControl.Bounds();
    // The form's client area starts below any title bar the library draws on it.
    const QPoint client = mWidget->parentWidget()->contentsRect().topLeft();
    mWidget->setGeometry(client.x() + b.Left, client.y() + b.Top, b.Width, b.Height);
    mWidget->setFont(ToQFont(mControl.Font()));
    const QString text = ToQString(ParseCaption(mControl.Caption()).Text);
    if (auto* label = qobject_cast<QLabel*>(mWidget)) {
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, ToQColor(mControl.Font().Color));
      label->setPalette(palette);
      label->setText(text);
    } else if (auto* button = qobject_cast<QPushButton*>(mWidget)) {
      button->setText(ToQString(mControl.Caption()));  // "&" marks the access letter
    }
  }

  TSize TextExtent() const override {
    const QFontMetrics metrics(ToQFont(mControl.Font()));
    const QString text = ToQString(ParseCaption(mControl.Caption()).Text);
    return {metrics.horizontalAdvance(text), metrics.height()};
  }

  void SetFocus() override {
    if (mWidget) mWidget->setFocus(Qt::OtherFocusReason);
  }
  // The form's focused control, whether or not its window is active right now.
  bool Focused() const override { return mWidget && mWidget->window()->focusWidget() == mWidget; }

 private:
  TControl& mControl;
  QWidget* mWidget = nullptr;
};

}  // namespace

void RealizeControl(TControl& control) { static_cast<QtControlPeer&>(control.Peer()).Realize(); }

}  // namespace forms::qt

namespace forms::backend {
std::unique_ptr<ControlPeer> CreateControlPeer(TControl& control) {
  return std::make_unique<qt::QtControlPeer>(control);
}
}  // namespace forms::backend
