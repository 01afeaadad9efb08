// Distances, directions, turns and chord points, and the errors raised
// instead of infinities and NaNs.
#include "geometry/M_Calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace quillane::geometry {
namespace {

// The case tables take their angles from this literal and not from Pi(), so an error in Pi()
// cannot stand on both sides of a comparison.
constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PiTest, IsFourTimesArctanOfOne)
{
    // Within four units in the last place: Pi() may be worked out as 4 * atan(1) and need not
    // match the literal bit for bit.
    EXPECT_DOUBLE_EQ(Pi(), kPi);
}

// The direction runs from (x1, y1) to (x2, y2); swapping the points would turn each expected angle
// by half a turn.
struct DirectionCase {
    const char* name;
    double x1, y1, x2, y2;
    double expected;
    // Found by googletest through argument-dependent lookup; without it a failing case would be
    // printed as raw bytes.
    friend void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }
};

class DirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, GivesTheAngleInZeroToTwoPi)
{
    const auto& c = GetParam();
    const double angle = Direction(c.x1, c.y1, c.x2, c.y2);
    // Between 4 and 8 neighbouring doubles lie 8.9e-16 apart, so for the largest angles this
    // tolerance lets through one step of rounding.
    EXPECT_NEAR(angle, c.expected, 1e-15);
    // The range needs checks of its own: a result of -1e-17 would pass the tolerance for an
    // expected 0 and still lie outside the half-open range.
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 2.0 * kPi);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. SteepFirst goes from (2, 3) by (1, sqrt(3)), a slope of sqrt(3), hence kPi / 3. In
// HairBelowPlusX the angle is 1e-17 short of a full turn, far less than the 8.9e-16 between
// doubles there, so the sum is 2 * kPi itself, and the expected answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Quadrants, DirectionTest,
    testing::Values(DirectionCase{"PlusX", 0, 0, 1, 0, 0.0},
                    DirectionCase{"PlusY", 0, 0, 0, 1, kPi / 2},
                    DirectionCase{"MinusX", 0, 0, -1, 0, kPi},
                    DirectionCase{"MinusY", 0, 0, 0, -1, 3 * kPi / 2},
                    DirectionCase{"FirstDiagonal", 0, 0, 1, 1, kPi / 4},
                    DirectionCase{"ThirdDiagonal", 0, 0, -1, -1, 5 * kPi / 4},
                    DirectionCase{"FourthDiagonal", 0, 0, 1, -1, 7 * kPi / 4},
                    DirectionCase{"SecondDiagonal", 0, 0, -1, 1, 3 * kPi / 4},
                    // b > a: the other branch of the arctangent.
                    DirectionCase{"SteepFirst", 2, 3, 3, 3 + std::sqrt(3.0), kPi / 3},
                    DirectionCase{"SteepFourth", 0, 0, 1, -std::sqrt(3.0), 5 * kPi / 3},
                    DirectionCase{"ShallowSecond", 0, 0, -std::sqrt(3.0), 1, 5 * kPi / 6},
                    // Just below +X the quadrant sum rounds to a full turn.
                    DirectionCase{"HairBelowPlusX", 0, 0, 1, -1e-17, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectionTest, ExactAngles)
{
    // Along the axes the quadrant turns are whole quarter turns.
    EXPECT_EQ(Direction(0, 0, 1, 0), 0.0);
    // Equality to the last bit, so the expected value comes from Pi() itself; the literal may
    // differ from it by a few last places.
    EXPECT_EQ(Direction(3, 4, 3, 9), Pi() / 2);
    EXPECT_EQ(Direction(3, 4, -3, 4), Pi());
}

// (px, py) is turned about (cx, cy) by angle, in radians; (x, y) is where it must land.
struct RotateCase {
    const char* name;
    double cx, cy, angle, px, py;
    double x, y;
    friend void PrintTo(const RotateCase& c, std::ostream* os) { *os << c.name; }
};

class RotatePointTest : public testing::TestWithParam<RotateCase> {};

TEST_P(RotatePointTest, TurnsFromPlusXTowardsPlusY)
{
    const auto& c = GetParam();
    double x = 0.0;
    double y = 0.0;
    RotatePoint(c.cx, c.cy, c.angle, c.px, c.py, x, y);
    // Not an exact comparison: cos(kPi / 2) is about 6e-17 in doubles and not 0, so even the
    // quarter turn of (1, 0) misses x = 0 by a hair.
    EXPECT_NEAR(x, c.x, 1e-15);
    EXPECT_NEAR(y, c.y, 1e-15);
}

// HalfAboutOneOne shows the steps: (2, 1) less the centre (1, 1) is (1, 0), half a turn makes it
// (-1, 0), and the centre added back gives (0, 1). CentreStays has a zero offset, so its odd angle
// must not matter.
INSTANTIATE_TEST_SUITE_P(
    Turns, RotatePointTest,
    testing::Values(RotateCase{"QuarterAboutOrigin", 0, 0, kPi / 2, 1, 0, 0, 1},
                    RotateCase{"HalfAboutOneOne", 1, 1, kPi, 2, 1, 0, 1},
                    RotateCase{"BackByMinusQuarter", 0, 0, -kPi / 2, 0, 1, 1, 0},
                    RotateCase{"ZeroKeepsThePoint", 5, 6, 0, 7, 8, 7, 8},
                    RotateCase{"CentreStays", 2, 3, 1.234, 2, 3, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RotatePointTest, OutputsMayBeTheInputs)
{
    double x = 1.0;
    double y = 0.0;
    // The same variables go in and come out. If y were worked out from the x already written,
    // about 0, it would come out as 0 instead of 1.
    RotatePoint(0, 0, kPi / 2, x, y, x, y);
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, 1.0, 1e-15);
}

// (ax, ay) is the anchor and r the distance from it; the line runs from (x1, y1) to (x2, y2), and
// (x, y) is the expected point on it.
struct ChordCase {
    const char* name;
    double ax, ay, r, x1, y1, x2, y2;
    double x, y;
    friend void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }
};

class ChordPointTest : public testing::TestWithParam<ChordCase> {};

TEST_P(ChordPointTest, ChoosesTheCandidateByTheFoot)
{
    const auto& c = GetParam();
    double x = 0.0;
    double y = 0.0;
    ChordPoint(c.ax, c.ay, c.r, c.x1, c.y1, c.x2, c.y2, x, y);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
}

// In FootBeforeMidpoint the anchor lies 3 off the line, so w = sqrt(25 - 9) = 4 and the candidates
// are -2 and 6; the foot at 2 comes before the midpoint 5, which selects 6. FootOnMidpoint has 1
// and 9 to choose from. In AnchorOnStart the segment (3, 4) is 5 long, just r, so the answer is P2
// itself.
INSTANTIATE_TEST_SUITE_P(Candidates, ChordPointTest,
                         testing::Values(
                             // Foot at 2, before the midpoint: 2 + 4.
                             ChordCase{"FootBeforeMidpoint", 2, 3, 5, 0, 0, 10, 0, 6, 0},
                             // Foot at 8, beyond it: 8 - 4.
                             ChordCase{"FootBeyondMidpoint", 8, 3, 5, 0, 0, 10, 0, 4, 0},
                             // On the midpoint itself the farther candidate is taken.
                             ChordCase{"FootOnMidpoint", 5, 3, 5, 0, 0, 10, 0, 9, 0},
                             // The corner of a path: the crossing on the second leg.
                             ChordCase{"Corner", 0, 0, 12, 10, 0, 10, 10, 10, 6.6332495807108},
                             // The anchor on P1: r from P1 towards P2.
                             ChordCase{"AnchorOnStart", 1, 1, 5, 1, 1, 4, 5, 4, 5},
                             // Not clamped to the segment.
                             ChordCase{"BeyondTheSegment", 0, 0, 20, 0, 0, 10, 0, 20, 0},
                             // A line touching the circle: w = 0.
                             ChordCase{"Tangent", 0, 3, 3, -5, 0, 5, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChordPointTest, CornerMatchesTheSquareRoot)
{
    double x = 0.0;
    double y = 0.0;
    // The table's Corner case holds a rounded decimal. Here the root is compared to within four
    // last places: 12 * 12 - 10 * 10 = 44.
    ChordPoint(0, 0, 12, 10, 0, 10, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(y, std::sqrt(44.0));
}

TEST(TurnTest, AlongAVectorIsTheTurnByItsDirection)
{
    // A fixed seed, so that a failing case comes back on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    for (int i = 0; i < 1000; ++i) {
        const double x1 = coordinate(random), y1 = coordinate(random);
        const double x2 = coordinate(random), y2 = coordinate(random);
        const double px = coordinate(random), py = coordinate(random);
        double ax = 0, ay = 0, bx = 0, by = 0;
        // One turn reached by two routes: Along takes it from the vector, RotatePoint from the
        // angle that Direction gives. They round differently, hence the tolerance below.
        Turn::Along(x1, y1, x2, y2).Apply(x1, y1, px, py, ax, ay);
        RotatePoint(x1, y1, Direction(x1, y1, x2, y2), px, py, bx, by);
        EXPECT_NEAR(ax, bx, 1e-12);
        EXPECT_NEAR(ay, by, 1e-12);
    }
}

TEST(TurnTest, AlongTheAxesIsExact)
{
    double x = 0, y = 0;
    // The vector (0, 7) is a quarter turn, which takes (2, 1) to (-1, 2). Going through cos(kPi /
    // 2) would leave a trace of 6e-17, and the exact comparison would fail.
    Turn::Along(3, 3, 3, 10).Apply(0, 0, 2, 1, x, y);
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, 2.0);
    // The square of 1e-300 underflows to 0, so a length from plain squares would vanish here.
    // Opposite() turns back by the same angle: half a turn either way gives (-2, -1), while a
    // further half turn would give (2, 1) again.
    Turn::Along(0, 0, -1e-300, 0).Opposite().Apply(0, 0, 2, 1, x, y);
    EXPECT_EQ(x, -2.0);
    EXPECT_EQ(y, -1.0);
    EXPECT_THROW(Turn::Along(1, 2, 1, 2), ArithmeticError);
}

TEST(DirectionKeyTest, EqualForOneLineAndOrderedLikeTheAngle)
{
    // Exact equality for different lengths: the vectors are (1, 3) and (3, 9), and on the next
    // line (-2, -7) and (-4, -14). The third check keeps the two senses of one line apart.
    EXPECT_EQ(DirectionKey(0, 0, 1, 3), DirectionKey(1, 3, 4, 12));
    EXPECT_EQ(DirectionKey(0, 0, -2, -7), DirectionKey(-2, -7, -6, -21));
    EXPECT_NE(DirectionKey(0, 0, 1, 3), DirectionKey(0, 0, -1, -3));
    // Rising angles through the four quadrants, with 0.7854 and 1.5708 just past an eighth and a
    // quarter turn, where a key put together by cases could jump backwards.
    const double angles[] = {0.0, 0.3, 0.7854, 1.2, 1.5708, 2.5, 3.3, 4.0, 5.0, 6.2};
    for (std::size_t i = 1; i < std::size(angles); ++i) {
        EXPECT_LT(DirectionKey(0, 0, std::cos(angles[i - 1]), std::sin(angles[i - 1])),
                  DirectionKey(0, 0, std::cos(angles[i]), std::sin(angles[i])))
            << angles[i];
    }
}

// Each failure: the operation, the kind of fault and a word of the message.
struct FailureCase {
    const char* name;
    // A plain function pointer: the lambdas of the table convert to it because they capture
    // nothing, and constants such as kNaN need no capture.
    double (*run)();
    ArithmeticFault fault;
    const char* message;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ArithmeticFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ArithmeticFailureTest, RaisesInsteadOfPassingOnNaNOrInfinity)
{
    const auto& c = GetParam();
    try {
        const double value = c.run();
        // Reached only when nothing was thrown; FAIL ends the test here and shows the value that
        // got through.
        FAIL() << "no error, the result was " << value;
    } catch (const ArithmeticError& e) {
        EXPECT_EQ(e.Fault(), c.fault);
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Gives ChordPoint the shape a FailureCase needs, a call that returns a double; y is dropped,
// since only the error matters.
double Chord(double ax, double ay, double r, double x1, double y1, double x2, double y2)
{
    double x = 0.0;
    double y = 0.0;
    ChordPoint(ax, ay, r, x1, y1, x2, y2, x, y);
    return x;
}

double Rotate(double angle, double px, double py)
{
    double x = 0.0;
    double y = 0.0;
    RotatePoint(0, 0, angle, px, py, x, y);
    return x;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ArithmeticFailureTest,
    testing::Values(
        FailureCase{"DirectionOfEqualPoints", [] { return Direction(5, 5, 5, 5); },
                    ArithmeticFault::DivisionByZero,
                    "Direction: division by zero, the points (5, 5)"},
        FailureCase{"DirectionOverflow", [] { return Direction(-1e308, 0, 1e308, 0); },
                    ArithmeticFault::Overflow, "Direction: the result overflows"},
        FailureCase{"DirectionOfNaN", [] { return Direction(0, 0, kNaN, 1); },
                    ArithmeticFault::InvalidOperation, "Direction: an argument is not a finite"},
        FailureCase{"DistanceOverflow", [] { return Distance(0, 0, 1e200, 1e200); },
                    ArithmeticFault::Overflow, "Distance: the result overflows"},
        FailureCase{"DistanceOfInfinity", [] { return Distance(0, 0, kInf, 0); },
                    ArithmeticFault::InvalidOperation, "Distance: an argument is not a finite"},
        FailureCase{"RotateByInfinity", [] { return Rotate(kInf, 1, 0); },
                    ArithmeticFault::InvalidOperation, "RotatePoint: an argument is not a finite"},
        FailureCase{"RotateOverflow", [] { return Rotate(-kPi / 4, 1.7e308, 1.7e308); },
                    ArithmeticFault::Overflow, "RotatePoint: the result overflows"},
        FailureCase{"ChordOutOfReach", [] { return Chord(2, 3, 2, 0, 0, 10, 0); },
                    ArithmeticFault::InvalidOperation, "ChordPoint: square root of a negative"},
        FailureCase{"ChordOnZeroSegment", [] { return Chord(0, 0, 1, 4, 4, 4, 4); },
                    ArithmeticFault::DivisionByZero, "Direction: division by zero"},
        FailureCase{"ChordLengthOverflow", [] { return Chord(0, 0, 1e200, 0, 0, 1, 0); },
                    ArithmeticFault::Overflow, "ChordPoint: the result overflows"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChordPointTest, WritesNothingOnFailure)
{
    double x = 7.0;
    double y = 8.0;
    // The anchor is 3 from the line and r is 2, so no point exists; 7 and 8 are marker values that
    // must survive, which lets a caller keep its old point on an error.
    EXPECT_THROW(ChordPoint(2, 3, 2, 0, 0, 10, 0, x, y), ArithmeticError);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
}

} // namespace
} // namespace quillane::geometry
