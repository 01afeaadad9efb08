// Atomic output files: whole new content or the old file untouched, and no
// temporary file left behind either way.
#include "base/FileOutput.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillane {
namespace {

namespace fs = std::filesystem;

class FileOutputTest : public ::testing::Test {
protected:
    FileOutputTest()
    {
        folder = quillane::testing::FreshFolderForThisTest("fileoutput-");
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

// A symbolic link is written through: its target gets the new bytes and
// keeps its mode, the link stays a link, and the temporary file lies beside
// the target, not the link. Chains, relative and dangling links alike.
TEST_F(FileOutputTest, WritesThroughSymbolicLinks)
{
    fs::create_directory(folder / "shared");
    const auto target = folder / "shared" / "ZudeVava.ini";
    struct Case {
        const char* name;
        fs::path link;      // what is written
        fs::path linkValue; // where it points
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute", folder / "abs.ini", target, true},
        {"relative", folder / "rel.ini", fs::path("shared") / "ZudeVava.ini", true},
        {"chain", folder / "chain.ini", folder / "abs.ini", true},
        {"dangling", folder / "new.ini", fs::path("shared") / "new.ini", false},
    };
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.linkValue, c.link);
        WriteFileAtomically(c.link.string(), c.name);
        EXPECT_TRUE(fs::is_symlink(c.link));
        const auto written = c.targetExists ? target : folder / "shared" / "new.ini";
        EXPECT_EQ(Read(written), c.name);
        if (c.targetExists) {
            EXPECT_EQ(fs::status(written).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
    }
    std::vector<std::string> shared;
    for (const auto& entry : fs::directory_iterator(folder / "shared")) {
        shared.push_back(entry.path().filename().string());
    }
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"ZudeVava.ini", "new.ini"}));
}

// A file without write permission is not replaced, for any user.
TEST_F(FileOutputTest, RefusesAWriteProtectedFile)
{
    const auto path = (folder / "frozen.json").string();
    std::ofstream(path) << "kept";
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        WriteFileAtomically(path, "new");
        ADD_FAILURE() << "replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + path +
                                             ": the file is write-protected and is not "
                                             "replaced: Permission denied");
    }
    EXPECT_EQ(Read(path), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"frozen.json"});
}

// Names up to the longest a folder takes are written, and the temporary
// file of a killed run is known by its name and removed by the next write
// of the same file; those of other files and fresh ones stay.
TEST_F(FileOutputTest, LongNamesAndAbandonedTemporaryFiles)
{
    for (std::size_t length : {235u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 5, 'n') + ".json";
        WriteFileAtomically((folder / name).string(), "long");
        EXPECT_EQ(Read(folder / name), "long");
        fs::remove(folder / name);
    }

    const std::string prefix = TemporaryPrefixFor("drawing.dxf");
    EXPECT_EQ(prefix.size(), 27u);
    EXPECT_NE(prefix, TemporaryPrefixFor("other.dxf"));
    const auto old = folder / (prefix + "0123456789abcdef.tmp");
    const auto fresh = folder / (prefix + "fedcba9876543210.tmp");
    const auto other = folder / (TemporaryPrefixFor("other.dxf") + "0123456789abcdef.tmp");
    for (const auto& file : {old, fresh, other}) {
        std::ofstream(file) << std::string(1000, 'x');
    }
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(old, anHourAgo);
    fs::last_write_time(other, anHourAgo);
    WriteFileAtomically((folder / "drawing.dxf").string(), "whole");
    EXPECT_EQ(Read(folder / "drawing.dxf"), "whole");
    EXPECT_FALSE(fs::exists(old)) << "abandoned by a killed run";
    EXPECT_TRUE(fs::exists(fresh)) << "may be another run's, still being written";
    EXPECT_TRUE(fs::exists(other)) << "belongs to another file";
}

// A file written piece by piece appears only when committed; until then the
// old file is there as it was, and a writer given up on leaves nothing.
TEST_F(FileOutputTest, APieceByPieceWriteAppearsOnlyWhenCommitted)
{
    const auto path = (folder / "drawing.json").string();
    WriteFileAtomically(path, "old content");
    {
        AtomicFileWriter file(path);
        file.Write("new ");
        file.Write("content");
        EXPECT_EQ(Read(path), "old content");
        EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.json"})
            << "the temporary file has no name until it is committed";
        file.Commit();
    }
    EXPECT_EQ(Read(path), "new content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.json"});

    {
        AtomicFileWriter file(path);
        file.Write("given up");
    }
    EXPECT_EQ(Read(path), "new content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.json"});
}

TEST_F(FileOutputTest, ScratchFilesLeaveNoNameBehind)
{
    const int fd = OpenScratchFile(folder.string());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "kept aside"));
    char back[16] = {};
    EXPECT_EQ(::pread(fd, back, sizeof back, 0), 10);
    EXPECT_STREQ(back, "kept aside");
    EXPECT_TRUE(Entries().empty());
    ::close(fd);
    EXPECT_THROW(OpenScratchFile((folder / "missing").string()), std::runtime_error);
}

// A scratch file joined to a file being written: copied by the kernel
// between files, through a buffer into what the kernel does not copy to (a
// pipe), and a source shorter than said is an error, not a short file.
TEST_F(FileOutputTest, AScratchFileIsJoinedToTheFileWhole)
{
    std::string body;
    for (int i = 0; body.size() < (3u << 20); ++i) {
        body += std::to_string(i) + ",";
    }
    const int scratch = OpenScratchFile(folder.string());
    ASSERT_GE(scratch, 0);
    ASSERT_TRUE(WriteAll(scratch, body));

    const auto path = (folder / "drawing.json").string();
    {
        AtomicFileWriter file(path);
        file.Write("[");
        file.AppendFrom(scratch, body.size());
        file.Write("]");
        file.Commit();
    }
    EXPECT_TRUE(Read(path) == "[" + body + "]");
    EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.json"});

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string piped;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
            piped.append(buffer, static_cast<std::size_t>(n));
        }
    });
    EXPECT_TRUE(CopyFileBytes(scratch, pipe[1], body.size()));
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_TRUE(piped == body);

    {
        AtomicFileWriter file(path);
        EXPECT_THROW(file.AppendFrom(scratch, body.size() + 1), std::runtime_error);
    }
    EXPECT_TRUE(Read(path) == "[" + body + "]") << "the old file stays";
    EXPECT_EQ(Entries(), std::vector<std::string>{"drawing.json"});
    ::close(scratch);
}

} // namespace
} // namespace quillane
