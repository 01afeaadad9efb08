/*
 * Shows how far a long run of lines has come, and draws a list of picked lines one after the other
 * in a single window. Each finished line raises a count; while the total is 0 the bare count is
 * shown at fixed intervals, and once a total is set a fraction of it is shown. Finish comes last,
 * to clear what a terminal still shows.
 */
#include "app/cli/LineProgress.h"

#include <iostream>
#include <string>
#include <utility>
#include <unistd.h>

namespace quillane::cli {

namespace {

std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

LineProgress::LineProgress(std::size_t total, std::ostream& out, bool terminal)
    : LineProgress(total, out, terminal, Counted{})
{
}

LineProgress::LineProgress(std::size_t total, std::ostream& out, bool terminal, Counted counted)
    : total_(total), out_(out), terminal_(terminal), counted_(std::move(counted))
{
}

void LineProgress::LineDone()
{
    Reached(done_ + 1);
}

void LineProgress::Reached(std::size_t done)
{
    done_ = done;
    // A total of 0 means unknown, so this branch also keeps Show from dividing by it.
    if (total_ == 0) {
        // Not known yet: a count at every step.
        if (done_ % (terminal_ ? counted_.terminalStep : counted_.logStep) == 0) {
            const std::string text =
                counted_.lead + std::to_string(done_) + " " + counted_.done;
            out_ << (terminal_ ? "\r" : "") << text << (terminal_ ? "" : "\n") << std::flush;
            shownUnknown_ = true;
        }
        return;
    }
    Show();
}

void LineProgress::SetTotal(std::size_t total)
{
    total_ = total;
    Show();
}

void LineProgress::Show()
{
    if (total_ < kShownFrom || total_ == 0) {
        return;
    }
    // A terminal is rewritten at every thousandth, a log gains a line at
    // every tenth: neither costs the run noticeable time.
    const std::size_t steps = terminal_ ? 1000 : 10;
    const std::size_t step = done_ * steps / total_;
    if (step == shown_) {
        return;
    }
    shown_ = step;
    const std::string text = counted_.lead + std::to_string(done_) + " of " +
                             std::to_string(total_) + " " + counted_.done + " (" +
                             std::to_string(done_ * 100 / total_) + " %)";
    if (terminal_) {
        out_ << '\r' << text << std::flush;
    } else {
        out_ << text << '\n' << std::flush;
    }
}

void LineProgress::Finish()
{
    // A count shown before the total was known has to be cleared even if the total then proves too
    // small for Show. A log keeps its lines.
    if (terminal_ && (total_ >= kShownFrom || shownUnknown_) && !cleared_) {
        out_ << "\r\033[K" << std::flush;
        cleared_ = true;
    }
}

void DrawLines(HeadlessRun& run, const std::vector<LineToPick>& lines)
{
    LineProgress progress(lines.size(), std::cerr, ::isatty(STDERR_FILENO) == 1);
    try {
        for (const auto& line : lines) {
            DrawPickedLine(run, line);
            progress.LineDone();
        }
    } catch (...) {
        // The message that follows starts on a line of its own.
        progress.Finish();
        throw;
    }
    progress.Finish();
}

// Only a count of exactly 1 takes the singular: 1 and 0 give "1 line drawn, 0 features passed
// over".
std::string DrawSummary(std::size_t drawn, std::size_t passedOver)
{
    return Counted(drawn, "line", "lines") + " drawn, " +
           Counted(passedOver, "feature", "features") + " passed over";
}

} // namespace quillane::cli
