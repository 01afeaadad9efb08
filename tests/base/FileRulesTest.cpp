// The file rules every output and input shares: folders of paths, files not
// replaced, temporaries left behind, reads at an offset.
#include "base/FileRules.h"
#include "base/TextRules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder of its own under the system's temporary folder and removes it
// with its contents afterwards, so no test sees files another one left.
class FileRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillane-rules-XXXXXX").string();
        // mkdtemp writes the generated name over the X's in this same buffer, so the path is real
        // only after the call and is kept only then.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the path of the new file. The mode is set again after closing because the umask may
    // clear bits of the mode given to open(). A 0444 file can still be filled here, as the
    // descriptor that creates it stays writable.
    std::string Make(const std::string& name, const std::string& bytes, mode_t mode = 0644)
    {
        const std::string path = folder_ + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ::chmod(path.c_str(), mode);
        return path;
    }

    std::string folder_;
};

TEST(FolderOf, BareNamesRootAndNestedPaths)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    for (const Case& c : {Case{"a.dxf", ".", "a.dxf"}, Case{"/a.dxf", "/", "a.dxf"},
                          Case{"out/a.dxf", "out", "a.dxf"}, Case{"/x/y/a.dxf", "/x/y", "a.dxf"},
                          Case{"out/", "out", ""}}) {
        EXPECT_EQ(quillane::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(quillane::NameOf(c.path), c.name) << c.path;
    }
}

TEST_F(FileRulesTest, AFileWithoutWritePermissionIsNotReplaced)
{
    EXPECT_FALSE(quillane::IsWriteProtected(Make("open.dxf", "x", 0644)));
    // Without any write bit even for root, who may write it.
    EXPECT_TRUE(quillane::IsWriteProtected(Make("kept.dxf", "x", 0444)));
    // With no file there, nothing stands to be protected.
    EXPECT_FALSE(quillane::IsWriteProtected(folder_ + "/missing.dxf"));
    EXPECT_FALSE(quillane::IsWriteProtected(folder_)); // a folder is refused elsewhere
}

TEST_F(FileRulesTest, ATemporaryIsAbandonedOnlyWhenOldAndUnlocked)
{
    const std::string path = Make(".quillane-x.tmp", "x");
    // Sets access and modification time back by the given seconds, so the test need not wait.
    const auto age = [&](int seconds) {
        struct timeval now {};
        ::gettimeofday(&now, nullptr);
        const struct timeval times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    };
    const int look = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(look, 0);
    age(5);
    EXPECT_FALSE(quillane::IsAbandoned(look)) << "in the making: too young";
    age(60);
    // A second open() is needed: flock locks belong to the open file description, so this lock
    // conflicts with one tried through `look` even within one process.
    const int writer = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(quillane::IsAbandoned(look)) << "its writer holds the lock";
    ::close(writer);
    // Closing the writer dropped its lock. The age is still 60 seconds, so the lock alone made the
    // difference.
    EXPECT_TRUE(quillane::IsAbandoned(look));
    ::close(look);
}

TEST_F(FileRulesTest, ReadsAtAnOffsetUpToTheEnd)
{
    const int fd = ::open(Make("body", "0123456789").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    EXPECT_EQ(quillane::ReadAt(fd, buffer, 4, 3), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // Sixteen bytes are asked for from offset 6 of 10, so four come back: a short read is no
    // failure here.
    EXPECT_EQ(quillane::ReadAt(fd, buffer, sizeof buffer, 6), 4) << "stops at the end";
    EXPECT_TRUE(quillane::ReadAllAt(fd, buffer, 10, 0));
    // Cleared so that the EIO below can only come from this call.
    errno = 0;
    EXPECT_FALSE(quillane::ReadAllAt(fd, buffer, 11, 0));
    EXPECT_EQ(errno, EIO) << "a file shorter than asked";
    EXPECT_FALSE(quillane::IsFolder(fd));
    ::close(fd);
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(quillane::IsFolder(dir));
    ::close(dir);
}

TEST(TextRules, CaseAndDigest)
{
    EXPECT_TRUE(quillane::EqualNoCase("\"ID\"", "\"id\""));
    EXPECT_FALSE(quillane::EqualNoCase("\"ids\"", "\"id\""));
    EXPECT_TRUE(quillane::StartsWithNoCase("/VSIzip/a.zip", "/vsi"));
    EXPECT_FALSE(quillane::StartsWithNoCase("/vs", "/vsi"));
    // The published FNV-1a values.
    EXPECT_EQ(quillane::Fnv1a(""), 0xcbf29ce484222325ULL);
    // One byte shows the order of the steps, xor before multiply, which the empty text cannot.
    EXPECT_EQ(quillane::Fnv1a("a"), 0xaf63dc4c8601ec8cULL);
}

} // namespace
