// Whole drawings written by `quillane draw`, compared byte for byte with the
// files they must give. Each folder under tests/goldens holds the command's
// arguments (args, one line), the points or line files they name, and
// expected.json, expected.dxf and expected.svg. The definitions are the
// folder's own frozen copy, so that changes to the shipped legend library do
// not move these files. On a mismatch the file written is kept beside the
// expected one as actual.<ext>.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

const fs::path kGoldens = fs::path(QUILLANE_SOURCE_DIR) / "tests" / "goldens";

// The words of the args file, each quoted for the shell.
std::string QuotedArguments(const fs::path& file)
{
    std::istringstream words(ReadText(file));
    std::string quoted;
    std::string word;
    while (words >> word) {
        quoted += " " + ShellQuote(word);
    }
    return quoted;
}

[[maybe_unused]] bool NeedsGdal(const std::string& arguments)
{
    return arguments.find("--along") != std::string::npos;
}

class OutputGolden : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        caseDir_ = kGoldens / GetParam();
        arguments_ = QuotedArguments(caseDir_ / "args");
#ifndef QUILLANE_HAVE_GDAL
        if (NeedsGdal(arguments_)) {
            GTEST_SKIP() << "built without GDAL";
        }
#endif
        work_ = FreshFolder("golden-" + GetParam());
        quillane::testing::CopyDefinitions(kGoldens / "definitions", work_ / "program");
        for (const auto& entry : fs::directory_iterator(caseDir_)) {
            const auto name = entry.path().filename().string();
            if (name != "args" && name.rfind("expected.", 0) != 0 &&
                name.rfind("actual.", 0) != 0) {
                fs::copy_file(entry.path(), work_ / name);
            }
        }
    }
    void TearDown() override
    {
        if (!work_.empty()) {
            fs::remove_all(work_);
        }
    }

    // Runs draw with the case's arguments and `extra`, writing every format.
    void Draw(const std::string& extra)
    {
        const auto result = RunQuillane(
            "draw --definitions " + ShellQuote((work_ / "program").string()) + arguments_ + extra +
                " --out drawing.json --out drawing.dxf --out drawing.svg",
            work_);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // Compares the drawing written in `extension` with the expected file.
    void ExpectSame(const std::string& extension)
    {
        const std::string actual = ReadText(work_ / ("drawing." + extension));
        const fs::path expectedFile = caseDir_ / ("expected." + extension);
        const fs::path actualFile = caseDir_ / ("actual." + extension);
        const std::string expected = fs::exists(expectedFile) ? ReadText(expectedFile) : "";
        if (actual != expected) {
            std::ofstream(actualFile, std::ios::binary) << actual;
            ADD_FAILURE() << GetParam() << ": drawing." << extension << " differs from "
                          << expectedFile << " (written as " << actualFile << ")";
        } else {
            fs::remove(actualFile);
        }
    }

    void ExpectAllSame()
    {
        for (const char* extension : {"json", "dxf", "svg"}) {
            ExpectSame(extension);
        }
    }

    fs::path caseDir_;
    fs::path work_;
    std::string arguments_;
};

TEST_P(OutputGolden, WritesTheExpectedBytes)
{
    ASSERT_NO_FATAL_FAILURE(Draw(""));
    ExpectAllSame();
}

TEST_P(OutputGolden, WritesTheSameBytesWithOneJobOrMany)
{
    for (const char* jobs : {" --jobs 1", " --jobs 8"}) {
        SCOPED_TRACE(jobs);
        ASSERT_NO_FATAL_FAILURE(Draw(jobs));
        ExpectAllSame();
    }
}

INSTANTIATE_TEST_SUITE_P(Goldens, OutputGolden,
                         ::testing::ValuesIn(quillane::testing::CaseFolders(kGoldens, "args")),
                         [](const auto& info) { return info.param; });

} // namespace
