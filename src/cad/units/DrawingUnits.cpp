// Drawing units: names, sizes, and the scale the host reports in each.
#include "cad/units/DrawingUnits.h"

#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace quillane::cad {

namespace {

struct UnitRow {
    DrawingUnit unit;
    std::string_view name;
    std::string_view caption;
    // Millimetres per unit as a fraction, so that the reported scale is exact.
    std::int64_t millimetres;
    std::int64_t per;
};

constexpr std::array<UnitRow, 3> kUnits{{
    {DrawingUnit::Millimetre, "mm", "ミリメートル", 1, 1},
    {DrawingUnit::Metre, "m", "メートル", 1000, 1},
    {DrawingUnit::Foot, "ft", "フィート", 1524, 5}, // 304.8 mm
}};

const UnitRow& RowOf(DrawingUnit unit)
{
    for (const auto& row : kUnits) {
        if (row.unit == unit) {
            return row;
        }
    }
    return kUnits.front();
}

} // namespace

std::string_view UnitName(DrawingUnit unit)
{
    return RowOf(unit).name;
}

std::optional<DrawingUnit> ParseUnitName(std::string_view name)
{
    for (const auto& row : kUnits) {
        if (row.name == name) {
            return row.unit;
        }
    }
    return std::nullopt;
}

std::string_view UnitCaption(DrawingUnit unit)
{
    return RowOf(unit).caption;
}

double MillimetresPerUnit(DrawingUnit unit)
{
    const auto& row = RowOf(unit);
    return static_cast<double>(row.millimetres) / static_cast<double>(row.per);
}

std::optional<DrawingUnit> UnitOfLinearUnit(double metresPerUnit)
{
    if (!std::isfinite(metresPerUnit) || metresPerUnit <= 0.0) {
        return std::nullopt;
    }
    // Close enough that the US survey foot (0.3048006 m) counts as a foot:
    // two parts in a million make no difference to a legend's size.
    for (const auto& row : kUnits) {
        const double metres = MillimetresPerUnit(row.unit) / 1000.0;
        if (std::abs(metresPerUnit - metres) <= 1e-5 * metres) {
            return row.unit;
        }
    }
    return std::nullopt;
}

std::optional<DrawingUnit> UnitOfCrs(const maps::MapCrs& crs)
{
    if (crs.Empty() || crs.geographic) {
        return std::nullopt;
    }
    return UnitOfLinearUnit(crs.metresPerUnit);
}

std::optional<ScaleRatio> ReportedScale(ScaleRatio scale, DrawingUnit unit)
{
    if (scale.numerator <= 0 || scale.denominator <= 0) {
        return std::nullopt;
    }
    const auto& row = RowOf(unit);
    if (row.millimetres == 1 && row.per == 1) {
        return scale;
    }
    // paper mm : units = numerator : denominator / mm-per-unit.
    std::int64_t numerator = std::int64_t{scale.numerator} * row.millimetres;
    std::int64_t denominator = std::int64_t{scale.denominator} * row.per;
    const std::int64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (numerator > kMax || denominator > kMax) {
        return std::nullopt;
    }
    return ScaleRatio{static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
}

double PaperMillimetresPerUnit(ScaleRatio scale, DrawingUnit unit)
{
    return MillimetresPerUnit(unit) * static_cast<double>(scale.numerator) /
           static_cast<double>(scale.denominator);
}

} // namespace quillane::cad
