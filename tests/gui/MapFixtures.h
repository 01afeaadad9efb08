// Small map files for the drawing window's tests, written as text or with
// Qt: GeoJSON compartments, a DXF and a picture placed by its world file.
#pragma once

#include <QString>

#include <array>
#include <vector>

namespace quillane::gui::testing {

using Ring = std::vector<std::array<double, 2>>;

// Two square compartments side by side, 100 x 100 from (x0, y0), each ring
// with a vertex in the middle of its top edge; in EPSG:6677 unless `crs` is
// empty.
std::vector<Ring> TwoCompartments(double x0, double y0);
void WriteGeoJson(const QString& path, const std::vector<Ring>& rings,
                  const QString& crs = QStringLiteral("EPSG:6677"));

// A DXF of one red (colour 1) LWPOLYLINE on layer 区画 from (x0, y0) to
// (x0 + 50, y0) to (x0 + 50, y0 + 50), a LINE on layer 道路 and a TEXT.
void WriteDxf(const QString& path, double x0, double y0);

// A 40 x 20 pixel PNG, 1 unit a pixel from (x0, y0 + 20) down, blue; with a
// world file beside it unless `placed` is false.
void WritePlacedPicture(const QString& path, double x0, double y0, bool placed = true);

} // namespace quillane::gui::testing
