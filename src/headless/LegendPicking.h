// Drawing a legend line headless, through the same path as a user: the
// window loaded, its options set, Start pressed, each point clicked in the
// drawing and Enter pressed. What the commands and the map sheet's legend
// table share; failures are std::runtime_error with the line's source.
#pragma once

#include "base/Message.h"
#include "cad/units/DrawingUnits.h"
#include "headless/HeadlessRun.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillane::headless {

struct ToolSettings {
    std::int32_t scaleNumerator = 1;
    std::int32_t scaleDenominator = 1;
    cad::DrawingUnit units = cad::DrawingUnit::Millimetre;
    std::optional<int> curveType;
    std::optional<int> magnification;
};

// Opens the drawing and loads the window; `choose` then selects the kind
// (it may throw); sets the curve type and magnification and presses Start.
void StartTool(HeadlessRun& run, const ToolSettings& settings,
               const std::function<void(tool::F_Main&)>& choose = {});

// Clicks each point in the active drawing and presses Enter. `source`
// names the line in messages ("legend kind 水源かん養保安林", "a.txt").
void PickLine(HeadlessRun& run, const std::vector<std::array<double, 2>>& points,
              const std::string& source);

// "1 accepted point", "3 accepted points".
Message AcceptedPointsMessage(std::size_t count);

} // namespace quillane::headless
