// The table of failure reasons: each row recognises one kind of English
// message by its wording and says it again in Japanese, keeping the facts
// that the message carries (where, which value, which file).
#include "tool/JapaneseReason.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <regex>
#include <utility>
#include <vector>

namespace quillane::tool {

namespace {

using Match = std::smatch;

// Translates an English failure message into Japanese by trying a table of regular expressions in
// order. JapaneseReason lets text that already has a Japanese full stop through, then takes the
// first row whose pattern fits the whole message and has its function build the sentence from the
// captured groups. Rows made by Placed keep the place in front, while rows made by R phrase
// everything themselves. The patterns depend on the exact wording of the messages, so a reworded
// message falls to the general sentence at the end until its row is changed too.
struct Row {
    std::regex pattern;
    std::function<std::string(const Match&)> say;
};

// The system's reason (strerror's text) in Japanese; an unknown one as it is.
std::string SystemReason(const std::string& english)
{
    // The message carries the system's text and not its number, so each code is turned back into
    // text and compared. This holds while the text comes from the same C library in the same
    // language as strerror gives here.
    static const std::pair<int, const char*> kReasons[] = {
        {ENOENT, "ファイルまたはフォルダーがありません"},
        {EACCES, "アクセスが許されていません"},
        {EPERM, "操作が許されていません"},
        {ENOSPC, "ディスクに空きがありません"},
        {EDQUOT, "使える容量を超えました"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {EISDIR, "フォルダーです"},
        {ENOTDIR, "フォルダーではありません"},
        {EEXIST, "既にあります"},
        {ENAMETOOLONG, "名前が長すぎます"},
        {EIO, "入出力エラーです"},
        {EFBIG, "ファイルが大きすぎます"},
        {ELOOP, "シンボリックリンクが多すぎるか、循環しています"},
        {EMFILE, "開いているファイルが多すぎます"},
        {EBUSY, "使用中です"},
        {ETXTBSY, "使用中です"},
        {EBADF, "ファイルが開かれていません"},
    };
    for (const auto& [code, japanese] : kReasons) {
        if (english == std::strerror(code)) {
            return japanese;
        }
    }
    // An unlisted reason stays in English inside the Japanese sentence, so the fact is kept even
    // though the languages mix.
    return english;
}

// Serves the row for a wrong number of fields, whose pattern lets four wordings through. Three are
// tested and the last return stands for "a mark"; a fifth wording added to the pattern needs a
// branch here, or it would be called a point.
std::string Element(const std::string& what)
{
    if (what == "a line") {
        return "線分 (L)";
    }
    if (what == "a circle") {
        return "円 (C)";
    }
    if (what == "an arc") {
        return "円弧 (A)";
    }
    return "点 (R)";
}

// Compares the whole step text, so a change of one word in the message that reports it makes the
// lookup miss. The English step is then passed on unchanged.
std::string WriteStep(const std::string& what)
{
    static const std::pair<const char*, const char*> kSteps[] = {
        {"cannot create a temporary file in its folder", "フォルダーに一時ファイルを作れません"},
        {"write failed", "書き込みに失敗しました"},
        {"flushing to disk failed", "ディスクへの書き出しに失敗しました"},
        {"cannot replace the file", "ファイルを置き換えられません"},
        {"the file is write-protected and is not replaced",
         "書き込み禁止のファイルなので置き換えません"},
        {"cannot follow the symbolic link", "シンボリックリンクをたどれません"},
        {"cannot copy the permissions of the existing file",
         "元のファイルのアクセス権を写せません"},
    };
    for (const auto& [english, japanese] : kSteps) {
        if (what == english) {
            return japanese;
        }
    }
    return what;
}

// Takes the four phrases that the coordinate row's pattern lists. Three are tested; the last
// return is the answer for "the result overflows", and would be given for any phrase added to the
// pattern alone.
std::string Arithmetic(const std::string& what)
{
    if (what == "division by zero") {
        return "0 で割ることになりました (点が重なっています)";
    }
    if (what == "square root of a negative number") {
        return "負の数の平方根になりました";
    }
    if (what == "an argument is not a finite number") {
        return "数値でない値があります";
    }
    return "数値が大きすぎます";
}

// $n of the match.
std::string At(const Match& m, int n)
{
    // Group 0 is the whole message and 1 the first parenthesis. A group that took no part in the
    // match gives an empty string instead of an error, which the rows with an optional paper
    // orientation rely on.
    return m[n].str();
}

Row R(const char* pattern, std::function<std::string(const Match&)> say)
{
    // A malformed pattern throws std::regex_error here. As the table is built on first use, that
    // would surface at the first translation and not at program start.
    return Row{std::regex(pattern), std::move(say)};
}

// A row whose Japanese is `before` $1 `after`: the place stays in front.
Row Placed(const char* pattern, std::function<std::string(const Match&)> say)
{
    // Group 1 of the pattern has to be the place, and `say` starts from group 2. For
    // "Pattern.ini:5 [三角] C1: 3 fields, a polyline takes pairs" the result begins with
    // "Pattern.ini:5 [三角] C1: " and goes on with "値が 3 個です".
    return R(pattern, [say = std::move(say)](const Match& m) { return At(m, 1) + ": " + say(m); });
}

const std::vector<Row>& Rows()
{
    // Built once, on the first call, because compiling this many expressions is slow; the language
    // makes that first initialisation thread-safe. The order of the rows is part of the table's
    // meaning, since the first fit wins.
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        // Values of the definition and settings files ("Pattern.ini:5 [三角] C1: ...").
        r.push_back(
            Placed(R"re(^(.*): (\d+) fields?, a polyline takes pairs$)re", [](const Match& m) {
                // The optional "s" in the pattern takes both "1 field" and "5 fields"; the
                // Japanese needs no plural.
                return "値が " + At(m, 2) + " 個です。x y の組（偶数個）で指定してください";
            }));
        // The alternatives in group 3 are the words that Element knows. "3 fields, a line takes 4"
        // becomes "欄が 3 個です。線分 (L)には 4 個の欄が要ります".
        r.push_back(
            Placed(R"re(^(.*): (\d+) fields?, (a line|a circle|an arc|a mark) takes (\d+)$)re",
                   [](const Match& m) {
                       return "欄が " + At(m, 2) + " 個です。" + Element(At(m, 3)) + "には " +
                              At(m, 4) + " 個の欄が要ります";
                   }));
        // Japanese names the total before the position, so group 3 is used ahead of group 2:
        // "field 2 of 4" is said as "4 個の欄の 2 番目".
        r.push_back(Placed(R"re(^(.*): field (\d+) of (\d+) is empty \(two spaces in a row\)$)re",
                           [](const Match& m) {
                               return At(m, 3) + " 個の欄の " + At(m, 2) +
                                      " 番目が空です (半角空白が二つ続いています)";
                           }));
        // The quotation marks lie inside group 4, so the value appears quoted in the Japanese as
        // well. The greedy match up to the last quotation mark also copes with a value that
        // contains one.
        r.push_back(Placed(R"re(^(.*): field (\d+) of (\d+) (".*") is not a number$)re",
                           [](const Match& m) {
                               return At(m, 3) + " 個の欄の " + At(m, 2) + " 番目 " + At(m, 4) +
                                      " は数値ではありません";
                           }));
        // Differs from the row above in its ending alone; as the whole message has to match, the
        // two cannot be confused.
        r.push_back(Placed(R"re(^(.*): field (\d+) of (\d+) (".*") is out of range$)re",
                           [](const Match& m) {
                               return At(m, 3) + " 個の欄の " + At(m, 2) + " 番目 " + At(m, 4) +
                                      " は大きすぎて扱えません";
                           }));
        r.push_back(Placed(R"re(^(.*): (".*") is not a whole number$)re",
                           [](const Match& m) { return At(m, 2) + " は整数ではありません"; }));
        // The length is taken as any run without blanks and repeated as printed, so forms such as
        // 1e+300 come through unchanged.
        r.push_back(Placed(
            R"re(^(.*): a length of (\S+) is out of range at this scale$)re",
            [](const Match& m) { return "長さ " + At(m, 2) + " はこの縮尺では大きすぎます"; }));
        // What follows "bytes" in the message is matched but not used; the Japanese states both
        // possible causes, too many bytes or a NUL, in its own words.
        r.push_back(Placed(R"re(^(.*): the value is cut at (\d+) bytes .*$)re", [](const Match& m) {
            return "値が " + At(m, 2) +
                   " バイトを超えるか NUL を含むため途中で切れます。値の全体を読めません";
        }));
        r.push_back(
            Placed(R"re(^(.*): the value is not CP932 \(Shift_JIS\) text$)re", [](const Match&) {
                return std::string("値が CP932 (シフト JIS) の文字列ではありません");
            }));
        // The optional minus sign matters, since the widths refused are zero and the negative
        // ones; without it "-3" would match no row.
        r.push_back(Placed(
            R"re(^(.*): a width of (-?\d+); a pattern's width must be a positive whole number$)re",
            [](const Match& m) {
                return "幅が " + At(m, 2) + " です。図形の幅は正の整数で書きます";
            }));
        // Here a semicolon stands before "a radius", while the drawing-file row for a radius wants
        // a colon there. That keeps the two apart wherever they stand in the table.
        r.push_back(Placed(
            R"re(^(.*): field (\d+) is (\S+); a radius cannot be negative$)re", [](const Match& m) {
                return At(m, 2) + " 番目の欄 (半径) が " + At(m, 3) + " です。半径は負にできません";
            }));
        r.push_back(Placed(R"re(^(.*): field (\d+) is (\S+); a mark's size cannot be negative$)re",
                           [](const Match& m) {
                               return At(m, 2) + " 番目の欄 (大きさ) が " + At(m, 3) +
                                      " です。点の大きさは負にできません";
                           }));
        r.push_back(Placed(R"re(^(.*): a blank of (-?\d+); a blank cannot be negative$)re",
                           [](const Match& m) {
                               return "空白が " + At(m, 2) + " です。空白の長さは負にできません";
                           }));
        // The name is found between the corner brackets and may itself contain blanks or colons.
        // The next row begins the same way, and the words after the closing bracket decide between
        // them.
        r.push_back(
            Placed(R"re(^(.*): pattern 「(.*)」 is not in Pattern.ini$)re", [](const Match& m) {
                return "図形「" + At(m, 2) + "」が Pattern.ini にありません";
            }));
        r.push_back(Placed(
            R"re(^(.*): pattern 「(.*)」 has no width in Pattern.ini \(a W entry\); a pattern needs one$)re",
            [](const Match& m) {
                return "図形「" + At(m, 2) + "」に幅 (W の項目) がありません。図形には幅が要ります";
            }));
        r.push_back(Placed(
            R"re(^(.*): layer (-?\d+); a layer number cannot be negative$)re", [](const Match& m) {
                return "レイヤー " + At(m, 2) + " は使えません。レイヤー番号は負にできません";
            }));
        // The encoding found is captured and repeated, so one row serves both; a message naming a
        // third encoding would need its name added to the alternatives.
        r.push_back(Placed(
            R"re(^(.*): the file is saved as (UTF-8|UTF-16); save it as Shift_JIS \(CP932\)$)re",
            [](const Match& m) {
                return At(m, 2) + " で保存されています。シフト JIS (CP932) で保存し直してください";
            }));
        r.push_back(Placed(R"re(^(.*): no such file$)re",
                           [](const Match&) { return std::string("ファイルがありません"); }));
        // The closing words tell this from the folder messages for drawing files and points files
        // further down, which have rows of their own.
        r.push_back(Placed(R"re(^(.*): is a folder, not a definition file$)re", [](const Match&) {
            return std::string("フォルダーです。定義ファイルではありません");
        }));

        // Drawing a legend line.
        r.push_back(R(R"re(^there is no legend kind to draw \(Combination.ini lists none\)$)re",
                      [](const Match&) {
                          return std::string(
                              "描ける凡例の種類がありません (Combination.ini に一つもありません)");
                      }));
        r.push_back(R(R"re(^no legend kind is selected$)re",
                      [](const Match&) { return std::string("凡例の種類が選ばれていません"); }));
        // The message begins with no place, so this is a plain R row and the facts start at group
        // 1. The English advice after the semicolon is swallowed by the trailing wildcard and the
        // Japanese gives its own.
        r.push_back(R(
            R"re(^this legend line would make up to (\S+) primitives, more than the (\d+) one legend line may make;.*$)re",
            [](const Match& m) {
                return "この凡例線は図形要素が最大 " + At(m, 1) + " 個になり、一本の上限 " +
                       At(m, 2) + " 個を超えます。線を短くするか、図面の縮尺を確かめてください";
            }));
        // The counterpart of the row above for cut points instead of primitives; the two sentences
        // differ in that count and share the advice.
        r.push_back(R(
            R"re(^this legend line would be cut at up to (\S+) points, more than the (\d+) one legend line may have;.*$)re",
            [](const Match& m) {
                return "この凡例線は区切りが最大 " + At(m, 1) + " 点になり、一本の上限 " +
                       At(m, 2) + " 点を超えます。線を短くするか、図面の縮尺を確かめてください";
            }));
        r.push_back(R(R"re(^an unknown failure$)re",
                      [](const Match&) { return std::string("原因の分からない失敗です"); }));
        r.push_back(R(
            R"re(^pitch (\d+) of the legend sequence is (\S+); a pitch must be a positive number$)re",
            [](const Match& m) {
                return "凡例の並びの " + At(m, 1) + " 番目の長さが " + At(m, 2) +
                       " です。長さは正の数でなければなりません";
            }));
        r.push_back(R(R"re(^the legend sequence has no pitch.*$)re", [](const Match&) {
            return std::string("凡例の並びに長さが一つもありません");
        }));
        r.push_back(R(R"re(^the legend sequence has no entry to stamp$)re", [](const Match&) {
            return std::string("凡例の並びに描くものがありません");
        }));
        // The position in group 3 may hold blanks and commas, so it is taken up to the fixed words
        // after the colon and not as a single run of characters.
        r.push_back(R(
            R"re(^pitch (\d+) \((\S+)\) is too small to measure off at (.*): the cut does not move from the previous one$)re",
            [](const Match& m) {
                return "凡例の並びの " + At(m, 1) + " 番目の長さ " + At(m, 2) + " は " + At(m, 3) +
                       " の座標では小さすぎて測れません";
            }));
        // The capitalised word before the colon is matched but not captured, so it is left out of
        // the Japanese. "Name: division by zero" becomes "座標を計算できません: 0 で割ることになりました (点が重なっています)".
        r.push_back(R(
            R"re(^[A-Z][A-Za-z]*: (division by zero|square root of a negative number|an argument is not a finite number|the result overflows).*$)re",
            [](const Match& m) { return "座標を計算できません: " + Arithmetic(At(m, 1)); }));
        r.push_back(R(R"re(^layer number (-?\d+) is negative$)re",
                      [](const Match& m) { return "レイヤー番号 " + At(m, 1) + " は負です"; }));
        r.push_back(
            R(R"re(^a curve cannot be built through a point that is not a number$)re",
              [](const Match&) { return std::string("数値でない点を通る曲線は作れません"); }));
        r.push_back(
            R(R"re(^the curve overflows: its points are too far apart$)re",
              [](const Match&) { return std::string("点が離れすぎていて曲線を計算できません"); }));
        r.push_back(R(R"re(^the curve through the points cannot be computed$)re",
                      [](const Match&) { return std::string("点を通る曲線を計算できません"); }));
        // The number may be negative, and whatever follows it is ignored.
        r.push_back(R(R"re(^unknown curve type (-?\d+).*$)re",
                      [](const Match& m) { return "曲線の種類 " + At(m, 1) + " はありません"; }));
        r.push_back(R(R"re(^the drawing's scale (\S+) has no ratio \(numerator 0\)$)re",
                      [](const Match& m) {
                          return "図面の縮尺 " + At(m, 1) + " は比になりません (分子が 0 です)";
                      }));
        r.push_back(R(R"re(^the tool cannot start: no drawing is open$)re", [](const Match&) {
            return std::string("図面が開かれていないので始められません");
        }));
        r.push_back(R(R"re(^the point is too far out to snap to the grid$)re", [](const Match&) {
            return std::string("点が遠すぎてグリッドに合わせられません");
        }));
        r.push_back(R(R"re(^too many vertices to snap to$)re",
                      [](const Match&) { return std::string("スナップする頂点が多すぎます"); }));

        // The settings file of a drawn legend line (tool/DrawLegend.cpp and
        // definitions/clsIniEdit.h's WriteProblem).
        r.push_back(Placed(R"re(^(.*): cannot make the folder of the settings: (.*)$)re",
                           [](const Match& m) {
                               // Two translations are joined: the row says which step failed and
                               // SystemReason says why.
                               return "設定のフォルダーを作れません: " + SystemReason(At(m, 2));
                           }));
        r.push_back(
            Placed(R"re(^(.*): is not CP932 text, and is not written$)re", [](const Match&) {
                return std::string("CP932 のテキストではないので書き込みません");
            }));
        r.push_back(Placed(R"re(^(.*): cannot be written$)re",
                           [](const Match&) { return std::string("書き込めません"); }));
        r.push_back(Placed(R"re(^(.*): cannot be read$)re",
                           [](const Match&) { return std::string("読めません"); }));

        // Drawing files ("plan.json: documents[0].scale: ...").
        r.push_back(Placed(R"re(^(.*): cannot open: (.*)$)re",
                           [](const Match& m) { return "開けません: " + SystemReason(At(m, 2)); }));
        // The colon directly after "read" is required, so the messages about a sheet template or a
        // points file, which go on with other words, do not end up here.
        r.push_back(Placed(R"re(^(.*): cannot read: (.*)$)re",
                           [](const Match& m) { return "読めません: " + SystemReason(At(m, 2)); }));
        r.push_back(Placed(R"re(^(.*): is (a folder|a pipe|a socket|a device|a special file), not a drawing file$)re",
                           [](const Match& m) {
                               const std::string kind = At(m, 2);
                               // The last branch stands for "a special file", the one remaining
                               // alternative of the pattern. A kind added there without a branch
                               // here would be described as a special file.
                               const char* name = kind == "a folder"   ? "フォルダー"
                                                  : kind == "a pipe"   ? "パイプ"
                                                  : kind == "a socket" ? "ソケット"
                                                  : kind == "a device" ? "デバイス"
                                                                       : "特殊なファイル";
                               return std::string(name) + "です。図面ファイルではありません";
                           }));
        r.push_back(Placed(
            R"re(^(.*): the drawing would be larger than (\d+) MiB, the largest drawing file that is read$)re",
            [](const Match& m) {
                return "図面が " + At(m, 2) + " MiB を超えるので書き出しません。読める図面ファイルは " +
                       At(m, 2) + " MiB までです";
            }));
        // The same message without a file in front. The row above needs a place and a colon before
        // "the drawing", so each message fits one of the two, and here the limit is group 1
        // instead of group 2.
        r.push_back(R(
            R"re(^the drawing would be larger than (\d+) MiB, the largest drawing file that is read$)re",
            [](const Match& m) {
                return "図面が " + At(m, 1) + " MiB を超えるので保存しません。読める図面ファイルは " +
                       At(m, 1) + " MiB までです";
            }));
        r.push_back(
            Placed(R"re(^(.*): larger than (\d+) MiB, the largest drawing file that is read$)re",
                   [](const Match& m) {
                       return At(m, 2) + " MiB を超えています。読める図面ファイルは " + At(m, 2) +
                              " MiB までです";
                   }));
        // The limit is repeated from the message and not written here, so the Japanese stays right
        // if the limit changes.
        r.push_back(Placed(
            R"re(^(.*): values nested more than (\d+) levels deep;.*$)re", [](const Match& m) {
                return "入れ子が " + At(m, 2) +
                       " 段を超えています。図面がこれほど深く入れ子になることはありません";
            }));
        r.push_back(Placed(R"re(^(.*): not readable as JSON: .*?line (\d+), column (\d+).*$)re",
                           [](const Match& m) {
                               return "JSON として読めません (" + At(m, 2) + " 行 " + At(m, 3) +
                                      " 桁目)";
                           }));
        // Catches the JSON failures that carry no position; placed ahead of the row above it would
        // take those messages too, and the line and column would be lost.
        r.push_back(Placed(R"re(^(.*): not readable as JSON: .*$)re",
                           [](const Match&) { return std::string("JSON として読めません"); }));
        // The raw string needs its "re" delimiter here: the pattern contains a closing parenthesis
        // followed by a quotation mark, which would end a plain raw string early.
        r.push_back(Placed(R"re(^(.*): missing "(.*)"$)re",
                           [](const Match& m) { return "\"" + At(m, 2) + "\" がありません"; }));
        r.push_back(Placed(R"re(^(.*): expected an object$)re", [](const Match&) {
            return std::string("オブジェクト ({...}) が要ります");
        }));
        r.push_back(Placed(R"re(^(.*): expected an array$)re",
                           [](const Match&) { return std::string("配列 ([...]) が要ります"); }));
        r.push_back(Placed(R"re(^(.*): expected a string$)re",
                           [](const Match&) { return std::string("文字列が要ります"); }));
        // Fits a message that ends right after "a number"; the longer "a number of at least 0" has
        // its own row, and the order of the two does not matter.
        r.push_back(Placed(R"re(^(.*): expected a number$)re",
                           [](const Match&) { return std::string("数値が要ります"); }));
        r.push_back(Placed(R"re(^(.*): expected a whole number$)re",
                           [](const Match&) { return std::string("整数が要ります"); }));
        r.push_back(Placed(
            R"re(^(.*): expected a number of at least 0, not (-?\d+)$)re",
            [](const Match& m) { return "0 以上の数が要ります (" + At(m, 2) + " ではなく)"; }));
        // The square brackets are escaped because they would otherwise form a set that matches one
        // single character.
        r.push_back(Placed(R"re(^(.*): expected a point \[x, y\]$)re",
                           [](const Match&) { return std::string("点 [x, y] が要ります"); }));
        r.push_back(Placed(R"re(^(.*): expected \[numerator, denominator\]$)re",
                           [](const Match&) { return std::string("[分子, 分母] が要ります"); }));
        r.push_back(Placed(R"re(^(.*): the number is out of range$)re",
                           [](const Match&) { return std::string("数値が範囲を超えています"); }));
        r.push_back(Placed(R"re(^(.*): a radius cannot be negative$)re",
                           [](const Match&) { return std::string("半径は負にできません"); }));
        r.push_back(Placed(R"re(^(.*): a mark size cannot be negative$)re",
                           [](const Match&) { return std::string("点の大きさは負にできません"); }));
        // The value refused is repeated in parentheses at the end, the shape used by the other
        // rows whose message ends in "not" and a value.
        r.push_back(
            Placed(R"re(^(.*): a curve type is 0, 1 or 2, not (-?\d+)$)re", [](const Match& m) {
                return "曲線の種類は 0、1、2 のどれかです (" + At(m, 2) + " ではなく)";
            }));
        // Editing legend lines already drawn (the drawing window).
        r.push_back(R(
            R"re(^the legend line keeps no source \(.*\); it can be selected and deleted, not edited$)re",
            [](const Match&) {
                // The parenthesis in the English message is skipped whatever it says, and the
                // Japanese explains in its own words what the line lacks and where such lines come
                // from.
                return std::string(
                    "この凡例線は描いたときの情報 (種類・指示点・線の種類・倍率) を持って"
                    "いません (以前の版の図面か、ほかから来た図形です)。選んで消せますが、"
                    "直せません");
            }));
        r.push_back(R(R"re(^it is drawn so already$)re",
                      [](const Match&) { return std::string("すでにその値で描かれています"); }));
        // The kind's name is moved into Japanese corner brackets, so its English quotation marks
        // stay outside the group.
        r.push_back(R(
            R"re(^the legend kind "(.*)" is not in Combination.ini; the line is kept as it was$)re",
            [](const Match& m) {
                return "凡例の種類「" + At(m, 1) +
                       "」は Combination.ini にありません。線は元のまま残しました";
            }));
        r.push_back(R(R"re(^a legend line keeps at least two picks$)re",
                      [](const Match&) { return std::string("凡例線には指示点が 2 点要ります"); }));
        r.push_back(
            R(R"re(^pick (-?\d+) is out of range 0\.\.(\d+) \(the line has (\d+) picks\)$)re",
              [](const Match& m) {
                  // The numbers keep the message's count from 0. "pick 5 is out of range 0..4 (the
                  // line has 5 picks)" says that 0 to 4 are possible and that the line has 5
                  // points.
                  return "指示点 " + At(m, 1) + " はありません (0 から " + At(m, 2) +
                         " まで。線の指示点は " + At(m, 3) + " 点です)";
              }));
        r.push_back(R(R"re(^legend (\d+) of the selection does not exist \((\d+) selected\)$)re",
                      [](const Match& m) {
                          return "選択の " + At(m, 1) +
                                 " 番目の凡例線はありません (選んでいるのは " + At(m, 2) +
                                 " 本です)";
                      }));
        r.push_back(R(R"re(^a pick is inserted into one selected legend line, not (\d+)$)re",
                      [](const Match& m) {
                          return "指示点は選んだ凡例線 1 本に加えます (" + At(m, 1) +
                                 " 本ではなく)";
                      }));
        r.push_back(R(R"re(^legend lines cannot be drawn again here$)re",
                      [](const Match&) { return std::string("ここでは凡例線を描き直せません"); }));
        r.push_back(Placed(R"re(^(.*): a legend line has at least two picks, not (\d+)$)re",
                           [](const Match& m) {
                               return "凡例線の指示点は 2 点以上です (" + At(m, 2) + " 点ではなく)";
                           }));
        // Both limits and the refused value come from the message, in groups 2, 3 and 4, so no
        // range is fixed in this table.
        r.push_back(Placed(
            R"re(^(.*): a magnification is a whole percent from (\d+) to (\d+), not (-?\d+)$)re",
            [](const Match& m) {
                return "倍率は " + At(m, 2) + " から " + At(m, 3) + " までの整数 (%) です (" +
                       At(m, 4) + " ではなく)";
            }));
        r.push_back(Placed(R"re(^(.*): a direction is 0 or 1, not (-?\d+)$)re", [](const Match& m) {
            return "方向は 0 か 1 です (" + At(m, 2) + " ではなく)";
        }));
        // What follows the quoted type is dropped; the place and the type are the facts kept.
        r.push_back(Placed(R"re(^(.*): unknown primitive type "(.*)" .*$)re", [](const Match& m) {
            return "図形要素の種類「" + At(m, 2) + "」はありません";
        }));
        r.push_back(Placed(R"re(^(.*): a scale is a ratio of positive whole numbers$)re",
                           [](const Match&) { return std::string("縮尺は正の整数の比です"); }));
        r.push_back(Placed(R"re(^(.*): a listed layer has a name; this one is empty$)re",
                           [](const Match&) { return std::string("レイヤーの名前が空です"); }));
        r.push_back(Placed(R"re(^(.*): layer (-?\d+) is listed twice$)re", [](const Match& m) {
            return "レイヤー " + At(m, 2) + " が二度書かれています";
        }));
        // Group 2 includes the quotation marks, so the name found in the file is shown quoted.
        r.push_back(
            Placed(R"re(^(.*): (".*") is not a drawing of this program .*$)re", [](const Match& m) {
                return At(m, 2) + " はこのプログラムの図面ではありません";
            }));
        // The version found may be any text, since a damaged file can hold anything there, while
        // the version this program reads is matched as digits.
        r.push_back(Placed(R"re(^(.*): version (.*) cannot be read; this program reads (\d+)$)re",
                           [](const Match& m) {
                               return "版 " + At(m, 2) + " は読めません。読めるのは版 " + At(m, 3) +
                                      " です";
                           }));
        // No colon follows the place in this message, so Placed does not fit; group 1 becomes the
        // topic of the Japanese sentence instead.
        r.push_back(R(R"re(^(.*) holds a value that is not a finite number$)re",
                      [](const Match& m) { return At(m, 1) + " に数値でない値があります"; }));
        r.push_back(R(R"re(^(.*) holds text that is not valid UTF-8$)re", [](const Match& m) {
            return At(m, 1) + " に UTF-8 でない文字列があります";
        }));

        // Writing files.
        r.push_back(R(R"re(^cannot write (.*): ([^:]*): ([^:]*)$)re", [](const Match& m) {
            // The last two groups exclude colons, so the path may contain them. "cannot write a:
            // b.json: write failed: No space left on device" splits into "a: b.json", the step for
            // WriteStep and the reason for SystemReason.
            return At(m, 1) + " に書き込めません: " + WriteStep(At(m, 2)) + ": " +
                   SystemReason(At(m, 3));
        }));
        r.push_back(Placed(
            R"re(^(.*): the drawing measures (\S+ × \S+ mm) at (\d+:\d+) and does not fit (\S+?)( landscape| portrait)? \((\S+ × \S+ mm) inside the margins\)$)re",
            [](const Match& m) {
                // The blank before the orientation belongs to the optional group, hence the blank
                // in the comparison. "A4 landscape" gives "A4 横"; a paper size alone leaves the
                // group empty and adds nothing.
                const std::string turned = At(m, 5) == " landscape"  ? " 横"
                                           : At(m, 5) == " portrait" ? " 縦"
                                                                     : "";
                return "図面は縮尺 " + At(m, 3) + " で " + At(m, 2) + " あり、" + At(m, 4) +
                       turned + " の用紙 (余白の内側 " + At(m, 6) +
                       ") に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません";
            }));
        // The map sheet (print, and the desktop program's printing).
        r.push_back(R(
            R"re(^the extent measures (\S+ × \S+ mm) at (\d+:\d+) and does not fit (\S+?)( landscape| portrait)? \(its frame holds (\S+ × \S+ mm)\): give a larger --paper, or --sheets$)re",
            [](const Match& m) {
                // The same treatment as in the row above, but with no place in front, so each
                // group number is one lower.
                const std::string turned = At(m, 4) == " landscape"  ? " 横"
                                           : At(m, 4) == " portrait" ? " 縦"
                                                                     : "";
                // The command-line options named in the English are left out; the advice is put so
                // that it also suits a user working in a window.
                return "印刷する範囲は縮尺 " + At(m, 2) + " で " + At(m, 1) + " あり、" + At(m, 3) +
                       turned + " の用紙の図郭 (" + At(m, 5) +
                       ") に収まりません。大きい用紙にするか、範囲を狭めるか、図葉に分けてください";
            }));
        r.push_back(R(R"re(^the drawing holds nothing to print: give --extent$)re", [](const Match&) {
            return std::string("図面に印刷するものがありません。印刷範囲を指定してください");
        }));
        r.push_back(Placed(R"re(^(.*): cannot read the sheet template$)re", [](const Match&) {
            return std::string("地図の様式のファイルを読めません");
        }));
        // The section, key and value are rebuilt in the notation of the file, "[section]
        // key=value", so that the user can search for the line as written.
        r.push_back(Placed(
            R"re(^(.*): \[(\w+)\] (\w+)=(.*): write a number of millimetres from (\d+) to (\d+)$)re",
            [](const Match& m) {
                return "[" + At(m, 2) + "] " + At(m, 3) + "=" + At(m, 4) + ": " + At(m, 5) + "〜" +
                       At(m, 6) + " のミリメートルの数を書いてください";
            }));
        r.push_back(Placed(R"re(^(.*): there is no drawing to write$)re",
                           [](const Match&) { return std::string("書き出す図面がありません"); }));
        // Points files ("boundary.txt:3: ..."), as draw and the desktop
        // program's import read them.
        r.push_back(Placed(R"re(^(.*): cannot open the points file: (.*)$)re", [](const Match& m) {
            return "点のファイルを開けません: " + SystemReason(At(m, 2));
        }));
        // For messages that give no system reason. The row above requires a colon and a reason
        // after "file", so the two do not overlap.
        r.push_back(Placed(R"re(^(.*): cannot (open|read) the points file$)re", [](const Match& m) {
            return std::string(At(m, 2) == "open" ? "点のファイルを開けません"
                                                  : "点のファイルを読めません");
        }));
        r.push_back(Placed(R"re(^(.*): is a folder, not a points file$)re", [](const Match&) {
            return std::string("フォルダーです。点のファイルではありません");
        }));
        r.push_back(Placed(R"re(^(.*): the text is UTF-16; save it as UTF-8 \(or plain ASCII\)$)re",
                           [](const Match&) {
                               return std::string(
                                   "UTF-16 で保存されています。UTF-8 (または ASCII) で保存し直してください");
                           }));
        // The offending text stands between single quotation marks and may contain some itself,
        // because the match runs to the last one before "is not a point".
        r.push_back(Placed(
            R"re(^(.*): '(.*)' is not a point; write X Y or X,Y in decimal numbers$)re",
            [](const Match& m) {
                return "「" + At(m, 2) +
                       "」は点ではありません。一行に一点を「X Y」または「X,Y」の形で、数値で書いてください";
            }));
        // The count may be 0 or 1, and the optional "s" covers both forms. The Japanese adds that
        // the points must lie at different positions, which explains why a file with more lines
        // can still fall short.
        r.push_back(Placed(R"re(^(.*): gives (\d+) accepted points?; a legend line needs two$)re",
                           [](const Match& m) {
                               return "使える点が " + At(m, 2) +
                                      " 点です。凡例線には位置の異なる点が 2 点以上要ります";
                           }));
        r.push_back(Placed(R"re(^(.*): (\d+) points; a legend line takes at most (\d+)$)re",
                           [](const Match& m) {
                               return "点が " + At(m, 2) + " 点あります。一本の凡例線は " +
                                      At(m, 3) + " 点までです";
                           }));
        return r;
    }();
    return rows;
}

} // namespace

std::string JapaneseReason(std::string_view english)
{
    // std::smatch keeps iterators into a std::string, so the view is copied once and the copy
    // outlives each match made below.
    const std::string text(english);
    // A host that says its failures in Japanese already (the QGIS host's
    // sentences end in a Japanese full stop) is shown as it said them.
    if (text.find("。") != std::string::npos) {
        return text;
    }
    for (const auto& row : Rows()) {
        Match match;
        // The whole message has to fit, not a part of it. A dot does not match a line break in
        // this grammar, so a message of several lines usually fits no row and goes to the last
        // return.
        if (std::regex_match(text, match, row.pattern)) {
            // The whole of a drawing file, where a fault has no other place.
            static const std::regex topLevel(": top level: ");
            // Done on the finished sentence, where Placed has left the English place standing:
            // "plan.json: top level: expected an object" comes out with "plan.json: 最上位: " in
            // front.
            return std::regex_replace(row.say(match), topLevel, ": 最上位: ");
        }
    }
    // Keeps the English in parentheses, so that an unlisted failure still shows its facts and can
    // be given a row of its own.
    return "予期しないエラーです (" + text + ")";
}

} // namespace quillane::tool
