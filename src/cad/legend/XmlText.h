// Text in XML files (SVG, the QGIS styles of GIS layers).
#pragma once

#include <string>
#include <string_view>

namespace quillane::cad {

// Text and attribute values: markup characters escaped, characters that XML
// cannot hold at all (most control characters, broken UTF-8) replaced, so the
// file stays well-formed whatever a drawing's text holds.
std::string EscapeXml(std::string_view text);

} // namespace quillane::cad
