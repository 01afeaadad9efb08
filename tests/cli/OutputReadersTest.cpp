// Every output of one drawing read back by readers of other makers (ezdxf,
// GDAL/OGR, an XML parser, poppler) and compared with the drawing's JSON:
// the same primitives in the same places, the PDF at its scale.
#include "RunCommand.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using quillane::testing::CommandResult;
using quillane::testing::FreshFolderForThisTest;
using quillane::testing::ReadText;
using quillane::testing::RunQuillane;
using quillane::testing::ShellQuote;

namespace {

// What a shell command prints on stdout and stderr.
std::string OutputOf(const std::string& command)
{
    return quillane::testing::RunShell(command + " 2>&1").output;
}

class OutputReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = FreshFolderForThisTest("readers-");
        quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data",
                                           work_ / "program");
        // A bend and a turn back, so that curves have something to follow.
        std::ofstream(work_ / "picks.txt") << "0 0\n40000 15000\n80000 -5000\n120000 20000\n";
    }
    void TearDown() override { fs::remove_all(work_); }

    CommandResult Run(const std::string& command, const std::string& arguments)
    {
        return RunQuillane(command + " --definitions " + ShellQuote((work_ / "program").string()) +
                               " " + arguments,
                           work_);
    }

    // read_back.py over the drawing and its outputs; its complaints, if any.
    std::string ReadBack(const std::vector<std::string>& outputs)
    {
        const auto log = work_ / "read_back.txt";
        std::string command = "cd " + ShellQuote(work_.string()) + " && /usr/bin/python3 " +
                              ShellQuote(QUILLANE_SOURCE_DIR "/tests/cli/read_back.py") +
                              " drawing.json";
        for (const auto& output : outputs) {
            command += " " + ShellQuote(output);
        }
        const int raw = std::system((command + " >" + ShellQuote(log.string()) + " 2>&1").c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status == 0 ? std::string()
                           : ReadText(log) + "(exit " + std::to_string(status) + ")";
    }

    // dxf_in_readers.py with `arguments`; its complaints, if any.
    std::string DxfInReaders(const std::string& arguments)
    {
        const auto result = quillane::testing::RunShell(
            "cd " + ShellQuote(work_.string()) + " && /usr/bin/python3 " +
            ShellQuote(QUILLANE_SOURCE_DIR "/tests/cli/dxf_in_readers.py") + " " + arguments +
            " 2>&1");
        return result.status == 0 ? std::string()
                                  : result.output + "(exit " + std::to_string(result.status) + ")";
    }

    fs::path work_;
};

struct ReadBackCase {
    std::string name;
    std::string arguments;
};

void PrintTo(const ReadBackCase& c, std::ostream* os)
{
    *os << c.name;
}

class EveryOutput : public OutputReaders, public ::testing::WithParamInterface<ReadBackCase> {};

// A curved legend with dashed offset lines, one with marks, and the whole
// legend sheet: each written in every format and read back.
TEST_P(EveryOutput, HoldsTheDrawingsPrimitivesWhereTheJsonHasThem)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    const std::vector<std::string> outputs{"out.dxf",     "out.gpkg", "out.shp",
                                           "out.geojson", "out.svg",  "out.pdf"};
    std::string arguments = GetParam().arguments + " --out drawing.json";
    for (const auto& output : outputs) {
        arguments += " --out " + output;
    }
    const auto space = arguments.find(' ');
    const auto result = Run(arguments.substr(0, space), arguments.substr(space + 1));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBack(outputs), "");
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, EveryOutput,
    ::testing::Values(
        ReadBackCase{"CurvedDivideLines",
                     "draw --kind 土砂崩壊防備保安林 --curve 2 --scale 1:500 --points picks.txt"},
        ReadBackCase{"Marks", "draw --kind 保健保安林 --curve 1 --scale 1:500 --points picks.txt"},
        ReadBackCase{"MetresInMillimetres",
                     "draw --kind 保健保安林 --curve 0 --units m --scale 1:50000 --points "
                     "picks.txt --dxf-unit mm"},
        ReadBackCase{"LegendSheet", "catalogue --scale 1:500"}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

} // namespace

namespace {

// Legends in DXF as a CAD user edits them and a GIS opens them: each one
// unit whose insert moves all of it, no POINT, GDAL reading multi-lines and
// no geometry collection; and as LibreCAD and ezdxf plot them: marks as
// crosses and the two pens. The pictures are of a kind made for them
// (tests/cli/dxf_pens: an upright line, a mark, a centre line).
TEST_F(OutputReaders, DxfLegendsMoveAsOneAndPlotWithCrossesAndTwoPens)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    std::ofstream(work_ / "second.txt") << "0 -20000\n120000 -20000\n";
    ASSERT_EQ(Run("draw", "--kind 保健保安林 --curve 1 --scale 1:500 --points picks.txt "
                          "--points second.txt --out legends.dxf")
                  .status,
              0);
    ASSERT_EQ(Run("catalogue", "--scale 1:500 --out sheet.dxf").status, 0);
    EXPECT_EQ(DxfInReaders("unit legends.dxf"), "");
    EXPECT_EQ(DxfInReaders("unit sheet.dxf"), "");

    quillane::testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "tests/cli/dxf_pens",
                                       work_ / "pens");
    std::ofstream(work_ / "straight.txt") << "0 0\n100 0\n";
    const auto drawn =
        RunQuillane("draw --definitions pens --kind 試験 --curve 0 --points straight.txt "
                    "--out pens.dxf",
                    work_);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(DxfInReaders("unit pens.dxf"), "");
    if (quillane::testing::RunShell("command -v librecad >/dev/null").status != 0) {
        GTEST_SKIP() << "LibreCAD is not installed";
    }
    EXPECT_EQ(DxfInReaders("pictures pens.dxf"), "");
}

// --dxf-unit: a drawing in metres written in millimetres has every
// coordinate and length times 1000 exactly, as ezdxf reads them, and says
// so; one in millimetres written in metres has them divided by 1000. The
// same for draw, replay and catalogue; the other outputs keep the drawing's
// unit.
TEST_F(OutputReaders, DxfUnitWritesTheDrawingInThatUnit)
{
    std::ofstream(work_ / "metres.txt") << "0 0\n40 15\n80 -5\n";
    const std::string metres = "--kind 保健保安林 --curve 1 --units m --scale 1:500 "
                               "--points metres.txt";
    ASSERT_EQ(Run("draw", metres + " --out m.dxf --out m.json").status, 0);
    ASSERT_EQ(Run("draw", metres + " --out mm.dxf --out mm.json --dxf-unit mm").status, 0);
    EXPECT_EQ(DxfInReaders("scaled m.dxf mm.dxf 1000/1"), "");
    EXPECT_EQ(ReadText(work_ / "m.json"), ReadText(work_ / "mm.json"));
    // Written in the drawing's own unit, the file is as without the option.
    ASSERT_EQ(Run("draw", metres + " --out same.dxf --dxf-unit m").status, 0);
    EXPECT_EQ(ReadText(work_ / "same.dxf"), ReadText(work_ / "m.dxf"));

    ASSERT_EQ(Run("draw", "--kind 保健保安林 --scale 1:500 --points picks.txt --out a.dxf").status,
              0);
    ASSERT_EQ(Run("draw", "--kind 保健保安林 --scale 1:500 --points picks.txt --out b.dxf "
                          "--dxf-unit m")
                  .status,
              0);
    EXPECT_EQ(DxfInReaders("scaled a.dxf b.dxf 1/1000"), "");

    std::ofstream(work_ / "pick.replay")
        << "units m\nscale 1:500\nselect 15\ncurve 0\nstart\nclick 0 0\nclick 40 15\n"
           "key 13\nend\n";
    ASSERT_EQ(Run("replay", "pick.replay --out r.dxf").status, 0);
    ASSERT_EQ(Run("replay", "pick.replay --out rmm.dxf --dxf-unit mm").status, 0);
    EXPECT_EQ(DxfInReaders("scaled r.dxf rmm.dxf 1000/1"), "");

    ASSERT_EQ(Run("catalogue", "--units m --scale 1:500 --out c.dxf").status, 0);
    ASSERT_EQ(Run("catalogue", "--units m --scale 1:500 --out cmm.dxf --dxf-unit mm").status, 0);
    EXPECT_EQ(DxfInReaders("scaled c.dxf cmm.dxf 1000/1"), "");

    // Only mm and m, and only with a DXF to write.
    const auto feet = Run("draw", metres + " --out f.dxf --dxf-unit ft");
    EXPECT_EQ(feet.status, 2);
    EXPECT_EQ(feet.err, "quillane: --dxf-unit ft: the unit is mm or m\n");
    const auto none = Run("replay", "pick.replay --out r.json --dxf-unit mm");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "quillane: --dxf-unit mm is for a .dxf output, and there is none\n");
}

// A drawing that does not fit the paper at its scale is refused by name and
// leaves every output as it was, those before the PDF included.
TEST_F(OutputReaders, APaperTooSmallWritesNothing)
{
    std::ofstream(work_ / "old.pdf") << "old";
    const auto result = Run("draw", "--kind-index 0 --scale 1:500 --points picks.txt "
                                    "--out new.json --out old.pdf --paper A4 --portrait");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillane: old.pdf: the drawing measures 241.6 × 54.8 mm at 1:500 and "
                          "does not fit A4 portrait (190 × 277 mm inside the margins)\n");
    EXPECT_FALSE(fs::exists(work_ / "new.json"));
    EXPECT_EQ(ReadText(work_ / "old.pdf"), "old");

    // Turned, or on a larger sheet, it fits: the page is that paper.
    for (const std::string paper : {"--paper A4", "--paper A3 --portrait"}) {
        SCOPED_TRACE(paper);
        const auto fits =
            Run("draw", "--kind-index 0 --scale 1:500 --points picks.txt --out old.pdf " + paper);
        ASSERT_EQ(fits.status, 0) << fits.err;
        const std::string info = OutputOf("pdfinfo " + ShellQuote((work_ / "old.pdf").string()));
        EXPECT_NE(
            info.find(paper == "--paper A4" ? "841.89 x 595.276 pts" : "841.89 x 1190.55 pts"),
            std::string::npos)
            << info;
    }

    // An orientation without a paper, which the page of the drawing's own
    // size would pass over, is a mistake of usage.
    const auto turned = Run("draw", "--kind-index 0 --scale 1:500 --points picks.txt "
                                    "--out new.pdf --landscape");
    EXPECT_EQ(turned.status, 2);
    EXPECT_EQ(turned.err, "quillane: --landscape requires --paper\n");
    EXPECT_FALSE(fs::exists(work_ / "new.pdf"));

    // So is a paper with no PDF to print on it.
    const auto unused = Run("draw", "--kind-index 0 --scale 1:500 --points picks.txt "
                                    "--out new.svg --paper A3");
    EXPECT_EQ(unused.status, 2);
    EXPECT_EQ(unused.err, "quillane: --paper A3 is for a .pdf output, and there is none\n");
    EXPECT_FALSE(fs::exists(work_ / "new.svg"));
}

// An output that cannot be written is named with its reason: a
// write-protected file before any line is drawn (nothing else written), a
// disk that fills while the drawing is kept aside once the body is too
// large to hold (here a limit on file sizes, which fails as a full disk
// does).
TEST_F(OutputReaders, AnOutputThatCannotBeWrittenIsNamed)
{
    for (const std::string name : {"old.pdf", "old.svg", "old.dxf"}) {
        SCOPED_TRACE(name);
        std::ofstream(work_ / name) << "old";
        fs::permissions(work_ / name, fs::perms::owner_read | fs::perms::group_read |
                                          fs::perms::others_read);
        const auto result = Run("draw", "--kind-index 0 --scale 1:500 --points picks.txt "
                                        "--out new.json --out " + name);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "quillane: cannot write " + name +
                                  ": the file is write-protected and is not replaced: "
                                  "Permission denied\n");
        EXPECT_FALSE(fs::exists(work_ / "new.json"));
        EXPECT_EQ(ReadText(work_ / name), "old");
    }

    {
        std::ofstream picks(work_ / "many.txt");
        for (int i = 0; i < 30000; ++i) {
            picks << i * 1000 << ' ' << (i % 4 == 1 ? 400 : 0) << '\n';
        }
    }
    const std::string draw = ShellQuote(std::string(QUILLANE_BINARY_DIR) + "/quillane") + " draw --definitions " +
                             ShellQuote((work_ / "program").string()) +
                             " --kind-index 5 --scale 1:500 --curve 0 --points many.txt --points many.txt "
                             "--points many.txt --out big.svg";
    const std::string output = OutputOf("cd " + ShellQuote(work_.string()) +
                                        " && trap '' XFSZ && ulimit -f 2048 && " + draw);
    EXPECT_NE(output.find("quillane: big.svg: cannot keep the drawing aside while it is written: "),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(work_ / "big.svg"));
}

// GIS layers state the reference system of the --along input, or the one
// --crs names, and the drawing's JSON keeps it; a drawing without one is
// written as before.
TEST_F(OutputReaders, GisLayersKeepTheAlongInputsSystemUnlessToldAnother)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    std::ofstream(work_ / "lines.geojson")
        << R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
        << R"("urn:ogc:def:crs:EPSG::6677"}}, "features": [{"type": "Feature", "properties": {},)"
        << R"( "geometry": {"type": "LineString", "coordinates": [[0, 0], [2500, 0]]}}]})";
    // A DXF states no system (a GeoJSON without one is in degrees).
    std::ofstream(work_ / "plain.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                                          "11\n2500\n21\n0\n0\nENDSEC\n0\nEOF\n";
    struct Case {
        std::string command;
        std::string system; // none: empty
    };
    const Case cases[] = {
        {"draw --kind-index 0 --scale 1:500 --along lines.geojson", "6677"},
        {"draw --kind-index 0 --scale 1:500 --along lines.geojson --crs EPSG:6676", "6676"},
        {"draw --kind-index 0 --scale 1:500 --points picks.txt --crs EPSG:6676", "6676"},
        {"catalogue --scale 1:500 --crs EPSG:6675", "6675"},
        {"draw --kind-index 0 --scale 1:500 --along plain.dxf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(work_ / "a.gpkg");
        const auto space = c.command.find(' ');
        const auto result = Run(c.command.substr(0, space),
                                c.command.substr(space + 1) + " --out a.gpkg --out a.json");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string json = ReadText(work_ / "a.json");
        const std::string info =
            OutputOf("ogrinfo -so " + ShellQuote((work_ / "a.gpkg").string()) + " lines");
        // The systems that the geometry tables and their geometries state,
        // each with the organisation defining it, as SQLite reads the file
        // (a geometry's srs_id is bytes 4 to 7 of its header, little-endian
        // here): one for all.
        const std::string declared = OutputOf(
            "/usr/bin/python3 -c " +
            ShellQuote("import sqlite3, struct, sys\n"
                       "db = sqlite3.connect(sys.argv[1])\n"
                       "found = set()\n"
                       "for table, srs, by in db.execute('SELECT g.table_name, g.srs_id, "
                       "s.organization FROM gpkg_geometry_columns g JOIN gpkg_spatial_ref_sys s "
                       "USING (srs_id)'):\n"
                       "    found.add(f'table {srs} {by}')\n"
                       "    for (g,) in db.execute(f'SELECT geom FROM \"{table}\"'):\n"
                       "        found.add(f'geometry {struct.unpack(\"<i\", g[4:8])[0]}')\n"
                       "print('; '.join(sorted(found)))\n") +
            " " + ShellQuote((work_ / "a.gpkg").string()));
        if (c.system.empty()) {
            EXPECT_EQ(json.find("\"crs\""), std::string::npos) << json.substr(0, 200);
            // Flat and of unknown units, not GDAL's default of undefined
            // degrees, which readers would reproject as longitude and latitude.
            EXPECT_NE(info.find("ENGCRS[\"Undefined Cartesian SRS\""), std::string::npos) << info;
            EXPECT_EQ(declared, "geometry -1; table -1 NONE\n");
        } else {
            EXPECT_EQ(declared, "geometry " + c.system + "; table " + c.system + " EPSG\n");
            EXPECT_NE(json.find("\"crs\": \"EPSG:" + c.system + "\""), std::string::npos)
                << json.substr(0, 200);
            EXPECT_NE(info.find("ID[\"EPSG\"," + c.system + "]"), std::string::npos) << info;
        }
    }
}

} // namespace
