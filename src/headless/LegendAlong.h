// A legend composed along a line that some other program draws: the same
// clicks and Enter as any legend line on a scratch drawing of the built-in
// host, handed back as plain shapes for a painter (the QGIS symbol layer
// paints them with its render context). Nothing of the user's is written:
// the scratch window's settings file is one that cannot be made.
#pragma once

#include "tool/ProgramFiles.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace quillane::host {
class HostPrimitive;
}

namespace quillane::headless {

class HeadlessRun;

// One stroke of a legend: the points it passes through in drawing units, a
// closed ring when `closed`; `style2` is the line type code
// (cad/look/LineStyle.h) and `part` the host::LegendPart it draws.
struct LegendStroke {
    std::vector<std::array<double, 2>> points;
    bool closed = false;
    std::int32_t style2 = 0;
    std::uint8_t part = 0;
};

struct LegendOptions {
    std::string kind;        // a name of the kinds' list
    int curveType = 0;       // optPolyLineType
    int magnification = 100; // txtMag, percent
    // The scratch drawing's scale: sizes are paper millimetres times
    // denominator / numerator, in drawing millimetres.
    std::int32_t scaleNumerator = 1;
    std::int32_t scaleDenominator = 1;
};

// Composes legends one after another. Keeps a started tool per option set
// (curve, magnification, scale), so that a line costs its own drawing
// only. Not for two threads at once.
class LegendComposer {
public:
    explicit LegendComposer(tool::ProgramFiles files);
    ~LegendComposer();
    LegendComposer(const LegendComposer&) = delete;
    LegendComposer& operator=(const LegendComposer&) = delete;

    // The kinds' names in list order.
    const std::vector<std::string>& Kinds();

    // The legend of `options.kind` along `points` (drawing millimetres);
    // throws std::runtime_error naming what was wrong (an unknown kind, a
    // fault of the definitions, fewer than two usable points).
    std::vector<LegendStroke> Compose(const std::vector<std::array<double, 2>>& points,
                                      const LegendOptions& options);

private:
    HeadlessRun& RunFor(const LegendOptions& options);

    tool::ProgramFiles files_;
    std::map<std::tuple<int, int, std::int32_t, std::int32_t>, std::unique_ptr<HeadlessRun>> runs_;
};

// Every leaf of `primitive` as strokes (texts have none).
std::vector<LegendStroke> LegendStrokesOf(const host::HostPrimitive& primitive);

// The definition files of `files` with a settings file that cannot be
// made, so that a scratch run leaves the user's settings alone.
tool::ProgramFiles ScratchFiles(tool::ProgramFiles files);

} // namespace quillane::headless
