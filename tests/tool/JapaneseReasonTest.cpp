// The reasons the windows show: every failure in Japanese, with the facts
// of the English message (file, line, section, entry, values) kept.
#include "tool/JapaneseReason.h"

#include "base/FileOutput.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/model/BuiltinHost.h"
#include "definitions/clsPattern.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/stat.h>

namespace fs = std::filesystem;
using quillane::tool::JapaneseReason;

namespace {

// Words of English prose left in a reason: four or more lower-case letters
// in a row outside quotes, paths and file names, and the place of a value
// in a drawing file ("documents[0].scale:").
bool HasEnglishProse(const std::string& text)
{
    // At each position the alternatives are tried from left to right. In "plan.json:
    // documents[0].primitives[2].start: 点 [x, y] が要ります" the fourth one takes the file name and the
    // last one the place, which it knows by the colon that ends it. A single word directly before
    // a colon is dropped the same way. A file name with an extension outside the list still counts
    // as prose unless a slash, quotes or a colon covers it.
    const std::regex quoted(
        R"re("[^"]*"|「[^」]*」|\S*/\S*|\S+\.(ini|json|dxf|svg|txt)|[A-Za-z0-9_.\[\]]+:)re");
    // The matches go before the search because names, paths and quoted values may hold any
    // letters: 「spline」 in a correct Japanese reason must not count as prose.
    const std::string bare = std::regex_replace(text, quoted, "");
    // Runs shorter than four let units such as mm and MiB through, and capitals as in JSON or
    // CP932 do not count at all.
    return std::regex_search(bare, std::regex("[a-z]{4,}"));
}

// Feeds finished English texts to JapaneseReason, so no failure is raised here and the wording
// itself selects the translation. When an English message changes in the program, its row has to
// change with it.
TEST(JapaneseReason, SaysEachKindOfMessageInJapaneseWithItsFacts)
{
    const struct {
        const char* english;
        const char* japanese;
    } cases[] = {
        {"Pattern.ini:58 [点] R1: field 2 of 3 \"-1OO\" is not a number",
         "Pattern.ini:58 [点] R1: 3 個の欄の 2 番目 \"-1OO\" は数値ではありません"},
        {"Pattern.ini:5 [三角] L1: 3 fields, a line takes 4",
         "Pattern.ini:5 [三角] L1: 欄が 3 個です。線分 (L)には 4 個の欄が要ります"},
        {"Pattern.ini:3 [Tri] C1: field 3 is -70; a radius cannot be negative",
         "Pattern.ini:3 [Tri] C1: 3 番目の欄 (半径) が -70 です。半径は負にできません"},
        {"Combination.ini:3 [kind] C2: pattern 「Typo」 is not in Pattern.ini",
         "Combination.ini:3 [kind] C2: 図形「Typo」が Pattern.ini にありません"},
        {"ZudeVava.ini:3 [Layer] Number: layer -3; a layer number cannot be negative",
         "ZudeVava.ini:3 [Layer] Number: レイヤー -3 は使えません。レイヤー番号は負にできません"},
        {"/opt/q/Pattern.ini: no such file", "/opt/q/Pattern.ini: ファイルがありません"},
        {"/home/u/cfg/quillane: cannot make the folder of the settings: Not a directory",
         "/home/u/cfg/quillane: 設定のフォルダーを作れません: フォルダーではありません"},
        {"/opt/q/ZudeVava.ini: is not CP932 text, and is not written",
         "/opt/q/ZudeVava.ini: CP932 のテキストではないので書き込みません"},
        {"/opt/q/ZudeVava.ini: cannot be read", "/opt/q/ZudeVava.ini: 読めません"},
        {"/opt/q/Pattern.ini: the file is saved as UTF-16; save it as Shift_JIS (CP932)",
         "/opt/q/Pattern.ini: UTF-16 で保存されています。シフト JIS (CP932) "
         "で保存し直してください"},
        {"no legend kind is selected", "凡例の種類が選ばれていません"},
        {"/tmp/fifo.json: is a pipe, not a drawing file",
         "/tmp/fifo.json: パイプです。図面ファイルではありません"},
        {"out.json: the drawing would be larger than 4096 MiB, the largest drawing file that is "
         "read",
         "out.json: 図面が 4096 MiB を超えるので書き出しません。読める図面ファイルは 4096 MiB "
         "までです"},
        {"the drawing would be larger than 4096 MiB, the largest drawing file that is read",
         "図面が 4096 MiB を超えるので保存しません。読める図面ファイルは 4096 MiB までです"},
        {"this legend line would make up to 2857148 primitives, more than the 1000000 one "
         "legend line may make; pick a shorter line, or check the drawing's scale",
         "この凡例線は図形要素が最大 2857148 個になり、一本の上限 1000000 個を超えます。線を短く"
         "するか、図面の縮尺を確かめてください"},
        {"this legend line would be cut at up to 1e+300 points, more than the 1000000 one legend "
         "line may have; pick a shorter line, or check the drawing's scale",
         "この凡例線は区切りが最大 1e+300 点になり、一本の上限 1000000 "
         "点を超えます。線を短くするか、"
         "図面の縮尺を確かめてください"},
        {"ChordPoint: square root of a negative number, the line through (0, 0) and (1, 1) "
         "passes 3 from the anchor",
         "座標を計算できません: 負の数の平方根になりました"},
        {"plan.json: not readable as JSON: parse error at line 3, column 7: syntax error",
         "plan.json: JSON として読めません (3 行 7 桁目)"},
        {"plan.json: documents[0].primitives[2].start: expected a point [x, y]",
         "plan.json: documents[0].primitives[2].start: 点 [x, y] が要ります"},
        {"plan.json: documents[0].primitives[1].legend.points: a legend line has at least two "
         "picks, not 1",
         "plan.json: documents[0].primitives[1].legend.points: 凡例線の指示点は 2 点以上です (1 "
         "点ではなく)"},
        {"plan.json: documents[0].primitives[1].legend.mag: a magnification is a whole percent "
         "from 1 to 1000, not 0",
         "plan.json: documents[0].primitives[1].legend.mag: 倍率は 1 から 1000 までの整数 (%) "
         "です (0 ではなく)"},
        {"the legend line keeps no source (a drawing of an earlier version, or geometry from "
         "elsewhere); it can be selected and deleted, not edited",
         "この凡例線は描いたときの情報 (種類・指示点・線の種類・倍率) を持っていません "
         "(以前の版の図面か、ほかから来た図形です)。選んで消せますが、直せません"},
        {"the legend kind \"防雪保安林\" is not in Combination.ini; the line is kept as it was",
         "凡例の種類「防雪保安林」は Combination.ini にありません。線は元のまま残しました"},
        {"pick 4 is out of range 0..2 (the line has 3 picks)",
         "指示点 4 はありません (0 から 2 まで。線の指示点は 3 点です)"},
        {"legend 1 of the selection does not exist (1 selected)",
         "選択の 1 番目の凡例線はありません (選んでいるのは 1 本です)"},
        {"a pick is inserted into one selected legend line, not 2",
         "指示点は選んだ凡例線 1 本に加えます (2 本ではなく)"},
        {"a legend line keeps at least two picks", "凡例線には指示点が 2 点要ります"},
        {"it is drawn so already", "すでにその値で描かれています"},
        {"plan.json: documents[0].primitives[1].legend.dir: a direction is 0 or 1, not 2",
         "plan.json: documents[0].primitives[1].legend.dir: 方向は 0 か 1 です (2 ではなく)"},
        {"cannot write /x/a.json: cannot create a temporary file in its folder: No such file or "
         "directory",
         "/x/a.json に書き込めません: フォルダーに一時ファイルを作れません: "
         "ファイルまたはフォルダーがありません"},
        {"/x/a.pdf: the drawing measures 250 × 100 mm at 1:500 and does not fit A4 portrait "
         "(190 × 277 mm inside the margins)",
         "/x/a.pdf: 図面は縮尺 1:500 で 250 × 100 mm あり、A4 縦 の用紙 (余白の内側 190 × 277 "
         "mm) に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません"},
        {"a.pdf: the drawing measures 1200.5 × 900 mm at 1:1 and does not fit A0 (821 × 1169 mm "
         "inside the margins)",
         "a.pdf: 図面は縮尺 1:1 で 1200.5 × 900 mm あり、A0 の用紙 (余白の内側 821 × 1169 mm) "
         "に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません"},
    };
    // The rows do not depend on each other, and a mismatch in one does not keep the later ones
    // from being checked.
    for (const auto& c : cases) {
        // All rows share the one EXPECT below, so the trace is what tells which message a mismatch
        // belongs to.
        SCOPED_TRACE(c.english);
        EXPECT_EQ(JapaneseReason(c.english), c.japanese);
    }
    // What the table does not know is still said in a Japanese sentence.
    EXPECT_EQ(JapaneseReason("frobnication failed"), "予期しないエラーです (frobnication failed)");
    // A host's own Japanese sentence is the reason as it stands; an English
    // message that names a kind in Japanese is still translated.
    EXPECT_EQ(JapaneseReason("凡例レイヤ「林班界」は書き込めません (読み取り専用)。"),
              "凡例レイヤ「林班界」は書き込めません (読み取り専用)。");
    // rfind with position 0 can match only at the start, so 0 means "begins with". The Japanese
    // name inside this text must not make it pass for a host's own sentence, so the unknown-error
    // sentence is expected around it.
    EXPECT_EQ(JapaneseReason("水源かん養保安林 failed").rfind("予期しないエラーです", 0), 0u);
}

// The messages that the program's own parts raise, caught as the windows
// catch them, all come out in Japanese.
TEST(JapaneseReason, KnowsTheFailuresThatTheWindowsReport)
{
    // The closures below refer to this folder by reference and run only in the loop, so it has to
    // exist until the loop is done.
    const fs::path folder = quillane::testing::FreshFolder("japanese-reasons");
    // Each section holds one defect: a zero width, a negative radius, two spaces in a row, a
    // malformed number, an odd count of coordinates and a width that is no number. The temporary
    // stream closes at the end of the statement, so the file is complete before a closure reads
    // it.
    std::ofstream(folder / "Pattern.ini", std::ios::binary)
        << "[a]\r\nW1=0\r\n[b]\r\nW1=10\r\nC1=0 0 -1\r\n[c]\r\nL1=0  0 1 1\r\n[d]\r\nR1=1.2.3 0 "
           "1\r\n[e]\r\nP1=0 0 1\r\n[f]\r\nW1=x\r\n";
    // Returns a closure instead of calling at once, so that the exception is thrown inside the try
    // block of the loop.
    const auto pattern = [&](const char* name) {
        return [&folder, name] {
            // A new host and a new pattern object for each run keep one failure from influencing
            // the next.
            quillane::cad::BuiltinHost host;
            quillane::definitions::clsPattern patterns(host);
            patterns.SetPatternFilePath((folder / "Pattern.ini").string());
            // The path, magnification and scale are all set before GetPattern, so that the
            // section's defect is the thing left to fail.
            patterns.SetdMag(1);
            patterns.SetdScale(1);
            std::vector<std::shared_ptr<quillane::host::HostPrimitive>> made;
            patterns.GetPattern(name, made);
        };
    };
    // "plan.json" is only the name that the message shows; the text comes from memory and no such
    // file is written.
    const auto load = [](std::string json) {
        // The text is copied into the closure because the arguments are temporaries that are gone
        // when the loop runs.
        return [json] {
            quillane::cad::BuiltinHost host;
            quillane::cad::LoadDrawingJson(host, json, "plan.json");
        };
    };
    // Both prefixes leave brackets open for the cases to close. After doc, a primitive is followed
    // by "]}]}", which closes the primitives, the document, the documents and the whole object. A
    // miscounted bracket would turn the intended failure into a plain syntax error.
    const std::string head = R"({"format": "quillane-drawing", "version": 1, "documents": [)";
    const std::string doc =
        head + R"({"name": "d", "scale": [1, 1], "currentLayer": 0, "layers": [], "primitives": [)";
    // The array only stores the calls. Its entries go from pattern sections to JSON texts (broken
    // syntax, wrong structure, wrong values) and then to the file system. The 300 nested brackets
    // are balanced, so that entry is not a case of a missing bracket.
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
            // The section name is what makes the encoding visible: in plain ASCII the bytes would
            // be the same in UTF-8 and CP932. Setting the path is expected to fail by itself,
            // without a call of GetPattern.
            std::ofstream(folder / "Utf8.ini", std::ios::binary) << "[三角]\r\nW1=1\r\n";
            quillane::cad::BuiltinHost host;
            quillane::definitions::clsPattern(host).SetPatternFilePath(
                (folder / "Utf8.ini").string());
        },
        [&] { quillane::cad::ReadDrawingFile(folder.string()); },
        [&] {
            // Opening a pipe for reading normally waits for a writer, and there is none here. The
            // reader has to refuse the pipe without waiting, or the test would hang instead of
            // failing.
            const std::string pipe = (folder / "pipe.json").string();
            ::mkfifo(pipe.c_str(), 0600);
            quillane::cad::ReadDrawingFile(pipe);
        },
        [&] { quillane::cad::ReadDrawingFile("/dev/null"); },
        [&] { quillane::cad::ReadDrawingFile((folder / "none.json").string()); },
        [&] { quillane::WriteFileAtomically((folder / "no" / "a.json").string(), "x"); },
    };
    // An entry that throws nothing is recorded as a failure, and the loop goes on to the next one.
    for (const auto& failure : failures) {
        try {
            failure();
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            // Only the text of what() is handed over, as in the table test; the type of the
            // exception plays no part.
            const std::string japanese = JapaneseReason(e.what());
            // npos means that the reason does not begin with the sentence for unknown messages, so
            // the translation recognised the text.
            EXPECT_EQ(japanese.rfind("予期しないエラーです", 0), std::string::npos) << e.what();
            // The check above is not enough: a recognised message could still carry an English
            // tail, such as a system error that was passed through.
            EXPECT_FALSE(HasEnglishProse(japanese)) << e.what() << "\n" << japanese;
        }
    }
    fs::remove_all(folder);
}

} // namespace
