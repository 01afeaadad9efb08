// clsIniEdit: the private-profile reading and writing of INI files in CP932.
#include "definitions/ProfileText.h"
#include "definitions/clsIniEdit.h"

#include "TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quillane::definitions {
namespace {

using testing::Cp932;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Passed as the default wherever a test asks whether an entry exists. No test file holds this text
// as a value, so getting it back means that nothing was found, while an entry with nothing after
// its equals sign reads as "", as the EmptyValue row shows.
constexpr const char* kMissing = "<default>";

// GoogleTest makes a new fixture object for each test and each row, so every one starts with its
// own folder and an `ini_` bound to no path. Given and GivenBytes write the file first and then
// bind it. Tests about a missing file skip them and call SetIniFilePath themselves.
class IniFile : public ::testing::Test {
protected:
    // Writes the file (UTF-8 text, saved as CP932) and binds `ini` to it.
    void Given(std::string_view utf8)
    {
        WriteBytes(path_, Cp932(utf8));
        ini_.SetIniFilePath(path_);
    }
    // Takes the bytes as they stand, for content that Given cannot express: a second code of a
    // character that has two, or bytes that are no CP932 at all.
    void GivenBytes(std::string_view bytes)
    {
        WriteBytes(path_, bytes);
        ini_.SetIniFilePath(path_);
    }
    // The raw CP932 bytes with their line endings, not decoded text. An expected text with
    // characters beyond ASCII has to go through Cp932 before it is compared with this.
    std::string Bytes() const { return ReadBytes(path_); }

    TempFolder folder_;
    // Initialised from `folder_`, so it has to be declared after it: members are built in the
    // order of their declaration. The path is only a name here, and no file exists until a test
    // writes one.
    std::string path_ = folder_.File("Test.ini");
    clsIniEdit ini_;
};

// ------------------------------------------------------------- GetString

struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected; // kMissing: the default comes back
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class GetStringCase : public IniFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(GetStringCase, ReadsAsWindowsDoes)
{
    const ReadCase& c = GetParam();
    Given(c.file);
    EXPECT_EQ(ini_.GetString(c.section, c.key, kMissing), c.expected);
}

// Sections of like names are not merged. In FirstOfTwoSectionsWins, J stands only under the second
// header [s], yet asking for S and J gives the default, because the search ends with the first
// [S]. Within a section the first of two like keys wins in the same way, and a line without an
// equals sign does not count as that first one.
const ReadCase kReadCases[] = {
    {"NamesIgnoreCase", "[Main]\r\nPoly=1\r\n", "mAIN", "POLY", "1"},
    {"BlanksAroundNamesAndValues", "  [ Main ]  \n \t Poly  =  a  b \t\n", "Main", "Poly", "a  b"},
    {"BlanksAroundAskedNames", "[Main]\nPoly=1\n", " Main ", "\tPoly ", "1"},
    {"CommentLinesAreNoEntries", "[S]\n;K=1\n  ; K=2\nK=3\n", "S", "K", "3"},
    {"CommentedKeyIsMissing", "[S]\n;K=1\n", "S", "K", kMissing},
    {"FirstOfTwoKeysWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
    {"FirstOfTwoSectionsWins", "[S]\nK=1\n[s]\nK=2\nJ=3\n", "S", "J", kMissing},
    {"LineWithoutEqualsIsIgnored", "[S]\nK\nK=5\n", "S", "K", "5"},
    {"EmptyKeyIsIgnored", "[S]\n=5\n", "S", "", kMissing},
    {"CrLfLeavesNoCarriageReturn", "[S]\r\nA=1\r\nB=2\n", "S", "A", "1"},
    {"LastLineWithoutEnding", "[S]\r\nA=1\r\nB=2", "S", "B", "2"},
    {"ValueHoldsEquals", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"DoubleQuotesRemoved", "[S]\nK=\" a b \"\n", "S", "K", " a b "},
    {"SingleQuotesRemoved", "[S]\nK='x'\n", "S", "K", "x"},
    {"UnpairedQuoteKept", "[S]\nK=\"x\n", "S", "K", "\"x"},
    {"EmptyValue", "[S]\nK=\n", "S", "K", ""},
    {"EntryBeforeAnySection", "K=1\n[S]\n", "S", "K", kMissing},
    {"MissingSection", "[S]\nK=1\n", "T", "K", kMissing},
    {"MissingKey", "[S]\nK=1\n", "S", "J", kMissing},
    {"KeyOfAnotherSection", "[S]\nK=1\n[T]\nJ=2\n", "S", "J", kMissing},
    // Second bytes 0x5B, 0x5C and 0x5D ("ー", "ソ", "表", "‐") stay part of
    // their characters.
    {"DoubleByteText", "[漢字ー‐]\nキー=値ソ表\n", "漢字ー‐", "キー", "値ソ表"},
    // "ア" (83 41) and "ヂ" (83 61) differ like "A" and "a" in the second
    // byte only: not the same name.
    {"SecondByteNotFolded", "[ア]\nK=1\n", "ヂ", "K", kMissing},
    {"FullWidthLettersIgnoreCase", "[ＭａｉＮ]\nＰｏｌｙ=1\n", "ｍＡＩｎ", "ｐＯＬＹ", "1"},
    {"GreekLettersIgnoreCase", "[ΑβΓω]\nK=2\n", "αΒγΩ", "k", "2"},
    {"CyrillicLettersIgnoreCase", "[АЁНОПЯ]\nK=3\n", "аёноПя", "K", "3"},
    // Lower-case Cyrillic skips 84 7F: "П" (84 50) pairs with "п" (84 81),
    // not with "о" (84 80).
    {"CyrillicPairsStepOverTheGap", "[П]\nK=1\n", "о", "K", kMissing},
    {"FullWidthAndAsciiDiffer", "[ＡＢ]\nK=1\n", "ab", "K", kMissing},
    {"HeaderNeedsItsBracket", "[a‐\nK=1\n", "a‐", "K", kMissing},
    {"TextAfterHeaderIgnored", "[S] ; note\nK=1\n", "S", "K", "1"},
};

INSTANTIATE_TEST_SUITE_P(Rows, GetStringCase, ::testing::ValuesIn(kReadCases), testing::RowName());

// A character with two CP932 codes names the same section and entry
// whichever code the file was saved with: "髙" as EE E0 (NEC-selected IBM
// extension) or FB FC (IBM extension, what the name converts to), "∵" as
// FA 5B, 87 9A or 81 E6. Written again, the entry goes into the section
// that is there, spelled as it stands.
TEST_F(IniFile, OneCharacterOfTwoCodesIsOneName)
{
    // The literal is split before the A because a hex escape takes in every hex digit that follows
    // it: "\xE0A" would be read as one escape instead of the byte E0 and a letter. The same holds
    // for any row that puts A to F or a digit after such a byte.
    GivenBytes("[\xEE\xE0" "A]\r\nK\xFA\x5B=1\r\n");
    EXPECT_EQ(ini_.GetString("髙a", "K∵", kMissing), "1");
    GivenBytes("[\xFB\xFC]\r\nK\x87\x9A=2\r\n");
    EXPECT_EQ(ini_.GetString("髙", "K∵", kMissing), "2");
    GivenBytes("[\xEE\xE0]\r\nK=1\r\n");
    ASSERT_NE(ini_.WriteString("髙", "J", "2"), 0);
    EXPECT_EQ(Bytes(), "[\xEE\xE0]\r\nK=1\r\nJ=2\r\n");
    // Characters of one code each stay apart.
    EXPECT_EQ(ini_.GetString("高", "K", kMissing), kMissing);
}

TEST_F(IniFile, MissingFileGivesDefaults)
{
    ini_.SetIniFilePath(folder_.File("None.ini"));
    // Starts with one name because the list calls append and return the number they added. With no
    // file they return 0 and must leave "kept" alone, and reading must not create the file either,
    // which the last line checks.
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(ini_.GetString("S", "K", "d"), "d");
    EXPECT_EQ(ini_.GetInt("S", "K", 7), 7);
    EXPECT_EQ(ini_.GetSectionNames(names), 0);
    EXPECT_EQ(ini_.GetKeyNames("S", names), 0);
    EXPECT_THAT(names, ElementsAre("kept"));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("None.ini")));
}

TEST_F(IniFile, DefaultComesBackThroughTheBuffer)
{
    Given("[S]\nK=1\n");
    // A default is cut like a value that was read: one place of the buffer goes to the closing
    // NUL, which leaves kBufferSize - 1 of the 40000 characters.
    EXPECT_EQ(ini_.GetString("S", "J", std::string(40000, 'd')),
              std::string(clsIniEdit::kBufferSize - 1, 'd'));
    // The length 3 is given because a std::string made from the bare literal would already end at
    // the NUL. The default is thus really three bytes long, and GetString ends it at the NUL,
    // giving "a".
    EXPECT_EQ(ini_.GetString("S", "J", std::string("a\0b", 3)), "a");
    EXPECT_EQ(ini_.GetString("S", "J", "保安林"), "保安林");
    // CP932 cannot hold it, so no buffer could change it either.
    EXPECT_EQ(ini_.GetString("S", "J", "\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST_F(IniFile, BytesThatAreNotCp932ReadAsReplacementCharacters)
{
    // The pair 85 40 has to come back as a single U+FFFD (EF BF BD in UTF-8), not as one for each
    // byte, and the z after it has to survive. A decoder that lost its place after the bad pair
    // would damage the rest of the value.
    GivenBytes("[S]\nK=a\x85\x40z\n");
    EXPECT_EQ(ini_.GetString("S", "K", kMissing), "a\xEF\xBF\xBDz");
}

// --------------------------------------------------------------- GetInt

struct IntCase {
    const char* name;
    const char* value;
    std::int32_t expected;
    friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
};

class GetIntCase : public IniFile, public ::testing::WithParamInterface<IntCase> {};

TEST_P(GetIntCase, ReadsTheDigitsAtTheStart)
{
    // The default -99 is the expected value of no row. A row that expects 0, such as NoDigits or
    // Empty, therefore shows that the entry was found and held no number, which is a different
    // result from a missing entry.
    Given(std::string("[S]\nK=") + GetParam().value + "\n");
    EXPECT_EQ(ini_.GetInt("S", "K", -99), GetParam().expected);
}

// Digits are read up to the first character that is none, so "4.5" gives 4 without rounding and
// "12abc" gives 12. Quotes and outer blanks are gone before that. A number beyond 32 bits is held
// at the nearer limit: 99999999999 gives 2147483647.
const IntCase kIntCases[] = {
    {"Whole", "12", 12},
    {"Fraction", "4.5", 4},
    {"Negative", "-12", -12},
    {"Plus", "+7", 7},
    {"TrailingText", "12abc", 12},
    {"NoDigits", "abc", 0},
    {"Empty", "", 0},
    {"SignOnly", "-", 0},
    {"Quoted", "\"42\"", 42},
    {"Blanks", "  42  ", 42},
    {"TooLargeHeld", "99999999999", INT_MAX},
    {"TooSmallHeld", "-99999999999", INT_MIN},
    {"Largest", "2147483647", INT_MAX},
    {"Smallest", "-2147483648", INT_MIN},
    // Beyond 64 bits too: held while the digits are read, never wrapped
    // (2^64 + 1 would wrap to 1).
    {"TwentyDigitsHeld", "18446744073709551617", INT_MAX},
    {"TwentyDigitsNegativeHeld", "-99999999999999999999", INT_MIN},
};

INSTANTIATE_TEST_SUITE_P(Rows, GetIntCase, ::testing::ValuesIn(kIntCases), testing::RowName());

TEST_F(IniFile, GetIntOfMissingEntryGivesDefault)
{
    // First the section exists without the key, then the section itself is missing. Both give the
    // default unchanged, negative or not.
    Given("[S]\nK=1\n");
    EXPECT_EQ(ini_.GetInt("S", "J", -3), -3);
    EXPECT_EQ(ini_.GetInt("T", "K", 300), 300);
}

// ------------------------------------------------------------ name lists

TEST_F(IniFile, NameListsFollowFileOrderAndAppend)
{
    // "note" has no equals sign and ";c=2" is a comment, so [B] lists z, a and Z, with the two
    // like names both kept. The header [] names no section but still ends [A]: q=1 is not counted
    // there, and GetKeyNames gives 0 for A.
    Given("; header\n[B]\nz=1\nnote\n;c=2\na=3\nZ=4\n\n[A]\n[]\nq=1\n[保安林]\nキー=1\n");
    std::vector<std::string> sections{"first"};
    EXPECT_EQ(ini_.GetSectionNames(sections), 3);
    // Called a second time on the same list to show that the result counts the names of this call,
    // 3, and not the size of the list, which is 7 by now.
    EXPECT_EQ(ini_.GetSectionNames(sections), 3);
    EXPECT_THAT(sections, ElementsAre("first", "B", "A", "保安林", "B", "A", "保安林"));

    std::vector<std::string> keys;
    EXPECT_EQ(ini_.GetKeyNames("b", keys), 3);
    EXPECT_THAT(keys, ElementsAre("z", "a", "Z"));
    EXPECT_EQ(ini_.GetKeyNames("A", keys), 0);
    EXPECT_EQ(ini_.GetKeyNames("保安林", keys), 1);
    EXPECT_EQ(ini_.GetKeyNames("Missing", keys), 0);
    EXPECT_THAT(keys, ElementsAre("z", "a", "Z", "キー"));
}

TEST_F(IniFile, FileWithoutSectionsHasNoNames)
{
    Given("K=1\n; only a comment\n");
    std::vector<std::string> sections;
    EXPECT_EQ(ini_.GetSectionNames(sections), 0);
    EXPECT_THAT(sections, IsEmpty());
}

TEST_F(IniFile, BracketAsSecondByteEndsNoHeader)
{
    // "‐" is 81 5D: its second byte is "]" in ASCII.
    Given("[a‐\nK=1\n[b]\n[c‐]\n");
    std::vector<std::string> sections;
    // Two, not three: the first line has no closing bracket once 81 5D is taken as one character,
    // so it is no header and K=1 below it belongs to no section. In [c‐] the real bracket after
    // that character still closes the name.
    EXPECT_EQ(ini_.GetSectionNames(sections), 2);
    EXPECT_THAT(sections, ElementsAre("b", "c‐"));
}

TEST_F(IniFile, DuplicatesAreListedAsTheyStand)
{
    // The lists show what stands in the file, while GetString looks at the first of like names
    // only. A caller that walks these names and reads each by GetString gets the value 1 twice
    // here.
    Given("[S]\nK=1\nK=2\n[S]\n");
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    EXPECT_EQ(ini_.GetSectionNames(sections), 2);
    EXPECT_EQ(ini_.GetKeyNames("S", keys), 2);
    EXPECT_THAT(keys, ElementsAre("K", "K"));
}

// ------------------------------------------------------------ the buffer

TEST_F(IniFile, ValueIsCutToTheBuffer)
{
    Given("[S]\nA=" + std::string(40000, 'x') + "\n");
    EXPECT_EQ(ini_.GetString("S", "A", ""), std::string(clsIniEdit::kBufferSize - 1, 'x'));
}

// The cut is counted in CP932 bytes, before the value becomes UTF-8. The 20000 characters take
// 40000 bytes in the file, 16383 of them fit, and each comes back as three UTF-8 bytes, so 49149
// bytes are expected.
TEST_F(IniFile, CutNeverSplitsADoubleByteCharacter)
{
    std::string value;
    for (int i = 0; i < 20000; ++i) {
        value += "あ";
    }
    Given("[S]\nA=" + value + "\n");
    // 32766 bytes hold 16383 characters of two bytes.
    EXPECT_EQ(ini_.GetString("S", "A", ""), value.substr(0, 16383 * 3));
}

TEST_F(IniFile, NameListsKeepOnlyTheNamesThatFitWhole)
{
    // "S0000" to "S4999": six bytes with its NUL each; 32766 bytes before
    // the list's last NUL hold 5461 of them.
    std::string sections;
    std::string keys = "[K]\n";
    char name[16];
    // 6000 names of six bytes make 36000 bytes, more than a list can hold, so both lists must end
    // early. The keys stand in a section of their own behind the others, which also makes [K] a
    // section that GetKeyNames finds though the list of sections is cut before it.
    for (int i = 0; i < 6000; ++i) {
        std::snprintf(name, sizeof name, "S%04d", i);
        sections += "[" + std::string(name) + "]\n";
        keys += std::string(name) + "=1\n";
    }
    Given(sections + keys);
    std::vector<std::string> names;
    // An ASSERT, because back() on an empty vector is undefined; the test must stop here if no
    // names came.
    ASSERT_EQ(ini_.GetSectionNames(names), 5461);
    EXPECT_EQ(names.back(), "S5460");
    names.clear();
    ASSERT_EQ(ini_.GetKeyNames("K", names), 5461);
    EXPECT_EQ(names.front(), "S0000");
    EXPECT_EQ(names.back(), "S5460");
}

// --------------------------------------------------------------- writing

TEST_F(IniFile, WriteCreatesTheFileTheSectionAndTheEntry)
{
    // Only the path is set and no file is written, so the first WriteString has to create the
    // file, the section and the entry. The second finds [Main] and adds to it, the third appends a
    // new section with no blank line before it. A new file gets CR LF endings.
    ini_.SetIniFilePath(path_);
    EXPECT_NE(ini_.WriteString("Main", "Poly", "0"), 0);
    EXPECT_NE(ini_.WriteString("Main", "Mag", "150"), 0);
    EXPECT_NE(ini_.WriteString("Layer", "Number", "300"), 0);
    EXPECT_EQ(Bytes(), "[Main]\r\nPoly=0\r\nMag=150\r\n[Layer]\r\nNumber=300\r\n");
    EXPECT_EQ(ini_.GetInt("main", "mag", 0), 150);
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class WriteStringCase : public IniFile, public ::testing::WithParamInterface<WriteCase> {};

// Compares the whole file byte for byte, then reads the entry back by the same names. The values
// in the rows must therefore come back as written: one with outer blanks or paired quotes would
// lose them on reading and fail the last check.
TEST_P(WriteStringCase, ChangesOnlyItsLine)
{
    const WriteCase& c = GetParam();
    Given(c.before);
    EXPECT_NE(ini_.WriteString(c.section, c.key, c.value), 0);
    EXPECT_EQ(Bytes(), Cp932(c.after));
    EXPECT_EQ(ini_.GetString(c.section, c.key, kMissing), c.value);
}

// Holds what a write has to leave alone: a comment, a blank line between sections, bare LF
// endings, and blanks around an equals sign. The "; old" after Poly goes away when Poly is
// written, since everything behind the equals sign and its blank is replaced.
const char* const kSettings = "; settings\n[Main]\nPoly = 1 ; old\nMag=100\n\n[Layer]\nChange=1\n";

// A new entry goes after the last entry of its section and before the blank lines that end it, as
// Dir does. Its line ending follows the file: LF in kSettings, CR LF where the file has that, and
// CR LF in an empty file. If the last line had no ending, the line that becomes the last has none
// either, so "[A]\nX=1" becomes "[A]\nX=1\nY=2".
const WriteCase kWriteCases[] = {
    {"ReplacesInPlace", kSettings, "main", "POLY", "2",
     "; settings\n[Main]\nPoly = 2\nMag=100\n\n[Layer]\nChange=1\n"},
    {"AddsAtTheEndOfTheSection", kSettings, "Main", "Dir", "1",
     "; settings\n[Main]\nPoly = 1 ; old\nMag=100\nDir=1\n\n[Layer]\nChange=1\n"},
    {"AddsToTheLastSection", kSettings, "Layer", "Number", "300",
     "; settings\n[Main]\nPoly = 1 ; old\nMag=100\n\n[Layer]\nChange=1\nNumber=300\n"},
    {"AddsASection", kSettings, "New", "K", "v",
     "; settings\n[Main]\nPoly = 1 ; old\nMag=100\n\n[Layer]\nChange=1\n[New]\nK=v\n"},
    {"KeepsEachLinesEnding", "[A]\r\nX=1\n[B]\r\nY=2\r\n", "A", "X", "3",
     "[A]\r\nX=3\n[B]\r\nY=2\r\n"},
    {"FileWithoutFinalLineBreak", "[A]\nX=1", "A", "Y", "2", "[A]\nX=1\nY=2"},
    {"NewSectionAfterLastLineWithoutBreak", "[A]\r\nX=1", "B", "Y", "2",
     "[A]\r\nX=1\r\n[B]\r\nY=2"},
    {"FirstOfTwoKeysIsWritten", "[S]\nK=1\nK=2\n", "S", "K", "3", "[S]\nK=3\nK=2\n"},
    {"EmptyValueFilled", "[S]\nK=\n", "S", "K", "4", "[S]\nK=4\n"},
    // The value read is the one written, but the line is not what a write
    // makes of it.
    {"SameValueQuoted", "[S]\nK=\"1\"\n", "S", "K", "1", "[S]\nK=1\n"},
    {"SameValueBlanksAfter", "[S]\nK=1 \t\n", "S", "K", "1", "[S]\nK=1\n"},
    {"DoubleByteNamesAndValue", "[保安林]\nキー=古い\n", "保安林", "キー", "値ソ表",
     "[保安林]\nキー=値ソ表\n"},
    {"EmptyFile", "", "S", "K", "1", "[S]\r\nK=1\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, WriteStringCase, ::testing::ValuesIn(kWriteCases),
                         testing::RowName());

struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedWrite : public IniFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedWrite, GivesZeroAndLeavesTheFile)
{
    const RefusedCase& c = GetParam();
    Given(kSettings);
    const std::string before = Bytes();
    EXPECT_EQ(ini_.WriteString(c.section, c.key, c.value), 0);
    EXPECT_EQ(Bytes(), before);
}

// Each row would give a file that cannot be read back as asked. "1\n[Evil]" would add a header,
// the key "a=b" would read as key a with the value "b=1", and ";x" would become a comment line. An
// empty value is refused for writing although a file may hold one. The byte FF occurs nowhere in
// UTF-8, so NotUtf8 cannot be converted.
const RefusedCase kRefusedCases[] = {
    {"EmptyKey", "Main", "", "1"},
    {"EmptyValue", "Main", "Poly", ""},
    {"EmptySection", "", "Poly", "1"},
    {"LineBreakInValue", "Main", "Poly", "1\n[Evil]"},
    {"CarriageReturnInValue", "Main", "Poly", "1\r2"},
    {"LineBreakInSection", "Ma\nin", "Poly", "1"},
    {"EqualsInKey", "Main", "a=b", "1"},
    {"KeyLikeAHeader", "Main", "[x", "1"},
    {"KeyLikeAComment", "Main", ";x", "1"},
    {"ValueNotInCp932", "Main", "Poly", "\xF0\x9F\x98\x80"},
    {"KeyNotInCp932", "Main", "\xC3\xA9\xF0\x9F\x98\x80", "1"},
    {"SectionNotInCp932", "\xF0\x9F\x98\x80", "Poly", "1"},
    {"NotUtf8", "Main", "Poly", "\xFF"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RefusedWrite, ::testing::ValuesIn(kRefusedCases),
                         testing::RowName());

TEST_F(IniFile, WriteLeavesNoTemporaryFileBehind)
{
    Given(kSettings);
    for (int i = 0; i < 3; ++i) {
        // The first round writes the 100 that kSettings already holds, so it changes nothing. The
        // rounds with 101 and 102 do replace the file, and they are the ones that could leave
        // something beside it.
        ASSERT_NE(ini_.WriteString("Main", "Mag", std::to_string(100 + i)), 0);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ElementsAre("Test.ini"));
}

TEST_F(IniFile, WriteThatCannotBeDoneGivesZero)
{
    // The folder does not exist, and a write creates the file but not the folders above it.
    ini_.SetIniFilePath(folder_.File("no-such-folder/Test.ini"));
    EXPECT_EQ(ini_.WriteString("S", "K", "1"), 0);

    // A file that exists but cannot be read is not replaced by a new one.
    std::filesystem::create_directory(path_);
    ini_.SetIniFilePath(path_);
    EXPECT_EQ(ini_.WriteString("S", "K", "1"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
}

// Several entries of a section written at once make the file that writing
// them one after the other makes.
TEST_F(IniFile, EntriesWrittenTogetherAsOneAfterTheOther)
{
    // The four starts cover different paths through a write: an entry to replace, one already
    // right and one to add; an empty file; a file without [Main] whose last line has no ending;
    // and one where all three entries already stand as asked.
    for (const char* before :
         {kSettings, "", "[A]\r\nX=1", "[Main]\r\nPoly=2\r\nMag=100\r\nDir=0\r\n"}) {
        Given(before);
        EXPECT_NE(ini_.WriteString("Main", "Poly", "2"), 0);
        EXPECT_NE(ini_.WriteString("Main", "Mag", "100"), 0);
        EXPECT_NE(ini_.WriteString("Main", "Dir", "0"), 0);
        // Taken before the next Given puts the starting text back, since both ways of writing use
        // the same file.
        const std::string oneByOne = Bytes();
        Given(before);
        EXPECT_NE(ini_.WriteStrings("Main", {{"Poly", "2"}, {"Mag", "100"}, {"Dir", "0"}}), 0);
        EXPECT_EQ(Bytes(), oneByOne) << before;
    }
    // An entry that cannot be written is left out, and said.
    Given(kSettings);
    // A result of 0 means that not every entry was written, not that nothing was: Poly is changed
    // all the same, and nothing is rolled back.
    EXPECT_EQ(ini_.WriteStrings("Main", {{"Poly", "2"}, {"Bad=Key", "1"}}), 0);
    EXPECT_EQ(ini_.GetString("Main", "Poly", kMissing), "2");
    // Asks for "Bad", not "Bad=Key", because a line "Bad=Key=1" would be read as the key Bad with
    // the value "Key=1".
    EXPECT_EQ(ini_.GetString("Main", "Bad", kMissing), kMissing);
}

// Held, the reads see the file as it was when held, until it is let go or
// written through the same object.
TEST_F(IniFile, HeldReadsSeeTheFileAsItWasHeld)
{
    Given("[S]\nK=1\n");
    ini_.Hold();
    WriteBytes(path_, Cp932("[S]\nK=22\n"));
    EXPECT_EQ(ini_.GetInt("S", "K", 0), 1);
    ini_.Release();
    EXPECT_EQ(ini_.GetInt("S", "K", 0), 22);
    ini_.Hold();
    // Written while still held. The held copy has to take in the change, or the object would go on
    // reading the 1 or 22 from before its own write.
    EXPECT_NE(ini_.WriteString("S", "K", "333"), 0);
    EXPECT_EQ(ini_.GetInt("S", "K", 0), 333);
}

// A legend line's drawing looks at each file once; what it writes goes
// over the file as it is, and between two lines every read looks again.
TEST_F(IniFile, ALookOnceSeesEachFileAsItWasFirstLookedAt)
{
    Given("[S]\nK=1\nL=1\n");
    {
        const quillane::definitions::ProfileText::LookOnce look;
        EXPECT_EQ(ini_.GetInt("S", "K", 0), 1);
        WriteBytes(path_, Cp932("[S]\nK=22\nL=1\nM=5\n")); // another program's edit
        EXPECT_EQ(ini_.GetInt("S", "K", 0), 1) << "looked at once";
        EXPECT_NE(ini_.WriteString("S", "L", "1"), 0);
        EXPECT_EQ(Bytes(), "[S]\nK=22\nL=1\nM=5\n") << "a value it holds is not written";
        EXPECT_NE(ini_.WriteString("S", "L", "7"), 0);
        EXPECT_EQ(Bytes(), "[S]\nK=22\nL=7\nM=5\n") << "written over the edit, keeping it";
        EXPECT_EQ(ini_.GetInt("S", "L", 0), 7) << "what it wrote is seen";
        EXPECT_EQ(ini_.GetInt("S", "K", 0), 22);
    }
    WriteBytes(path_, Cp932("[S]\nK=333\n"));
    EXPECT_EQ(ini_.GetInt("S", "K", 0), 333) << "after it, every read looks at the file";
}

TEST_F(IniFile, WritingTheSameValueAgainKeepsTheFile)
{
    Given("[S]\nK=1\n");
    const auto before = std::filesystem::last_write_time(path_);
    // The result is not zero although the file is left as it is: the entry stands as asked, and
    // that counts as success. The unchanged modification time shows that the file was not written
    // again with the same bytes.
    EXPECT_NE(ini_.WriteString("S", "K", "1"), 0);
    EXPECT_EQ(std::filesystem::last_write_time(path_), before);
    EXPECT_EQ(Bytes(), "[S]\nK=1\n");
}

// -------------------------------------------------------------- deleting

TEST_F(IniFile, DeleteKeyRemovesOnlyItsLine)
{
    Given(kSettings);
    // An empty key is refused with 0, while a key that is not there gives success below, since the
    // file already is as asked. After the three calls only the Mag line is gone, and the blank
    // line behind it stays.
    EXPECT_EQ(ini_.DeleteKey("Main", ""), 0);
    EXPECT_NE(ini_.DeleteKey("MAIN", "mag"), 0);
    EXPECT_NE(ini_.DeleteKey("Main", "Missing"), 0);
    EXPECT_EQ(Bytes(), "; settings\n[Main]\nPoly = 1 ; old\n\n[Layer]\nChange=1\n");
}

TEST_F(IniFile, DeleteSectionRemovesItWithItsEntries)
{
    Given(kSettings);
    // A section reaches from its header to the next one, so the blank line before [Layer] goes
    // with [Main]. The comment above the header lies outside and stays.
    EXPECT_NE(ini_.DeleteSection("main"), 0);
    EXPECT_EQ(Bytes(), "; settings\n[Layer]\nChange=1\n");
    EXPECT_NE(ini_.DeleteSection("Missing"), 0);
    EXPECT_EQ(Bytes(), "; settings\n[Layer]\nChange=1\n");
}

TEST_F(IniFile, DeletingFromAMissingFileCreatesNothing)
{
    ini_.SetIniFilePath(path_);
    EXPECT_NE(ini_.DeleteSection("S"), 0);
    EXPECT_NE(ini_.DeleteKey("S", "K"), 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(IniFile, EntryLineCountsFromOne)
{
    Given("[S]\r\n; note\r\nK=1\r\n[T]\nK=2\n");
    // Headers and comments count as lines, whichever ending they have: [S] is 1, the note 2, K=1
    // is 3, [T] is 4 and its K is 5. A missing entry gives 0, which is no line number.
    EXPECT_EQ(ini_.EntryLine("S", "K"), 3);
    EXPECT_EQ(ini_.EntryLine("t", "k"), 5);
    EXPECT_EQ(ini_.EntryLine("S", "J"), 0);
}

// ------------------------------------------------ edits between two reads

// The ways a file changes under a reader that keeps what it parsed. Every
// edit turns K=1 into K=2 (or takes the entry away); the read after it must
// see that, however soon it comes and whatever the edit left of the file's
// size and times.
struct EditCase {
    const char* name;
    // Times of the first version pushed an hour back, so that it is read as
    // a file long unchanged.
    bool oldFirstVersion;
    // A plain function pointer, so the lambdas in the table must capture nothing; the path is
    // handed to them.
    void (*edit)(const std::string& path);
    const char* expected;
};

void PrintTo(const EditCase& c, std::ostream* out)
{
    *out << c.name;
}

void SetModified(const std::string& path, std::time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The old and the new text are both ten bytes long in the SameSize rows and in ReplacedByRename,
// so the size alone does not give the edit away. The text is plain ASCII and needs no conversion
// to CP932.
const EditCase kEditCases[] = {
    {"SameSizeInPlaceAtOnce", false,
     [](const std::string& path) { WriteBytes(path, "[S]\r\nK=2\r\n"); }, "2"},
    {"SameSizeInPlaceAfterALongTime", true,
     [](const std::string& path) { WriteBytes(path, "[S]\r\nK=2\r\n"); }, "2"},
    {"SameSizeWithTheOldTimesPutBack", true,
     [](const std::string& path) {
         WriteBytes(path, "[S]\r\nK=2\r\n");
         SetModified(path, std::time(nullptr) - 3600);
     },
     "2"},
    {"Appended", false,
     [](const std::string& path) {
         // The appended [S] holds K=3, which must not win over the first [S], so the answer stays
         // "1". The K=2 under [T] is what shows that the new text was read at all. The temporary
         // stream closes at the end of the statement, so the bytes are in the file before the next
         // read.
         std::ofstream(path, std::ios::binary | std::ios::app) << "[S]\r\nK=3\r\n[T]\r\nK=2\r\n";
     },
     "1"},
    {"ReplacedByRename", true,
     [](const std::string& path) {
         // Written beside the file and then renamed over it, so the path leads to a different file
         // afterwards, and the one read before is no longer there under that name.
         WriteBytes(path + ".new", "[S]\r\nK=2\r\n");
         std::filesystem::rename(path + ".new", path);
     },
     "2"},
    {"Removed", true, [](const std::string& path) { std::filesystem::remove(path); }, kMissing},
    {"EntryDeleted", false, [](const std::string& path) { WriteBytes(path, "[S]\r\n"); }, kMissing},
};

class EditBetweenReads : public IniFile, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditBetweenReads, TheSecondReadSeesTheEdit)
{
    const EditCase& c = GetParam();
    GivenBytes("[S]\r\nK=1\r\n");
    if (c.oldFirstVersion) {
        SetModified(path_, std::time(nullptr) - 7200);
    }
    // The first read parses the file and the second can use what was kept from it. Without both,
    // the edit might meet a reader that holds nothing yet, and the check after it would prove
    // little.
    ASSERT_EQ(ini_.GetString("S", "K", kMissing), "1");
    ASSERT_EQ(ini_.GetString("S", "K", kMissing), "1") << "a read again of the same file";
    c.edit(path_);
    EXPECT_EQ(ini_.GetString("S", "K", kMissing), c.expected);
    if (std::string(c.name) == "Appended") {
        EXPECT_EQ(ini_.GetString("T", "K", kMissing), "2");
    }
    // A second binding to the same file reads the same.
    clsIniEdit other;
    other.SetIniFilePath(path_);
    EXPECT_EQ(other.GetString("S", "K", kMissing), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditBetweenReads, ::testing::ValuesIn(kEditCases),
                         testing::RowName());

TEST_F(IniFile, AWriteIsSeenByTheReadAfterIt)
{
    GivenBytes("[S]\r\nK=1\r\n");
    ASSERT_EQ(ini_.GetString("S", "K", kMissing), "1");
    ASSERT_NE(ini_.WriteString("S", "K", "22"), 0);
    EXPECT_EQ(ini_.GetString("S", "K", kMissing), "22");
    ASSERT_NE(ini_.DeleteKey("S", "K"), 0);
    EXPECT_EQ(ini_.GetString("S", "K", kMissing), kMissing);
}

TEST_F(IniFile, LookUpsInALargeFileFindTheFirstOfLikeNames)
{
    // Thousands of sections and keys: every name is found where it stands,
    // without regard to case, and of two like names the first wins.
    std::string text;
    for (int s = 0; s < 2000; ++s) {
        text += "[Sec" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 5; ++k) {
            text += "Key" + std::to_string(k) + "=" + std::to_string(s * 10 + k) + "\r\n";
        }
    }
    text += "[sec7]\r\nKey1=later\r\n[Ｓｅｃ]\r\nＫ=全角\r\nｋ=later\r\n";
    Given(text);
    EXPECT_EQ(ini_.GetString("Sec1999", "Key4", kMissing), "19994");
    EXPECT_EQ(ini_.GetString("SEC7", "KEY1", kMissing), "71");
    EXPECT_EQ(ini_.GetString("ｓｅｃ", "ｋ", kMissing), "全角");
    EXPECT_EQ(ini_.GetString("Sec5", "Key5", kMissing), kMissing);
    EXPECT_EQ(ini_.EntryLine("Sec1", "Key0"), 8);
}

} // namespace
} // namespace quillane::definitions
