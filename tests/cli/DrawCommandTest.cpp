// `quillane draw` and `quillane kinds` as a user runs them: options, points
// files, exit statuses, messages, and the drawing that comes out.
#include "RunCommand.h"
#include "base/Cp932.h"
#include "support/ShellCommand.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

class DrawCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("draw-");
        program_ = work_ / "program";
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
        Write("line.txt", "# a boundary\n0 0\n\n1000,0\r\n 1000 1000 \n");
    }
    void TearDown() override { fs::remove_all(work_); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(work_ / name, std::ios::binary) << text;
    }
    quillane::testing::CommandResult Draw(const std::string& arguments)
    {
        return RunQuillane("draw --definitions " + ShellQuote(program_.string()) + " " + arguments,
                           work_);
    }

    fs::path work_;
    fs::path program_;
};

TEST_F(DrawCommand, DrawsOneLegendGroupPerPointsFile)
{
    Write("second.txt", "0 2000\n3000 2000\n");
    const auto result = Draw("--kind 試験凡例 --curve 0 --mag 100 --scale 1:2 --points line.txt "
                             "--points second.txt --out drawing.json --out -");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto drawing = nlohmann::json::parse(ReadText(work_ / "drawing.json"));
    EXPECT_EQ(nlohmann::json::parse(result.out), drawing);
    ASSERT_EQ(drawing["documents"].size(), 1u);
    const auto& document = drawing["documents"][0];
    EXPECT_EQ(document["scale"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(document["layers"],
              nlohmann::json::parse(R"([{"number": 300, "name": "保安林凡例"}])"));
    ASSERT_EQ(document["primitives"].size(), 2u);
    for (const auto& legend : document["primitives"]) {
        EXPECT_EQ(legend["operation"], "Quillane");
        EXPECT_EQ(legend["type"], "group");
        // The last member is the line group: centre line and offset line 1.
        const auto& lines = legend["members"].back();
        ASSERT_EQ(lines["type"], "group");
        for (const auto& segment : lines["members"]) {
            EXPECT_EQ(segment["type"], "line");
            EXPECT_EQ(segment["layer"], 300);
        }
    }
    // Two segments of centre line and two of offset line 1 for the first
    // line; the offset lies at 0.8 x 2 = 1.6 to the left.
    const auto& lines = document["primitives"][0]["members"].back()["members"];
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["style2"], 4);
    EXPECT_DOUBLE_EQ(lines[2]["start"][1].get<double>(), 1.6);
}

TEST_F(DrawCommand, SwapXyReadsSurveyListsNorthingFirst)
{
    // line.txt's points (E N) as a survey list writes them: X (north) first.
    Write("survey.txt", "# X Y\n0 0\n0,1000\n1000 1000\n");
    const auto primitives = [&](const std::string& points) {
        const auto result = Draw("--kind 試験凡例 --curve 0 --scale 1:2 " + points + " --out -");
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::json::parse(result.out)["documents"][0]["primitives"];
    };
    const auto expected = primitives("--points line.txt");
    EXPECT_EQ(primitives("--swap-xy --points survey.txt"), expected);
    EXPECT_NE(primitives("--points survey.txt"), expected);
    EXPECT_EQ(Draw("--kind 試験凡例 --swap-xy --out -").status, 2);
}

TEST_F(DrawCommand, RefusesBadInputWithAMessageThatNamesIt)
{
    Write("one.txt", "5 5\n5 5\n");
    Write("bad.txt", "0 0\n10 ten\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--kind 試験凡例 --points bad.txt --out a.json", 1, "bad.txt:2: '10 ten' is not a point"},
        {"--kind 試験凡例 --points one.txt --out a.json", 1,
         "one.txt: gives 1 accepted point; a legend line needs two"},
        // Found before the first line is drawn, which would store settings.
        {"--kind 試験凡例 --points line.txt --points one.txt --out a.json", 1,
         "one.txt: gives 1 accepted point; a legend line needs two"},
        {"--kind 試験凡例 --points missing.txt --out a.json", 1, "missing.txt: cannot open"},
        {"--kind 無い凡例 --points line.txt --out a.json", 2,
         "--kind 無い凡例: no such legend kind"},
        {"--kind-index 2 --points line.txt --out a.json", 2, "--kind-index 2: the list holds 2"},
        {"--points line.txt --out a.json", 2, "draw needs --kind NAME, --kind-index N or --kind-field FIELD"},
        {"--kind-index 0 --scale 1-500 --points line.txt --out a.json", 2, "--scale 1-500"},
        {"--kind-index 0 --mag 0 --points line.txt --out a.json", 2, "--mag"},
        {"--kind-index 0 --points line.txt --out a.txt", 2, "--out a.txt"},
        {"--kind-index 0 --scale 0:500 --points line.txt --out a.json", 2,
         "--scale 0:500: the numerator"},
        {"--kind-index 0 --scale 1:0 --points line.txt --out a.json", 2,
         "--scale 1:0: the denominator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto result = Draw(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
        EXPECT_FALSE(fs::exists(program_ / "ZudeVava.ini")) << "settings written by a failed run";
    }
}

// Many lines drawn at once give the drawing of one window drawing them in
// turn, byte for byte in every format, and the progress still counts up on
// one line of its own per tenth.
TEST_F(DrawCommand, AnyNumberOfJobsWritesTheSameDrawing)
{
    std::string points;
    const int count = 120;
    for (int i = 0; i < count; ++i) {
        // Lines of different lengths, so that they finish out of order.
        const std::string name = "line" + std::to_string(i) + ".txt";
        Write(name, "0 " + std::to_string(i * 3000) + "\n" + std::to_string(1000 + (i % 7) * 9000) +
                        " " + std::to_string(i * 3000) + "\n");
        points += " --points " + name;
    }
    std::string expectedProgress;
    for (int tenth = 1; tenth <= 10; ++tenth) {
        expectedProgress += std::to_string(count * tenth / 10) + " of " + std::to_string(count) +
                            " lines drawn (" + std::to_string(tenth * 10) + " %)\n";
    }
    std::map<std::string, std::string> first;
    for (const int jobs : {1, 3, 8}) {
        SCOPED_TRACE("--jobs " + std::to_string(jobs));
        const auto result = Draw("--kind 試験凡例 --curve 1 --jobs " + std::to_string(jobs) +
                                 points + " --out a.json --out a.dxf --out a.svg");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, expectedProgress);
        for (const char* name : {"a.json", "a.dxf", "a.svg"}) {
            const std::string bytes = ReadText(work_ / name);
            if (jobs == 1) {
                first[name] = bytes;
            } else {
                EXPECT_TRUE(bytes == first[name]) << name << " differs from --jobs 1";
            }
        }
    }
    const auto drawing = nlohmann::json::parse(first["a.json"]);
    EXPECT_EQ(drawing["documents"][0]["primitives"].size(), static_cast<std::size_t>(count));
}

// The first line in input order that cannot be drawn is the one named,
// however many lines are drawn at once, and nothing is written.
TEST_F(DrawCommand, AFailingLineIsNamedAndNothingIsWrittenWithAnyNumberOfJobs)
{
    std::string points;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "line" + std::to_string(i) + ".txt";
        // Lines 17 and 30 overflow the geometry's arithmetic.
        Write(name,
              i == 17 || i == 30 ? "0 0\n1e300 0\n" : "0 0\n1000 " + std::to_string(i) + "\n");
        points += " --points " + name;
    }
    std::ofstream(work_ / "a.json") << "the old drawing";
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const auto result =
            Draw(std::string("--kind 試験凡例 --jobs ") + jobs + points + " --out a.json");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("quillane: line17.txt: ", 0), 0u) << result.err;
        EXPECT_EQ(ReadText(work_ / "a.json"), "the old drawing");
    }
}

// A run killed while its drawing is being written leaves the drawings that
// were there before whole, and no file of its own beside them.
TEST_F(DrawCommand, AKillDuringTheWriteLeavesTheOldFilesWhole)
{
    std::vector<std::string> arguments{"quillane", "draw",     "--definitions", program_.string(),
                                       "--kind",   "試験凡例", "--curve",       "2",
                                       "--jobs",   "2"};
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        std::string points;
        for (int k = 0; k < 60; ++k) {
            points +=
                std::to_string(k * 700) + " " + std::to_string(i * 5000 + (k % 3) * 900) + "\n";
        }
        const std::string name = "line" + std::to_string(i) + ".txt";
        Write(name, points);
        arguments.insert(arguments.end(), {"--points", name});
    }
    for (const char* name : {"out.json", "out.dxf", "out.svg"}) {
        Write(name, "the old drawing");
        arguments.insert(arguments.end(), {"--out", name});
    }
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(work_)) {
        before.push_back(entry.path().filename().string());
    }
    std::sort(before.begin(), before.end());

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        if (::chdir(work_.c_str()) != 0) {
            std::_Exit(127);
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const std::string program = std::string(QUILLANE_BINARY_DIR) + "/quillane";
        ::execv(program.c_str(), argv.data());
        std::_Exit(127);
    }
    ::close(pipeEnds[1]);
    // Half the lines drawn: the drawing is being written to every output.
    std::string progress;
    char buffer[256];
    ssize_t n = 0;
    while (progress.find("(50 %)") == std::string::npos &&
           (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        progress.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    ASSERT_NE(progress.find("(50 %)"), std::string::npos) << progress;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

    for (const char* name : {"out.json", "out.dxf", "out.svg"}) {
        EXPECT_EQ(ReadText(work_ / name), "the old drawing") << name;
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(work_)) {
        after.push_back(entry.path().filename().string());
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// The command starts without the desktop program's and the map reader's
// libraries: neither Qt nor GDAL is among what it needs loaded.
TEST_F(DrawCommand, TheCommandLinksNeitherQtNorGdal)
{
    const std::string command =
        "readelf -d " + ShellQuote(std::string(QUILLANE_BINARY_DIR) + "/quillane") + " 2>&1";
    const std::string dynamic = quillane::testing::RunShell(command).output;
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libQt"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libgdal"), std::string::npos) << dynamic;
}

// `quillane gui` starts the desktop program with its options: a map that
// cannot be read is refused by the desktop program itself.
TEST_F(DrawCommand, GuiStartsTheDesktopProgram)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A lock of its own: a desktop program the user runs meanwhile holds
    // the default one, and this copy would then only bring that to the front.
    const fs::path runtime = work_ / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto result = RunQuillane(
        "gui --definitions " + ShellQuote(program_.string()) + " --map nosuch.geojson", work_);
    EXPECT_EQ(result.status, 1);
    if (fs::exists(fs::path(QUILLANE_BINARY_DIR) / "quillane-gui")) {
        EXPECT_NE(result.err.find("nosuch.geojson: no such file"), std::string::npos) << result.err;
    } else {
        EXPECT_NE(result.err.find("the desktop program is not part of this build"),
                  std::string::npos)
            << result.err;
    }
}

// A fault in the definition or settings files names the file, the line,
// the section and the entry; the points file is named only as the line
// that was being drawn.
TEST_F(DrawCommand, DefinitionFaultsNameTheirFileAndEntry)
{
    const std::string line = " (drawing the line of line.txt)";
    struct Case {
        const char* file;
        std::string text; // UTF-8, written as CP932
        std::string message;
    };
    const Case cases[] = {
        {"Combination.ini", "[試験凡例]\r\nC1=Tri\r\nC2=Typo\r\n",
         "Combination.ini:3 [試験凡例] C2: pattern 「Typo」 is not in Pattern.ini" + line},
        {"Pattern.ini", "[Tri]\r\nW1=0\r\nP1=0 0 1 1\r\n[Dot]\r\nW1=1\r\n",
         "Pattern.ini:2 [Tri] W1: a width of 0; a pattern's width must be a positive whole "
         "number" +
             line},
        {"Pattern.ini", "[Tri]\r\nP1=0 0 1 1\r\n[Dot]\r\nW1=1\r\n",
         "Combination.ini:2 [試験凡例] C1: pattern 「Tri」 has no width in Pattern.ini (a W "
         "entry); a pattern needs one" +
             line},
        {"Pattern.ini", "[Tri]\r\nW1=10\r\nC1=200 -100 -70\r\n[Dot]\r\nW1=1\r\n",
         "Pattern.ini:3 [Tri] C1: field 3 is -70; a radius cannot be negative" + line},
        {"ZudeVava.ini", "[Layer]\r\nChange=1\r\nNumber=-3\r\n",
         "ZudeVava.ini:3 [Layer] Number: layer -3; a layer number cannot be negative" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program_);
        fs::remove(program_ / "ZudeVava.ini");
        std::ofstream(program_ / c.file, std::ios::binary) << quillane::Utf8ToCp932(c.text).value();
        const auto result = Draw("--kind-index 0 --points line.txt --out a.json");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "quillane: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }
}

// Every command that reads the definitions says the same of a folder
// without them.
TEST_F(DrawCommand, AFolderWithoutDefinitionsIsNamedTheSameWayByEveryCommand)
{
    const fs::path empty = work_ / "empty";
    fs::create_directories(empty);
    const std::string missing = (empty / "Combination.ini").string() + ": no such file\n";
    for (const std::string command :
         {"kinds", "draw --kind-index 0 --points line.txt --out a.json", "catalogue --out a.svg"}) {
        SCOPED_TRACE(command);
        const auto result =
            RunQuillane(command + " --definitions " + ShellQuote(empty.string()), work_);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "quillane: " + missing);
    }
    // Pattern.ini alone missing.
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, empty);
    fs::remove(empty / "Pattern.ini");
    const auto result =
        RunQuillane("draw --kind-index 0 --points line.txt --out a.json --definitions " +
                        ShellQuote(empty.string()),
                    work_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillane: " + (empty / "Pattern.ini").string() + ": no such file\n");
}

// Every output is checked before anything is drawn: a bad one among good
// ones leaves no file, no settings and no transcript behind.
TEST_F(DrawCommand, EveryCommandChecksEveryOutputBeforeDrawing)
{
    Write("session.replay", "start\nclick 0 0\nclick 1000 0\nkey 13\nend\n");
    const std::string definitions = "--definitions " + ShellQuote(program_.string());
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"draw --kind-index 0 --points line.txt --out good.json --out nofolder/a.json",
         "--out nofolder/a.json: there is no folder nofolder"},
        {"draw --kind-index 0 --points line.txt --out good.json --out a.PS", "--out a.PS: write"},
        {"catalogue --out good.json --out a.eps",
         "--out a.eps: write .json, .dxf, .svg, .pdf, .gpkg, .shp, .geojson or -"},
        {"catalogue --out good.json --out a.pdf --paper B5", "--paper B5: the paper is A4"},
        {"catalogue --out good.json --out a.gpkg --crs EPSG:1",
         "--crs EPSG:1: names no reference system"},
        {"catalogue --out nofolder/sheet.svg --out good.json", "there is no folder nofolder"},
        {"replay session.replay --out good.json --out nofolder/a.dxf", "there is no folder"},
        // A file where the folder should be is no folder either.
        {"draw --kind-index 0 --points line.txt --out line.txt/a.json",
         "there is no folder line.txt"},
        {"catalogue --out good.json --out program.json", "--out program.json: is a folder"},
    };
    fs::create_directories(work_ / "program.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto space = c.arguments.find(' ');
        const auto result = RunQuillane(
            c.arguments.substr(0, space) + " " + definitions + c.arguments.substr(space), work_);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(work_ / "good.json"));
        EXPECT_FALSE(fs::exists(program_ / "ZudeVava.ini")) << "settings written by a failed run";
    }
    // Outputs into folders that exist, by a relative or an absolute path.
    fs::create_directories(work_ / "out");
    ASSERT_EQ(Draw("--kind-index 0 --points line.txt --out out/a.json --out " +
                   ShellQuote((work_ / "out" / "a.svg").string()))
                  .status,
              0);
    EXPECT_TRUE(fs::exists(work_ / "out" / "a.json"));
    EXPECT_TRUE(fs::exists(work_ / "out" / "a.svg"));
}

// A legend line that would make more primitives than one line may is
// refused before any is made, naming the limit; a long line within it is
// drawn.
TEST_F(DrawCommand, RefusesALineOverThePrimitiveLimit)
{
    struct Case {
        const char* points;
        const char* scale;
        bool drawn;
    };
    const Case cases[] = {
        {"0 0\n1e9 0\n", "1:1", false},
        {"0 0\n100 0\n", "2147483647:1", false},
        {"0 0\n1e13 1e13\n", "1:1", false},
        {"0 0\n2e6 0\n", "1:1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.points) + c.scale);
        Write("long.txt", c.points);
        const auto result = Draw(std::string("--kind-index 0 --curve 0 --scale ") + c.scale +
                                 " --points long.txt --out a.json");
        if (c.drawn) {
            EXPECT_EQ(result.status, 0) << result.err;
            fs::remove(work_ / "a.json");
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("quillane: long.txt: this legend line would ", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find(", more than the 1000000 one legend line may "),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(work_ / "a.json"));
    }
    // Few cuts, but a curve of many sharp bends with two accompanying lines.
    std::string wiggle;
    for (int i = 0; i < 30000; ++i) {
        wiggle += std::to_string(i * 300) + " " + std::to_string(1000 * std::sin(i * 0.9)) + "\n";
    }
    Write("wiggle.txt", wiggle);
    const auto curve =
        Draw("--kind-index 0 --curve 2 --scale 1:500 --points wiggle.txt --out a.json");
    EXPECT_EQ(curve.status, 1);
    EXPECT_EQ(curve.err.rfind("quillane: wiggle.txt: this legend line would make up to ", 0), 0u)
        << curve.err;
    EXPECT_NE(curve.err.find(" primitives, more than the 1000000 one legend line may make"),
              std::string::npos)
        << curve.err;

    // Blanks alone stamp nothing, but the walk would still hold every cut.
    std::ofstream(program_ / "Combination.ini", std::ios::binary) << "[Blanks]\r\nB1=10\r\n";
    Write("long.txt", "0 0\n1e12 0\n");
    const auto blanks = Draw("--kind-index 0 --points long.txt --out a.json");
    EXPECT_EQ(blanks.status, 1);
    EXPECT_EQ(blanks.err,
              "quillane: long.txt: this legend line would be cut at up to 10000000000003 "
              "points, more than the 1000000 one legend line may have; pick a shorter "
              "line, or check the drawing's scale\n");
}

// Inputs that are no text file of the kind asked for, and outputs that
// cannot be written, fail with one line that names them; bad bytes are
// shown escaped, and a UTF-8 byte order mark is no fault.
TEST_F(DrawCommand, InputsAndOutputsThatFailAreNamed)
{
    using namespace std::string_literals;
    fs::create_directories(work_ / "folder");
    Write("session.replay", "start\nclick 0 0\nclick 1000 0\nkey 13\nend\n");
    Write("nul.replay", "start\nfoo\0bar\n"s);
    Write("select.replay", "start\nselect 20\n");
    Write("bom.replay", "\xef\xbb\xbfstart\nclick 0 0\nclick 1000 0\nkey 13\nend\n");
    Write("utf16.replay", "\xff\xfes\0t\0a\0r\0t\0\n\0"s);
    Write("nul.txt", "0 0\n10 1\0 0\n"s);
    Write("utf16.txt", "\xff\xfe"
                       "0\0 \0"
                       "0\0\n\0"s);
    Write("utf16-no-mark.txt", "0\0 \0"
                               "0\0\n\0"s);
    Write("bom.txt", "\xef\xbb\xbf"
                     "0 0\n1000 0\n");
    const std::string replay = "replay --definitions " + ShellQuote(program_.string()) + " ";
    struct Case {
        std::string arguments;
        int status;
        std::string message; // the whole of stderr after "quillane: "
    };
    const Case cases[] = {
        {replay + "folder", 1, "folder: is a folder, not a script\n"},
        {replay + "nul.replay", 2,
         "nul.replay:2: unknown command 'foo\\x00bar' (line: foo\\x00bar)\n"},
        {replay + "select.replay", 2, "select.replay:2: 20 is outside -1 to 1 (line: select 20)\n"},
        {replay + "utf16.replay", 1,
         "utf16.replay: the text is UTF-16; save it as UTF-8 (or plain ASCII)\n"},
        {replay + "bom.replay", 0, ""},
        {"draw --kind-index 0 --points folder --out a.json", 1,
         "folder: is a folder, not a points file\n"},
        {"draw --kind-index 0 --points nul.txt --out a.json", 1,
         "nul.txt:2: '10 1\\x00 0' is not a point; write X Y or X,Y in decimal numbers\n"},
        {"draw --kind-index 0 --points utf16.txt --out a.json", 1,
         "utf16.txt: the text is UTF-16; save it as UTF-8 (or plain ASCII)\n"},
        {"draw --kind-index 0 --points utf16-no-mark.txt --out a.json", 1,
         "utf16-no-mark.txt: the text is UTF-16; save it as UTF-8 (or plain ASCII)\n"},
        {"draw --kind-index 0 --points bom.txt --out a.json", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto result = c.arguments.rfind("draw ", 0) == 0 ? Draw(c.arguments.substr(5))
                                                               : RunQuillane(c.arguments, work_);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.message.empty() ? "" : "quillane: " + c.message);
        fs::remove(work_ / "a.json");
    }

    // A transcript that cannot be written is a failure, not an empty success.
    for (const std::string redirection : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(redirection);
        const std::string command = "cd " + ShellQuote(work_.string()) + " && " +
                                    ShellQuote(std::string(QUILLANE_BINARY_DIR) + "/quillane") +
                                    " " + replay + "session.replay " + redirection + " 2>err.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(ReadText(work_ / "err.txt"),
                  "quillane: cannot write the transcript to standard output\n");
    }
}

// A number too small for a double reads as 0 in a points file, as in the
// definitions: the same drawing as the line written with 0.
TEST_F(DrawCommand, TinyNumbersInPointsReadAsZero)
{
    Write("zero.txt", "0 0\n1000 0\n");
    Write("tiny.txt", "1e-400 +1e-400\n1000 0." + std::string(400, '0') + "1\n");
    const auto zero = Draw("--kind-index 0 --points zero.txt --out -");
    const auto tiny = Draw("--kind-index 0 --points tiny.txt --out -");
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_EQ(tiny.out, zero.out);
    Write("huge.txt", "0 0\n1e400 0\n");
    EXPECT_EQ(Draw("--kind-index 0 --points huge.txt --out -").status, 1);
}

TEST_F(DrawCommand, StoresTheSettingsOfADrawnLegendForTheNextRun)
{
    ASSERT_EQ(Draw("--kind-index 1 --curve 1 --mag 120 --points line.txt --out a.json").status, 0);
    // Without --curve and --mag the stored values apply: the line group of
    // a curve follows the curve points, more than the three picked points.
    const auto result = Draw("--kind-index 1 --points line.txt --out -");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto drawing = nlohmann::json::parse(result.out);
    const auto& lines = drawing["documents"][0]["primitives"][0]["members"].back()["members"];
    EXPECT_GT(lines.size(), 4u);
    EXPECT_NE(ReadText(program_ / "ZudeVava.ini").find("Mag=120"), std::string::npos);
}

TEST_F(DrawCommand, ReplayWritesTheDrawingItMade)
{
    Write("session.replay", "start\nclick 0 0\nclick 1000 0\nkey 13\nview 2\nend\n");
    const auto result = RunQuillane("replay --definitions " + ShellQuote(program_.string()) +
                                        " session.replay --out drawing.json --out drawing.svg",
                                    work_);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto drawing = nlohmann::json::parse(ReadText(work_ / "drawing.json"));
    ASSERT_EQ(drawing["documents"].size(), 2u);
    EXPECT_EQ(drawing["documents"][0]["primitives"].size(), 1u);
    EXPECT_TRUE(drawing["documents"][1]["primitives"].empty());
    EXPECT_TRUE(fs::exists(work_ / "drawing.svg"));

    // A script that stops on a bad line writes nothing.
    Write("bad.replay", "start\nclick 0 0\nclick 1000 0\nkey 13\nwobble\n");
    const auto bad = RunQuillane("replay --definitions " + ShellQuote(program_.string()) +
                                     " bad.replay --out bad.json",
                                 work_);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad.replay:5: unknown command 'wobble'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.out.find("Add Quillane"), std::string::npos) << "what ran stays printed";
    EXPECT_FALSE(fs::exists(work_ / "bad.json"));
}

// The drawing of the shipped library opens in another CAD: LibreCAD reads
// the DXF and prints it.
TEST(DxfOutput, OpensInLibreCad)
{
    if (std::system("command -v librecad >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "librecad is not installed";
    }
    const auto work = FreshFolder("librecad");
    const fs::path program = work / "program";
    quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data", program);
    const auto drawn = RunQuillane(
        "draw --definitions " + ShellQuote(program.string()) +
            " --kind-index 0 --scale 1:500 --points " +
            ShellQuote((fs::path(QUILLANE_SOURCE_DIR) / "examples/boundary.txt").string()) +
            " --out legend.dxf",
        work);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string command =
        "cd " + ShellQuote(work.string()) +
        " && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + ShellQuote(work.string()) +
        " timeout 120 librecad dxf2pdf -a -o legend.pdf legend.dxf"
        " >librecad.log 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(work / "librecad.log");
    ASSERT_TRUE(fs::exists(work / "legend.pdf")) << ReadText(work / "librecad.log");
    // The printed page holds the legend's strokes, not an empty sheet.
    std::ofstream(work / "strokes.py")
        << "import re, sys, zlib\n"
           "data = open(sys.argv[1], 'rb').read()\n"
           "count = 0\n"
           "for stream in re.findall(rb'stream\\r?\\n(.*?)endstream', data, re.S):\n"
           "    try:\n"
           "        count += len(re.findall(rb' l\\s', zlib.decompress(stream)))\n"
           "    except zlib.error:\n"
           "        pass\n"
           "print(count)\n";
    const std::string count = "/usr/bin/python3 " + ShellQuote((work / "strokes.py").string()) +
                              " " + ShellQuote((work / "legend.pdf").string()) + " >" +
                              ShellQuote((work / "strokes.txt").string());
    ASSERT_EQ(std::system(count.c_str()), 0);
    EXPECT_GT(std::stoi(ReadText(work / "strokes.txt")), 50);
    fs::remove_all(work);
}

TEST(Usage, BadUsageIsOneLineAndStatusTwo)
{
    const auto work = FreshFolder("usage");
    for (const std::string arguments : {"frob", "draw --kind-index 0 --mag 0", "kinds --bogus"}) {
        SCOPED_TRACE(arguments);
        const auto result = RunQuillane(arguments, work);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("quillane: ", 0), 0u) << result.err;
    }
    fs::remove_all(work);
}

TEST(KindsCommand, ListsTheKindsInFileOrder)
{
    const auto work = FreshFolder("kinds");
    const auto result = RunQuillane(
        "kinds --definitions " +
            ShellQuote((fs::path(QUILLANE_SOURCE_DIR) / "tests/replay/definitions").string()),
        work);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "試験凡例\nLinesOnly\n");
    fs::remove_all(work);
}

} // namespace
