// How legend layers look in QGIS: the styles (QML documents) that the
// GeoPackage output writes into its layer_styles table and that the QGIS
// plugin gives its legend layer. One place for both, free of any toolkit.
#pragma once

#include <string>

namespace quillane::cad {

// The names the styles go by in a GeoPackage's layer_styles table.
inline constexpr const char* kLegendLinesStyleName = "Quillane legend lines";
inline constexpr const char* kLegendMarksStyleName = "Quillane legend marks";
inline constexpr const char* kLegendTextsStyleName = "Quillane legend texts";

// The line layer's style: a rule per line type (the `style2` code, any
// unknown code continuous) and per kind of line, the legend's centre and
// offset lines 0.25 mm, everything else 0.13 mm, black, dashed as the line
// type. Widths and dash lengths are in map units, so that they come to
// those paper millimetres at the legend's scale and keep their proportion to
// the legend's own figures at any zoom; `paperMillimetresPerUnit` (> 0) is
// how long one map unit is on paper at that scale.
std::string LegendLinesQml(double paperMillimetresPerUnit);

// The mark layer's style: a diagonal cross as wide as the feature's `size`
// (map units), drawn with the thin pen at the legend's scale.
std::string LegendMarksQml(double paperMillimetresPerUnit);

// The text layer's style: no symbol, each feature's `text` as a label in
// IPA Gothic from the point up and to the right, its capitals as tall as
// the feature's `size` (map units) as in the other outputs
// (cad/look/TextShape.h), every label shown even where labels meet.
std::string LegendTextsQml();

} // namespace quillane::cad
