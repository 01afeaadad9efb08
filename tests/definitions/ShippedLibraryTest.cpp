// The legend library shipped in data/: every kind loads, the kinds stand in
// the order of the Forest Act, together they use every element, blanks and
// all three accompanying lines, and each reads on paper: no element too small
// to see, patterns neither crowded nor sparse, none in the way of an offset
// line.
#include "definitions/clsCombination.h"
#include "definitions/clsPattern.h"

#include "FakeHost.h"
#include "TestFiles.h"
#include "base/Cp932.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>

namespace quillane::definitions {
namespace {

using ::testing::IsSupersetOf;

const std::string kData = std::string(QUILLANE_SOURCE_DIR) + "/data/";

std::vector<std::string> Kinds()
{
    testing::FakeFactory factory;
    clsCombination combination(factory);
    combination.SetCombinationFilePath(kData + "Combination.ini");
    std::vector<std::string> kinds;
    for (std::int32_t i = 1; i <= combination.Count(); ++i) {
        kinds.push_back(combination.Item(i));
    }
    return kinds;
}

TEST(ShippedLibrary, FilesAreCp932Text)
{
    for (const char* name : {"Pattern.ini", "Combination.ini", "ZudeVava.ini"}) {
        const std::string bytes = testing::ReadBytes(kData + name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(Cp932ToUtf8(bytes).has_value()) << name;
    }
}

TEST(ShippedLibrary, ListsEveryKindOfProtectionForestInTheOrderOfTheActThenTheBoundaries)
{
    EXPECT_EQ(Kinds(),
              (std::vector<std::string>{
                  "水源かん養保安林", "土砂流出防備保安林", "土砂崩壊防備保安林", "飛砂防備保安林",
                  "防風保安林", "水害防備保安林", "潮害防備保安林", "干害防備保安林", "防雪保安林",
                  "防霧保安林", "なだれ防止保安林", "落石防止保安林", "防火保安林", "魚つき保安林",
                  "航行目標保安林", "保健保安林", "風致保安林", "保安施設地区", "保安林予定森林"}));
}

// What one kind gives at 100 % and the given scale (1:500 unless told).
struct Sequence {
    std::vector<std::shared_ptr<host::HostGroup>> groups;
    std::vector<double> widths;
    std::vector<bool> flags;
};

Sequence Load(testing::FakeFactory& factory, const std::string& kind, double dScale = 500.0)
{
    clsCombination combination(factory);
    combination.SetCombinationFilePath(kData + "Combination.ini");
    combination.SetPatternFilePath(kData + "Pattern.ini");
    combination.SetLayerNumber(300);
    combination.SetdMag(1.0);
    combination.SetdScale(dScale);
    Sequence s;
    combination.GetCombination(kind, s.groups, s.widths);
    s.flags = {combination.blnAddLine, combination.blnOffsetLine1, combination.blnOffsetLine2};
    return s;
}

TEST(ShippedLibrary, EveryKindLoadsAndIsDrawable)
{
    testing::FakeFactory factory;
    clsPattern patterns(factory);
    patterns.SetPatternFilePath(kData + "Pattern.ini");
    std::set<std::string> patternNames;
    for (std::int32_t i = 1; i <= patterns.Count(); ++i) {
        patternNames.insert(patterns.Item(i));
    }

    clsIniEdit combinations;
    combinations.SetIniFilePath(kData + "Combination.ini");
    std::set<std::string> looks;
    for (const std::string& kind : Kinds()) {
        SCOPED_TRACE(kind);
        Sequence s;
        ASSERT_NO_THROW(s = Load(factory, kind));
        ASSERT_FALSE(s.widths.empty());
        bool anyPattern = false;
        for (std::size_t i = 0; i < s.widths.size(); ++i) {
            // A pitch of 0 or less would stop the walk along the path.
            EXPECT_GT(s.widths[i], 0.0);
            if (s.groups[i]) {
                anyPattern = true;
                EXPECT_GT(s.groups[i]->Count(), 0);
            }
        }
        EXPECT_TRUE(anyPattern);

        // Every pattern named is in the pattern file (a misspelt one would
        // silently draw nothing).
        std::vector<std::string> keys;
        combinations.GetKeyNames(kind, keys);
        std::string look;
        for (const std::string& key : keys) {
            if (key.front() == 'C') {
                const std::string name = combinations.GetString(kind, key, "");
                EXPECT_TRUE(patternNames.count(name)) << key << "=" << name;
                look += name + " ";
            } else if (key.front() == 'B') {
                look += "_" + combinations.GetString(kind, key, "") + " ";
            }
        }
        for (bool flag : s.flags) {
            look += flag ? "|" : ".";
        }
        EXPECT_TRUE(looks.insert(look).second) << "looks like another kind: " << look;
    }
}

TEST(ShippedLibrary, TogetherTheKindsUseEveryElementAndLine)
{
    testing::FakeFactory factory;
    std::set<host::PrimitiveKind> elements;
    bool blank = false;
    std::vector<bool> flags(3, false);
    for (const std::string& kind : Kinds()) {
        const Sequence s = Load(factory, kind);
        for (const auto& group : s.groups) {
            blank = blank || !group;
            for (std::int32_t i = 0; group && i < group->Count(); ++i) {
                elements.insert(group->Item(i)->Kind());
            }
        }
        for (std::size_t i = 0; i < 3; ++i) {
            flags[i] = flags[i] || s.flags[i];
        }
    }
    EXPECT_EQ(elements,
              (std::set<host::PrimitiveKind>{host::PrimitiveKind::Polyline,
                                             host::PrimitiveKind::Line, host::PrimitiveKind::Circle,
                                             host::PrimitiveKind::Arc, host::PrimitiveKind::Mark}));
    EXPECT_TRUE(blank);
    EXPECT_EQ(flags, std::vector<bool>(3, true));
}

// How far a primitive of a pattern reaches, in the pattern's own frame.
struct Box {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void Add(double x, double y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    void Add(const host::HostPoint& p) { Add(p.X(), p.Y()); }
    void Add(const Box& other)
    {
        Add(other.left, other.low);
        Add(other.right, other.high);
    }
    double Size() const { return std::max(right - left, high - low); }
    double Middle() const { return (left + right) / 2.0; }
};

Box Extent(const host::HostPrimitive& primitive)
{
    Box box;
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = dynamic_cast<const host::HostLine&>(primitive);
        box.Add(line.StartPoint());
        box.Add(line.EndPoint());
        break;
    }
    case host::PrimitiveKind::Polyline:
        for (const auto& p :
             dynamic_cast<const host::HostPolyline&>(primitive).CurvePoints().Points()) {
            box.Add(p);
        }
        break;
    case host::PrimitiveKind::Circle: {
        const auto& circle = dynamic_cast<const host::HostCircle&>(primitive);
        box.Add(circle.Center().X() - circle.Radius(), circle.Center().Y() - circle.Radius());
        box.Add(circle.Center().X() + circle.Radius(), circle.Center().Y() + circle.Radius());
        break;
    }
    case host::PrimitiveKind::Arc: {
        // Counter-clockwise from the start point's angle to the end point's,
        // at the radius: its ends and the quarter points it passes.
        const auto& arc = dynamic_cast<const host::HostArc&>(primitive);
        const auto angle = [&](const host::HostPoint& p) {
            return std::atan2(p.Y() - arc.Center().Y(), p.X() - arc.Center().X());
        };
        constexpr double kTurn = 2.0 * std::numbers::pi;
        const double start = angle(arc.StartPoint());
        const double sweep = std::fmod(angle(arc.EndPoint()) - start + 2.0 * kTurn, kTurn);
        const auto at = [&](double a) {
            box.Add(arc.Center().X() + arc.Radius() * std::cos(a),
                    arc.Center().Y() + arc.Radius() * std::sin(a));
        };
        at(start);
        at(start + sweep);
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double a = quarter * kTurn / 4.0;
            if (std::fmod(a - start + 2.0 * kTurn, kTurn) <= sweep) {
                at(a);
            }
        }
        break;
    }
    case host::PrimitiveKind::Mark: {
        const auto& mark = dynamic_cast<const host::HostMark&>(primitive);
        box.Add(mark.Position().X() - mark.Size() / 2.0, mark.Position().Y() - mark.Size() / 2.0);
        box.Add(mark.Position().X() + mark.Size() / 2.0, mark.Position().Y() + mark.Size() / 2.0);
        break;
    }
    default:
        break;
    }
    return box;
}

// Lengths of the files are paper lengths: at 1:1 and 100 % one drawing unit
// is 1 mm on paper, at any other scale the same on paper. A legend reads at
// 1:5000 as at 1:25000 when no element is under 0.3 mm and the middles of
// successive patterns lie 3 to 6 mm apart along a straight line.
TEST(ShippedLibrary, EveryKindReadsOnPaper)
{
    constexpr double kSmallest = 0.3;
    constexpr double kNearest = 3.0;
    constexpr double kFarthest = 6.0;
    constexpr double kRounding = 1e-9;
    testing::FakeFactory factory;
    for (const std::string& kind : Kinds()) {
        SCOPED_TRACE(kind);
        const Sequence s = Load(factory, kind, 1.0);
        const bool offsetLines = s.flags[1] || s.flags[2];
        std::vector<double> middles;
        double along = 0.0;
        for (std::size_t i = 0; i < s.groups.size(); ++i) {
            if (s.groups[i]) {
                Box pattern;
                for (std::int32_t j = 0; j < s.groups[i]->Count(); ++j) {
                    const Box element = Extent(*s.groups[i]->Item(j));
                    EXPECT_GE(element.Size(), kSmallest - kRounding)
                        << "element " << j + 1 << " of entry " << i + 1;
                    // The offset lines run on the left of the line; the
                    // patterns of a kind that draws one keep to the right.
                    if (offsetLines) {
                        EXPECT_LE(element.high, kRounding)
                            << "element " << j + 1 << " of entry " << i + 1;
                    }
                    pattern.Add(element);
                }
                middles.push_back(along + pattern.Middle());
            }
            along += s.widths[i];
        }
        ASSERT_FALSE(middles.empty());
        for (std::size_t k = 0; k < middles.size(); ++k) {
            const double next = k + 1 < middles.size() ? middles[k + 1] : middles.front() + along;
            EXPECT_GE(next - middles[k], kNearest - kRounding) << "after pattern " << k + 1;
            EXPECT_LE(next - middles[k], kFarthest + kRounding) << "after pattern " << k + 1;
        }
    }
}

TEST(ShippedLibrary, SettingsHoldTheDefaults)
{
    clsIniEdit settings;
    settings.SetIniFilePath(kData + "ZudeVava.ini");
    const std::map<std::pair<std::string, std::string>, std::int32_t> expected = {
        {{"Main", "Poly"}, 2},    {{"Main", "Mag"}, 100},     {{"Main", "Dir"}, 0},
        {{"Layer", "Change"}, 1}, {{"Layer", "Number"}, 300},
    };
    for (const auto& [entry, value] : expected) {
        EXPECT_EQ(settings.GetInt(entry.first, entry.second, -1), value)
            << entry.first << "." << entry.second;
    }
}

} // namespace
} // namespace quillane::definitions
