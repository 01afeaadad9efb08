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
    BatchDrawing drawing; // the window's after the line
};

// The lines shared out among the windows as they come from the queue, and
// what each gave, until it is handed over.
class Batch {
public:
    Batch(LineQueue& queue, std::size_t ahead, const LinePreparer& prepare)
        : queue_(queue), ahead_(ahead), prepare_(prepare)
    {
    }

    // Run by each window's thread: draws lines until none is left or the
    // run stops. A window whose line failed keeps that line's picks, so it
    // draws no more.
    void Work(HeadlessRun& run)
    {
        for (;;) {
            // One window at a time takes a line, so that the lines are
            // numbered in the order they were read.
            std::unique_lock taking(take_);
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stop_ || taken_ < handed_ + ahead_; });
                if (stop_) {
                    return;
                }
            }
            std::optional<LineQueue::Item> item = queue_.Pop();
            std::size_t index = 0;
            {
                const std::lock_guard lock(mutex_);
                if (!item) {
                    ended_ = true;
                    ready_.notify_all();
                    return;
                }
                index = taken_++;
            }
            taking.unlock();
            Slot result;
            try {
                if (item->error) {
                    std::rethrow_exception(item->error);
                }
                const auto before = run.Host().ActiveDocument()->Primitives().Count();
                DrawPickedLine(run, item->line);
                result.drawn = TakeDrawn(run, before);
                const auto& document = *run.Host().ActiveDocument();
                result.drawing.namedLayers = document.NamedLayers();
                result.drawing.currentLayer = document.CurrentAttributes().CurrentLayer();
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

    // The next line in input order once it is drawn; none after the last.
    std::optional<Slot> Take(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return slots_.contains(index) || (ended_ && index >= taken_); });
        const auto found = slots_.find(index);
        if (found == slots_.end()) {
            return std::nullopt;
        }
        Slot slot = std::move(found->second);
        slots_.erase(found);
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
        queue_.Cancel();
        room_.notify_all();
    }

private:
    LineQueue& queue_;
    std::map<std::size_t, Slot> slots_;
    const std::size_t ahead_;
    const LinePreparer& prepare_;
    std::mutex take_;
    std::mutex mutex_;
    std::condition_variable ready_; // a line was drawn, or the lines ended
    std::condition_variable room_;  // a line was handed over, or the run stops
    std::size_t taken_ = 0;         // lines taken from the queue
    std::size_t handed_ = 0;        // lines handed over
    bool ended_ = false;            // the queue gave its last line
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
    void StartReader(LineQueue& queue, const LineProducer& produce)
    {
        threads_.emplace_back([&queue, &produce] {
            try {
                produce(queue);
            } catch (...) {
                queue.Fail(std::current_exception());
            }
            queue.Close();
        });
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

BatchDrawing DrawLines(const tool::ProgramFiles& files, const LegendOptions& options,
                       const LineProducer& produce, std::optional<std::size_t> total,
                       std::size_t windows, const LineReceiver& receive,
                       const LinePreparer& prepare)
{
    // Every window is opened and started before any line is drawn, one
    // after the other, so that each reads the settings as they were.
    std::vector<std::unique_ptr<HeadlessRun>> runs;
    for (std::size_t i = 0; i < windows; ++i) {
        runs.push_back(std::make_unique<HeadlessRun>(files));
        StartLegendTool(*runs.back(), options);
    }

    LineProgress progress(total.value_or(0), std::cerr, ::isatty(STDERR_FILENO) == 1);
    {
        // A few lines per window may wait to be drawn or handed over; no
        // more, so that memory grows neither with a fast reader nor with a
        // slow receiver.
        LineQueue queue(4 * windows + 4);
        Batch batch(queue, 4 * windows + 4, prepare);
        Workers workers(batch);
        BatchDrawing sofar;
        std::map<std::int32_t, std::string> namedSoFar;
        try {
            workers.StartReader(queue, produce);
            for (auto& run : runs) {
                workers.Start(*run);
            }
            for (std::size_t i = 0;; ++i) {
                std::optional<Slot> slot = batch.Take(i);
                if (!slot) {
                    if (!total) {
                        progress.SetTotal(i);
                    }
                    break;
                }
                if (slot->error) {
                    std::rethrow_exception(slot->error);
                }
                if (i == 0) {
                    sofar.currentLayer = slot->drawing.currentLayer;
                }
                bool named = false;
                for (auto& layer : slot->drawing.namedLayers) {
                    named = namedSoFar.emplace(std::move(layer)).second || named;
                }
                if (named) {
                    sofar.namedLayers.assign(namedSoFar.begin(), namedSoFar.end());
                }
                receive(i, slot->drawn, sofar);
                if (!total) {
                    // Once every line is read, the progress says of how many.
                    total = queue.Total();
                    if (total) {
                        progress.SetTotal(*total);
                    }
                }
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

} // namespace

unsigned DefaultJobs()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

bool LineQueue::Put(Item item)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_ || items_.size() < capacity_; });
    if (cancelled_) {
        return false;
    }
    items_.push_back(std::move(item));
    ++pushed_;
    lock.unlock();
    changed_.notify_all();
    return true;
}

void LineQueue::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void LineQueue::Cancel()
{
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

std::optional<LineQueue::Item> LineQueue::Pop()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_ || closed_ || !items_.empty(); });
    if (cancelled_ || items_.empty()) {
        return std::nullopt;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return item;
}

std::optional<std::size_t> LineQueue::Total()
{
    const std::lock_guard lock(mutex_);
    return closed_ ? std::optional<std::size_t>(pushed_) : std::nullopt;
}

BatchDrawing DrawLineBatch(const tool::ProgramFiles& files, const LegendOptions& options,
                           const std::vector<LineToPick>& lines, unsigned jobs,
                           const LineReceiver& receive, const LinePreparer& prepare)
{
    const std::size_t windows =
        std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(lines.size(), 1));
    return DrawLines(
        files, options,
        [&lines](LineQueue& queue) {
            for (const auto& line : lines) {
                if (!queue.Push(line)) {
                    return;
                }
            }
        },
        lines.size(), windows, receive, prepare);
}

BatchDrawing DrawLineStream(const tool::ProgramFiles& files, const LegendOptions& options,
                            const LineProducer& produce, std::optional<std::size_t> total,
                            unsigned jobs, const LineReceiver& receive,
                            const LinePreparer& prepare)
{
    return DrawLines(files, options, produce, total, std::max(1u, jobs), receive, prepare);
}

} // namespace quillane::cli
