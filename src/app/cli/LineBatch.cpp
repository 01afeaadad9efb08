#include "app/cli/LineBatch.h"

#include "app/cli/LineProgress.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <sched.h>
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
    bool finished = false; // drawn, or failed, by its window
    bool done = false;     // and formatted: ready to be handed over
    std::size_t window = 0; // that drew it
    std::vector<DrawnPrimitive> drawn;
    std::exception_ptr error;
    BatchDrawing drawing; // the window's after the line
    bool shorter = false; // than one copy of its legend sequence
};

// A piece emptied for the next line, keeping the room its texts took.
void Empty(cad::StreamPiece& piece)
{
    std::string parts[2] = {std::move(piece.parts[0]), std::move(piece.parts[1])};
    std::vector<std::int32_t> layers = std::move(piece.layers);
    piece = cad::StreamPiece{};
    for (std::size_t k = 0; k < 2; ++k) {
        parts[k].clear();
        piece.parts[k] = std::move(parts[k]);
    }
    layers.clear();
    piece.layers = std::move(layers);
}

// What a window's lines gave back once they were handed over: their
// primitives are dropped and their pieces' room reused by the window that
// made them, so that the thread that receives the lines neither frees
// another thread's memory nor the windows allocate it anew for each line.
class Spent {
public:
    void Take(std::vector<std::vector<DrawnPrimitive>>& given)
    {
        for (auto& drawn : given) {
            for (auto& primitive : drawn) {
                primitive.primitive.reset();
                if (pieces_.size() < kKept) {
                    for (auto& piece : primitive.pieces) {
                        Empty(piece);
                    }
                    pieces_.push_back(std::move(primitive.pieces));
                }
            }
        }
        given.clear();
    }

    // The pieces of each of `drawn` from those given back, where there are.
    void Lend(std::vector<DrawnPrimitive>& drawn)
    {
        for (auto& primitive : drawn) {
            if (pieces_.empty()) {
                return;
            }
            primitive.pieces = std::move(pieces_.back());
            pieces_.pop_back();
        }
    }

private:
    static constexpr std::size_t kKept = 8;
    std::vector<std::vector<cad::StreamPiece>> pieces_;
};

// The lines shared out among the windows as they come from the queue, and
// what each gave, until it is handed over.
//
// What holds at every moment, and what keeps the threads from waiting for
// ever (tests/cli/LineBatchTest.cpp runs it under random delays):
// - Lines are numbered in queue order: a window pops a line and takes its
//   number while it holds `take_`, which one window at a time does.
// - No more than `ahead_` lines are taken and not handed over
//   (taken_ - handed_ <= ahead_), so line i's slot, ring_[i % ahead_], is
//   free when line i is taken: line i - ahead_ was handed over before.
// - A slot goes one way: its window fills it (finished); where lines are
//   formatted apart, the formatter alone works on it until it is done; the
//   receiver moves it out once done. Each step changes the flags under
//   `mutex_`, and what lies in the slot between the steps belongs to the
//   one thread whose step is next.
// - Nobody misses a wake: each waiter checks its condition and says what it
//   waits for (waitingFor_, waitingToFormat_, waitingForRoom_) under
//   `mutex_` before it sleeps, and each change checks those under the same
//   lock and notifies after letting it go. The one receiver and the one
//   formatter wait for one line each; windows wait for room, which is given
//   back once half the lines ahead are handed over, or at Stop.
// - Nothing waits on a thread that waits itself: the receiver waits for
//   line handed_, taken by a window that is drawing it (not waiting for
//   room, since taken_ > handed_), or by the formatter that is formatting
//   it; when the queue gives no more, `ended_` wakes every waiter, and a
//   failure stops the run (Stop) for every thread.
class Batch {
public:
    Batch(LineQueue& queue, std::size_t windows, std::size_t ahead, const LinePreparer& prepare)
        : queue_(queue), ring_(ahead), ahead_(ahead), prepare_(prepare),
          formatApart_(FormatApart(windows, prepare)), given_(windows)
    {
    }

    // Whether the lines are formatted on a thread of their own (Format)
    // rather than by the windows that drew them: with one window, so that
    // a line is formatted while the next is drawn. With more, each window
    // formats its own, side by side with the others.
    static bool FormatApart(std::size_t windows, const LinePreparer& prepare)
    {
        return windows == 1 && prepare;
    }

    // Run by each window's thread: draws lines until none is left or the
    // run stops. A window whose line failed keeps that line's picks, so it
    // draws no more.
    void Work(HeadlessRun& run, std::size_t window)
    {
        Spent spent;
        std::vector<std::vector<DrawnPrimitive>> given;
        for (;;) {
            // One window at a time takes a line, so that the lines are
            // numbered in the order they were read.
            std::unique_lock taking(take_);
            {
                std::unique_lock lock(mutex_);
                if (!(stop_ || taken_ < handed_ + ahead_)) {
                    ++waitingForRoom_;
                    room_.wait(lock, [&] { return stop_ || taken_ < handed_ + ahead_; });
                    --waitingForRoom_;
                }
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
                    drawn_.notify_all();
                    return;
                }
                index = taken_++;
            }
            taking.unlock();
            Slot result;
            result.window = window;
            try {
                if (item->error) {
                    std::rethrow_exception(item->error);
                }
                const auto before = run.Host().ActiveDocument()->Primitives().Count();
                result.shorter = DrawPickedLine(run, item->line);
                result.drawn = TakeDrawn(run, before);
                if (item->line.origin) {
                    for (auto& primitive : result.drawn) {
                        if (primitive.primitive->Kind() == host::PrimitiveKind::Group) {
                            static_cast<host::HostGroup&>(*primitive.primitive)
                                .SetOrigin(item->line.origin);
                        }
                    }
                }
                const auto& document = *run.Host().ActiveDocument();
                result.drawing.namedLayers = document.NamedLayers();
                result.drawing.currentLayer = document.CurrentAttributes().CurrentLayer();
                spent.Lend(result.drawn);
                if (prepare_ && !formatApart_) {
                    prepare_(result.drawn);
                }
            } catch (...) {
                result.error = std::current_exception();
            }
            const bool failed = result.error != nullptr;
            bool wake = false;
            bool wakeFormat = false;
            {
                const std::lock_guard lock(mutex_);
                // A line that failed has nothing to format.
                result.finished = true;
                result.done = !formatApart_ || failed;
                ring_[index % ahead_] = std::move(result);
                wake = waitingFor_ == index && ring_[index % ahead_].done;
                wakeFormat = waitingToFormat_ == index;
                given.swap(given_[window]);
            }
            if (wake) {
                ready_.notify_all();
            }
            if (wakeFormat) {
                drawn_.notify_all();
            }
            spent.Take(given);
            if (failed) {
                return;
            }
        }
    }

    // Run by a thread of its own where the lines are formatted apart: each
    // line drawn, in input order, formatted, until none is left or the run
    // stops.
    void Format()
    {
        for (std::size_t index = 0;; ++index) {
            Slot* slot = &ring_[index % ahead_];
            {
                std::unique_lock lock(mutex_);
                const auto arrived = [&] {
                    return stop_ || (slot->finished && !slot->done) || (ended_ && index >= taken_);
                };
                if (!arrived()) {
                    waitingToFormat_ = index;
                    drawn_.wait(lock, arrived);
                    waitingToFormat_ = kNone;
                }
                // Else the lines ended before this one (the slot is then
                // empty or an earlier line's, formatted already).
                if (stop_ || !(slot->finished && !slot->done)) {
                    return;
                }
            }
            // The slot is this thread's until it is done: the window that
            // drew it has let it go, and the receiver takes it only then.
            try {
                prepare_(slot->drawn);
            } catch (...) {
                slot->error = std::current_exception();
            }
            bool wake = false;
            {
                const std::lock_guard lock(mutex_);
                slot->done = true;
                wake = waitingFor_ == index;
            }
            if (wake) {
                ready_.notify_all();
            }
        }
    }

    bool FormatsApart() const { return formatApart_; }

    // The next line in input order once it is drawn; none after the last.
    std::optional<Slot> Take(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        Slot& slot = ring_[index % ahead_];
        const auto arrived = [&] { return slot.done || (ended_ && index >= taken_); };
        if (!arrived()) {
            waitingFor_ = index;
            ready_.wait(lock, arrived);
            waitingFor_ = kNone;
        }
        if (!slot.done) {
            return std::nullopt;
        }
        Slot taken = std::move(slot);
        slot = Slot{};
        handed_ = index + 1;
        // A window waiting for room is woken once half the lines ahead are
        // handed over, so that it draws a run of lines before it waits
        // again rather than one line for each line handed over (and the
        // lines after it do not wait for it to be woken each time).
        const bool wake = waitingForRoom_ > 0 && taken_ - handed_ <= ahead_ / 2;
        lock.unlock();
        if (wake) {
            room_.notify_all();
        }
        return taken;
    }

    // What a line handed over gave back, for the window that drew it.
    void GiveBack(std::size_t window, std::vector<DrawnPrimitive> drawn)
    {
        const std::lock_guard lock(mutex_);
        given_[window].push_back(std::move(drawn));
    }

    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        queue_.Cancel();
        room_.notify_all();
        drawn_.notify_all();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    LineQueue& queue_;
    // The lines taken and not yet handed over, at their index modulo
    // `ahead_`: no more than that many are ever taken ahead.
    std::vector<Slot> ring_;
    const std::size_t ahead_;
    const LinePreparer& prepare_;
    const bool formatApart_;
    std::mutex take_;
    std::mutex mutex_;
    std::condition_variable ready_; // a line was drawn, or the lines ended
    std::condition_variable room_;  // a line was handed over, or the run stops
    std::condition_variable drawn_; // a line was drawn, the lines ended, or the run stops
    std::size_t taken_ = 0;         // lines taken from the queue
    std::size_t handed_ = 0;        // lines handed over
    std::size_t waitingFor_ = kNone;   // the line the receiver waits for
    std::size_t waitingForRoom_ = 0;   // windows waiting for room
    std::size_t waitingToFormat_ = kNone; // the line the formatter waits for
    std::vector<std::vector<std::vector<DrawnPrimitive>>> given_; // by window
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

    void Start(HeadlessRun& run, std::size_t window)
    {
        threads_.emplace_back([this, &run, window] { batch_.Work(run, window); });
    }
    void StartFormatter()
    {
        threads_.emplace_back([this] { batch_.Format(); });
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

// Lines read ahead of the windows besides a few for each.
constexpr std::size_t kReadAhead = 64;
// Lines drawn ahead of the one handed over, at least: enough that a window,
// the thread that formats its lines and the receiver each find a run of
// lines to work on when they are woken, rather than one (a thread takes a
// while to wake).
constexpr std::size_t kDrawnAhead = 32;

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
    std::size_t shorter = 0;
    {
        // A few lines per window may wait to be drawn or handed over; no
        // more, so that memory grows neither with a fast reader nor with a
        // slow receiver. The lines read and not yet drawn are only their
        // picks: some dozens of them let a reader that gives a run of lines
        // at a time (a map's reader parses a stretch of its file at once)
        // keep even one window busy.
        LineQueue queue(kReadAhead + 4 * windows);
        Batch batch(queue, windows, std::max<std::size_t>(4 * windows + 4, kDrawnAhead), prepare);
        Workers workers(batch);
        BatchDrawing sofar;
        std::map<std::int32_t, std::string> namedSoFar;
        try {
            workers.StartReader(queue, produce);
            for (std::size_t w = 0; w < runs.size(); ++w) {
                workers.Start(*runs[w], w);
            }
            if (batch.FormatsApart()) {
                workers.StartFormatter();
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
                    // A layer already named costs no node of the map.
                    named = namedSoFar.try_emplace(layer.first, std::move(layer.second)).second ||
                            named;
                }
                if (named) {
                    sofar.namedLayers.assign(namedSoFar.begin(), namedSoFar.end());
                }
                shorter += slot->shorter ? 1 : 0;
                receive(i, slot->drawn, sofar);
                batch.GiveBack(slot->window, std::move(slot->drawn));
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
    drawing.shorterThanCopy = shorter;
    return drawing;
}

} // namespace

// The cores this process may run on (its affinity mask, as taskset or a
// container's cpuset leaves it), not the machine's: more windows than that
// only wait for each other.
unsigned DefaultJobs()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool LineQueue::Put(Item item)
{
    std::unique_lock lock(mutex_);
    if (!(cancelled_ || items_.size() < capacity_)) {
        ++waitingToPut_;
        notFull_.wait(lock, [&] { return cancelled_ || items_.size() < capacity_; });
        --waitingToPut_;
    }
    if (cancelled_) {
        return false;
    }
    items_.push_back(std::move(item));
    ++pushed_;
    // Only a taker that waits is woken: most lines find one waiting for
    // nothing.
    const bool wake = waitingToPop_ > 0;
    lock.unlock();
    if (wake) {
        notEmpty_.notify_one();
    }
    return true;
}

void LineQueue::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    notEmpty_.notify_all();
}

void LineQueue::Cancel()
{
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    notEmpty_.notify_all();
    notFull_.notify_all();
}

std::optional<LineQueue::Item> LineQueue::Pop()
{
    std::unique_lock lock(mutex_);
    if (!(cancelled_ || closed_ || !items_.empty())) {
        ++waitingToPop_;
        notEmpty_.wait(lock, [&] { return cancelled_ || closed_ || !items_.empty(); });
        --waitingToPop_;
    }
    if (cancelled_ || items_.empty()) {
        return std::nullopt;
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    // A reader waiting for room is woken once half the queue is free, so
    // that it reads a run of lines at a time rather than being woken for
    // each.
    const bool wake = waitingToPut_ > 0 && items_.size() <= capacity_ / 2;
    lock.unlock();
    if (wake) {
        notFull_.notify_one();
    }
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
