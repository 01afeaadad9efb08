// clsCombination: legend kinds made into legend sequences and line flags.
#include "definitions/clsCombination.h"

#include "FakeHost.h"
#include "TestFiles.h"
#include "definitions/DefinitionError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace quillane::definitions {
namespace {

using ::testing::ElementsAre;
using testing::FakeFactory;
using ::testing::IsEmpty;

// These tests write a combination file and this pattern file as CP932 into a temporary folder, ask
// clsCombination for one kind, and check the groups, widths and flags it gives back, or the error
// it throws. The fixture keeps those results between calls, so a test can also show what a later
// call leaves alone. The faulty sections here serve the refusal tests. Keep 悪い first, since an
// expected message names its L1 as Pattern.ini:3.
constexpr const char* kPatterns = "[悪い]\nW=100\nL1=0 0 1\n"
                                  "[幅無し]\nL1=0 0 1 1\n"
                                  "[三角]\nW=300\nP1=0 0 100 100 200 0\nC1=0 0 50\n"
                                  "[丸]\nW=100\nR1=0 0 10\n"
                                  "[線Ａ]\nW=200\nL1=0 0 1 1\n"
                                  "[杭b]\nW=100\nR1=0 0 10\n"
                                  "[線b]\nW=300\nR1=0 0 10\n"
                                  "[注だけ]\nWメモ=太め\nL1=0 0 1 1\n";

// Load must run before Get, because it writes both files and sets the paths, layer, magnification
// and scale that the lookup works from.
class CombinationFile : public ::testing::Test {
protected:
    // Binds a combination over kPatterns, as the tool sets it up.
    clsCombination& Load(std::string_view combinations, double dScale = 1.0, double dMag = 1.0)
    {
        testing::WriteBytes(folder_.File("Combination.ini"), testing::Cp932(combinations));
        testing::WriteBytes(folder_.File("Pattern.ini"), testing::Cp932(kPatterns));
        combination_.SetCombinationFilePath(folder_.File("Combination.ini"));
        combination_.SetPatternFilePath(folder_.File("Pattern.ini"));
        combination_.SetLayerNumber(300);
        combination_.SetdMag(dMag);
        combination_.SetdScale(dScale);
        return combination_;
    }
    // Results land in the fixture's own vectors, which are not cleared here, so what an earlier
    // call left stays visible to the checks.
    void Get(std::string_view name) { combination_.GetCombination(name, groups_, widths_); }
    // A blank is a null group whose length stands at the same index of widths_; true marks such a
    // place.
    std::vector<bool> Blanks() const
    {
        std::vector<bool> blanks;
        for (const auto& group : groups_) {
            blanks.push_back(group == nullptr);
        }
        return blanks;
    }
    // The order matches the entry letters L, O, D: an O entry alone gives false, true, false.
    std::vector<bool> Flags() const
    {
        return {combination_.blnAddLine, combination_.blnOffsetLine1, combination_.blnOffsetLine2};
    }

    testing::TempFolder folder_;
    FakeFactory factory_;
    // Declared after factory_ because members are built in declaration order and this initializer
    // uses it.
    clsCombination combination_{factory_};
    std::vector<std::shared_ptr<host::HostGroup>> groups_;
    std::vector<double> widths_;
};

// L1 has no equals sign and L2= has no value; neither adds a group or a width, so only B1, C1 and
// B2 fill the lists.
constexpr const char* kKind = "[水源かん養保安林]\nB1=100\nC1=三角\nL1\nL2=\nB2=50\n";

TEST_F(CombinationFile, BlanksAndPatternsPairWithTheirLengths)
{
    Load(kKind);
    Get("水源かん養保安林");
    EXPECT_THAT(Blanks(), ElementsAre(true, false, true));
    // At scale and magnification 1 a length is its number / 100: B1 gives 100 / 100 = 1.0, W=300
    // of 三角 gives 3.0, and B2 gives 0.5.
    EXPECT_THAT(widths_, ElementsAre(1.0, 3.0, 0.5));
    EXPECT_THAT(Flags(), ElementsAre(true, false, false));
    // Stops the test on a null group, which the lines below would dereference.
    ASSERT_NE(groups_[1], nullptr);
    EXPECT_EQ(groups_[1]->Count(), 2);
    EXPECT_EQ(groups_[1]->Item(0)->Kind(), host::PrimitiveKind::Polyline);
    EXPECT_EQ(groups_[1]->Item(1)->Kind(), host::PrimitiveKind::Circle);
}

TEST_F(CombinationFile, LengthsFollowTheDrawingScale)
{
    Load(kKind, 50.0, 1.0);
    Get("水源かん養保安林");
    // The pattern's W is scaled like the blanks: 100 × 50 / 100 = 50, 300 × 50 / 100 = 150, 50 ×
    // 50 / 100 = 25.
    EXPECT_THAT(widths_, ElementsAre(50.0, 150.0, 25.0));
}

TEST_F(CombinationFile, BlankLengthIsScaledInItsOwnOrder)
{
    // n × dScale, then × dMag, then / 100: 7 × 0.3 × 0.1 / 100.
    Load("[k]\nB=7\n", 0.3, 0.1);
    Get("k");
    // The comparison is exact, with no tolerance, so the expected value has to be multiplied in
    // the same order; another order may round differently in the last bit.
    EXPECT_THAT(widths_, ElementsAre(7 * 0.3 * 0.1 / 100));
}

TEST_F(CombinationFile, LineEntriesOnly)
{
    Load("[k]\nL=\nO=\nD=\n");
    Get("k");
    EXPECT_THAT(groups_, IsEmpty());
    EXPECT_THAT(widths_, IsEmpty());
    EXPECT_THAT(Flags(), ElementsAre(true, true, true));
}

TEST_F(CombinationFile, SamePatternTwiceGivesTwoGroups)
{
    Load("[k]\nC1=丸\nC2=丸\n");
    Get("k");
    ASSERT_EQ(groups_.size(), 2u);
    // Pointers are compared, not contents: a group or primitive reused for both positions would
    // fail here.
    ASSERT_NE(groups_[0], groups_[1]);
    EXPECT_NE(groups_[0]->Item(0), groups_[1]->Item(0));
}

TEST_F(CombinationFile, OnlyUpperCaseKindLettersCount)
{
    // Only B2=20 counts, giving 20 / 100 = 0.2. Kind letters are matched by exact case, unlike
    // pattern names.
    Load("[k]\nb1=100\nc1=丸\nl=\no=\nd=\nX=1\nB2=20\n");
    Get("k");
    EXPECT_THAT(Blanks(), ElementsAre(true));
    EXPECT_THAT(widths_, ElementsAre(0.2));
    EXPECT_THAT(Flags(), ElementsAre(false, false, false));
}

TEST_F(CombinationFile, PrimitivesGetLayerThenStyles)
{
    Load("[k]\nC1=三角\nB=1\nC2=丸\n");
    Get("k");
    for (const auto& group : groups_) {
        // B=1 puts a null group between the two patterns; testing group first skips it.
        for (std::int32_t i = 0; group && i < group->Count(); ++i) {
            // The log is one string, so the order of the settings is checked along with their
            // values; 300 is the layer set in Load.
            EXPECT_EQ(testing::AttributeLogOf(*group->Item(i)), "Layer=300 Style2=0 Style1=1");
        }
    }
}

TEST_F(CombinationFile, UnknownKindLeavesEverythingAsItWas)
{
    Load("[k]\nO=\nB=100\n");
    Get("k");
    Get("unknown");
    EXPECT_THAT(widths_, ElementsAre(1.0));
    EXPECT_THAT(Flags(), ElementsAre(false, true, false));

    // With no combination file even k is unknown: the call does not throw and the earlier widths
    // stay.
    combination_.SetCombinationFilePath(folder_.File("None.ini"));
    Get("k");
    EXPECT_EQ(combination_.Count(), 0);
    EXPECT_THAT(widths_, ElementsAre(1.0));
}

TEST_F(CombinationFile, FlagsAreOnlyEverSet)
{
    Load("[a]\nL=\nD=\n[b]\nB=1\n");
    Get("a");
    // Section b has no line entries, yet the flags from a remain. A caller that reuses the object
    // sees flags add up over its calls.
    Get("b");
    EXPECT_THAT(Flags(), ElementsAre(true, false, true));
    EXPECT_THAT(widths_, ElementsAre(0.01));
}

TEST_F(CombinationFile, CountAndItemListTheKindsInFileOrder)
{
    // Sections without entries are still listed as kinds.
    Load("[水源かん養保安林]\n[土砂流出防備保安林]\n[防風保安林]\n[保健保安林]\n");
    ASSERT_EQ(combination_.Count(), 4);
    std::vector<std::string> names;
    // Kinds are numbered from 1 up to Count(), while a group's primitives are numbered from 0.
    for (std::int32_t i = 1; i <= combination_.Count(); ++i) {
        names.push_back(combination_.Item(i));
    }
    EXPECT_THAT(names,
                ElementsAre("水源かん養保安林", "土砂流出防備保安林", "防風保安林", "保健保安林"));
    EXPECT_THROW(combination_.Item(0), std::out_of_range);
    EXPECT_THROW(combination_.Item(5), std::out_of_range);
}

TEST_F(CombinationFile, ItemOfAnEmptyListIsAnError)
{
    Load("; no kinds yet\n");
    EXPECT_EQ(combination_.Count(), 0);
    EXPECT_THROW(combination_.Item(0), std::out_of_range);
}

struct BadCase {
    const char* name;
    const char* entry;
    const char* message;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadCombination : public CombinationFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadCombination, IsRefusedAndLeavesNothingBehind)
{
    // Valid entries stand before and after the bad one, so a flag or group stored before the whole
    // section has been accepted would show up in the checks below.
    Load(std::string("[k]\nL=\nC1=丸\nO=\n") + GetParam().entry + "\nD=\nB9=5\n");
    try {
        Get("k");
        FAIL() << "no DefinitionError";
    } catch (const DefinitionError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_THAT(groups_, IsEmpty());
    EXPECT_THAT(widths_, IsEmpty());
    EXPECT_THAT(Flags(), ElementsAre(false, false, false));
}

// BadPattern is the row whose fault lies inside the pattern, so its message points into
// Pattern.ini rather than at the C2 entry.
const BadCase kBadCases[] = {
    {"BlankWord", "B1=long", "Combination.ini:5 [k] B1: \"long\" is not a whole number"},
    {"BadPattern", "C2=悪い", "Pattern.ini:3 [悪い] L1: 3 fields, a line takes 4"},
    {"BlankNegative", "B1=-5",
     "Combination.ini:5 [k] B1: a blank of -5; a blank cannot be negative"},
    {"UnknownPattern", "C2=Typo",
     "Combination.ini:5 [k] C2: pattern 「Typo」 is not in Pattern.ini"},
    {"NoPatternName", "C2=", "Combination.ini:5 [k] C2: pattern 「」 is not in Pattern.ini"},
    {"PatternWithoutWidth", "C2=幅無し",
     "Combination.ini:5 [k] C2: pattern 「幅無し」 has no width in Pattern.ini (a W entry); a "
     "pattern needs one"},
    {"PatternWithOnlyAWidthNote", "C2=注だけ",
     "Combination.ini:5 [k] C2: pattern 「注だけ」 has no width in Pattern.ini (a W entry); a "
     "pattern needs one"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BadCombination, ::testing::ValuesIn(kBadCases), testing::RowName());

// Definitions that the file's own reading takes as they are meant: pattern
// names matched as the INI reader matches names (letters of any case, the
// full-width ones too, after a kanji as anywhere), a blank of 0 or of no
// value that is no blank at all, and the DOS end-of-file mark ^Z after the
// last value.
struct WorkedCase {
    const char* name;
    // The lines under [k], with their own line breaks, so that a row can end on the ^Z byte.
    const char* kind;
    std::vector<double> widths;
    std::vector<bool> blanks;
    friend void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }
};

class WorkedCombination : public CombinationFile,
                          public ::testing::WithParamInterface<WorkedCase> {};

TEST_P(WorkedCombination, IsTakenAsMeant)
{
    // Nothing is appended after the row's text; a line break here would move ^Z away from the end
    // of the file.
    Load(std::string("[k]\n") + GetParam().kind);
    Get("k");
    EXPECT_EQ(widths_, GetParam().widths);
    EXPECT_EQ(Blanks(), GetParam().blanks);
}

// 線Ａ and 線b have different widths, 200 and 300, so 2.0 or 3.0 tells which pattern was matched. A
// dropped blank leaves no place in either list: B1= followed by B2=50 adds just 0.5.
const WorkedCase kWorkedCases[] = {
    {"FullWidthLetterOfOtherCase", "C1=線ａ\n", {2.0}, {false}},
    {"AsciiLetterAfterAKanji", "C1=杭B\n", {1.0}, {false}},
    {"AsciiLetterAfterAnotherKanji", "C1=線B\n", {3.0}, {false}},
    {"BlankOfZero", "C1=丸\nB1=0\n", {1.0}, {false}},
    {"BlankWithoutValue", "C1=丸\nB1=\nB2=50\n", {1.0, 0.5}, {false, true}},
    {"EndOfFileMarkAfterABlank", "C1=丸\nB1=50\x1a", {1.0, 0.5}, {false, true}},
    {"EndOfFileMarkAfterAName", "B1=50\nC1=丸\x1a", {0.5, 1.0}, {true, false}},
};

INSTANTIATE_TEST_SUITE_P(Rows, WorkedCombination, ::testing::ValuesIn(kWorkedCases),
                         testing::RowName());

// A value that the read would change is refused rather than used changed:
// one cut by the read buffer, one that is not CP932 text, one with a NUL.
TEST_F(CombinationFile, AValueThatCannotBeReadWholeIsRefused)
{
    struct Case {
        const char* name;
        // A std::string, because a const char* would end at the NUL that one case carries.
        std::string bytes; // of the C1 value, as stored
        const char* fault;
    };
    // The long value is 2 + 40000 bytes before the final x, well over 32766. In the last case 0x81
    // opens a two-byte character that 0x20 cannot complete.
    const Case cases[] = {
        {"long", testing::Cp932("丸") + std::string(40000, ' '),
         "Combination.ini:2 [k] C1: the value is cut at 32766 bytes (the most that is read, or a "
         "NUL byte in it); it cannot be read whole"},
        {"nul", testing::Cp932("丸") + std::string(1, '\0'),
         "Combination.ini:2 [k] C1: the value is cut at 32766 bytes (the most that is read, or a "
         "NUL byte in it); it cannot be read whole"},
        {"not CP932", "\x81\x20" + testing::Cp932("丸"),
         "Combination.ini:2 [k] C1: the value is not CP932 (Shift_JIS) text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Load sets the paths and writes Pattern.ini; its combination file is then overwritten
        // with raw bytes that a conversion from UTF-8 text could not produce.
        Load("[k]\nB1=1\n");
        // The x after the bytes keeps the long run of spaces inside the value; at its end they
        // would be trimmed as blanks and the rest would fit.
        testing::WriteBytes(folder_.File("Combination.ini"),
                            "[k]\r\nC1=" + c.bytes + "x\r\nB1=1\r\n");
        try {
            Get("k");
            // Unlike FAIL(), this does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "no DefinitionError";
        } catch (const DefinitionError& e) {
            EXPECT_EQ(std::string(e.what()), c.fault);
        }
    }
}

// The pattern file is named when it cannot be read, rather than every
// pattern in it being taken as missing.
TEST_F(CombinationFile, APatternFileThatCannotBeReadIsNamed)
{
    Load("[k]\nC1=丸\n");
    const std::string path = folder_.File("Pattern.ini");
    // Removed only after Load, which writes the file anew.
    std::remove(path.c_str());
    // The inner catch checks the text and throws again, so that EXPECT_THROW can check the type
    // and also fails when nothing is thrown.
    EXPECT_THROW(
        {
            try {
                Get("k");
            } catch (const DefinitionError& e) {
                EXPECT_EQ(std::string(e.what()), path + ": no such file");
                throw;
            }
        },
        DefinitionError);
    // A folder now stands at the same path: it exists but cannot be read as a file, and gets a
    // message of its own.
    std::filesystem::create_directory(path);
    try {
        Get("k");
        ADD_FAILURE() << "no DefinitionError";
    } catch (const DefinitionError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": is a folder, not a definition file");
    }
    EXPECT_THAT(widths_, IsEmpty());
}

} // namespace
} // namespace quillane::definitions
