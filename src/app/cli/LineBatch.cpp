#include "app/cli/LineBatch.h"

#include "app/cli/LineProgress.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace quillane::cli {

namespace {

// The primitives that the last line added to the window's drawing, taken
// out of it: the drawing stays as small as it was before the line.
std::vector<DrawnPrimitive> TakeDrawn(HeadlessRun& run, std::int32_t before)
{
    auto document = run.Host().ActiveDocument();
    auto& primitives = document->Primitives();
    std::vector<DrawnPrimitive> drawn;
    for (std::int32_t i = before; i < primitives.Count(); ++i) {
        drawn.push_back({primitives.Item(i), primitives.OperationName(i), {}});
    }
    while (primitives.Count() > before) {
        document->RemoveLast();
    }
    return drawn;
}

struct Slot {
    bool done = false;
    std::vector<DrawnPrimitive> drawn;
    std::exception_ptr error;
};

// The lines shared out among the windows, and what each gave, until it is
// handed over.
class Batch {
public:
    Batch(const std::vector<LineToPick>& lines, std::size_t ahead, const LinePreparer& prepare)
        : lines_(lines), slots_(lines.size()), ahead_(ahead), prepare_(prepare)
    {
    }

    // Run by each window's thread: draws lines until none is left or the
    // run stops. A window whose line failed keeps that line's picks, so it
    // draws no more.
    void Work(HeadlessRun& run)
    {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] {
                    return stop_ || next_ >= lines_.size() || next_ < handed_ + ahead_;
                });
                if (stop_ || next_ >= lines_.size()) {
                    return;
                }
                index = next_++;
            }
            Slot result;
            try {
                const auto before = run.Host().ActiveDocument()->Primitives().Count();
                DrawPickedLine(run, lines_[index]);
                result.drawn = TakeDrawn(run, before);
                if (prepare_) {
                    prepare_(result.drawn);
                }
            } catch (...) {
                result.error = std::current_exception();
            }
            const bool failed = result.error != nullptr;
            {
                const std::lock_guard lock(mutex_);
                result.done = true;
                slots_[index] = std::move(result);
            }
            ready_.notify_all();
            if (failed) {
                return;
            }
        }
    }

    // The next line in input order, once it is drawn.
    Slot Take(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return slots_[index].done; });
        Slot slot = std::move(slots_[index]);
        slots_[index] = Slot{};
        handed_ = index + 1;
        lock.unlock();
        room_.notify_all();
        return slot;
    }

    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
    }

private:
    const std::vector<LineToPick>& lines_;
    std::vector<Slot> slots_;
    const std::size_t ahead_;
    const LinePreparer& prepare_;
    std::mutex mutex_;
    std::condition_variable ready_; // a line was drawn
    std::condition_variable room_;  // a line was handed over, or the run stops
    std::size_t next_ = 0;          // the next line to draw
    std::size_t handed_ = 0;        // lines handed over
    bool stop_ = false;
};

// Stops the batch and waits for its threads on every way out.
class Workers {
public:
    explicit Workers(Batch& batch) : batch_(batch) {}
    ~Workers() { Join(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void Start(HeadlessRun& run)
    {
        threads_.emplace_back([this, &run] { batch_.Work(run); });
    }
    void Join()
    {
        batch_.Stop();
        for (auto& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

private:
    Batch& batch_;
    std::vector<std::thread> threads_;
};

} // namespace

unsigned DefaultJobs()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

BatchDrawing DrawLineBatch(const tool::ProgramFiles& files, const LegendOptions& options,
                           const std::vector<LineToPick>& lines, unsigned jobs,
                           const LineReceiver& receive, const LinePreparer& prepare)
{
    const std::size_t windows =
        std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(lines.size(), 1));
    // Every window is opened and started before any line is drawn, one
    // after the other, so that each reads the settings as they were.
    std::vector<std::unique_ptr<HeadlessRun>> runs;
    for (std::size_t i = 0; i < windows; ++i) {
        runs.push_back(std::make_unique<HeadlessRun>(files));
        StartLegendTool(*runs.back(), options);
    }

    LineProgress progress(lines.size(), std::cerr, ::isatty(STDERR_FILENO) == 1);
    {
        // A few lines per window may wait to be handed over; no more, so
        // that memory does not grow with a slow receiver.
        Batch batch(lines, 4 * windows + 4, prepare);
        Workers workers(batch);
        try {
            for (auto& run : runs) {
                workers.Start(*run);
            }
            for (std::size_t i = 0; i < lines.size(); ++i) {
                Slot slot = batch.Take(i);
                if (slot.error) {
                    std::rethrow_exception(slot.error);
                }
                receive(i, slot.drawn);
                progress.LineDone();
            }
        } catch (...) {
            workers.Join();
            // The message that follows starts on a line of its own.
            progress.Finish();
            throw;
        }
        workers.Join();
    }
    progress.Finish();

    for (auto& run : runs) {
        EndLegendTool(*run);
    }
    // A window that drew no line named no layer: the layers of all of them
    // are what one window drawing every line would have named.
    BatchDrawing drawing;
    std::map<std::int32_t, std::string> named;
    for (auto& run : runs) {
        for (const auto& layer : run->Host().Documents().front()->NamedLayers()) {
            named.emplace(layer);
        }
    }
    drawing.namedLayers.assign(named.begin(), named.end());
    drawing.currentLayer =
        runs.front()->Host().Documents().front()->CurrentAttributes().CurrentLayer();
    return drawing;
}

} // namespace quillane::cli
