// The messages page of the Japanese guide shows each failure twice: as the
// command prints it (a ```text 端末 block, which scripts/guide.py checks
// against the command's real output) and as the windows say it (the
// ```text ウィンドウ block just before). Here each pair is checked against
// the table of messages (base/MessageTable.h): one id whose English template
// gives the command's text and whose Japanese template gives the window's,
// with the same fields (each field the same text, the same errno said in
// each language, or again a message of the table said in each language).
#include "base/Message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Pair {
    int line = 0;
    std::string window;
    std::string terminal;
};

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \n");
    const auto last = text.find_last_not_of(" \n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<Pair> PairsOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Pair> pairs;
    std::string line;
    std::string info;
    std::string body;
    int number = 0;
    int start = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        if (!inside && line.rfind("```", 0) == 0) {
            inside = true;
            info = line.substr(3);
            body.clear();
            start = number;
        } else if (inside && line.rfind("```", 0) == 0) {
            inside = false;
            if (info == "text ウィンドウ") {
                pairs.push_back(Pair{start, Trimmed(body), ""});
            } else if (info == "text 端末" && !pairs.empty() && pairs.back().terminal.empty()) {
                pairs.back().terminal = Trimmed(body);
            }
        } else if (inside) {
            body += line + "\n";
        }
    }
    return pairs;
}

// A template cut into its literal pieces and field numbers: piece[0]
// field[0] piece[1] field[1] ... piece[n].
struct Template {
    std::vector<std::string> pieces;
    std::vector<std::size_t> fields;
};

Template Parse(std::string_view text)
{
    Template parsed;
    parsed.pieces.emplace_back();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        while (text[i] == '{' && j < text.size() && text[j] >= '0' && text[j] <= '9') {
            ++j;
        }
        if (text[i] == '{' && j > i + 1 && j < text.size() && text[j] == '}') {
            parsed.fields.push_back(std::stoul(std::string(text.substr(i + 1, j - i - 1))));
            parsed.pieces.emplace_back();
            i = j + 1;
        } else {
            parsed.pieces.back() += text[i++];
        }
    }
    return parsed;
}

using Fields = std::map<std::size_t, std::string>;

// Every way `text` is the template with some fields (a field that stands
// twice has the same text both times).
void Match(const Template& t, std::string_view text, std::size_t piece, Fields& fields,
           std::vector<Fields>& found)
{
    const std::string& literal = t.pieces[piece];
    if (text.substr(0, literal.size()) != literal) {
        return;
    }
    text.remove_prefix(literal.size());
    if (piece == t.fields.size()) {
        if (text.empty()) {
            found.push_back(fields);
        }
        return;
    }
    const std::size_t index = t.fields[piece];
    if (const auto known = fields.find(index); known != fields.end()) {
        if (text.substr(0, known->second.size()) == known->second) {
            Match(t, text.substr(known->second.size()), piece + 1, fields, found);
        }
        return;
    }
    for (std::size_t length = 0; length <= text.size(); ++length) {
        fields[index] = std::string(text.substr(0, length));
        Match(t, text.substr(length), piece + 1, fields, found);
    }
    fields.erase(index);
}

std::vector<Fields> Matches(std::string_view pattern, std::string_view text)
{
    const Template t = Parse(pattern);
    Fields fields;
    std::vector<Fields> found;
    Match(t, text, 0, fields, found);
    return found;
}

bool SaysMessage(const std::string& english, const std::string& japanese, bool top);

// One field: the same text, an errno in each language, or a message.
bool SaysField(const std::string& english, const std::string& japanese)
{
    if (english == japanese) {
        return true;
    }
    for (int code = 1; code < 134; ++code) {
        if (english == std::strerror(code) && japanese == quillane::JapaneseSystemReason(code)) {
            return true;
        }
    }
    return SaysMessage(english, japanese, false);
}

// Some id of the table says `english` and `japanese` with the same fields.
// At the top the fallback for failures that are not ours does not count.
bool SaysMessage(const std::string& english, const std::string& japanese, bool top)
{
    for (const quillane::MessageId id : quillane::AllMessageIds()) {
        if (top && id == quillane::MessageId::Unexpected) {
            continue;
        }
        for (const Fields& inEnglish : Matches(quillane::EnglishTemplate(id), english)) {
            for (const Fields& inJapanese : Matches(quillane::JapaneseTemplate(id), japanese)) {
                bool same = true;
                for (const auto& [index, text] : inEnglish) {
                    const auto other = inJapanese.find(index);
                    // A field that is the whole text again says nothing new.
                    if (other == inJapanese.end()) {
                        continue;
                    }
                    if ((text == english && other->second == japanese) ||
                        !SaysField(text, other->second)) {
                        same = false;
                        break;
                    }
                }
                if (same) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The command names the input in front of the reason ("quillane: FILE:
// reason") or behind it ("reason (drawing the line of FILE)"), the window
// gives the reason alone, so each way of cutting the places off is tried.
bool WindowSays(const std::string& terminal, const std::string& window)
{
    std::string english = terminal;
    const std::string program = "quillane: ";
    if (english.rfind(program, 0) == 0) {
        english.erase(0, program.size());
    }
    const auto behind = english.rfind(" (");
    if (!english.empty() && english.back() == ')' && behind != std::string::npos &&
        WindowSays(english.substr(0, behind), window)) {
        return true;
    }
    while (true) {
        if (SaysMessage(english, window, true)) {
            return true;
        }
        const auto cut = english.find(": ");
        if (cut == std::string::npos) {
            return false;
        }
        english.erase(0, cut + 2);
    }
}

TEST(GuideMessages, EveryWindowTextIsTheTablesJapaneseForTheCommandsMessage)
{
    const std::string page = std::string(QUILLANE_SOURCE_DIR) + "/docs/ja/07-messages.md";
    const auto pairs = PairsOf(page);
    ASSERT_FALSE(pairs.empty()) << page << " shows no window text";
    for (const Pair& pair : pairs) {
        SCOPED_TRACE("07-messages.md:" + std::to_string(pair.line));
        ASSERT_FALSE(pair.terminal.empty()) << "no ```text 端末 block follows";
        EXPECT_TRUE(WindowSays(pair.terminal, pair.window))
            << "no message of the table says\n  " << pair.window << "\nfor\n  " << pair.terminal;
    }
}

} // namespace
