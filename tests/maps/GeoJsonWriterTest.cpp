// GeoJSON files as the program writes them: read back by a JSON parser
// and by GDAL, made in pieces or whole, and refused whole when a feature
// cannot be written.
#include "maps/GeoJsonWriter.h"

#include "base/FileOutput.h"
#include "support/ShellCommand.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

namespace quillane::maps {
namespace {

namespace fs = std::filesystem;

MapCrs Epsg(int code)
{
    MapCrs crs;
    crs.name = "EPSG:" + std::to_string(code);
    return crs;
}

// Every kind of feature, its texts needing every escape; attribute 0's
// layer is named at the end, attribute 1's given (a whole drawing's).
FeatureSet Sample(std::size_t repeats = 1)
{
    FeatureSet set;
    set.crs = Epsg(6677);
    set.attributes = {
        {1, "水害防備保安林", "centre line", "", 1, 0, 300, ""},
        {2, "quote \" backslash \\ tab \t\n\x01\x1f/\x7f", "pattern", "半円", 2, 3, 7, "自分の層"},
    };
    for (std::size_t i = 0; i < repeats; ++i) {
        const double x = 1000.25 * static_cast<double>(i);
        Feature line;
        line.points = {{x, -750.0}, {x + 0.1, 1e-7}, {x - 23222.691807542265, 6.02e23}};
        set.features.push_back(line);
        Feature arc;
        arc.shape = FeatureShape::Arc;
        arc.center = {x, 5.0};
        arc.radius = 70.0;
        arc.startAngle = 0.5;
        arc.sweep = -std::numbers::pi;
        arc.attributes = 1;
        set.features.push_back(arc);
        Feature mark;
        mark.shape = FeatureShape::Point;
        mark.points = {{x, -2.5}};
        mark.size = 150.0;
        set.features.push_back(mark);
        Feature text;
        text.shape = FeatureShape::Text;
        text.points = {{-0.0, x}};
        text.size = 17.5;
        text.text = "土砂流出防備保安林 \"1\"";
        text.attributes = 1;
        set.features.push_back(text);
    }
    return set;
}

nlohmann::json Parse(const fs::path& path)
{
    return nlohmann::json::parse(testing::ReadText(path));
}

// The features of `set` as the file must hold them, layer 300 named.
void ExpectFeatures(const nlohmann::json& file, const FeatureSet& set, double tolerance)
{
    const auto& features = file.at("features");
    ASSERT_EQ(features.size(), set.features.size());
    for (std::size_t i = 0; i < set.features.size(); ++i) {
        SCOPED_TRACE("feature " + std::to_string(i));
        const Feature& f = set.features[i];
        const FeatureAttributes& a = set.attributes[f.attributes];
        const auto& json = features[i];
        const auto& p = json.at("properties");
        EXPECT_EQ(json.at("type"), "Feature");
        EXPECT_EQ(p.at("legend"), a.legend);
        EXPECT_EQ(p.at("kind"), a.kind);
        EXPECT_EQ(p.at("part"), a.part);
        EXPECT_EQ(p.at("pattern"), a.pattern);
        EXPECT_EQ(p.at("style1"), a.style1);
        EXPECT_EQ(p.at("style2"), a.style2);
        EXPECT_EQ(p.at("layer"), a.layer);
        EXPECT_EQ(p.at("layer_name"), a.layerName.empty() ? "保安林凡例" : a.layerName);
        const bool point = f.shape == FeatureShape::Point || f.shape == FeatureShape::Text;
        EXPECT_EQ(p.contains("size"), point);
        EXPECT_EQ(p.contains("text"), f.shape == FeatureShape::Text);
        if (point) {
            EXPECT_TRUE(p.at("size").is_number_float()) << "a size stays a real";
            EXPECT_EQ(p.at("size").get<double>(), f.size);
        }
        if (f.shape == FeatureShape::Text) {
            EXPECT_EQ(p.at("text"), f.text);
        }
        const auto& geometry = json.at("geometry");
        const auto& coordinates = geometry.at("coordinates");
        switch (f.shape) {
        case FeatureShape::Line:
            EXPECT_EQ(geometry.at("type"), "LineString");
            ASSERT_EQ(coordinates.size(), f.points.size());
            for (std::size_t k = 0; k < f.points.size(); ++k) {
                // The shortest text that reads back to the same number.
                EXPECT_EQ(coordinates[k][0].get<double>(), f.points[k].x);
                EXPECT_EQ(coordinates[k][1].get<double>(), f.points[k].y);
            }
            break;
        case FeatureShape::Arc: {
            EXPECT_EQ(geometry.at("type"), "LineString");
            ASSERT_GE(coordinates.size(), 3u);
            const auto at = [&](std::size_t k) {
                return MapPoint{coordinates[k][0].get<double>(), coordinates[k][1].get<double>()};
            };
            const auto radius = [&](const MapPoint& q) {
                return std::hypot(q.x - f.center.x, q.y - f.center.y);
            };
            const MapPoint first = at(0);
            const MapPoint last = at(coordinates.size() - 1);
            EXPECT_NEAR(first.x, f.center.x + f.radius * std::cos(f.startAngle), 1e-9);
            EXPECT_NEAR(last.y, f.center.y + f.radius * std::sin(f.startAngle + f.sweep), 1e-9);
            for (std::size_t k = 0; k + 1 < coordinates.size(); ++k) {
                const MapPoint q = at(k);
                const MapPoint r = at(k + 1);
                EXPECT_NEAR(radius(q), f.radius, 1e-9);
                // The chord's middle strays from the arc by no more than the tolerance.
                EXPECT_LE(f.radius - radius({(q.x + r.x) / 2, (q.y + r.y) / 2}), tolerance);
            }
            break;
        }
        case FeatureShape::Point:
        case FeatureShape::Text:
            EXPECT_EQ(geometry.at("type"), "Point");
            ASSERT_EQ(coordinates.size(), 2u);
            EXPECT_EQ(coordinates[0].get<double>(), f.points[0].x);
            EXPECT_EQ(coordinates[1].get<double>(), f.points[0].y);
            break;
        }
    }
}

const std::vector<std::pair<std::int32_t, std::string>> kNames = {{300, "保安林凡例"},
                                                                  {7, "unused"}};

// Features made in pieces, their layers named and the arcs' tolerance
// given at the end, read back by a JSON parser as what they were; more
// than the writer holds at once (so that places to fill fall across its
// pieces of text), and the same bytes as the same features written whole.
TEST(GeoJsonWriter, StreamedFeaturesReadBackAsTheyWere)
{
    const fs::path folder = testing::FreshFolder("geojson-stream");
    const FeatureSet features = Sample(4000);
    const double tolerance = 0.005;
    const fs::path streamed = folder / "streamed.geojson";
    {
        GeoJsonStream stream(streamed.string(), features.crs);
        for (std::size_t start = 0; start < features.features.size(); start += 1001) {
            FeatureSet piece;
            piece.attributes = features.attributes;
            const auto end = std::min(start + 1001, features.features.size());
            piece.features.assign(features.features.begin() + static_cast<std::ptrdiff_t>(start),
                                  features.features.begin() + static_cast<std::ptrdiff_t>(end));
            stream.Add(piece);
        }
        EXPECT_FALSE(fs::exists(streamed)) << "nothing in place before the end";
        stream.Finish(kNames, tolerance);
    }
    EXPECT_GT(fs::file_size(streamed), 2u << 20);
    const nlohmann::json file = Parse(streamed);
    EXPECT_EQ(file.at("type"), "FeatureCollection");
    EXPECT_EQ(file.at("crs").at("properties").at("name"), "urn:ogc:def:crs:EPSG::6677");
    ExpectFeatures(file, features, tolerance);

    FeatureSet whole = features;
    whole.arcTolerance = tolerance;
    for (auto& a : whole.attributes) {
        a.layerName = a.layer == 300 ? "保安林凡例" : a.layerName;
    }
    const fs::path written = folder / "whole.geojson";
    WriteGeoJson(written.string(), whole);
    EXPECT_TRUE(testing::ReadText(written) == testing::ReadText(streamed));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "scratch or temporary files left behind";
    fs::remove_all(folder);
}

// GDAL reads the file as the program's GIS layers: one layer named as the
// file, its fields in order with their types (a whole size still a real),
// the system stated, every feature.
TEST(GeoJsonWriter, GdalReadsItsLayer)
{
    const fs::path folder = testing::FreshFolder("geojson-gdal");
    const fs::path path = folder / "凡例.geojson";
    FeatureSet features = Sample(2);
    features.arcTolerance = 0.01;
    WriteGeoJson(path.string(), features);
    const auto run = testing::RunShell("ogrinfo -ro -al -so '" + path.string() + "' 2>&1");
    if (run.status == -1 || run.output.find("not found") != std::string::npos) {
        GTEST_SKIP() << "ogrinfo is not installed";
    }
    const std::string& listing = run.output;
    EXPECT_NE(listing.find("Layer name: 凡例"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Feature Count: 8"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ID[\"EPSG\",6677]"), std::string::npos) << listing;
    const char* fields[] = {"legend: Integer", "kind: String",       "part: String",
                            "pattern: String", "style1: Integer",    "style2: Integer",
                            "layer: Integer",  "layer_name: String", "size: Real",
                            "text: String"};
    std::size_t at = 0;
    for (const char* field : fields) {
        const auto found = listing.find(field, at);
        EXPECT_NE(found, std::string::npos) << field << " in order:\n" << listing;
        at = found == std::string::npos ? at : found;
    }
    fs::remove_all(folder);
}

struct CrsCase {
    const char* name;
    MapCrs crs;
    const char* urn; // none: no "crs" member
};

void PrintTo(const CrsCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeoJsonCrs : public ::testing::TestWithParam<CrsCase> {};

// A system with an authority's code is stated by its URN; one known by its
// WKT alone, or none, is not stated (the format has no place for it).
TEST_P(GeoJsonCrs, IsStatedByItsUrn)
{
    const CrsCase& c = GetParam();
    const fs::path folder = testing::FreshFolder("geojson-crs");
    FeatureSet features = Sample();
    features.crs = c.crs;
    WriteGeoJson((folder / "a.geojson").string(), features);
    const nlohmann::json file = Parse(folder / "a.geojson");
    if (c.urn == nullptr) {
        EXPECT_FALSE(file.contains("crs"));
    } else {
        EXPECT_EQ(file.at("crs").at("type"), "name");
        EXPECT_EQ(file.at("crs").at("properties").at("name"), c.urn);
    }
    fs::remove_all(folder);
}

const CrsCase kCrsCases[] = {
    {"Projected", Epsg(6677), "urn:ogc:def:crs:EPSG::6677"},
    {"Wgs84", Epsg(4326), "urn:ogc:def:crs:OGC:1.3:CRS84"},
    {"OtherAuthority", {"ESRI:102100", "", false, 1.0}, "urn:ogc:def:crs:ESRI::102100"},
    {"WktOnly",
     {"PROJCRS[\"local\",BASEGEOGCRS[\"GRS 80\"]]", "PROJCRS[\"local\",BASEGEOGCRS[\"GRS 80\"]]",
      false, 1.0},
     nullptr},
    {"None", {}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Systems, GeoJsonCrs, ::testing::ValuesIn(kCrsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty collection is a file too.
TEST(GeoJsonWriter, NoFeaturesMakeAnEmptyCollection)
{
    const fs::path folder = testing::FreshFolder("geojson-empty");
    {
        GeoJsonStream stream((folder / "a.geojson").string(), {});
        stream.Finish({}, 0.0);
    }
    EXPECT_EQ(testing::ReadText(folder / "a.geojson"),
              "{\n\"type\": \"FeatureCollection\",\n\"features\": [\n\n]\n}\n");
    fs::remove_all(folder);
}

struct RefusalCase {
    const char* name;
    void (*spoil)(FeatureSet&);
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeoJsonRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A feature that cannot be written, coming after others, leaves the old
// file as it was and nothing beside it; the piece that held it leaves
// nothing of itself in the stream, which goes on from the features before
// it (the piece is long enough to have gone to the scratch file in part).
TEST_P(GeoJsonRefusal, LeavesTheOldFile)
{
    const RefusalCase& c = GetParam();
    const fs::path folder = testing::FreshFolder("geojson-refusal");
    const std::string path = (folder / "a.geojson").string();
    WriteFileAtomically(path, "old");
    FeatureSet spoilt = Sample();
    c.spoil(spoilt);
    FeatureSet bad = Sample(3000);
    bad.attributes = spoilt.attributes;
    bad.features.insert(bad.features.end(), spoilt.features.begin(), spoilt.features.end());
    FeatureSet good = Sample(100);
    {
        GeoJsonStream stream(path, bad.crs);
        stream.Add(good);
        try {
            stream.Add(bad);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), path + c.message);
        }
        EXPECT_EQ(testing::ReadText(path), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        const FeatureSet last = Sample();
        stream.Add(last);
        stream.Finish(kNames, 0.01);
        good.features.insert(good.features.end(), last.features.begin(), last.features.end());
    }
    ExpectFeatures(Parse(path), good, 0.01);
    fs::remove_all(folder);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

const RefusalCase kRefusals[] = {
    {"InfiniteVertex", [](FeatureSet& s) { s.features[0].points[1].y = kInfinity; },
     " holds a value that is not a finite number"},
    {"NotANumberRadius", [](FeatureSet& s) { s.features[1].radius = std::nan(""); },
     " holds a value that is not a finite number"},
    {"InfiniteSize", [](FeatureSet& s) { s.features[2].size = -kInfinity; },
     " holds a value that is not a finite number"},
    {"BrokenText", [](FeatureSet& s) { s.features[3].text = "\xE4\xBF"; },
     " holds text that is not valid UTF-8"},
    {"BrokenKind", [](FeatureSet& s) { s.attributes[0].kind = "\xFF"; },
     " holds text that is not valid UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Features, GeoJsonRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that takes no file, and a write-protected file, are named before
// any feature is made; the file stays as it was.
TEST(GeoJsonWriter, AFileThatCannotBeWrittenIsNamedAtOnce)
{
    const auto folder = quillane::testing::FreshFolder("geojson-unwritable");
    const std::string frozen = (folder / "frozen.geojson").string();
    std::ofstream(frozen) << "kept";
    fs::permissions(frozen, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const std::string& path : {std::string("/nonexistent-folder/a.geojson"), frozen}) {
        try {
            GeoJsonStream stream(path, {});
            ADD_FAILURE() << "opened " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("cannot write " + path + ": ", 0), 0u)
                << error.what();
        }
    }
    EXPECT_EQ(quillane::testing::ReadText(frozen), "kept");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    fs::remove_all(folder);
}

} // namespace
} // namespace quillane::maps
