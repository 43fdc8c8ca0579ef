// What the Qt backend does on Wayland that Qt itself does not.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class QWidget;
class QWindow;
struct gtk_surface1;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;
struct xdg_dialog_v1;

namespace forms::qt {

bool OnWayland();

// Asks the compositor to show the shown window full screen on the output it chooses; false
// where that cannot be asked. Called right after the window is shown, before its first frame.
// Its colour, where the program draws it (SolidColourSurface), waits for the full-screen state.
class SolidColourSurface;
bool RequestFullScreenWherePlaced(QWindow* window, SolidColourSurface* colour);

// Whether the compositor draws windows' title bars (xdg-decoration); where it does not, Qt draws
// its own.
bool CompositorDrawsTitleBars();

// Keeps Qt's Wayland plugin from loading the GL driver stack (Mesa's LLVM alone is 44 MB) for a
// program that draws with the raster engine alone, where the compositor allows: before the first
// window shows.
void PreferRasterOnly();

// Where the compositor needs telling, has a modal window just shown, not yet drawn, open on the
// output of its full-screen owner, above it.
void ShowOnOwnersOutput(QWindow* dialog, QWindow* owner);

// Waits, up to a limit and taking no input meanwhile, until the compositor has made full screen
// a window that has asked to be: a dialog shown over it before then is stacked under it.
void AwaitFullScreen(QWindow* window);

// Before the display connection closes (the QApplication goes): lets Qt's reading thread take
// the read the main loop prepared for it last, so that Qt can stop its threads.
void FinishReadsBeforeDisconnect();

// A window's colour on Wayland, shown from a buffer of a few pixels that the compositor scales
// to the window (wp_viewporter): the program keeps no image of the window's size, and a new
// colour costs the same on any screen. The window paints nothing itself (WA_PaintOnScreen with
// no paint engine), so Qt never gives it a buffer of its own.
class SolidColourSurface final : public QObject {
 public:
  // None where the compositor cannot scale a buffer, or where Qt scales the window's surface
  // itself (Qt 6.5 and later, with fractional scaling): a surface takes one viewport only.
  static std::unique_ptr<SolidColourSurface> Create();
  ~SolidColourSurface() override;

  // Shows the colour on the window from its first frame on, at whatever size it is given.
  void Attach(QWindow* window);
  void SetColour(QColor colour);
  // The first frame waits until the window is full screen, or at most a second.
  void HoldUntilFullScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SolidColourSurface() = default;
  void Present();
  wl_buffer* NewBuffer(int side);
  static void Released(void* data, wl_buffer* buffer);

  wl_display* mDisplay = nullptr;
  wl_event_queue* mQueue = nullptr;  // ours, so that binding needs no turn of Qt's event loop
  wl_shm* mShm = nullptr;
  wp_viewporter* mViewporter = nullptr;
  bool mFractionalScale = false;
  QPointer<QWindow> mWindow;
  wl_surface* mSurface = nullptr;  // Qt's, for as long as it keeps it
  wp_viewport* mViewport = nullptr;
  std::vector<wl_buffer*> mBuffers;  // the compositor still holds them
  QColor mColour = Qt::black;
  QColor mShownColour;
  QSize mShownSize;
  bool mHeld = false;
};

// While it lives, the owner's window takes no pointer input, and the keys that reach it go to
// the modal window. A compositor may leave the keyboard with a full-screen window when a dialog
// appears over it (sway does), and Qt's own modality would then drop every key.
class KeysToModal final : public QObject {
 public:
  KeysToModal(QWindow* owner, QWidget* modal);
  ~KeysToModal() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> mOwner;
  QPointer<QWidget> mModal;
};

// Keys that the compositor still sends to a modal dialog's surface once the dialog has closed
// and Qt has destroyed the surface (mutter, a few milliseconds after the key that closed it) go
// to the owner's window: Qt drops them. Called as the dialog closes, before its window hides.
void KeysAfterCloseTo(QWindow* dialog, QWindow* owner);

// While it lives, the compositor knows the shown dialog as its parent's modal dialog, through
// whichever protocol it offers (xdg-dialog-v1, else GNOME's gtk_shell1), and places it as it
// places modal dialogs: over its parent. Qt 6.8 says so itself only for a window that is modal to
// Qt when it is made, which a dialog form's window on Wayland never is (see KeysToModal). Made
// right after the dialog is shown, before its first frame.
class ModalToCompositor final {
 public:
  explicit ModalToCompositor(QWindow* dialog);
  ~ModalToCompositor();
  ModalToCompositor(const ModalToCompositor&) = delete;
  ModalToCompositor& operator=(const ModalToCompositor&) = delete;

 private:
  xdg_dialog_v1* mDialog = nullptr;
  gtk_surface1* mGtkSurface = nullptr;
};

}  // namespace forms::qt
