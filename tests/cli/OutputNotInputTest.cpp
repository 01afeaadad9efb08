// No output of a run may replace one of its inputs: `draw`, `replay` and
// `catalogue` refuse, before anything is drawn, an output that is the same
// file as a map, a points file, a script or a definition file of the run
// (by the same name, through a link, or as a companion of a Shapefile), and
// leave every file as it was.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;

namespace {

struct ClashCase {
    const char* name;
    bool needsGdal;
    // Makes the inputs in the folder (the definitions are in "defs").
    std::function<void(const fs::path& folder)> prepare;
    const char* arguments; // after `quillane`
    int status;            // 2: refused; 0: allowed (the control rows)
    // What the one line of the refusal names: the output and the input.
    const char* output;
    const char* input;
    // A file of the folder given on standard input; none when null.
    const char* standardInput = nullptr;
};

void Run(const fs::path& folder, const std::string& arguments)
{
    const auto result = RunQuillane(arguments, folder);
    ASSERT_EQ(result.status, 0) << arguments << "\n" << result.err;
}

void Points(const fs::path& folder)
{
    std::ofstream(folder / "p.txt") << "0 0\n100 0\n100 50\n";
}

// A map of legend lines, written by the command itself.
void MapOf(const fs::path& folder, const std::string& name)
{
    Points(folder);
    Run(folder,
        "draw --definitions defs --kind-index 0 --crs EPSG:6677 --points p.txt --out " + name);
}

void PrintTo(const ClashCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputNotInput : public ::testing::TestWithParam<ClashCase> {};

// Every file of the folder and its bytes.
std::map<std::string, std::string> FilesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file() && name != "stdout.txt" && name != "stderr.txt" &&
                   name != "stdin.txt") {
            files[name] = ReadText(entry.path());
        }
    }
    return files;
}

TEST_P(OutputNotInput, IsRefusedNamingBothAndChangesNothing)
{
    const ClashCase& c = GetParam();
#ifndef QUILLANE_HAVE_GDAL
    if (c.needsGdal) {
        GTEST_SKIP() << "a build without GDAL";
    }
#endif
    const fs::path folder = FreshFolder(std::string("clash-") + c.name);
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, folder / "defs");
    c.prepare(folder);
    const auto before = FilesOf(folder);
    const auto result = RunQuillane(
        c.arguments, folder, c.standardInput ? ReadText(folder / c.standardInput) : std::string());
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == 0) {
        return;
    }
    // One line, naming the output and the input it would replace.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(std::string("--out ") + c.output + ":"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(c.input), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("never replaces an input"), std::string::npos) << result.err;
    // A script on standard input has run when its maps are known: its
    // transcript is out, its drawing is not.
    if (c.standardInput == nullptr) {
        EXPECT_EQ(result.out, "");
    }
    // Nothing drawn and nothing written: not the maps, not the settings.
    EXPECT_EQ(FilesOf(folder), before);
}

const ClashCase kCases[] = {
    {"geojson_along_same_name", false, [](const fs::path& f) { MapOf(f, "forest.geojson"); },
     "draw --definitions defs --kind-index 0 --along forest.geojson --out forest.geojson", 2,
     "forest.geojson", "the --along map forest.geojson"},
    {"geojson_along_through_symlink", false,
     [](const fs::path& f) {
         MapOf(f, "forest.geojson");
         fs::create_symlink("forest.geojson", f / "link.geojson");
     },
     "draw --definitions defs --kind-index 0 --along forest.geojson --out out.dxf --out "
     "link.geojson",
     2, "link.geojson", "forest.geojson"},
    {"along_symlink_to_output", false,
     [](const fs::path& f) {
         MapOf(f, "forest.geojson");
         fs::create_directory(f / "maps");
         fs::create_symlink("../forest.geojson", f / "maps/named.geojson");
     },
     "draw --definitions defs --kind-index 0 --along maps/named.geojson --out forest.geojson", 2,
     "forest.geojson", "maps/named.geojson"},
    {"hard_link_of_map", false,
     [](const fs::path& f) {
         MapOf(f, "forest.geojson");
         fs::create_hard_link(f / "forest.geojson", f / "copy.json");
     },
     "draw --definitions defs --kind-index 0 --along forest.geojson --out copy.json", 2,
     "copy.json", "forest.geojson"},
    {"geopackage_along_same_name", true, [](const fs::path& f) { MapOf(f, "forest.gpkg"); },
     "draw --definitions defs --kind-index 0 --along forest.gpkg --out forest.gpkg", 2,
     "forest.gpkg", "forest.gpkg"},
    // forest.SHP is another file, but a Shapefile written there takes
    // forest.shx and forest.dbf, which are forest.shp's.
    {"shapefile_companion", true, [](const fs::path& f) { MapOf(f, "forest.shp"); },
     "draw --definitions defs --kind-index 0 --along forest.shp --out forest.SHP", 2, "forest.SHP",
     "forest.shp"},
    // A Shapefile's marks go to NAME_marks.shp beside it.
    {"shapefile_marks_layer", true, [](const fs::path& f) { MapOf(f, "forest_marks.shp"); },
     "draw --definitions defs --kind-index 0 --along forest_marks.shp --out forest.shp", 2,
     "forest.shp", "forest_marks.shp"},
    {"points_file_hard_link", false,
     [](const fs::path& f) {
         Points(f);
         fs::create_hard_link(f / "p.txt", f / "p.dxf");
     },
     "draw --definitions defs --kind-index 0 --points p.txt --out p.dxf", 2, "p.dxf",
     "the points file p.txt"},
    {"definition_file_through_link", false,
     [](const fs::path& f) {
         Points(f);
         fs::create_symlink("defs/Pattern.ini", f / "pattern.svg");
     },
     "draw --definitions defs --kind-index 0 --points p.txt --out pattern.svg", 2, "pattern.svg",
     "the definition file defs/Pattern.ini"},
    {"settings_file_from_catalogue", false,
     [](const fs::path& f) {
         std::ofstream(f / "defs/ZudeVava.ini") << "[Settings]\n";
         fs::create_symlink("defs/ZudeVava.ini", f / "sheet.svg");
     },
     "catalogue --definitions defs --out sheet.svg", 2, "sheet.svg", "defs/ZudeVava.ini"},
    {"combination_file_from_catalogue", false,
     [](const fs::path& f) { fs::create_hard_link(f / "defs/Combination.ini", f / "sheet.pdf"); },
     "catalogue --definitions defs --out sheet.pdf", 2, "sheet.pdf", "defs/Combination.ini"},
    {"replay_script", false,
     [](const fs::path& f) {
         std::ofstream(f / "s.replay") << "start\nclick 0 0\nclick 100 0\nkey 13\n";
         fs::create_symlink("s.replay", f / "s.json");
     },
     "replay --definitions defs s.replay --out s.json", 2, "s.json", "the script s.replay"},
    {"replay_map_line", false,
     [](const fs::path& f) {
         MapOf(f, "forest.geojson");
         std::ofstream(f / "s.replay")
             << "map forest.geojson\nstart\nclick 0 0\nclick 100 0\nkey 13\n";
     },
     "replay --definitions defs s.replay --out forest.geojson", 2, "forest.geojson",
     "the reference map forest.geojson"},
    // A script on standard input has its maps checked once it has run,
    // before its drawing is written.
    {"replay_map_line_from_stdin", false,
     [](const fs::path& f) {
         MapOf(f, "forest.geojson");
         std::ofstream(f / "s.replay")
             << "map forest.geojson\nstart\nclick 0 0\nclick 100 0\nkey 13\n";
     },
     "replay --definitions defs --out forest.geojson -", 2, "forest.geojson",
     "the reference map forest.geojson", "s.replay"},
    // The control rows: other names are written as ever.
    {"along_to_another_file", false, [](const fs::path& f) { MapOf(f, "forest.geojson"); },
     "draw --definitions defs --kind-index 0 --along forest.geojson --out legends.geojson", 0, "",
     ""},
    {"shapefile_beside_another", true, [](const fs::path& f) { MapOf(f, "forest.shp"); },
     "draw --definitions defs --kind-index 0 --along forest.shp --out legends.shp", 0, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputNotInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
