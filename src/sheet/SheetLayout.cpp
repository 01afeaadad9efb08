// Laying out the sheets: the frame of each, the paper round it and the
// panel beside it (see SheetLayout.h).
#include "sheet/SheetLayout.h"
#include "base/Message.h"

#include "base/NumberFormat.h"
#include "cad/look/TextShape.h"
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "maps/MapReader.h"
#include "sheet/KokudoGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>

namespace quillane::sheet {

namespace {

// Turns a print request into pages of paths and texts in paper millimetres. LayOutSheets settles
// the scale, extent, field texts and possible orientations once, then goes one of three ways: a
// single page centred on the extent, the national grid's sheets, or a tiled series followed by an
// index. A page's window has to be set first, because the frame, its ticks and the panel take
// their places from it. The field texts are one object shared by the pages and changed between
// them, so they must be right just before a panel is drawn.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr double kFrameWidth = 0.5;
constexpr double kThin = 0.15;
constexpr double kTickLength = 2.0;
constexpr double kLabelHeight = 2.2;
constexpr double kMinimumTickGap = 30.0; // paper mm between labelled ticks
constexpr double kPanelGap = 6.0;        // between the frame and the panel

// Rounds each side to a tenth of a millimetre, so 184.96 is given as 185; the layout itself goes
// on with the unrounded sizes.
std::string Size(double width, double height)
{
    return FormatNumber(std::round(width * 10.0) / 10.0) + " × " +
           FormatNumber(std::round(height * 10.0) / 10.0) + " mm";
}

// The points run round from the bottom left corner, and the closed flag supplies the fourth side,
// so the first point is not repeated. The grounds behind labels pass a stroke of 0 and a fill.
SheetPath Box(double left, double bottom, double width, double height, double stroke,
              std::optional<std::uint32_t> fill = std::nullopt)
{
    SheetPath path;
    path.points = {{left, bottom}, {left + width, bottom}, {left + width, bottom + height},
                   {left, bottom + height}};
    path.closed = true;
    path.width = stroke;
    path.fill = fill;
    return path;
}

SheetPath Line(PaperPoint a, PaperPoint b, double width)
{
    SheetPath path;
    path.points = {a, b};
    path.width = width;
    return path;
}

// A text no wider than `room`: smaller than `height` where it must be.
SheetText Fitted(PaperPoint at, double height, std::string text, double room,
                 TextAlign align = TextAlign::Left)
{
    // TextWidth is taken as the width at height 1, so it scales with the height. A text 40 mm wide
    // at height 3 in a room of 30 mm comes out at height 2.25. A text without width keeps its
    // height, which also guards the division.
    const double width = cad::TextWidth(text) * height;
    if (width > room && width > 0.0) {
        height *= room / width;
    }
    return {at, height, std::move(text), align};
}

// The paper's size in the orientation given.
struct Paper {
    double width = 0.0, height = 0.0;
    bool landscape = false;
};

// The portrait sides are swapped for landscape: 210 by 297 becomes 297 by 210.
Paper PaperOf(cad::PaperSize size, bool landscape)
{
    const cad::PaperMillimetres portrait = cad::PortraitSize(size);
    return landscape ? Paper{portrait.height, portrait.width, true}
                     : Paper{portrait.width, portrait.height, false};
}

// The room for the frame on a paper: the paper less its margins, the
// labels' bands and the panel.
struct FrameRoom {
    double left = 0.0, bottom = 0.0, width = 0.0, height = 0.0;
};

FrameRoom RoomOf(const Paper& paper, const SheetTemplate& layout)
{
    // The margin and the label band are taken off on all four sides, the panel and its gap once
    // from the width. With a margin of 10, a band of 8 and a panel of 60, a paper of 297 by 210
    // leaves 195 by 174. A small paper can give a negative size, so callers compare the room
    // before they use it.
    const double edge = layout.margin + layout.labelBand;
    FrameRoom room;
    room.width = paper.width - 2.0 * edge - layout.panelWidth - kPanelGap;
    room.height = paper.height - 2.0 * edge;
    // A panel on the left pushes the frame right by the panel and the gap; a panel on the right
    // needs no shift, as the width is already reduced.
    room.left = edge + (layout.panelSide == PanelSide::Left ? layout.panelWidth + kPanelGap : 0.0);
    room.bottom = edge;
    return room;
}

std::string RomanNumeral(int n)
{
    // The empty entry at 0 lets n index the table directly; the range test below keeps other
    // numbers out of it and writes them in digits.
    static const char* const kNumerals[] = {"",    "I",    "II",  "III", "IV",  "V",   "VI",
                                            "VII", "VIII", "IX",  "X",   "XI",  "XII", "XIII",
                                            "XIV", "XV",   "XVI", "XVII", "XVIII", "XIX"};
    return n >= 1 && n <= 19 ? kNumerals[n] : std::to_string(n);
}

std::string CrsText(const maps::MapCrs& crs)
{
    if (crs.Empty()) {
        return "なし";
    }
    if (const auto zone = PlaneRectangularZone(crs.name)) {
        return "平面直角座標系 第" + RomanNumeral(*zone) + "系 (" + crs.name + ")";
    }
    return crs.name.size() > 40 ? crs.name.substr(0, 40) + "…" : crs.name;
}

// How coordinates are labelled: in a Japanese plane rectangular system X is
// the northing and Y the easting.
struct AxisNames {
    std::string easting, northing;
};

AxisNames AxisNamesOf(const maps::MapCrs& crs)
{
    // This case has to come before the next one: a plane rectangular system is projected too and
    // would otherwise get the "E " and "N " labels. The drawing's x is the easting, which these
    // systems call Y.
    if (PlaneRectangularZone(crs.name)) {
        return {"Y=", "X="};
    }
    if (!crs.Empty() && !crs.geographic) {
        return {"E ", "N "};
    }
    return {"x=", "y=", };
}

// A tick's value in plain digits (never "1e+05"), with the decimals its
// interval needs.
std::string Coordinate(double value, double interval)
{
    // Counts how often the interval must be multiplied by ten to become whole, up to 6 times. An
    // interval of 0.25 goes to 2.5 and then 25, so it gets 2 decimals; 500 gets none.
    int decimals = 0;
    for (double step = interval; decimals < 6 && std::abs(step - std::round(step)) > 1e-9;
         step *= 10.0) {
        ++decimals;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A tick meant to be at zero can be a tiny negative number after repeated additions, and
    // without decimals that prints as "-0".
    return std::string(text) == "-0" ? std::string("0") : std::string(text);
}

// The frame, its ticks at round values and their labels.
void AddFrame(SheetPage& page, const AxisNames& axes, double unitsPerMetre)
{
    const MapWindow& w = page.window;
    page.paths.push_back(Box(w.left, w.bottom, w.width, w.height, kFrameWidth));
    // Labelled ticks stand at least kMinimumTickGap apart on paper. In a metre drawing at 1:500 a
    // metre takes 2 mm, so the least interval is 15 m; it is rounded up to 20 m, which is 40 mm.
    const double interval = RoundInterval(kMinimumTickGap / w.paperPerUnit * unitsPerMetre) /
                            unitsPerMetre;
    const double right = w.left + w.width;
    const double top = w.bottom + w.height;
    // Starts at the first multiple of the interval inside the window: from -20130 with an interval
    // of 20 that is -20120. The small allowance keeps a tick on the far edge when the additions
    // overshoot it slightly.
    for (double x = std::ceil(w.ground.minX / interval) * interval; x <= w.ground.maxX + 1e-9;
         x += interval) {
        const double px = w.left + (x - w.ground.minX) * w.paperPerUnit;
        page.paths.push_back(Line({px, w.bottom}, {px, w.bottom - kTickLength}, kThin));
        page.paths.push_back(Line({px, top}, {px, top + kTickLength}, kThin));
        const std::string label = axes.easting + Coordinate(x, interval);
        // The lower label's baseline is 2 + 1 + 2.2 = 5.2 mm below the frame, and the upper label
        // goes outside the frame as well. The template's label band has to hold them, since RoomOf
        // keeps that strip free.
        page.texts.push_back({{px, w.bottom - kTickLength - 1.0 - kLabelHeight}, kLabelHeight,
                              label, TextAlign::Centre});
        page.texts.push_back({{px, top + kTickLength + 1.0}, kLabelHeight, label,
                              TextAlign::Centre});
    }
    for (double y = std::ceil(w.ground.minY / interval) * interval; y <= w.ground.maxY + 1e-9;
         y += interval) {
        const double py = w.bottom + (y - w.ground.minY) * w.paperPerUnit;
        page.paths.push_back(Line({w.left, py}, {w.left - kTickLength, py}, kThin));
        page.paths.push_back(Line({right, py}, {right + kTickLength, py}, kThin));
        // Inside the frame, on a white ground, above its tick.
        const std::string label = axes.northing + Coordinate(y, interval);
        const double width = cad::TextWidth(label) * kLabelHeight;
        // A label whose ground would reach past the frame's top is left out, here within 4.52 mm
        // of it. The tick is already drawn and stays.
        if (py + 1.0 + 1.6 * kLabelHeight > top) {
            continue;
        }
        // The ground begins half a millimetre left of the text and half a millimetre below its
        // baseline, and is 1 mm wider than the text.
        page.paths.push_back(
            Box(w.left + 0.5, py + 0.5, width + 1.0, 1.6 * kLabelHeight, 0.0, kWhite));
        page.texts.push_back({{w.left + 1.0, py + 1.0}, kLabelHeight, label, TextAlign::Left});
        // Mirrors the left side: the ground ends 0.5 mm inside the frame and the right-aligned
        // text 1 mm inside, so the ground again stands out by half a millimetre at both ends.
        page.paths.push_back(Box(right - width - 1.5, py + 0.5, width + 1.0,
                                 1.6 * kLabelHeight, 0.0, kWhite));
        page.texts.push_back({{right - 1.0, py + 1.0}, kLabelHeight, label, TextAlign::Right});
    }
}

// The panel's pieces, each from `top` downwards; each returns where it ends.
double AddLegendTable(SheetPage& page, const SheetRequest& request, double left, double width,
                      double top)
{
    const SheetTemplate& layout = request.layout;
    const KindSamples& samples = request.samples;
    page.texts.push_back(
        {{left + width / 2.0, top - layout.textHeight * 1.5}, layout.textHeight * 1.2, "凡例",
         TextAlign::Centre});
    // The heading takes three text heights; rows or the empty notice start below it.
    double y = top - layout.textHeight * 3.0;
    if (samples.rows.empty() || !samples.drawing) {
        page.texts.push_back({{left + 2.0, y - layout.textHeight}, layout.textHeight,
                              "(凡例線なし)", TextAlign::Left});
        y -= layout.textHeight * 2.5;
    } else {
        // The first row needs the height its sample takes above its line, but at least one text
        // height, so that its name does not run into the heading.
        const double first = std::max(samples.rows.front().above, layout.textHeight);
        const double offsetY = y - first;
        // The placement is set only when there are samples to draw. The names below use the same
        // offsetY, which keeps each name level with its sample line; change both together.
        page.samples = SamplePlacement{{left + 2.0, offsetY}};
        const double nameLeft = left + 2.0 + samples.lineX + samples.length + 3.0;
        // Lowers the baseline by half of the ascent less the descent, which brings the middle of
        // the text onto the sample's line.
        const double drop = (cad::kTextAscent - cad::kTextDescent) / 2.0 * layout.textHeight;
        for (const auto& row : samples.rows) {
            page.texts.push_back(Fitted({nameLeft, offsetY + row.lineY - drop}, layout.textHeight,
                                        row.name, left + width - 1.0 - nameLeft));
        }
        const auto& last = samples.rows.back();
        y = offsetY + last.lineY - std::max(last.below, layout.textHeight) - 2.0;
    }
    // The border comes last because its lower edge is known only after the rows are placed. That
    // edge is returned, and the caller adds its own gap.
    page.paths.push_back(Box(left, y, width, top - y, kThin));
    return y;
}

// An angle as the survey writes it: "+0°12′34″".
std::string DegreesMinutesSeconds(double degrees)
{
    const char* sign = degrees < 0.0 ? "-" : "+";
    // The whole angle is rounded to seconds before it is split, so that no part can show 60:
    // 0.99999 degrees is 3599.96 seconds, rounds to 3600 and reads 1°0′0″. The sign is taken
    // separately, so a small negative angle keeps it although its degrees are 0.
    long long seconds = std::llround(std::abs(degrees) * 3600.0);
    const long long d = seconds / 3600;
    seconds %= 3600;
    return sign + std::to_string(d) + "°" + std::to_string(seconds / 60) + "′" +
           std::to_string(seconds % 60) + "″";
}

double AddNorthArrow(SheetPage& page, const SheetTemplate& layout, double left, double width,
                     double top, std::optional<double> trueNorth)
{
    const double cx = left + width / 2.0;
    const double size = 14.0;
    // Leaves two text heights and 1 mm above the tip for the letter N.
    const double tip = top - layout.textHeight * 2.0 - 1.0;
    page.texts.push_back({{cx, tip + 1.0}, layout.textHeight, "N", TextAlign::Centre});
    // The two halves meet on the axis from the tip to a notch at three quarters of the arrow's
    // height. The second is copied before either has a fill, then gets its own points and colour.
    SheetPath half;
    half.points = {{cx, tip}, {cx - size / 4.0, tip - size}, {cx, tip - size * 0.75}};
    half.closed = true;
    half.width = kThin;
    SheetPath other = half;
    other.points = {{cx, tip}, {cx + size / 4.0, tip - size}, {cx, tip - size * 0.75}};
    other.fill = kBlack;
    half.fill = kWhite;
    page.paths.push_back(half);
    page.paths.push_back(other);
    page.texts.push_back({{cx, tip - size - 1.0 - layout.textHeight}, layout.textHeight * 0.8,
                          "図北 (座標北)", TextAlign::Centre});
    if (!trueNorth) {
        // Without an angle the piece ends one text height and 1 mm higher, as the line for the
        // angle is missing. With a text height of 3 it takes 29 mm, with the angle 33 mm.
        return tip - size - 2.0 - 2.0 * layout.textHeight;
    }
    // True north: a thin line turned from grid north by the angle the
    // reference system gives at the frame's middle, and the angle written.
    const double turn = *trueNorth * std::numbers::pi / 180.0;
    const double reach = size * 1.1;
    const PaperPoint foot{cx, tip - size * 0.75};
    // The sine goes to x and the cosine to y because the angle is measured from the upward axis: a
    // positive one leans the line to the right. The line is 15.4 mm long, so 1 degree moves its
    // end by about 0.27 mm.
    page.paths.push_back(Line(foot, {foot.x + reach * std::sin(turn), foot.y + reach * std::cos(turn)},
                              kThin));
    page.texts.push_back({{cx, tip - size - 2.0 - 2.0 * layout.textHeight},
                          layout.textHeight * 0.8,
                          "真北方向角 " + DegreesMinutesSeconds(*trueNorth), TextAlign::Centre});
    return tip - size - 3.0 - 3.0 * layout.textHeight;
}

double AddScaleBar(SheetPage& page, const SheetTemplate& layout, cad::ScaleRatio scale,
                   double left, double width, double top)
{
    // Metres of ground per paper millimetre.
    const double metresPerMillimetre =
        static_cast<double>(scale.denominator) / scale.numerator / 1000.0;
    // Holds back 12 mm of the width because the end labels are centred on the bar's ends and stand
    // out past them.
    const double room = width - 12.0;
    // Aims at a round length of at least half the room, but rounding up can overshoot the whole
    // room, hence the halving below. At 1:1000 with 48 mm of room, 24 m rounds up to 50 m, which
    // is 50 mm, and is halved to 25 m.
    double metres = RoundInterval(room * metresPerMillimetre / 2.0);
    while (metres / metresPerMillimetre > room) {
        metres /= 2.0;
    }
    const double length = metres / metresPerMillimetre;
    const double barTop = top - layout.textHeight * 2.5;
    const double x0 = left + (width - length) / 2.0;
    const int parts = 4;
    for (int i = 0; i < parts; ++i) {
        // The quarters alternate between black and white from the left. Each one is placed from x0
        // rather than from the one before, so rounding does not add up.
        page.paths.push_back(Box(x0 + length * i / parts, barTop - 1.5, length / parts, 1.5,
                                 kThin, i % 2 == 0 ? kBlack : kWhite));
    }
    const double labelY = barTop - 1.5 - 1.0 - layout.textHeight * 0.8;
    page.texts.push_back({{x0, labelY}, layout.textHeight * 0.8, "0", TextAlign::Centre});
    // The value is passed as its own interval, which gives it just the decimals it needs: half of
    // 25 m is written 12.5, half of 20 m is written 10.
    page.texts.push_back({{x0 + length / 2.0, labelY}, layout.textHeight * 0.8,
                          Coordinate(metres / 2.0, metres / 2.0), TextAlign::Centre});
    page.texts.push_back({{x0 + length, labelY}, layout.textHeight * 0.8,
                          Coordinate(metres, metres) + " m", TextAlign::Centre});
    page.texts.push_back({{left + width / 2.0, top - layout.textHeight * 1.2},
                          layout.textHeight * 0.9, "縮尺 " + ScaleText(scale), TextAlign::Centre});
    return labelY - 3.0;
}

// The title block, its rows from the template; returns its height.
double TitleBlockHeight(const SheetTemplate& layout)
{
    // A row is twice as high as its text, and one whose value holds {title} uses the title's
    // height. Text of 3 and a title of 5 give 34 mm for a title row and four others. AddTitleBlock
    // works out its rows by the same rule; if the two differ, the rows no longer fill the box.
    double height = 0.0;
    for (const auto& row : layout.rows) {
        height += (row.value.find("{title}") != std::string::npos ? layout.titleHeight
                                                                   : layout.textHeight) *
                  2.0;
    }
    return height;
}

void AddTitleBlock(SheetPage& page, const SheetTemplate& layout, const SheetFields& fields,
                   double left, double width, double bottom)
{
    const double height = TitleBlockHeight(layout);
    // The label column takes a third of the panel but no more than 22 mm: 20 mm in a panel of 60,
    // 22 mm in a panel of 90.
    const double labelWidth = std::min(22.0, width / 3.0);
    page.paths.push_back(Box(left, bottom, width, height, kFrameWidth, kWhite));
    page.paths.push_back(Line({left + labelWidth, bottom}, {left + labelWidth, bottom + height},
                              kThin));
    double y = bottom + height;
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const auto& row = layout.rows[i];
        const double text = row.value.find("{title}") != std::string::npos ? layout.titleHeight
                                                                            : layout.textHeight;
        const double rowHeight = text * 2.0;
        // The first row needs no line above it, as the box's own top edge is there.
        if (i > 0) {
            page.paths.push_back(Line({left, y}, {left + width, y}, kThin));
        }
        const double baseline = y - rowHeight / 2.0 - text * 0.5;
        // The label keeps the ordinary text height even in a title row, so it has a baseline of
        // its own; both texts are centred on the row's middle. The 3 mm taken from each room are
        // 1.5 mm of space on either side.
        page.texts.push_back(Fitted({left + 1.5, y - rowHeight / 2.0 - layout.textHeight * 0.5},
                                    layout.textHeight, row.label, labelWidth - 3.0));
        page.texts.push_back(Fitted({left + labelWidth + 1.5, baseline}, text,
                                    FillFields(row.value, fields), width - labelWidth - 3.0));
        y -= rowHeight;
    }
}

void AddPanel(SheetPage& page, const SheetRequest& request, const Paper& paper,
              cad::ScaleRatio scale, const SheetFields& fields)
{
    const SheetTemplate& layout = request.layout;
    const double left = layout.panelSide == PanelSide::Right
                            ? paper.width - layout.margin - layout.panelWidth
                            : layout.margin;
    const double width = layout.panelWidth;
    const double top = page.window.bottom + page.window.height;
    const double bottom = page.window.bottom;
    const double titleHeight = TitleBlockHeight(layout);
    // y is the height at which the next piece may begin: each piece draws downwards from it and
    // returns where it ended. The order of the calls is therefore the order on paper.
    double y = top;
    if (layout.titlePlace == TitlePlace::Top) {
        AddTitleBlock(page, layout, fields, left, width, top - titleHeight);
        y -= titleHeight + 4.0;
    }
    y = AddLegendTable(page, request, left, width, y) - 4.0;
    const MapWindow& w = page.window;
    // The angle is taken at the middle of this page's ground, so pages of a series can show
    // different angles. A document without a system gets the arrow without an angle.
    const auto trueNorth =
        request.document->Maps().Crs().Empty()
            ? std::nullopt
            : maps::TrueNorthAngle(request.document->Maps().Crs(),
                                   (w.ground.minX + w.ground.maxX) / 2.0,
                                   (w.ground.minY + w.ground.maxY) / 2.0);
    y = AddNorthArrow(page, layout, left, width, y, trueNorth);
    AddScaleBar(page, layout, scale, left, width, y);
    // A title block at the bottom stands on the frame's lower edge, whatever height the pieces
    // above it have reached.
    if (layout.titlePlace == TitlePlace::Bottom) {
        AddTitleBlock(page, layout, fields, left, width, bottom);
    }
}

// Places a window of `ground` (its size at the scale) in the frame's room,
// centred.
MapWindow WindowOf(const FrameRoom& room, const cad::Extent& ground, double paperPerUnit)
{
    // Ground and paper size must agree through paperPerUnit, because AddFrame places its ticks
    // from the lower left corner by that factor alone. A window smaller than the room has the rest
    // shared equally: 400 mm in a room of 420 mm begins 10 mm in.
    MapWindow window;
    window.width = (ground.maxX - ground.minX) * paperPerUnit;
    window.height = (ground.maxY - ground.minY) * paperPerUnit;
    window.left = room.left + (room.width - window.width) / 2.0;
    window.bottom = room.bottom + (room.height - window.height) / 2.0;
    window.ground = ground;
    window.paperPerUnit = paperPerUnit;
    return window;
}

bool Touches(const cad::Extent& a, const cad::Extent& b)
{
    // The comparisons are strict, so boxes that share only an edge do not touch, and a map that
    // ends on a sheet's edge does not call for the next sheet. A point or straight line inside a
    // box still counts, although its own box has no area.
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

// Whether anything of the drawing or its visible maps lies in `ground`.
bool HoldsAnything(const cad::BuiltinDocument& document, const cad::Extent& ground)
{
    // Works on bounding boxes, not on the shapes: a slanting line counts where its box overlaps
    // the sheet, even if the line itself passes by. After the first hit the remaining primitives
    // are passed over without working out their extents.
    bool found = false;
    cad::ForEachPrimitive(document.Primitives(), [&](const host::HostPrimitive& primitive, std::int32_t) {
        if (found) {
            return;
        }
        cad::ExtentBuilder extent;
        extent.Add(primitive);
        if (extent.Result() && Touches(*extent.Result(), ground)) {
            found = true;
        }
    });
    for (const auto& map : document.Maps().Items()) {
        // A map that is hidden, has no data or has empty bounds does not keep a sheet in the
        // series.
        if (found || !map.visible || !map.data || map.data->bounds.Empty()) {
            continue;
        }
        const auto& b = map.data->bounds;
        if (Touches({b.minX, b.minY, b.maxX, b.maxY}, ground)) {
            found = true;
        }
    }
    return found;
}

// `what`: ExtentDoesNotFit or SheetDoesNotFit.
Message DoesNotFit(MessageId what, double width, double height, cad::ScaleRatio scale,
                   cad::PaperSize paper, const Message& orientation, const FrameRoom& room)
{
    // The size needed comes first and the room available last, both in paper millimetres.
    return Message(what,
                   {Size(width, height), ScaleText(scale), std::string(cad::PaperSizeName(paper)),
                    orientation, Size(room.width, room.height)});
}

} // namespace

cad::ScaleRatio SheetScale(const SheetRequest& request)
{
    // A scale in the request wins over the document's own.
    return request.scale.value_or(request.document->MapScale());
}

std::string ScaleText(cad::ScaleRatio scale)
{
    // Reduces the ratio to its lowest terms, so 2:1000 is written 1:500.
    const auto divisor = std::gcd(scale.numerator, scale.denominator);
    return std::to_string(scale.numerator / divisor) + ":" +
           std::to_string(scale.denominator / divisor);
}

double RoundInterval(double minimum)
{
    // Written as a negation so that NaN is caught along with zero and negative values; the
    // logarithm and the loop below need a positive finite number.
    if (!(minimum > 0.0) || !std::isfinite(minimum)) {
        return 1.0;
    }
    // Begins at the power of ten at or below the minimum and takes the first of 1, 2 and 5 times
    // it that is large enough: 15 gives 20, and 60 passes 50 and gives 100. The tiny allowance
    // keeps a minimum just above 20 through rounding from jumping to 50.
    double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (;;) {
        for (const double step : {1.0, 2.0, 5.0}) {
            if (step * power >= minimum * (1.0 - 1e-12)) {
                return step * power;
            }
        }
        power *= 10.0;
    }
}

std::vector<SheetPage> LayOutSheets(const SheetRequest& request, SeriesKind kind)
{
    const cad::BuiltinDocument& document = *request.document;
    const cad::ScaleRatio scale = SheetScale(request);
    // Paper millimetres for one drawing unit, the factor between ground and paper in everything
    // below. For a metre drawing at 1:500 it is 2, and unitsPerMetre is 1; for a millimetre
    // drawing unitsPerMetre is 1000.
    const double paperPerUnit = cad::PaperMillimetresPerUnit(scale, document.Units());
    const double unitsPerMetre = 1000.0 / cad::MillimetresPerUnit(document.Units());
    const maps::MapCrs& crs = document.Maps().Crs();
    std::optional<cad::Extent> extent = request.extent;
    if (!extent) {
        extent = cad::DrawingExtent(document);
    }
    if (!extent) {
        throw Raised<SheetError>(Message(MessageId::NothingToPrint));
    }
    // A straight line or a point still has a middle to print about.
    if (!(extent->maxX >= extent->minX) || !(extent->maxY >= extent->minY)) {
        // The negated comparisons also refuse NaN; equal edges pass.
        throw Raised<SheetError>(Message(MessageId::PrintExtentEmpty));
    }
    const double extentWidth = (extent->maxX - extent->minX) * paperPerUnit;
    const double extentHeight = (extent->maxY - extent->minY) * paperPerUnit;

    SheetFields fields;
    fields.title = request.title.empty() ? document.Name() : request.title;
    fields.scale = ScaleText(scale);
    fields.crs = CrsText(crs);
    fields.date = request.date;
    fields.office = request.layout.office;
    const AxisNames axes = AxisNamesOf(crs);

    // The order matters where either orientation will do: a single page takes the first that fits,
    // the national grid tries them from the back, and a series keeps the first on a tie.
    const auto orientations = [&]() -> std::vector<bool> {
        switch (request.orientation) {
        case cad::PaperOrientation::Portrait:
            return {false};
        case cad::PaperOrientation::Landscape:
            return {true};
        case cad::PaperOrientation::Either:
            break;
        }
        return {false, true};
    }();
    const Message orientationName(
        request.orientation == cad::PaperOrientation::Either      ? MessageId::Nothing
        : request.orientation == cad::PaperOrientation::Landscape ? MessageId::Landscape
                                                                  : MessageId::Portrait);

    // Needs page.window to be set already. The sheet's name goes into the shared fields before
    // AddPanel, which fills the title block from them.
    const auto finish = [&](SheetPage& page, const Paper& paper, const std::string& sheetName) {
        page.width = paper.width;
        page.height = paper.height;
        page.name = sheetName;
        fields.sheet = sheetName;
        AddFrame(page, axes, unitsPerMetre);
        AddPanel(page, request, paper, scale, fields);
    };

    std::vector<SheetPage> pages;
    if (kind == SeriesKind::One) {
        for (const bool landscape : orientations) {
            const Paper paper = PaperOf(request.paper, landscape);
            const FrameRoom room = RoomOf(paper, request.layout);
            // The allowance lets an extent that fills the room exactly pass in spite of rounding.
            if (extentWidth > room.width + 1e-9 || extentHeight > room.height + 1e-9) {
                continue;
            }
            // The whole frame shows the map round the extent, its middle
            // at the extent's.
            const double cx = (extent->minX + extent->maxX) / 2.0;
            const double cy = (extent->minY + extent->maxY) / 2.0;
            // The room turned back into ground: 195 mm at 2 mm to the metre shows 97.5 m, so 48.75
            // m on either side of the middle.
            const double halfW = room.width / paperPerUnit / 2.0;
            const double halfH = room.height / paperPerUnit / 2.0;
            SheetPage page;
            page.window = WindowOf(room, {cx - halfW, cy - halfH, cx + halfW, cy + halfH},
                                   paperPerUnit);
            finish(page, paper, "");
            pages.push_back(std::move(page));
            return pages;
        }
        // Where both orientations were tried, the message gives the room of the first, portrait.
        const Paper paper = PaperOf(request.paper, orientations.front());
        throw Raised<cad::DrawingDoesNotFit>(
            DoesNotFit(MessageId::ExtentDoesNotFit, extentWidth, extentHeight, scale, request.paper,
                       orientationName, RoomOf(paper, request.layout)));
    }

    if (kind == SeriesKind::Kokudo) {
        const auto zone = PlaneRectangularZone(crs.name);
        if (!zone) {
            throw Raised<SheetError>(Message(
                MessageId::KokudoNeedsPlaneSystem,
                {crs.Empty() ? MessageField(Message(MessageId::NoSystem)) : MessageField(crs.name)}));
        }
        // The grid's edges and sheet sizes are in metres and are compared with the drawing's
        // coordinates directly, without conversion.
        if (document.Units() != cad::DrawingUnit::Metre) {
            throw Raised<SheetError>(Message(MessageId::KokudoNeedsMetres));
        }
        std::optional<Paper> chosen;
        const double sheetWidth = 4000.0 * paperPerUnit;
        const double sheetHeight = 3000.0 * paperPerUnit;
        // Goes backwards so that landscape is tried first where both are allowed, a sheet being
        // wider than it is high. At 1:5000 it needs 800 by 600 mm inside the frame.
        for (auto it = orientations.rbegin(); it != orientations.rend(); ++it) {
            const Paper paper = PaperOf(request.paper, *it);
            const FrameRoom room = RoomOf(paper, request.layout);
            if (sheetWidth <= room.width + 1e-9 && sheetHeight <= room.height + 1e-9) {
                chosen = paper;
                break;
            }
        }
        if (!chosen) {
            const Paper paper = PaperOf(request.paper, orientations.back());
            throw Raised<cad::DrawingDoesNotFit>(
                DoesNotFit(MessageId::SheetDoesNotFit, sheetWidth, sheetHeight, scale,
                           request.paper, orientationName, RoomOf(paper, request.layout)));
        }
        const FrameRoom room = RoomOf(*chosen, request.layout);
        for (const KokudoSheet& sheet : KokudoSheetsCovering(*zone, *extent)) {
            // The extent may touch sheets on which nothing lies; these are passed over, and the
            // others keep their grid codes as names.
            if (!HoldsAnything(document, sheet.ground)) {
                continue;
            }
            SheetPage page;
            page.window = WindowOf(room, sheet.ground, paperPerUnit);
            finish(page, *chosen, sheet.code);
            pages.push_back(std::move(page));
        }
        // Reached when the extent lies outside the grid's area or when none of the touched sheets
        // holds anything.
        if (pages.empty()) {
            throw Raised<SheetError>(Message(MessageId::KokudoNoSheet));
        }
        return pages;
    }

    // A series: the frame's room tiled over the extent, the tiles' block
    // centred on it, the orientation giving fewer sheets where either will do.
    struct Tiling {
        Paper paper;
        int columns = 0, rows = 0;
        double tileWidth = 0.0, tileHeight = 0.0; // drawing units
    };
    std::optional<Tiling> best;
    for (const bool landscape : orientations) {
        Tiling tiling;
        tiling.paper = PaperOf(request.paper, landscape);
        const FrameRoom room = RoomOf(tiling.paper, request.layout);
        // A paper used up by margins, bands and panel cannot be tiled; the sizes and the divisions
        // below need a positive room.
        if (room.width <= 0.0 || room.height <= 0.0) {
            continue;
        }
        tiling.tileWidth = room.width / paperPerUnit;
        tiling.tileHeight = room.height / paperPerUnit;
        // An extent of 400 mm in a room of 195 mm takes 3 columns. The small subtraction keeps one
        // of exactly 390 mm at 2, and the minimum of 1 gives a point or an upright line its sheet.
        tiling.columns = std::max(1, static_cast<int>(std::ceil(extentWidth / room.width - 1e-9)));
        tiling.rows = std::max(1, static_cast<int>(std::ceil(extentHeight / room.height - 1e-9)));
        // Only a smaller number of sheets replaces the choice, so portrait stays when both need
        // the same.
        if (!best || tiling.columns * tiling.rows < best->columns * best->rows) {
            best = tiling;
        }
    }
    if (!best) {
        throw Raised<SheetError>(Message(MessageId::PaperNoRoom));
    }
    const double blockWidth = best->columns * best->tileWidth;
    const double blockHeight = best->rows * best->tileHeight;
    // Centres the block on the extent: 3 tiles of 97.5 m over an extent from 0 to 200 begin at
    // -46.25. The rows are counted down from the north edge, so that edge is worked out instead of
    // the south.
    const double west = (extent->minX + extent->maxX - blockWidth) / 2.0;
    const double north = (extent->minY + extent->maxY + blockHeight) / 2.0;
    const FrameRoom room = RoomOf(best->paper, request.layout);
    const int count = best->columns * best->rows;
    std::vector<cad::Extent> tiles;
    for (int row = 0; row < best->rows; ++row) {
        for (int column = 0; column < best->columns; ++column) {
            // Edges computed from the block's corner, so neighbours share them.
            const cad::Extent ground{west + column * best->tileWidth,
                                     north - (row + 1) * best->tileHeight,
                                     west + (column + 1) * best->tileWidth,
                                     north - row * best->tileHeight};
            // Kept for the index. The tile is added before the page is named, so the vector's size
            // is the sheet's number, beginning at 1.
            tiles.push_back(ground);
            SheetPage page;
            page.window = WindowOf(room, ground, paperPerUnit);
            finish(page, best->paper,
                   std::to_string(tiles.size()) + " / " + std::to_string(count));
            pages.push_back(std::move(page));
        }
    }

    // The index: the whole block on one sheet, each sheet's frame and number
    // over the legends.
    // At a round scale of its own, small enough for the whole block.
    const double fitting = std::min(room.width / blockWidth, room.height / blockHeight);
    const double paperPerMetre = fitting * unitsPerMetre; // paper mm per ground metre
    // Rounding the denominator up makes the scale smaller, so the block still fits. A block of
    // 292.5 m in 195 mm would fit at 1:1500 and is drawn at 1:2000. The cap keeps the value within
    // 32 bits.
    const cad::ScaleRatio indexScale{
        1, static_cast<std::int32_t>(std::min(2e9, RoundInterval(1000.0 / paperPerMetre)))};
    const double indexPerUnit = cad::PaperMillimetresPerUnit(indexScale, document.Units());
    SheetPage index;
    index.showsMaps = false;
    index.window = WindowOf(room, {west, north - blockHeight, west + blockWidth, north},
                            indexPerUnit);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const MapWindow& w = index.window;
        // The same mapping from ground to paper as in the window, so the tiles' outlines agree
        // with the ticks AddFrame draws.
        const double left = w.left + (tiles[i].minX - west) * indexPerUnit;
        const double bottom = w.bottom + (tiles[i].minY - (north - blockHeight)) * indexPerUnit;
        const double width = best->tileWidth * indexPerUnit;
        const double height = best->tileHeight * indexPerUnit;
        index.paths.push_back(Box(left, bottom, width, height, 0.35));
        // The number is a quarter of the tile's shorter side, held between 2 and 12 mm: a tile of
        // 48.75 by 43.5 mm gets about 10.9 mm.
        const double text = std::clamp(std::min(width, height) / 4.0, 2.0, 12.0);
        index.texts.push_back({{left + width / 2.0, bottom + height / 2.0 - text / 2.0}, text,
                               std::to_string(i + 1), TextAlign::Centre});
    }
    index.width = best->paper.width;
    index.height = best->paper.height;
    index.name = "索引図";
    fields.sheet = "索引図";
    AddFrame(index, axes, unitsPerMetre);
    // The index does not go through `finish`, which would write the series' scale in the panel and
    // on the scale bar. The shared scale text is overwritten here, so the index has to come after
    // the numbered sheets.
    fields.scale = ScaleText(indexScale);
    AddPanel(index, request, best->paper, indexScale, fields);
    pages.push_back(std::move(index));
    return pages;
}

} // namespace quillane::sheet
