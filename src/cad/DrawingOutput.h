// The output formats of drawings, in one list: the command line, the
// legend sheet and the desktop program's exports all choose a format by a
// file's extension here, and write through the writer of that format.
#pragma once

#include "host/HostPrimitive.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cad {

class BuiltinDocument;
class BuiltinHost;
class DrawingStream;
struct DrawingHead;
struct StreamPiece;

enum class OutputFormat { Json, Dxf, Svg };

using Drawings = std::vector<std::shared_ptr<BuiltinDocument>>;

// One output format. A format holds either every drawing of a set (JSON) or
// one drawing (DXF, SVG): exactly one of the two writers is set. A writer
// gives the whole file's bytes, or throws std::runtime_error for a drawing
// that the format cannot carry.
struct OutputFormatInfo {
    OutputFormat format;
    std::string_view extension; // with its dot, lowercase: ".json"
    std::string_view name;      // "JSON"
    std::string (*writeDrawings)(const Drawings& drawings);
    std::string (*writeDrawing)(const BuiltinDocument& drawing);
    // A file of one drawing named `name`, made as its primitives come, its
    // body kept aside in `scratchFolder` (cad/DrawingStream.h).
    std::unique_ptr<DrawingStream> (*openStream)(std::optional<std::string> scratchFolder,
                                                 const std::string& name);

    bool HoldsEveryDrawing() const { return writeDrawings != nullptr; }
};

// Every format, in the order messages list them.
std::span<const OutputFormatInfo> OutputFormats();
const OutputFormatInfo& FormatInfo(OutputFormat format);

// The format whose extension `path` ends in, without regard to ASCII case;
// none for another extension or none at all.
std::optional<OutputFormat> FormatOfPath(std::string_view path);

// The extensions of the formats, for messages: with `oneDrawingOnly` only
// those of the formats that hold one drawing. Joined by `separator`, the
// last by `last`: (", ", " or ") gives ".json, .dxf or .svg".
std::string FormatExtensions(std::string_view separator, std::string_view last,
                             bool oneDrawingOnly = false);

// The folder that a file written to `path` would go into, when there is no
// such folder; none when it exists (the current folder for a bare name).
std::optional<std::string> MissingFolderOf(const std::string& path);

// The file's bytes: a format that holds every drawing writes `drawings`, one
// that holds one drawing the first of them (std::runtime_error when there
// is none).
std::string DrawingBytes(OutputFormat format, const Drawings& drawings);

// Writes by the extension of `path`: a format that holds every drawing has
// every drawing of the host, one that holds one drawing the active drawing
// (the first one when none is active); "-" the JSON to standard output.
//
// The file is written whole or not at all: the bytes are made first, then
// written through a temporary file renamed over `path`. Throws
// std::invalid_argument for another extension (naming it), and
// std::runtime_error for a DXF or SVG of a host without drawings or for a
// failed write.
void WriteDrawing(const BuiltinHost& host, const std::string& path);

// One drawing written to a file as its top-level primitives come (a batch
// of legend lines), in the format of the file's extension ("-": JSON to
// standard output), so that what is held does not grow with the drawing.
// The bytes are those that WriteDrawing gives for the same drawing. The
// file appears only when Finish has written it whole, through a temporary
// file renamed over `path`; until then, and after any failure, `path` is
// as it was. `name` names the drawing in messages.
class DrawingFileStream {
public:
    DrawingFileStream(std::string path, const std::string& name);
    ~DrawingFileStream();
    DrawingFileStream(const DrawingFileStream&) = delete;
    DrawingFileStream& operator=(const DrawingFileStream&) = delete;

    void Add(const host::HostPrimitive& primitive, const std::string& operation);
    // Add in two steps (DrawingStream::Format and Append): Format on any
    // thread, Append in drawing order.
    void Format(const host::HostPrimitive& primitive, const std::string& operation,
                StreamPiece& piece) const;
    void Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                const std::string& operation);
    void Finish(const DrawingHead& head);

private:
    std::string path_;
    std::unique_ptr<DrawingStream> stream_;
};

} // namespace quillane::cad
