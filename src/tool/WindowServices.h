// What the tool window needs of the windowing system it runs in. The desktop
// program implements these with real windows; headless runs with a few
// lines each.
#pragma once

#include "base/Message.h"

#include <string_view>

namespace quillane::tool {

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // True when another instance of the program is already running.
    virtual bool AnotherInstanceRunning() = 0;
    // Puts the window above all other windows.
    virtual void KeepOnTop() = 0;
    // Sends keys to the active window as keystrokes, e.g. "{F1}".
    virtual void SendKeys(std::string_view keys) = 0;
    // The window has closed; the program ends.
    virtual void WindowClosed() = 0;
    // The controls changed (state, text, enabled flags): redraw them.
    virtual void ControlsChanged() {}
    // The settings a drawn legend line keeps (the curve type, the
    // magnification, the direction) could not be saved: `reason` names the
    // file or folder and what is wrong. Told once per window; the line is
    // drawn all the same.
    virtual void SettingsNotSaved(const Message& reason) { (void)reason; }
};

// Headless runs: no other instance counts, nothing to keep on top or send
// keys to.
class HeadlessServices : public WindowServices {
public:
    bool AnotherInstanceRunning() override { return false; }
    void KeepOnTop() override {}
    void SendKeys(std::string_view) override {}
    void WindowClosed() override { closed_ = true; }
    bool Closed() const { return closed_; }

private:
    bool closed_ = false;
};

} // namespace quillane::tool
