// GeoJSON lines read by the map module's streaming reader and by GDAL's
// reading of the same file, each the other's oracle: the same system, the
// same features in the same order with the same layer, sources, numbers,
// coordinates to the bit and bounds. Files the streaming reader is not
// sure of go to GDAL's reading, and come out as GDAL gives them.
#include "maps/MapReader.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace quillane::maps;

namespace {

// Everything a reading gives its sink, numbers as their bits.
class Recording final : public LineSink {
public:
    // Writes both systems and the flag as one line, so two readings that differ only in what they
    // report before the first feature already differ in their text. Returning true lets the
    // reading go on.
    bool Begin(const MapCrs& crs, const MapCrs& transformedTo, bool layersTogether) override
    {
        out_ << "begin " << Describe(crs) << " | " << Describe(transformedTo) << " | "
             << layersTogether << '\n';
        return true;
    }
    bool Feature(const std::string& layer, std::vector<MapPolyline>& lines,
                 const MapBounds& drawn) override
    {
        // The header line is written even when the feature has no lines, so a call with nothing to
        // draw still counts in the comparison. The lines follow it indented, in the order given,
        // which makes a changed order a difference too.
        out_ << "feature " << layer << " bounds";
        for (const double v : {drawn.minX, drawn.minY, drawn.maxX, drawn.maxY}) {
            out_ << ' ' << Bits(v);
        }
        out_ << '\n';
        for (const auto& line : lines) {
            // A line without a colour is written as none, which keeps it apart from one whose
            // colour is the number 0.
            out_ << "  line " << line.source << " #" << line.feature << " colour "
                 << (line.colour ? std::to_string(*line.colour) : "none") << ':';
            for (const auto& p : line.points) {
                out_ << ' ' << Bits(p.x) << ',' << Bits(p.y);
            }
            out_ << '\n';
        }
        ++features_;
        return true;
    }
    std::string Text() const { return out_.str(); }
    int Features() const { return features_; }

    static std::string Describe(const MapCrs& crs)
    {
        // The flag is promoted to an integer and reads 0 or 1. The scale goes through Bits, so two
        // scales that differ in the last bit do not pass as equal.
        return crs.name + " / " + crs.wkt + " / " + std::to_string(crs.geographic) + " / " +
               Bits(crs.metresPerUnit);
    }

private:
    // The value and its bits, so that -0 and +0 differ and a difference is
    // still readable.
    static std::string Bits(double v)
    {
        std::ostringstream text;
        // Seventeen significant digits are enough to tell any two finite doubles apart. The hex
        // manipulator after it touches only the integer: 0.1 gives
        // 0.10000000000000001=3fb999999999999a, and -0 gives -0=8000000000000000 where +0 gives
        // 0=0.
        text.precision(17);
        text << v << '=' << std::hex << std::bit_cast<std::uint64_t>(v);
        return text.str();
    }

    std::ostringstream out_;
    int features_ = 0;
};

// What a reading of `path` gives, by the reader `mode` chooses: its
// system and sink calls, or the refusal's words.
struct Reading {
    std::string text;
    std::string refusal;
    int features = 0;
};

// The reader is chosen through the environment: own and gdal force one, and a null mode removes
// the variable so that the module chooses for itself. The variable is set before the file is
// opened, stays until the reading is over and is then removed, so the next call starts without a
// choice.
Reading ReadLines(const std::string& path, const char* mode, const std::string& target = {})
{
    if (mode != nullptr) {
        ::setenv("QUILLANE_MAPS_READER", mode, 1);
    } else {
        ::unsetenv("QUILLANE_MAPS_READER");
    }
    Reading reading;
    // Parsing the target, opening the file and reading it all stand in the one block, so a
    // MapError from any of these steps ends up in the refusal. Another kind of exception is not
    // caught here and fails the test.
    try {
        OpenOptions options;
        options.raster = false;
        // Without a target the option keeps its default, so fixtures with an empty target are read
        // without asking for a transformation.
        if (!target.empty()) {
            options.target = CrsFromText(target);
        }
        MapLines lines = OpenMapLines(path, options);
        Recording sink;
        // The system the opened file reports is put before the sink's text. Begin reports a system
        // as well, so both routes by which a caller learns it are compared.
        const std::string crs = "crs " + Recording::Describe(lines.Crs()) + '\n';
        lines.Read(sink);
        // Filled only once Read has returned. A reading refused halfway therefore leaves the text
        // empty, however many features the sink had already taken.
        reading.text = crs + sink.Text();
        reading.features = sink.Features();
    } catch (const MapError& error) {
        reading.refusal = error.what();
    }
    ::unsetenv("QUILLANE_MAPS_READER");
    return reading;
}

// One file and the way to read it. The name serves in the test's folder and in messages, and
// SureFile compares it with "untransformable", so renaming that fixture means changing the test as
// well.
struct Fixture {
    const char* name;
    std::string text;
    const char* target = ""; // a system to transform into
    const char* file = "map.geojson";
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter.
// Without it the struct would be shown as raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

// Writes the parameter's text to a file of its own before each test and removes the folder
// afterwards. The two suites below share it and differ only in their tables.
class LinesFile : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        if (!MapReadingAvailable()) {
            // A skip in SetUp keeps the test body from running, but TearDown still runs. The
            // folder's path is then empty, and removing a path that names nothing does nothing.
            GTEST_SKIP() << "built without GDAL";
        }
        folder_ = quillane::testing::FreshFolder(std::string("geojson-lines-") + GetParam().name);
        path_ = (folder_ / GetParam().file).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it. Binary mode keeps the bytes exactly as the fixture
        // spells them.
        std::ofstream(path_, std::ios::binary) << GetParam().text;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string path_;
};

// The head goes between the type and the features and must bring its own trailing comma and space,
// as kJgd does. With no features and no head the result is {"type": "FeatureCollection",
// "features": []}.
std::string Collection(const std::string& features, const std::string& head = {})
{
    return R"({"type": "FeatureCollection", )" + head + R"("features": [)" + features + "]}";
}

// The extra members follow the type and, like a collection's head, must end in a comma and a
// space. The geometry is pasted in unchecked, so null or a malformed one can be given as well.
std::string Feature(const std::string& geometry, const std::string& more = {})
{
    return R"({"type": "Feature", )" + more + R"("properties": {}, "geometry": )" + geometry + "}";
}

// Starts with the feature's opening brace, which the fixtures rely on: inserting "id": 40, at
// index 1 puts the member first, giving {"id": 40, "type": "Feature", and so on.
std::string Line(const std::string& coordinates)
{
    return Feature(R"({"type": "LineString", "coordinates": )" + coordinates + "}");
}

// A line whose one property is a string of `length` bytes.
std::string LongPropertyLine(std::size_t length)
{
    return R"({"type": "Feature", "properties": {"note": ")" + std::string(length, 'a') +
           R"("}, "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}})";
}

// Must stay above kSure, whose entries copy it while the file's globals are initialised in the
// order they are defined.
const std::string kJgd =
    R"("crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::6677"}}, )";

// Many lines of digits of every length, so that numbers, strings and
// members straddle the reader's pieces of the file.
std::string LongFile()
{
    // The fixed seed gives the same text at every call in a run, so each cut test works on the
    // same file as the others.
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::string features;
    for (int n = 0; n < 2500; ++n) {
        std::string coordinates;
        for (int i = 0; i < 40; ++i) {
            std::ostringstream position;
            // The precision runs from 3 to 17 and changes from position to position. In the
            // stream's default format a number with more integer digits than the precision gets an
            // exponent: 123456.7 at precision 3 is written 1.23e+05. The cut after a number's e
            // needs such numbers.
            position.precision(3 + (n + i) % 15);
            // The two spaces after the comma occur nowhere else in the file, as other separators
            // have one space or a line break. The cut after a comma searches for them to land
            // between the two numbers of a position.
            position << '[' << value(random) << ",  " << value(random) << ']';
            coordinates += (i == 0 ? "" : ",") + position.str();
        }
        // The ids are 3, 10, 17 and so on up to 17496: whole, not negative and never repeated.
        // Repeated or negative ids would make this a file the streaming reader leaves to GDAL, as
        // kLeft shows.
        features += (n == 0 ? "" : ",\n") +
                    Feature(R"({"type": "LineString", "coordinates": [)" + coordinates + "]}",
                            R"("id": )" + std::to_string(n * 7 + 3) + ", ");
    }
    return Collection(features, kJgd);
}

// Files the streaming reader takes: its reading and GDAL's are the same.
const Fixture kSure[] = {
    {"numbers",
     Collection(Line("[[-0, -0.0], [9007199254740993, 123456789012345678], [1e400, -1e400], "
                     "[12345678901234567890123, -12345678901234567890123], [0.1e-330, "
                     "4.9e-324], [1.23456789012345678901234567890, 1E2], [2.5e-3, 7E+2], "
                     "[9223372036854775807, -9223372036854775808], [ 3 , 4 , 5 ], [6, 7, 8]]"))},
    {"kinds",
     Collection(
         Feature(R"({"type": "Point", "coordinates": [5, 6]})") + "," +
             Feature(R"({"type": "MultiPoint", "coordinates": [[1, 2], [-3, 4.5]]})") + "," +
             Feature(R"({"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 0]], )"
                     R"([[1, 1], [2, 1], [2, 2], [1, 1]]]})") +
             "," +
             Feature(R"({"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]], )"
                     R"([[2, 2], [3, 3], [4, 2]]]})") +
             "," +
             Feature(
                 R"({"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0], [1, 1], [0, 0]]], )"
                 R"([[[5, 5], [9, 5], [9, 9], [5, 5]], [[6, 6], [7, 6], [7, 7], [6, 6]]]]})") +
             "," +
             Feature(R"({"type": "GeometryCollection", "geometries": [)"
                     R"({"type": "Point", "coordinates": [-1, -2]}, )"
                     R"({"type": "LineString", "coordinates": [[0, 0], [3, 4]]}, )"
                     R"({"type": "Polygon", "coordinates": [[[0, 0], [2, 0], [2, 2], [0, 0]]]}, )"
                     R"({"type": "MultiLineString", "coordinates": [[[8, 8], [9, 9]]]}]})") +
             "," + Feature("null") + "," + R"({"type": "Feature", "properties": {}})" + "," +
             R"({"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[1, 1], [2, 3]]}})" +
             "," + Feature(R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 1]]]})") + "," +
             Feature(
                 R"({"coordinates": [[7, 7], [8, 9]], "bbox": [7, 7, 8, 9], "type": "LineString"})"),
         R"("name": "forest \u00e9 compartments", "bbox": [0, 0, 10, 10], )")},
    {"integer ids",
     Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": 40, )") + "," +
                Line("[[2, 2], [3, 3]]").insert(1, R"("id": 7, )") + "," +
                R"({"geometry": {"type": "LineString", "coordinates": [[4, 4], [5, 5]]}, "id": 0, )"
                R"("type": "Feature", "properties": null})")},
    {"text ids", Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": "a\"b", )") + "," +
                            Line("[[2, 2], [3, 3]]").insert(1, R"("id": "a\"b", )") + "," +
                            Line("[[4, 4], [5, 5]]").insert(1, R"("id": "17", )"))},
    {"properties",
     Collection(
         R"({"type": "Feature", "properties": {"name": "\u6797 [x] {y}", "n": [1, {"id": 2}], )"
         R"("ok": true, "no": false, "none": null, "identifier": -1.5e-7}, )"
         R"("geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}})"),
     "", "my.compartments.json"},
    {"empty", Collection("", kJgd)},
    {"no system to a plane system",
     Collection(Line("[[139.7, 35.6], [139.71, 35.61, 12.5]]") + "," +
                Feature(R"({"type": "Point", "coordinates": [139.75, 35.65]})")),
     "EPSG:6677"},
    {"degrees by code to a plane system",
     Collection(Line("[[139.7, 35.6], [139.71, 35.61]]"),
                R"("crs": {"type": "name", "properties": {"name": "EPSG:4326"}}, )"),
     "EPSG:6677"},
    {"old form of a code",
     Collection(Line("[[1000, 2000], [1500.5, 2500.25]]"),
                R"("crs": {"type": "EPSG", "properties": {"code": 6677}}, )"),
     "EPSG:6676"},
    {"its own system as the target", Collection(Line("[[1000, 2000], [1500.5, 2500.25]]"), kJgd),
     "EPSG:6677"},
    {"CRS84", Collection(Line("[[139.7, 35.6], [139.71, 35.61]]"),
                         R"("crs": {"type": "name", "properties": {"name": )"
                         R"("urn:ogc:def:crs:OGC:1.3:CRS84"}}, )")},
    {"heights in one line",
     Collection(Line("[[1, 2], [3, 4]]") + "," + Line("[[1, 2, 3], [3, 4]]"))},
    {"heights in a line and a point",
     Collection(Line("[[1, 2, 3], [3, 4]]") + "," +
                Feature(R"({"type": "Point", "coordinates": [1, 2]})"))},
    {"heights in a collection",
     Collection(Feature(R"({"type": "GeometryCollection", "geometries": [)"
                        R"({"type": "Point", "coordinates": [1, 2, 3]}]})") +
                "," + Feature("null"))},
    {"heights with a system", Collection(Line("[[1, 2, 3], [3, 4, 5]]"), kJgd)},
    {"lines and multi-lines",
     Collection(Line("[[1, 2], [3, 4]]") + "," +
                Feature(R"({"type": "MultiLineString", "coordinates": [[[8, 8], [9, 9, 1]]]})"))},
    {"long", LongFile()},
    // Whole numbers of 19 digits and more from 2^63 on, held at the limits
    // of a 64-bit integer as GDAL holds them; numbers with an exponent as
    // strtod reads them, out of range where the exponent has three
    // characters or fewer.
    {"integers beyond 64 bits",
     Collection(Line("[[9223372036854775808, -9223372036854775809], [9999999999999999999, "
                     "-9999999999999999999], [18446744073709551616, 1000000000000000000]]"))},
    {"exponents of three characters and numbers in range",
     Collection(Line("[[1e999, -1e-999], [2.5E+40, 7e-400], [1e0099, 5e-0324], [1e+300, "
                     "-2e-2147483649]]"))},
    {"string just under GDAL's limit", Collection(LongPropertyLine(9'999'999))},
    {"untransformable",
     Collection(Line("[[139.7, 35.6], [139.7, 95]]") + "," + Line("[[139.7, 35.6], [139.7, 35]]")),
     "EPSG:6677"},
};

// Files it leaves to GDAL: not taken by it, and read as GDAL reads them.
const Fixture kLeft[] = {
    {"unknown member", Collection(Line("[[0, 0], [1, 1]]"), R"("description": "x", )")},
    {"system after the features",
     R"({"type": "FeatureCollection", "features": [)" + Line("[[0, 0], [1, 1]]") +
         R"(], "crs": {"type": "name", "properties": {"name": "EPSG:6677"}}})"},
    {"ids of two kinds", Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": 4, )") + "," +
                                    Line("[[0, 0], [1, 1]]"))},
    {"ids twice", Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": 4, )") + "," +
                             Line("[[0, 0], [1, 1]]").insert(1, R"("id": 4, )"))},
    {"negative id", Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": -4, )"))},
    {"id of 19 digits from 2^63",
     Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": 9223372036854775808, )"))},
    {"fractional id", Collection(Line("[[0, 0], [1, 1]]").insert(1, R"("id": 4.0, )"))},
    {"id among the properties",
     Collection(R"({"type": "Feature", "properties": {"ID": 9}, "geometry": )"
                R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})")},
    {"id among the properties, spelt with an escape",
     Collection(R"({"type": "Feature", "properties": {"\u0069d": 9}, "geometry": )"
                R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})")},
    {"style",
     Collection(
         R"j({"type": "Feature", "properties": {"OGR_STYLE": "PEN(c:#FF0000)"}, "geometry": )j"
         R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})")},
    {"empty coordinates", Collection(Line("[]") + "," + Line("[[0, 0], [1, 1]]"))},
    {"position of one number", Collection(Line("[[0, 0], [1]]") + "," + Line("[[0, 0], [1, 1]]"))},
    {"measured positions", Collection(Line("[[0, 0, 1, 2], [1, 1, 1, 2]]"))},
    {"line of one position", Collection(Line("[[0, 0]]") + "," + Line("[[0, 0], [1, 1]]"))},
    {"curve",
     Collection(Feature(R"({"type": "CircularString", "coordinates": [[0, 0], [1, 1], [2, 0]]})"))},
    {"collection in a collection",
     Collection(
         Feature(R"({"type": "GeometryCollection", "geometries": [{"type": "GeometryCollection", )"
                 R"("geometries": [{"type": "LineString", "coordinates": [[0, 0], [1, 1]]}]}]})"))},
    {"not a number", Collection(Line("[[0, 0], [NaN, 1]]") + "," + Line("[[0, 0], [1, 1]]"))},
    {"one feature", Line("[[0, 0], [1, 1]]")},
    {"numbers out of range, their exponents of more than three characters",
     Collection(Line("[[1, 2], [1e2147483648, 5]]") + "," + Line("[[2.5e0400, 1], [2, 3]]") +
                "," + Line("[[-7E+400, 1], [2, 3]]"))},
    {"string at GDAL's limit", Collection(LongPropertyLine(10'000'000))},
    {"broken", Collection(Line("[[0, 0], [1, 1]]") + "," + Line("[[0, 0], [1, 1]")).substr(0, 150)},
    {"broken at its end",
     Collection(Line("[[0, 0], [1, 1]]") + "," + Line("[[2, 2], [3, 3]]")) + "x"},
};

// Parameters are attached to a suite by its class name, so each table needs a class of its own.
// With one shared class, both tests would run over both tables.
class SureFile : public LinesFile {};
class LeftFile : public LinesFile {};

TEST_P(SureFile, IsReadAsGdalReadsIt)
{
    const Reading own = ReadLines(path_, "own", GetParam().target);
    const Reading gdal = ReadLines(path_, "gdal", GetParam().target);
    // Refused only where a point cannot be transformed, both ways naming
    // the file (GDAL's reason for it depends on what it has said before).
    const bool refused = GetParam().name == std::string("untransformable");
    // The equality works both ways: the untransformable file must be refused with these words by
    // both readers, and no other fixture may be refused with them by either.
    for (const Reading* reading : {&own, &gdal}) {
        EXPECT_EQ(reading->refusal.starts_with(path_ + ": cannot be read to its end"), refused)
            << reading->refusal;
    }
    // The untransformable file has a latitude of 95 degrees in the first of its two lines, which
    // is why feature 0 is the one named. The two refusals are not compared with each other.
    if (!refused) {
        EXPECT_EQ(own.text, gdal.text);
    } else {
        // The streaming reader names the feature, with PROJ's reason.
        EXPECT_NE(own.refusal.find("(feature 0 cannot be transformed: "), std::string::npos)
            << own.refusal;
    }
    // The reader chosen by default must give the same result as well. For the refused file both
    // texts are empty, because ReadLines keeps no text from an unfinished reading.
    EXPECT_EQ(ReadLines(path_, nullptr, GetParam().target).text, gdal.text);
}

TEST_P(LeftFile, IsLeftToGdal)
{
    // Forcing the streaming reader turns its handing over into a refusal that can be checked. Left
    // to choose, the module gives no sign of which reader it used, so the comparison below could
    // not show it alone.
    const Reading own = ReadLines(path_, "own");
    EXPECT_NE(own.refusal.find("not taken by the streaming reader"), std::string::npos)
        << own.refusal;
    const Reading chosen = ReadLines(path_, nullptr);
    const Reading gdal = ReadLines(path_, "gdal");
    EXPECT_EQ(chosen.text, gdal.text);
    // GDAL refuses some of these files and reads others, so the text and the refusal are both
    // compared, and the test need not know which fixture does which.
    EXPECT_EQ(chosen.refusal, gdal.refusal);
    if (!chosen.refusal.empty()) {
        // Refused by GDAL, naming the file.
        EXPECT_NE(chosen.refusal.find(path_), std::string::npos) << chosen.refusal;
    }
}

// No name generator is given, so tests are numbered by their place in the table. The fixtures'
// names hold spaces and commas, which GoogleTest does not accept in test names; PrintTo shows them
// instead.
INSTANTIATE_TEST_SUITE_P(GeoJsonLines, SureFile, ::testing::ValuesIn(kSure));
INSTANTIATE_TEST_SUITE_P(GeoJsonLines, LeftFile, ::testing::ValuesIn(kLeft));

} // namespace

namespace {

// A sink that cuts its file short once the first feature is given, as a
// file another program rewrites in place while a long run reads it.
class CuttingSink final : public LineSink {
public:
    CuttingSink(std::string path, std::uintmax_t size) : path_(std::move(path)), size_(size) {}
    bool Begin(const MapCrs&, const MapCrs&, bool) override { return true; }
    bool Feature(const std::string&, std::vector<MapPolyline>&, const MapBounds&) override
    {
        // The count is raised first, so the file is cut exactly once, during the first call, while
        // the reader is still in the middle of Read. Returning true afterwards makes the reader go
        // on until it meets the new end by itself.
        if (++features_ == 1) {
            fs::resize_file(path_, size_);
        }
        return true;
    }
    int Features() const { return features_; }

private:
    std::string path_;
    std::uintmax_t size_;
    int features_ = 0;
};

struct Cut {
    const char* name;
    const char* before; // cut inside the first of these after the reader's first piece
    // Counted from the start of the match, and equal to how much of it stays in the file: 3 into
    // "type", quotes included, leaves the opening quote and ty.
    std::size_t into;
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

// Takes a Cut as its parameter, so it cannot build on LinesFile, and the test makes and removes
// its folder itself.
class CutWhileRead : public ::testing::TestWithParam<Cut> {};

TEST_P(CutWhileRead, IsRefusedSayingWhereTheFileEnds)
{
    if (!MapReadingAvailable()) {
        GTEST_SKIP() << "built without GDAL";
    }
    const fs::path folder = quillane::testing::FreshFolder("geojson-cut");
    const std::string path = (folder / "map.geojson").string();
    const std::string text = LongFile();
    // Stays 0 for the cut with an empty search text, which empties the file altogether.
    std::size_t size = 0;
    if (*GetParam().before != '\0') {
        // Beyond the piece of the file the reader holds when the first
        // feature is given.
        const std::size_t at = text.find(GetParam().before, 2'000'000);
        ASSERT_NE(at, std::string::npos);
        // The number of bytes kept, and so also the offset of the first byte that is gone. That is
        // the position the refusal has to name.
        size = at + GetParam().into;
    }
    std::ofstream(path, std::ios::binary) << text;
    ::setenv("QUILLANE_MAPS_READER", "own", 1);
    std::string refusal;
    CuttingSink sink(path, size);
    try {
        OpenOptions options;
        options.raster = false;
        MapLines lines = OpenMapLines(path, options);
        lines.Read(sink);
    } catch (const MapError& error) {
        refusal = error.what();
    }
    ::unsetenv("QUILLANE_MAPS_READER");
    // The sink cuts the file in its first Feature call, so a count above zero shows that the cut
    // really happened during the reading.
    EXPECT_GT(sink.Features(), 0);
    EXPECT_TRUE(refusal.starts_with(path + ": cannot be read to its end")) << refusal;
    EXPECT_NE(refusal.find("the file ends early, at byte "), std::string::npos) << refusal;
    // The exact byte is asked for only when part of the file is kept. For the emptied file it is
    // enough that the message gives some byte.
    if (size != 0) {
        EXPECT_NE(refusal.find("at byte " + std::to_string(size)), std::string::npos) << refusal;
    }
    fs::remove_all(folder);
}

// Each entry ends the file in a different state of the parser. The key "coordinates" is 13
// characters with its quotes, so that cut keeps the whole key and loses the colon; 4 into [[ keeps
// both brackets and the first two characters of a number.
const Cut kCuts[] = {
    {"emptied", "", 0},
    {"in a key", R"("type")", 3},
    {"in a type's name", R"("LineString")", 4},
    {"in a number", "[[", 4},
    {"after a comma", ",  ", 1},
    {"before a member's colon", R"("coordinates")", 13},
    {"after a number's point", ".", 1},
    {"after a number's e", "e+", 1},
    {"after a number's sign", "[-", 2},
};

INSTANTIATE_TEST_SUITE_P(GeoJsonLines, CutWhileRead, ::testing::ValuesIn(kCuts));

} // namespace

namespace {

// A sink that, on the first feature, has GDAL fail at something else on
// the reading's thread, as an output written while the lines come may.
class DistractedSink final : public LineSink {
public:
    bool Begin(const MapCrs&, const MapCrs&, bool) override { return true; }
    bool Feature(const std::string&, std::vector<MapPolyline>& lines, const MapBounds&) override
    {
        if (features_++ == 0) {
            try {
                CrsFromText("EPSG:999999");
            } catch (const MapError& error) {
                failure_ = error.what();
            }
        }
        lines_ += static_cast<int>(lines.size());
        return true;
    }
    int Lines() const { return lines_; }
    // What GDAL said of the failure on the side.
    const std::string& Failure() const { return failure_; }

private:
    int features_ = 0;
    int lines_ = 0;
    std::string failure_;
};

// GDAL failing at something else between the features, on the reading's
// thread, is no failure of the map's: a feature that cannot be transformed,
// for which PROJ gives no reason (an infinite coordinate from Web Mercator
// to degrees), is named without that failure's reason, and a map whose
// every feature is drawn is read to its end. By either reader.
TEST(GeoJsonLines, AFailureOnTheSideIsNotTheMapsNorAFeaturesReason)
{
    if (!MapReadingAvailable()) {
        GTEST_SKIP() << "built without GDAL";
    }
    struct Case {
        const char* name;
        std::string features;
        const char* refused; // the streaming reader's reason; empty: read to the end
    };
    const Case cases[] = {
        {"last feature untransformable",
         Line("[[1000, 2000], [1500, 2500]]") + "," + Line("[[1e400, 0], [1, 1]]"),
         "(feature 1 cannot be transformed)"},
        {"every feature drawn",
         Line("[[1000, 2000], [1500, 2500]]") + "," + Line("[[3000, 0], [1, 1]]"), ""},
    };
    const fs::path folder = quillane::testing::FreshFolder("geojson-side-failure");
    const std::string path = (folder / "map.geojson").string();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary)
            << Collection(c.features,
                          R"("crs": {"type": "name", "properties": {"name": "EPSG:3857"}}, )");
        for (const char* mode : {"own", "gdal"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            ::setenv("QUILLANE_MAPS_READER", mode, 1);
            std::string refusal;
            DistractedSink sink;
            try {
                OpenOptions options;
                options.raster = false;
                options.target = CrsFromText("EPSG:4326");
                MapLines lines = OpenMapLines(path, options);
                lines.Read(sink);
            } catch (const MapError& error) {
                refusal = error.what();
            }
            ::unsetenv("QUILLANE_MAPS_READER");
            ASSERT_FALSE(sink.Failure().empty());
            EXPECT_GE(sink.Lines(), 1);
            if (*c.refused == '\0') {
                EXPECT_EQ(refusal, "");
                EXPECT_EQ(sink.Lines(), 2);
                continue;
            }
            EXPECT_TRUE(refusal.starts_with(path + ": cannot be read to its end (")) << refusal;
            // GDAL's words for the side failure, in its parentheses, are not
            // the reason.
            const std::size_t open = sink.Failure().find(" (");
            ASSERT_NE(open, std::string::npos) << sink.Failure();
            const std::string words =
                sink.Failure().substr(open + 2, sink.Failure().size() - open - 3);
            EXPECT_EQ(refusal.find(words), std::string::npos) << refusal;
            if (std::string_view(mode) == "own") {
                EXPECT_TRUE(refusal.ends_with(c.refused)) << refusal;
            }
        }
    }
    fs::remove_all(folder);
}

} // namespace
