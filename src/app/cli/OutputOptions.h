// The options of the written files that draw and catalogue share: the PDF's
// paper and the reference system of GIS layers.
#pragma once

#include "cad/DrawingOutput.h"

#include <CLI/CLI.hpp>

#include <string>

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

// The options as the writers take them. Throws UsageError for a paper that
// is not A4..A0, and for a --crs that ParseCrsOption refuses.
cad::OutputOptions ParseOutputOptions(const OutputArguments& args);

} // namespace quillane::cli
