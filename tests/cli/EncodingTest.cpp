// Definition and settings files saved in another encoding than CP932, as
// every command meets them: refused naming the file and its encoding,
// nothing drawn, nothing written, the user's file left as it was.
#include "RunCommand.h"
#include "base/Cp932.h"
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

enum class Saved { Utf8, Utf8WithMark, Utf16 };

// The CP932 bytes of a definition file as an editor saves them otherwise.
std::string SavedAs(const std::string& cp932, Saved saved)
{
    const std::string utf8 = quillane::Cp932ToUtf8(cp932).value();
    switch (saved) {
    case Saved::Utf8:
        return utf8;
    case Saved::Utf8WithMark:
        return "\xEF\xBB\xBF" + utf8;
    case Saved::Utf16:
        break;
    }
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = quillane::DecodeUtf8(utf8, i).value();
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    return utf16;
}

class Encoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("encoding-");
        program_ = work_ / "program";
        std::ofstream(work_ / "line.txt", std::ios::binary) << "0 0\n1000 0\n";
        std::ofstream(work_ / "session.replay", std::ios::binary)
            << "start\nclick 0 0\nclick 1000 0\nkey 13\n";
    }
    void TearDown() override { fs::remove_all(work_); }

    quillane::testing::CommandResult Run(const std::string& command)
    {
        const auto space = command.find(' ');
        return RunQuillane(command.substr(0, space) + " --definitions " +
                               ShellQuote(program_.string()) +
                               (space == std::string::npos ? "" : command.substr(space)),
                           work_);
    }

    fs::path work_;
    fs::path program_;
};

TEST_F(Encoding, AFileSavedInAnotherEncodingIsRefusedByEveryCommand)
{
    const std::string settings = quillane::Utf8ToCp932("; 凡例を描く設定\r\n[Main]\r\nPoly=0\r\n"
                                                       "[Layer]\r\nChange=1\r\nNumber=300\r\n")
                                     .value();
    struct Case {
        const char* file;
        Saved saved;
        const char* encoding;
    };
    const Case cases[] = {
        {"Combination.ini", Saved::Utf8, "UTF-8"},
        {"Combination.ini", Saved::Utf8WithMark, "UTF-8"},
        {"Combination.ini", Saved::Utf16, "UTF-16"},
        {"Pattern.ini", Saved::Utf8, "UTF-8"},
        {"Pattern.ini", Saved::Utf16, "UTF-16"},
        {"ZudeVava.ini", Saved::Utf8, "UTF-8"},
        {"ZudeVava.ini", Saved::Utf8WithMark, "UTF-8"},
    };
    for (const auto& c : cases) {
        const std::string path = (program_ / c.file).string();
        SCOPED_TRACE(path + " as " + c.encoding);
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
        std::ofstream(program_ / "ZudeVava.ini", std::ios::binary) << settings;
        // A note in Japanese, so that every file holds more than ASCII.
        const std::string cp932 =
            quillane::Utf8ToCp932("; 試験の定義\r\n").value() + ReadText(program_ / c.file);
        const std::string saved = SavedAs(cp932, c.saved);
        std::ofstream(program_ / c.file, std::ios::binary) << saved;
        const std::string fault =
            path + ": the file is saved as " + c.encoding + "; save it as Shift_JIS (CP932)";
        const bool definitions = std::string(c.file) != "ZudeVava.ini";

        // kinds reads no patterns and no settings: only Combination.ini counts.
        const auto kinds = Run("kinds");
        if (std::string(c.file) == "Combination.ini") {
            EXPECT_EQ(kinds.status, 1);
            EXPECT_EQ(kinds.err, "quillane: " + fault + "\n");
            EXPECT_EQ(kinds.out, "");
        } else {
            EXPECT_EQ(kinds.status, 0) << kinds.err;
            EXPECT_EQ(kinds.out, "試験凡例\nLinesOnly\n");
        }
        for (const std::string command :
             {"draw --kind-index 0 --points line.txt --out a.json", "catalogue --out a.svg"}) {
            SCOPED_TRACE(command);
            const auto result = Run(command);
            EXPECT_EQ(result.status, 1);
            // Found before drawing, or by the first line drawn.
            EXPECT_EQ(result.err.rfind("quillane: " + fault + (definitions ? "\n" : " (drawing"), 0),
                      0u)
                << result.err;
        }
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
        EXPECT_FALSE(fs::exists(work_ / "a.svg"));

        // The window lists no garbled names and says why when a line is drawn.
        const auto replay = Run("replay session.replay");
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_NE(replay.out.find("SetPrompt 凡例を描けませんでした: " + path + ": " + c.encoding +
                                  " で保存されています。シフト JIS (CP932) で保存し直してください"),
                  std::string::npos)
            << replay.out;
        EXPECT_EQ(ReadText(program_ / c.file), saved) << "the user's file changed";
        if (definitions) {
            EXPECT_EQ(ReadText(program_ / "ZudeVava.ini"), settings) << "settings written";
        }
    }
}

// The same files as CP932, and an ASCII settings file with a byte order
// mark, draw; the mark stays when the settings are written back.
TEST_F(Encoding, Cp932FilesAndAMarkedAsciiSettingsFileDraw)
{
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
    std::ofstream(program_ / "ZudeVava.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Main]\r\nPoly=2\r\nMag=100\r\n[Layer]\r\nChange=1\r\nNumber=300\r\n";
    const auto result = Run("draw --kind-index 0 --curve 0 --points line.txt --out a.json");
    ASSERT_EQ(result.status, 0) << result.err;
    // The first section is read, not hidden behind the mark: written in place.
    EXPECT_EQ(ReadText(program_ / "ZudeVava.ini"),
              "\xEF\xBB\xBF[Main]\r\nPoly=0\r\nMag=100\r\nDir=0\r\n[Layer]\r\nChange=1\r\n"
              "Number=300\r\n");
}

} // namespace
