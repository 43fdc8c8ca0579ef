// What a platform backend provides. The neutral classes own one peer each and call it for
// everything that touches the window system; the peers call back into the neutral classes
// (TForm::DoClick, TTimer::DoTimer, ...) for every event, so the behaviour lives in one place.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Types.h"

namespace forms {
class TApplication;
class TForm;
class TControl;
class TTimer;
class TPopupMenu;
}  // namespace forms

namespace forms::backend {

class ApplicationPeer {
 public:
  virtual ~ApplicationPeer() = default;
  // Connects to the window system; a failure here ends the process with one clear message.
  virtual void Initialize() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void RunLoop() = 0;  // dispatches messages until Quit
  virtual void Quit() = 0;     // ends every running loop, the modal ones too
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  virtual TBounds DesktopBounds() const = 0;  // the area spanning all monitors
  virtual int ScreenPixelsPerInch() const = 0;
  virtual int TextHeight(const TFontDef& font) const = 0;
  virtual Rgb SystemColor(int index) const = 0;
  virtual void Shutdown() = 0;  // releases the window system once the forms are gone
};

class FormPeer {
 public:
  virtual ~FormPeer() = default;
  virtual void ApplyProperties() = 0;  // caption, frame, icon, client size, font
  virtual void ApplyColor() = 0;       // repaints the whole client area
  virtual void Show() = 0;             // in the form's window state
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual TBounds FrameBounds() const = 0;  // screen position and outer size, frame included
  virtual void MoveFrameTo(TPoint topLeft) = 0;
  virtual TPoint ClientOrigin() const = 0;  // screen position of the client area's corner
  virtual void BeginModal() = 0;            // disables the other windows, shows and activates
  virtual void RunModalLoop(const std::function<bool()>& done) = 0;
  virtual void WakeModal() = 0;  // makes the modal loop look at done() again
  virtual void EndModal() = 0;   // hides, enables the other windows again
  // Shows the menu at a screen position and returns the chosen entry's index, or -1.
  virtual int PopupMenu(TPopupMenu& menu, TPoint screenPos) = 0;
  virtual void SetPointerHidden(bool hidden) = 0;
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void ApplyProperties() = 0;  // bounds, caption, font, colour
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
