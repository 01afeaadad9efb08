// The output formats of drawings, in one list: the command line, the
// legend sheet and the desktop program's exports all choose a format by a
// file's extension here, and write through the writer of that format.
#pragma once

#include "cad/pdf/DrawingPdf.h"
#include "cad/units/DrawingUnits.h"
#include "host/HostPrimitive.h"
#include "maps/MapData.h"
#include "maps/MapWriter.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {
class AtomicFileWriter;
}

namespace quillane::cad {

class BuiltinDocument;
class ByteSink;
class SinkBuffer;
class BuiltinHost;
class DrawingStream;
class LayerFeatures;
struct DrawingHead;
struct StreamPiece;

enum class OutputFormat { Json, Dxf, Svg, Pdf, GeoPackage, Shapefile, GeoJson };

using Drawings = std::vector<std::shared_ptr<BuiltinDocument>>;

// What some formats take besides the drawing: the page of a PDF, the
// reference system that GIS layers state (empty: the drawing's own, if any),
// the unit of a DXF file's coordinates (none: the drawing's own; a metre
// drawing in millimetres for a CAD that reads DXF so).
struct OutputOptions {
    PageOptions page;
    maps::MapCrs crs;
    std::optional<DrawingUnit> dxfUnit;
};

// One output format. A format holds either every drawing of a set (JSON) or
// one drawing (the others): exactly one of writeDrawings, writeDrawing and
// writeFile is set. A bytes writer gives the whole file's bytes, a file
// writer (PDF, GIS layers) writes the file itself, whole or not at all, from
// the whole drawing; each throws std::runtime_error for a drawing that the
// format cannot carry.
struct OutputFormatInfo {
    OutputFormat format;
    std::string_view extension; // with its dot, lowercase: ".json"
    std::string_view name;      // "JSON"
    std::string (*writeDrawings)(const Drawings& drawings);
    std::string (*writeDrawing)(const BuiltinDocument& drawing, const OutputOptions& options);
    // A file of one drawing named `name` in `unit`, made as its primitives
    // come, its body kept aside in `scratchFolder` (cad/stream/DrawingStream.h);
    // set with writeDrawing.
    std::unique_ptr<DrawingStream> (*openStream)(std::optional<std::string> scratchFolder,
                                                 const std::string& name, DrawingUnit unit,
                                                 const OutputOptions& options);
    void (*writeFile)(const BuiltinDocument& drawing, const std::string& path,
                      const OutputOptions& options);

    bool HoldsEveryDrawing() const { return writeDrawings != nullptr; }
    bool WritesItsFile() const { return writeFile != nullptr; }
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

// The files that writing `path` replaces or removes, links followed: the
// file itself and, for a Shapefile, its companions and those of its marks
// and texts layers (maps::GisFilesOf). Empty for "-" (standard output).
std::vector<std::string> FilesWrittenBy(const std::string& path);

// The file's bytes: a format that holds every drawing writes `drawings`, one
// that holds one drawing the first of them (std::runtime_error when there
// is none, or for a format that writes its file itself).
std::string DrawingBytes(OutputFormat format, const Drawings& drawings,
                         const OutputOptions& options = {});

// Writes `drawings` to `path` in `format` (as DrawingBytes chooses them),
// whole or not at all.
void WriteDrawingsFile(OutputFormat format, const Drawings& drawings, const std::string& path,
                       const OutputOptions& options = {});

// What a file is written from: every drawing, for a format that holds
// every drawing, and the one drawing a format of one drawing holds (none
// when there is none to write).
struct DrawingsToWrite {
    const Drawings& all;
    std::shared_ptr<BuiltinDocument> one;
};

// Writes by the extension of `path`: a format that holds every drawing has
// `drawings.all`, one that holds one drawing `drawings.one`; "-" the JSON
// to standard output.
//
// The file is written whole or not at all: the bytes are made first, then
// written through a temporary file renamed over `path`. Throws
// std::invalid_argument for another extension (naming it), and
// std::runtime_error for a DXF or SVG without a drawing or for a failed
// write.
void WriteDrawing(const DrawingsToWrite& drawings, const std::string& path,
                  const OutputOptions& options = {});
// The same for the drawings of a host: every drawing, and the active one
// (the first one when none is active) for a format of one drawing.
void WriteDrawing(const BuiltinHost& host, const std::string& path,
                  const OutputOptions& options = {});

// Throws what writing `path` would throw for the drawing itself (a drawing
// that does not fit the PDF's paper) without writing anything, so that a
// command with several outputs can refuse before it writes the first.
void CheckDrawingOutput(const DrawingsToWrite& drawings, const std::string& path,
                        const OutputOptions& options = {});
void CheckDrawingOutput(const BuiltinHost& host, const std::string& path,
                        const OutputOptions& options = {});

// One drawing written to a file as its top-level primitives come (a batch
// of legend lines), in the format of the file's extension ("-": JSON to
// standard output), so that what is held does not grow with the drawing.
// The bytes are those that WriteDrawing gives for the same drawing. The
// file appears only when Finish has written it whole, through a temporary
// file renamed over `path`; until then, and after any failure, `path` is
// as it was. `name` names the drawing in messages; `unit` is the drawing's
// (a DXF written in another unit converts from it as the lines come).
//
// A PDF keeps its page content aside, compressed, and lays the page out at
// Finish (MakePdfStream); GIS layers go to their file as they come
// (maps::GisLayersStream). Told the head first (Expect), a large PDF's
// content and a large DXF's blocks go straight into the file, written once.
// `options` are the page and the reference system.
class DrawingFileStream {
public:
    DrawingFileStream(std::string path, const std::string& name, DrawingUnit unit,
                      OutputOptions options = {});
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
    // The head the drawing is expected to have at Finish, told before the
    // first primitive (DrawingStream::Begin): a JSON file is then written
    // once, its head first and each primitive after it as it comes. Any
    // head at Finish still gives the file that head describes.
    void Expect(const DrawingHead& head);
    void Finish(const DrawingHead& head);
    // True for a format that may refuse the drawing itself at Finish (a PDF
    // whose paper is too small): a command finishes those first, so that a
    // refusal leaves no output behind.
    bool MayRefuse() const { return mayRefuse_ || !stream_; }

private:
    std::string path_;
    OutputOptions options_;
    std::unique_ptr<DrawingStream> stream_;
    // The file, begun when the stream is made (none for standard output);
    // a stream that writes ahead writes into it from Expect on.
    std::unique_ptr<AtomicFileWriter> file_;
    std::unique_ptr<ByteSink> sink_;
    std::unique_ptr<SinkBuffer> out_;
    bool mayRefuse_ = false;
    std::unique_ptr<LayerFeatures> features_;
    std::unique_ptr<maps::GisLayersStream> gis_;
};

} // namespace quillane::cad
