// Telling an INI file saved as UTF-8 or UTF-16 from a CP932 one, on the
// whole file, and keeping the settings writer out of such a file.
#include "definitions/SavedEncoding.h"

#include "definitions/DefinitionError.h"
#include "definitions/DefinitionText.h"
#include "definitions/clsIniEdit.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillane::definitions {

void PrintTo(SavedEncoding encoding, std::ostream* out)
{
    *out << EncodingName(encoding);
}

} // namespace quillane::definitions

namespace {

using quillane::definitions::EncodingOf;
using quillane::definitions::SavedEncoding;
using quillane::testing::Cp932;

struct Case {
    const char* what;
    std::string bytes;
    SavedEncoding expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class EncodingOfFile : public ::testing::TestWithParam<Case> {};

TEST_P(EncodingOfFile, IsDecidedOnTheWholeFile)
{
    const Case& c = GetParam();
    EXPECT_EQ(EncodingOf(c.bytes), c.expected);
}

const std::string kNames = "; 保安林の凡例\r\n[水源かん養保安林]\r\nC1=山形\r\nB1=100\r\n";

INSTANTIATE_TEST_SUITE_P(
    RealCases, EncodingOfFile,
    ::testing::Values(
        Case{"ASCII only", "[Main]\r\nPoly=2\r\n", SavedEncoding::Cp932},
        Case{"CP932 names", Cp932(kNames), SavedEncoding::Cp932},
        Case{"UTF-8 names, no CP932 text", kNames, SavedEncoding::Utf8},
        // Both of these bytes are also CP932 text ("縺薙ｓ縺ｫ縺｡縺ｯ", "螻ｱ蠖｢").
        Case{"UTF-8 kana that read as CP932", "[こんにちは]\r\nW1=1\r\n", SavedEncoding::Utf8},
        Case{"UTF-8 kanji that read as CP932", "[山形]\r\nW1=100\r\n", SavedEncoding::Utf8},
        Case{"UTF-8 sign in a note", "; 10×10\r\n[a]\r\nW1=1\r\n", SavedEncoding::Utf8},
        // CP932 that is also well-formed UTF-8 ("ýı", "α", "媒R").
        Case{"CP932 half-width kana", Cp932("[ﾃｽﾄｱ]\r\nW1=1\r\n"), SavedEncoding::Cp932},
        Case{"CP932 half-width kana read as Greek", Cp932("[ﾎｱ]\r\n"), SavedEncoding::Cp932},
        Case{"CP932 kanji read as a kanji and a letter", Cp932("[蟐坦]\r\n"), SavedEncoding::Cp932},
        // One kanji ("丸", CP932 "荳ｸ") is too short to tell: read as before.
        Case{"UTF-8 single kanji", "[丸]\r\nW1=1\r\n", SavedEncoding::Cp932},
        Case{"CP932 names with a UTF-8 note", Cp932(kNames) + "; 注釈\r\n", SavedEncoding::Cp932},
        Case{"UTF-8 mark, ASCII", "\xEF\xBB\xBF[Main]\r\nPoly=2\r\n", SavedEncoding::Cp932},
        Case{"UTF-8 mark, names", "\xEF\xBB\xBF" + kNames, SavedEncoding::Utf8},
        Case{"UTF-16 LE mark", std::string("\xFF\xFE[\0a\0]\0", 8), SavedEncoding::Utf16},
        Case{"UTF-16 BE mark", std::string("\xFE\xFF\0[\0a\0]", 8), SavedEncoding::Utf16},
        Case{"UTF-16 LE, no mark", std::string("[\0a\0]\0", 6), SavedEncoding::Utf16},
        Case{"empty", "", SavedEncoding::Cp932}));

// The settings writer never writes into a file saved in another encoding:
// one CP932 line would spoil it. A byte order mark on an ASCII file stays.
TEST(SavedEncoding, SettingsAreWrittenOnlyIntoCp932Files)
{
    quillane::testing::TempFolder folder;
    const std::string path = folder.File("ZudeVava.ini");
    quillane::definitions::clsIniEdit ini;
    ini.SetIniFilePath(path);
    for (const std::string& utf : {std::string("; 設定\r\n[Main]\r\nPoly=2\r\n"),
                                  std::string("\xFF\xFE[\0M\0a\0i\0n\0]\0", 14)}) {
        quillane::testing::WriteBytes(path, utf);
        EXPECT_EQ(ini.WriteString("Main", "Poly", "0"), 0);
        EXPECT_EQ(ini.DeleteKey("Main", "Poly"), 0);
        EXPECT_EQ(quillane::testing::ReadBytes(path), utf);
        EXPECT_THROW(quillane::definitions::CheckEncoding(ini),
                     quillane::definitions::DefinitionError);
    }
    quillane::testing::WriteBytes(path, "\xEF\xBB\xBF[Main]\r\nPoly=2\r\n");
    EXPECT_EQ(ini.GetInt("Main", "Poly", 9), 2);
    EXPECT_NE(ini.WriteString("Main", "Poly", "0"), 0);
    EXPECT_EQ(quillane::testing::ReadBytes(path), "\xEF\xBB\xBF[Main]\r\nPoly=0\r\n");
    EXPECT_NO_THROW(quillane::definitions::CheckEncoding(ini));
}

} // namespace
