// Settings that cannot be saved are said so, once, and the legends are
// drawn all the same: a read-only ZudeVava.ini, a configuration folder the
// user may not write, and an XDG_CONFIG_HOME that names a file.
#include "RunCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

struct SettingsCase {
    const char* name;
    // Makes the run's files in `folder` and gives what goes before the
    // command (the user it runs as, its environment) and the program.
    std::function<void(const fs::path& folder, std::string& prefix, std::string& program)> prepare;
    const char* arguments; // after `quillane`; two points files, out.json
    // What the one line names; empty: nothing is said.
    const char* named;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsNotSaved : public ::testing::TestWithParam<SettingsCase> {};

// The folder's permission bits, which root passes: a run that must meet a
// folder it may not write runs as another user when the test is root.
void MakeReadOnly(const fs::path& path, std::string& prefix)
{
    ASSERT_EQ(::chmod(path.c_str(), 0555), 0);
    if (::getuid() == 0) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
}

TEST_P(SettingsNotSaved, IsSaidOnceAndTheLegendsAreDrawn)
{
    const SettingsCase& c = GetParam();
    const fs::path folder = FreshFolder(std::string("settings-") + c.name);
    // Every user may look, and write the drawing (the run may be another
    // user's).
    fs::permissions(folder, fs::perms::all);
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, folder / "defs");
    std::ofstream(folder / "a.txt") << "0 0\n10000 0\n";
    std::ofstream(folder / "b.txt") << "0 50\n10000 50\n";
    std::string prefix;
    std::string program;
    c.prepare(folder, prefix, program);
    const auto result = RunQuillane(c.arguments, folder, {}, prefix, program);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto drawing = nlohmann::json::parse(ReadText(folder / "out.json"));
    EXPECT_EQ(drawing["documents"][0]["primitives"].size(), 2u);
    const std::string named = c.named;
    if (named.empty()) {
        EXPECT_EQ(result.err, "");
        return;
    }
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("the settings (curve type, magnification, direction) were not saved"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
}

constexpr const char* kDraw =
    "draw --definitions defs --kind-index 0 --curve 1 --points a.txt --points b.txt --out out.json";

const SettingsCase kCases[] = {
    {"read_only_settings_file",
     [](const fs::path& f, std::string&, std::string&) {
         fs::permissions(f / "defs", fs::perms::all);
         std::ofstream(f / "defs/ZudeVava.ini") << "[Main]\nPoly=2\nMag=100\nDir=0\n";
         fs::permissions(f / "defs/ZudeVava.ini",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     kDraw, "defs/ZudeVava.ini: the file is write-protected"},
    {"read_only_configuration_folder",
     [](const fs::path& f, std::string& prefix, std::string&) {
         fs::remove(f / "defs/ZudeVava.ini");
         MakeReadOnly(f / "defs", prefix);
     },
     kDraw, "defs/ZudeVava.ini"},
    // The program in a folder it may not write keeps its settings in the
    // user's configuration folder, which cannot be made under a file.
    {"config_home_names_a_file",
     [](const fs::path& f, std::string& prefix, std::string& program) {
         fs::create_directory(f / "program");
         for (const char* name : {"Pattern.ini", "Combination.ini"}) {
             fs::copy_file(f / "defs" / name, f / "program" / name);
         }
         fs::copy_file(fs::path(QUILLANE_BINARY_DIR) / "quillane", f / "program/quillane");
         ASSERT_EQ(::chmod((f / "program").c_str(), 0555), 0);
         std::ofstream(f / "config") << "not a folder\n";
         prefix = "XDG_CONFIG_HOME=" + ShellQuote((f / "config").string());
         program = (f / "program/quillane").string();
     },
     "draw --kind-index 0 --curve 1 --points a.txt --points b.txt --out out.json",
     "config/quillane: cannot make the folder of the settings: Not a directory"},
    // A read-only file that holds the values already needs no saving.
    {"read_only_file_that_holds_them",
     [](const fs::path& f, std::string&, std::string&) {
         std::ofstream(f / "defs/ZudeVava.ini") << "[Main]\nPoly=1\nMag=100\nDir=0\n";
         fs::permissions(f / "defs/ZudeVava.ini", fs::perms::owner_read);
     },
     kDraw, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsNotSaved, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The legend sheet puts the settings back itself: a read-only settings
// file is neither a failure nor a note.
TEST(SettingsNotSavedSheet, ReadOnlySettingsLeaveTheSheetAlone)
{
    const fs::path folder = FreshFolder("settings-sheet");
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, folder / "defs");
    std::ofstream(folder / "defs/ZudeVava.ini") << "[Main]\nPoly=2\nMag=100\nDir=0\n";
    fs::permissions(folder / "defs/ZudeVava.ini", fs::perms::owner_read);
    const auto result = RunQuillane("catalogue --definitions defs --out sheet.svg", folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(folder / "sheet.svg"));
    EXPECT_EQ(ReadText(folder / "defs/ZudeVava.ini"), "[Main]\nPoly=2\nMag=100\nDir=0\n");
}

} // namespace
