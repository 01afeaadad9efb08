// The finished map sheet laid out as plain primitives in paper millimetres
// (origin at the paper's lower left, y upwards): the map window where the
// reference maps and the legends show at the drawing's scale, the frame
// (図郭) with its coordinate ticks and labels, and the panel beside it with
// the legend table, the north arrow, the scale bar and the title block.
// One layout serves every backend: the PDF writer (sheet/SheetPdf.h) and
// the desktop program's printer draw the same pages.
#pragma once

#include "cad/model/DrawingExtent.h"
#include "cad/pdf/DrawingPdf.h"
#include "cad/units/DrawingUnits.h"
#include "sheet/SheetTemplate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::cad {
class BuiltinDocument;
}

namespace quillane::sheet {

struct PaperPoint {
    double x = 0.0;
    double y = 0.0;
};

// A stroked (and, where it says, filled) path on the paper.
struct SheetPath {
    std::vector<PaperPoint> points;
    bool closed = false;
    double width = 0.2;            // paper millimetres; 0: not stroked
    std::uint32_t colour = 0;      // 0xRRGGBB of the stroke
    std::optional<std::uint32_t> fill;
};

enum class TextAlign { Left, Centre, Right };

// A text on the paper: `at` is the baseline's left end, middle or right end.
struct SheetText {
    PaperPoint at;
    double height = 3.0; // of its capitals (cad/look/TextShape.h)
    std::string text;
    TextAlign align = TextAlign::Left;
};

// Where the map shows: a rectangle of the paper and the part of the drawing
// it shows at the scale. Drawing coordinates map to the paper by
// paper = window corner + (drawing - ground corner) * paperPerUnit.
struct MapWindow {
    double left = 0.0, bottom = 0.0, width = 0.0, height = 0.0; // paper mm
    cad::Extent ground;                                         // drawing units
    double paperPerUnit = 1.0;
};

// The legend samples of the table: one drawing (cad units of paper
// millimetres, scale 1:1) holding a straight sample of each kind, and where
// each sample's line lies in it. Drawn by the legend sheet's own code.
struct KindSamples {
    std::shared_ptr<const cad::BuiltinDocument> drawing;
    struct Row {
        std::string name;
        double lineY = 0.0;   // of its line, in the samples' drawing
        double above = 0.0;   // how far the legend reaches above and below it
        double below = 0.0;
    };
    std::vector<Row> rows;
    double length = 0.0; // of each sample's line
    double lineX = 0.0;  // where each sample's line starts (what reaches
                         // before it lies to the right of x = 0)
};

// The samples' drawing placed on the paper: drawing point p shows at
// offset + p (one unit a millimetre).
struct SamplePlacement {
    PaperPoint offset;
};

struct SheetPage {
    std::string name; // the sheet's number or code; for the outline too
    double width = 0.0, height = 0.0;
    MapWindow window;
    bool showsMaps = true; // an index page shows the legends only
    std::vector<SheetPath> paths;   // drawn over the map, in order
    std::vector<SheetText> texts;   // over the paths
    std::optional<SamplePlacement> samples;
};

// What one sheet or a series shows.
struct SheetRequest {
    const cad::BuiltinDocument* document = nullptr;
    cad::PaperSize paper = cad::PaperSize::A3;
    cad::PaperOrientation orientation = cad::PaperOrientation::Either;
    std::optional<cad::Extent> extent;       // default: the drawing's
    std::optional<cad::ScaleRatio> scale;    // default: the drawing's
    std::string title;
    std::string date;                        // as the title block shows it
    SheetTemplate layout;
    KindSamples samples;
};

enum class SeriesKind { One, Sheets, Kokudo };

// Thrown for a request that cannot be laid out (an extent of no area, a
// drawing of nothing, a reference system without the sheet grid asked for).
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sheets: one (SeriesKind::One; throws cad::DrawingDoesNotFit with the
// sizes when the extent at the scale does not fit the paper's frame), a
// series covering the extent with frames that meet exactly, numbered, and
// an index page last (Sheets), or the national base map's sheets of the
// drawing's plane rectangular system that hold anything (Kokudo; throws
// DrawingDoesNotFit when one such sheet does not fit the paper).
std::vector<SheetPage> LayOutSheets(const SheetRequest& request, SeriesKind kind);

// The scale of the sheets: the request's or the drawing's.
cad::ScaleRatio SheetScale(const SheetRequest& request);

// "1:5000" for a scale in its lowest terms.
std::string ScaleText(cad::ScaleRatio scale);

// A round interval for coordinate ticks at least `minimum` apart: 1, 2 or 5
// times a power of ten.
double RoundInterval(double minimum);

} // namespace quillane::sheet
