// The sheets as one PDF: a page per sheet at its paper size, the reference
// maps (pictures at most 300 dpi, read from the rasters' overviews) and the
// legends clipped to each frame, the furniture over them, and an outline
// that names each page by its sheet.
#pragma once

#include "sheet/SheetLayout.h"

#include <string>
#include <vector>

namespace quillane::sheet {

// The finest a picture is put on paper, dots per inch.
inline constexpr double kMaxPictureDpi = 300.0;

// Writes the pages to `path`, whole or not at all. Throws std::runtime_error
// naming the file when it cannot be written, or for a coordinate that is no
// finite number.
void WriteSheetsPdf(const SheetRequest& request, const std::vector<SheetPage>& pages,
                    const std::string& path);

} // namespace quillane::sheet
