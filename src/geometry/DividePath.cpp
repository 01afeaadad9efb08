// The walk that cuts the path into pieces of the legend's pitch lengths.
#include "geometry/DividePath.h"

#include "base/NumberFormat.h"
#include "geometry/M_Calc.h"

#include "base/Message.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillane::geometry {

namespace {

// The progress prompt of a walk over m segments, shown on every pass. The
// walk makes a pass per vertex and per cut, so the text is only formatted
// anew when the vertex reached crosses into the next whole percent, and
// every pass in between hands the same text to the prompt again.
class ProgressPrompt {
public:
    ProgressPrompt(host::PromptSink& sink, std::int32_t m) : sink_(sink), m_(m)
    {
        kPrefix.copy(text_, kPrefix.size());
    }

    // Vertex k reached, k never less than on the pass before.
    void Show(std::int32_t k)
    {
        if (k >= nextChange_) {
            Format(k);
        }
        sink_.SetPrompt(std::string_view(text_, length_));
    }

private:
    // k / m × 100, rounded down, worked out in floating point in that order.
    // Never negative, so truncation rounds down.
    int Percent(std::int32_t k) const
    {
        return static_cast<int>(static_cast<double>(k) / static_cast<double>(m_) * 100.0);
    }

    void Format(std::int32_t k)
    {
        const int percent = Percent(k);
        char* end = std::to_chars(text_ + kPrefix.size(), text_ + sizeof text_ - 2, percent).ptr;
        *end++ = '%';
        *end++ = ')';
        length_ = static_cast<std::size_t>(end - text_);
        nextChange_ = FirstVertexAbove(percent, k);
    }

    // The first vertex after k whose percent exceeds `percent`. Percent
    // never falls as k grows (each rounding step keeps the order), so the
    // exact threshold lies next to (percent + 1) × m / 100 and a step or two
    // from that estimate finds it.
    std::int64_t FirstVertexAbove(int percent, std::int32_t k) const
    {
        if (percent >= 100) {
            return std::numeric_limits<std::int64_t>::max();
        }
        const std::int64_t estimate = (static_cast<std::int64_t>(percent) + 1) * m_ / 100;
        std::int64_t first = std::max<std::int64_t>(estimate, std::int64_t{k} + 1);
        while (first <= m_ && Percent(static_cast<std::int32_t>(first)) <= percent) {
            ++first;
        }
        while (first - 1 > k && Percent(static_cast<std::int32_t>(first - 1)) > percent) {
            --first;
        }
        return first;
    }

    static constexpr std::string_view kPrefix = "座標計算中...(";

    host::PromptSink& sink_;
    std::int32_t m_;
    std::int64_t nextChange_ = 0;
    // The prefix, up to eleven digits of an int and "%)".
    char text_[kPrefix.size() + 16] = {};
    std::size_t length_ = 0;
};

void CheckPitches(const std::vector<double>& colWidth)
{
    if (colWidth.empty()) {
        throw Raised<std::invalid_argument>(Message(MessageId::NoPitch));
    }
    for (std::size_t i = 0; i < colWidth.size(); ++i) {
        const double w = colWidth[i];
        if (!std::isfinite(w) || w <= 0.0) {
            throw Raised<std::invalid_argument>(
                Message(MessageId::PitchNotPositive, {i + 1, FormatNumber(w)}));
        }
    }
}

} // namespace

void DividePath(host::HostPointList& path, const std::vector<double>& colWidth,
                host::HostPointList& cutPoints, host::PromptSink& prompt)
{
    CheckPitches(colWidth);
    if (path.Count() == 0) {
        return;
    }

    double anchorX = path.Item(0).X();
    double anchorY = path.Item(0).Y();
    cutPoints.Add(anchorX, anchorY);

    const std::int32_t m = path.Count() - 1;
    // The list's own points, read and overwritten in place; nothing is added
    // to or removed from the path during the walk, and every index below lies
    // in 0..m.
    host::HostPoint* const vertices = path.Points().data();
    std::size_t i = 0;
    const auto advancePitch = [&] {
        if (++i == colWidth.size()) {
            i = 0;
        }
    };

    ProgressPrompt progress(prompt, m);
    std::int32_t k = 1;
    while (k <= m) {
        progress.Show(k);
        const host::HostPoint& vertex = vertices[k];
        const double d = Distance(anchorX, anchorY, vertex.X(), vertex.Y());
        const double w = colWidth[i];
        if (w > d) {
            ++k;
        } else if (w == d) {
            anchorX = vertex.X();
            anchorY = vertex.Y();
            cutPoints.Add(anchorX, anchorY);
            advancePitch();
            ++k;
        } else {
            // Vertex k - 1 lies within the pitch (or is the anchor) and vertex
            // k beyond it, so the segment crosses the circle of the pitch
            // about the anchor once, and ChordPoint's farther candidate is
            // that crossing.
            host::HostPoint& before = vertices[k - 1];
            double cx = 0.0;
            double cy = 0.0;
            ChordPoint(anchorX, anchorY, w, before.X(), before.Y(), vertex.X(), vertex.Y(), cx, cy);
            // A pitch below the spacing of doubles at these coordinates
            // leaves the cut on the anchor, and the walk would stand still on
            // this segment for ever.
            if (cx == anchorX && cy == anchorY) {
                throw Raised<std::range_error>(
                    Message(MessageId::PitchTooSmall,
                            {i + 1, FormatNumber(w), FormatArguments({anchorX, anchorY})}));
            }
            cutPoints.Add(cx, cy);
            before.SetX(cx);
            before.SetY(cy);
            anchorX = cx;
            anchorY = cy;
            advancePitch();
        }
    }

    // The stretch after the last cut gets a piece of its own only when it is
    // longer than a third of the pitch whose turn it is.
    const host::HostPoint& last = vertices[m];
    const double rest = Distance(anchorX, anchorY, last.X(), last.Y());
    if (colWidth[i] / 3.0 < rest) {
        cutPoints.Add(last.X(), last.Y());
    }
}

double CutPointBound(const host::HostPointList& path, const std::vector<double>& colWidth)
{
    double length = 0.0;
    for (std::int32_t k = 1; k < path.Count(); ++k) {
        length += Distance(path.Item(k - 1).X(), path.Item(k - 1).Y(), path.Item(k).X(),
                           path.Item(k).Y());
    }
    double period = 0.0;
    for (double w : colWidth) {
        period += w;
    }
    // Whole periods take at least `period` of path each; the part of a period
    // left over makes at most one cut per pitch; then the first vertex and a
    // final cut.
    const double periods = std::floor(length / period);
    return periods * static_cast<double>(colWidth.size()) + static_cast<double>(colWidth.size()) +
           2.0;
}

} // namespace quillane::geometry
