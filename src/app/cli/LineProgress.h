// Drawing many legend lines in one run, with word of how far it has got:
// a run along the boundaries of a whole map takes a while.
#pragma once

#include "app/cli/LegendDrawing.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace quillane::cli {

// Lines done of the total. On a terminal one line is rewritten in place;
// elsewhere (a log file) a line is written at every tenth of the run.
// Runs shorter than kShownFrom lines show nothing.
class LineProgress {
public:
    static constexpr std::size_t kShownFrom = 100;

    // What is counted, and how often a count is shown while the total is
    // not known: the lines drawn at every hundredth (a terminal) or
    // thousandth (a log), the features of a map read at every ten
    // thousandth or hundred thousandth.
    struct Counted {
        const char* done = "lines drawn";
        std::size_t terminalStep = 100;
        std::size_t logStep = 1000;
        // "forest.gpkg: " before the count.
        std::string lead;
    };

    LineProgress(std::size_t total, std::ostream& out, bool terminal);
    LineProgress(std::size_t total, std::ostream& out, bool terminal, Counted counted);
    void LineDone();
    // `done` counted so far, for a count told in steps.
    void Reached(std::size_t done);
    // The total once it is known, for a run that began without it (0); until
    // then the lines drawn are counted up without it.
    void SetTotal(std::size_t total);
    // Clears the line rewritten on a terminal.
    void Finish();

private:
    void Show();

    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t shown_ = 0; // the last tenth (or thousandth, on a terminal) shown
    std::ostream& out_;
    bool terminal_;
    Counted counted_;
    bool cleared_ = false;
    bool shownUnknown_ = false; // a count was shown before the total was known
};

// Picks and finishes every line in order, showing the progress on stderr.
void DrawLines(HeadlessRun& run, const std::vector<LineToPick>& lines);

// "12 lines drawn, 3 features passed over".
std::string DrawSummary(std::size_t drawn, std::size_t passedOver);

} // namespace quillane::cli
