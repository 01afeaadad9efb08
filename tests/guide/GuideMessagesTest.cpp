// The messages page of the Japanese guide shows each failure twice: as the
// command prints it (a ```text 端末 block, which scripts/guide.py checks
// against the command's real output) and as the windows say it (the
// ```text ウィンドウ block just before). Here the window's text is checked to
// be what the windows make of the command's English.
#include "tool/JapaneseReason.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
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

// The window's text of the command's line: the command names the input in
// front of the reason ("quillane: FILE: reason") or behind it ("reason
// (drawing the line of FILE)"), the window gives the reason alone, so each
// way of cutting the places off is tried.
bool WindowSays(const std::string& terminal, const std::string& window, std::string& made)
{
    std::string english = terminal;
    const std::string program = "quillane: ";
    if (english.rfind(program, 0) == 0) {
        english.erase(0, program.size());
    }
    const auto behind = english.rfind(" (");
    if (!english.empty() && english.back() == ')' && behind != std::string::npos &&
        WindowSays(english.substr(0, behind), window, made)) {
        return true;
    }
    while (true) {
        made = quillane::tool::JapaneseReason(english);
        if (made == window) {
            return true;
        }
        const auto cut = english.find(": ");
        if (cut == std::string::npos) {
            return false;
        }
        english.erase(0, cut + 2);
    }
}

TEST(GuideMessages, EveryWindowTextIsWhatTheWindowsSayForTheCommandsMessage)
{
    const std::string page = std::string(QUILLANE_SOURCE_DIR) + "/docs/ja/07-messages.md";
    const auto pairs = PairsOf(page);
    ASSERT_FALSE(pairs.empty()) << page << " shows no window text";
    for (const Pair& pair : pairs) {
        SCOPED_TRACE("07-messages.md:" + std::to_string(pair.line));
        ASSERT_FALSE(pair.terminal.empty()) << "no ```text 端末 block follows";
        std::string made;
        EXPECT_TRUE(WindowSays(pair.terminal, pair.window, made))
            << "the windows say\n  " << made << "\nfor\n  " << pair.terminal;
    }
}

} // namespace
