// The head of a DXF file, which depends on the whole drawing: its extent,
// the layers it uses and their names.
#pragma once

#include "cad/model/DrawingExtent.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"
#include "cad/output/DxfGroups.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillane::cad {

// The HEADER and TABLES sections of the drawing of `head`, its coordinates
// in `fileUnit`, with `layers` (the DXF name of each host layer, as
// DxfLayerNames gives them) in its layer table. `padExtent`: $EXTMIN and
// $EXTMAX with their X and Y right-aligned in fixed places
// (DxfWriter::PaddedPoint), so that the head has the same length whatever
// the extent and can be written again in place once the extent is known.
void WriteDxfHead(DxfWriter& dxf, const DrawingHead& head, DrawingUnit fileUnit,
                  const std::optional<Extent>& extent, bool padExtent,
                  const std::map<std::int32_t, std::string>& layers);

} // namespace quillane::cad
