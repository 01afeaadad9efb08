// Drawing files made as their primitives come, one top-level primitive (a
// legend line) at a time, so that a drawing of any size is written without
// holding it whole: a format whose head depends on the whole drawing (its
// extent, the layers it uses) keeps its body aside, in memory up to a bound
// and in an unnamed scratch file beyond it, and writes the head first once
// the drawing is complete; or, told the head first, writes the head and
// then the body straight into its file beyond the bound, the head's values
// of fixed width filled in at the end (PDF, DXF).
#pragma once

#include "cad/refmaps/ReferenceMaps.h"
#include "cad/units/DrawingUnits.h"
#include "host/HostPrimitive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::cad {

class BuiltinDocument;

// What a drawing's file says of the drawing besides its primitives.
struct DrawingHead {
    std::string name;
    // The map scale, as it was set, and the drawing's unit.
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    DrawingUnit unit = DrawingUnit::Millimetre;
    std::int32_t currentLayer = 0;
    // Layers that have a name, in ascending number.
    std::vector<std::pair<std::int32_t, std::string>> namedLayers;
    // The grid spacing kept with the drawing (0: none), its reference system
    // ("EPSG:6677"; empty: none) and its reference maps.
    double grid = 0.0;
    std::string crs;
    std::vector<ReferenceMap> maps;
    // The looks chosen for drawing layers on screen.
    LayerLooks looks;
};

DrawingHead HeadOf(const BuiltinDocument& document);

// A body kept aside could not be written to or read back from its scratch
// file (a full disk): the caller names the output it was for.
class ScratchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a file's bytes go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    // The first `length` bytes of the file open at `fd`; read back and
    // written unless the sink has a faster way (a file copies them in the
    // kernel).
    virtual void WriteFile(int fd, std::uint64_t length);
    // Whether ReplaceStart can be used: a file or a text can have what was
    // written first changed afterwards, a stream cannot.
    virtual bool CanReplaceStart() const { return false; }
    // Puts `bytes` in place of the first `length` bytes written so far.
    virtual void ReplaceStart(std::uint64_t length, std::string_view bytes);
    // Puts `bytes` in place of as many written from `offset` (where
    // CanReplaceStart).
    virtual void Overwrite(std::uint64_t offset, std::string_view bytes);
    // Reads `length` bytes of what was written so far, from `offset`.
    using ReadWritten =
        std::function<void(std::uint64_t offset, std::size_t length, std::string& into)>;
    // Begins the file again (where CanReplaceStart): what `write` writes
    // makes the new file, and what was written before can be read while it
    // runs; the old file is dropped after.
    virtual void Rewrite(const std::function<void(const ReadWritten&)>& write);
};

class StringSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    bool CanReplaceStart() const override { return true; }
    void ReplaceStart(std::uint64_t length, std::string_view bytes) override
    {
        text.replace(0, static_cast<std::size_t>(length), bytes);
    }
    void Overwrite(std::uint64_t offset, std::string_view bytes) override
    {
        text.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    }
    void Rewrite(const std::function<void(const ReadWritten&)>& write) override;
    std::string text;
};

// A buffer in front of a sink: writers append to Text() and call Checkpoint
// after each piece, which hands the text on once there is enough of it.
class SinkBuffer {
public:
    explicit SinkBuffer(ByteSink& sink) : sink_(sink) { text_.reserve(kBound + 4096); }
    ~SinkBuffer() = default;
    SinkBuffer(const SinkBuffer&) = delete;
    SinkBuffer& operator=(const SinkBuffer&) = delete;

    std::string& Text() { return text_; }
    void Checkpoint()
    {
        if (text_.size() >= kBound) {
            Flush();
        }
    }
    void Flush()
    {
        sink_.Write(text_);
        text_.clear();
    }
    // The text so far, then `bytes` (a large block of them, not copied into
    // the buffer).
    void Write(std::string_view bytes)
    {
        Flush();
        sink_.Write(bytes);
    }
    // The text so far, then the first `length` bytes of the file at `fd`.
    void WriteFile(int fd, std::uint64_t length)
    {
        Flush();
        sink_.WriteFile(fd, length);
    }
    bool CanReplaceStart() const { return sink_.CanReplaceStart(); }
    // The text so far, then `bytes` in place of the first `length` bytes.
    void ReplaceStart(std::uint64_t length, std::string_view bytes)
    {
        Flush();
        sink_.ReplaceStart(length, bytes);
    }
    // The text so far, then `bytes` in place of as many from `offset`.
    void Overwrite(std::uint64_t offset, std::string_view bytes)
    {
        Flush();
        sink_.Overwrite(offset, bytes);
    }
    // The text so far, then the file begun again: `write` appends to Text()
    // (and calls Checkpoint) what the new file holds, reading the old one's
    // bytes as it needs them.
    void Rewrite(const std::function<void(const ByteSink::ReadWritten&)>& write)
    {
        Flush();
        sink_.Rewrite([&](const ByteSink::ReadWritten& read) {
            write(read);
            Flush();
        });
    }

private:
    static constexpr std::size_t kBound = 1 << 16;
    ByteSink& sink_;
    std::string text_;
};

// A value that a body holds a place for: the bytes written there are known
// only once the drawing is complete (a layer's name in the file, a length
// that follows the drawing's size).
struct Deferred {
    std::uint8_t kind = 0;
    std::int32_t number = 0;
    double x = 0.0;
    double y = 0.0;
    double size = 0.0;
};

// Holds a place for `value` in a body's text.
void AppendPlace(std::string& text, const Deferred& value);

// One top-level primitive formatted apart from the others, on any thread,
// to be appended to its file later in drawing order: the text of each of
// the file's bodies and what the file's head needs to know of it.
struct StreamPiece {
    std::string parts[2];
    std::vector<std::int32_t> layers; // used, for a head that lists them
    bool hasExtent = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool failed = false; // formatting threw: Append does it again, in order
};

class ExtentBuilder;

// The extent of `primitive` into the piece, and a piece's extent into a
// drawing's.
void PieceExtent(const host::HostPrimitive& primitive, StreamPiece& piece);
// The same from the extent of its leaves, taken by the caller's own walk.
void PieceExtent(const ExtentBuilder& extent, StreamPiece& piece);
void MergeExtent(ExtentBuilder& extent, const StreamPiece& piece);

// The body of a file, kept aside until its head is written: text with
// places for deferred values. Up to a bound it stays in memory; beyond it
// the text goes on to an unnamed scratch file in `scratchFolder` (the
// system's temporary folder when empty; beside the output, so that the
// kernel can copy it there), or, without one, stays in memory. A format
// that can write its head first once the body is that large (PDF, DXF)
// writes the body straight into its file from then on instead.
class BodyText {
public:
    // What stays in memory before the text goes on to the scratch file.
    static constexpr std::size_t kInMemory = 4u << 20;

    explicit BodyText(std::optional<std::string> scratchFolder);
    ~BodyText();
    BodyText(const BodyText&) = delete;
    BodyText& operator=(const BodyText&) = delete;

    std::string& Text() { return text_; }
    // Holds a place for `value`.
    void Place(const Deferred& value);
    // Appends one piece's text (a top-level primitive's), its places filled
    // by `fill` where it can (`fill` appends the value and says true, or
    // says false to keep the place for the end). `resolved`: the piece's
    // values that the drawing's head decides were filled from the head
    // expected, so that Finish may have to correct them (CopyTo's `patch`).
    void AppendPiece(std::string_view text, bool resolved,
                     const std::function<bool(std::string&, const Deferred&)>& fill);
    // Whether any place is left for the end.
    bool HasPlaces() const { return hasPlaces_; }
    // Called after each piece: moves the text to the scratch file once
    // there is enough of it.
    void Checkpoint();
    bool Empty() const { return text_.empty() && spilled_ == 0; }
    // What stays in memory: kInMemory, lowered to N KiB where the variable
    // QUILLANE_BODY_IN_MEMORY_KIB says so (for the tests that write a large
    // file's way with a small drawing).
    std::size_t InMemory() const { return inMemory_; }
    // Whether none of the text went on to the scratch file.
    bool AllInMemory() const { return spilled_ == 0; }
    // Forgets the text, which went elsewhere (none of it on to the scratch
    // file).
    void Clear();
    // Whether the text goes on to a scratch file once it grows (else it
    // stays in memory whatever its size).
    bool HasScratch() const { return scratchFolder_.has_value(); }

    // Writes everything to `out` in order, each place filled by `fill`.
    void CopyTo(SinkBuffer& out, const std::function<void(std::string&, const Deferred&)>& fill);
    // The same for a body made of pieces (AppendPiece), each resolved piece
    // written through `patch` (which appends the piece's text corrected),
    // the others with their places filled by `fill`.
    void CopyPieces(SinkBuffer& out,
                    const std::function<void(std::string&, const Deferred&)>& fill,
                    const std::function<void(std::string&, std::string_view)>& patch);
    // Writes everything to `out` as it is, for a body without places: what
    // went on to the scratch file is copied by the kernel where `out` goes
    // to a file, never read back through the process.
    void CopyTo(SinkBuffer& out);

    // Calls `take` with each place in `text`, in order.
    static void ForEachPlace(std::string_view text, const std::function<void(const Deferred&)>& take);
    // Appends `text` to `out`, its places filled by `fill` where it can (as
    // AppendPiece); whether any place was kept.
    static bool AppendFilled(std::string& out, std::string_view text,
                             const std::function<bool(std::string&, const Deferred&)>& fill);

private:
    void Spill();
    // The bytes from `begin` to `end` of the body so far.
    void Read(std::uint64_t begin, std::uint64_t end, std::string& into) const;

    std::optional<std::string> scratchFolder_;
    std::size_t inMemory_;
    std::string text_;
    int fd_ = -1;
    std::uint64_t spilled_ = 0;
    bool hasPlaces_ = false;
    // Where each piece begins, and whether it was resolved.
    std::vector<std::uint64_t> pieceStarts_;
    std::vector<bool> pieceResolved_;
};

// One drawing's file in one format, made primitive by primitive.
class DrawingStream {
public:
    virtual ~DrawingStream() = default;
    // The next top-level primitive of the drawing, with its operation name.
    // Throws std::runtime_error for a primitive the format cannot carry.
    void Add(const host::HostPrimitive& primitive, const std::string& operation)
    {
        StreamPiece piece;
        FormatOrMark(primitive, operation, piece);
        Append(piece, primitive, operation);
    }
    // Format, a piece whose formatting throws marked failed for Append.
    void FormatOrMark(const host::HostPrimitive& primitive, const std::string& operation,
                      StreamPiece& piece) const
    {
        try {
            Format(primitive, operation, piece);
        } catch (const std::runtime_error&) {
            piece.failed = true;
        }
    }
    // Add in two steps: Format may run on any thread, side by side with
    // others; Append takes the pieces in drawing order. A piece whose
    // formatting threw is formatted again by Append, which throws as Add
    // would (naming the primitive by its place in the drawing).
    virtual void Format(const host::HostPrimitive& primitive, const std::string& operation,
                        StreamPiece& piece) const = 0;
    virtual void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                        const std::string& operation) = 0;
    // The head the drawing is expected to have at Finish, told before the
    // first primitive; any head at Finish still gives the right file, this
    // one the fastest. A format whose head is known before its body (JSON)
    // writes it to `out` at once, and the primitives after it as they come,
    // where the head can be changed afterwards (`out` can replace its
    // start); the others fill in early what the head decides in their
    // bodies.
    virtual void Begin(const DrawingHead& expected, SinkBuffer& out) = 0;
    // Whether Begin writes to `out`: its file is then open from Begin on.
    virtual bool WritesAhead() const { return false; }
    // Writes the whole file to `out` (the same as Begin's), its head from
    // `head`.
    virtual void Finish(const DrawingHead& head, SinkBuffer& out) = 0;

protected:
    // For Append: a piece whose formatting threw formatted again, in drawing
    // order, so that it throws there.
    void FormatAgainIfFailed(StreamPiece& piece, const host::HostPrimitive& primitive,
                             const std::string& operation) const
    {
        if (piece.failed) {
            piece = StreamPiece{};
            Format(primitive, operation, piece);
        }
    }
};

// Every top-level primitive of `document` in turn, then Finish with its head.
void StreamDocument(DrawingStream& stream, const BuiltinDocument& document, SinkBuffer& out);

// The file of `document` made by `stream`, as one text.
std::string DocumentText(DrawingStream& stream, const BuiltinDocument& document);

} // namespace quillane::cad
