// The list of output formats and writing by file extension.
#include "cad/DrawingOutput.h"

#include "base/FileOutput.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingDxf.h"
#include "cad/DrawingJson.h"
#include "cad/DrawingStream.h"
#include "cad/DrawingSvg.h"

#include <array>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace quillane::cad {

namespace {

// Each row sets one of the two whole-drawing writers and leaves the other null; `DrawingBytes`
// picks between them by `HoldsEveryDrawing`, so that answer must agree with the row. Extensions
// are lower case with their dot, as `FormatOfPath` compares them with a lowercased extension. The
// order here is the order in which messages list the formats.
const std::array<OutputFormatInfo, 3> kFormats{{
    {OutputFormat::Json, ".json", "JSON",
     [](const Drawings& drawings) { return DrawingToJson(drawings); }, nullptr,
     [](std::optional<std::string> scratch, const std::string& name) {
         return MakeJsonStream(std::move(scratch), name);
     }},
    {OutputFormat::Dxf, ".dxf", "DXF", nullptr, &DrawingToDxf,
     [](std::optional<std::string> scratch, const std::string&) {
         return MakeDxfStream(std::move(scratch));
     }},
    {OutputFormat::Svg, ".svg", "SVG", nullptr, &DrawingToSvg,
     [](std::optional<std::string> scratch, const std::string&) {
         return MakeSvgStream(std::move(scratch));
     }},
}};

// Hands the bytes to a file being written.
class FileSink final : public ByteSink {
public:
    // Keeps only a reference, so the writer must outlive the sink. Committing stays with the
    // caller.
    explicit FileSink(AtomicFileWriter& file) : file_(file) {}
    void Write(std::string_view bytes) override { file_.Write(bytes); }

private:
    AtomicFileWriter& file_;
};

class StandardOutputSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override
    {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A stream reports failure by its state and not by throwing, so it is tested after each
        // write.
        if (!std::cout) {
            throw std::runtime_error("cannot write the drawing to standard output");
        }
    }
};

// The body of a large file is kept aside beside it, on the disk it is
// going to; standard output's in the system's temporary folder.
std::string ScratchFolderOf(const std::string& path)
{
    if (path == "-") {
        return {};
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "plan.dxf" has no parent path. It becomes "." because an empty result
    // stands for the temporary folder.
    return folder.empty() ? std::string(".") : folder;
}

std::string Lowercase(std::string text)
{
    // Changes ASCII letters only, so the result does not depend on the locale and the bytes of
    // other characters stay as they are.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string ExtensionOf(std::string_view path)
{
    // "Plan.DXF" gives ".dxf". A file named just ".dxf" counts as having no extension and gives an
    // empty text.
    return Lowercase(std::filesystem::path(path).extension().string());
}

std::shared_ptr<BuiltinDocument> DrawingToExport(const BuiltinHost& host, const std::string& path)
{
    // The active drawing goes first, then the first open one.
    if (auto active = host.ActiveDocument()) {
        return active;
    }
    if (!host.Documents().empty()) {
        return host.Documents().front();
    }
    throw std::runtime_error(path + ": there is no drawing to write");
}

} // namespace

std::span<const OutputFormatInfo> OutputFormats()
{
    return kFormats;
}

const OutputFormatInfo& FormatInfo(OutputFormat format)
{
    // The reference points into the constant table and stays valid for the whole run of the
    // program.
    for (const auto& info : kFormats) {
        if (info.format == format) {
            return info;
        }
    }
    throw std::invalid_argument("unknown output format");
}

std::optional<OutputFormat> FormatOfPath(std::string_view path)
{
    const std::string extension = ExtensionOf(path);
    for (const auto& info : kFormats) {
        if (extension == info.extension) {
            return info.format;
        }
    }
    return std::nullopt;
}

std::string FormatExtensions(std::string_view separator, std::string_view last, bool oneDrawingOnly)
{
    std::vector<std::string_view> extensions;
    for (const auto& info : kFormats) {
        if (!oneDrawingOnly || !info.HoldsEveryDrawing()) {
            extensions.push_back(info.extension);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (i > 0) {
            // `last` stands only before the final extension: with ", " and " or " the full list
            // reads ".json, .dxf or .svg". A single extension gets neither.
            text += i + 1 == extensions.size() ? last : separator;
        }
        text += extensions[i];
    }
    return text;
}

std::optional<std::string> MissingFolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        return std::nullopt;
    }
    // With an error code the test does not throw; a folder that cannot be examined is reported as
    // missing, like one that does not exist.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder.string();
}

std::string DrawingBytes(OutputFormat format, const Drawings& drawings)
{
    const OutputFormatInfo& info = FormatInfo(format);
    if (info.HoldsEveryDrawing()) {
        return info.writeDrawings(drawings);
    }
    // Only a format for one drawing needs a first drawing; the other kind is given the list as it
    // is, even when empty.
    if (drawings.empty() || !drawings.front()) {
        throw std::runtime_error("there is no drawing to write");
    }
    return info.writeDrawing(*drawings.front());
}

namespace {

OutputFormat FormatToWrite(const std::string& path)
{
    // Standard output has no extension to go by, so it gets JSON.
    if (path == "-") {
        return OutputFormat::Json;
    }
    const auto format = FormatOfPath(path);
    if (!format) {
        const std::string extension = ExtensionOf(path);
        throw std::invalid_argument(
            path + ": unknown output format " +
            (extension.empty() ? std::string("(no extension)") : "\"" + extension + "\"") +
            "; use " + FormatExtensions(", ", " or "));
    }
    return *format;
}

// Writes what `write` hands to its buffer to `path` (standard output for
// "-"), whole or not at all.
template <typename Write> void WriteThrough(const std::string& path, Write write)
{
    if (path == "-") {
        StandardOutputSink sink;
        SinkBuffer out(sink);
        write(out);
        // Flushed by hand so that a failed write is thrown from here. The stream has a buffer of
        // its own, which is why it is flushed and tested once more afterwards.
        out.Flush();
        std::cout.flush();
        if (!std::cout) {
            throw std::runtime_error("cannot write the drawing to standard output");
        }
        return;
    }
    // If `write` or the flush throws, `Commit` is not reached.
    AtomicFileWriter file(path);
    FileSink sink(file);
    {
        // The buffer must be emptied into the file before the commit, and the inner block ends its
        // life before that point.
        SinkBuffer out(sink);
        write(out);
        out.Flush();
    }
    file.Commit();
}

} // namespace

void WriteDrawing(const BuiltinHost& host, const std::string& path)
{
    // The format is settled before anything is opened, so an unknown extension throws with `path`
    // untouched.
    const OutputFormatInfo& info = FormatInfo(FormatToWrite(path));
    if (info.HoldsEveryDrawing()) {
        // All open drawings go into the one file here, without a stream; the formats below take a
        // single drawing.
        WriteThrough(path, [&](SinkBuffer& out) { WriteDrawingsJson(host.Documents(), out); });
        return;
    }
    const auto document = DrawingToExport(host, path);
    const auto stream = info.openStream(ScratchFolderOf(path), document->Name());
    WriteThrough(path, [&](SinkBuffer& out) { StreamDocument(*stream, *document, out); });
}

// `stream_` is built from `path_`, as the parameter has been moved from by then, so `path_` must
// be declared first in the class.
DrawingFileStream::DrawingFileStream(std::string path, const std::string& name)
    : path_(std::move(path)),
      stream_(FormatInfo(FormatToWrite(path_)).openStream(ScratchFolderOf(path_), name))
{
}

DrawingFileStream::~DrawingFileStream() = default;

void DrawingFileStream::Add(const host::HostPrimitive& primitive, const std::string& operation)
{
    stream_->Add(primitive, operation);
}

void DrawingFileStream::Format(const host::HostPrimitive& primitive, const std::string& operation,
                               StreamPiece& piece) const
{
    // A `std::runtime_error` is noted in the piece instead of thrown, so the caller still has a
    // piece to pass to `Append`. Other exceptions go through.
    try {
        stream_->Format(primitive, operation, piece);
    } catch (const std::runtime_error&) {
        piece.failed = true;
    }
}

void DrawingFileStream::Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                               const std::string& operation)
{
    stream_->Append(piece, primitive, operation);
}

void DrawingFileStream::Finish(const DrawingHead& head)
{
    // The destination is opened only now. Until this call the primitives have gone to `stream_`
    // alone, so giving up earlier leaves an existing file at `path_` as it was.
    WriteThrough(path_, [&](SinkBuffer& out) { stream_->Finish(head, out); });
}

} // namespace quillane::cad
