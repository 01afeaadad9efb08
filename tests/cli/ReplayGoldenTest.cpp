// Picking sessions replayed against the tool and the built-in host. Each
// folder under tests/replay holds a script and the transcript it must give
// (expected.txt: stdout, then the exit status and stderr). On a mismatch
// the actual transcript is written beside it as actual.txt.
#include "RunCommand.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

const fs::path kCases = fs::path(QUILLANE_SOURCE_DIR) / "tests" / "replay";

// A copy of the definitions (the case's own when it has them) and of the
// case's ZudeVava.ini, so that the run may write its settings.
fs::path DefinitionsFor(const fs::path& caseDir, const fs::path& work)
{
    const fs::path folder = work / "program";
    fs::create_directories(folder);
    const fs::path source =
        fs::exists(caseDir / "definitions") ? caseDir / "definitions" : kCases / "definitions";
    for (const auto& entry : fs::directory_iterator(source)) {
        fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    if (fs::exists(caseDir / "ZudeVava.ini")) {
        fs::copy_file(caseDir / "ZudeVava.ini", folder / "ZudeVava.ini",
                      fs::copy_options::overwrite_existing);
    }
    return folder;
}

class ReplayCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayCase, GivesItsTranscript)
{
    const fs::path caseDir = kCases / GetParam();
    const fs::path work = FreshFolder("replay-" + GetParam());
    const fs::path program = DefinitionsFor(caseDir, work);
    // The script runs from the work folder, so that messages naming it read
    // the same wherever the sources are.
    fs::copy_file(caseDir / "script.replay", work / "script.replay");
    const auto result = RunQuillane(
        "replay --definitions " + ShellQuote(program.string()) + " script.replay", work);
    const std::string actual =
        result.out + "--- exit " + std::to_string(result.status) + "\n" + result.err;
    const std::string expected = ReadText(caseDir / "expected.txt");
    if (actual != expected) {
        std::ofstream(caseDir / "actual.txt", std::ios::binary) << actual;
    } else {
        fs::remove(caseDir / "actual.txt");
    }
    EXPECT_EQ(actual, expected);
    if (fs::exists(caseDir / "expected-settings.ini")) {
        EXPECT_EQ(ReadText(program / "ZudeVava.ini"), ReadText(caseDir / "expected-settings.ini"));
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayCase,
                         ::testing::ValuesIn(quillane::testing::CaseFolders(kCases,
                                                                            "script.replay")),
                         [](const auto& info) { return info.param; });

} // namespace
