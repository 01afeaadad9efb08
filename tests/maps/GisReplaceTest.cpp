// A GeoPackage or Shapefile written over an existing one is replaced as
// every other output is (base/FileOutput.h): a symbolic link is followed and
// stays, the permission bits stay, a write-protected file is refused and
// kept, and a failure says that the file cannot be written. The scratch
// folder of a run that was killed is removed by the next write beside it.
#include "maps/MapReader.h"
#include "maps/MapWriter.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillane::maps {
namespace {

namespace fs = std::filesystem;
using quillane::testing::ReadText;

FeatureSet OneLine()
{
    FeatureSet set;
    set.crs.name = "EPSG:6677";
    set.attributes = {{1, "水害防備保安林", "centre line", "", 1, 0, 300, "保安林凡例"}};
    Feature line;
    line.points = {{0.0, 0.0}, {10.0, 5.0}};
    set.features.push_back(line);
    return set;
}

struct ReplaceCase {
    const char* name;
    const char* file;
    GisFormat format;
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class GisReplace : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void SetUp() override
    {
        if (!MapReadingAvailable()) {
            GTEST_SKIP() << "built without GDAL";
        }
        folder_ = quillane::testing::FreshFolder(std::string("gis-replace-") + GetParam().name);
    }
    void TearDown() override
    {
        if (!folder_.empty()) {
            fs::remove_all(folder_);
        }
    }
    static void Write(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Written in one go and in pieces, as the desktop program and `draw` do.
    static void WriteBoth(const fs::path& path)
    {
        WriteGisLayers(path.string(), GetParam().format, OneLine());
        GisLayersStream stream(path.string(), GetParam().format, OneLine().crs);
        stream.Add(OneLine());
        stream.Finish({}, FeatureSet{});
    }

    fs::path folder_;
};

TEST_P(GisReplace, LinksFollowedPermissionsKeptProtectedFilesRefused)
{
    const ReplaceCase& c = GetParam();

    // Through a link: the target is replaced, the link stays.
    fs::create_directories(folder_ / "shared");
    Write(folder_ / "shared" / c.file, "old");
    fs::permissions(folder_ / "shared" / c.file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::group_write);
    const fs::path link = folder_ / c.file;
    fs::create_symlink(fs::path("shared") / c.file, link);
    WriteBoth(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(ReadText(folder_ / "shared" / c.file) != "old") << "the link's target was not written";
    EXPECT_EQ(fs::status(folder_ / "shared" / c.file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write);

    // A file without write permission stays as it was, for any user.
    const fs::path frozen = folder_ / (std::string("frozen") + fs::path(c.file).extension().string());
    Write(frozen, "kept");
    fs::permissions(frozen, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const bool pieces : {false, true}) {
        try {
            if (pieces) {
                GisLayersStream stream(frozen.string(), c.format, OneLine().crs);
                stream.Add(OneLine());
                stream.Finish({}, FeatureSet{});
            } else {
                WriteGisLayers(frozen.string(), c.format, OneLine());
            }
            ADD_FAILURE() << "replaced";
        } catch (const MapError& e) {
            EXPECT_EQ(e.Problem(), MapProblem::WriteFailed);
            EXPECT_EQ(std::string(e.what()),
                      frozen.string() +
                          ": cannot be written (the file is write-protected and is not replaced)");
        }
        EXPECT_TRUE(ReadText(frozen) == "kept") << "the write-protected file was replaced";
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_NE(entry.path().filename().string().rfind(".quillane", 0), 0u) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 3u); // shared, the link, the frozen file
}

TEST_P(GisReplace, ScratchFoldersOfKilledRunsAreRemovedByTheNextWrite)
{
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto scratch = [&](const char* name, bool old) {
        const fs::path path = folder_ / name;
        fs::create_directory(path);
        Write(path / "legend.gpkg", "half written");
        if (old) {
            fs::last_write_time(path, anHourAgo);
        }
        return path;
    };
    const fs::path abandoned = scratch(".quillane-gis-Ab12Cd", true);
    const fs::path fresh = scratch(".quillane-gis-Fr34Sh", false);
    // One whose writer still runs holds its lock, however old it is.
    const fs::path held = scratch(".quillane-gis-He56Ld", true);
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    WriteBoth(folder_ / GetParam().file);
    ::close(lock);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(fresh / "legend.gpkg"));
    EXPECT_TRUE(fs::exists(held / "legend.gpkg"));
}

// A Shapefile is a set of files beside one another; written again, the set
// is the new drawing's alone: the marks' and texts' files of an earlier
// drawing that the new one does not have go, and so does a system file
// where the new one states none.
TEST(ShapefileReplace, FilesOfTheEarlierDrawingThatTheNewOneLacksGo)
{
    if (!MapReadingAvailable()) {
        GTEST_SKIP() << "built without GDAL";
    }
    const fs::path folder = quillane::testing::FreshFolder("shapefile-side-files");
    const fs::path path = folder / "legend.shp";
    FeatureSet full = OneLine();
    Feature mark;
    mark.shape = FeatureShape::Point;
    mark.points = {{5.0, 2.5}};
    mark.size = 1.0;
    full.features.push_back(mark);
    Feature text = mark;
    text.shape = FeatureShape::Text;
    text.text = "保安林";
    full.features.push_back(text);
    FeatureSet bare = OneLine();
    bare.crs = {};

    const auto present = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "in pieces" : "in one go");
        for (const FeatureSet* set : {&full, &bare}) {
            if (pieces) {
                GisLayersStream stream(path.string(), GisFormat::Shapefile, set->crs);
                stream.Add(*set);
                stream.Finish({}, FeatureSet{});
            } else {
                WriteGisLayers(path.string(), GisFormat::Shapefile, *set);
            }
            if (set == &full) {
                EXPECT_EQ(present(), (std::vector<std::string>{
                                         "legend.cpg", "legend.dbf", "legend.prj", "legend.shp",
                                         "legend.shx", "legend_marks.cpg", "legend_marks.dbf",
                                         "legend_marks.prj", "legend_marks.shp",
                                         "legend_marks.shx", "legend_texts.cpg",
                                         "legend_texts.dbf", "legend_texts.prj",
                                         "legend_texts.shp", "legend_texts.shx"}));
            }
        }
        EXPECT_EQ(present(), (std::vector<std::string>{"legend.cpg", "legend.dbf", "legend.shp",
                                                       "legend.shx"}));
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Formats, GisReplace,
                         ::testing::Values(ReplaceCase{"GeoPackage", "legend.gpkg",
                                                       GisFormat::GeoPackage},
                                           ReplaceCase{"Shapefile", "legend.shp",
                                                       GisFormat::Shapefile}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::maps
