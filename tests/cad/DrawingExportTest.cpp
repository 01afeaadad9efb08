// DXF, SVG and output-by-extension of built-in drawings. The DXF is read back
// by ezdxf (an independent reader), the SVG by Python's XML parser.
#include "base/Cp932.h"
#include "base/NumberFormat.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingDxf.h"
#include "cad/output/DrawingOutput.h"
#include "cad/output/DrawingSvg.h"
#include "cad/output/DxfNames.h"
#include "support/ShellCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace quillane::cad {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Not ASCII on purpose: its CP932 and UTF-8 bytes differ, so a test can tell which encoding a file
// was written in.
constexpr const char* kLegendLayer = "保安林凡例";

// Puts a primitive on a layer with pen 1, which leaves the colour to the layer, and returns the
// same pointer with its concrete type. `style2` picks the line type: 0 is continuous, 1 gives
// dashes in the SVG, and 4 becomes DIVIDE in the DXF.
template <typename T>
std::shared_ptr<T> OnLayer(std::shared_ptr<T> primitive, std::int32_t layer,
                           std::int32_t style2 = 0)
{
    primitive->SetLayer(layer);
    primitive->SetStyle1(1);
    primitive->SetStyle2(style2);
    return primitive;
}

std::shared_ptr<host::HostLine> MakeLine(BuiltinHost& host, double x1, double y1, double x2,
                                         double y2, std::int32_t layer, std::int32_t style2 = 0)
{
    auto line = host.NewLine();
    line->StartPoint() = host::HostPoint(x1, y1);
    line->EndPoint() = host::HostPoint(x2, y2);
    return OnLayer(line, layer, style2);
}

std::shared_ptr<host::HostText> MakeText(BuiltinHost& host, double x, double y,
                                         const std::string& text, std::int32_t layer)
{
    auto label = host.NewText();
    label->Position() = host::HostPoint(x, y);
    label->SetHeight(3);
    label->SetText(text);
    return OnLayer(label, layer);
}

// One drawing at 1:500 as a legend line leaves it: a legend group holding a
// pattern copy (line, polyline, circle, quarter arc, mark), a line group
// (a continuous and a style-4 line) and a text, all on layer 300
// "保安林凡例", the group named by its kind; then a loose line on unnamed
// layer 7, and a second group, without a kind, whose members lie on
// different layers, one drawn with pen 3.
struct LegendDrawing {
    BuiltinHost host;
    std::shared_ptr<BuiltinDocument> document;

    LegendDrawing()
    {
        document = host.AddDocument("保安林凡例図面", 1, 500);
        document->Layers().SetLayerName(300, kLegendLayer, 0);

        auto pattern = host.NewGroup();
        pattern->Add(MakeLine(host, 0, 0, 10, 0, 300));
        auto polyline = host.NewPolyline();
        polyline->Build(0, host::HostPointList({{0, 10}, {10, 12}, {20, 10}}));
        pattern->Add(OnLayer(polyline, 300));
        auto circle = host.NewCircle();
        circle->Center() = host::HostPoint(5, 5);
        circle->SetRadius(2);
        pattern->Add(OnLayer(circle, 300));
        auto arc = host.NewArc();
        arc->Center() = host::HostPoint(20, 0);
        arc->StartPoint() = host::HostPoint(22, 0);
        arc->EndPoint() = host::HostPoint(20, 2);
        arc->SetRadius(2);
        pattern->Add(OnLayer(arc, 300));
        auto mark = host.NewMark();
        mark->Place(0, host::HostPoint(30, 1), 1, "");
        pattern->Add(OnLayer(mark, 300));

        // The accompanying lines: a centre line of two pieces, an offset
        // line of one.
        auto lines = host.NewGroup();
        for (auto piece :
             {MakeLine(host, 0, -5, 20, -5, 300, 0), MakeLine(host, 20, -5, 40, -5, 300, 0)}) {
            piece->SetPart(host::LegendPart::CentreLine);
            lines->Add(piece);
        }
        auto offset = MakeLine(host, 0, -8, 40, -8, 300, 4);
        offset->SetPart(host::LegendPart::OffsetLine1);
        lines->Add(offset);

        auto legend = host.NewGroup();
        legend->SetName("保健保安林");
        legend->Add(pattern);
        legend->Add(lines);
        legend->Add(MakeText(host, 0, 20, "凡例 <A&B>", 300));
        Add("Quillane", legend);

        Add("other", MakeLine(host, 100, 100, 101, 101, 7));

        auto mixed = host.NewGroup();
        auto coloured = MakeLine(host, 50, 0, 60, 0, 5);
        coloured->SetStyle1(3); // pen 3
        mixed->Add(coloured);
        mixed->Add(MakeLine(host, 50, 1, 60, 1, 300));
        Add("Quillane", mixed);
    }

    void Add(const std::string& operation, std::shared_ptr<host::HostPrimitive> primitive)
    {
        // The name has to be set first, since it is the collection's current name that goes with
        // the primitive. It comes out as data-operation in the SVG.
        document->Primitives().SetOperationName(operation);
        document->Primitives().Add(std::move(primitive));
    }
};

std::string Cp932(const std::string& utf8)
{
    // Takes the result without a fallback, so pass only text that CP932 can hold.
    return Utf8ToCp932(utf8).value();
}

// Group code / value pairs of a DXF text, checking the CRLF line ends.
std::vector<std::pair<int, std::string>> DxfPairs(const std::string& dxf)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < dxf.size()) {
        const std::size_t end = dxf.find("\r\n", begin);
        EXPECT_NE(end, std::string::npos) << "line without CRLF at byte " << begin;
        // The search must stop here: npos + 2 wraps round to 1, and the scan would start again
        // near the beginning and never end.
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(dxf.substr(begin, end - begin));
        begin = end + 2;
    }
    // A DXF alternates a line with the group code and a line with its value, so an odd count means
    // the pairs have slipped. The check doesn't stop the test, and the loop below leaves an
    // unpaired last line out.
    EXPECT_EQ(lines.size() % 2, 0u);
    std::vector<std::pair<int, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        // stoi skips leading blanks, so the padded code "  0" reads as 0.
        pairs.emplace_back(std::stoi(lines[i]), lines[i + 1]);
    }
    return pairs;
}

// Values of `code` in the entity of type `type` starting at each occurrence.
std::vector<std::string> ValuesOf(const std::vector<std::pair<int, std::string>>& pairs,
                                  const std::string& type, int code)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // An entity starts at code 0 with its type as value. A table that bears the same word as
        // its name, such as LAYER, has it under code 2 and is passed over.
        if (pairs[i] != std::pair<int, std::string>(0, type)) {
            continue;
        }
        // Stops at the next code 0, so values of a following entity are never counted. For a
        // POLYLINE this leaves out its VERTEX entities, which start with a code 0 of their own.
        for (std::size_t k = i + 1; k < pairs.size() && pairs[k].first != 0; ++k) {
            if (pairs[k].first == code) {
                values.push_back(pairs[k].second);
            }
        }
    }
    return values;
}

// The value that follows header variable `name`.
std::string HeaderValue(const std::vector<std::pair<int, std::string>>& pairs,
                        const std::string& name)
{
    // A header variable is a code 9 pair with its name, followed by one pair with its value.
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (pairs[i] == std::pair<int, std::string>(9, name)) {
            return pairs[i + 1].second;
        }
    }
    // A text no header would hold, so a comparison fails with a readable message.
    return "(missing)";
}

// A fresh folder for one test, removed with its contents when the object goes out of scope, also
// when an assertion ends the test early.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "quillane-export-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs a writable string, and `pattern`
        // holds the real path only after the call.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives no particular order. Sorting lets the tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& path)
{
    // Binary, so that CRLF line ends and CP932 bytes arrive unchanged. A file that can't be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and
    // another program can read the whole file right after.
    std::ofstream(path, std::ios::binary) << bytes;
}

using quillane::testing::RunShell;

bool HaveEzdxf()
{
    // Tries the import itself, since an interpreter may be there without the module. The test on
    // the path comes first and saves starting a shell for nothing.
    return fs::exists("/usr/bin/python3") &&
           RunShell("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null").status == 0;
}

// check_dxf.py on `file`, wanting the layers named in `layers` (shell words).
quillane::testing::ShellResult CheckDxf(const fs::path& file, const std::string& layers = "")
{
    // The file name is quoted, whereas `layers` goes in bare so that several names separated by
    // blanks become separate arguments.
    return RunShell("/usr/bin/python3 " QUILLANE_SOURCE_DIR "/tests/cad/check_dxf.py '" +
                      file.string() + "' " + layers);
}

// ---- DXF -------------------------------------------------------------------

TEST(DrawingDxf, HeaderTablesAndSectionsAreR12InCp932)
{
    LegendDrawing drawing;
    const std::string dxf = DrawingToDxf(*drawing.document);
    const auto pairs = DxfPairs(dxf);

    EXPECT_EQ(HeaderValue(pairs, "$ACADVER"), "AC1009");
    EXPECT_EQ(HeaderValue(pairs, "$DWGCODEPAGE"), "ANSI_932");
    EXPECT_EQ(HeaderValue(pairs, "$LTSCALE"), "500");

    std::vector<std::string> sections;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (pairs[i] == std::pair<int, std::string>(0, "SECTION")) {
            sections.push_back(pairs[i + 1].second);
        }
    }
    EXPECT_THAT(sections, ElementsAre("HEADER", "TABLES", "BLOCKS", "ENTITIES"));
    EXPECT_EQ(pairs.back(), (std::pair<int, std::string>(0, "EOF")));

    // The layer name is CP932 in the file, never UTF-8.
    EXPECT_THAT(ValuesOf(pairs, "LAYER", 2), ElementsAre("0", "5", "7", Cp932(kLegendLayer)));
    EXPECT_EQ(dxf.find(kLegendLayer), std::string::npos);
    EXPECT_THAT(ValuesOf(pairs, "LTYPE", 2),
                ElementsAre("CONTINUOUS", "DASHED", "DOT", "DASHDOT", "DIVIDE"));

    // Each block says its kind, where it has one, after its number.
    const std::string named = "QL_1_" + Cp932("保健保安林");
    EXPECT_THAT(ValuesOf(pairs, "BLOCK", 2), ElementsAre(named, "QL_2"));
    EXPECT_THAT(ValuesOf(pairs, "BLOCK", 3), ElementsAre(named, "QL_2"));
    EXPECT_THAT(ValuesOf(pairs, "INSERT", 2), ElementsAre(named, "QL_2"));
    // The mixed group's insert goes on layer 0, the legend's on its layer.
    EXPECT_THAT(ValuesOf(pairs, "INSERT", 8), ElementsAre(Cp932(kLegendLayer), "0"));
    EXPECT_THAT(ValuesOf(pairs, "TEXT", 1), ElementsAre(Cp932("凡例 <A&B>")));
    EXPECT_THAT(ValuesOf(pairs, "ARC", 50), ElementsAre("0"));
    EXPECT_THAT(ValuesOf(pairs, "ARC", 51), ElementsAre("90"));
    EXPECT_THAT(ValuesOf(pairs, "POLYLINE", 6), ElementsAre("DIVIDE"));
    EXPECT_THAT(ValuesOf(pairs, "POLYLINE", 70), ElementsAre("0", "128", "128"));
    // No POINT: the mark is the two lines of its cross, 1 mm on paper
    // (at least; its size is 1 drawing unit), about (30, 1).
    EXPECT_TRUE(ValuesOf(pairs, "POINT", 10).empty());
    EXPECT_THAT(ValuesOf(pairs, "LINE", 10), ElementsAre("0", "-220", "-220", "50", "50", "100"));
    EXPECT_THAT(ValuesOf(pairs, "LINE", 21), ElementsAre("0", "-249", "251", "0", "1", "101"));
    EXPECT_EQ(HeaderValue(pairs, "$PDMODE"), "(missing)");
    // The pens: the legend's lines in colour 1 at 0.25 mm, everything else
    // in colour 7 at 0.13 mm, but a primitive with a colour of its own (the
    // mixed group's pen 3). Vertices go by their polylines.
    EXPECT_THAT(ValuesOf(pairs, "POLYLINE", 62), ElementsAre("7", "1", "1"));
    EXPECT_THAT(ValuesOf(pairs, "POLYLINE", 370), ElementsAre("13", "25", "25"));
    EXPECT_THAT(ValuesOf(pairs, "LINE", 62), ElementsAre("7", "7", "7", "3", "7", "7"));
    EXPECT_THAT(ValuesOf(pairs, "CIRCLE", 370), ElementsAre("13"));
    EXPECT_THAT(ValuesOf(pairs, "TEXT", 370), ElementsAre("13"));
    EXPECT_TRUE(ValuesOf(pairs, "VERTEX", 370).empty());
    EXPECT_THAT(dxf, HasSubstr("999\r\npens by colour: colour 1 0.25 mm (centre and offset "
                               "lines, lineweight 25); colour 7 0.13 mm (patterns, marks and "
                               "the rest, lineweight 13)\r\n"));
    // The text in the IPA font.
    EXPECT_THAT(ValuesOf(pairs, "STYLE", 2), ElementsAre("STANDARD", "KST32B"));
    EXPECT_THAT(ValuesOf(pairs, "STYLE", 3), ElementsAre("IPAGothic.ttf", "IPAGothic.ttf"));
    EXPECT_THAT(ValuesOf(pairs, "TEXT", 7), ElementsAre("KST32B"));
}

TEST(DrawingDxf, ReadsBackInEzdxfWithoutAuditErrors)
{
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "/usr/bin/python3 with ezdxf is not installed";
    }
    LegendDrawing drawing;
    TempDir dir;
    const fs::path file = dir / "legend.dxf";
    WriteFile(file, DrawingToDxf(*drawing.document));

    const auto result = CheckDxf(file, kLegendLayer);
    ASSERT_EQ(result.status, 0) << result.output;
    const auto summary = nlohmann::json::parse(result.output);

    EXPECT_EQ(summary["version"], "AC1009");
    EXPECT_EQ(summary["encoding"], "cp932");
    EXPECT_EQ(summary["ltscale"], 500);
    for (const auto& fix : summary["auditFixes"]) {
        EXPECT_THAT(fix.get<std::string>(), HasSubstr("SEQEND")) << "ezdxf had to fix the file";
    }

    const auto& legend = summary["blocks"]["QL_1_保健保安林"];
    std::vector<std::string> types;
    for (const auto& entity : legend) {
        types.push_back(entity["type"]);
        EXPECT_EQ(entity["layer"], kLegendLayer);
    }
    // Everything of the legend in its block: the mark as the two lines of
    // its cross, each accompanying line as one polyline with its line type
    // along the whole of it.
    EXPECT_THAT(types, ElementsAre("LINE", "POLYLINE", "CIRCLE", "ARC", "LINE", "LINE", "POLYLINE",
                                   "POLYLINE", "TEXT"));
    EXPECT_EQ(legend[0]["start"], nlohmann::json::parse("[0, 0]"));
    EXPECT_EQ(legend[0]["end"], nlohmann::json::parse("[10, 0]"));
    EXPECT_EQ(legend[1]["vertices"], nlohmann::json::parse("[[0, 10], [10, 12], [20, 10]]"));
    EXPECT_EQ(legend[2]["center"], nlohmann::json::parse("[5, 5]"));
    EXPECT_EQ(legend[2]["radius"], 2);
    EXPECT_EQ(legend[3]["center"], nlohmann::json::parse("[20, 0]"));
    EXPECT_EQ(legend[3]["startAngle"], 0);
    EXPECT_EQ(legend[3]["endAngle"], 90);
    EXPECT_EQ(legend[1]["flags"], 0);
    // The cross at (30, 1), 1 mm on paper at 1:500: 250 each way.
    EXPECT_EQ(legend[4]["start"], nlohmann::json::parse("[-220, 251]"));
    EXPECT_EQ(legend[4]["end"], nlohmann::json::parse("[280, -249]"));
    EXPECT_EQ(legend[5]["start"], nlohmann::json::parse("[-220, -249]"));
    EXPECT_EQ(legend[5]["end"], nlohmann::json::parse("[280, 251]"));
    EXPECT_EQ(legend[6]["vertices"], nlohmann::json::parse("[[0, -5], [20, -5], [40, -5]]"));
    EXPECT_EQ(legend[6]["flags"], 128);
    EXPECT_FALSE(legend[6].contains("linetype")); // by layer: continuous
    EXPECT_EQ(legend[7]["linetype"], "DIVIDE");
    EXPECT_EQ(legend[7]["vertices"], nlohmann::json::parse("[[0, -8], [40, -8]]"));
    EXPECT_EQ(legend[7]["flags"], 128);
    EXPECT_EQ(legend[8]["text"], "凡例 <A&B>");
    EXPECT_EQ(legend[8]["position"], nlohmann::json::parse("[0, 20]"));
    // Pens as ezdxf reads them: colour and lineweight by the line's width.
    for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) {
        EXPECT_EQ(legend[i]["color"], 7) << i;
        EXPECT_EQ(legend[i]["lineweight"], 13) << i;
    }
    for (const std::size_t i : {6u, 7u}) {
        EXPECT_EQ(legend[i]["color"], 1) << i;
        EXPECT_EQ(legend[i]["lineweight"], 25) << i;
    }
    ASSERT_EQ(summary["blocks"]["QL_2"].size(), 2u);
    EXPECT_EQ(summary["blocks"]["QL_2"][0]["color"], 3);

    // Nothing of a legend stands beside its insert.
    const auto& model = summary["modelspace"];
    ASSERT_EQ(model.size(), 3u);
    EXPECT_EQ(model[0]["type"], "INSERT");
    EXPECT_EQ(model[0]["name"], "QL_1_保健保安林");
    EXPECT_EQ(model[0]["layer"], kLegendLayer);
    EXPECT_EQ(model[0]["insert"], nlohmann::json::parse("[0, 0]"));
    EXPECT_EQ(model[1]["type"], "LINE");
    EXPECT_EQ(model[1]["layer"], "7");
    EXPECT_EQ(model[2]["name"], "QL_2");
}

// The kind's part of a block's name: CP932 where DXF can hold it, "_" for
// what it cannot, within R12's 31 bytes.
TEST(DrawingDxf, BlockNamesSayTheKindAsFarAsDxfCanHoldIt)
{
    struct Case {
        const char* name;
        const char* kind;
        std::string suffix;
    };
    const std::vector<Case> cases{
        {"kanji", "水源かん養保安林", "_" + Cp932("水源かん養保安林")},
        {"longest shipped", "土砂流出防備保安林", "_" + Cp932("土砂流出防備保安林")},
        {"forbidden and spaces", "a/b c:d", "_a_b_c_d"},
        {"outside CP932", "保😀林", "_" + Cp932("保") + "_" + Cp932("林")},
        {"cut at a character", "一二三四五六七八九十壱弐", "_" + Cp932("一二三四五六七八九十")},
        {"nothing readable", "😀 ?", ""},
        {"none", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlockNameSuffix(c.kind), c.suffix) << c.name;
        EXPECT_LE(std::string("QL_1000000").size() + BlockNameSuffix(c.kind).size(), 31u) << c.name;
    }
}

// A drawing in metres written in millimetres: every coordinate and length
// times 1000 exactly, the unit and the factor in the header; a millimetre
// drawing in metres divided by 1000. Line types and pens stay at paper size.
TEST(DrawingDxf, WritesADrawingInAnotherUnit)
{
    BuiltinHost host;
    auto metres = host.AddDocument("metres", 1, 500, DrawingUnit::Metre);
    auto group = host.NewGroup();
    group->Add(MakeLine(host, 0.1, 0.2, 12.345, -7.5, 0));
    auto circle = host.NewCircle();
    circle->Center() = host::HostPoint(1.5, 2.5);
    circle->SetRadius(0.3);
    group->Add(OnLayer(circle, 0));
    auto mark = host.NewMark();
    mark->Place(0, host::HostPoint(3, 4), 0.2, "");
    group->Add(OnLayer(mark, 0));
    metres->Primitives().Add(group);

    const auto pairs = DxfPairs(DrawingToDxf(*metres, DrawingUnit::Millimetre));
    EXPECT_EQ(HeaderValue(pairs, "$INSUNITS"), "4");
    EXPECT_EQ(HeaderValue(pairs, "$LTSCALE"), "500");
    EXPECT_THAT(ValuesOf(pairs, "LINE", 10), ElementsAre(FormatNumber(0.1 * 1000), "2750", "2750"));
    EXPECT_THAT(ValuesOf(pairs, "LINE", 11),
                ElementsAre(FormatNumber(12.345 * 1000), "3250", "3250"));
    EXPECT_THAT(ValuesOf(pairs, "CIRCLE", 40), ElementsAre(FormatNumber(0.3 * 1000)));
    EXPECT_THAT(DrawingToDxf(*metres, DrawingUnit::Millimetre),
                HasSubstr("999\r\ndrawing units m written in mm (coordinates x 1000), scale "
                          "1:500\r\n"));
    // Without a unit, or in its own, the drawing's.
    EXPECT_EQ(DrawingToDxf(*metres, DrawingUnit::Metre), DrawingToDxf(*metres));
    EXPECT_EQ(HeaderValue(DxfPairs(DrawingToDxf(*metres)), "$INSUNITS"), "6");

    auto millimetres = host.AddDocument("millimetres", 1, 500);
    millimetres->Primitives().Add(MakeLine(host, 1234, 5, 0, 0, 0));
    const std::string inMetres = DrawingToDxf(*millimetres, DrawingUnit::Metre);
    EXPECT_THAT(ValuesOf(DxfPairs(inMetres), "LINE", 10), ElementsAre(FormatNumber(1234 / 1000.0)));
    EXPECT_EQ(HeaderValue(DxfPairs(inMetres), "$INSUNITS"), "6");
    EXPECT_EQ(HeaderValue(DxfPairs(inMetres), "$LTSCALE"), "0.5");
    EXPECT_THAT(inMetres, HasSubstr("drawing units mm written in m (coordinates x 0.001)"));
}

// Layer names that DXF cannot hold as they are.
TEST(DrawingDxf, LayerNamesFallBackToTheNumberWhenUnusable)
{
    struct Case {
        std::int32_t number;
        const char* name; // nullptr: unnamed
        std::string expected;
    };
    // The cases share one drawing because some of them compete: "DUP" loses to "dup", and the name
    // "5" on layer 9 loses to the number of unnamed layer 5. Taking a case out can change what
    // another one gets.
    const std::vector<Case> cases{
        {300, kLegendLayer, Cp932(kLegendLayer)},
        {2, "a/b:c", "a_b_c"}, // forbidden characters replaced
        {3, "😀", "3"},         // not in CP932
        {4, "dup", "dup"},
        {6, "DUP", "6"}, // DXF names ignore case
        {8, "   ", "8"}, // nothing left
        {5, nullptr, "5"},
        {9, "5", "9"}, // taken by layer 5's number
        {0, nullptr, "0"},
    };
    BuiltinHost host;
    auto document = host.AddDocument("layers");
    auto group = host.NewGroup();
    for (const Case& c : cases) {
        if (c.name != nullptr) {
            document->Layers().SetLayerName(c.number, c.name, 0);
        }
        // The lines go into one group in the order of the cases, so the LINE entities of the block
        // can be matched to the cases by index.
        group->Add(MakeLine(host, 0, 0, 1, c.number, c.number));
    }
    document->Primitives().Add(group);

    const auto pairs = DxfPairs(DrawingToDxf(*document));
    const auto layers = ValuesOf(pairs, "LINE", 8);
    ASSERT_EQ(layers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(layers[i], cases[i].expected) << "layer " << cases[i].number;
        // A layer that an entity uses must also be declared in the table, under the same spelling.
        EXPECT_THAT(ValuesOf(pairs, "LAYER", 2), ::testing::Contains(cases[i].expected));
    }
}

TEST(DrawingDxf, TextKeepsCharactersOutsideCp932AndLineBreaksAsEscapes)
{
    BuiltinHost host;
    auto document = host.AddDocument("text");
    document->Primitives().Add(MakeText(host, 0, 0, "a\nb😀保", 0));
    const auto pairs = DxfPairs(DrawingToDxf(*document));
    // One character of each kind: the line break becomes ^J, the emoji its code point as \U+1F600,
    // and the last character is in CP932 and is written as its bytes.
    EXPECT_THAT(ValuesOf(pairs, "TEXT", 1), ElementsAre("a^Jb\\U+1F600" + Cp932("保")));
}

// Drawings with nothing in them, or with shapes that draw nothing, still
// make files that read back: an empty drawing; an empty group, a polyline
// never built, one of a single vertex, an arc whose ends meet (a full turn).
TEST(DrawingDxf, EmptyAndDegenerateDrawingsStillReadBack)
{
    BuiltinHost host;
    auto empty = host.AddDocument("empty");
    auto degenerate = host.AddDocument("degenerate");
    auto group = host.NewGroup();
    group->Add(host.NewPolyline());
    auto single = host.NewPolyline();
    single->Build(0, host::HostPointList({{1, 1}}));
    group->Add(single);
    auto arc = host.NewArc();
    // Equal ends leave no angle between them, so the arc stands for a full turn and not for an arc
    // of zero length.
    arc->StartPoint() = arc->EndPoint() = host::HostPoint(1, 0);
    arc->SetRadius(1);
    group->Add(arc);
    // With the group added next this makes two groups, hence the two blocks expected below even
    // though one of them is empty.
    degenerate->Primitives().Add(host.NewGroup());
    degenerate->Primitives().Add(group);

    TempDir dir;
    for (const auto& document : {empty, degenerate}) {
        const std::string dxf = DrawingToDxf(*document);
        const auto pairs = DxfPairs(dxf);
        EXPECT_EQ(pairs.back(), (std::pair<int, std::string>(0, "EOF")));
        EXPECT_EQ(ValuesOf(pairs, "BLOCK", 2).size(), document == empty ? 0u : 2u);
        // Tested inside the loop, not as a skip, so the checks on the structure above still run
        // and count where ezdxf is absent.
        if (HaveEzdxf()) {
            const fs::path file = dir / (document->Name() + ".dxf");
            WriteFile(file, dxf);
            const auto result = CheckDxf(file);
            EXPECT_EQ(result.status, 0) << document->Name() << ": " << result.output;
        }
    }
}

TEST(DrawingExport, NonFiniteCoordinatesAreRefused)
{
    BuiltinHost host;
    auto document = host.AddDocument("broken");
    auto group = host.NewGroup();
    // A single bad coordinate inside a group is enough: both writers must throw and not put "nan"
    // into a file.
    group->Add(MakeLine(host, 0, 0, std::numeric_limits<double>::quiet_NaN(), 1, 0));
    document->Primitives().Add(group);
    EXPECT_THROW(DrawingToDxf(*document), std::runtime_error);
    EXPECT_THROW(DrawingToSvg(*document), std::runtime_error);
}

// ---- the drawing's unit in every output --------------------------------------

struct UnitOutput {
    const char* name;
    DrawingUnit unit;
    std::int32_t denominator; // of a scale 1:N
    const char* insunits;     // $INSUNITS
    // Follows from scale and unit. At 1:25000 a paper millimetre is 25000 mm, so 25 when the unit
    // is metres; at 1:1 in feet it is 1/304.8.
    double ltscale;           // drawing units per paper millimetre
    // Each side is divided by `ltscale` and gets 10 mm of margin at both ends. In metres at
    // 1:25000 that is 100 / 25 + 20 = 24 by 50 / 25 + 20 = 22.
    const char* svgSize;      // width and height of a 100 x 50 drawing
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of raw bytes.
void PrintTo(const UnitOutput& row, std::ostream* out)
{
    *out << row.name;
}

class OutputsCarryTheUnit : public ::testing::TestWithParam<UnitOutput> {
protected:
    // A 100 x 50 line at the row's scale and unit.
    std::shared_ptr<BuiltinDocument> Drawing()
    {
        const auto& row = GetParam();
        auto document = host_.AddDocument("units", 1, row.denominator, row.unit);
        document->Primitives().Add(MakeLine(host_, 0, 0, 100, 50, 0, 4));
        return document;
    }
    // A member, not a local of Drawing(), so the host is still there while the test uses the
    // document.
    BuiltinHost host_;
};

TEST_P(OutputsCarryTheUnit, DxfHeaderAndSvgPaperSize)
{
    const auto& row = GetParam();
    const auto document = Drawing();
    const std::string dxf = DrawingToDxf(*document);
    const auto pairs = DxfPairs(dxf);
    EXPECT_EQ(HeaderValue(pairs, "$INSUNITS"), row.insunits);
    // Compared as a number, since 1/304.8 has no short decimal form. The file must carry enough
    // digits to give back practically the same double.
    EXPECT_DOUBLE_EQ(std::stod(HeaderValue(pairs, "$LTSCALE")), row.ltscale);
    // The comment says it to a person, after the version that readers
    // look for first.
    EXPECT_THAT(dxf, HasSubstr("999\r\ndrawing units " + std::string(UnitName(row.unit)) +
                               ", scale 1:" + std::to_string(row.denominator) + "\r\n"));
    // Compares the positions of the first occurrences, so the version variable has to come before
    // any comment.
    EXPECT_LT(dxf.find("$ACADVER"), dxf.find("999\r\n"));

    // The SVG's paper size is the drawing's at its scale in paper
    // millimetres, with a margin of 10 mm all round.
    EXPECT_THAT(DrawingToSvg(*document), HasSubstr(row.svgSize));

    // Comes after the checks that need no Python, so those have run even where the test is
    // reported as skipped.
    if (!HaveEzdxf()) {
        GTEST_SKIP() << "/usr/bin/python3 with ezdxf is not installed";
    }
    TempDir dir;
    const fs::path file = dir / "units.dxf";
    WriteFile(file, dxf);
    const auto result = CheckDxf(file);
    ASSERT_EQ(result.status, 0) << result.output;
    const auto summary = nlohmann::json::parse(result.output);
    EXPECT_EQ(summary["version"], "AC1009");
    // The reader returns the unit as a number, while the row keeps the text expected in the file.
    EXPECT_EQ(summary["insunits"], std::stoi(row.insunits));
    EXPECT_DOUBLE_EQ(summary["ltscale"].get<double>(), row.ltscale);
}

INSTANTIATE_TEST_SUITE_P(
    Units, OutputsCarryTheUnit,
    ::testing::Values(UnitOutput{"Millimetres", DrawingUnit::Millimetre, 500, "4", 500.0,
                                 "width=\"20.2mm\" height=\"20.1mm\""},
                      UnitOutput{"Metres", DrawingUnit::Metre, 25000, "6", 25.0,
                                 "width=\"24mm\" height=\"22mm\""},
                      UnitOutput{"Feet", DrawingUnit::Foot, 1, "2", 1.0 / 304.8,
                                 "width=\"30500mm\" height=\"15260mm\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- SVG -------------------------------------------------------------------

// The picture at the drawing's scale: its size in millimetres, margins of
// 10 mm, line widths and dashes in paper millimetres whatever the drawing's
// size, y turned up.
TEST(DrawingSvg, IsDrawnAtTheDrawingsScale)
{
    struct Case {
        std::int32_t numerator;
        std::int32_t denominator;
        std::string viewBox;
        std::string size;
        std::string thin;
        std::string dashes;
    };
    // The view box at 1:1, traced: y from 0 to 50 is turned to -50 to 0, so with a margin of 10
    // the box starts at (-10, -60) and measures 100 + 20 by 50 + 20.
    const Case cases[] = {
        {1, 1, "viewBox=\"-10 -60 120 70\"", "width=\"120mm\" height=\"70mm\"",
         "stroke-width=\"0.13\"", "stroke-dasharray=\"6 2\""},
        {1, 500, "viewBox=\"-5000 -5050 10100 10050\"", "width=\"20.2mm\" height=\"20.1mm\"",
         "stroke-width=\"65\"", "stroke-dasharray=\"3000 1000\""},
    };
    for (const Case& c : cases) {
        BuiltinHost host;
        auto document = host.AddDocument("box", c.numerator, c.denominator);
        document->Primitives().Add(MakeLine(host, 0, 0, 100, 50, 0));
        auto dashed = MakeLine(host, 0, 0, 100, 0, 0);
        // Style 1 is the dashed line type. The plain line above has none, so the dash pattern
        // found below comes from this line.
        dashed->SetStyle2(1);
        document->Primitives().Add(dashed);
        const std::string svg = DrawingToSvg(*document);
        SCOPED_TRACE(std::to_string(c.numerator) + ":" + std::to_string(c.denominator));
        EXPECT_THAT(svg, HasSubstr(c.viewBox));
        EXPECT_THAT(svg, HasSubstr(c.size));
        // Drawing coordinates are written unscaled at both scales; only y changes sign, because it
        // grows downwards in SVG.
        EXPECT_THAT(svg, HasSubstr("x1=\"0\" y1=\"0\" x2=\"100\" y2=\"-50\""));
        EXPECT_THAT(svg, HasSubstr(c.thin));
        EXPECT_THAT(svg, HasSubstr(c.dashes));
    }
}

TEST(DrawingSvg, LegendIsWellFormedWithOneGroupPerLegendLine)
{
    LegendDrawing drawing;
    const std::string svg = DrawingToSvg(*drawing.document);
    EXPECT_THAT(svg, HasSubstr("凡例 &lt;A&amp;B&gt;</text>"));
    EXPECT_THAT(svg, HasSubstr("points=\"0,-10 10,-12 20,-10\""));
    // The quarter arc from angle 0 to 90, counter-clockwise on screen.
    EXPECT_THAT(svg, HasSubstr("d=\"M22 0 A2 2 0 0 0 20 -2\""));

    // The parser is in Python's standard library, so unlike the DXF tests this one needs no ezdxf.
    if (!fs::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    }
    TempDir dir;
    WriteFile(dir / "legend.svg", svg);
    // The script finds the groups inside the outer group and prints the layer, the operation and
    // the number of direct children of each, plus the first text. ElementTree puts the namespace
    // in front of element names, hence `ns`. If the file isn't well-formed the script fails, and
    // the status check below catches it.
    const auto result = RunShell(
        "/usr/bin/python3 -c '"
        "import json, sys, xml.etree.ElementTree as ET\n"
        "ns = \"{http://www.w3.org/2000/svg}\"\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "groups = root.findall(ns + \"g/\" + ns + \"g\")\n"
        "print(json.dumps({\"groups\": [[g.get(\"data-layer\"), g.get(\"data-operation\"), "
        "len(g)] for g in groups], \"text\": root.find(\".//\" + ns + \"text\").text}, "
        "ensure_ascii=False))' " +
        (dir / "legend.svg").string());
    ASSERT_EQ(result.status, 0) << result.output;
    const auto summary = nlohmann::json::parse(result.output);
    EXPECT_EQ(summary["text"], "凡例 <A&B>");
    // The loose line was added under "other" and is missing from the list, so a primitive on its
    // own gets no inner group. The mixed group has no single layer and shows null.
    EXPECT_EQ(summary["groups"],
              nlohmann::json::parse(R"([["保安林凡例", "Quillane", 8], [null, "Quillane", 2]])"));
}

// Control characters, broken and overlong UTF-8 would make the file
// unreadable to any XML parser.
TEST(DrawingSvg, TextThatXmlCannotHoldIsReplaced)
{
    BuiltinHost host;
    auto document = host.AddDocument("a & \"b\"");
    // Four bytes XML can't take: a control character, a stray 0xFF, and the overlong pair 0xC0
    // 0xAF. Each byte is replaced by one U+FFFD, written as EF BF BD, so the pair gives two. The
    // apostrophe is legal and only escaped.
    document->Primitives().Add(MakeText(host, 0, 0, "x\x01y\xff'\xC0\xAF", 0));
    const std::string svg = DrawingToSvg(*document);
    EXPECT_THAT(svg, HasSubstr("<title>a &amp; &quot;b&quot;</title>"));
    EXPECT_THAT(svg, HasSubstr(">x\xEF\xBF\xBDy\xEF\xBF\xBD&apos;\xEF\xBF\xBD\xEF\xBF\xBD</text>"));
}

// ---- Output by extension ---------------------------------------------------

TEST(WriteDrawing, FormatFollowsTheExtension)
{
    struct Case {
        std::string file;
        std::string starts;
    };
    const std::vector<Case> cases{
        {"out.json", "{"},
        {"out.dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n"},
        {"OUT.DXF", "  0\r\nSECTION\r\n"},
        {"out.svg", "<?xml"},
    };
    LegendDrawing drawing;
    TempDir dir;
    for (const Case& c : cases) {
        WriteDrawing(drawing.host, (dir / c.file).string());
        const std::string written = ReadFile(dir / c.file);
        // Only the start of the file is compared, which is enough to tell the formats apart. The
        // upper-case name checks that the case of the extension doesn't matter.
        EXPECT_EQ(written.substr(0, c.starts.size()), c.starts) << c.file;
    }
    const auto json = nlohmann::json::parse(ReadFile(dir / "out.json"));
    EXPECT_EQ(json["format"], "quillane-drawing");
    EXPECT_EQ(json["documents"].size(), 1u);
    // The file must be the writer's text byte for byte, without any translation of line ends.
    EXPECT_EQ(ReadFile(dir / "out.dxf"), DrawingToDxf(*drawing.document));
}

TEST(OutputFormats, OneListChoosesTheFormatAndNamesTheChoices)
{
    struct Case {
        std::string path;
        std::optional<OutputFormat> format;
    };
    // Only the last extension of the file name counts: the ".svg" of a folder is ignored,
    // "a.json.bak" is no JSON, and a name that ends in a dot has no format.
    const Case cases[] = {
        {"a.json", OutputFormat::Json},
        {"dir.svg/a.DXF", OutputFormat::Dxf},
        {"a.Svg", OutputFormat::Svg},
        {"a.json.bak", std::nullopt},
        {"a", std::nullopt},
        {"a.", std::nullopt},
        {"a.PDF", OutputFormat::Pdf},
        {"a.gpkg", OutputFormat::GeoPackage},
        {"a.shp", OutputFormat::Shapefile},
        {"a.GeoJSON", OutputFormat::GeoJson},
        {"a.ps", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOfPath(c.path), c.format) << c.path;
    }
    for (const auto& info : OutputFormats()) {
        // The extension in the list includes its dot. Looking it up must lead back to the same
        // entry, so two formats can't share an extension.
        EXPECT_EQ(FormatOfPath("x" + std::string(info.extension)), info.format) << info.name;
        // Compares addresses: FormatInfo has to return the entry in the list itself, not a copy.
        // The loop variable must stay a reference for this to hold.
        EXPECT_EQ(&FormatInfo(info.format), &info);
        // Exactly one writer: of every drawing, of one drawing's bytes, or
        // of one drawing's file.
        EXPECT_EQ((info.writeDrawings != nullptr) + (info.writeDrawing != nullptr) +
                      (info.writeFile != nullptr),
                  1)
            << info.name;
    }
    // The first separator goes between the entries and the second before the last one. With `true`
    // as third argument the list comes without .json.
    EXPECT_EQ(FormatExtensions(", ", " or "), ".json, .dxf, .svg, .pdf, .gpkg, .shp or .geojson");
    EXPECT_EQ(FormatExtensions(" と ", " と ", true),
              ".dxf と .svg と .pdf と .gpkg と .shp と .geojson");
}

TEST(OutputFormats, EveryFormatWritesTheBytesOfItsOwnWriter)
{
    LegendDrawing drawing;
    auto second = drawing.host.AddDocument("second");
    second->Primitives().Add(MakeLine(drawing.host, 0, 0, 1, 1, 12));
    // The legend drawing comes first. JSON takes in both, while DXF, which holds one drawing, must
    // ignore the second.
    const Drawings both{drawing.document, second};
    EXPECT_EQ(DrawingBytes(OutputFormat::Json, both), DrawingToJson(both));
    // A format of one drawing writes the first it is given.
    EXPECT_EQ(DrawingBytes(OutputFormat::Dxf, both), DrawingToDxf(*drawing.document));
    EXPECT_EQ(DrawingBytes(OutputFormat::Svg, {second}), DrawingToSvg(*second));
    // With no drawing to take, a format of one drawing has nothing to write and throws instead of
    // returning empty bytes.
    EXPECT_THROW(DrawingBytes(OutputFormat::Svg, {}), std::runtime_error);
}

TEST(OutputFormats, MissingFolderIsNamedBeforeAnythingIsWritten)
{
    TempDir dir;
    // An ordinary file used as a folder below. Its path exists, but nothing can be written under
    // it, so it has to be reported like a missing folder.
    WriteFile(dir / "file", "");
    // A bare name lies in the current folder, so there is no folder to miss.
    EXPECT_EQ(MissingFolderOf("bare.json"), std::nullopt);
    EXPECT_EQ(MissingFolderOf((dir / "a.json").string()), std::nullopt);
    EXPECT_EQ(MissingFolderOf((dir / "no" / "a.json").string()), (dir / "no").string());
    EXPECT_EQ(MissingFolderOf((dir / "file" / "a.json").string()), (dir / "file").string());
}

TEST(WriteDrawing, DashWritesJsonToStandardOutput)
{
    LegendDrawing drawing;
    ::testing::internal::CaptureStdout();
    // "-" isn't looked up as a path, so its missing extension is no error and the format is JSON.
    WriteDrawing(drawing.host, "-");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nlohmann::json::parse(out)["format"], "quillane-drawing");
}

TEST(WriteDrawing, DxfAndSvgAreOfTheActiveDrawing)
{
    LegendDrawing drawing;
    auto second = drawing.host.AddDocument("second");
    second->Layers().SetLayerName(12, "second layer", 0);
    second->Primitives().Add(MakeLine(drawing.host, 0, 0, 1, 1, 12));
    // Adding a drawing makes it the active one, so the first has to be made active again before it
    // can be written.
    drawing.host.SetActiveDocument(drawing.document);
    TempDir dir;
    WriteDrawing(drawing.host, (dir / "a.dxf").string());
    // The legend's layer name belongs to the first drawing and "second layer" to the other, so
    // each file shows which drawing it was made from.
    EXPECT_THAT(ReadFile(dir / "a.dxf"), HasSubstr(Cp932(kLegendLayer)));

    drawing.host.SetActiveDocument(second);
    WriteDrawing(drawing.host, (dir / "b.svg").string());
    EXPECT_THAT(ReadFile(dir / "b.svg"), HasSubstr("second layer"));
}

TEST(WriteDrawing, FailuresLeaveNoFileOrTheOldOne)
{
    TempDir dir;
    LegendDrawing drawing;

    // Caught by hand because the message is checked as well: it has to quote the extension that
    // was refused.
    try {
        WriteDrawing(drawing.host, (dir / "out.txt").string());
        ADD_FAILURE() << "no error for .txt";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), HasSubstr("\".txt\""));
    }
    EXPECT_THROW(WriteDrawing(drawing.host, (dir / "noextension").string()), std::invalid_argument);
    // The extension is fine here and the folder is missing, which is a runtime_error, whereas a
    // bad extension is an invalid_argument.
    EXPECT_THROW(WriteDrawing(drawing.host, (dir / "missing" / "out.dxf").string()),
                 std::runtime_error);
    // Lists the whole folder, so a temporary file left behind would be noticed too.
    EXPECT_TRUE(dir.Names().empty());

    // A drawing that cannot be written leaves the file as it was.
    WriteFile(dir / "old.dxf", "old");
    auto broken = drawing.host.NewGroup();
    // The infinite coordinate makes the DXF writer throw. The old content survives only if the
    // text is complete before the target file is touched.
    broken->Add(MakeLine(drawing.host, 0, 0, INFINITY, 0, 0));
    drawing.document->Primitives().Add(broken);
    EXPECT_THROW(WriteDrawing(drawing.host, (dir / "old.dxf").string()), std::runtime_error);
    EXPECT_EQ(ReadFile(dir / "old.dxf"), "old");
    EXPECT_THAT(dir.Names(), ElementsAre("old.dxf"));

    // A host without any drawing has no active one to write. The error must come before the file
    // is created, so the folder still holds just the old file.
    BuiltinHost empty;
    EXPECT_THROW(WriteDrawing(empty, (dir / "none.svg").string()), std::runtime_error);
    EXPECT_THAT(dir.Names(), ElementsAre("old.dxf"));
}

} // namespace
} // namespace quillane::cad
