// Drawing many legend lines at once: a run along the boundaries of a whole
// map sheet draws tens of thousands of lines, each independent of the
// others, with one tool window per core.
#pragma once

#include "app/cli/LegendDrawing.h"
#include "cad/DrawingStream.h"
#include "host/HostPrimitive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cli {

// A top-level primitive that a legend line added to its drawing, with the
// operation name it was added under.
struct DrawnPrimitive {
    std::shared_ptr<host::HostPrimitive> primitive;
    std::string operation;
    // What the preparer made of it, one piece for each output.
    std::vector<cad::StreamPiece> pieces;
};

// Called on a window's thread with what a line drew as soon as it is drawn:
// the work on it that may run side by side with the other windows'
// (formatting it for the outputs).
using LinePreparer = std::function<void(std::vector<DrawnPrimitive>& drawn)>;

// Called on the calling thread for each line in input order with what it
// drew.
using LineReceiver = std::function<void(std::size_t index, std::vector<DrawnPrimitive>& drawn)>;

// What the drawings of the windows hold besides their primitives once every
// line is drawn, the same in each: the layers the legends named and the
// drawing's current layer.
struct BatchDrawing {
    std::vector<std::pair<std::int32_t, std::string>> namedLayers;
    std::int32_t currentLayer = 0;
};

// The machine's cores, at least 1: how many lines are drawn at once unless
// told otherwise.
unsigned DefaultJobs();

// Draws `lines` with `jobs` tool windows at once, each in a new drawing of
// its own opened, set up and started with `options` and `files`, and ended when all are
// drawn. Each line's primitives are taken out of its window's drawing as
// soon as it is finished and handed to `receive` in input order, so that
// only a few lines per window are held at any time, and the progress on
// stderr counts up as they are handed over. The result, byte for byte,
// does not depend on `jobs`.
//
// The first line in input order that cannot be drawn ends the run: no line
// after it is handed over, and its error is thrown (as is an error thrown
// by `receive`).
BatchDrawing DrawLineBatch(const tool::ProgramFiles& files, const LegendOptions& options,
                           const std::vector<LineToPick>& lines, unsigned jobs,
                           const LineReceiver& receive, const LinePreparer& prepare = {});

} // namespace quillane::cli
