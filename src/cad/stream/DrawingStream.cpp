// Bodies kept aside in memory or a scratch file, and the drawing's head.
#include "cad/stream/DrawingStream.h"

#include "base/FileOutput.h"
#include "base/FileRules.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/model/DrawingExtent.h"
#include "cad/primitives/DrawingWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace quillane::cad {

namespace {

// A place in a body: this byte, then the value's bytes. No writer puts the
// byte in its text: control characters in names and texts are written
// escaped or replaced in every format.
constexpr char kPlace = '\x01';
// Each place has this one size, so a reader steps over the value without looking inside it, where
// a byte equal to the marker may well occur.
constexpr std::size_t kPlaceSize = 1 + sizeof(Deferred);

// Takes the reason from errno, so it has to be called before anything else can change that.
[[noreturn]] void ScratchFailed(const char* what)
{
    throw ScratchError(std::string("cannot keep the drawing aside while it is written: ") +
                             what + ": " + std::strerror(errno));
}

// The first `length` bytes of the scratch file at `fd`, chunk by chunk.
template <typename Take> void ReadBack(int fd, std::uint64_t length, Take take)
{
    // Reads at most 1 MiB at a time and goes on after a short read from where it stopped. A file
    // that ends before `length` counts as a failure. The view given to `take` is good only during
    // the call, as the buffer is used again.
    std::string chunk;
    std::uint64_t offset = 0;
    while (offset < length) {
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, 1u << 20)));
        const ssize_t n = ReadAt(fd, chunk.data(), chunk.size(), offset);
        if (n <= 0) {
            ScratchFailed("reading it back failed");
        }
        offset += static_cast<std::uint64_t>(n);
        take(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
}

} // namespace

DrawingHead HeadOf(const BuiltinDocument& document)
{
    DrawingHead head;
    head.name = document.Name();
    head.numerator = document.MapScale().numerator;
    head.denominator = document.MapScale().denominator;
    head.unit = document.Units();
    head.currentLayer = document.CurrentAttributes().CurrentLayer();
    head.namedLayers = document.NamedLayers();
    head.grid = document.Grid();
    const auto& crs = document.Maps().Crs();
    // The name goes first and the WKT stands in for a system without one; with neither, the text
    // stays empty.
    head.crs = crs.name.empty() ? crs.wkt : crs.name;
    head.maps = document.Maps().Items();
    head.looks = document.Looks();
    return head;
}

namespace {

// The environment variable can lower the bound but not raise it: 64 means 65536 bytes, or
// kInMemory if that is less. Zero, an empty text or one with anything after the number, such as
// 64k, leaves the default.
std::size_t InMemoryBound()
{
    const char* const text = std::getenv("QUILLANE_BODY_IN_MEMORY_KIB");
    if (text == nullptr) {
        return BodyText::kInMemory;
    }
    char* end = nullptr;
    const unsigned long long kib = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || kib == 0) {
        return BodyText::kInMemory;
    }
    return static_cast<std::size_t>(std::min<unsigned long long>(BodyText::kInMemory, kib << 10));
}

} // namespace

// Without a scratch folder the body stays in memory whatever its size, since Checkpoint then never
// spills.
BodyText::BodyText(std::optional<std::string> scratchFolder)
    : scratchFolder_(std::move(scratchFolder)), inMemory_(InMemoryBound())
{
}

void BodyText::Clear()
{
    // Only a body still wholly in memory can be emptied and used again. Here the offsets of its
    // pieces start from zero once more.
    if (spilled_ > 0) {
        throw std::logic_error("a body that went on to its scratch file is forgotten");
    }
    // Swapping with a fresh string gives the buffer back; clear() alone would usually keep its
    // capacity.
    std::string().swap(text_);
    hasPlaces_ = false;
    pieceStarts_.clear();
    pieceResolved_.clear();
}

BodyText::~BodyText()
{
    // A negative fd_ means that no scratch file was ever opened.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Stores the value's bytes as they lie in memory, so a place can be read only by the same program.
// Readers copy them out with memcpy because they may start at any address.
void AppendPlace(std::string& text, const Deferred& value)
{
    text += kPlace;
    text.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PieceExtent(const host::HostPrimitive& primitive, StreamPiece& piece)
{
    ExtentBuilder builder;
    builder.Add(primitive);
    PieceExtent(builder, piece);
}

// Without a result the piece is left untouched; hasExtent is set here but never reset, so the
// piece should come in fresh.
void PieceExtent(const ExtentBuilder& builder, StreamPiece& piece)
{
    if (const auto& extent = builder.Result()) {
        piece.hasExtent = true;
        piece.minX = extent->minX;
        piece.minY = extent->minY;
        piece.maxX = extent->maxX;
        piece.maxY = extent->maxY;
    }
}

// Two opposite corners are enough to widen the extent by the whole box. A piece without an extent
// must add nothing, or its unset corners would count as points.
void MergeExtent(ExtentBuilder& extent, const StreamPiece& piece)
{
    if (piece.hasExtent) {
        extent.Add(piece.minX, piece.minY);
        extent.Add(piece.maxX, piece.maxY);
    }
}

void BodyText::Place(const Deferred& value)
{
    AppendPlace(text_, value);
}

// Text moves to the file here and nowhere else, and always all of it. A caller that finishes a
// piece before calling this therefore never has one split between file and memory, which Read
// relies on. Between two calls the text may grow past the bound.
void BodyText::Checkpoint()
{
    if (scratchFolder_ && text_.size() >= inMemory_) {
        Spill();
    }
}

// Opens the file at the first need. Other runtime errors from opening it are turned into
// ScratchError, so that callers meet one type for trouble with the scratch file.
void BodyText::Spill()
{
    if (fd_ < 0) {
        try {
            fd_ = OpenScratchFile(*scratchFolder_);
        } catch (const ScratchError&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw ScratchError(e.what());
        }
    }
    if (!WriteAll(fd_, text_)) {
        ScratchFailed("write failed");
    }
    // Raised only after the whole text is written: spilled_ is both the file's length and the
    // offset in the body at which text_ begins.
    spilled_ += text_.size();
    text_.clear();
}

// Writes the body with each place replaced by what `fill` appends for its value. The scratch file
// holds the older text, so it goes first and text_ follows as the last chunk.
void BodyText::CopyTo(SinkBuffer& out,
                      const std::function<void(std::string&, const Deferred&)>& fill)
{
    // The text is read back in chunks; a place cut by a chunk's end is
    // carried into the next one.
    std::string pending;
    const auto expand = [&](std::string_view chunk, bool last) {
        pending.append(chunk);
        std::size_t at = 0;
        while (at < pending.size()) {
            const void* found = std::memchr(pending.data() + at, kPlace, pending.size() - at);
            const std::size_t place =
                found != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(found) - pending.data())
                    : pending.size();
            out.Text().append(pending, at, place - at);
            at = place;
            if (at == pending.size()) {
                break;
            }
            // The marker is here but the value is not complete. The bytes from the marker on stay
            // in `pending` and the next chunk is joined to them; after the last chunk nothing can
            // complete them.
            if (pending.size() - at < kPlaceSize) {
                if (last) {
                    throw std::logic_error("a body ends inside a place");
                }
                break;
            }
            Deferred value;
            std::memcpy(&value, pending.data() + at + 1, sizeof value);
            fill(out.Text(), value);
            at += kPlaceSize;
            out.Checkpoint();
        }
        pending.erase(0, at);
        out.Checkpoint();
    };
    // With nothing spilled this reads nothing, so an fd_ that was never opened does no harm.
    ReadBack(fd_, spilled_, [&](std::string_view chunk) { expand(chunk, false); });
    expand(text_, true);
}

// Copies the bytes as they stand, places included, so it suits a body that has none left to fill.
void BodyText::CopyTo(SinkBuffer& out)
{
    if (spilled_ > 0) {
        out.WriteFile(fd_, spilled_);
    }
    out.Text() += text_;
    out.Checkpoint();
}

namespace {

// Calls `take` with the offset and value of each place in `text`, in order.
template <typename Take> void WalkPlaces(std::string_view text, Take take)
{
    // Offsets count from the start of `text`, which must hold its places whole: unlike CopyTo,
    // this carries nothing over from one call to the next.
    for (std::size_t at = 0;;) {
        const std::size_t place = text.find(kPlace, at);
        if (place == std::string_view::npos) {
            return;
        }
        if (text.size() - place < kPlaceSize) {
            throw std::logic_error("a body ends inside a place");
        }
        Deferred value;
        std::memcpy(&value, text.data() + place + 1, sizeof value);
        take(place, value);
        at = place + kPlaceSize;
    }
}

} // namespace

void BodyText::ForEachPlace(std::string_view text,
                            const std::function<void(const Deferred&)>& take)
{
    WalkPlaces(text, [&](std::size_t, const Deferred& value) { take(value); });
}

// Where `fill` returns false the place is copied on unchanged, to be filled later, and the result
// is true. `fill` should then have appended nothing, since that would stay in front of the place.
// `text` must not be a view into `out`, which may move as it grows.
bool BodyText::AppendFilled(std::string& out, std::string_view text,
                            const std::function<bool(std::string&, const Deferred&)>& fill)
{
    bool placesLeft = false;
    std::size_t at = 0;
    WalkPlaces(text, [&](std::size_t place, const Deferred& value) {
        out.append(text.substr(at, place - at));
        if (!fill(out, value)) {
            out.append(text.substr(place, kPlaceSize));
            placesLeft = true;
        }
        at = place + kPlaceSize;
    });
    out.append(text.substr(at));
    return placesLeft;
}

void BodyText::AppendPiece(std::string_view text, bool resolved,
                           const std::function<bool(std::string&, const Deferred&)>& fill)
{
    // The offset counts over the whole body, file and memory together, so it stays right when the
    // text is spilled later. With 1000 bytes spilled and 200 in memory the piece starts at 1200.
    pieceStarts_.push_back(spilled_ + text_.size());
    const bool placesLeft = AppendFilled(text_, text, fill);
    // CopyPieces hands a resolved piece to `patch` without looking for places, so one left in it
    // would never be filled.
    if (resolved && placesLeft) {
        throw std::logic_error("a resolved piece keeps a place");
    }
    hasPlaces_ = hasPlaces_ || placesLeft;
    pieceResolved_.push_back(resolved);
}

// The range must lie wholly in the file or wholly in memory. With 1000 bytes spilled, 1200 to 1300
// is the 100 bytes of text_ from 200 on, while 900 to 1100 is refused.
void BodyText::Read(std::uint64_t begin, std::uint64_t end, std::string& into) const
{
    into.clear();
    if (begin >= spilled_) {
        into.assign(text_, static_cast<std::size_t>(begin - spilled_),
                    static_cast<std::size_t>(end - begin));
        return;
    }
    if (end > spilled_) {
        throw std::logic_error("a piece cut by the scratch file's end");
    }
    into.resize(static_cast<std::size_t>(end - begin));
    if (!ReadAllAt(fd_, into.data(), into.size(), begin)) {
        ScratchFailed("reading it back failed");
    }
}

void BodyText::CopyPieces(SinkBuffer& out,
                          const std::function<void(std::string&, const Deferred&)>& fill,
                          const std::function<void(std::string&, std::string_view)>& patch)
{
    const std::uint64_t total = spilled_ + text_.size();
    std::string piece;
    for (std::size_t i = 0; i < pieceStarts_.size(); ++i) {
        // A piece ends where the next one starts, the last at the end of the body. Text added by
        // other means would thus join the piece before it, or be left out if it came before the
        // first.
        const std::uint64_t end = i + 1 < pieceStarts_.size() ? pieceStarts_[i + 1] : total;
        Read(pieceStarts_[i], end, piece);
        if (pieceResolved_[i]) {
            patch(out.Text(), piece);
        } else {
            std::size_t at = 0;
            WalkPlaces(piece, [&](std::size_t place, const Deferred& value) {
                out.Text().append(piece, at, place - at);
                fill(out.Text(), value);
                at = place + kPlaceSize;
            });
            out.Text().append(piece, at);
        }
        out.Checkpoint();
    }
}

// Passes the file on through Write in chunks, so it never has to fit in memory as a whole.
void ByteSink::WriteFile(int fd, std::uint64_t length)
{
    ReadBack(fd, length, [&](std::string_view chunk) { Write(chunk); });
}

// This and the next two refuse by default; a sink that can change what it has written brings its
// own, as StringSink does for Rewrite.
void ByteSink::ReplaceStart(std::uint64_t, std::string_view)
{
    throw std::logic_error("what was written cannot be changed here");
}

void ByteSink::Overwrite(std::uint64_t, std::string_view)
{
    throw std::logic_error("what was written cannot be changed here");
}

void ByteSink::Rewrite(const std::function<void(const ReadWritten&)>&)
{
    throw std::logic_error("what was written cannot be changed here");
}

void StringSink::Rewrite(const std::function<void(const ReadWritten&)>& write)
{
    // The old text is set aside so that `write` can read from it while the new text takes its
    // place. A moved-from string may hold anything, hence the clear().
    const std::string old = std::move(text);
    text.clear();
    write([&](std::uint64_t offset, std::size_t length, std::string& into) {
        // Compared in two steps because offset + length could overflow.
        if (offset > old.size() || length > old.size() - offset) {
            throw std::logic_error("reading past what was written");
        }
        into.assign(old, static_cast<std::size_t>(offset), length);
    });
}

// Begin comes first, then each primitive in the order of the walk, then Finish. Both ends get the
// same head, taken once before anything is written.
void StreamDocument(DrawingStream& stream, const BuiltinDocument& document, SinkBuffer& out)
{
    const DrawingHead head = HeadOf(document);
    stream.Begin(head, out);
    const auto& primitives = document.Primitives();
    ForEachPrimitive(primitives, [&](const host::HostPrimitive& primitive, std::int32_t i) {
        stream.Add(primitive, primitives.OperationName(i));
    });
    stream.Finish(head, out);
}

std::string DocumentText(DrawingStream& stream, const BuiltinDocument& document)
{
    StringSink sink;
    {
        // The buffer is flushed and gone before the text is moved out of the sink it refers to.
        SinkBuffer out(sink);
        StreamDocument(stream, document, out);
        out.Flush();
    }
    return std::move(sink.text);
}

} // namespace quillane::cad
