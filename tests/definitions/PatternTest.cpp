// clsPattern: patterns of the pattern file made into scaled host primitives.
#include "definitions/clsPattern.h"

#include "FakeHost.h"
#include "TestFiles.h"
#include "definitions/DefinitionError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <stdexcept>

namespace quillane::definitions {
namespace {

using ::testing::ElementsAre;
using testing::FakeArc;
using testing::FakeCircle;
using testing::FakeFactory;
using testing::FakeLine;
using testing::FakeMark;
using testing::FakePolyline;
using ::testing::HasSubstr;

using Primitives = std::vector<std::shared_ptr<host::HostPrimitive>>;

// The cast is unchecked, so the caller must pass a primitive that really is a polyline; with
// another kind the behaviour is undefined. Points come back as plain pairs so that ElementsAre can
// compare order and count in one go, and it compares the doubles exactly.
std::vector<std::pair<double, double>> PointsOf(const host::HostPrimitive& primitive)
{
    std::vector<std::pair<double, double>> points;
    for (const auto& p : static_cast<const FakePolyline&>(primitive).curve.Points()) {
        points.emplace_back(p.X(), p.Y());
    }
    return points;
}

// The message of the DefinitionError that reading pattern `name` raises.
std::string RefusalOf(clsPattern& pattern, std::string_view name, Primitives& prims)
{
    // Only DefinitionError is turned into text. Another exception type leaves the function and
    // fails the test as an uncaught exception instead of being compared as a message.
    try {
        pattern.GetPattern(name, prims);
    } catch (const DefinitionError& e) {
        return e.what();
    }
    // A fixed text that matches no expected message, so a pattern that is wrongly accepted shows
    // up as a plain mismatch in the caller's comparison.
    return "no DefinitionError";
}

class PatternFile : public ::testing::Test {
protected:
    // A pattern file of the given text, read with the given scale terms.
    clsPattern& Load(std::string_view utf8, double dMag = 1.0, double dScale = 1.0)
    {
        // The file is on disk before the path is set, so it is found whenever the pattern object
        // reads it. With the default terms the factor is 1 × 1 / 100 = 0.01, which is why "W1=400"
        // is expected as 4.0 in many tests below.
        testing::WriteBytes(path_, testing::Cp932(utf8));
        pattern_.SetPatternFilePath(path_);
        pattern_.SetdMag(dMag);
        pattern_.SetdScale(dScale);
        return pattern_;
    }

    // Declaration order matters: path_ is built from folder_, and pattern_ is constructed with
    // factory_, so each must come after the member it uses. Destruction runs in reverse, so
    // pattern_ goes before the factory.
    testing::TempFolder folder_;
    std::string path_ = folder_.File("Pattern.ini");
    FakeFactory factory_;
    clsPattern pattern_{factory_};
    Primitives prims_;
};

// Four entries give three primitives, since "W" goes into the return value and not into the list.
TEST_F(PatternFile, WidthAndPrimitivesInEntryOrder)
{
    Load("[三角]\nW1=400\nP1=0 0 100 100\nP2=0 0 -100 50\nC1=0 0 50\n");
    EXPECT_DOUBLE_EQ(pattern_.GetPattern("三角", prims_), 4.0);
    ASSERT_EQ(prims_.size(), 3u);
    EXPECT_THAT(PointsOf(*prims_[0]), ElementsAre(std::pair(0.0, 0.0), std::pair(1.0, 1.0)));
    EXPECT_THAT(PointsOf(*prims_[1]), ElementsAre(std::pair(0.0, 0.0), std::pair(-1.0, 0.5)));
    const auto& circle = static_cast<const FakeCircle&>(*prims_[2]);
    EXPECT_EQ(circle.Kind(), host::PrimitiveKind::Circle);
    EXPECT_EQ(circle.center, host::HostPoint(0, 0));
    EXPECT_DOUBLE_EQ(circle.radius, 0.5);
    // The primitives come without layer or style; the combination sets them.
    EXPECT_EQ(testing::AttributeLogOf(*prims_[2]), "");
}

TEST_F(PatternFile, EveryKindTakesItsFieldsTimesTheScaleFactor)
{
    // f = 1.5 × 2 / 100 = 0.03.
    Load("[k]\nP1=100 200 300 400\nL1=100 200 300 400\nA1=1 2 3 4 5 6 7\nR1=10 20 30\n", 1.5, 2.0);
    pattern_.GetPattern("k", prims_);
    ASSERT_EQ(prims_.size(), 4u);

    const auto& polyline = static_cast<const FakePolyline&>(*prims_[0]);
    EXPECT_EQ(polyline.curveType, 0);
    EXPECT_EQ(polyline.builds, 1);
    // The pairs are compared exactly, so the expected values are written as the same products the
    // code forms. 1.5 × 2 is exactly 3, and 3 / 100 rounds to the same double as the literal 0.03.
    EXPECT_THAT(PointsOf(polyline),
                ElementsAre(std::pair(100 * 0.03, 200 * 0.03), std::pair(300 * 0.03, 400 * 0.03)));

    const auto& line = static_cast<const FakeLine&>(*prims_[1]);
    EXPECT_EQ(line.start, host::HostPoint(100 * 0.03, 200 * 0.03));
    EXPECT_EQ(line.end, host::HostPoint(300 * 0.03, 400 * 0.03));

    // The arc's radius is its seventh field and is not derived from the points: from centre (1, 2)
    // to start (3, 4) is about 2.83, not 7.
    const auto& arc = static_cast<const FakeArc&>(*prims_[2]);
    EXPECT_EQ(arc.center, host::HostPoint(1 * 0.03, 2 * 0.03));
    EXPECT_EQ(arc.start, host::HostPoint(3 * 0.03, 4 * 0.03));
    EXPECT_EQ(arc.end, host::HostPoint(5 * 0.03, 6 * 0.03));
    EXPECT_DOUBLE_EQ(arc.radius, 7 * 0.03);

    const auto& mark = static_cast<const FakeMark&>(*prims_[3]);
    // An "R" entry gives only position and size; the kind stays 0 and the text empty.
    EXPECT_EQ(mark.placed, 1);
    EXPECT_EQ(mark.kind, 0);
    EXPECT_EQ(mark.position, host::HostPoint(10 * 0.03, 20 * 0.03));
    EXPECT_DOUBLE_EQ(mark.size, 30 * 0.03);
    EXPECT_EQ(mark.text, "");
}

TEST_F(PatternFile, ScaleFactorIsMultipliedBeforeItIsDivided)
{
    // 0.1 × 3 / 100 and 0.1 × (3 / 100) differ in the last bit.
    Load("[k]\nW=1\nL=1 0 0 0\n", 0.1, 3.0);
    const double f = 0.1 * 3.0 / 100.0;
    // EXPECT_EQ is deliberate here, as EXPECT_DOUBLE_EQ accepts a few units in the last place and
    // would hide the very difference being tested. The keys "W" and "L" also show that a kind
    // letter needs no number after it.
    EXPECT_EQ(pattern_.GetPattern("k", prims_), 1 * f);
    EXPECT_EQ(static_cast<const FakeLine&>(*prims_[0]).start.X(), 1 * f);
}

// Several skipped entries would be refused if they counted: "p1" has an odd number of fields for a
// polyline and "c" has too few for a circle. Reading without an exception therefore shows that
// they are passed over before their fields are looked at.
TEST_F(PatternFile, OnlyUpperCaseKindLettersCount)
{
    Load("[k]\np1=1 2 3 4 5\nX1=1\nw=900\nc=1\nL1=0 0 1 1\n");
    EXPECT_EQ(pattern_.GetPattern("k", prims_), 0.0);
    ASSERT_EQ(prims_.size(), 1u);
    EXPECT_EQ(prims_[0]->Kind(), host::PrimitiveKind::Line);
}

TEST_F(PatternFile, TheLastWidthEntryCounts)
{
    Load("[k]\nW1=100\nL1=0 0 1 1\nW2=250.7\n");
    // The width is cut to a whole number before scaling: 250.7 becomes 250, and 250 × 0.01 is 2.5.
    EXPECT_DOUBLE_EQ(pattern_.GetPattern("k", prims_), 2.5);
    EXPECT_EQ(prims_.size(), 1u);
}

// Surplus fields are neither counted against the entry nor parsed, so "junk" as a circle's fourth
// field raises nothing. A polyline has no such surplus, as it takes however many pairs there are.
TEST_F(PatternFile, FieldsAfterThoseOfTheKindAreNotRead)
{
    Load("[k]\nL1=1 2 3 4 5\nL2=1 2 3 4\nC1=1 2 3 junk\n");
    pattern_.GetPattern("k", prims_);
    ASSERT_EQ(prims_.size(), 3u);
    const auto& a = static_cast<const FakeLine&>(*prims_[0]);
    const auto& b = static_cast<const FakeLine&>(*prims_[1]);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
}

// Zero fields is an even number, so it passes the rule that a polyline takes pairs. The kinds with
// a fixed field count refuse an empty value, as the "EmptyMark" row shows.
TEST_F(PatternFile, EmptyPolylineIsStillMade)
{
    Load("[k]\nP1=\n");
    pattern_.GetPattern("k", prims_);
    ASSERT_EQ(prims_.size(), 1u);
    const auto& polyline = static_cast<const FakePolyline&>(*prims_[0]);
    EXPECT_EQ(polyline.builds, 1);
    EXPECT_EQ(polyline.curve.Count(), 0);
}

TEST_F(PatternFile, NumberNotations)
{
    // A scale of 100 × 1 / 100 = 1 makes the numbers come out as written.
    Load("[k]\nP1=+1.5 -2 .5 3. -0.25 +7\n", 100.0, 1.0);
    pattern_.GetPattern("k", prims_);
    EXPECT_THAT(PointsOf(*prims_[0]),
                ElementsAre(std::pair(1.5, -2.0), std::pair(0.5, 3.0), std::pair(-0.25, 7.0)));

    // Too small for a double, not too large: a length of 0.
    prims_.clear();
    // This is 1e-401, far below the smallest double (about 4.9e-324). The negative one may come
    // out as minus zero, which compares equal to 0.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    Load("[k]\nC1=-" + tiny + " " + tiny + " 5\n", 100.0, 1.0);
    pattern_.GetPattern("k", prims_);
    ASSERT_EQ(prims_.size(), 1u);
    const auto& circle = static_cast<const FakeCircle&>(*prims_[0]);
    EXPECT_EQ(circle.center, host::HostPoint(0, 0));
    EXPECT_DOUBLE_EQ(circle.radius, 5.0);
}

// The width is judged as written: 400 is positive and accepted, though it scales to 0. The circle
// is likewise still made, with no size.
TEST_F(PatternFile, ScaleNeverSetGivesZeroLengths)
{
    testing::WriteBytes(path_, "[k]\nW=400\nC=10 20 30\n");
    pattern_.SetPatternFilePath(path_);
    EXPECT_EQ(pattern_.GetPattern("k", prims_), 0.0);
    const auto& circle = static_cast<const FakeCircle&>(*prims_[0]);
    EXPECT_EQ(circle.center, host::HostPoint(0, 0));
    EXPECT_EQ(circle.radius, 0.0);
}

// A missing name and a missing file end alike, with width 0 and no exception. The factory count
// shows that no primitive was made and then dropped.
TEST_F(PatternFile, UnknownPatternOrFileGivesNothing)
{
    Load("[k]\nW=400\nL=0 0 1 1\n");
    EXPECT_EQ(pattern_.GetPattern("other", prims_), 0.0);
    pattern_.SetPatternFilePath(folder_.File("None.ini"));
    EXPECT_EQ(pattern_.GetPattern("k", prims_), 0.0);
    EXPECT_TRUE(prims_.empty());
    EXPECT_EQ(factory_.made, 0);
}

TEST_F(PatternFile, AppendsToWhatTheListHolds)
{
    Load("[k]\nL=0 0 1 1\n");
    pattern_.GetPattern("k", prims_);
    pattern_.GetPattern("k", prims_);
    ASSERT_EQ(prims_.size(), 2u);
    // This compares the shared pointers, so a second reading must make new objects and not hand
    // out the first ones again.
    EXPECT_NE(prims_[0], prims_[1]);
}

// Sections without entries count as patterns too. Item counts from 1, so 0 and Count() + 1 are the
// nearest values outside its range.
TEST_F(PatternFile, CountAndItemInFileOrder)
{
    Load("[丸]\nW=1\n[三角]\n[四角]\n");
    ASSERT_EQ(pattern_.Count(), 3);
    EXPECT_EQ(pattern_.Item(1), "丸");
    EXPECT_EQ(pattern_.Item(3), "四角");
    EXPECT_THROW(pattern_.Item(0), std::out_of_range);
    EXPECT_THROW(pattern_.Item(4), std::out_of_range);

    // Setting the path again reads the names again.
    Load("[one]\n");
    EXPECT_EQ(pattern_.Count(), 1);
    EXPECT_EQ(pattern_.Item(1), "one");
}

// The entry is placed into a fixed file by the test body, and the message must match in full,
// including the line number.
struct BadCase {
    const char* name;
    const char* entry;
    const char* message;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadPattern : public PatternFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadPattern, IsRefusedNamingWhereAndWhy)
{
    Load(std::string("; patterns\n[三角]\nW=300\nL0=0 0 1 1\n") + GetParam().entry +
         "\nC9=0 0 1\n");
    prims_.push_back(nullptr); // what the list held before stays alone
    EXPECT_EQ(RefusalOf(pattern_, "三角", prims_), GetParam().message);
    EXPECT_EQ(prims_.size(), 1u);
}

// Fields are split at each single space, so "0  0 1 1" has five fields with the second empty,
// while a tab separates nothing and "0\t0 1" has two. Messages quote values as written, -70 and
// not the scaled -0.7. The bad "W2" rows are refused because they come after the valid "W" and are
// thus the width in force.
const BadCase kBadCases[] = {
    {"OddPolyline", "P1=5 0 1 1 2", "Pattern.ini:5 [三角] P1: 5 fields, a polyline takes pairs"},
    {"ShortLine", "L1=0 0 1", "Pattern.ini:5 [三角] L1: 3 fields, a line takes 4"},
    {"ShortCircle", "C1=0 0", "Pattern.ini:5 [三角] C1: 2 fields, a circle takes 3"},
    {"ShortArc", "A1=1 2 3 4 5 6", "Pattern.ini:5 [三角] A1: 6 fields, an arc takes 7"},
    {"EmptyMark", "R1=", "Pattern.ini:5 [三角] R1: 0 fields, a mark takes 3"},
    {"OneField", "C1=4", "Pattern.ini:5 [三角] C1: 1 field, a circle takes 3"},
    {"EmptyField", "L1=0  0 1 1",
     "Pattern.ini:5 [三角] L1: field 2 of 5 is empty (two spaces in a row)"},
    {"EmptyPolylineField", "P1=0 0  1 1 1",
     "Pattern.ini:5 [三角] P1: field 3 of 6 is empty (two spaces in a row)"},
    {"Word", "C1=0 x 1", "Pattern.ini:5 [三角] C1: field 2 of 3 \"x\" is not a number"},
    {"ExponentWithoutDigits", "C1=0 1e 1",
     "Pattern.ini:5 [三角] C1: field 2 of 3 \"1e\" is not a number"},
    {"ExponentOfAPoint", "C1=0 .e3 1",
     "Pattern.ini:5 [三角] C1: field 2 of 3 \".e3\" is not a number"},
    {"HugeExponent", "C1=0 1e400 1",
     "Pattern.ini:5 [三角] C1: field 2 of 3 \"1e400\" is out of range"},
    {"Infinity", "R1=inf 0 1", "Pattern.ini:5 [三角] R1: field 1 of 3 \"inf\" is not a number"},
    {"Comma", "R1=0,5 0 1", "Pattern.ini:5 [三角] R1: field 1 of 3 \"0,5\" is not a number"},
    {"TwoPoints", "R1=1.2.3 0 1",
     "Pattern.ini:5 [三角] R1: field 1 of 3 \"1.2.3\" is not a number"},
    {"SignOnly", "R1=- 0 1", "Pattern.ini:5 [三角] R1: field 1 of 3 \"-\" is not a number"},
    {"Tab", "R1=0\t0 1", "Pattern.ini:5 [三角] R1: 2 fields, a mark takes 3"},
    {"FullWidthDigit", "R1=１ 0 1", "Pattern.ini:5 [三角] R1: field 1 of 3 \"１\" is not a number"},
    {"WidthWord", "W2=wide", "Pattern.ini:5 [三角] W2: \"wide\" is not a whole number"},
    {"WidthEmpty", "W2=", "Pattern.ini:5 [三角] W2: \"\" is not a whole number"},
    {"WidthZero", "W2=0",
     "Pattern.ini:5 [三角] W2: a width of 0; a pattern's width must be a positive whole number"},
    {"WidthNegative", "W2=-40",
     "Pattern.ini:5 [三角] W2: a width of -40; a pattern's width must be a positive whole number"},
    {"NegativeRadius", "C1=200 -100 -70",
     "Pattern.ini:5 [三角] C1: field 3 is -70; a radius cannot be negative"},
    {"NegativeArcRadius", "A1=0 0 1 0 0 1 -1",
     "Pattern.ini:5 [三角] A1: field 7 is -1; a radius cannot be negative"},
    {"NegativeMarkSize", "R1=0 0 -0.5",
     "Pattern.ini:5 [三角] R1: field 3 is -0.5; a mark's size cannot be negative"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BadPattern, ::testing::ValuesIn(kBadCases), testing::RowName());

// Patterns that are read as they are meant: the width in force is the last
// "W" entry, a key such as "Wメモ" is a note rather than a width, numbers
// in exponent notation (as scripts write them) read as their values, and
// the DOS end-of-file mark ^Z after the last value is a blank.
struct WorkedCase {
    const char* name;
    const char* entries; // with one "L" entry, the line checked
    // Width and line are the values after the default factor of 0.01.
    double width;
    std::array<double, 4> line;
    friend void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }
};

class WorkedPattern : public PatternFile, public ::testing::WithParamInterface<WorkedCase> {};

TEST_P(WorkedPattern, IsReadAsMeant)
{
    // Entries bring their own line ends, so that a row can finish on the ^Z byte with no newline
    // after it.
    Load(std::string("[p]\n") + GetParam().entries);
    EXPECT_DOUBLE_EQ(pattern_.GetPattern("p", prims_), GetParam().width);
    ASSERT_EQ(prims_.size(), 1u);
    const auto& line = static_cast<const FakeLine&>(*prims_[0]);
    const auto& want = GetParam().line;
    // A tolerance in last places is needed, as 6.123e-15 × 0.01 need not equal the literal
    // 6.123e-17 bit for bit. It is relative, so a result of 0 would still fail.
    EXPECT_DOUBLE_EQ(line.start.X(), want[0]);
    EXPECT_DOUBLE_EQ(line.start.Y(), want[1]);
    EXPECT_DOUBLE_EQ(line.end.X(), want[2]);
    EXPECT_DOUBLE_EQ(line.end.Y(), want[3]);
}

// A zero or a word as width is refused only when it is the last one: "W1=wide" followed by
// "W2=300" gives 3.0. "W注=0" comes last and would be refused if it were taken for a width. 1e-400
// reads as 0, whereas 1e400 is refused above.
const WorkedCase kWorkedCases[] = {
    {"LaterWidthReplacesAZero", "W1=0\nW2=1000\nL1=0 0 100 0\n", 10.0, {0, 0, 1, 0}},
    {"LaterWidthReplacesAWord", "W1=wide\nL1=0 0 100 0\nW2=300\n", 3.0, {0, 0, 1, 0}},
    {"WidthNoteAfterTheWidth", "W1=400\nWメモ=幅は 4 mm\nL1=0 0 100 0\n", 4.0, {0, 0, 1, 0}},
    {"WidthNoteLast", "W1=400\nL1=0 0 100 0\nW注=0\n", 4.0, {0, 0, 1, 0}},
    {"Exponents", "W1=400\nL1=6.123e-15 0 1E2 -2.5e+1\n", 4.0, {6.123e-17, 0, 1, -0.25}},
    {"ExponentTooSmallForADouble", "W1=400\nL1=1e-400 0 100 0\n", 4.0, {0, 0, 1, 0}},
    {"EndOfFileMarkAfterALine", "W1=400\nL1=0 0 100 0\x1a", 4.0, {0, 0, 1, 0}},
    {"EndOfFileMarkAfterTheWidth", "L1=0 0 100 0\nW1=400\x1a", 4.0, {0, 0, 1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Rows, WorkedPattern, ::testing::ValuesIn(kWorkedCases),
                         testing::RowName());

TEST_F(PatternFile, NumbersBeyondRangeAreRefused)
{
    // A 1 with 400 zeros is 1e400, beyond the largest double of about 1.8e308, so it fails while
    // being read.
    Load("[k]\nC1=0 0 1" + std::string(400, '0') + "\n");
    const std::string tooLong = RefusalOf(pattern_, "k", prims_);
    EXPECT_THAT(tooLong, HasSubstr("[k] C1: field 3 of 3"));
    EXPECT_THAT(tooLong, HasSubstr("is out of range"));

    // Within range as written, but not once scaled.
    Load("[k]\nR1=0 0 1" + std::string(300, '0') + "\n", 1.0e10, 1.0e10);
    // The factor is 1e10 × 1e10 / 100 = 1e18. The size 1e300 fits a double by itself, but 1e318
    // does not, so the range is checked again after scaling.
    EXPECT_THAT(RefusalOf(pattern_, "k", prims_), HasSubstr("out of range at this scale"));
}

} // namespace
} // namespace quillane::definitions
