// The list of output formats and writing by file extension.
#include "base/Message.h"
#include "cad/output/DrawingOutput.h"

#include "base/FileOutput.h"
#include "base/FileRules.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/output/DrawingDxf.h"
#include "cad/output/DrawingGis.h"
#include "cad/output/DrawingSvg.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace quillane::cad {

namespace {

// The page's refusal, naming the file.
template <typename Make> auto NamingThePdf(const std::string& path, Make&& make)
{
    try {
        // Only the page's refusal is caught; every other exception passes through unchanged.
        return make();
    } catch (const DrawingDoesNotFit& e) {
        throw Raised<DrawingDoesNotFit>(PlacedBefore(path, e));
    }
}

// A body that could not be kept aside, or a drawing too large to be read
// again, naming the file it was for.
template <typename Do> auto NamingTheFile(const std::string& path, Do&& work)
{
    try {
        // Both errors leave as a `Failure` that begins with the path. Other exceptions pass
        // through unchanged.
        return work();
    } catch (const ScratchError& e) {
        throw Failure(PlacedBefore(path, e));
    } catch (const DrawingTooLarge& e) {
        // Said as the file that is not written, not the drawing not saved.
        const Message* said = MessageOf(e);
        // An error that carries a message keeps its fields under the other message id; one without
        // a message keeps its own text with the path before it.
        throw Failure(said
                          ? Placed(path, Message(MessageId::DrawingTooLargeToWrite, said->Fields()))
                          : PlacedBefore(path, e));
    }
}

// Declared ahead because `WritePdf` uses both, while their definitions stand further down in the
// same unnamed namespace.
std::string ScratchFolderOf(const std::string& path);
template <typename Write> void WriteThrough(const std::string& path, Write write);

void WritePdf(const BuiltinDocument& drawing, const std::string& path, const OutputOptions& options)
{
    NamingThePdf(path, [&] {
        // Refused before the file is begun.
        CheckDrawingFitsPage(drawing, options.page);
        const auto stream = MakePdfStream(ScratchFolderOf(path), options.page);
        WriteThrough(path, [&](SinkBuffer& out) { StreamDocument(*stream, drawing, out); });
    });
}

// The layers state the reference system asked for, else the drawing's own.
template <maps::GisFormat Format>
void WriteGis(const BuiltinDocument& drawing, const std::string& path, const OutputOptions& options)
{
    // The drawing's own system is used only when the option has neither a name nor any other
    // content; a name alone counts as asked for.
    WriteDrawingLayers(drawing, path, Format,
                       options.crs.name.empty() && options.crs.Empty() ? drawing.Maps().Crs()
                                                                       : options.crs);
}

// After the name, each row has four slots: bytes of all drawings, bytes of one drawing, a stream,
// and a function that writes the file itself. JSON fills the first and third, DXF and SVG the
// second and third, PDF and the GIS formats only the last. Callers must ask which way a format has
// before they call a slot, as the others are null. The order of the rows is also the order in
// which extensions are listed to the user.
const std::array<OutputFormatInfo, 7> kFormats{{
    {OutputFormat::Json, ".json", "JSON",
     [](const Drawings& drawings) { return DrawingToJson(drawings); }, nullptr,
     [](std::optional<std::string> scratch, const std::string& name, DrawingUnit,
        const OutputOptions&) { return MakeJsonStream(std::move(scratch), name); },
     nullptr},
    {OutputFormat::Dxf, ".dxf", "DXF", nullptr,
     [](const BuiltinDocument& drawing, const OutputOptions& options) {
         return DrawingToDxf(drawing, options.dxfUnit);
     },
     [](std::optional<std::string> scratch, const std::string&, DrawingUnit unit,
        const OutputOptions& options) {
         // Takes the same unit option as the function above, so that both ways write the same
         // coordinates.
         return MakeDxfStream(std::move(scratch), unit, options.dxfUnit);
     },
     nullptr},
    {OutputFormat::Svg, ".svg", "SVG", nullptr,
     [](const BuiltinDocument& drawing, const OutputOptions&) { return DrawingToSvg(drawing); },
     [](std::optional<std::string> scratch, const std::string&, DrawingUnit, const OutputOptions&) {
         return MakeSvgStream(std::move(scratch));
     },
     nullptr},
    {OutputFormat::Pdf, ".pdf", "PDF", nullptr, nullptr, nullptr, &WritePdf},
    {OutputFormat::GeoPackage, ".gpkg", "GeoPackage", nullptr, nullptr, nullptr,
     &WriteGis<maps::GisFormat::GeoPackage>},
    {OutputFormat::Shapefile, ".shp", "Shapefile", nullptr, nullptr, nullptr,
     &WriteGis<maps::GisFormat::Shapefile>},
    {OutputFormat::GeoJson, ".geojson", "GeoJSON", nullptr, nullptr, nullptr,
     &WriteGis<maps::GisFormat::GeoJson>},
}};

// Empty for a format without GIS layers. PDF writes its own file too, so that property alone does
// not tell the GIS formats apart.
std::optional<maps::GisFormat> GisFormatOf(OutputFormat format)
{
    switch (format) {
    case OutputFormat::GeoPackage:
        return maps::GisFormat::GeoPackage;
    case OutputFormat::Shapefile:
        return maps::GisFormat::Shapefile;
    case OutputFormat::GeoJson:
        return maps::GisFormat::GeoJson;
    default:
        return std::nullopt;
    }
}

// Hands the bytes to a file being written.
class FileSink final : public ByteSink {
public:
    // Keeps only a reference: the writer must outlive the sink.
    explicit FileSink(AtomicFileWriter& file) : file_(file) {}
    void Write(std::string_view bytes) override { file_.Write(bytes); }
    void WriteFile(int fd, std::uint64_t length) override { file_.AppendFrom(fd, length); }
    bool CanReplaceStart() const override { return true; }
    void ReplaceStart(std::uint64_t length, std::string_view bytes) override
    {
        file_.ReplaceStart(length, bytes);
    }
    void Overwrite(std::uint64_t offset, std::string_view bytes) override
    {
        file_.Overwrite(offset, bytes);
    }
    // Gives `write` a reader over the old content. Each read names its own offset and length, so
    // reads need not come in order. A read that fails becomes a `ScratchError`, which
    // `NamingTheFile` turns into a failure that names the path.
    void Rewrite(const std::function<void(const ReadWritten&)>& write) override
    {
        file_.Rewrite([&](int old) {
            write([old](std::uint64_t offset, std::size_t length, std::string& into) {
                into.resize(length);
                if (!ReadAllAt(old, into.data(), length, offset)) {
                    throw ScratchError(std::string("cannot read back the drawing written: ") +
                                       std::strerror(errno));
                }
            });
        });
    }

private:
    AtomicFileWriter& file_;
};

// Where a stream that does not write ahead is begun: nothing comes.
class NoSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override
    {
        // Bytes that came here would be lost, so they are an error in the program; an empty write
        // does no harm.
        if (!bytes.empty()) {
            throw std::logic_error("a stream wrote before its file was open");
        }
    }
};

class StandardOutputSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override
    {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Tested after every write so that a long drawing stops early. Bytes may still wait in the
        // stream's own buffer, which is why `WriteThrough` flushes and tests once more.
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
        // Reaches the stream as a folder that is given but empty, which is not the same as
        // `nullopt`, the sign for no folder at all.
        return {};
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent: "plan.dxf" gives ".", "out/plan.dxf" gives "out".
    return folder.empty() ? std::string(".") : folder;
}

std::string Lowercase(std::string text)
{
    for (char& c : text) {
        // Only ASCII letters change, whatever the locale, and the bytes of multi-byte characters
        // stay as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string ExtensionOf(std::string_view path)
{
    // The dot is part of the result, as in the table: "Plan.DXF" gives ".dxf". A file named just
    // ".json" has no extension by the rules of `std::filesystem`.
    return Lowercase(std::filesystem::path(path).extension().string());
}

std::shared_ptr<BuiltinDocument> DrawingToExport(const DrawingsToWrite& drawings,
                                                 const std::string& path)
{
    // Formats for a single drawing need `one`; without it the failure names the file that was
    // asked for.
    if (drawings.one) {
        return drawings.one;
    }
    throw Failure(Placed(path, Message(MessageId::NoDrawingToWrite)));
}

} // namespace

std::span<const OutputFormatInfo> OutputFormats()
{
    return kFormats;
}

const OutputFormatInfo& FormatInfo(OutputFormat format)
{
    for (const auto& info : kFormats) {
        if (info.format == format) {
            return info;
        }
    }
    // Reached only by a value that has no row in the table. The references returned above point
    // into that table and stay valid while the program runs.
    throw std::invalid_argument("unknown output format");
}

// Case does not matter. "-" has no extension and so no format here; `FormatToWrite` gives it one.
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
            // `last` replaces the separator before the final extension: with ", " and " or " the
            // list ends in ".shp or .geojson". Two extensions are joined by `last` alone, and a
            // single one gets neither.
            text += i + 1 == extensions.size() ? last : separator;
        }
        text += extensions[i];
    }
    return text;
}

std::vector<std::string> FilesWrittenBy(const std::string& path)
{
    if (path == "-") {
        return {};
    }
    const auto format = FormatOfPath(path);
    // An unknown extension is no error here: the path then counts as one plain file.
    const auto gis = format ? GisFormatOf(*format) : std::nullopt;
    // Links are followed first, so the names returned are those of the files behind them.
    const std::string target = FollowLinks(path);
    return gis ? maps::GisFilesOf(target, *gis) : std::vector<std::string>{target};
}

std::optional<std::string> MissingFolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    // With the error code, a folder that cannot be examined counts as missing instead of throwing.
    if (std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder.string();
}

std::string DrawingBytes(OutputFormat format, const Drawings& drawings,
                         const OutputOptions& options)
{
    const OutputFormatInfo& info = FormatInfo(format);
    // Asked before the test for an empty list, so a format that holds every drawing is also given
    // a list with none. The other formats write only the first drawing.
    if (info.HoldsEveryDrawing()) {
        return info.writeDrawings(drawings);
    }
    if (drawings.empty() || !drawings.front()) {
        throw Failure(Message(MessageId::NoDrawingToWrite));
    }
    // These formats have no function that returns bytes; without this test a null slot would be
    // called below.
    if (info.WritesItsFile()) {
        throw std::runtime_error(std::string(info.name) + " is written to a file, not as bytes");
    }
    return info.writeDrawing(*drawings.front(), options);
}

void WriteDrawingsFile(OutputFormat format, const Drawings& drawings, const std::string& path,
                       const OutputOptions& options)
{
    const OutputFormatInfo& info = FormatInfo(format);
    if (!info.WritesItsFile()) {
        // The bytes are made before the file writer is entered, so a drawing that cannot be
        // converted leaves the file untouched.
        WriteFileAtomically(path, DrawingBytes(format, drawings, options));
        return;
    }
    // `writeFile` takes a reference, so a missing drawing must be refused here.
    if (drawings.empty() || !drawings.front()) {
        throw Failure(Message(MessageId::NoDrawingToWrite));
    }
    info.writeFile(*drawings.front(), path, options);
}

namespace {

OutputFormat FormatToWrite(const std::string& path)
{
    if (path == "-") {
        // Standard output has no extension to go by and is always JSON, so PDF and GIS layers
        // never go there.
        return OutputFormat::Json;
    }
    const auto format = FormatOfPath(path);
    if (!format) {
        const std::string extension = ExtensionOf(path);
        // For "plan.txt" the text reads: plan.txt: unknown output format ".txt"; use .json, .dxf
        // and so on to "or .geojson".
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
        out.Flush();
        std::cout.flush();
        // A write may fail only when the stream's buffer is emptied, so the state is tested again
        // after the flush.
        if (!std::cout) {
            throw std::runtime_error("cannot write the drawing to standard output");
        }
        return;
    }
    // If `write` or the flush throws, `Commit` is not reached and the file does not take its name.
    AtomicFileWriter file(path);
    FileSink sink(file);
    {
        // The buffer is flushed and gone before the commit; bytes still in it would be missing
        // from the finished file.
        SinkBuffer out(sink);
        write(out);
        out.Flush();
    }
    file.Commit();
}

} // namespace

void WriteDrawing(const DrawingsToWrite& drawings, const std::string& path,
                  const OutputOptions& options)
{
    // An unknown extension is refused first, before any drawing is looked at or a file begun.
    const OutputFormatInfo& info = FormatInfo(FormatToWrite(path));
    if (info.WritesItsFile()) {
        info.writeFile(*DrawingToExport(drawings, path), path, options);
        return;
    }
    if (info.HoldsEveryDrawing()) {
        // Map paths are kept relative to the folder the drawing goes into.
        const auto parent = std::filesystem::path(path).parent_path();
        // "-" must be tested first, because its parent is empty too and would otherwise give ".".
        // So "-" gives an empty folder, "plan.json" gives "." and "out/plan.json" gives "out".
        const auto folder = path == "-"      ? std::filesystem::path()
                            : parent.empty() ? std::filesystem::path(".")
                                             : parent;
        NamingTheFile(path, [&] {
            WriteThrough(path, [&](SinkBuffer& out) {
                WriteDrawingsJson(drawings.all, out, folder);
            });
        });
        return;
    }
    const auto document = DrawingToExport(drawings, path);
    // The stream is opened before `WriteThrough` begins the file, so an error in opening it leaves
    // no file begun.
    const auto stream =
        info.openStream(ScratchFolderOf(path), document->Name(), document->Units(), options);
    WriteThrough(path, [&](SinkBuffer& out) { StreamDocument(*stream, *document, out); });
}

// Leaves one of two states that the other methods rely on: either `stream_` is set, or both
// `features_` and `gis_` are. `file_` and `sink_` go with a stream whose path is not "-".
DrawingFileStream::DrawingFileStream(std::string path, const std::string& name, DrawingUnit unit,
                                     OutputOptions options)
    : path_(std::move(path)), options_(std::move(options))
{
    // Uses `path_`, as the parameter has been moved from.
    const OutputFormat format = FormatToWrite(path_);
    const OutputFormatInfo& info = FormatInfo(format);
    if (!info.WritesItsFile()) {
        stream_ = info.openStream(ScratchFolderOf(path_), name, unit, options_);
    } else if (format == OutputFormat::Pdf) {
        // Laid out at Finish, which may refuse the drawing.
        stream_ = MakePdfStream(ScratchFolderOf(path_), options_.page);
        mayRefuse_ = true;
    } else if (const auto gis = GisFormatOf(format)) {
        // GIS layers take each primitive's features as it comes.
        features_ = std::make_unique<LayerFeatures>();
        gis_ = std::make_unique<maps::GisLayersStream>(path_, *gis, options_.crs);
    }
    if (stream_ && path_ != "-") {
        // The file is begun now, unnamed until it is complete: one that
        // cannot be written (a write-protected file or folder) is refused
        // before any line is drawn, not once the whole drawing is made.
        file_ = std::make_unique<AtomicFileWriter>(path_);
        sink_ = std::make_unique<FileSink>(*file_);
    }
}

// Without a `Finish` nothing has been committed, so a drawing given up halfway does not take the
// file's name.
DrawingFileStream::~DrawingFileStream() = default;

void DrawingFileStream::Add(const host::HostPrimitive& primitive, const std::string& operation)
{
    if (stream_) {
        NamingTheFile(path_, [&] { stream_->Add(primitive, operation); });
    } else {
        features_->Add(primitive);
        // Taken after each primitive, so that features do not pile up here. Layer names are still
        // missing from them and are handed over in `Finish`.
        gis_->Add(features_->TakeAdded());
    }
}

// Makes a primitive's piece without changing this object. `Append` must follow with the same
// primitive, in drawing order.
void DrawingFileStream::Format(const host::HostPrimitive& primitive, const std::string& operation,
                               StreamPiece& piece) const
{
    if (!stream_) {
        return; // GIS features are taken at Append
    }
    stream_->FormatOrMark(primitive, operation, piece);
}

void DrawingFileStream::Append(StreamPiece& piece, const host::HostPrimitive& primitive,
                               const std::string& operation)
{
    if (stream_) {
        NamingTheFile(path_, [&] { stream_->Append(piece, primitive, operation); });
    } else {
        // Legend numbers are counted here, so the order of the `Append` calls decides them, not
        // that of the `Format` calls.
        features_->Add(primitive);
        gis_->Add(features_->TakeAdded());
    }
}

void DrawingFileStream::Expect(const DrawingHead& head)
{
    // GIS layers need no head in advance, and once `out_` exists the stream has begun its file and
    // must not begin again.
    if (!stream_ || out_) {
        return;
    }
    // From here on `out_` is set, which tells `Finish` that part of the file may already be
    // written.
    if (stream_->WritesAhead() && file_) {
        out_ = std::make_unique<SinkBuffer>(*sink_);
        stream_->Begin(head, *out_);
    } else {
        // Told the head, written nothing: the file is written at Finish.
        NoSink none;
        SinkBuffer out(none);
        stream_->Begin(head, out);
    }
}

void DrawingFileStream::Finish(const DrawingHead& head)
{
    // The file was begun in `Expect`: only the stream's end is written, through the same buffer.
    if (out_) {
        NamingThePdf(path_, [&] { NamingTheFile(path_, [&] { stream_->Finish(head, *out_); }); });
        // What is left in the buffer must reach the file before the commit gives it its name.
        out_->Flush();
        file_->Commit();
        // The order matters: the buffer was made over the sink, and the sink refers to the file,
        // so each goes before what it uses.
        out_.reset();
        sink_.reset();
        file_.reset();
        return;
    }
    if (stream_) {
        NamingThePdf(path_, [&] {
            NamingTheFile(path_, [&] {
                // A stream without a file is the one for standard output. The return below leaves
                // only the inner function, and the resets after it then act on empty pointers.
                if (!file_) {
                    WriteThrough(path_, [&](SinkBuffer& out) { stream_->Finish(head, out); });
                    return;
                }
                {
                    SinkBuffer out(*sink_);
                    stream_->Finish(head, out);
                    out.Flush();
                }
                file_->Commit();
            });
        });
        sink_.reset();
        file_.reset();
        return;
    }
    // Layer names and scale are known only now. The head brings the reference system, arc
    // tolerance and styles but no features, as those have already been handed over.
    gis_->Finish(head.namedLayers,
                 LayersHead(PaperMillimetresPerUnit({head.numerator, head.denominator}, head.unit),
                            options_.crs));
    gis_.reset();
    features_.reset();
}

void CheckDrawingOutput(const DrawingsToWrite& drawings, const std::string& path,
                        const OutputOptions& options)
{
    // Only PDF has a page that can be too small. Other formats pass without a look, even when
    // there is no drawing, and so does "-", which has no format by its path.
    if (FormatOfPath(path) == OutputFormat::Pdf) {
        const auto drawing = DrawingToExport(drawings, path);
        NamingThePdf(path, [&] { CheckDrawingFitsPage(*drawing, options.page); });
    }
}

} // namespace quillane::cad
