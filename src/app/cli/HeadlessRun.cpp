/*
 * Owns a built-in host together with the tool window working on it, so that a command can drive
 * the window by calls alone. Drawings are made on demand by their number, and typed text reaches
 * the window character by character.
 */
#include "app/cli/HeadlessRun.h"

namespace quillane::cli {

namespace {

// Reads the length of a UTF-8 character from its lead byte: 0xC3 gives 2, 0xE2 gives 3. A stray
// continuation byte counts as 1, so TypeMag still moves forward.
std::size_t CharacterLength(unsigned char lead)
{
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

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

// Numbers start at 1. With one drawing open, 3 adds two more, their names ending in 2 and 3.
cad::BuiltinView& HeadlessRun::ViewOf(int number)
{
    while (static_cast<int>(host_->Documents().size()) < number) {
        const auto active = host_->ActiveDocument();
        host_->AddDocument(host_->Documents().empty()
                               ? std::string(tool::F_Main::kNewDrawingName)
                               : std::string(tool::F_Main::kNewDrawingName) +
                                     std::to_string(host_->Documents().size() + 1));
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
        // Capped at the bytes left, for a character cut off at the end.
        const std::size_t length =
            std::min(CharacterLength(static_cast<unsigned char>(text.front())), text.size());
        window_->TypeMag(text.substr(0, length));
        text.remove_prefix(length);
    }
}

void HeadlessRun::WindowClosed()
{
    if (onClosed_) {
        onClosed_();
    }
}

} // namespace quillane::cli
