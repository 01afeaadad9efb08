// Reading typed points and the axis order of a reference system.
#include "cad/units/TypedPoint.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace quillane::cad {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<double> Number(std::string_view text)
{
    text = Trim(text);
    // std::from_chars does not accept a leading plus, so it is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The number must use up the whole text, so "12m" and, in fixed format, "1e3" are refused.
    // std::from_chars also reads "inf" and "nan", which the finite check turns away.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The two numbers either side of `separator`.
std::optional<std::pair<double, double>> Pair(std::string_view text, char separator)
{
    // Splits at the first separator; a second one stays in the right half and fails there, so
    // "1,2,3" gives nothing.
    const auto split = text.find(separator);
    if (split == std::string_view::npos) {
        return std::nullopt;
    }
    const auto first = Number(text.substr(0, split));
    const auto second = Number(text.substr(split + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::pair{*first, *second};
}

} // namespace

AxisOrder AxisOrderOf(const maps::MapCrs& crs)
{
    constexpr std::string_view prefix = "EPSG:";
    const std::string_view name = crs.name;
    if (name.substr(0, prefix.size()) != prefix) {
        return AxisOrder::EastNorth;
    }
    int code = 0;
    const std::string_view digits = name.substr(prefix.size());
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return AxisOrder::EastNorth;
    }
    // Both ranges include their ends: "EPSG:6677" is typed north first, while a code outside them,
    // or a name that is not a plain EPSG number, stays east first.
    const bool jgd2011 = code >= 6669 && code <= 6687;
    const bool jgd2000 = code >= 2443 && code <= 2461;
    return jgd2011 || jgd2000 ? AxisOrder::NorthEast : AxisOrder::EastNorth;
}

TypedPoint ParseTypedPoint(std::string_view text, const std::optional<host::HostPoint>& previous,
                           AxisOrder order)
{
    text = Trim(text);
    if (text.empty()) {
        return {std::nullopt, TypedPointProblem::Empty};
    }
    const bool relative = text.front() == '@';
    if (relative) {
        text.remove_prefix(1);
    }
    // The numbers as typed, first axis then second.
    std::optional<std::pair<double, double>> typed;
    // The polar form needs the "@": a plain "5<30" goes to the comma branch and is malformed.
    if (relative && text.find('<') != std::string_view::npos) {
        if (const auto polar = Pair(text, '<')) {
            // The angle is in degrees from the first axis towards the second, so "@10<90" moves 10
            // north in EastNorth order but 10 east in NorthEast.
            const double radians = polar->second * std::numbers::pi / 180.0;
            typed = std::pair{polar->first * std::cos(radians), polar->first * std::sin(radians)};
        }
    } else {
        typed = Pair(text, ',');
    }
    if (!typed) {
        return {std::nullopt, TypedPointProblem::Malformed};
    }
    const auto [first, second] = *typed;
    // X is east and Y north, so "100,200" in NorthEast order becomes X 200, Y 100. Relative
    // offsets are swapped here too, before they are added.
    host::HostPoint point = order == AxisOrder::NorthEast ? host::HostPoint(second, first)
                                                          : host::HostPoint(first, second);
    if (relative) {
        // Checked after the numbers are read, so malformed relative text is reported as malformed
        // even with no previous point.
        if (!previous) {
            return {std::nullopt, TypedPointProblem::NoPreviousPoint};
        }
        point = host::HostPoint(previous->X() + point.X(), previous->Y() + point.Y());
    }
    // Success also carries Empty, so the problem means something only when there is no point.
    return {point, TypedPointProblem::Empty};
}

} // namespace quillane::cad
