// Output of drawings by file extension.
#include "cad/DrawingOutput.h"

#include "base/FileOutput.h"
#include "cad/BuiltinHost.h"
#include "cad/DrawingDxf.h"
#include "cad/DrawingJson.h"
#include "cad/DrawingSvg.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace quillane::cad {

namespace {

std::string Lowercase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

const BuiltinDocument& DrawingToExport(const BuiltinHost& host, const std::string& path)
{
    if (const auto active = host.ActiveDocument()) {
        return *active;
    }
    if (!host.Documents().empty()) {
        return *host.Documents().front();
    }
    throw std::runtime_error(path + ": there is no drawing to write");
}

} // namespace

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
    const std::string extension = Lowercase(std::filesystem::path(path).extension().string());
    std::string bytes;
    if (extension == ".json") {
        bytes = DrawingToJson(host);
    } else if (extension == ".dxf") {
        bytes = DrawingToDxf(DrawingToExport(host, path));
    } else if (extension == ".svg") {
        bytes = DrawingToSvg(DrawingToExport(host, path));
    } else {
        throw std::invalid_argument(
            path + ": unknown output format " +
            (extension.empty() ? std::string("(no extension)") : "\"" + extension + "\"") +
            "; use .json, .dxf or .svg");
    }
    WriteFileAtomically(path, bytes);
}

} // namespace quillane::cad
