// The national base map's sheet grid (国土基本図図郭) of a Japanese plane
// rectangular system, as the public survey work rules define it (国土交通省
// 「作業規程の準則」付録7 公共測量標準図式, 数値地形図データファイル仕様:
// 図郭の区画と図郭コード; 国土地理院). Each of the nineteen systems is
// divided from its origin: 300 km north and south by 160 km east and west,
// in level-50000 divisions of 30 km north-south by 40 km east-west, 20 rows
// lettered A..T from the north and 8 columns A..H from the west, a division
// named by its row's letter and then its column's ("LD"); each division in
// level-5000 sheets of 3 km by 4 km, 10 by 10, numbered by the row's digit
// 0..9 from the north and then the column's 0..9 from the west. A sheet's
// code leads with the system's two digits: "09LD35".
//
// Coordinates here are as a drawing holds them: x the easting (the system's
// Y) and y the northing (its X).
#pragma once

#include "cad/model/DrawingExtent.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::sheet {

// The plane rectangular system (1..19) of a reference system named
// "EPSG:6669".."EPSG:6687" (JGD2011) or "EPSG:2443".."EPSG:2461" (JGD2000);
// none for any other.
std::optional<int> PlaneRectangularZone(const std::string& crsName);

struct KokudoSheet {
    std::string code;  // "09LD35"
    cad::Extent ground; // x easting, y northing, metres
};

// The level-5000 sheets that `extent` (metres) touches, from the north-west
// row by row; none outside the grid's area.
std::vector<KokudoSheet> KokudoSheetsCovering(int zone, const cad::Extent& extent);

} // namespace quillane::sheet
