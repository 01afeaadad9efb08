// Points files (see PointsFile.h).
#include "headless/PointsFile.h"

#include "base/LineText.h"
#include "headless/LegendPicking.h"
#include "tool/PickRule.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillane::headless {

FilePoints ReadPointsFile(const std::string& path, bool swapXY)
{
    CheckInputFile(path, Message(MessageId::InputPointsFile));
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure(Placed(path, Message(MessageId::InputCannotOpenPlain, {Message(MessageId::InputPointsFile)})));
    }
    std::ostringstream content;
    content << file.rdbuf();
    // An empty file is no read error: streaming nothing sets the fail bit on `content`, not on
    // `file`.
    if (file.bad()) {
        throw Failure(Placed(path, Message(MessageId::InputCannotRead, {Message(MessageId::InputPointsFile)})));
    }
    const std::string bytes = content.str();
    FilePoints points;
    int number = 0;
    for (const auto& text : SplitLines(CheckedText(bytes, path))) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the file.
        ++number;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        // "X Y" or "X,Y": the separator is a comma or a run of blanks.
        auto split = trimmed.find(',');
        std::string_view x;
        std::string_view y;
        if (split != std::string_view::npos) {
            x = Trim(trimmed.substr(0, split));
            y = Trim(trimmed.substr(split + 1));
        } else {
            // Splits at the first blank and trims the rest of the run from y, so "10   20" gives
            // "10" and "20". With "10 20 30", y is "20 30" as a whole. With no separator, both
            // views stay empty.
            split = trimmed.find_first_of(" \t");
            if (split != std::string_view::npos) {
                x = trimmed.substr(0, split);
                y = Trim(trimmed.substr(split));
            }
        }
        const auto px = ParseNumber(x);
        const auto py = ParseNumber(y);
        if (!px || !py) {
            throw Failure(Placed(path + ":" + std::to_string(number),
                                 Message(MessageId::NotAPoint, {Shown(trimmed)})));
        }
        // With `swapXY`, a line "300 100" becomes the point (100, 300).
        points.push_back(swapXY ? std::array{*py, *px} : std::array{*px, *py});
    }
    return points;
}

// Feeds the points through the tool's own pick counter without a window, so nothing is drawn. An
// empty list keeps no points and is refused as too few.
void CheckPickable(const std::string& source, const FilePoints& points)
{
    tool::PickCount count;
    for (const auto& point : points) {
        count.Click(host::HostPoint(point[0], point[1]));
    }
    if (count.Kept() < 2) {
        throw Failure(Placed(source, Message(MessageId::TooFewFilePoints,
                                             {AcceptedPointsMessage(count.Kept())})));
    }
    // The window takes at most kMaxPickPoints points a line and refuses the
    // rest; a longer line would come out cut short.
    if (count.OverLimit()) {
        // Reports the number of points kept, which can differ from the number in the file.
        throw Failure(Placed(source, Message(MessageId::TooManyFilePoints,
                                             {std::to_string(count.Kept()),
                                              std::to_string(tool::kMaxPickPoints)})));
    }
}

} // namespace quillane::headless
