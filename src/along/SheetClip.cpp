/*
 * Cuts drawing primitives to a rectangular sheet, and reads such a sheet from text. CutToSheet
 * hands the primitive to Cut, which appends what remains of it to a list: nothing, one primitive
 * or several pieces. Cut calls itself for the members of a group. Lines and polylines go through
 * ClipSegment, whose answer is a pair of fractions that At turns back into points; shapes placed
 * by one point go through KeepWholeWhereOn. The source is left unchanged, as the results are
 * copies or newly made by the factory.
 */
#include "along/SheetClip.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace quillane::along {

namespace {

// The part [t0, t1] of the segment a-b that lies on the closed sheet
// (Liang and Barsky's clipping); false when none does.
bool ClipSegment(const Sheet& s, double ax, double ay, double bx, double by, double& t0,
                 double& t1)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    t0 = 0.0;
    t1 = 1.0;
    // One entry for each border, in the order left, right, bottom, top; the point at t is within a
    // border when t * p <= q. On a sheet from 0 to 100, the segment (-50,50) to (50,50) gets r =
    // -50 / -100 = 0.5 at the left, so t0 becomes 0.5, and r = 150 / 100 = 1.5 at the right, which
    // leaves t1 at 1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - s.minX, s.maxX - ax, ay - s.minY, s.maxY - ay};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this border, so there is no crossing to divide for: it is
        // wholly within or wholly beyond. One lying on the border itself has q = 0 and is kept,
        // unlike a point there, which Sheet::Holds gives to one sheet.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        // With p negative the segment comes in across this border, so r can raise t0; with p
        // positive it goes out, so r can lower t1. Once the two pass each other nothing is left.
        if (p[i] < 0.0) {
            if (r > t1) {
                return false;
            }
            t0 = r > t0 ? r : t0;
        } else {
            if (r < t0) {
                return false;
            }
            t1 = r < t1 ? r : t1;
        }
    }
    // A segment that merely touches the sheet at one point ends with t0 equal to t1 and gives no
    // piece.
    return t0 < t1 || (t0 == t1 && dx == 0.0 && dy == 0.0);
}

host::HostPoint At(const host::HostPoint& a, const host::HostPoint& b, double t)
{
    // The ends are returned as they are, because calculating them could round an uncut vertex off
    // its place.
    if (t == 0.0) {
        return a;
    }
    if (t == 1.0) {
        return b;
    }
    return host::HostPoint(a.X() + (b.X() - a.X()) * t, a.Y() + (b.Y() - a.Y()) * t);
}

void CopyAttributes(const host::HostPrimitive& from, host::HostPrimitive& to)
{
    to.SetLayer(from.Layer());
    to.SetStyle1(from.Style1());
    to.SetStyle2(from.Style2());
    to.SetPart(from.Part());
}

// A circle, arc, mark or text is kept whole where the point that places it
// is on the sheet: cut, it would no longer be the shape of its pattern.
void KeepWholeWhereOn(const host::HostPrimitive& primitive, const host::HostPoint& at,
                      const Sheet& sheet, std::vector<std::shared_ptr<host::HostPrimitive>>& out)
{
    if (sheet.Holds(at.X(), at.Y())) {
        out.push_back(primitive.CopyPrimitive());
    }
}

void Cut(const host::HostPrimitive& primitive, const Sheet& sheet, host::HostFactory& factory,
         std::vector<std::shared_ptr<host::HostPrimitive>>& out)
{
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(primitive);
        const auto& a = line.StartPoint();
        const auto& b = line.EndPoint();
        double t0 = 0.0;
        double t1 = 1.0;
        if (!ClipSegment(sheet, a.X(), a.Y(), b.X(), b.Y(), t0, t1)) {
            return;
        }
        // Comparing exactly is sound here: ClipSegment sets 0 and 1 itself and replaces them only
        // where a border cuts.
        if (t0 == 0.0 && t1 == 1.0) {
            out.push_back(primitive.CopyPrimitive());
            return;
        }
        auto cut = factory.NewLine();
        CopyAttributes(primitive, *cut);
        cut->StartPoint() = At(a, b, t0);
        cut->EndPoint() = At(a, b, t1);
        out.push_back(std::move(cut));
        return;
    }
    case host::PrimitiveKind::Polyline: {
        const auto& polyline = static_cast<const host::HostPolyline&>(primitive);
        const auto& points = polyline.CurvePoints().Points();
        std::vector<std::vector<host::HostPoint>> runs;
        bool open = false; // the last run goes on at the last point
        bool whole = points.size() >= 2;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[i + 1];
            double t0 = 0.0;
            double t1 = 1.0;
            if (!ClipSegment(sheet, a.X(), a.Y(), b.X(), b.Y(), t0, t1)) {
                open = false;
                whole = false;
                continue;
            }
            whole = whole && t0 == 0.0 && t1 == 1.0;
            // A new run starts after a gap or where the segment comes in across the border;
            // otherwise its start is already the run's last point. On a sheet from 0 to 100, the
            // points (50,50), (150,50), (150,80), (50,80) give the runs (50,50)-(100,50) and
            // (100,80)-(50,80).
            if (!open || t0 > 0.0) {
                runs.push_back({At(a, b, t0)});
            }
            runs.back().push_back(At(a, b, t1));
            // The next segment may join this run only if this one reached its end point uncut.
            open = t1 == 1.0;
        }
        if (whole) {
            out.push_back(primitive.CopyPrimitive());
            return;
        }
        for (auto& run : runs) {
            if (run.size() < 2) {
                continue;
            }
            // The cut curve as the straight pieces it was drawn with.
            auto cut = factory.NewPolyline();
            cut->Build(0, host::HostPointList(std::move(run)));
            CopyAttributes(primitive, *cut);
            out.push_back(std::move(cut));
        }
        return;
    }
    case host::PrimitiveKind::Circle:
        KeepWholeWhereOn(primitive, static_cast<const host::HostCircle&>(primitive).Center(),
                         sheet, out);
        return;
    case host::PrimitiveKind::Arc:
        KeepWholeWhereOn(primitive, static_cast<const host::HostArc&>(primitive).Center(), sheet,
                         out);
        return;
    case host::PrimitiveKind::Mark:
        KeepWholeWhereOn(primitive, static_cast<const host::HostMark&>(primitive).Position(),
                         sheet, out);
        return;
    case host::PrimitiveKind::Text:
        KeepWholeWhereOn(primitive, static_cast<const host::HostText&>(primitive).Position(),
                         sheet, out);
        return;
    case host::PrimitiveKind::Group: {
        const auto& group = static_cast<const host::HostGroup&>(primitive);
        auto cut = factory.NewGroup();
        cut->SetName(group.Name());
        if (const host::LegendOrigin* origin = group.Origin()) {
            // A copy of the origin, so that the cut group shares nothing with the source here.
            cut->SetOrigin(std::make_shared<const host::LegendOrigin>(*origin));
        }
        std::vector<std::shared_ptr<host::HostPrimitive>> members;
        for (std::int32_t i = 0; i < group.Count(); ++i) {
            Cut(*group.Item(i), sheet, factory, members);
        }
        if (members.empty()) {
            return;
        }
        for (auto& member : members) {
            cut->Add(std::move(member));
        }
        out.push_back(std::move(cut));
        return;
    }
    }
}

bool Number(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All of the text must be used up, so 12x is refused. from_chars also reads inf and nan, which
    // isfinite turns away.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
           std::isfinite(value);
}

} // namespace

std::optional<Sheet> ParseSheet(const std::string& text)
{
    double v[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth number takes all the text that is left, so a fifth value after another comma
        // makes Number fail and is not silently ignored.
        const std::size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos || !Number(std::string_view(text).substr(at, comma - at), v[i])) {
            return std::nullopt;
        }
        at = comma + 1;
    }
    if (!(v[0] < v[2] && v[1] < v[3])) {
        return std::nullopt;
    }
    return Sheet{v[0], v[1], v[2], v[3]};
}

std::shared_ptr<host::HostPrimitive> CutToSheet(const host::HostPrimitive& primitive,
                                                const Sheet& sheet, host::HostFactory& factory)
{
    std::vector<std::shared_ptr<host::HostPrimitive>> out;
    Cut(primitive, sheet, factory, out);
    if (out.empty()) {
        return nullptr;
    }
    // A single result is returned without a group round it and so keeps its own kind and
    // attributes.
    if (out.size() == 1) {
        return std::move(out.front());
    }
    // A polyline cut into pieces at the top level: the pieces together.
    auto group = factory.NewGroup();
    for (auto& piece : out) {
        group->Add(std::move(piece));
    }
    return group;
}

} // namespace quillane::along
