// Drawings written as their primitives come: the bytes of every format are
// those of the whole drawing written at once, when the bodies stay in
// memory and when they go on to scratch files (a drawing of many megabytes,
// its deferred names cut by the read-back's chunks).
#include "cad/stream/DrawingStream.h"
#include "base/FileOutput.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingDxf.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingOutput.h"
#include "cad/pdf/DrawingPdf.h"
#include "cad/output/DrawingSvg.h"
#include "maps/MapReader.h"
#include "support/DxfExtent.h"
#include "support/ShellCommand.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

namespace quillane::cad {
namespace {

namespace fs = std::filesystem;

// Groups of every kind of primitive on named and unnamed layers, in every
// line type, `count` times; the last with a circle on `lateLayer` after it
// where that is given (a layer that no primitive before used).
std::shared_ptr<BuiltinDocument> Drawing(BuiltinHost& host, int count, int lateLayer = -1)
{
    auto document = host.AddDocument("図面 <&>", 1, 500);
    document->Layers().SetLayerName(300, "保安林凡例", 0);
    document->Layers().SetLayerName(7, "7", 0);
    // The name that unnamed layer 6, once used, takes from it in DXF.
    document->Layers().SetLayerName(50, "6", 0);
    document->CurrentAttributes().SetCurrentLayer(12);
    auto& primitives = document->Primitives();
    for (int i = 0; i < count; ++i) {
        auto group = host.NewGroup();
        const double x = i * 10.0;
        const auto style = [&](host::HostPrimitive& p, int layer) {
            p.SetLayer(layer);
            p.SetStyle1(i % 4);
            p.SetStyle2(i % 6);
        };
        auto line = host.NewLine();
        line->StartPoint() = host::HostPoint(x, 0.0);
        line->EndPoint() = host::HostPoint(x + 7.25, 3.0);
        style(*line, 300);
        group->Add(line);
        auto arc = host.NewArc();
        arc->Center() = host::HostPoint(x, 5.0);
        arc->StartPoint() = host::HostPoint(x + 2.0, 5.0);
        arc->EndPoint() = host::HostPoint(x - 2.0, 5.0);
        arc->SetRadius(2.0);
        style(*arc, i % 3 == 0 ? 7 : 300);
        group->Add(arc);
        auto mark = host.NewMark();
        mark->Place(0, host::HostPoint(x, -4.0), 1.5, "");
        style(*mark, 300);
        group->Add(mark);
        auto polyline = host.NewPolyline();
        polyline->Build(0, host::HostPointList({{x, 1.0}, {x + 1.0, 2.5}, {x + 2.0, 1.0}}));
        style(*polyline, 300);
        group->Add(polyline);
        auto text = host.NewText();
        text->Position() = host::HostPoint(x, 9.0);
        text->SetHeight(2.5);
        text->SetText(i % 2 == 0 ? "凡例 \x01\n" : "a<b");
        style(*text, i % 7 == 0 ? 50 : 300);
        group->Add(text);
        primitives.SetOperationName(i % 5 == 0 ? "Quillane \"x\"" : "Quillane");
        primitives.Add(group);
        for (const int layer : {i % 97 == 0 ? 44 : -1, i + 1 == count ? lateLayer : -1}) {
            if (layer < 0) {
                continue;
            }
            auto loose = host.NewCircle();
            loose->Center() = host::HostPoint(x, -9.0);
            loose->SetRadius(0.5);
            style(*loose, layer);
            primitives.SetOperationName("loose");
            primitives.Add(loose);
        }
    }
    return document;
}

// What the stream is told of the head before the first primitive.
enum class Expected {
    Nothing,
    TheHead,      // the head it gets at the end
    AnotherHead,  // one that the end's head contradicts: no named layers
};

struct StreamCase {
    const char* name;
    const char* extension;
    int count;
    Expected expected;
    // The file as written when its body went straight into it: a DXF's
    // extent or a PDF's content length padded (the rest byte for byte).
    bool padded = false;
    int lateLayer = -1;
    // What stays in memory (QUILLANE_BODY_IN_MEMORY_KIB; 0: as usual), so
    // that a small drawing goes the way of a large one.
    int inMemoryKib = 0;
    // A DXF's coordinates in metres (the drawing's are millimetres).
    bool dxfInMetres = false;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamedDrawing : public ::testing::TestWithParam<StreamCase> {
protected:
    void TearDown() override { ::unsetenv("QUILLANE_BODY_IN_MEMORY_KIB"); }
};

// A PDF as a file gets it when its content went straight into the file:
// the content's length right-aligned in 20 places, so that it could be
// filled in at the end, and the offsets after it moved by the spaces added.
std::string WithContentLengthPadded(std::string pdf)
{
    const std::string key = "5 0 obj\n<< /Filter /FlateDecode /Length ";
    const std::size_t at = pdf.find(key) + key.size();
    const std::size_t digits = pdf.find(' ', at) - at;
    const std::size_t pad = 20 - digits;
    pdf.insert(at, pad, ' ');
    const std::size_t xref = pdf.rfind("\nxref\n") + 1;
    std::size_t line = pdf.find('\n', pdf.find('\n', xref + 5) + 1) + 1; // past "0 65535 f"
    for (; pdf.compare(line, 7, "trailer") != 0; line += 20) {
        const unsigned long long offset = std::stoull(pdf.substr(line, 10));
        char moved[11];
        std::snprintf(moved, sizeof moved, "%010llu", offset > at ? offset + pad : offset);
        pdf.replace(line, 10, moved);
    }
    const std::size_t start = pdf.rfind("startxref\n") + 10;
    const std::size_t end = pdf.find('\n', start);
    pdf.replace(start, end - start, std::to_string(xref));
    return pdf;
}

TEST_P(StreamedDrawing, WritesTheBytesOfTheWholeDrawing)
{
    const StreamCase& c = GetParam();
    BuiltinHost host;
    const auto document = Drawing(host, c.count, c.lateLayer);
    const fs::path folder = testing::FreshFolder(std::string("stream-") + c.name);
    const std::string path = (folder / (std::string("drawing") + c.extension)).string();
    if (c.inMemoryKib > 0) {
        ::setenv("QUILLANE_BODY_IN_MEMORY_KIB", std::to_string(c.inMemoryKib).c_str(), 1);
    }

    OutputOptions options;
    if (c.dxfInMetres) {
        options.dxfUnit = DrawingUnit::Metre;
    }
    DrawingFileStream stream(path, document->Name(), document->Units(), options);
    const DrawingHead head = HeadOf(*document);
    if (c.expected != Expected::Nothing) {
        DrawingHead expected = head;
        if (c.expected == Expected::AnotherHead) {
            expected.namedLayers.clear();
            expected.currentLayer = 0;
        }
        stream.Expect(expected);
    }
    const auto& primitives = document->Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        stream.Add(*primitives.Item(i), primitives.OperationName(i));
    }
    EXPECT_FALSE(fs::exists(path)) << "the file appears only when it is whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0)
        << "a named file while it is written";
    stream.Finish(head);

    const std::string extension = c.extension;
    const std::string expected = extension == ".json"  ? DrawingToJson({document})
                                 : extension == ".dxf" ? DrawingToDxf(*document, options.dxfUnit)
                                 : extension == ".pdf" && c.padded
                                     ? WithContentLengthPadded(DrawingToPdf(*document, {}))
                                 : extension == ".pdf" ? DrawingToPdf(*document, {})
                                                       : DrawingToSvg(*document);
    const std::string written = extension == ".dxf" && c.padded
                                    ? testing::WithExtentUnpadded(testing::ReadText(path))
                                    : testing::ReadText(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the streamed file differs";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "scratch or temporary files left behind";
    fs::remove_all(folder);
}

// 30,000 groups make bodies of several times the part kept in memory and
// of the file's steps out to the disk; the PDF's page content, compressed,
// takes 120,000. Told the head first, a large DXF's blocks go straight into
// the file, its head written again at the end: in place, its extent
// padded, where the head told holds (the same layers, nothing renamed);
// else as it is when the blocks wait, byte for byte, where a layer comes
// late (a row more in the head) and where one is renamed (the blocks read
// back), as the end's head or a late layer decides.
const StreamCase kStreamCases[] = {
    {"SmallJson", ".json", 40, Expected::Nothing},
    {"SmallDxf", ".dxf", 40, Expected::Nothing},
    {"SmallSvg", ".svg", 40, Expected::Nothing},
    {"LargeJson", ".json", 30000, Expected::Nothing},
    {"LargeDxf", ".dxf", 30000, Expected::Nothing},
    {"LargeSvg", ".svg", 30000, Expected::Nothing},
    {"SmallJsonHeadFirst", ".json", 40, Expected::TheHead},
    {"LargeJsonHeadFirst", ".json", 30000, Expected::TheHead},
    {"SmallJsonHeadReplaced", ".json", 40, Expected::AnotherHead},
    {"LargeJsonHeadReplaced", ".json", 30000, Expected::AnotherHead},
    {"SmallDxfOtherHeadTold", ".dxf", 40, Expected::AnotherHead},
    {"SmallSvgOtherHeadTold", ".svg", 40, Expected::AnotherHead},
    {"LargeDxfHeadTold", ".dxf", 30000, Expected::TheHead, true},
    {"LargeDxfOtherHeadTold", ".dxf", 30000, Expected::AnotherHead},
    {"DxfStraight", ".dxf", 400, Expected::TheHead, true, -1, 16},
    {"DxfStraightInMetres", ".dxf", 400, Expected::TheHead, true, -1, 16, true},
    {"DxfStraightLayerAddedLate", ".dxf", 400, Expected::TheHead, false, 45, 16},
    {"DxfStraightLayerRenamedLate", ".dxf", 400, Expected::TheHead, false, 6, 16},
    {"DxfStraightOtherHeadTold", ".dxf", 400, Expected::AnotherHead, false, -1, 16},
    {"DxfStraightNothingTold", ".dxf", 400, Expected::Nothing, false, -1, 16},
    {"LargeSvgHeadTold", ".svg", 30000, Expected::TheHead},
    {"LargeSvgOtherHeadTold", ".svg", 30000, Expected::AnotherHead},
    {"SmallPdf", ".pdf", 40, Expected::Nothing},
    {"LargePdf", ".pdf", 120000, Expected::Nothing},
    {"SmallPdfHeadTold", ".pdf", 40, Expected::TheHead},
    {"LargePdfHeadTold", ".pdf", 120000, Expected::TheHead, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, StreamedDrawing, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What OGR's own reader lists of a GIS file: every layer (styles
// included) with every feature, its attributes and geometry, in order, and
// the size of each spatial index.
std::string OgrListing(const std::string& path)
{
    std::string listing;
    for (const std::string& command :
         {"ogrinfo -ro -q -al '" + path + "'",
          "ogrinfo -ro -q '" + path + "' -sql \"SELECT table_name, data_type FROM gpkg_contents\"",
          "ogrinfo -ro -q '" + path + "' -sql \"SELECT name FROM sqlite_master WHERE name LIKE 'rtree%'\"",
          "ogrinfo -ro -q '" + path + "' -sql \"SELECT count(*) FROM rtree_lines_geom\"",
          "ogrinfo -ro -q '" + path + "' -sql \"SELECT count(*) FROM rtree_marks_geom\""}) {
        const auto run = quillane::testing::RunShell(command + " 2>&1");
        if (run.status == -1) {
            return "cannot run ogrinfo";
        }
        listing += run.output;
        if (path.ends_with(".geojson")) {
            break; // one collection, no tables
        }
    }
    return listing;
}

struct GisCase {
    const char* name;
    const char* extension;
    bool sameBytes; // a GeoPackage holds the time it was made
};

void PrintTo(const GisCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedLayers : public ::testing::TestWithParam<GisCase> {};

// GIS layers made primitive by primitive, their layers' names known only
// at the end, are those of the whole drawing: the same features, attributes,
// order, layers, styles and spatial indexes; the same GeoJSON, byte for byte.
TEST_P(StreamedLayers, AreThoseOfTheWholeDrawing)
{
    if (!maps::MapReadingAvailable()) {
        GTEST_SKIP() << "built without GDAL";
    }
    const GisCase& c = GetParam();
    BuiltinHost host;
    const auto document = Drawing(host, 300);
    const fs::path folder = testing::FreshFolder(std::string("stream-gis-") + c.name);
    const std::string whole = (folder / (std::string("whole") + c.extension)).string();
    const std::string streamed = (folder / (std::string("streamed") + c.extension)).string();
    WriteDrawing(host, whole);
    {
        DrawingFileStream stream(streamed, document->Name(), document->Units());
        const auto& primitives = document->Primitives();
        for (std::int32_t i = 0; i < primitives.Count(); ++i) {
            stream.Add(*primitives.Item(i), primitives.OperationName(i));
        }
        EXPECT_FALSE(fs::exists(streamed));
        stream.Finish(HeadOf(*document));
    }
    const std::string expected = OgrListing(whole);
    EXPECT_NE(expected.find("保安林凡例"), std::string::npos) << "a layer's name in the file";
    std::string listed = OgrListing(streamed);
    for (std::size_t at; (at = listed.find("streamed")) != std::string::npos;) {
        listed.replace(at, 8, "whole");
    }
    EXPECT_TRUE(listed == expected) << "the streamed layers differ";
    if (c.sameBytes) {
        EXPECT_TRUE(testing::ReadText(streamed) == testing::ReadText(whole))
            << "the streamed file differs";
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().rfind(".quillane", 0), std::string::npos)
            << "scratch left behind: " << entry.path();
    }
    fs::remove_all(folder);
}

const GisCase kGisCases[] = {
    {"GeoJson", ".geojson", true},
    {"GeoPackage", ".gpkg", false},
    {"Shapefile", ".shp", false},
};

INSTANTIATE_TEST_SUITE_P(Formats, StreamedLayers, ::testing::ValuesIn(kGisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A primitive that a format cannot carry, coming after others were written,
// leaves the old file as it was and no scratch behind.
TEST(StreamedDrawingFile, AFailedPrimitiveLeavesTheOldFile)
{
    const fs::path folder = testing::FreshFolder("stream-failure");
    for (const char* name : {"drawing.dxf", "drawing.gpkg", "drawing.geojson"}) {
        SCOPED_TRACE(name);
        if (!std::string_view(name).ends_with(".dxf") && !maps::MapReadingAvailable()) {
            continue;
        }
        const std::string path = (folder / name).string();
        WriteFileAtomically(path, "old");
        {
            DrawingFileStream stream(path, "broken", DrawingUnit::Millimetre);
            BuiltinHost host;
            auto good = host.NewLine();
            good->EndPoint() = host::HostPoint(10.0, 0.0);
            stream.Add(*good, "x");
            auto line = host.NewLine();
            line->EndPoint() = host::HostPoint(std::numeric_limits<double>::infinity(), 0.0);
            EXPECT_THROW(stream.Add(*line, "x"), std::runtime_error);
        }
        EXPECT_EQ(testing::ReadText(path), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
        << "scratch or temporary files left behind";
    fs::remove_all(folder);
}

} // namespace
} // namespace quillane::cad
