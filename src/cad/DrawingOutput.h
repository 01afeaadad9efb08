// Writing a built-in host's drawings to a file, in the format that the
// file's extension names.
#pragma once

#include <string>

namespace quillane::cad {

class BuiltinHost;

// Writes by the extension of `path` (without regard to case): ".json" every
// drawing as JSON; ".dxf" or ".svg" the active drawing (the first one when
// none is active) as DXF or SVG; "-" the JSON to standard output.
//
// The file is written whole or not at all: the bytes are made first, then
// written through a temporary file renamed over `path`. Throws
// std::invalid_argument for another extension (naming it), and
// std::runtime_error for a DXF or SVG of a host without drawings or for a
// failed write.
void WriteDrawing(const BuiltinHost& host, const std::string& path);

} // namespace quillane::cad
