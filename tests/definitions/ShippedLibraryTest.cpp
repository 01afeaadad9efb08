// The legend library shipped in data/: every kind loads, and together the
// kinds use every element, blanks and all three accompanying lines.
#include "definitions/clsCombination.h"
#include "definitions/clsPattern.h"

#include "FakeHost.h"
#include "TestFiles.h"
#include "base/Cp932.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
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

TEST(ShippedLibrary, ListsTheProtectionForestKinds)
{
    EXPECT_THAT(Kinds(), IsSupersetOf({"水源かん養保安林", "土砂流出防備保安林",
                                       "土砂崩壊防備保安林", "防風保安林", "水害防備保安林",
                                       "潮害防備保安林", "なだれ防止保安林", "保健保安林"}));
}

// What one kind gives at 1:500 and 100 %.
struct Sequence {
    std::vector<std::shared_ptr<host::HostGroup>> groups;
    std::vector<double> widths;
    std::vector<bool> flags;
};

Sequence Load(testing::FakeFactory& factory, const std::string& kind)
{
    clsCombination combination(factory);
    combination.SetCombinationFilePath(kData + "Combination.ini");
    combination.SetPatternFilePath(kData + "Pattern.ini");
    combination.SetLayerNumber(300);
    combination.SetdMag(1.0);
    combination.SetdScale(500.0);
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
