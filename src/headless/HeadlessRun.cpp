/*
 * Owns a host and the tool window that works on it, and lets a caller drive both without a screen.
 * Drawings are opened on demand, and magnification text enters through the window's own typing
 * call. The window is handed the run itself as its services, so its closing and its failed
 * settings come back here.
 */
#include "headless/HeadlessRun.h"

#include "base/Utf8.h"

#include <atomic>
#include <iostream>

namespace quillane::headless {

HeadlessRun::HeadlessRun(const std::string& programFolder)
    : HeadlessRun(tool::ProgramFiles::InFolder(programFolder))
{
}

HeadlessRun::HeadlessRun(tool::ProgramFiles files)
    : host_(std::make_unique<cad::BuiltinHost>()),
      window_(std::make_unique<tool::F_Main>(*host_, *this, std::move(files)))
{
}

// The window goes before the host whose objects it holds.
HeadlessRun::~HeadlessRun()
{
    window_.reset();
}

cad::BuiltinView& HeadlessRun::ViewOf(int number)
{
    while (static_cast<int>(host_->Documents().size()) < number) {
        const auto active = host_->ActiveDocument();
        const cad::ScaleRatio scale = host_->NewDrawingScale();
        // The first drawing takes the bare name; with one already open, the next gets the suffix
        // 2.
        host_->AddDocument(host_->Documents().empty()
                               ? std::string(tool::F_Main::kNewDrawingName)
                               : std::string(tool::F_Main::kNewDrawingName) +
                                     std::to_string(host_->Documents().size() + 1),
                           scale.numerator, scale.denominator, host_->NewDrawingUnits());
        // Opening a drawing for a later event does not change which one
        // Start activates.
        if (active) {
            host_->SetActiveDocument(active);
        }
    }
    return host_->Documents().at(static_cast<std::size_t>(number - 1))->View();
}

void HeadlessRun::TypeMag(std::string_view text)
{
    window_->ClearMag();
    while (!text.empty()) {
        const std::string_view character = FirstUtf8Character(text);
        window_->TypeMag(character);
        text.remove_prefix(character.size());
    }
}

void HeadlessRun::WindowClosed()
{
    tool::HeadlessServices::WindowClosed();
    // An empty std::function throws when called, so a run without a callback skips it.
    if (onClosed_) {
        onClosed_();
    }
}

void HeadlessRun::SettingsNotSaved(const Message& reason)
{
    static std::atomic<bool> told{false};
    // The quiet flag is tested first, so a quiet run does not use up the one message. The exchange
    // hands back the old value, so only one of several threads sees false.
    if (quietSettings_ || told.exchange(true)) {
        return;
    }
    std::cerr << "quillane: the settings (curve type, magnification, direction) were not saved, "
                 "the legends are drawn: "
              << reason.English() << '\n';
}

} // namespace quillane::headless
