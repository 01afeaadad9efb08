// Drawings as JSON: what is written, reading it back, and faulty input.
#include "cad/drawing/DrawingJson.h"
#include "cad/curves/CurveBuilder.h"
#include "cad/output/DrawingOutput.h"
#include "cad/primitives/Primitives.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace quillane::cad {
namespace {

using nlohmann::json;

// One drawing with every kind of primitive, a nested group, named layers and
// a second, empty drawing.
void FillHost(BuiltinHost& host)
{
    // Three tests read this drawing by position, so the order of the calls below counts. The scale
    // of 1 to 500 and the name come back as "scale": [1, 500] and "name" on documents[0].
    const auto doc = host.AddDocument("保安林凡例図面", 1, 500);
    // Layer 300 is named before layer 2 on purpose: the file is expected to list layers by number,
    // 2 and then 300, whatever order they were named in.
    doc->Layers().SetLayerName(300, "保安林凡例", 0);
    doc->Layers().SetLayerName(2, "base", 0);
    // The current layer is written as the document's "currentLayer". It does not reach the
    // primitives made below: the mark, which sets no layer, is expected with "layer": 0, not 2.
    doc->CurrentAttributes().SetCurrentLayer(2);

    auto line = host.NewLine();
    line->StartPoint() = {10, 0.5};
    // Two values that show up careless number formatting: the first needs fifteen digits and no
    // more, the second is written with an exponent, and both must come back as exactly the same
    // double.
    line->EndPoint() = {390.244647954925, -1e-7};
    line->SetLayer(300);
    line->SetStyle1(1);
    line->SetStyle2(4);
    auto circle = host.NewCircle();
    circle->Center() = {1, 2};
    circle->SetRadius(0.25);
    // Zeros of either sign, which read back the same.
    auto arc = host.NewArc();
    arc->Center() = {-0.0, 0};
    arc->StartPoint() = {1, -0.0};
    arc->EndPoint() = {-0.0, 1};
    arc->SetRadius(1);
    auto mark = host.NewMark();
    mark->Place(0, {3, 4}, 2, "");
    auto polyline = host.NewPolyline();
    // Build takes a curve type and three picks. What the drawing then holds, and the file lists,
    // are the points of the built curve, so their number is compared with BuildCurve for the same
    // input and not with 3.
    polyline->Build(2, host::HostPointList({{0, 0}, {5, 5}, {10, 0}}));
    auto text = host.NewText();
    text->Position() = {-3, 7};
    text->SetHeight(2.5);
    text->SetText("凡例 \"A\"\n");

    // The order of the Add calls fixes the indexes used by the tests: in the legend the line is
    // member 0, this inner group 1, an empty group 2 and the mark 3; within the inner group the
    // circle is 0 and the arc 1.
    auto inner = host.NewGroup();
    inner->Add(circle);
    inner->Add(arc);
    auto legend = host.NewGroup();
    legend->Add(line);
    legend->Add(inner);
    legend->Add(host.NewGroup());
    legend->Add(mark);
    legend->SetName("水源かん養保安林");
    // The source records the picks and settings a legend was made from, separately from its
    // members. The values differ from one another where they can, so that two fields swapped in
    // writing or reading would show.
    auto source = std::make_shared<host::LegendSource>();
    source->kind = "水源かん養保安林";
    source->points = host::HostPointList({{0, 0}, {2.5, -0.1}, {10, 1e-7}});
    source->curve = 1;
    source->mag = 150;
    source->dir = 1;
    legend->SetSource(source);

    // An operation name applies to primitives added after it is set. The legend therefore carries
    // "Quillane", while the polyline and the text, added after the second call, both carry
    // "other".
    doc->Primitives().SetOperationName("Quillane");
    doc->Primitives().Add(legend);
    doc->Primitives().SetOperationName("other");
    doc->Primitives().Add(polyline);
    doc->Primitives().Add(text);

    // The document added last becomes the active one, so a caller that asks for ActiveDocument()
    // after FillHost gets this empty drawing, which is documents[1] in the file.
    host.AddDocument("empty");
}

// Checks the layout twice over: most values on the parsed JSON, where spacing and key order do not
// matter, and the few that parsing would hide (key order, the spelling of numbers) by searching
// the raw text.
TEST(DrawingJson, WritesTheDocumentedLayout)
{
    BuiltinHost host;
    FillHost(host);
    const std::string text = DrawingToJson(host);
    const json j = json::parse(text);

    EXPECT_EQ(j["format"], "quillane-drawing");
    EXPECT_EQ(j["version"], 1);
    // The sizes are asserted, not just expected, because the const operator[] used below has no
    // defined result for an index past the end.
    ASSERT_EQ(j["documents"].size(), 2u);
    const auto& doc = j["documents"][0];
    EXPECT_EQ(doc["name"], "保安林凡例図面");
    EXPECT_EQ(doc["scale"], json::parse("[1, 500]"));
    EXPECT_EQ(doc["currentLayer"], 2);
    EXPECT_EQ(doc["layers"], json::parse(R"([{"number": 2, "name": "base"},
                                              {"number": 300, "name": "保安林凡例"}])"));
    ASSERT_EQ(doc["primitives"].size(), 3u);
    const auto& legend = doc["primitives"][0];
    EXPECT_EQ(legend["operation"], "Quillane");
    EXPECT_EQ(legend["type"], "group");
    // A group has no layer of its own in the file; layers and styles are written on its members.
    EXPECT_FALSE(legend.contains("layer"));
    // What made the legend line, on the group's own line before its members.
    EXPECT_EQ(legend["legend"], json::parse(R"({"kind": "水源かん養保安林",
        "points": [[0, 0], [2.5, -0.1], [10, 1e-07]], "curve": 1, "mag": 150, "dir": 1})"));
    // This is searched in the text because json keeps the keys of an object sorted, so a parsed
    // legend no longer tells whether "legend" came before "members".
    EXPECT_NE(text.find(R"("name": "水源かん養保安林", "legend": {"kind": "水源かん養保安林", )"
                        R"("points": [[0, 0], [2.5, -0.1], [10, 1e-07]], "curve": 1, "mag": 150, )"
                        R"("dir": 1}, "members": [)"),
              std::string::npos);
    EXPECT_FALSE(doc["primitives"][1].contains("legend"));
    // Comparing the whole object also catches a key too many. Numbers compare by value here, so 10
    // would equal 10.0; the text searches at the end of the test settle how they are spelt.
    EXPECT_EQ(legend["members"][0], json::parse(R"({"type": "line", "layer": 300, "style1": 1,
        "style2": 4, "start": [10, 0.5], "end": [390.244647954925, -1e-07]})"));
    // Only a primitive that stands directly in the document has an operation; members of a group
    // go without, and the reader asks for the key at the top level only.
    EXPECT_FALSE(legend["members"][0].contains("operation"));
    EXPECT_EQ(legend["members"][1]["members"][1]["type"], "arc");
    // An empty group still writes its "members", as an empty array, and so does an empty document
    // its "primitives".
    EXPECT_EQ(legend["members"][2]["members"], json::array());
    EXPECT_EQ(legend["members"][3], json::parse(R"({"type": "mark", "layer": 0, "style1": 0,
        "style2": 0, "position": [3, 4], "size": 2})"));
    EXPECT_EQ(doc["primitives"][1]["operation"], "other");
    EXPECT_EQ(doc["primitives"][1]["curveType"], 2);
    EXPECT_EQ(doc["primitives"][1]["points"].size(),
              static_cast<std::size_t>(
                  BuildCurve(2, host::HostPointList({{0, 0}, {5, 5}, {10, 0}})).Count()));
    EXPECT_EQ(doc["primitives"][2]["text"], "凡例 \"A\"\n");
    EXPECT_EQ(j["documents"][1]["primitives"], json::array());

    // Shortest round-trip numbers: integral values without ".0", and the
    // shortest digits where a plain dump would give more.
    EXPECT_NE(text.find("\"start\": [10, 0.5]"), std::string::npos);
    // The comma belongs to the search: it marks the end of the digits, so a longer spelling of the
    // same double, with further digits after the 5, would not match.
    EXPECT_NE(text.find("390.244647954925,"), std::string::npos);
    EXPECT_EQ(text.find(".0,"), std::string::npos);
    EXPECT_EQ(text.find(".0]"), std::string::npos);
}

// Writing, loading and writing again must give the same text, byte for byte. The direct checks
// after it look at the loaded objects themselves, since a value lost in both directions would
// leave the two texts equal.
TEST(DrawingJson, ReadsBackWhatItWrote)
{
    BuiltinHost host;
    FillHost(host);
    const std::string written = DrawingToJson(host);

    BuiltinHost loaded;
    const auto opened = LoadDrawingJson(loaded, written);
    ASSERT_EQ(opened.size(), 2u);
    // Documents are opened in file order and the last one ends up active, here the empty drawing.
    EXPECT_EQ(loaded.ActiveDocument(), opened[1]);
    EXPECT_EQ(DrawingToJson(loaded), written);

    const auto& doc = *opened[0];
    EXPECT_EQ(doc.Scale().ScaleDenominator(), 500);
    EXPECT_EQ(doc.Layers().QueryLayer(300), 0);
    EXPECT_EQ(doc.Primitives().OperationName(1), "other");
    // The casts are unchecked and rest on FillHost: item 0 is the legend group and its member 0
    // the line. A change to the order there must be followed here.
    const auto& line = static_cast<const host::HostLine&>(
        *static_cast<const host::HostGroup&>(*doc.Primitives().Item(0)).Item(0));
    // Compared exactly and not within a tolerance, because the shortest round-trip digits name one
    // double only: reading 390.244647954925 must give back the very bits that were written.
    EXPECT_EQ(line.EndPoint().X(), 390.244647954925);
    EXPECT_EQ(line.EndPoint().Y(), -1e-7);
    const auto source = static_cast<const host::HostGroup&>(*doc.Primitives().Item(0)).Source();
    // Asserted, since the source is dereferenced from here on and a legend without one returns
    // null.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind, "水源かん養保安林");
    EXPECT_EQ(source->points, host::HostPointList({{0, 0}, {2.5, -0.1}, {10, 1e-7}}));
    EXPECT_EQ(source->curve, 1);
    EXPECT_EQ(source->mag, 150);
    EXPECT_EQ(source->dir, 1);
    // A copy of the legend keeps it.
    const auto copy =
        std::static_pointer_cast<host::HostGroup>(doc.Primitives().Item(0)->CopyPrimitive());
    // The two sources are compared by value, so the test holds whether a copied group shares its
    // source or has its own.
    EXPECT_EQ(*copy->Source(), *source);
}

// A legend drawn along a GIS feature keeps where it came from in the file
// (for the GIS layers of the saved drawing); a legend without it, as every
// earlier drawing has, reads back without.
TEST(DrawingJson, ALegendsOriginReadsBack)
{
    BuiltinHost host;
    FillHost(host);
    // The active document is the empty one added last by FillHost. The new group therefore becomes
    // its only primitive and is found under documents[1], while the legend in documents[0] stays
    // without an origin.
    auto& primitives = host.ActiveDocument()->Primitives();
    auto along = host.NewGroup();
    along->Add(host.NewLine());
    along->SetOrigin(std::make_shared<const host::LegendOrigin>(
        host::LegendOrigin{"区域/森林.gpkg", "forest", "1,2", "12"}));
    primitives.Add(along);
    const std::string written = DrawingToJson(host);
    // Held by value: the parsed document is a temporary that ends with this statement, and a
    // reference into it would dangle.
    const auto doc = json::parse(written)["documents"][1]["primitives"];
    EXPECT_EQ(doc.back()["origin"],
              json::parse(R"({"file": "区域/森林.gpkg", "layer": "forest", "features": "1,2",
                              "value": "12"})"));

    BuiltinHost loaded;
    const auto opened = LoadDrawingJson(loaded, written);
    EXPECT_EQ(DrawingToJson(loaded), written);
    const auto& items = opened[1]->Primitives();
    // Item counts from 0, so Count() - 1 is the last primitive, the one added above. The pointer
    // refers to data the loaded group keeps, which lives as long as the loaded host does here.
    const auto* origin =
        static_cast<const host::HostGroup&>(*items.Item(items.Count() - 1)).Origin();
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->file, "区域/森林.gpkg");
    EXPECT_EQ(origin->features, "1,2");
    EXPECT_EQ(origin->value, "12");
    // A legend written without an origin must come back with null, not with an origin of empty
    // strings.
    EXPECT_EQ(static_cast<const host::HostGroup&>(*opened[0]->Primitives().Item(0)).Origin(),
              nullptr);
}

// The unit is written as "m" or "ft" and left out for millimetres, so a drawing without "units"
// reads as one in millimetres.
TEST(DrawingJson, UnitsReadBackAndMillimetresStayUnsaid)
{
    BuiltinHost host;
    host.AddDocument("metres", 1, 25000, DrawingUnit::Metre);
    host.AddDocument("feet", 1, 1200, DrawingUnit::Foot);
    host.AddDocument("millimetres", 1, 500);
    const std::string written = DrawingToJson(host);
    const json j = json::parse(written);
    EXPECT_EQ(j["documents"][0]["units"], "m");
    EXPECT_EQ(j["documents"][0]["scale"], json::parse("[1, 25000]"));
    EXPECT_EQ(j["documents"][1]["units"], "ft");
    EXPECT_FALSE(j["documents"][2].contains("units"));

    BuiltinHost loaded;
    const auto opened = LoadDrawingJson(loaded, written);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0]->Units(), DrawingUnit::Metre);
    // The file states the scale in the drawing's unit, 1 to 25000 in metres, but the document
    // holds it for millimetres: 1000 to 25000, reduced to 1 to 25. The last check of the test
    // shows that the writer turns this back into [1, 25000].
    EXPECT_EQ(opened[0]->Scale().ScaleDenominator(), 25);
    EXPECT_EQ(opened[1]->Units(), DrawingUnit::Foot);
    EXPECT_EQ(opened[2]->Units(), DrawingUnit::Millimetre);
    EXPECT_EQ(DrawingToJson(loaded), written);
}

// JSON has no spelling for infinity and its strings must be valid Unicode, so the writer throws
// rather than leave out or replace such a value.
TEST(DrawingJson, RefusesWhatJsonCannotCarry)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    auto circle = host.NewCircle();
    circle->SetRadius(std::numeric_limits<double>::infinity());
    // A sound line goes first so that the circle is primitive 1; this shows that the message
    // counts from 0 and names the primitive at fault, not simply the first.
    doc->Primitives().Add(host.NewLine());
    doc->Primitives().Add(circle);
    try {
        DrawingToJson(host);
        // FAIL ends the test by returning, not by throwing, so it cannot be mistaken for the
        // expected exception in the catch below.
        FAIL() << "an infinite radius was written";
    } catch (const std::runtime_error& e) {
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(), "drawing \"d\", primitive 1, holds a value that is not a finite "
                               "number");
    }

    BuiltinHost other;
    // The bytes ff and fe occur nowhere in UTF-8. A document's name is checked like the other
    // texts, even when the document holds no primitives.
    other.AddDocument("\xff\xfe");
    EXPECT_THROW(DrawingToJson(other), std::runtime_error);
}

// The lines of an accompanying line meet end to end: each point is written
// as it is (a zero as 0 whatever its sign, as JSON's readers read it), and
// a point that is not finite is refused also right after one that was
// written.
TEST(DrawingJson, LinesThatMeetEndToEnd)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    auto legend = host.NewGroup();
    // Adds to the group through a reference, so it can also be used after the group has gone into
    // the document; the second half of the test relies on this.
    const auto addLine = [&](host::HostPoint start, host::HostPoint end) {
        auto line = host.NewLine();
        line->StartPoint() = start;
        line->EndPoint() = end;
        legend->Add(line);
    };
    // Each line starts where the one before ended. The shared point is spelt once with -0.0 and
    // once with 0.0, and the middle line has no length, so equal coordinates differ only in the
    // sign of zero.
    addLine({0, 0}, {1.5, -0.0});
    addLine({1.5, -0.0}, {1.5, 0.0});
    addLine({1.5, 0.0}, {2, 0.25});
    doc->Primitives().Add(legend);
    const std::string text = DrawingToJson(host);
    const std::string head = R"({"type": "line", "layer": 0, "style1": 0, "style2": 0, )";
    // Searched as text because parsed values would not tell -0 from 0. The pieces also fix the
    // layout: each member on its own line, indented by six spaces, and the closing bracket by
    // five.
    EXPECT_NE(text.find("\n      " + head + R"("start": [0, 0], "end": [1.5, 0]},)" + "\n      " +
                        head + R"("start": [1.5, 0], "end": [1.5, 0]},)" + "\n      " + head +
                        R"("start": [1.5, 0], "end": [2, 0.25]})" + "\n     ]}"),
              std::string::npos)
        << text;

    // The document holds the same group and not a copy, so this line becomes part of the drawing.
    // Its start repeats the end just written, and only its own end is infinite, so the check must
    // not be skipped for a line that continues another.
    addLine({2, 0.25}, {std::numeric_limits<double>::infinity(), 0});
    try {
        DrawingToJson(host);
        FAIL() << "an infinite end was written";
    } catch (const std::runtime_error& e) {
        // The message names the primitive in the document, 0 for the whole group, although the
        // infinite value is in the group's fourth line.
        EXPECT_STREQ(e.what(), "drawing \"d\", primitive 0, holds a value that is not a finite "
                               "number");
    }
}

// Texts go into the file as the JSON library itself writes them: valid
// UTF-8 as it is, quotes, backslashes and control characters escaped, and
// text that is not valid UTF-8 (broken, overlong, a surrogate) refused.
TEST(DrawingJson, TextsAreWrittenAsJsonWritesThemOrRefused)
{
    // A text and whether it is valid UTF-8, which decides between being written and being refused.
    struct Case {
        std::string text;
        bool valid;
    };
    // In the refused texts, c0 af is an overlong form of "/", ed a0 80 encodes the surrogate
    // U+D800, and e4 bf are the first two bytes of a three-byte character whose last is missing.
    // Of the accepted ones, 01 must be escaped, while 7f may stand as it is.
    const std::vector<Case> cases{
        {"plain", true},          {"保安林凡例 半円", true}, {"😀 \xc2\xa9", true},
        {"a \"b\" \\ c/", true}, {"tab\tnew\nline\x01", true}, {"del\x7f", true},
        {"\xff\xfe", false},     {"\xc0\xaf", false},      {"\xed\xa0\x80", false},
        {"保\xe4\xbf", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        // Each text is tried in two places, as the name of a group and as the operation of a
        // primitive, so that neither can pass without the check.
        for (const bool asOperation : {false, true}) {
            BuiltinHost host;
            const auto doc = host.AddDocument("d");
            auto group = host.NewGroup();
            if (asOperation) {
                // Set before the group is added below, since a primitive takes the operation name
                // in force at that moment.
                doc->Primitives().SetOperationName(c.text);
            } else {
                group->SetName(c.text);
            }
            doc->Primitives().Add(group);
            if (!c.valid) {
                EXPECT_THROW(DrawingToJson(host), std::runtime_error);
                continue;
            }
            const std::string written = DrawingToJson(host);
            EXPECT_NE(written.find(json(c.text).dump()), std::string::npos) << written;
            const auto primitive = json::parse(written)["documents"][0]["primitives"][0];
            EXPECT_EQ(primitive[asOperation ? "operation" : "name"], c.text);
        }
    }
}

// One faulty input with the whole message it must give. The pointers refer to string literals,
// which last for the program's run, so the cases can be copied freely.
struct BadDrawing {
    const char* name;
    const char* json;
    const char* message;
    // GoogleTest finds this function by the argument's type and prints the case's name with it, in
    // place of the struct's contents.
    friend void PrintTo(const BadDrawing& c, std::ostream* os) { *os << c.name; }
};

class DrawingJsonErrors : public ::testing::TestWithParam<BadDrawing> {};

TEST_P(DrawingJsonErrors, NameWhatIsWrongAndLoadNothing)
{
    const auto& c = GetParam();
    BuiltinHost host;
    // A document is already there, so the test can show that a failed load neither adds to the
    // host nor changes which document is active.
    host.AddDocument("before");
    try {
        // "in.json" is only the name that messages begin with; the JSON itself is passed as text
        // and no such file is opened.
        LoadDrawingJson(host, c.json, "in.json");
        FAIL() << "loaded";
    } catch (const DrawingFormatError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    // This holds for SecondDocumentBad too, where the first document is sound: documents are added
    // only once the whole input has been accepted.
    EXPECT_EQ(host.Documents().size(), 1u);
    EXPECT_EQ(host.ActiveDocument()->Name(), "before");
}

// Wraps primitives in an otherwise valid drawing of one document. The argument must be a string
// literal, as it is joined to its neighbours at compile time. The wrapper puts 138 characters
// before it, and the columns in two messages count them: in HugeNumber the number starts at
// character 48 of the argument, and 138 + 48 = 186. Changing the wrapper shifts both.
#define DOC(primitives)                                                                            \
    R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d", "scale": [1, 1],)" \
    R"( "currentLayer": 0, "layers": [], "primitives": [)" primitives "]}]}"

// Paths in the messages count from 0, as in documents[0].layers[1] for the second layer. Where a
// key is given twice the later one counts: LastMembersCount has an empty "members" and then one
// with a bad member, and it is the bad one that is reported. GoogleTest makes test names from the
// name field, so each must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawingJsonErrors,
    ::testing::Values(
        BadDrawing{"NotJson", "{\"format\": ",
                   "in.json: not readable as JSON: parse error at "
                   "line 1, column 12: syntax error while parsing "
                   "value - unexpected end of input; expected '[', "
                   "'{', or a literal"},
        BadDrawing{"NotAnObject", "[]", "in.json: top level: expected an object"},
        BadDrawing{"OtherFormat", R"({"format": "x", "version": 1, "documents": []})",
                   "in.json: format: \"x\" is not a drawing of this program (expected "
                   "\"quillane-drawing\")"},
        BadDrawing{"LaterVersion",
                   R"({"format": "quillane-drawing", "version": 2, "documents": []})",
                   "in.json: version: version 2 cannot be read; this program reads 1"},
        BadDrawing{"NoDocuments", R"({"format": "quillane-drawing", "version": 1})",
                   "in.json: top level: missing \"documents\""},
        BadDrawing{"BadScale",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [1, 0], "currentLayer": 0, "layers": [], "primitives": []}]})",
                   "in.json: documents[0].scale: a scale is a ratio of positive whole numbers"},
        BadDrawing{"UnknownUnit",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [1, 1], "units": "km", "currentLayer": 0, "layers": [],)"
                   R"( "primitives": []}]})",
                   "in.json: documents[0].units: \"km\" is not a unit (\"mm\", \"m\" or "
                   "\"ft\")"},
        BadDrawing{"ScaleTooLargeForTheUnit",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [3000000, 1], "units": "m", "currentLayer": 0, "layers": [],)"
                   R"( "primitives": []}]})",
                   "in.json: documents[0].scale: the numerator is too large for a drawing in m"},
        BadDrawing{"FractionalLayer",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [1, 1], "currentLayer": 1.5, "layers": [], "primitives": []}]})",
                   "in.json: documents[0].currentLayer: expected a whole number"},
        BadDrawing{"LayerTwice",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [1, 1], "currentLayer": 0, "layers": [{"number": 3, "name": "a"},)"
                   R"( {"number": 3, "name": "b"}], "primitives": []}]})",
                   "in.json: documents[0].layers[1]: layer 3 is listed twice"},
        BadDrawing{"NoOperation", DOC(R"({"type": "line", "start": [0, 0], "end": [1, 1]})"),
                   "in.json: documents[0].primitives[0]: missing \"operation\""},
        BadDrawing{"UnknownType", DOC(R"({"operation": "", "type": "spline"})"),
                   "in.json: documents[0].primitives[0].type: unknown primitive type \"spline\" "
                   "(line, polyline, circle, arc, mark, text or group)"},
        BadDrawing{"ShortPoint",
                   DOC(R"({"operation": "", "type": "group", "members": [{"type": "group",)"
                       R"( "members": [{"type": "line", "start": [0, 0], "end": [1]}]}]})"),
                   "in.json: documents[0].primitives[0].members[0].members[0].end: expected a "
                   "point [x, y]"},
        BadDrawing{"TextCoordinate",
                   DOC(R"({"operation": "", "type": "mark", "position": [0, "1"], "size": 1})"),
                   "in.json: documents[0].primitives[0].position[1]: expected a number"},
        BadDrawing{"HugeNumber",
                   DOC(R"({"operation": "", "type": "circle", "center": [1e999, 0], "radius": 1})"),
                   "in.json: not readable as JSON: line 1, column 186: number overflow "
                   "parsing '1e999'"},
        BadDrawing{"NegativeRadius",
                   DOC(R"({"operation": "", "type": "circle", "center": [0, 0], "radius": -1})"),
                   "in.json: documents[0].primitives[0].radius: a radius cannot be negative"},
        BadDrawing{"LegendOfOnePick",
                   DOC(R"({"operation": "", "type": "group", "members": [], "legend": {"kind": )"
                       R"("k", "points": [[0, 0]], "curve": 0, "mag": 100, "dir": 0}})"),
                   "in.json: documents[0].primitives[0].legend.points: a legend line has at "
                   "least two picks, not 1"},
        BadDrawing{"LegendCurve",
                   DOC(R"({"operation": "", "type": "group", "members": [], "legend": {"kind": )"
                       R"("k", "points": [[0, 0], [1, 0]], "curve": 3, "mag": 100, "dir": 0}})"),
                   "in.json: documents[0].primitives[0].legend.curve: a curve type is 0, 1 or "
                   "2, not 3"},
        BadDrawing{"LegendMagnification",
                   DOC(R"({"operation": "", "type": "group", "members": [], "legend": {"kind": )"
                       R"("k", "points": [[0, 0], [1, 0]], "curve": 0, "mag": 0, "dir": 0}})"),
                   "in.json: documents[0].primitives[0].legend.mag: a magnification is a whole "
                   "percent from 1 to 1000, not 0"},
        BadDrawing{"LegendDirection",
                   DOC(R"({"operation": "", "type": "group", "members": [], "legend": {"kind": )"
                       R"("k", "points": [[0, 0], [1, 0]], "curve": 0, "mag": 100, "dir": 2}})"),
                   "in.json: documents[0].primitives[0].legend.dir: a direction is 0 or 1, not "
                   "2"},
        BadDrawing{"LegendWithoutKind",
                   DOC(R"({"operation": "", "type": "group", "members": [], "legend": {)"
                       R"("points": [[0, 0], [1, 0]], "curve": 0, "mag": 100, "dir": 0}})"),
                   "in.json: documents[0].primitives[0].legend: missing \"kind\""},
        BadDrawing{"CurveType",
                   DOC(R"({"operation": "", "type": "polyline", "curveType": 3, "points": []})"),
                   "in.json: documents[0].primitives[0].curveType: a curve type is 0, 1 or 2, "
                   "not 3"},
        BadDrawing{"LayerOutOfRange",
                   DOC(R"({"operation": "", "type": "line", "layer": 4294967296,)"
                       R"( "start": [0, 0], "end": [1, 1]})"),
                   "in.json: documents[0].primitives[0].layer: the number is out of range"},
        // Primitives are read as they are parsed, yet the faults come in
        // the order of the drawing: the head before its primitives, a
        // group's name before its members, the first bad primitive, and a
        // text that is not JSON before any of them.
        BadDrawing{"HeadAfterBadPrimitives",
                   R"({"documents": [{"primitives": [{"operation": "", "type": "spline"}],)"
                   R"( "scale": [1, 1], "currentLayer": 0, "layers": []}],)"
                   R"( "format": "quillane-drawing", "version": 1})",
                   "in.json: documents[0]: missing \"name\""},
        BadDrawing{"GroupNameBeforeMembers",
                   DOC(R"({"operation": "", "type": "group", "members": [{"type": "x"}],)"
                       R"( "name": 5})"),
                   "in.json: documents[0].primitives[0].name: expected a string"},
        BadDrawing{"FirstBadMember",
                   DOC(R"({"operation": "", "type": "group", "members": [{"type": "line",)"
                       R"( "start": [0, 0], "end": [1, 1]}, 3, {"type": "x"}]})"),
                   "in.json: documents[0].primitives[0].members[1]: expected an object"},
        BadDrawing{"LastMembersCount",
                   DOC(R"({"operation": "", "type": "group", "members": [],)"
                       R"( "members": [{"type": "x"}]})"),
                   "in.json: documents[0].primitives[0].members[0].type: unknown primitive type "
                   "\"x\" (line, polyline, circle, arc, mark, text or group)"},
        BadDrawing{"MembersNotAnArray",
                   DOC(R"({"operation": "", "type": "group", "members": [{"type": "x"}],)"
                       R"( "members": {}})"),
                   "in.json: documents[0].primitives[0].members: expected an array"},
        BadDrawing{"NotJsonAfterABadPrimitive",
                   DOC(R"({"operation": "", "type": "spline"}, tru)"),
                   "in.json: not readable as JSON: parse error at line 1, column 179: syntax "
                   "error while parsing value - invalid literal; last read: "
                   "'\"spline\"}, tru]'"},
        BadDrawing{"SecondDocumentBad",
                   R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d",)"
                   R"( "scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": []}, 7]})",
                   "in.json: documents[1]: expected an object"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef DOC

// Groups nested `depth` deep in one drawing, the innermost holding a line.
std::string NestedGroups(int depth)
{
    // Four levels are open once this head is written: the top object, the documents array, the
    // document and its primitives array.
    std::string json = R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": )"
                       R"("d", "scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": [)";
    for (int i = 0; i < depth; ++i) {
        // The outermost group stands directly in the document and needs an "operation"; the groups
        // inside it are members and go without.
        json += std::string(i == 0 ? R"({"operation": "", )" : "{") +
                R"("type": "group", "members": [)";
    }
    json += R"({"type": "line", "start": [0, 0], "end": [1, 1]})";
    // Each round closes one group's members array and the group itself; the return then closes the
    // primitives, the document, the documents and the top object.
    for (int i = 0; i < depth; ++i) {
        json += "]}";
    }
    return json + "]}]}";
}

// Nesting far beyond any drawing is refused with the file's name, quickly
// and without running out of stack; nesting within the limit loads.
TEST(DrawingJson, NestingIsLimited)
{
    // The bound follows from counting levels: 4 for the head, 2 for each group (object and members
    // array) and 2 for the line (object and point array). Depth 125 gives 4 + 250 + 2 = 256, just
    // within the limit, and 126 gives 258. The two largest depths show that the refusal does not
    // itself depend on deep recursion.
    const struct {
        int depth;
        bool loads;
    } cases[] = {{100, true}, {125, true}, {126, false}, {20000, false}, {200000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        BuiltinHost host;
        if (c.loads) {
            const auto opened = LoadDrawingJson(host, NestedGroups(c.depth), "deep.json");
            ASSERT_EQ(opened.size(), 1u);
            const host::HostPrimitive* p = opened[0]->Primitives().Item(0).get();
            // Goes down through the first member once per group, so after c.depth steps the
            // innermost line is reached; a level lost in reading would end on something else.
            for (int i = 0; i < c.depth; ++i) {
                p = static_cast<const host::HostGroup&>(*p).Item(0).get();
            }
            EXPECT_EQ(p->Kind(), host::PrimitiveKind::Line);
            continue;
        }
        try {
            LoadDrawingJson(host, NestedGroups(c.depth), "deep.json");
            // ADD_FAILURE records the failure and goes on, so the remaining depths are still
            // tried; FAIL would end the test here.
            ADD_FAILURE() << "loaded";
        } catch (const DrawingFormatError& e) {
            EXPECT_EQ(std::string(e.what()), "deep.json: values nested more than 256 levels deep; "
                                             "a drawing never nests so deep");
        }
        EXPECT_TRUE(host.Documents().empty());
    }
}

// What cannot be a drawing file is refused by name before it is read whole,
// and before anything waits on it: a folder, a pipe without a writer and a
// device by one rule, a file past the limit by its size.
TEST(DrawingJson, DrawingFilesAreReadWithinALimit)
{
    // The process number keeps test runs that share a temporary directory apart.
    const std::string folder = ::testing::TempDir() + "drawing-files-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string large = folder + "/large.json";
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is resized.
        std::ofstream(large, std::ios::binary) << "{}";
    }
    // One byte past the limit, the smallest size that must be refused. Setting the size spares the
    // test from writing 4 GiB of content.
    std::filesystem::resize_file(large, kMaxDrawingFileBytes + 1);
    const std::string small = folder + "/small.json";
    std::ofstream(small, std::ios::binary) << "{\"a\": 1}";
    const std::string pipe = folder + "/pipe.json";
    // Nothing ever opens this pipe for writing, so a reader that opened it in the ordinary
    // blocking way would wait forever and hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // The bytes come back unchanged, and the content is not a drawing: this function reads the
    // file, while LoadDrawingJson judges what it says.
    EXPECT_EQ(ReadDrawingFile(small), "{\"a\": 1}");
    // /dev/zero never ends, so it has to be refused by its kind and not by reading up to the
    // limit. The missing file shows that the system's reason is passed on.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder, folder + ": is a folder, not a drawing file"},
        {pipe, pipe + ": is a pipe, not a drawing file"},
        {"/dev/zero", "/dev/zero: is a device, not a drawing file"},
        {large, large + ": larger than 4096 MiB, the largest drawing file that is read"},
        {folder + "/missing.json",
         folder + "/missing.json: cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadDrawingFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const DrawingFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    std::filesystem::remove_all(folder);
}

// A drawing file larger than the 256 MiB that were once the limit opens
// (here a small drawing spread over 300 MiB with blanks, as any JSON may be
// laid out): what the program writes past that size can be opened again.
TEST(DrawingJson, LargeDrawingFileOpens)
{
    BuiltinHost source;
    const auto doc = source.AddDocument("large", 1, 500);
    const auto line = source.NewLine();
    line->StartPoint() = {1, 2};
    line->EndPoint() = {3, 4};
    doc->Primitives().Add(line);
    std::string json = DrawingToJson(source);
    // The position just after the opening bracket, where JSON allows any amount of blank space.
    // The search relies on the writer's exact spelling, with one space after the colon.
    const auto at = json.find("\"primitives\": [") + std::string("\"primitives\": [").size();
    // 300 << 20 is 314572800 bytes, above the 268435456 of 256 MiB.
    json.insert(at, std::size_t{300} << 20, ' ');

    const std::string path =
        ::testing::TempDir() + "large-drawing-" + std::to_string(::getpid()) + ".json";
    std::ofstream(path, std::ios::binary) << json;
    // clear() alone keeps the memory; shrink_to_fit asks for its release, so that the 300 MiB text
    // need not be held while the file is read into another string.
    json.clear();
    json.shrink_to_fit();
    BuiltinHost host;
    const auto opened = LoadDrawingJson(host, ReadDrawingFile(path), path);
    // Removed before the assertions, which return from the test when they fail and would leave the
    // large file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0]->Primitives().Count(), 1);
    // The source is written afresh, as the earlier text was padded and then emptied. Equal texts
    // show that the blanks left no trace in the drawing.
    EXPECT_EQ(DrawingToJson(host), DrawingToJson(source));
}

// A drawing is never written larger than one that is read: with the limit
// lowered to 1 MiB, a drawing of about 1.3 MB is refused by both ways of
// writing JSON, and no file is left; its bytes past the limit are refused
// by the reader with the same figure.
TEST(DrawingJson, NoDrawingIsWrittenThatCannotBeReadAgain)
{
    ::setenv("QUILLANE_DRAWING_LIMIT_MIB", "1", 1);
    BuiltinHost host;
    const auto doc = host.AddDocument("large", 1, 500);
    // To pass 1 MiB, 1048576 bytes, 12000 lines need a little over 87 bytes each, which the keys
    // and coordinates of a line exceed. Steps of a quarter and an eighth are exact in binary, so
    // the coordinates stay short.
    for (int i = 0; i < 12000; ++i) {
        const auto line = host.NewLine();
        line->StartPoint() = {i * 0.25, 1.5};
        line->EndPoint() = {i * 0.25 + 0.125, 2.75};
        doc->Primitives().Add(line);
    }
    // The same words are expected from both writers; the one that writes a file puts its path in
    // front.
    const std::string message =
        "the drawing would be larger than 1 MiB, the largest drawing file that is read";
    try {
        DrawingToJson(host);
        // Recorded without returning, because the lowered limit is a setting of the whole process:
        // leaving the test early would keep it in force for the tests that follow.
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    const std::string folder = ::testing::TempDir() + "drawing-limit-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    try {
        WriteDrawing(host, folder + "/large.json");
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), folder + "/large.json: " + message);
    }
    // Neither the target nor any partial or temporary file may remain after the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ::unsetenv("QUILLANE_DRAWING_LIMIT_MIB");
    // With the variable unset the same host is written without complaint. The limit is thus looked
    // up anew for each call and not kept from the first, which the changes back and forth in this
    // test depend on.
    const std::string json = DrawingToJson(host);
    EXPECT_GT(json.size(), std::size_t{1} << 20);
    // Written by the test itself, since the program's own writer would refuse to make such a file
    // under the lowered limit.
    std::ofstream(folder + "/large.json", std::ios::binary) << json;
    ::setenv("QUILLANE_DRAWING_LIMIT_MIB", "1", 1);
    try {
        ReadDrawingFile(folder + "/large.json");
        ADD_FAILURE() << "read";
    } catch (const DrawingFormatError& e) {
        // The reader takes its limit from the same variable as the writers, so the figure in its
        // message is 1 MiB as well.
        EXPECT_EQ(std::string(e.what()),
                  folder + "/large.json: larger than 1 MiB, the largest drawing file that is read");
    }
    ::unsetenv("QUILLANE_DRAWING_LIMIT_MIB");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quillane::cad
