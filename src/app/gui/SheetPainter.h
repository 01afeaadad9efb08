// The QPainter backend of the map sheet's layout (sheet/SheetLayout.h): the
// same pages that the PDF writer writes, painted on a printer or an image
// (the print preview), paper millimetres at `dotsPerMillimetre`.
#pragma once

#include "app/gui/MapDetail.h"
#include "sheet/SheetLayout.h"

class QPainter;

namespace quillane::gui {

// The finest the maps are painted for a printer, dots per inch: they are
// painted into a picture of the frame first.
inline constexpr double kPrintedMapDpi = 200.0;

// Paints `page` with its origin at the painter's (0, 0), y downwards.
void PaintSheetPage(QPainter& painter, const sheet::SheetPage& page,
                    const sheet::SheetRequest& request, double dotsPerMillimetre,
                    MapDetailCache& cache);

} // namespace quillane::gui
