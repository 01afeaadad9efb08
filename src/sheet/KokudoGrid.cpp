// The national base map's level-5000 sheets (see KokudoGrid.h).
#include "sheet/KokudoGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillane::sheet {

namespace {

// Turns a reference system's name into a zone number, and a zone with an extent in metres into the
// sheets that extent touches. The extent is first tested against the whole area, then its edges
// become clamped row and column numbers, and each pair of these gives a code and a ground
// rectangle. Rows count southwards, so maxY gives the first row and minY the last.
constexpr double kNorthEdge = 300000.0; // the grid's area from the origin
constexpr double kWestEdge = -160000.0;
constexpr double kDivisionNorthSouth = 30000.0;
constexpr double kDivisionEastWest = 40000.0;
constexpr int kDivisionRows = 20; // A..T
constexpr int kDivisionColumns = 8; // A..H
constexpr double kSheetNorthSouth = 3000.0;
constexpr double kSheetEastWest = 4000.0;
constexpr int kSheetsPerDivision = 10;

} // namespace

std::optional<int> PlaneRectangularZone(const std::string& crsName)
{
    // Zone n has the number first + n - 1 in either series: "EPSG:2451" is 2443 + 9 - 1 and gives
    // 9.
    for (const int first : {6669, 2443}) {
        for (int zone = 1; zone <= 19; ++zone) {
            if (crsName == "EPSG:" + std::to_string(first + zone - 1)) {
                return zone;
            }
        }
    }
    return std::nullopt;
}

std::vector<KokudoSheet> KokudoSheetsCovering(int zone, const cad::Extent& extent)
{
    // Sheet rows counted from the grid's north edge, columns from its west
    // edge, over the whole area: 200 rows by 80 columns.
    const int rows = kDivisionRows * kSheetsPerDivision;
    const int columns = kDivisionColumns * kSheetsPerDivision;
    const auto clampRow = [&](double v) { return std::clamp(static_cast<int>(std::floor(v)), 0, rows - 1); };
    const auto clampColumn = [&](double v) {
        return std::clamp(static_cast<int>(std::floor(v)), 0, columns - 1);
    };
    std::vector<KokudoSheet> sheets;
    // This test has to come before the clamping, which would otherwise move an extent wholly
    // outside the area onto its border sheets.
    if (extent.maxY <= kNorthEdge - rows * kSheetNorthSouth || extent.minY >= kNorthEdge ||
        extent.maxX <= kWestEdge || extent.minX >= kWestEdge + columns * kSheetEastWest) {
        return sheets;
    }
    const int firstRow = clampRow((kNorthEdge - extent.maxY) / kSheetNorthSouth);
    int lastRow = clampRow((kNorthEdge - extent.minY) / kSheetNorthSouth);
    // An extent ending exactly on a sheet's edge does not reach the next.
    if (lastRow > firstRow && kNorthEdge - lastRow * kSheetNorthSouth <= extent.minY) {
        // With minY at 297000 the floor gives row 1, whose north edge is 297000 itself, so the
        // last row goes back to 0.
        --lastRow;
    }
    const int firstColumn = clampColumn((extent.minX - kWestEdge) / kSheetEastWest);
    int lastColumn = clampColumn((extent.maxX - kWestEdge) / kSheetEastWest);
    if (lastColumn > firstColumn && kWestEdge + lastColumn * kSheetEastWest >= extent.maxX) {
        --lastColumn;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            char code[16];
            // Row 113 and column 35 in zone 9 give "09LD35": 113 is letter L (11) and digit 3, 35
            // is letter D (3) and digit 5.
            std::snprintf(code, sizeof code, "%02d%c%c%d%d", zone,
                          'A' + row / kSheetsPerDivision, 'A' + column / kSheetsPerDivision,
                          row % kSheetsPerDivision, column % kSheetsPerDivision);
            KokudoSheet sheet;
            sheet.code = code;
            sheet.ground.maxY = kNorthEdge - row * kSheetNorthSouth;
            sheet.ground.minY = sheet.ground.maxY - kSheetNorthSouth;
            sheet.ground.minX = kWestEdge + column * kSheetEastWest;
            sheet.ground.maxX = sheet.ground.minX + kSheetEastWest;
            sheets.push_back(sheet);
        }
    }
    return sheets;
}

} // namespace quillane::sheet
