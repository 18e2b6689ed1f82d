// What commands may ask of the program's window. Each does nothing while no window exists.
#pragma once

namespace nimbra {

class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void SetTopmost(bool on) = 0;
    // The application icon as the window's big and small icon.
    virtual void ApplyAppIcon() = 0;
    // Keys reach the page as typed, without an input method composing them.
    virtual void DetachInputMethod() = 0;
};

}  // namespace nimbra
