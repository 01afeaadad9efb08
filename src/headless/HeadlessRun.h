// One run of the tool window against the built-in host without a screen:
// what `replay` and `draw` drive. The window services are those of a batch
// run (no single-instance check, nothing to keep on top).
#pragma once

#include "cad/model/BuiltinHost.h"
#include "tool/F_Main.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillane::headless {

class HeadlessRun final : public tool::HeadlessServices {
public:
    explicit HeadlessRun(const std::string& programFolder);
    explicit HeadlessRun(tool::ProgramFiles files);
    ~HeadlessRun() override;
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    cad::BuiltinHost& Host() { return *host_; }
    tool::F_Main& Window() { return *window_; }
    // The host's tool object; none before Start.
    cad::BuiltinTool* Tool() { return host_->Tool(); }

    // The view of drawing `number` (1-based, in the order drawings were
    // opened); opens new drawings up to that number.
    cad::BuiltinView& ViewOf(int number);

    // Clears txtMag and types `text` into it a character at a time.
    void TypeMag(std::string_view text);

    // Called once when the window closes.
    void OnClosed(std::function<void()> callback) { onClosed_ = std::move(callback); }

    // tool::HeadlessServices, telling OnClosed's callback too.
    void WindowClosed() override;
    // One line on stderr, once in the whole process however many windows
    // draw (a batch runs several); none while QuietSettings is set.
    void SettingsNotSaved(const Message& reason) override;
    // For a run that puts the settings back itself (the legend sheet).
    void QuietSettings() { quietSettings_ = true; }

private:
    std::unique_ptr<cad::BuiltinHost> host_;
    std::unique_ptr<tool::F_Main> window_;
    std::function<void()> onClosed_;
    bool quietSettings_ = false;
};

} // namespace quillane::headless
