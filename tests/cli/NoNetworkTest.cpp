// No map a command reads reaches the network: a GeoJSON whose "crs" is a
// link to a web address (which GDAL fetches as it opens the file) is read
// by every path with a listener on the loopback address named in it, and
// the listener must see no connection.
#include "RunCommand.h"
#include "support/LoopbackListener.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::LoopbackListener;
using quillane::testing::RunQuillane;

namespace {

struct NetworkCase {
    const char* name;
    const char* arguments; // after `quillane`; m.geojson is the map
    // Run with PROJ's network asked for (PROJ_NETWORK=ON) and its grids'
    // address the listener's.
    bool projNetworkAsked = false;
};

void PrintTo(const NetworkCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoNetwork : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NoNetwork, ReadingTheMapConnectsNowhere)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "a build without GDAL reads no such map";
#endif
    const NetworkCase& c = GetParam();
    LoopbackListener listener;
    ASSERT_NE(listener.Port(), 0);
    const fs::path folder = FreshFolder(std::string("network-") + c.name);
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, folder / "defs");
    // m.geojson for the streaming reader; g.geojson, with a member of the
    // collection that reader leaves to GDAL, for GDAL's.
    for (const char* name : {"m.geojson", "g.geojson"}) {
        std::ofstream(folder / name)
            << R"({"type": "FeatureCollection", "crs": {"type": "link", "properties": {"href": ")"
            << listener.Url("crs.wkt") << R"(", "type": "ogcwkt"}}, )"
            << (name[0] == 'g' ? R"("note": "for GDAL", )" : "")
            << R"("features": [{"type": "Feature", "properties": {},
"geometry": {"type": "LineString", "coordinates": [[0, 0], [100, 0], [100, 50]]}}]})";
    }
    std::ofstream(folder / "s.replay") << "map m.geojson\nstart\nclick 0 0\nclick 100 0\nkey 13\n";
    // In NAD27: into NAD83 PROJ's best way is a grid that is not installed,
    // which PROJ would fetch from its network address.
    std::ofstream(folder / "nad27.geojson")
        << R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name":
"urn:ogc:def:crs:EPSG::4267"}}, "features": [{"type": "Feature", "properties": {}, "geometry":
{"type": "LineString", "coordinates": [[-100, 40], [-100.001, 40]]}}]})";
    const std::string prefix = c.projNetworkAsked
                                   ? "PROJ_NETWORK=ON PROJ_NETWORK_ENDPOINT=" +
                                         quillane::testing::ShellQuote(listener.Url(""))
                                   : std::string();
    const auto result = RunQuillane(c.arguments, folder, {}, prefix);
    EXPECT_EQ(listener.Connections(), 0) << listener.FirstRequest();
    // The map is read all the same (a link not followed gives no system),
    // and the legend is drawn.
    EXPECT_EQ(result.status, 0) << result.err;
}

// The link is not followed, so the map has no system: --units says its
// numbers are metres.
const NetworkCase kCases[] = {
    {"along_streaming_reader",
     "draw --definitions defs --kind-index 0 --units m --along m.geojson --out o.json"},
    {"along_read_by_gdal",
     "draw --definitions defs --kind-index 0 --units m --along g.geojson --out o.json"},
    // The option for names of any kind does not open a local file's links.
    {"along_any_map_source",
     "draw --definitions defs --kind-index 0 --units m --any-map-source --along m.geojson "
     "--out o.json"},
    {"replay_map_line", "replay --definitions defs --units m s.replay --out o.json"},
    // PROJ fetches no grid, even where its settings ask for the network;
    // the transformation it has without the grid is used.
    {"proj_grid_not_fetched",
     "draw --definitions defs --kind-index 0 --crs EPSG:26914 --along nad27.geojson --out o.json",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoNetwork, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
