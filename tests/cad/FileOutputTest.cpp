// Atomic output files: whole new content or the old file untouched, and no
// temporary file left behind either way.
#include "base/FileOutput.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {
namespace {

namespace fs = std::filesystem;

class FileOutputTest : public ::testing::Test {
protected:
    FileOutputTest()
    {
        folder = quillane::testing::FreshFolder(
            std::string("fileoutput-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    ~FileOutputTest() override { fs::remove_all(folder); }

    static std::string Read(const fs::path& path) { return quillane::testing::ReadText(path); }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(FileOutputTest, WritesNewAndReplacesOldFiles)
{
    const auto path = (folder / "out.json").string();
    WriteFileAtomically(path, std::string_view("first\0with nul", 14));
    EXPECT_EQ(Read(path), std::string("first\0with nul", 14));
    WriteFileAtomically(path, "second");
    EXPECT_EQ(Read(path), "second");
    WriteFileAtomically(path, "");
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.json"});
}

TEST_F(FileOutputTest, KeepsThePermissionsOfTheFileItReplaces)
{
    const auto path = (folder / "kept.txt").string();
    WriteFileAtomically(path, "a");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(path, "b");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileOutputTest, FailureNamesTheFileAndLeavesNothing)
{
    const auto missing = (folder / "no such folder" / "out.svg").string();
    try {
        WriteFileAtomically(missing, "x");
        FAIL() << "wrote into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }

    // A folder where the file should go: the rename fails after the write.
    fs::create_directory(folder / "taken");
    EXPECT_THROW(WriteFileAtomically((folder / "taken").string(), "x"), std::runtime_error);
    EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});
    EXPECT_THROW(WriteFileAtomically("", "x"), std::runtime_error);
}

// Runs in a child process: the file size limit (which holds even for root)
// makes the write fail half-way. Exits 0 when the failure was reported and
// named the file.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
        WriteFileAtomically(path, std::string(1000, 'n'));
    } catch (const std::runtime_error& e) {
        std::_Exit(std::string(e.what()).find(path) != std::string::npos ? 0 : 2);
    }
    std::_Exit(1);
}

// A write that fails keeps the old file as it was and removes the temporary
// file.
TEST_F(FileOutputTest, FailedWriteKeepsTheOldFile)
{
    const auto path = (folder / "drawing.dxf").string();
    WriteFileAtomically(path, "old content");
    EXPECT_EXIT(WriteBeyondTheSizeLimit(path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(path), "old content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.dxf"});
}

} // namespace
} // namespace quillane
