// Speed and memory of the finished map sheet: an A1 sheet at 1:5000 over
// an orthophoto of 10,000 x 10,000 pixels (tiled, with overviews), a
// compartment map of 1 million vertices and 1,000 legend lines, and a
// series of 100 A3 sheets of the same drawing. The targets: the sheet
// under 5 s with the peak under 500 MB, the series under 60 s.
#include "BenchSupport.h"
#include "Orthophoto.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "sheet/SheetLayout.h"
#include "sheet/SheetPdf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillane;
namespace fs = std::filesystem;

using bench::Orthophoto;
constexpr int kSide = bench::kOrthophotoSide;
// The orthophoto's corner and pixel (metres, plane rectangular system IX).
constexpr double kWest = -20000.0;
// This is the upper edge: rows of compartments and legend lines are laid out southwards from it,
// by subtraction.
constexpr double kNorth = -30000.0;
constexpr double kPixel = 0.5;


// 10,000 compartments of 100 vertices each over the orthophoto, as GeoJSON.
std::string Compartments()
{
    const auto path = fs::temp_directory_path() / "quillane-bench-print-compartments-1m.geojson";
    // A file from an earlier run is used as it is, and neither benchmark deletes it. After a
    // change to the shapes below, the old file must be removed or the name changed, or the old map
    // goes on being measured.
    if (fs::exists(path)) {
        return path.string();
    }
    // Written under a temporary name and renamed when complete, so that an interrupted run leaves
    // no half-written map for the check above to accept.
    std::ofstream out(path.string() + ".part");
    out << "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":"
           "{\"name\":\"urn:ogc:def:crs:EPSG::6677\"}},\"features\":[\n";
    // With 10,000 pixels of 0.5 m a side the photo is 5,000 m wide, so a cell is 50 m.
    const double cell = kSide * kPixel / 100.0;
    for (int i = 0; i < 10000; ++i) {
        const double x0 = kWest + (i % 100) * cell;
        // The lower left corner of the cell, hence the extra row: i = 0 starts at (-20000, -30050)
        // and i = 9999 at (-15050, -35000), which fills the photo exactly.
        const double y0 = kNorth - (i / 100 + 1) * cell;
        out << (i == 0 ? "" : ",\n") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":"
            << "{\"type\":\"Polygon\",\"coordinates\":[[";
        for (int v = 0; v < 100; ++v) {
            // Round the cell's edge, 25 vertices a side, the last the first.
            const int side = v / 25;
            // Vertices are 2 m apart, running counterclockwise from the lower left: v = 24 is 48 m
            // along the bottom and v = 25 is the lower right corner.
            const double t = (v % 25) / 25.0 * cell;
            double x = x0, y = y0;
            if (side == 0) { x += t; } else if (side == 1) { x += cell; y += t; }
            else if (side == 2) { x += cell - t; y += cell; } else { y += cell - t; }
            // A GeoJSON ring must end on its first position. The last vertex would otherwise lie 2
            // m above the corner, so it is moved there and the closing edge is 4 m long.
            if (v == 99) { x = x0; y = y0; }
            // The stream's default six significant digits suffice because the coordinates are
            // whole metres of five digits; positions with finer fractions would be rounded.
            out << (v == 0 ? "" : ",") << '[' << x << ',' << y << ']';
        }
        out << "]]}}";
    }
    out << "]}\n";
    // Closed before the rename so that the buffered end of the text is in the file when it gets
    // its final name.
    out.close();
    fs::rename(path.string() + ".part", path);
    return path.string();
}

// A legend line of 100 vertices with its centre and offset lines and
// twenty patterns of three strokes and an arc.
std::shared_ptr<host::HostGroup> LegendLine(cad::BuiltinHost& host, int n)
{
    // Twenty lines to a row, 240 m apart, each 198 m long, so neighbours do not touch. The last, n
    // = 999, starts at (-15340, -34510), still over the photo.
    const double x0 = kWest + 100.0 + (n % 20) * 240.0;
    const double y0 = kNorth - 100.0 - (n / 20) * 90.0;
    auto group = host.NewGroup();
    group->SetName("水源かん養保安林");
    const auto along = [&](host::LegendPart part, double offset) {
        // A hundred vertices give 99 separate segments, so the three calls below add 297 lines to
        // the group.
        for (int v = 0; v + 1 < 100; ++v) {
            auto line = host.NewLine();
            line->StartPoint() = {x0 + v * 2.0, y0 + offset};
            line->EndPoint() = {x0 + (v + 1) * 2.0, y0 + offset};
            line->SetLayer(300);
            line->SetPart(part);
            group->Add(line);
        }
    };
    along(host::LegendPart::CentreLine, 0.0);
    along(host::LegendPart::OffsetLine1, 4.0);
    along(host::LegendPart::OffsetLine2, -4.0);
    // The patterns hang below the lower offset line at -4 m. The last starts at 190 m and its arc
    // ends at 196.5 m, within the line's 198 m. With their 80 strokes and arcs, a legend holds 377
    // drawn primitives.
    for (int p = 0; p < 20; ++p) {
        auto pattern = host.NewGroup();
        const double x = x0 + p * 10.0;
        for (int k = 0; k < 3; ++k) {
            auto stroke = host.NewLine();
            stroke->StartPoint() = {x + k, y0 - 5.0};
            stroke->EndPoint() = {x + k + 0.7, y0 - 7.0};
            stroke->SetLayer(300);
            pattern->Add(stroke);
        }
        auto arc = host.NewArc();
        arc->Center() = {x + 5.0, y0 - 5.0};
        // Start and end lie 1.5 m either side of the centre and must agree with the radius set
        // below.
        arc->StartPoint() = {x + 6.5, y0 - 5.0};
        arc->EndPoint() = {x + 3.5, y0 - 5.0};
        arc->SetRadius(1.5);
        arc->SetLayer(300);
        pattern->Add(arc);
        group->Add(pattern);
    }
    return group;
}

// The document is declared after the host, so it is released first when the drawing is destroyed.
struct Drawing {
    cad::BuiltinHost host;
    std::shared_ptr<cad::BuiltinDocument> document;
};

std::unique_ptr<Drawing> MakeDrawing()
{
    auto drawing = std::make_unique<Drawing>();
    drawing->host.AddDocument("保安林位置図", 1, 5000, cad::DrawingUnit::Metre);
    drawing->document = drawing->host.ActiveDocument();
    drawing->document->Maps().Add(Orthophoto());
    drawing->document->Maps().Add(Compartments());
    for (int n = 0; n < 1000; ++n) {
        drawing->document->Primitives().Add(LegendLine(drawing->host, n));
    }
    return drawing;
}

sheet::SheetRequest Request(const Drawing& drawing, cad::PaperSize paper)
{
    sheet::SheetRequest request;
    // A plain pointer: the Drawing must outlive the request and the writing of its sheets. The
    // extent is left for the caller to set.
    request.document = drawing.document.get();
    request.paper = paper;
    request.orientation = cad::PaperOrientation::Landscape;
    request.title = "保安林位置図";
    request.date = "2027年1月4日";
    request.layout = sheet::ReadSheetTemplate(QUILLANE_SOURCE_DIR "/data/SheetTemplate.ini");
    return request;
}

// Creates the folder as well as naming the file. Each benchmark removes the whole folder at its
// end, so the next call makes it anew.
fs::path Output(const char* name)
{
    const fs::path folder = fs::temp_directory_path() / ("quillane-print-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder / name;
}

void BM_A1SheetAt5000(benchmark::State& state)
{
    Orthophoto();
    // The result is dropped on purpose: the map is generated before the clock starts, and the call
    // in MakeDrawing then finds it ready.
    Compartments();
    const fs::path out = Output("a1.pdf");
    for (auto _ : state) {
        // Building the 1,000 legend lines and adding the maps is part of the measured time.
        const auto drawing = MakeDrawing();
        sheet::SheetRequest request = Request(*drawing, cad::PaperSize::A1);
        // The orthophoto's middle.
        const double cx = kWest + kSide * kPixel / 2.0, cy = kNorth - kSide * kPixel / 2.0;
        // An area of 3,000 by 2,400 m around (-17500, -32500), which is 600 by 480 mm at 1:5000
        // and so fits on a landscape A1 of 841 by 594 mm.
        request.extent = cad::Extent{cx - 1500.0, cy - 1200.0, cx + 1500.0, cy + 1200.0};
        sheet::WriteSheetsPdf(request, sheet::LayOutSheets(request, sheet::SeriesKind::One),
                              out.string());
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    state.counters["peak_MB"] = bench::PeakMegabytes();
    fs::remove_all(out.parent_path());
}
BENCHMARK(BM_A1SheetAt5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SeriesOf100A3(benchmark::State& state)
{
    Orthophoto();
    Compartments();
    const fs::path out = Output("series.pdf");
    std::size_t pages = 0;
    for (auto _ : state) {
        const auto drawing = MakeDrawing();
        sheet::SheetRequest request = Request(*drawing, cad::PaperSize::A3);
        request.scale = cad::ScaleRatio{1, 2500};
        // Ten by ten frames of A3 landscape at 1:2500 over the orthophoto.
        request.extent = cad::Extent{kWest, kNorth - 1.0, kWest + 1.0, kNorth};
        // A one-metre extent is laid out as a single sheet just to learn how much ground a frame
        // covers. The scale and paper must be set before this, since the frame's size depends on
        // them.
        const auto probe = sheet::LayOutSheets(request, sheet::SeriesKind::One);
        const double tileWidth = probe.front().window.ground.maxX - probe.front().window.ground.minX;
        const double tileHeight = probe.front().window.ground.maxY - probe.front().window.ground.minY;
        // Ten frames each way less one metre, so that rounding cannot call for an eleventh row or
        // column.
        request.extent = cad::Extent{kWest, kNorth - 10 * tileHeight + 1.0,
                                     kWest + 10 * tileWidth - 1.0, kNorth};
        const auto sheets = sheet::LayOutSheets(request, sheet::SeriesKind::Sheets);
        pages = sheets.size();
        sheet::WriteSheetsPdf(request, sheets, out.string());
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
    // The peak belongs to the whole process, so when both benchmarks run together this figure is
    // never below that of the A1 sheet.
    state.counters["peak_MB"] = bench::PeakMegabytes();
    fs::remove_all(out.parent_path());
}
BENCHMARK(BM_SeriesOf100A3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
