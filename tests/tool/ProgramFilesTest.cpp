// Where the definitions and the settings are found: beside the executable,
// in an installed layout, in the user's configuration folder, or in the
// --definitions folder; and the settings saved and restored there.
#include "tool/ProgramFiles.h"
#include "cad/model/BuiltinHost.h"
#include "tool/F_Main.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using quillane::tool::FileLocations;
using quillane::tool::FileOrigin;
using quillane::tool::LocateProgramFiles;
using quillane::tool::ProgramFiles;
using quillane::tool::Surroundings;

namespace {

// The folders of one case, all below one scratch folder:
//   app/        a build folder or a copy of one (the executable's folder)
//   usr/bin/    an installed executable's folder
//   usr/share/quillane/  its shipped definitions
//   config/     $XDG_CONFIG_HOME
//   given/      a --definitions folder
// Removes a scratch folder, its read-only folders made writable first.
void RemoveScratch(const fs::path& root)
{
    // The root comes first because the iterator opens it on construction, and listing it or
    // removing its entries fails when the owner lacks the rights.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    // The iterator enters a folder only when it advances past that folder's entry. Rights added to
    // the entry here are therefore in place before its contents are listed, even for a folder left
    // at 0666 or 0555.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
    fs::remove_all(root);
}

// Where the definitions stand relative to the executable: in the same folder (app/), in
// usr/share/quillane with the executable in usr/bin, or nowhere, with just an empty usr/bin.
enum class Layout { BesideExecutable, Installed, Bare };

// One row of the table: the first fields say what to build on disk, the rest what
// LocateProgramFiles must answer for it.
struct LocateCase {
    const char* name;
    Layout layout;
    // Takes the write bits off both the definitions' folder and the executable's folder. It has no
    // effect in the Bare layout, which has no definitions.
    bool programFolderReadOnly;
    bool userPattern;     // config/quillane/Pattern.ini exists
    bool userCombination; // config/quillane/Combination.ini exists
    bool given;           // --definitions given/
    // Expected, relative to the scratch folder.
    const char* pattern;
    const char* combination;
    // The path where settings would be saved. The test never creates this file, so the answer
    // cannot depend on its being there.
    const char* settings;
    FileOrigin patternOrigin;
    FileOrigin combinationOrigin;
    FileOrigin settingsOrigin;
    // True when the configuration folder must be reported; otherwise the reported folder must be
    // empty. In this table it is true exactly where settingsOrigin is UserConfig.
    bool configInUse;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const LocateCase& c, std::ostream* out)
{
    *out << c.name;
}

// The three files are located one by one, so origins can differ within a row. In
// ReadOnlyCopyWithUsersCombination the pattern stays in app/, the user's combination replaces the
// one in app/, and the settings go to config/quillane because app/ cannot be written.
const LocateCase kLocateCases[] = {
    // As today: a writable program folder holds all three.
    {"WritableBuildFolder", Layout::BesideExecutable, false, false, false, false, "app/Pattern.ini",
     "app/Combination.ini", "app/ZudeVava.ini", FileOrigin::ProgramFolder,
     FileOrigin::ProgramFolder, FileOrigin::ProgramFolder, false},
    // The user's folder is not looked at while the program folder serves.
    {"WritableFolderPassesOverUsersFiles", Layout::BesideExecutable, false, true, true, false,
     "app/Pattern.ini", "app/Combination.ini", "app/ZudeVava.ini", FileOrigin::ProgramFolder,
     FileOrigin::ProgramFolder, FileOrigin::ProgramFolder, false},
    {"ReadOnlyCopy", Layout::BesideExecutable, true, false, false, false, "app/Pattern.ini",
     "app/Combination.ini", "config/quillane/ZudeVava.ini", FileOrigin::ProgramFolder,
     FileOrigin::ProgramFolder, FileOrigin::UserConfig, true},
    {"ReadOnlyCopyWithUsersCombination", Layout::BesideExecutable, true, false, true, false,
     "app/Pattern.ini", "config/quillane/Combination.ini", "config/quillane/ZudeVava.ini",
     FileOrigin::ProgramFolder, FileOrigin::UserConfig, FileOrigin::UserConfig, true},
    // Installed: the shared folder is never written, writable or not.
    {"Installed", Layout::Installed, false, false, false, false, "usr/share/quillane/Pattern.ini",
     "usr/share/quillane/Combination.ini", "config/quillane/ZudeVava.ini", FileOrigin::Shipped,
     FileOrigin::Shipped, FileOrigin::UserConfig, true},
    {"InstalledReadOnly", Layout::Installed, true, false, false, false,
     "usr/share/quillane/Pattern.ini", "usr/share/quillane/Combination.ini",
     "config/quillane/ZudeVava.ini", FileOrigin::Shipped, FileOrigin::Shipped,
     FileOrigin::UserConfig, true},
    {"InstalledWithUsersCombination", Layout::Installed, true, false, true, false,
     "usr/share/quillane/Pattern.ini", "config/quillane/Combination.ini",
     "config/quillane/ZudeVava.ini", FileOrigin::Shipped, FileOrigin::UserConfig,
     FileOrigin::UserConfig, true},
    {"InstalledWithUsersLibrary", Layout::Installed, true, true, true, false,
     "config/quillane/Pattern.ini", "config/quillane/Combination.ini",
     "config/quillane/ZudeVava.ini", FileOrigin::UserConfig, FileOrigin::UserConfig,
     FileOrigin::UserConfig, true},
    // --definitions means that folder for all three, whatever else there is.
    {"GivenFolderOverInstalled", Layout::Installed, true, true, true, true, "given/Pattern.ini",
     "given/Combination.ini", "given/ZudeVava.ini", FileOrigin::Given, FileOrigin::Given,
     FileOrigin::Given, false},
    {"GivenFolderOverReadOnlyCopy", Layout::BesideExecutable, true, true, true, true,
     "given/Pattern.ini", "given/Combination.ini", "given/ZudeVava.ini", FileOrigin::Given,
     FileOrigin::Given, FileOrigin::Given, false},
    // No definitions anywhere: the executable's folder, as before, so that
    // the messages name the files there.
    {"NoDefinitionsAnywhere", Layout::Bare, false, false, false, false, "usr/bin/Pattern.ini",
     "usr/bin/Combination.ini", "usr/bin/ZudeVava.ini", FileOrigin::ProgramFolder,
     FileOrigin::ProgramFolder, FileOrigin::ProgramFolder, false},
};

class Locate : public ::testing::TestWithParam<LocateCase> {
protected:
    void SetUp() override
    {
        root_ = quillane::testing::FreshFolder(std::string("locate-") + GetParam().name);
    }
    void TearDown() override { RemoveScratch(root_); }
    // Writes a tiny file and any missing parent folders. The cases compare paths and origins, so
    // the content does not enter into the expectations.
    static void Touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything looks for it.
        std::ofstream(file, std::ios::binary) << "[x]\r\n";
    }

    fs::path root_;
};

TEST_P(Locate, FindsEachFileWhereTheRuleSays)
{
    const auto& c = GetParam();
    // Holds for Installed and Bare; BesideExecutable replaces it below.
    fs::path executableFolder = root_ / "usr/bin";
    // Stays empty in the Bare layout, which skips both the creation of definitions and the change
    // of permissions.
    fs::path definitions;
    switch (c.layout) {
    case Layout::BesideExecutable:
        executableFolder = root_ / "app";
        definitions = executableFolder;
        break;
    case Layout::Installed:
        definitions = root_ / "usr/share/quillane";
        break;
    case Layout::Bare:
        break;
    }
    fs::create_directories(executableFolder);
    if (!definitions.empty()) {
        Touch(definitions / "Pattern.ini");
        Touch(definitions / "Combination.ini");
    }
    if (c.userPattern) {
        Touch(root_ / "config/quillane/Pattern.ini");
    }
    if (c.userCombination) {
        Touch(root_ / "config/quillane/Combination.ini");
    }
    if (c.given) {
        // Left empty on purpose: the rows with a given folder expect given/Pattern.ini although no
        // such file exists, so the choice must not depend on the files being there.
        fs::create_directories(root_ / "given");
    }
    // Comes after all files are made, because nothing could be added to these folders afterwards.
    // Beside the executable both paths are the same folder, and setting it twice does no harm.
    if (c.programFolderReadOnly && !definitions.empty()) {
        fs::permissions(definitions, fs::perms(0555));
        fs::permissions(executableFolder, fs::perms(0555));
    }

    Surroundings surroundings;
    surroundings.executableFolder = executableFolder.string();
    // Relative to the executable's folder: usr/bin/../share/quillane is usr/share/quillane. The
    // expected strings hold no "..", so the located path must come back in its normalised form.
    surroundings.installedDefinitions = "../share/quillane";
    surroundings.xdgConfigHome = (root_ / "config").string();
    surroundings.home = (root_ / "home").string();
    const FileLocations found =
        LocateProgramFiles(c.given ? (root_ / "given").string() : std::string(), surroundings);

    // Paths are compared as text, so a different spelling of the same file counts as a failure.
    const auto expected = [&](const char* relative) { return (root_ / relative).string(); };
    EXPECT_EQ(found.files.pattern, expected(c.pattern));
    EXPECT_EQ(found.files.combination, expected(c.combination));
    EXPECT_EQ(found.files.settings, expected(c.settings));
    EXPECT_EQ(found.pattern, c.patternOrigin);
    EXPECT_EQ(found.combination, c.combinationOrigin);
    EXPECT_EQ(found.settings, c.settingsOrigin);
    EXPECT_EQ(found.configFolder, c.configInUse ? expected("config/quillane") : std::string());
    // Nothing is made by looking.
    EXPECT_FALSE(fs::exists(root_ / "config/quillane/ZudeVava.ini"));
}

// The case names become part of the test names, so they must be unique and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, Locate, ::testing::ValuesIn(kLocateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConfigCase {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    // Empty when no usable configuration folder can be derived from the two variables.
    const char* expected;
};

void PrintTo(const ConfigCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigFolder : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFolder, FollowsTheBaseDirectoryRules)
{
    Surroundings surroundings;
    surroundings.xdgConfigHome = GetParam().xdgConfigHome;
    surroundings.home = GetParam().home;
    // The qualified name is needed: inside this test the plain name means the fixture class, which
    // hides the function.
    EXPECT_EQ(quillane::tool::ConfigFolder(surroundings), GetParam().expected);
}

// The trailing slash case guards against a doubled separator. RelativeHome shows that HOME must be
// absolute too: with no XDG_CONFIG_HOME, "home" gives no folder instead of one below the current
// directory.
INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigFolder,
    ::testing::Values(
        ConfigCase{"XdgConfigHome", "/x/conf", "/home/u", "/x/conf/quillane"},
        ConfigCase{"XdgConfigHomeWithSlash", "/x/conf/", "/home/u", "/x/conf/quillane"},
        ConfigCase{"DefaultUnderHome", "", "/home/u", "/home/u/.config/quillane"},
        // A relative XDG_CONFIG_HOME is not valid and is passed over.
        ConfigCase{"RelativeXdgPassedOver", "conf", "/home/u", "/home/u/.config/quillane"},
        ConfigCase{"NeitherKnown", "", "", ""}, ConfigCase{"RelativeHome", "", "home", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgramFilesOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = quillane::testing::FreshFolderForThisTest("files-");
    }
    void TearDown() override { RemoveScratch(root_); }
    fs::path root_;
};

TEST_F(ProgramFilesOnDisk, AFolderIsWritableWhenItsBitsAndTheSystemAllowIt)
{
    using quillane::tool::FolderWritable;
    fs::create_directories(root_ / "open");
    fs::create_directories(root_ / "closed");
    fs::permissions(root_ / "closed", fs::perms(0555));
    fs::create_directories(root_ / "nosearch");
    // Write bits for everyone but no search bit, without which files cannot be created in a
    // folder.
    fs::permissions(root_ / "nosearch", fs::perms(0666));
    std::ofstream(root_ / "file") << "x";

    EXPECT_TRUE(FolderWritable((root_ / "open").string()));
    // Also when the superuser runs the tests, who could write there.
    EXPECT_FALSE(FolderWritable((root_ / "closed").string()));
    EXPECT_FALSE(FolderWritable((root_ / "nosearch").string()));
    EXPECT_FALSE(FolderWritable((root_ / "missing").string()));
    EXPECT_FALSE(FolderWritable((root_ / "file").string()));
}

TEST_F(ProgramFilesOnDisk, TheSettingsFolderIsMadeForTheUserAlone)
{
    using quillane::tool::MakeSettingsFolder;
    const fs::path settings = root_ / "config/quillane/ZudeVava.ini";
    // Takes the path of the settings file and makes the folders above it. Both levels are missing
    // here, and both must end up as 0700.
    ASSERT_TRUE(MakeSettingsFolder(settings.string()));
    ASSERT_TRUE(fs::is_directory(settings.parent_path()));
    EXPECT_EQ(fs::status(root_ / "config").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(root_ / "config/quillane").permissions(), fs::perms(0700));
    EXPECT_FALSE(fs::exists(settings));
    // Once there, it is left as it is.
    fs::permissions(root_ / "config/quillane", fs::perms(0750));
    EXPECT_TRUE(MakeSettingsFolder(settings.string()));
    EXPECT_EQ(fs::status(root_ / "config/quillane").permissions(), fs::perms(0750));
    // A file in the way cannot become a folder.
    std::ofstream(root_ / "blocked") << "x";
    // The parent named "blocked" is a regular file, so creation fails and must be reported by the
    // return value.
    EXPECT_FALSE(MakeSettingsFolder((root_ / "blocked/quillane/ZudeVava.ini").string()));
}

class Services final : public quillane::tool::WindowServices {
public:
    bool AnotherInstanceRunning() override { return false; }
    void KeepOnTop() override {}
    void SendKeys(std::string_view) override {}
    void WindowClosed() override {}
};

// The window with shipped definitions in a read-only folder and the
// settings in a configuration folder that is not there yet.
TEST_F(ProgramFilesOnDisk, SettingsAreSavedAndRestoredInTheConfigurationFolder)
{
    const fs::path shipped = root_ / "share";
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, shipped);
    // Must follow the copying, which needs to write there.
    fs::permissions(shipped, fs::perms(0555));
    ProgramFiles files = ProgramFiles::InFolder(shipped.string());
    files.settings = (root_ / "config/quillane/ZudeVava.ini").string();

    quillane::cad::BuiltinHost host;
    Services services;
    {
        quillane::tool::F_Main window(host, services, files);
        ASSERT_TRUE(window.Load());
        // No entry is selected in this test, so drawing relies on what the window holds after
        // loading; an empty list ends the test here.
        ASSERT_FALSE(window.CombinationEntries().empty());
        window.SelectCurveType(0);
        window.SelectDir(1);
        // The field is emptied and then typed digit by digit, so 1, 5, 0 gives the 150 expected in
        // the file.
        window.ClearMag();
        for (const char* digit : {"1", "5", "0"}) {
            window.TypeMag(digit);
        }
        window.ClickStart();
        auto& view = host.ActiveDocument()->View();
        host.Tool()->RaiseLButtonDown(view, 0, 0);
        host.Tool()->RaiseLButtonDown(view, 10000, 0);
        // Key code 13 is Enter, which finishes the line picked by the two clicks.
        host.Tool()->RaiseKeyDown(view, 13, 0);
        ASSERT_EQ(window.LastDrawError(), "");
    }
    ASSERT_TRUE(fs::is_regular_file(files.settings));
    // Compared byte for byte, so key order and CRLF line ends count. Poly and Dir hold the indexes
    // selected above, 0 and 1.
    EXPECT_EQ(quillane::testing::ReadText(files.settings),
              "[Main]\r\nPoly=0\r\nMag=150\r\nDir=1\r\n");
    EXPECT_FALSE(fs::exists(shipped / "ZudeVava.ini"));

    // A fresh host and window share nothing with the first pair but the files and the stub
    // services, so the values below must come from the saved settings.
    quillane::cad::BuiltinHost again;
    quillane::tool::F_Main restored(again, services, files);
    ASSERT_TRUE(restored.Load());
    EXPECT_EQ(restored.CurveOption(), 0);
    EXPECT_EQ(restored.MagValue(), 150);
    EXPECT_EQ(restored.DirOption(), 1);
}

} // namespace
