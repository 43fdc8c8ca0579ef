// What a platform backend provides. The neutral classes own one peer each and call it for
// everything that touches the window system; the peers turn native events into calls of the
// neutral classes (TForm::DoMouseDown, TTimer::DoTimer, ...), which decide what they mean.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"

namespace forms {
class TApplication;
class TForm;
class TControl;
class TTimer;
class TPopupMenu;
}  // namespace forms

namespace forms::backend {

class FormPeer;

// One monitor of the desktop, in the coordinates windows are placed in.
struct Monitor {
  std::string Name;  // the system's name for it, the same while it stays connected
  TBounds Bounds;
  bool Primary = false;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

class ApplicationPeer {
 public:
  virtual ~ApplicationPeer() = default;
  // Connects to the window system; a failure here ends the process with a clear message.
  virtual void Initialize() = 0;
  virtual void RunLoop() = 0;  // dispatches messages until Quit
  virtual void Quit() = 0;     // ends every running loop, the modal ones too
  // Runs the call once the message loop has nothing else to do.
  virtual void CallWhenIdle(std::function<void()> call) = 0;
  virtual void CloseMenus() = 0;  // cancels whatever popup menu is open
  // A modal message box with an error icon and an OK button, owned by a form's window if any.
  virtual void ShowErrorBox(FormPeer* owner, const std::string& caption,
                            const std::string& text) = 0;
  virtual std::vector<Monitor> Monitors() const = 0;
  // Where the pointer is; none on platforms that do not tell a program (Wayland).
  virtual std::optional<TPoint> PointerPosition() const = 0;
  virtual int TextHeight(const TFontDef& font) const = 0;
  virtual Rgb SystemColor(int index) const = 0;
  virtual void Shutdown() = 0;  // releases the window system once the forms are gone
};

class FormPeer {
 public:
  virtual ~FormPeer() = default;
  // Makes the native window and its controls' windows, if not made yet, on the monitor that
  // holds home (where the form will come up; an empty rectangle: the primary monitor).
  virtual void Realize(TBounds home) = 0;
  virtual void ApplyProperties() = 0;  // caption, frame, icon, client size
  virtual void ApplyColor() = 0;       // repaints the whole client area
  // Of the monitor the window is on; before it is made, of the monitor that holds home.
  virtual int PixelsPerInch(TBounds home) const = 0;
  virtual void Show() = 0;  // a normal window
  // Covers the whole monitor; with none, the one where the platform puts a new window.
  virtual void ShowFullScreen(const Monitor* monitor) = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual TBounds FrameBounds() const = 0;  // screen position and outer size, frame included
  virtual void MoveFrameTo(TPoint topLeft) = 0;
  virtual TPoint ClientOrigin() const = 0;  // screen position of the client area's corner
  virtual TSize ClientSize() const = 0;
  // Owned by the owner's window, if any: disables the other windows, shows and activates.
  virtual void BeginModal(FormPeer* owner) = 0;
  virtual void RunModalLoop(const std::function<bool()>& done) = 0;
  virtual void WakeModal() = 0;  // makes the modal loop look at done() again
  virtual void EndModal() = 0;   // hides, enables the other windows again
  virtual void Activate() = 0;   // to the front, with the keyboard
  // Shows the menu at a screen position and returns the chosen entry's index, or -1.
  virtual int PopupMenu(TPopupMenu& menu, TPoint screenPos) = 0;
  virtual void SetPointerHidden(bool hidden) = 0;
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void ApplyProperties() = 0;  // bounds, caption, font, colour; once the form is realized
  virtual TSize TextExtent() const = 0;
  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
};

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual bool Start(unsigned interval) = 0;  // false when the system has no timer to give
  virtual void Stop() = 0;
};

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& application);
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form);
std::unique_ptr<ControlPeer> CreateControlPeer(TControl& control);
std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer);

}  // namespace forms::backend
