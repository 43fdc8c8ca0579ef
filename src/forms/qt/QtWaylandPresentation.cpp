// Wayland: the compositor places every window and decides where a full-screen one goes; a
// client learns where a window is only once it shows.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "QtCaptionBar.h"
#include "QtCommon.h"
#include "QtFormWidget.h"
#include "QtPresentation.h"
#include "QtWaylandFullScreen.h"
#include "QtWaylandModality.h"
#include "QtWaylandSolidColour.h"
#include "forms/Forms.h"

namespace forms::qt {

namespace {

class WaylandPresentation final : public Presentation {
 public:
  using Presentation::Presentation;

  bool DrawsTitleBar() const override { return LibraryDrawsTitleBars(); }

  void BeforeFullScreenWindow() override {
    mSolidColour = SolidColourSurface::Create();
    mWidget.SetPaintedNatively(mSolidColour != nullptr);
  }

  void ShowFullScreen(const backend::Monitor* monitor) override {
    if (monitor) {
      ShowFullScreenOn(monitor);
      return;
    }
    if (!mRequest || !mWidget.isVisible()) ShowFullScreenWherePlaced();
  }

  void ApplyColor(QColor colour) override {
    if (mSolidColour)
      mSolidColour->SetColour(colour);
    else
      mWidget.update();
  }

  void Exposed(const std::function<void()>& shown) override {
    if (!mRequest) {
      shown();
    } else if (!mSolidColour) {
      // Qt paints the window's first frame itself.
      mRequest->FirstFrameShown();
      shown();
    } else {
      // The work that waits for the window to be shown (the other forms, every text measurement)
      // waits for the full-screen frame too: sway 1.10 answers the request only after the first
      // frame, and that answer must not queue behind the work.
      QPointer<FullScreenRequest> request = mRequest;
      mRequest->WhenFirstFrameShown([request, shown] {
        if (request) request->WhenSettled(shown);
      });
    }
  }

  void AwaitSettled() override {
    if (mRequest) mRequest->WaitUntilSettled();
  }

  void BeginModal(FormWidget* owner) override {
    if (!owner) {
      Presentation::BeginModal(owner);
      return;
    }
    mModality = std::make_unique<WaylandModality>(owner->windowHandle(), &mWidget);
    // Shown over a window still on its way to full screen, a dialog may end up under it.
    owner->Presenter().AwaitSettled();
  }

  void ModalShown() override {
    if (mModality) mModality->Shown();
  }

  void EndModal() override {
    if (mModality) mModality->Closing();
    mModality.reset();
  }

 private:
  // The compositor puts the window on an output of its choice and sizes it. The first frame is
  // drawn before it says how large on some (sway): large enough for any output, it covers
  // whichever the compositor picks. Its colour is a buffer that the compositor scales, where it
  // can (see SolidColourSurface).
  void ShowFullScreenWherePlaced() {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
      largest = largest.expandedTo(screen->geometry().size());
    if (!largest.isEmpty()) mWidget.resize(largest);
    ApplyColor(ToQColor(mWidget.Form().Color()));
    mWidget.show();
    mRequest = FullScreenRequest::Ask(mWidget.windowHandle());
    if (!mRequest) mWidget.showFullScreen();
    if (mSolidColour) mSolidColour->Attach(mWidget.windowHandle(), mRequest);
  }

  std::unique_ptr<SolidColourSurface> mSolidColour;
  QPointer<FullScreenRequest> mRequest;  // the window's: it goes with it
  std::unique_ptr<WaylandModality> mModality;
};

}  // namespace

std::unique_ptr<Presentation> CreateWaylandPresentation(FormWidget& widget) {
  return std::make_unique<WaylandPresentation>(widget);
}

}  // namespace forms::qt
