// Typed points in both axis orders, and the systems written northing first.
#include "cad/units/TypedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

namespace quillane::cad {
namespace {

// Reads typed coordinates as the two axis orders understand them and compares them with known
// points. Each row gives a text, an order and whether there is a previous point; the parameterized
// test hands these to ParseTypedPoint and expects either a point or a reason for refusal. Relative
// and polar rows start from the one shared previous point. A separate test checks which reference
// system names make AxisOrderOf choose northing first.
struct TypedRow {
    const char* name;
    const char* text;
    AxisOrder order;
    bool hasPrevious;
    std::optional<host::HostPoint> point; // none: refused with `problem`
    // Compared only where point is none. Rows that expect a point carry TP::Empty here just to
    // fill the field.
    TypedPointProblem problem;
};

// gtest finds this when it prints a failing row; without it the parameter would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const TypedRow& row)
{
    return out << row.name;
}

constexpr auto EN = AxisOrder::EastNorth;
// The first number typed is added to Y and the second to X: "@5,-3" from (100, 200) gives X 100 -
// 3 = 97 and Y 200 + 5 = 205.
constexpr auto NE = AxisOrder::NorthEast;
using P = host::HostPoint;
using TP = TypedPointProblem;

// The previous point of every row that has one.
const host::HostPoint kPrevious{100, 200};

class TypedPoints : public testing::TestWithParam<TypedRow> {};

TEST_P(TypedPoints, ReadAsTheUserMeansThem)
{
    const TypedRow& row = GetParam();
    const auto previous = row.hasPrevious ? std::optional(kPrevious) : std::nullopt;
    const TypedPoint typed = ParseTypedPoint(row.text, previous, row.order);
    // Stops on a mismatch, so the lines below never dereference an empty point.
    ASSERT_EQ(typed.point.has_value(), row.point.has_value());
    if (!row.point) {
        EXPECT_EQ(typed.problem, row.problem);
        return;
    }
    // A small tolerance, because polar input goes through sine and cosine, which can be off in the
    // last digits.
    EXPECT_NEAR(typed.point->X(), row.point->X(), 1e-9);
    EXPECT_NEAR(typed.point->Y(), row.point->Y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypedPoints,
    testing::Values(
        TypedRow{"AbsoluteEastNorth", "10,20", EN, false, P{10, 20}, TP::Empty},
        TypedRow{"AbsoluteNorthFirst", "-37900.5,-11950", NE, false, P{-11950, -37900.5},
                 TP::Empty},
        TypedRow{"BlanksAndSigns", "  +1.5 , -2 ", EN, false, P{1.5, -2}, TP::Empty},
        TypedRow{"RelativeEastNorth", "@5,-3", EN, true, P{105, 197}, TP::Empty},
        TypedRow{"RelativeNorthFirst", "@5,-3", NE, true, P{97, 205}, TP::Empty},
        // 90 degrees: north in CAD's counter-clockwise angle from east.
        TypedRow{"PolarFromEast", "@10<90", EN, true, P{100, 210}, TP::Empty},
        TypedRow{"PolarFromEastBackwards", "@10<180", EN, true, P{90, 200}, TP::Empty},
        // 90 degrees: east in the surveyor's direction angle from north.
        TypedRow{"PolarDirectionAngle", "@10<90", NE, true, P{110, 200}, TP::Empty},
        TypedRow{"PolarDirectionAngleNorth", "@10<0", NE, true, P{100, 210}, TP::Empty},
        TypedRow{"RelativeWithoutAPoint", "@5,5", EN, false, std::nullopt, TP::NoPreviousPoint},
        TypedRow{"PolarWithoutAPoint", "@5<30", NE, false, std::nullopt, TP::NoPreviousPoint},
        TypedRow{"Empty", "   ", EN, true, std::nullopt, TP::Empty},
        TypedRow{"OneNumber", "10", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"ThreeNumbers", "1,2,3", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"Letters", "1,a", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"PolarAbsolute", "10<30", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"Exponent", "1e3,2", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"Infinite", "inf,2", EN, true, std::nullopt, TP::Malformed},
        TypedRow{"EmptyHalf", "@,5", EN, true, std::nullopt, TP::Malformed}),
    [](const testing::TestParamInfo<TypedRow>& info) { return std::string(info.param.name); });

TEST(TypedPoints, PlaneRectangularSystemsAreNorthingFirst)
{
    const auto order = [](const char* name) {
        maps::MapCrs crs;
        crs.name = name;
        return AxisOrderOf(crs);
    };
    // Both ends of the runs 6669 to 6687 and 2443 to 2461, with one number from inside the first.
    for (const char* name : {"EPSG:6669", "EPSG:6677", "EPSG:6687", "EPSG:2443", "EPSG:2461"}) {
        EXPECT_EQ(order(name), NE) << name;
    }
    // The numbers just outside those runs, then names that merely contain a matching number: a
    // digit or letter too many, or another authority. An empty name gives east first.
    for (const char* name : {"", "EPSG:6668", "EPSG:6688", "EPSG:2442", "EPSG:2462", "EPSG:3857",
                             "EPSG:66770", "EPSG:6677x", "IGNF:6677"}) {
        EXPECT_EQ(order(name), EN) << name;
    }
}

} // namespace
} // namespace quillane::cad
