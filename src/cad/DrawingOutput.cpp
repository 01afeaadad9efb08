// The list of output formats and writing by file extension.
#include "cad/DrawingOutput.h"

#include "base/FileOutput.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingDxf.h"
#include "cad/DrawingJson.h"
#include "cad/DrawingSvg.h"

#include <array>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace quillane::cad {

namespace {

const std::array<OutputFormatInfo, 3> kFormats{{
    {OutputFormat::Json, ".json", "JSON",
     [](const Drawings& drawings) { return DrawingToJson(drawings); }, nullptr},
    {OutputFormat::Dxf, ".dxf", "DXF", nullptr, &DrawingToDxf},
    {OutputFormat::Svg, ".svg", "SVG", nullptr, &DrawingToSvg},
}};

std::string Lowercase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string ExtensionOf(std::string_view path)
{
    return Lowercase(std::filesystem::path(path).extension().string());
}

std::shared_ptr<BuiltinDocument> DrawingToExport(const BuiltinHost& host, const std::string& path)
{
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
    if (drawings.empty() || !drawings.front()) {
        throw std::runtime_error("there is no drawing to write");
    }
    return info.writeDrawing(*drawings.front());
}

void WriteDrawing(const BuiltinHost& host, const std::string& path)
{
    if (path == "-") {
        const std::string json = DrawingToJson(host);
        std::cout << json;
        std::cout.flush();
        if (!std::cout) {
            throw std::runtime_error("cannot write the drawing to standard output");
        }
        return;
    }
    const auto format = FormatOfPath(path);
    if (!format) {
        const std::string extension = ExtensionOf(path);
        throw std::invalid_argument(
            path + ": unknown output format " +
            (extension.empty() ? std::string("(no extension)") : "\"" + extension + "\"") +
            "; use " + FormatExtensions(", ", " or "));
    }
    const std::string bytes = FormatInfo(*format).HoldsEveryDrawing()
                                  ? DrawingBytes(*format, host.Documents())
                                  : DrawingBytes(*format, {DrawingToExport(host, path)});
    WriteFileAtomically(path, bytes);
}

} // namespace quillane::cad
