// Drawing many legend lines at once: a run along the boundaries of a whole
// map sheet draws tens of thousands of lines, each independent of the
// others, with one tool window per core.
#pragma once

#include "app/cli/LegendDrawing.h"
#include "cad/stream/DrawingStream.h"
#include "host/HostPrimitive.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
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

// Called with what a line drew as soon as it is drawn: the work on it that
// may run side by side with the drawing (formatting it for the outputs). It
// runs on the thread of the window that drew the line, or, where one window
// draws every line, on a thread of its own while the window draws the next;
// either way the lines of one window come to it in input order.
using LinePreparer = std::function<void(std::vector<DrawnPrimitive>& drawn)>;

// What the drawings of the windows hold besides their primitives once every
// line is drawn, the same in each: the layers the legends named and the
// drawing's current layer.
struct BatchDrawing {
    std::vector<std::pair<std::int32_t, std::string>> namedLayers;
    std::int32_t currentLayer = 0;
    // Lines shorter than one copy of their legend sequence (once all are drawn).
    std::size_t shorterThanCopy = 0;
};

// Called on the calling thread for each line in input order with what it
// drew, and what the drawings hold so far besides their primitives: the
// layers named by the lines up to this one, by whichever window drew them
// (what the drawing's head is expected to be).
using LineReceiver = std::function<void(std::size_t index, std::vector<DrawnPrimitive>& drawn,
                                        const BatchDrawing& sofar)>;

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

// Lines handed from the thread that reads them to the windows that draw
// them, in input order, a bounded number at a time.
class LineQueue {
public:
    struct Item {
        LineToPick line;
        std::exception_ptr error; // the line could not be read: its error
    };

    explicit LineQueue(std::size_t capacity) : capacity_(capacity) {}

    // Waits while the queue is full. False once the run has stopped: the
    // reader is to read no further.
    bool Push(LineToPick line) { return Put({std::move(line), nullptr}); }
    // The reading failed here: the lines before it are drawn, then this is
    // the error of the run.
    bool Fail(std::exception_ptr error) { return Put({{}, std::move(error)}); }
    // No more lines.
    void Close();
    // The run stops: Push and Pop return at once.
    void Cancel();
    // The next line; none once the queue is closed and empty, or cancelled.
    std::optional<Item> Pop();
    // The lines pushed, once the queue is closed.
    std::optional<std::size_t> Total();

private:
    bool Put(Item item);

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_; // a line came, or the queue closed
    std::condition_variable notFull_;  // a line went
    std::size_t waitingToPop_ = 0;
    std::size_t waitingToPut_ = 0;
    std::deque<Item> items_;
    std::size_t pushed_ = 0;
    bool closed_ = false;
    bool cancelled_ = false;
};

// Run on a thread of its own: reads the lines and pushes them, in input
// order, stopping when a push fails. What it throws is the run's error at
// the position it was thrown.
using LineProducer = std::function<void(LineQueue& queue)>;

// As DrawLineBatch, the lines read by `produce` while they are drawn:
// drawing and writing start as the first lines are read, and only a
// bounded number of lines is held, read or drawn, at any time. `total`,
// where it is known before the reading, is what the progress counts to;
// else the progress counts the lines drawn until the last is read.
BatchDrawing DrawLineStream(const tool::ProgramFiles& files, const LegendOptions& options,
                            const LineProducer& produce, std::optional<std::size_t> total,
                            unsigned jobs,
                            const LineReceiver& receive, const LinePreparer& prepare = {});

} // namespace quillane::cli
