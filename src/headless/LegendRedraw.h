// Legend lines drawn again from the source each keeps, through the path a
// user's line takes: the kind, curve type, magnification and direction set
// in the window, each pick a click in the drawing, and Enter. What comes out
// is what `draw` gives for the same picks and options at the drawing's
// scale, with the definitions in force now.
#pragma once

#include "headless/HeadlessRun.h"
#include "host/LegendSource.h"
#include "tool/ProgramFiles.h"

#include <memory>
#include <string>

namespace quillane::headless {

// Loads the window and presses Start on the host's active drawing (a run
// whose drawings are already open: a loaded drawing file).
void StartToolOnOpenDrawing(HeadlessRun& run);

// Draws the legend of `source` into `document` (one of the run's drawings;
// the tool started) and takes the group out again, for the caller to put
// where the old one stands. None when the kind is no longer listed.
// `place` names the line in messages. Throws std::runtime_error when the line
// cannot be drawn (a fault of the definitions).
std::shared_ptr<host::HostGroup> RedrawLegend(HeadlessRun& run,
                                              const std::shared_ptr<cad::BuiltinDocument>& document,
                                              const host::LegendSource& source,
                                              const std::string& place);

// Draws legend lines from their sources in a scratch drawing of a window of
// its own (the drawing's scale and unit, the same program folder), so that
// editing a drawing leaves the user's window, its pick and its settings as
// they were: the cad::LegendEditor's way of drawing a line again.
class ScratchRedraw {
public:
    explicit ScratchRedraw(tool::ProgramFiles files);
    std::shared_ptr<host::HostGroup> operator()(const cad::BuiltinDocument& document,
                                                const host::LegendSource& source) const;

private:
    tool::ProgramFiles files_;
};

} // namespace quillane::headless
