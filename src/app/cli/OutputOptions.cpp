/*
 * Registers the shared output options on a command and turns what the user typed into the options
 * the drawing writers take. Registration binds the options to strings and flags of the caller, so
 * these have to live until the command line is parsed. Parsing comes afterwards and needs the list
 * of outputs too, because a paper without a .pdf or a DXF unit without a .dxf is refused instead
 * of ignored. An empty string stands for an option that was not given.
 */
#include "app/cli/OutputOptions.h"

#include "app/cli/Commands.h"
#include "app/cli/MapUnits.h"
#include "cad/output/DrawingOutput.h"

#include <algorithm>


namespace quillane::cli {

void AddOutputOptions(CLI::App& app, OutputArguments& args, bool withCrs)
{
    auto* paper = app.add_option("--paper", args.paper,
                   "With a .pdf output: the paper, A4, A3, A2, A1 or A0 (default: the "
                   "drawing's size at its scale)");
    auto* portrait = app.add_flag("--portrait", args.portrait, "With --paper: upright");
    auto* landscape = app.add_flag("--landscape", args.landscape, "With --paper: lying");
    portrait->excludes(landscape);
    // Without a paper the page is the drawing's own size, which has no
    // orientation to choose.
    portrait->needs(paper);
    landscape->needs(paper);
    if (withCrs) {
        app.add_option("--crs", args.crs, "EPSG:N: the reference system that GIS outputs state");
    }
    AddDxfUnitOption(app, args.dxfUnit);
}

void AddDxfUnitOption(CLI::App& app, std::string& dxfUnit)
{
    app.add_option("--dxf-unit", dxfUnit,
                   "With a .dxf output: its coordinates in mm or m (default: the drawing's "
                   "unit); a drawing in metres in mm has them times 1000, for a CAD that "
                   "reads DXF in millimetres");
}

std::optional<cad::DrawingUnit> ParseDxfUnitOption(const std::string& dxfUnit,
                                                   const std::vector<std::string>& outputs)
{
    if (dxfUnit.empty()) {
        return std::nullopt;
    }
    const auto unit = cad::ParseUnitName(dxfUnit);
    // Feet are a unit of drawings but not one this option takes, so they are refused with the same
    // message as a name that is no unit.
    if (!unit || *unit == cad::DrawingUnit::Foot) {
        throw UsageError("--dxf-unit " + dxfUnit + ": the unit is mm or m");
    }
    // none_of is true for an empty list as well, so --dxf-unit without a single --out is refused
    // here too.
    if (std::none_of(outputs.begin(), outputs.end(), [](const std::string& output) {
            return cad::FormatOfPath(output) == cad::OutputFormat::Dxf;
        })) {
        throw UsageError("--dxf-unit " + dxfUnit + " is for a .dxf output, and there is none");
    }
    return unit;
}

cad::OutputOptions ParseOutputOptions(const OutputArguments& args,
                                      const std::vector<std::string>& outputs)
{
    cad::OutputOptions options;
    if (!args.paper.empty()) {
        options.page.paper = cad::ParsePaperSize(args.paper);
        if (!options.page.paper) {
            throw UsageError("--paper " + args.paper + ": the paper is A4, A3, A2, A1 or A0");
        }
        if (std::none_of(outputs.begin(), outputs.end(), [](const std::string& output) {
                return cad::FormatOfPath(output) == cad::OutputFormat::Pdf;
            })) {
            throw UsageError("--paper " + args.paper + " is for a .pdf output, and there is none");
        }
    }
    // The command line refuses both flags together, so the order of these tests decides nothing;
    // with neither, the orientation keeps its default.
    if (args.portrait) {
        options.page.orientation = cad::PaperOrientation::Portrait;
    } else if (args.landscape) {
        options.page.orientation = cad::PaperOrientation::Landscape;
    }
    if (!args.crs.empty()) {
        options.crs = ParseCrsOption(args.crs);
    }
    options.dxfUnit = ParseDxfUnitOption(args.dxfUnit, outputs);
    return options;
}

} // namespace quillane::cli
