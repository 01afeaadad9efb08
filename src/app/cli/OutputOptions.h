// The options of the written files that draw and catalogue share: the PDF's
// paper, the reference system of GIS layers and the unit of DXF files (which
// replay takes too).
#pragma once

#include "cad/output/DrawingOutput.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quillane::cli {

struct OutputArguments {
    std::string paper;
    bool portrait = false;
    bool landscape = false;
    std::string crs;
    std::string dxfUnit;
};

// Adds --dxf-unit mm|m to a command.
void AddDxfUnitOption(CLI::App& app, std::string& dxfUnit);

// The unit --dxf-unit names, none without it. Throws UsageError for another
// unit and with no .dxf among the outputs (it would be passed over).
std::optional<cad::DrawingUnit> ParseDxfUnitOption(const std::string& dxfUnit,
                                                   const std::vector<std::string>& outputs);

// Adds --paper, --portrait, --landscape, --dxf-unit and (with `withCrs`)
// --crs to a command; a command that has a --crs of its own passes false.
void AddOutputOptions(CLI::App& app, OutputArguments& args, bool withCrs = true);

// The options as the writers take them, for the files `outputs`. Throws
// UsageError for a paper that is not A4..A0 or with no .pdf among the
// outputs (it would be passed over), and for a --crs that ParseCrsOption
// refuses, and as ParseDxfUnitOption does.
cad::OutputOptions ParseOutputOptions(const OutputArguments& args,
                                      const std::vector<std::string>& outputs);

} // namespace quillane::cli
