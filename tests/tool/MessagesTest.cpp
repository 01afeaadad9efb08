// Failures as values: each one raised where it happens carries its id and
// fields, says what() in English as the command line prints it, and says
// the same facts (file, line, section, entry, values) in Japanese for the
// windows.
#include "base/Message.h"

#include "base/FileOutput.h"
#include "cad/model/BuiltinHost.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/model/LegendEditor.h"
#include "cad/primitives/Primitives.h"
#include "definitions/clsPattern.h"
#include "geometry/M_Calc.h"
#include "maps/MapError.h"
#include "tool/ScaleRatio.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <regex>

#include <sys/stat.h>

namespace fs = std::filesystem;
using quillane::Message;
using quillane::MessageId;

namespace {

// Words of English prose left in a reason: four or more lower-case letters
// in a row outside quotes, paths and file names, and the place of a value
// in a drawing file ("documents[0].scale:").
bool HasEnglishProse(const std::string& text)
{
    // The quotes, paths, file names and places are facts that a reason may keep in Latin letters.
    // For "/x/a.json に書き込めません" the alternative with the slash takes the whole path up to the
    // space, folder names included.
    const std::regex quoted(
        R"re("[^"]*"|「[^」]*」|\S*/\S*|\S+\.(ini|json|dxf|svg|txt)|[A-Za-z0-9_.\[\]]+:)re");
    // Whatever matches is replaced by nothing, so only the sentence around the facts is left to be
    // judged.
    const std::string bare = std::regex_replace(text, quoted, "");
    // The search is for lower-case letters only, so a kept term such as TIFF or JSON does not trip
    // it, while "not a folder" would, by "folder".
    return std::regex_search(bare, std::regex("[a-z]{4,}"));
}

// The message `raise` throws; its what() must be the message's English.
Message Raised(const std::function<void()>& raise)
{
    // Turns an exception into a value, so that the tests can compare both languages of one
    // failure. Every way out returns a Message, and the two unexpected ones also record a test
    // failure.
    try {
        raise();
    } catch (const std::exception& e) {
        // Gives null when the exception carries no Message, which is how a failure of the program
        // is told from one of a library.
        const Message* said = quillane::MessageOf(e);
        if (said == nullptr) {
            ADD_FAILURE() << "not a failure of ours: " << e.what();
            // The foreign text is wrapped so that the caller still gets a Message and can go on;
            // the failure is already recorded.
            return Message(MessageId::Unexpected, {e.what()});
        }
        // Because this ties what() to English(), the table needs to compare only English() to
        // cover the text that the command line prints.
        EXPECT_EQ(said->English(), e.what());
        // Returns a copy, made while the exception is still alive in this handler.
        return *said;
    }
    ADD_FAILURE() << "no failure";
    // Reached when raise returns normally. The placeholder lets a table row go on to its own
    // comparisons, which then show which text was expected.
    return Message(MessageId::Nothing);
}

// One row of the table. The message is made by a function and not stored, so that a failing call
// runs inside its test, where Raised can record what goes wrong, and not while the table is being
// set up.
struct Case {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::function<Message()> make;
    // The whole text is expected, with the place in front where there is one, so a change in
    // spacing or punctuation shows up too.
    const char* english;
    const char* japanese;
};

// GoogleTest finds this by its name and argument type when it prints a parameter. Without it the
// output would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The folder is reached through a static method because the closures of the table use it without
// having a fixture object.
class Messages : public ::testing::TestWithParam<Case> {
public:
    static fs::path Folder()
    {
        // Set up once, on the first call, and shared by all later callers in the same run. The
        // tests in this file only read these two files or add others beside them, so their order
        // does not matter.
        static const fs::path folder = [] {
            const fs::path made = quillane::testing::FreshFolder("messages");
            std::ofstream(made / "Pattern.ini", std::ios::binary)
                << "[a]\r\nW1=0\r\n[b]\r\nW1=10\r\nC1=0 0 -1\r\n[c]\r\nL1=0  0 1 1\r\n"
                   "[d]\r\nR1=1.2.3 0 1\r\n[e]\r\nP1=0 0 1\r\n[f]\r\nW1=x\r\n[g]\r\nL1=0 0 1\r\n"
                   "[h]\r\nR1=0 0 -2\r\n[i]\r\nL1=1e999 0 1 1\r\n";
            // The Japanese section name gives bytes that differ between UTF-8 and CP932; with
            // ASCII alone there would be nothing to tell them apart.
            std::ofstream(made / "Utf8.ini", std::ios::binary) << "[三角]\r\nW1=1\r\n";
            return made;
        }();
        return folder;
    }
};

// Makes a row's function from the name of a section in the shared Pattern.ini. The expected places
// start with the bare file name, as in "Pattern.ini:2 [a] W1", so these rows do not depend on
// where the folder lies.
std::function<Message()> Pattern(const char* name)
{
    // Two closures are nested: the outer one is kept in the table, and the inner one is the call
    // that Raised wraps in its try block. The name is a pointer to a string literal, so copying it
    // is enough.
    return [name] {
        return Raised([name] {
            quillane::cad::BuiltinHost host;
            quillane::definitions::clsPattern patterns(host);
            // Folder() is called only when the test runs, so the files are written on first use
            // and not while the table is being built.
            patterns.SetPatternFilePath((Messages::Folder() / "Pattern.ini").string());
            patterns.SetdMag(1);
            patterns.SetdScale(1);
            // Receives the primitives and is never looked at, since each section used here is
            // expected to throw.
            std::vector<std::shared_ptr<quillane::host::HostPrimitive>> made;
            patterns.GetPattern(name, made);
        });
    };
}

// Makes a row's function from a JSON text, which is loaded from memory under the name "plan.json".
// That name is the first part of the place in each of these messages.
std::function<Message()> Load(std::string json)
{
    // The outer closure keeps its own copy of the text. The inner one may refer to that copy,
    // because Raised calls it before it returns.
    return [json] {
        return Raised([&json] {
            quillane::cad::BuiltinHost host;
            quillane::cad::LoadDrawingJson(host, json, "plan.json");
        });
    };
}

// A document with one primitive `primitive`.
std::string WithPrimitive(const std::string& primitive)
{
    // Everything around the primitive is filled in, so that the primitive is the only thing to
    // object to. It is the first in the first document, which is why the expected places read
    // documents[0].primitives[0]. The closing "]}]}" ends the primitives, the document, the
    // documents and the object, in that order.
    return R"({"format": "quillane-drawing", "version": 1, "documents": [{"name": "d", )"
           R"("scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": [)" +
           primitive + "]}]}";
}

// For rows that test only the wording: the message is built by hand, and nothing shows here that
// the program raises it at the right moment.
std::function<Message()> Value(Message message)
{
    return [message] { return message; };
}

// Editing the legend lines of a drawing of three: one with a source of
// three picks, one without a source, one whose kind is no longer defined.
std::function<Message()> Edit(std::function<void(quillane::cad::LegendEditor&)> edit)
{
    // Each run builds its own document, selects its lines and then applies the edit, so an edit
    // cannot affect another row. The edits in the table are all expected to be refused.
    return [edit] {
        return Raised([&edit] {
            namespace host = quillane::host;
            quillane::cad::BuiltinHost builtin;
            auto document = builtin.AddDocument("d", 1, 1);
            // The editor takes a function that gives it a group for a document and a source. This
            // one returns a null group, so no edit gets new geometry from it.
            quillane::cad::LegendEditor editor(
                document, [](const quillane::cad::BuiltinDocument&, const host::LegendSource&) {
                    return std::shared_ptr<host::HostGroup>();
                });
            for (const bool withSource : {true, false}) {
                auto group = std::make_shared<quillane::cad::Group>();
                auto line = std::make_shared<quillane::cad::Line>();
                // The line runs from x = 0 to x = 2, inside the box that is selected below.
                line->StartPoint().SetX(0);
                line->EndPoint().SetX(2);
                group->Add(line);
                if (withSource) {
                    // The three picks have the indices 0 to 2, so removing pick 4 gives "out of
                    // range 0..2 (the line has 3 picks)".
                    group->SetSource(std::make_shared<host::LegendSource>(host::LegendSource{
                        "a", host::HostPointList({{0, 0}, {1, 0}, {2, 0}}), 0, 100, 0}));
                }
                document->Primitives().Add(group);
            }
            // The edits address lines by their number in the selection, so the selection has to
            // come first. The box reaches one unit past the line at both ends, and both groups end
            // up selected.
            editor.SelectBox({-1, -1}, {3, 1}, false);
            edit(editor);
        });
    };
}

// Runs once for each row of the table and fails under that row's name.
TEST_P(Messages, SayTheirFactsInBothLanguages)
{
    // The message is made once and asked for both texts, so the two languages are compared on the
    // same facts and the failing call is not repeated.
    const Message said = GetParam().make();
    EXPECT_EQ(said.English(), GetParam().english);
    EXPECT_EQ(said.Japanese(), GetParam().japanese);
}

using quillane::Placed;
using quillane::SystemReason;

// The rows come from four makers: Pattern and Load provoke real failures, Edit drives the legend
// editor, and Value builds the message directly. Some rows call Raised themselves. Fields may be
// numbers, strings or further messages: in the A4 row the word for portrait is a Message of its
// own, so it is translated along with the sentence, and in the A0 row Nothing leaves that word
// out.
const Case kCases[] = {
    {"WidthNotPositive", Pattern("a"),
     "Pattern.ini:2 [a] W1: a width of 0; a pattern's width must be a positive whole number",
     "Pattern.ini:2 [a] W1: 幅が 0 です。図形の幅は正の整数で書きます"},
    {"RadiusNegative", Pattern("b"), "Pattern.ini:5 [b] C1: field 3 is -1; a radius cannot be negative",
     "Pattern.ini:5 [b] C1: 3 番目の欄 (半径) が -1 です。半径は負にできません"},
    {"FieldEmpty", Pattern("c"),
     "Pattern.ini:7 [c] L1: field 2 of 5 is empty (two spaces in a row)",
     "Pattern.ini:7 [c] L1: 5 個の欄の 2 番目が空です (半角空白が二つ続いています)"},
    {"FieldNotNumber", Pattern("d"), "Pattern.ini:9 [d] R1: field 1 of 3 \"1.2.3\" is not a number",
     "Pattern.ini:9 [d] R1: 3 個の欄の 1 番目 \"1.2.3\" は数値ではありません"},
    {"FieldsNotPairs", Pattern("e"), "Pattern.ini:11 [e] P1: 3 fields, a polyline takes pairs",
     "Pattern.ini:11 [e] P1: 値が 3 個です。x y の組（偶数個）で指定してください"},
    {"NotWholeNumber", Pattern("f"), "Pattern.ini:13 [f] W1: \"x\" is not a whole number",
     "Pattern.ini:13 [f] W1: \"x\" は整数ではありません"},
    {"FieldsTooFew", Pattern("g"), "Pattern.ini:15 [g] L1: 3 fields, a line takes 4",
     "Pattern.ini:15 [g] L1: 欄が 3 個です。線分 (L)には 4 個の欄が要ります"},
    {"MarkSizeNegative", Pattern("h"),
     "Pattern.ini:17 [h] R1: field 3 is -2; a mark's size cannot be negative",
     "Pattern.ini:17 [h] R1: 3 番目の欄 (大きさ) が -2 です。点の大きさは負にできません"},
    {"FieldOutOfRange", Pattern("i"), "Pattern.ini:19 [i] L1: field 1 of 4 \"1e999\" is out of range",
     "Pattern.ini:19 [i] L1: 4 個の欄の 1 番目 \"1e999\" は大きすぎて扱えません"},
    {"PatternMissing",
     Value(Placed("Combination.ini:3 [kind] C2",
                  Message(MessageId::PatternMissing, {"Typo"}))),
     "Combination.ini:3 [kind] C2: pattern 「Typo」 is not in Pattern.ini",
     "Combination.ini:3 [kind] C2: 図形「Typo」が Pattern.ini にありません"},
    {"LayerSettingNegative",
     Value(Placed("ZudeVava.ini:3 [Layer] Number",
                  Message(MessageId::LayerSettingNegative, {-3}))),
     "ZudeVava.ini:3 [Layer] Number: layer -3; a layer number cannot be negative",
     "ZudeVava.ini:3 [Layer] Number: レイヤー -3 は使えません。レイヤー番号は負にできません"},
    {"NoSuchFile", Value(Placed("/opt/q/Pattern.ini", Message(MessageId::NoSuchFile))),
     "/opt/q/Pattern.ini: no such file", "/opt/q/Pattern.ini: ファイルがありません"},
    {"SettingsFolder",
     Value(Placed("/home/u/cfg/quillane",
                  Message(MessageId::SettingsFolder, {SystemReason{ENOTDIR}}))),
     "/home/u/cfg/quillane: cannot make the folder of the settings: Not a directory",
     "/home/u/cfg/quillane: 設定のフォルダーを作れません: フォルダーではありません"},
    {"NotCp932NotWritten",
     Value(Placed("/opt/q/ZudeVava.ini", Message(MessageId::NotCp932NotWritten))),
     "/opt/q/ZudeVava.ini: is not CP932 text, and is not written",
     "/opt/q/ZudeVava.ini: CP932 のテキストではないので書き込みません"},
    {"CannotBeRead", Value(Placed("/opt/q/ZudeVava.ini", Message(MessageId::CannotBeRead))),
     "/opt/q/ZudeVava.ini: cannot be read", "/opt/q/ZudeVava.ini: 読めません"},
    {"NoKindSelected", Value(Message(MessageId::NoKindSelected)), "no legend kind is selected",
     "凡例の種類が選ばれていません"},
    {"DrawingTooLargeToWrite",
     Value(Placed("out.json", Message(MessageId::DrawingTooLargeToWrite, {4096}))),
     "out.json: the drawing would be larger than 4096 MiB, the largest drawing file that is read",
     "out.json: 図面が 4096 MiB を超えるので書き出しません。読める図面ファイルは 4096 MiB までです"},
    {"DrawingTooLargeToSave", Value(Message(MessageId::DrawingTooLargeToSave, {4096})),
     "the drawing would be larger than 4096 MiB, the largest drawing file that is read",
     "図面が 4096 MiB を超えるので保存しません。読める図面ファイルは 4096 MiB までです"},
    {"TooManyPrimitives", Value(Message(MessageId::TooManyPrimitives, {"2857148", 1000000})),
     "this legend line would make up to 2857148 primitives, more than the 1000000 one legend "
     "line may make; pick a shorter line, or check the drawing's scale",
     "この凡例線は図形要素が最大 2857148 個になり、一本の上限 1000000 個を超えます。線を短く"
     "するか、図面の縮尺を確かめてください"},
    {"TooManyCuts", Value(Message(MessageId::TooManyCuts, {"1e+300", 1000000})),
     "this legend line would be cut at up to 1e+300 points, more than the 1000000 one legend "
     "line may have; pick a shorter line, or check the drawing's scale",
     "この凡例線は区切りが最大 1e+300 点になり、一本の上限 1000000 点を超えます。線を短くするか、"
     "図面の縮尺を確かめてください"},
    {"Arithmetic",
     [] {
         // The English names the line, the anchor and the length, while the Japanese says only
         // that a root of a negative number came up.
         return Raised([] {
             // The two variables are there only because the call needs them; their values are not
             // read afterwards.
             double x = 0.0;
             double y = 0.0;
             // The anchor (0, 3) is 3 away from the line through (0, 0) and (1, 0), but the length
             // is 1. No point of the line is that close, and 1 - 9 = -8 under the root is
             // negative.
             quillane::geometry::ChordPoint(0, 3, 1, 0, 0, 1, 0, x, y);
         });
     },
     "ChordPoint: square root of a negative number, the line through (0, 0) and (1, 0) passes 3 "
     "from the anchor (0, 3), farther than the length 1",
     "座標を計算できません: 負の数の平方根になりました"},
    {"DivisionByZero",
     [] { return Raised([] { quillane::geometry::Direction(1, 2, 1, 2); }); },
     "Direction: division by zero, the points (1, 2) and (1, 2) coincide and give no direction",
     "座標を計算できません: 0 で割ることになりました (点が重なっています)"},
    {"ScaleHasNoRatio", [] { return Raised([] { quillane::tool::ScaleRatio(0, 500); }); },
     "the drawing's scale 0:500 has no ratio (numerator 0)",
     "図面の縮尺 0:500 は比になりません (分子が 0 です)"},
    {"NotJsonAt", Load("{\"format\":\n\n  ]"),
     "plan.json: not readable as JSON: parse error at line 3, column 3: syntax error while "
     "parsing value - unexpected ']'; expected '[', '{', or a literal",
     "plan.json: JSON として読めません (3 行 3 桁目)"},
    {"NotJsonAtTheEnd", Load("{\"format\": "),
     "plan.json: not readable as JSON: parse error at line 1, column 12: syntax error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal",
     "plan.json: JSON として読めません (1 行 12 桁目)"},
    {"NotJsonAtNumber", Load("{\"format\":\n 1e999}"),
     "plan.json: not readable as JSON: line 2, column 2: number overflow parsing '1e999'",
     "plan.json: JSON として読めません (2 行 2 桁目)"},
    {"TopLevel", Load("[]"), "plan.json: top level: expected an object",
     "plan.json: 最上位: オブジェクト ({...}) が要ります"},
    {"ExpectedPoint",
     Load(WithPrimitive(R"({"operation": "", "type": "mark", "position": [0, 1, 2], "size": 1})")),
     "plan.json: documents[0].primitives[0].position: expected a point [x, y]",
     "plan.json: documents[0].primitives[0].position: 点 [x, y] が要ります"},
    {"RadiusCannotBeNegative",
     Load(WithPrimitive(R"({"operation": "", "type": "circle", "center": [0, 0], "radius": -1})")),
     "plan.json: documents[0].primitives[0].radius: a radius cannot be negative",
     "plan.json: documents[0].primitives[0].radius: 半径は負にできません"},
    {"UnknownPrimitiveType", Load(WithPrimitive(R"({"operation": "", "type": "spline"})")),
     "plan.json: documents[0].primitives[0].type: unknown primitive type \"spline\" (line, "
     "polyline, circle, arc, mark, text or group)",
     "plan.json: documents[0].primitives[0].type: 図形要素の種類「spline」はありません"},
    {"VersionUnreadable",
     Load(R"({"format": "quillane-drawing", "version": 2, "documents": []})"),
     "plan.json: version: version 2 cannot be read; this program reads 1",
     "plan.json: version: 版 2 は読めません。読めるのは版 1 です"},
    {"LegendTwoPicks",
     Value(Placed("plan.json: documents[0].primitives[1].legend.points",
                  Message(MessageId::LegendTwoPicks, {1}))),
     "plan.json: documents[0].primitives[1].legend.points: a legend line has at least two "
     "picks, not 1",
     "plan.json: documents[0].primitives[1].legend.points: 凡例線の指示点は 2 点以上です (1 "
     "点ではなく)"},
    {"MagnificationRange",
     Value(Placed("plan.json: documents[0].primitives[1].legend.mag",
                  Message(MessageId::MagnificationRange, {1, 1000, 0}))),
     "plan.json: documents[0].primitives[1].legend.mag: a magnification is a whole percent "
     "from 1 to 1000, not 0",
     "plan.json: documents[0].primitives[1].legend.mag: 倍率は 1 から 1000 までの整数 (%) "
     "です (0 ではなく)"},
    {"DirectionRange",
     Value(Placed("plan.json: documents[0].primitives[1].legend.dir",
                  Message(MessageId::DirectionRange, {2}))),
     "plan.json: documents[0].primitives[1].legend.dir: a direction is 0 or 1, not 2",
     "plan.json: documents[0].primitives[1].legend.dir: 方向は 0 か 1 です (2 ではなく)"},
    {"NoSource",
     Edit([](quillane::cad::LegendEditor& editor) { editor.RemovePick(1, 0); }),
     "the legend line keeps no source (a drawing of an earlier version, or geometry from "
     "elsewhere); it can be selected and deleted, not edited",
     "この凡例線は描いたときの情報 (種類・指示点・線の種類・倍率) を持っていません "
     "(以前の版の図面か、ほかから来た図形です)。選んで消せますが、直せません"},
    {"PickOutOfRange",
     Edit([](quillane::cad::LegendEditor& editor) { editor.RemovePick(0, 4); }),
     "pick 4 is out of range 0..2 (the line has 3 picks)",
     "指示点 4 はありません (0 から 2 まで。線の指示点は 3 点です)"},
    {"SelectionMissing",
     Edit([](quillane::cad::LegendEditor& editor) { editor.RemovePick(2, 0); }),
     "legend 2 of the selection does not exist (2 selected)",
     "選択の 2 番目の凡例線はありません (選んでいるのは 2 本です)"},
    {"PickIntoOneLine",
     Edit([](quillane::cad::LegendEditor& editor) { editor.InsertPickNear({0, 0}); }),
     "a pick is inserted into one selected legend line, not 2",
     "指示点は選んだ凡例線 1 本に加えます (2 本ではなく)"},
    {"KindNotInCombination", Value(Message(MessageId::KindNotInCombination, {"防雪保安林"})),
     "the legend kind \"防雪保安林\" is not in Combination.ini; the line is kept as it was",
     "凡例の種類「防雪保安林」は Combination.ini にありません。線は元のまま残しました"},
    {"KeepsTwoPicks", Value(Message(MessageId::KeepsTwoPicks)),
     "a legend line keeps at least two picks", "凡例線には指示点が 2 点要ります"},
    {"DrawnSoAlready", Value(Message(MessageId::DrawnSoAlready)), "it is drawn so already",
     "すでにその値で描かれています"},
    {"DrawingDoesNotFitPaper",
     Value(Placed("/x/a.pdf", Message(MessageId::DrawingDoesNotFitPaper,
                                      {"250 × 100 mm", "1:500", "A4",
                                       Message(MessageId::Portrait), "190 × 277 mm"}))),
     "/x/a.pdf: the drawing measures 250 × 100 mm at 1:500 and does not fit A4 portrait (190 × "
     "277 mm inside the margins)",
     "/x/a.pdf: 図面は縮尺 1:500 で 250 × 100 mm あり、A4 縦 の用紙 (余白の内側 190 × 277 "
     "mm) に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません"},
    {"DrawingDoesNotFitEitherWay",
     Value(Placed("a.pdf", Message(MessageId::DrawingDoesNotFitPaper,
                                   {"1200.5 × 900 mm", "1:1", "A0", Message(MessageId::Nothing),
                                    "821 × 1169 mm"}))),
     "a.pdf: the drawing measures 1200.5 × 900 mm at 1:1 and does not fit A0 (821 × 1169 mm "
     "inside the margins)",
     "a.pdf: 図面は縮尺 1:1 で 1200.5 × 900 mm あり、A0 の用紙 (余白の内側 821 × 1169 mm) "
     "に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません"},
    {"MapTooLarge",
     [] {
         // Thrown directly, since provoking it for real would take a map with more than ten
         // million features.
         return Raised([] {
             // The empty third argument stands where another row passes a detail text. The last
             // one pairs the limit with the id of what is counted, which gives "more than 10000000
             // features" in English and 地物が 10000000 個を超えます in Japanese.
             throw quillane::maps::MapError(quillane::maps::MapProblem::TooLarge, "big.gpkg", {},
                                            {10000000, MessageId::MapFeatures});
         });
     },
     "big.gpkg: holds more than one map is read to; a real map sheet holds far less (more than "
     "10000000 features)",
     "big.gpkg：一つの地図として読める上限を超えています。実際の図葉ははるかに小さいもので"
     "す（地物が 10000000 個を超えます）"},
    {"MapFolder",
     [] {
         return Raised([] {
             // Only the name goes into the error; the folder itself is not opened. With neither
             // detail nor limit, the sentence ends without brackets.
             throw quillane::maps::MapError(quillane::maps::MapProblem::Folder, "/tmp");
         });
     },
     "/tmp: is a folder, not a map file; only plain files on this computer are opened as maps",
     "/tmp：フォルダーです。地図ファイルではありません。参照図にできるのはこのコンピューター上"
     "の通常のファイルだけです"},
    {"MapWithDetail",
     [] {
         return Raised([] {
             // The detail is quoted as it is in both languages, so the Japanese text keeps the
             // English words "not a TIFF file" in its brackets.
             throw quillane::maps::MapError(quillane::maps::MapProblem::Unreadable, "a.tif",
                                            "not a TIFF file");
         });
     },
     "a.tif: cannot be read as a map (not a TIFF file)", "a.tif：地図として読めません（not a TIFF file）"},
};

// The generator names each test after its row, so a failure or a filter shows WidthNotPositive and
// not an index.
INSTANTIATE_TEST_SUITE_P(Table, Messages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The failures whose English names a path of this machine: checked for
// their id and their Japanese, the path kept in both.
TEST(MessagesOfThisMachine, KeepThePathAndTheSystemsReason)
{
    // The path of this folder differs between machines, so these expectations are put together at
    // run time and cannot be rows of the table.
    const fs::path folder = Messages::Folder();
    const Message encoding = Raised([&folder] {
        quillane::cad::BuiltinHost host;
        // Setting the path is enough to raise the failure; no pattern has to be asked for.
        quillane::definitions::clsPattern(host).SetPatternFilePath((folder / "Utf8.ini").string());
    });
    // Here the full path stands in front, unlike the defects inside Pattern.ini, whose places show
    // the bare file name.
    EXPECT_EQ(encoding.English(), (folder / "Utf8.ini").string() +
                                      ": the file is saved as UTF-8; save it as Shift_JIS (CP932)");
    EXPECT_EQ(encoding.Japanese(),
              (folder / "Utf8.ini").string() +
                  ": UTF-8 で保存されています。シフト JIS (CP932) で保存し直してください");
    // The pipe has no writer, so a reader that simply opened it would wait for ever. The expected
    // message requires that its kind is noticed without such a wait.
    const Message pipe = Raised([&folder] {
        const std::string path = (folder / "pipe.json").string();
        ::mkfifo(path.c_str(), 0600);
        quillane::cad::ReadDrawingFile(path);
    });
    EXPECT_EQ(pipe.English(), (folder / "pipe.json").string() + ": is a pipe, not a drawing file");
    EXPECT_EQ(pipe.Japanese(),
              (folder / "pipe.json").string() + ": パイプです。図面ファイルではありません");
    // The folder "no" is never created, so the write already fails at the temporary file and the
    // system's reason is that there is no such file or directory.
    const std::string target = (folder / "no" / "a.json").string();
    const Message write = Raised([&target] { quillane::WriteFileAtomically(target, "x"); });
    // The path stands inside the English sentence but opens the Japanese one, so it cannot be
    // treated as a common prefix of the two.
    EXPECT_EQ(write.English(), "cannot write " + target +
                                   ": cannot create a temporary file in its folder: No such file "
                                   "or directory");
    // The system's reason is translated too, from "No such file or directory", and not attached in
    // English.
    EXPECT_EQ(write.Japanese(), target + " に書き込めません: フォルダーに一時ファイルを作れません: "
                                         "ファイルまたはフォルダーがありません");
}

// What is not ours is said in a Japanese sentence around its own text; a
// host's own Japanese sentence stands as it is.
TEST(MessagesNotOurs, AreSaidAsUnexpectedWithTheirText)
{
    // A plain standard exception carries no Message, so its own text is all there is to show, in
    // brackets after the Japanese sentence.
    EXPECT_EQ(quillane::JapaneseOf(std::runtime_error("frobnication failed")),
              "予期しないエラーです (frobnication failed)");
    // The expected text in brackets is what the standard library returns from what() here, so it
    // depends on the library in use.
    EXPECT_EQ(quillane::JapaneseOf(std::bad_alloc()), "予期しないエラーです (std::bad_alloc)");
    // A host's sentence has no English form: the one text serves as what() and as the Japanese
    // reason, which the two checks below confirm.
    const quillane::Failure host(Message(
        MessageId::HostSentence, {"凡例レイヤ「林班界」は書き込めません (読み取り専用)。"}));
    EXPECT_EQ(quillane::JapaneseOf(host), "凡例レイヤ「林班界」は書き込めません (読み取り専用)。");
    // Compares the characters, since what() gives a C string and a plain comparison would look at
    // the pointers.
    EXPECT_STREQ(host.what(), "凡例レイヤ「林班界」は書き込めません (読み取り専用)。");
    // A place put in front of a failure that is not ours keeps it whole.
    EXPECT_EQ(quillane::PlacedBefore("a.dxf", std::runtime_error("disk on fire")).Japanese(),
              "予期しないエラーです (a.dxf: disk on fire)");
}

// The messages that the program's own parts raise, caught as the windows
// catch them, all come out in Japanese.
TEST(MessagesRaised, AreAllSaidInJapanese)
{
    // Uses a folder under another name than the shared one, because this test removes its folder
    // at the end while other tests may still need theirs.
    const fs::path folder = quillane::testing::FreshFolder("messages-raised");
    // Only six sections are needed, and their line numbers do not matter here: the loop checks the
    // kind of answer, not its exact text.
    std::ofstream(folder / "Pattern.ini", std::ios::binary)
        << "[a]\r\nW1=0\r\n[b]\r\nW1=10\r\nC1=0 0 -1\r\n[c]\r\nL1=0  0 1 1\r\n[d]\r\nR1=1.2.3 0 "
           "1\r\n[e]\r\nP1=0 0 1\r\n[f]\r\nW1=x\r\n";
    // The closures hold the folder by reference and nothing runs yet, so the file above and the
    // folder must last until the loop has finished.
    const auto pattern = [&](const char* name) {
        return [&folder, name] {
            quillane::cad::BuiltinHost host;
            quillane::definitions::clsPattern patterns(host);
            patterns.SetPatternFilePath((folder / "Pattern.ini").string());
            patterns.SetdMag(1);
            patterns.SetdScale(1);
            std::vector<std::shared_ptr<quillane::host::HostPrimitive>> made;
            patterns.GetPattern(name, made);
        };
    };
    // Takes the text by value, since most arguments are joined on the spot and would otherwise be
    // gone when the closure runs.
    const auto load = [](std::string json) {
        return [json] {
            quillane::cad::BuiltinHost host;
            quillane::cad::LoadDrawingJson(host, json, "plan.json");
        };
    };
    // A document that is complete but for its open brackets. The entries built on it add one bad
    // value and close it again, so the parser gets past the syntax and reaches that value. The
    // number 1e999 is the exception, as it is too large already for reading as a number.
    const std::string head = R"({"format": "quillane-drawing", "version": 1, "documents": [)";
    const std::string doc =
        head + R"({"name": "d", "scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": [)";
    // Calls that must throw, each stored without being run. They need no expected text, so a new
    // kind of failure can be covered by adding one entry.
    const std::function<void()> failures[] = {
        pattern("a"),
        pattern("b"),
        pattern("c"),
        pattern("d"),
        pattern("e"),
        pattern("f"),
        load("{\"format\": "),
        load("[]"),
        load(R"({"format": "x", "version": 1, "documents": []})"),
        load(R"({"format": "quillane-drawing", "version": 2, "documents": []})"),
        load(head + R"({"name": "d", "scale": [1, 0], "currentLayer": 0, "layers": [], )"
                    R"("primitives": []}]})"),
        load(doc + R"({"type": "line"}]}]})"),
        load(doc + R"({"operation": "", "type": "spline"}]}]})"),
        load(doc + R"({"operation": "", "type": "circle", "center": [0, 0], "radius": -1}]}]})"),
        load(doc + R"({"operation": "", "type": "mark", "position": [0, "1"], "size": 1}]}]})"),
        load(doc + R"({"operation": "", "type": "circle", "center": [1e999, 0], "radius": 1}]}]})"),
        load(std::string(300, '[') + std::string(300, ']')),
        [&] {
            // Written inside the entry itself, so the file exists only once this entry has run;
            // the stream is closed before the path is set.
            std::ofstream(folder / "Utf8.ini", std::ios::binary) << "[三角]\r\nW1=1\r\n";
            quillane::cad::BuiltinHost host;
            quillane::definitions::clsPattern(host).SetPatternFilePath(
                (folder / "Utf8.ini").string());
        },
        [&] { quillane::cad::ReadDrawingFile(folder.string()); },
        [&] {
            const std::string pipe = (folder / "pipe.json").string();
            ::mkfifo(pipe.c_str(), 0600);
            quillane::cad::ReadDrawingFile(pipe);
        },
        [&] { quillane::cad::ReadDrawingFile("/dev/null"); },
        [&] { quillane::cad::ReadDrawingFile((folder / "none.json").string()); },
        [&] { quillane::WriteFileAtomically((folder / "no" / "a.json").string(), "x"); },
    };
    // Each entry has to throw, carry a Message, have a Japanese sentence of its own and leave no
    // English prose in it.
    for (const auto& failure : failures) {
        try {
            failure();
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            // Stops the whole test, so later entries are not tried once a failure without a
            // Message turns up.
            ASSERT_NE(quillane::MessageOf(e), nullptr) << e.what();
            // Takes the exception itself and not its text, so the Japanese is made from the id and
            // the fields and not by matching English words.
            const std::string japanese = quillane::JapaneseOf(e);
            EXPECT_EQ(japanese.rfind("予期しないエラーです", 0), std::string::npos) << e.what();
            // Prints both texts, since the English shows which failure it was and the Japanese
            // where the foreign words were left.
            EXPECT_FALSE(HasEnglishProse(japanese)) << e.what() << "\n" << japanese;
        }
    }
    fs::remove_all(folder);
}

} // namespace
