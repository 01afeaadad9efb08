// The options of the written files that draw and catalogue share: the PDF's
// paper and the reference system of GIS layers.
#pragma once

#include "cad/DrawingOutput.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace quillane::cli {

struct OutputArguments {
    std::string paper;
    bool portrait = false;
    bool landscape = false;
    std::string crs;
};

// Adds --paper, --portrait, --landscape and (with `withCrs`) --crs to a
// command; a command that has a --crs of its own passes false.
void AddOutputOptions(CLI::App& app, OutputArguments& args, bool withCrs = true);

// The options as the writers take them, for the files `outputs`. Throws
// UsageError for a paper that is not A4..A0 or with no .pdf among the
// outputs (it would be passed over), and for a --crs that ParseCrsOption
// refuses.
cad::OutputOptions ParseOutputOptions(const OutputArguments& args,
                                      const std::vector<std::string>& outputs);

} // namespace quillane::cli
