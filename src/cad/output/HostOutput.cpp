// The host's drawings written by extension (DrawingOutput.h): the one place
// of the writers that reads the host, for which of its drawings a file of
// one drawing holds.
#include "cad/output/DrawingOutput.h"

#include "cad/model/BuiltinHost.h"

#include <memory>
#include <utility>

namespace quillane::cad {

namespace {

DrawingsToWrite DrawingsOf(const BuiltinHost& host)
{
    std::shared_ptr<BuiltinDocument> one = host.ActiveDocument();
    if (!one && !host.Documents().empty()) {
        one = host.Documents().front();
    }
    return {host.Documents(), std::move(one)};
}

} // namespace

void WriteDrawing(const BuiltinHost& host, const std::string& path, const OutputOptions& options)
{
    WriteDrawing(DrawingsOf(host), path, options);
}

void CheckDrawingOutput(const BuiltinHost& host, const std::string& path,
                        const OutputOptions& options)
{
    CheckDrawingOutput(DrawingsOf(host), path, options);
}

} // namespace quillane::cad
