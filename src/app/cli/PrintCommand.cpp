// `quillane print`: the finished map sheet of a drawing as a PDF: its
// reference maps beneath its legends, the frame with coordinates, the title
// block, scale bar, north arrow and the table of the kinds it uses, on one
// sheet or a series (the layout is sheet/SheetLayout.h, below the front
// ends, which the desktop program's printing shares).
#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/ProgramFolder.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingOutput.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "headless/samples/KindSamples.h"
#include "sheet/SheetLayout.h"
#include "sheet/SheetPdf.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>

namespace quillane::cli {

namespace {

// The table's samples, paper millimetres.
constexpr double kTableSampleLength = 25.0;

// The values as they were typed. SetUp marks drawing, paper and output as required; for the other
// strings empty means not given.
struct PrintArguments {
    std::string drawing;
    std::string definitions;
    std::string paper;
    bool portrait = false;
    bool landscape = false;
    std::string title;
    std::string extent;
    std::string scale;
    bool sheets = false;
    std::string sheetGrid;
    std::string sheetTemplate;
    std::string output;
};

// Splits at the commas and reads each item as a number. A bad item empties the list, so that the
// one check of the count below refuses wrong numbers, missing items and extra items with the same
// message. "0,0,420,297" gives the corners (0, 0) and (420, 297); "0,0,0,297" is refused, as the
// extent would have no width.
cad::Extent ParseExtent(const std::string& text)
{
    std::vector<double> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t used = 0;
        double value = 0.0;
        try {
            value = std::stod(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stod stops at the first character it cannot use and reports how many it took: of "12mm"
        // it uses 2 of 4, which is refused. It also reads "nan" and "inf", hence the test for a
        // finite value.
        if (used == 0 || used != item.size() || !std::isfinite(value)) {
            values.clear();
            break;
        }
        values.push_back(value);
    }
    if (values.size() != 4 || !(values[2] > values[0]) || !(values[3] > values[1])) {
        throw UsageError("--extent " + text +
                         ": write XMIN,YMIN,XMAX,YMAX with XMAX above XMIN and YMAX above YMIN");
    }
    return {values[0], values[1], values[2], values[3]};
}

// The local date for the sheet, without leading zeros. The tm fields count years from 1900 and
// months from 0, so tm_year 100 and tm_mon 0 give 2000年1月.
std::string Today()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "年" + std::to_string(local.tm_mon + 1) + "月" +
           std::to_string(local.tm_mday) + "日";
}

// The template: --template, else the user's own in the configuration
// folder, else the one shipped with the definitions.
std::string TemplatePath(const PrintArguments& args, const tool::FileLocations& locations)
{
    if (!args.sheetTemplate.empty()) {
        return args.sheetTemplate;
    }
    constexpr const char* kName = "SheetTemplate.ini";
    if (!locations.configFolder.empty()) {
        const auto own = std::filesystem::path(locations.configFolder) / kName;
        std::error_code error;
        // With an error_code a path that cannot be looked at counts as no file instead of
        // throwing, and the shipped template is taken.
        if (std::filesystem::is_regular_file(own, error)) {
            return own.string();
        }
    }
    return (std::filesystem::path(locations.programFolder) / kName).string();
}

// Paper, output, sheet grid and extent are checked first, before the drawing is loaded. The scale
// waits for the drawing, as it is checked in the drawing's unit. The PDF is written last, once the
// output has been compared with what it is made from.
int RunPrint(const PrintArguments& args)
{
    sheet::SheetRequest request;
    const auto paper = cad::ParsePaperSize(args.paper);
    if (!paper) {
        throw UsageError("--paper " + args.paper + ": the paper is A4, A3, A2, A1 or A0");
    }
    request.paper = *paper;
    // Neither flag passes Either, which leaves the direction open.
    request.orientation = args.portrait    ? cad::PaperOrientation::Portrait
                          : args.landscape ? cad::PaperOrientation::Landscape
                                           : cad::PaperOrientation::Either;
    if (cad::FormatOfPath(args.output) != cad::OutputFormat::Pdf) {
        throw UsageError("--out " + args.output + ": print writes a .pdf file");
    }
    CheckOutputPath(args.output);
    sheet::SeriesKind series = sheet::SeriesKind::One;
    if (args.sheets) {
        series = sheet::SeriesKind::Sheets;
    }
    // The parser refuses --sheets together with --sheet-grid, so this does not override a series
    // chosen above.
    if (!args.sheetGrid.empty()) {
        if (args.sheetGrid != "kokudo") {
            throw UsageError("--sheet-grid " + args.sheetGrid + ": the sheet grid is kokudo");
        }
        series = sheet::SeriesKind::Kokudo;
    }
    if (!args.extent.empty()) {
        request.extent = ParseExtent(args.extent);
    }
    const tool::FileLocations locations = FindProgramFiles(args.definitions);
    CheckDefinitionFiles(locations.files, true);
    // The layout has to be read before the table's samples are drawn below, as they take its text
    // height.
    request.layout = sheet::ReadSheetTemplate(TemplatePath(args, locations));

    cad::BuiltinHost host;
    const auto documents = cad::LoadDrawingJson(
        host, cad::ReadDrawingFile(args.drawing), args.drawing,
        std::filesystem::absolute(args.drawing).parent_path());
    if (documents.empty()) {
        throw CommandError(args.drawing + ": holds no drawing");
    }
    // Only the first drawing of the file is printed. The reference stays good because documents
    // lives until the function returns, and request.document points to the same drawing while the
    // sheets are laid out and written.
    const cad::BuiltinDocument& document = *documents.front();
    // A sheet without one of its maps would mislead whoever reads it.
    for (const auto& problem : document.Maps().Problems()) {
        throw CommandError(problem.EnglishText());
    }
    // The sheet never replaces what it is made from.
    cad::RunInputs inputs;
    inputs.Add(cad::InputRole::Drawing, args.drawing);
    inputs.AddReferenceMaps(document);
    inputs.AddDefinitions(locations.files.pattern, locations.files.combination,
                          locations.files.settings);
    inputs.Add(cad::InputRole::Definitions, TemplatePath(args, locations));
    // This can come only after loading, since it is the loaded drawing that tells which reference
    // maps the output is compared with.
    CheckOutputsAgainstInputs({args.output}, inputs);
    request.document = &document;
    if (!args.scale.empty()) {
        const auto ratio = ParseScale(args.scale);
        request.scale = cad::ScaleRatio{ratio[0], ratio[1]};
        CheckScaleInUnits(*request.scale, document.Units());
    }
    request.title = args.title;
    request.date = Today();

    // The table's samples, drawn as the legend sheet draws its own.
    request.samples = headless::DrawTableSamples(locations.files, document, kTableSampleLength,
                                                 request.layout.textHeight);

    const auto pages = sheet::LayOutSheets(request, series);
    sheet::WriteSheetsPdf(request, pages, args.output);
    return 0;
}

std::function<int()> SetUp(CLI::App& app)
{
    // The options write into the fields of this object when the command line is parsed, after
    // SetUp has returned. The returned function holds a share of it, so the fields are still there
    // at parsing and at the run.
    auto args = std::make_shared<PrintArguments>();
    app.add_option("drawing", args->drawing, "The drawing (.json)")->required();
    app.add_option("--definitions", args->definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    app.add_option("--paper", args->paper, "The paper: A4, A3, A2, A1 or A0")->required();
    auto* portrait = app.add_flag("--portrait", args->portrait, "Upright");
    auto* landscape = app.add_flag("--landscape", args->landscape, "Lying");
    // One call is enough for both directions. The flags need no link to --paper as in
    // AddOutputOptions, since --paper is required here.
    portrait->excludes(landscape);
    app.add_option("--title", args->title, "The title (default: the drawing's name)");
    app.add_option("--extent", args->extent,
                   "XMIN,YMIN,XMAX,YMAX: what to show, drawing units (default: the drawing)");
    app.add_option("--scale", args->scale,
                   "NUM:DEN: the sheet's scale (default: the drawing's), true on paper");
    auto* sheets = app.add_flag("--sheets", args->sheets,
                                "A series of sheets covering the extent, and an index page");
    auto* grid = app.add_option("--sheet-grid", args->sheetGrid,
                                "kokudo: the national base map's level-5000 sheets");
    sheets->excludes(grid);
    app.add_option("--template", args->sheetTemplate,
                   "The sheet template (default: SheetTemplate.ini of the definitions)");
    app.add_option("--out", args->output, "The PDF file to write")->required();
    return [args]() { return RunPrint(*args); };
}

} // namespace

Command PrintCommand()
{
    return Command{"print",
                   "Print the drawing as a finished map sheet (PDF): maps, frame, title block, "
                   "scale bar, north arrow and the kinds used",
                   SetUp};
}

} // namespace quillane::cli
