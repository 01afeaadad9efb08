// The straight samples of legend kinds, drawn by the same clicks and Enter
// as any legend line: the legend sheet (`catalogue`) draws every kind with
// its name, the map sheet's legend table (`print` and the desktop
// program's printing) the kinds a drawing uses.
#pragma once

#include "cad/look/TextShape.h"
#include "headless/HeadlessRun.h"
#include "headless/SettingsKeeper.h"
#include "headless/LegendPicking.h"
#include "sheet/SheetLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace quillane::headless {

// Sizes on the legend sheet, in paper millimetres at 100 %: a drawing at
// 1:500 has them 500 times as large, one in metres at 1:25000 25 times, so
// the sheet looks the same on paper.
constexpr double kSampleLength = 60.0; // with the legend's magnification
constexpr double kTextHeight = 3.5;    // with the drawing's scale only
// Where the baseline of a name lies below the middle of its letters, and
// how far they reach above and below that middle, in text heights.
constexpr double kBaselineDrop = (cad::kTextAscent - cad::kTextDescent) / 2.0;
constexpr double kTextHalf = (cad::kTextAscent + cad::kTextDescent) / 2.0;

// How far a kind's legend reaches around its line, from a sample drawn
// along the x axis from 0.
struct Reach {
    double left = 0.0; // before the start of the line (0 or more)
    double below = 0.0;
    double above = 0.0;
};

// Draws each kind of `kinds` (list positions) once on a scratch drawing to
// see how much room it takes.
std::vector<Reach> MeasureKinds(const tool::ProgramFiles& files, const ToolSettings& settings,
                                double length, const std::vector<int>& kinds);

// Where each row goes: the names in one column (none without names), the
// samples to the right of the widest as the readers draw it
// (cad/look/TextShape.h), one text height apart; rows downwards from y = 0,
// each as tall as its legend or its name, whichever is taller.
struct SampleRows {
    double sampleX = 0.0;
    std::vector<double> rowY; // of each sample's line
};
SampleRows LayOutSamples(const std::vector<std::string>& names, const std::vector<Reach>& reaches,
                         double height, bool namesColumn);

// Draws each row: the sample legend line of kind `kinds[i]` as a user would
// pick it, and, with `withNames`, the kind's name beside it on the
// legend's layer.
void DrawSamples(HeadlessRun& run, const std::vector<int>& kinds,
                 const std::vector<std::string>& names, const SampleRows& layout, double length,
                 double height, bool withNames);

// The kinds the legend lines of `document` are of, as list positions of
// `entries` in the list's order: only those, each once.
std::vector<int> KindsUsed(const cad::BuiltinDocument& document,
                           const std::vector<std::string>& entries);

// The map sheet's legend table: a straight sample `length` long of each
// kind that `document` uses, at 100 % on a drawing of paper millimetres,
// rows `textHeight` apart. The user's settings are left as they were.
sheet::KindSamples DrawTableSamples(const tool::ProgramFiles& files,
                                    const cad::BuiltinDocument& document, double length,
                                    double textHeight);

} // namespace quillane::headless
