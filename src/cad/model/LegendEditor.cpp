/*
 * Selects, deletes and redraws the legend lines of a drawing, with undo and redo. A legend is a
 * top-level group known by its position among the primitives, and the selection is a sorted list
 * of such positions without duplicates. An edit changes a copy of the group's source, has
 * `redraw_` make a new group from it and gathers the results in a Step, which Apply carries out
 * and Record keeps for Undo. Steps name positions too, so they fit only a drawing whose primitives
 * stand as the step left them.
 */
#include "base/Message.h"
#include "cad/model/LegendEditor.h"

#include "cad/model/DrawingExtent.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quillane::cad {

namespace {

// Projects p onto the line through a and b and clamps to the segment. For (0, 0)-(4, 0) and p (7,
// 4), t is 28 / 16, clamped to 1, so the distance is taken to (4, 0) and is 5.
double SegmentDistance(const host::HostPoint& a, const host::HostPoint& b, const host::HostPoint& p)
{
    const double dx = b.X() - a.X();
    const double dy = b.Y() - a.Y();
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    // A segment without length keeps t at 0 and measures to a, which avoids dividing by zero.
    if (length2 > 0.0) {
        t = std::clamp(((p.X() - a.X()) * dx + (p.Y() - a.Y()) * dy) / length2, 0.0, 1.0);
    }
    return std::hypot(p.X() - (a.X() + t * dx), p.Y() - (a.Y() + t * dy));
}

double PointDistance(const host::HostPoint& a, const host::HostPoint& p)
{
    return std::hypot(p.X() - a.X(), p.Y() - a.Y());
}

// Distance to the drawn line, not to an enclosed area. Infinity stands for nothing to measure, so
// that it drops out of the minimum in DistanceTo.
double LeafDistance(const host::HostPrimitive& leaf, const host::HostPoint& p)
{
    using host::PrimitiveKind;
    switch (leaf.Kind()) {
    case PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(leaf);
        return SegmentDistance(line.StartPoint(), line.EndPoint(), p);
    }
    case PrimitiveKind::Polyline: {
        const auto& points = static_cast<const host::HostPolyline&>(leaf).CurvePoints().Points();
        double best = points.empty() ? std::numeric_limits<double>::infinity()
                                     : PointDistance(points.front(), p);
        for (std::size_t i = 1; i < points.size(); ++i) {
            best = std::min(best, SegmentDistance(points[i - 1], points[i], p));
        }
        return best;
    }
    case PrimitiveKind::Circle: {
        const auto& circle = static_cast<const host::HostCircle&>(leaf);
        // Measured to the circumference: with radius 5, a point 2 away from the center is at
        // distance 3.
        return std::abs(PointDistance(circle.Center(), p) - std::abs(circle.Radius()));
    }
    case PrimitiveKind::Arc: {
        const auto& arc = static_cast<const host::HostArc&>(leaf);
        double along = AngleOf(arc.Center(), p) - AngleOf(arc.Center(), arc.StartPoint());
        // Brings the angle from the arc's start into one positive turn before comparing it with
        // the sweep: a difference of -pi/2 becomes 3 pi/2.
        if (along < 0.0) {
            along += kTwoPi;
        }
        if (along <= SweepOf(arc)) {
            return std::abs(PointDistance(arc.Center(), p) - std::abs(arc.Radius()));
        }
        // Beyond the sweep there is no arc in the direction of p, so the nearer end counts.
        return std::min(PointDistance(arc.StartPoint(), p), PointDistance(arc.EndPoint(), p));
    }
    case PrimitiveKind::Mark:
        return PointDistance(static_cast<const host::HostMark&>(leaf).Position(), p);
    case PrimitiveKind::Text:
        // Text is measured to its position alone, not to its letters.
        return PointDistance(static_cast<const host::HostText&>(leaf).Position(), p);
    case PrimitiveKind::Group:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

} // namespace

double DistanceTo(const host::HostPrimitive& primitive, const host::HostPoint& p)
{
    double best = std::numeric_limits<double>::infinity();
    ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
        best = std::min(best, LeafDistance(leaf, p));
    });
    return best;
}

LegendEditor::LegendEditor(std::shared_ptr<BuiltinDocument> document, Redraw redraw)
    : document_(std::move(document)), redraw_(std::move(redraw))
{
}

// Null both for a position out of range and for a primitive that is no group, so callers can pass
// any index and test the result once.
std::shared_ptr<host::HostGroup> LegendEditor::LegendGroup(std::int32_t index) const
{
    const auto& primitives = static_cast<const BuiltinDocument&>(*document_).Primitives();
    if (index < 0 || index >= primitives.Count()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<host::HostGroup>(primitives.Item(index));
}

std::optional<std::int32_t> LegendEditor::LegendAt(const host::HostPoint& p, double tolerance) const
{
    std::optional<std::int32_t> found;
    double nearest = std::numeric_limits<double>::infinity();
    const auto& primitives = static_cast<const BuiltinDocument&>(*document_).Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        const auto group = LegendGroup(i);
        // A group without one shared layer is looked up as layer -1.
        if (!group || document_->HiddenLayers().count(SharedLayerOf(*group).value_or(-1)) > 0) {
            continue;
        }
        const double distance = DistanceTo(*group, p);
        // The second <= lets a later primitive win over an earlier one at the same distance.
        if (distance <= tolerance && distance <= nearest) {
            nearest = distance;
            found = i;
        }
    }
    return found;
}

// Without `add` the hit replaces the selection, and a miss empties it. With `add` the hit is
// switched in or out, and a miss changes nothing.
void LegendEditor::SelectAt(const host::HostPoint& p, double tolerance, bool add)
{
    const auto hit = LegendAt(p, tolerance);
    if (!add) {
        selection_.clear();
    }
    if (!hit) {
        return;
    }
    // lower_bound needs the selection sorted and also gives the place where inserting keeps it so.
    const auto at = std::lower_bound(selection_.begin(), selection_.end(), *hit);
    if (at != selection_.end() && *at == *hit) {
        if (add) {
            selection_.erase(at);
        }
        return;
    }
    selection_.insert(at, *hit);
}

void LegendEditor::SelectBox(const host::HostPoint& a, const host::HostPoint& b, bool add)
{
    if (!add) {
        selection_.clear();
    }
    // The corners may come in any order, as from a box pulled to the left or down.
    const double minX = std::min(a.X(), b.X());
    const double maxX = std::max(a.X(), b.X());
    const double minY = std::min(a.Y(), b.Y());
    const double maxY = std::max(a.Y(), b.Y());
    const auto& primitives = static_cast<const BuiltinDocument&>(*document_).Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        const auto group = LegendGroup(i);
        if (!group) {
            continue;
        }
        ExtentBuilder extent;
        extent.Add(*group);
        const auto& box = extent.Result();
        // A group must lie wholly inside the box; touching its edge still counts. A group without
        // extent is not selected.
        if (box && box->minX >= minX && box->maxX <= maxX && box->minY >= minY &&
            box->maxY <= maxY) {
            selection_.push_back(i);
        }
    }
    // With `add`, groups selected before can come in twice: {1, 4} and a box over 1 and 2 give {1,
    // 1, 2, 4}, then {1, 2, 4}.
    std::sort(selection_.begin(), selection_.end());
    selection_.erase(std::unique(selection_.begin(), selection_.end()), selection_.end());
}

// No value means the legend can be redrawn. Groups without a source can still be selected and
// deleted; only redrawing needs the source.
std::optional<Message> LegendEditor::NotEditableReason(std::int32_t index) const
{
    const auto group = LegendGroup(index);
    if (!group) {
        return Message(MessageId::NotALegendLine, {index});
    }
    return group->Source() ? std::nullopt : std::optional<Message>(Message(MessageId::NoSource));
}

std::vector<LegendEditor::Outcome> LegendEditor::DeleteSelection()
{
    std::vector<Outcome> outcomes;
    Step step;
    // From the last, so that the positions of the others stay.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
        const auto& primitives = static_cast<const BuiltinDocument&>(*document_).Primitives();
        // A null `after` marks a removal. The primitive and its operation name are kept so that
        // Undo can insert it again. For a selection {2, 5} the step holds 5, then 2; Undo goes
        // through it backwards, inserting at 2 first and then at 5.
        step.push_back({*it, primitives.Item(*it), nullptr, primitives.OperationName(*it)});
    }
    for (const std::int32_t index : selection_) {
        outcomes.push_back({index, true, {}});
    }
    // The positions stop being valid once the primitives are removed.
    selection_.clear();
    if (!step.empty()) {
        Apply(step, true);
        Record(std::move(step));
    }
    return outcomes;
}

// Gives one outcome for each index, in the order of `indices`. A legend that cannot be redrawn is
// reported and passed over while the others go ahead. All that succeed form a single step, so one
// Undo takes them back together.
std::vector<LegendEditor::Outcome>
LegendEditor::RedrawLegends(const std::vector<std::int32_t>& indices,
                            const std::function<void(host::LegendSource&)>& change, bool always)
{
    std::vector<Outcome> outcomes;
    Step step;
    // Every legend is drawn before any goes in: a failure leaves the drawing
    // as it was.
    for (const std::int32_t index : indices) {
        const auto group = LegendGroup(index);
        if (auto reason = NotEditableReason(index)) {
            outcomes.push_back({index, false, std::move(reason)});
            continue;
        }
        host::LegendSource source = *group->Source();
        change(source);
        // An unchanged source is not drawn again, so a change without effect adds no undo step and
        // leaves the redo steps in place.
        if (!always && source == *group->Source()) {
            outcomes.push_back({index, false, Message(MessageId::DrawnSoAlready)});
            continue;
        }
        auto drawn = redraw_(*document_, source);
        if (!drawn) {
            outcomes.push_back(
                {index, false, Message(MessageId::KindNotInCombination, {source.kind})});
            continue;
        }
        step.push_back({index, group, std::move(drawn), {}});
        outcomes.push_back({index, true, {}});
    }
    if (!step.empty()) {
        Apply(step, true);
        Record(std::move(step));
    }
    return outcomes;
}

std::vector<LegendEditor::Outcome>
LegendEditor::ChangeSelection(const std::function<void(host::LegendSource&)>& change)
{
    return RedrawLegends(selection_, change, false);
}

// Does not touch the selection, whose positions stay valid because legends are replaced in place.
std::vector<LegendEditor::Outcome> LegendEditor::RedrawAll()
{
    std::vector<std::int32_t> all;
    const auto& primitives = static_cast<const BuiltinDocument&>(*document_).Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        if (const auto group = LegendGroup(i); group && group->Source()) {
            all.push_back(i);
        }
    }
    // The change does nothing, so `always` has to be true: otherwise every source would equal its
    // old self and be passed over.
    return RedrawLegends(
        all, [](host::LegendSource&) {}, true);
}

// For use after the drawing's primitives have changed by other means than this editor. It tests
// only that a group stands at the position, not that it is the same one.
void LegendEditor::DropMissing()
{
    std::erase_if(selection_, [&](std::int32_t index) { return !LegendGroup(index); });
}

std::vector<LegendEditor::Outcome> LegendEditor::SetKind(const std::string& kind)
{
    return ChangeSelection([&](host::LegendSource& source) { source.kind = kind; });
}

std::vector<LegendEditor::Outcome> LegendEditor::SetCurve(std::int32_t curve)
{
    // Checked before any legend is touched, so a bad value throws with the drawing and the undo
    // steps unchanged.
    if (curve < 0 || curve > 2) {
        throw Raised<std::invalid_argument>(Message(MessageId::CurveTypeRange, {curve}));
    }
    return ChangeSelection([&](host::LegendSource& source) { source.curve = curve; });
}

std::vector<LegendEditor::Outcome> LegendEditor::SetMagnification(std::int32_t mag)
{
    if (mag < host::kLegendMagMin || mag > host::kLegendMagMax) {
        throw Raised<std::invalid_argument>(Message(
            MessageId::MagnificationRange, {host::kLegendMagMin, host::kLegendMagMax, mag}));
    }
    return ChangeSelection([&](host::LegendSource& source) { source.mag = mag; });
}

// `which` counts within the selection, not within the drawing. A missing or uneditable legend
// throws here, while a null result of `redraw_` comes back as a failed outcome.
LegendEditor::Outcome
LegendEditor::EditPicks(std::size_t which, const std::function<void(host::HostPointList&)>& change)
{
    if (which >= selection_.size()) {
        throw Raised<std::invalid_argument>(
            Message(MessageId::SelectionMissing, {which, selection_.size()}));
    }
    const std::int32_t index = selection_[which];
    if (auto reason = NotEditableReason(index)) {
        throw Raised<std::invalid_argument>(std::move(*reason));
    }
    const auto group = LegendGroup(index);
    host::LegendSource source = *group->Source();
    // May throw, as the pick checks do. Only the copied source has been changed by then, so
    // nothing has to be taken back.
    change(source.points);
    auto drawn = redraw_(*document_, source);
    if (!drawn) {
        return {index, false, Message(MessageId::KindNotInCombination, {source.kind})};
    }
    Step step{{index, group, std::move(drawn), {}}};
    Apply(step, true);
    Record(std::move(step));
    return {index, true, {}};
}

namespace {

// `last` is the highest index allowed: the last pick when moving or removing, one more when
// inserting.
void CheckPick(const host::HostPointList& points, std::int32_t pick, std::int32_t last)
{
    if (pick < 0 || pick > last) {
        throw Raised<std::invalid_argument>(
            Message(MessageId::PickOutOfRange, {pick, last, points.Count()}));
    }
}

} // namespace

LegendEditor::Outcome LegendEditor::MovePick(std::size_t which, std::int32_t pick,
                                             const host::HostPoint& p)
{
    return EditPicks(which, [&](host::HostPointList& points) {
        CheckPick(points, pick, points.Count() - 1);
        points.Item(pick) = p;
    });
}

LegendEditor::Outcome LegendEditor::InsertPick(std::size_t which, std::int32_t pick,
                                               const host::HostPoint& p)
{
    return EditPicks(which, [&](host::HostPointList& points) {
        // An index equal to the count appends: with three picks, 0 to 3 are allowed.
        CheckPick(points, pick, points.Count());
        points.Points().insert(points.Points().begin() + pick, p);
    });
}

LegendEditor::Outcome LegendEditor::RemovePick(std::size_t which, std::int32_t pick)
{
    return EditPicks(which, [&](host::HostPointList& points) {
        CheckPick(points, pick, points.Count() - 1);
        if (points.Count() <= 2) {
            throw Raised<std::invalid_argument>(Message(MessageId::KeepsTwoPicks));
        }
        points.Remove(pick);
    });
}

// Puts the pick into the nearest segment of the line. With picks (0, 0), (10, 0), (10, 10) and p
// (9, 5), the segments are 5 and 1 away, so p goes in at index 2, between the last two.
LegendEditor::Outcome LegendEditor::InsertPickNear(const host::HostPoint& p)
{
    if (selection_.size() != 1) {
        throw Raised<std::invalid_argument>(
            Message(MessageId::PickIntoOneLine, {selection_.size()}));
    }
    return EditPicks(0, [&](host::HostPointList& points) {
        const auto& picks = points.Points();
        std::size_t at = 1;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < picks.size(); ++i) {
            const double distance = SegmentDistance(picks[i - 1], picks[i], p);
            // On a tie the earlier segment keeps the pick.
            if (distance < nearest) {
                nearest = distance;
                at = i;
            }
        }
        points.Points().insert(points.Points().begin() + static_cast<std::ptrdiff_t>(at), p);
    });
}

// Each change is read from its `before` to its `after`, or the other way round when undoing. Both
// set means replace, a missing target means remove, and a missing origin means insert.
void LegendEditor::Apply(const Step& step, bool forward)
{
    const auto apply = [&](const Change& change) {
        const auto& from = forward ? change.before : change.after;
        const auto& to = forward ? change.after : change.before;
        if (from && to) {
            document_->ReplacePrimitive(change.index, to);
        } else if (from) {
            document_->RemovePrimitive(change.index);
        } else if (to) {
            document_->InsertPrimitive(change.index, change.operation, to);
        }
    };
    if (forward) {
        std::for_each(step.begin(), step.end(), apply);
    } else {
        // Undoing runs backwards so that each position is used with the drawing just as it was
        // when that change was made.
        std::for_each(step.rbegin(), step.rend(), apply);
    }
}

// Expects the step to be applied already. A new edit drops the redo steps, since their positions
// belong to a drawing that no longer exists.
void LegendEditor::Record(Step step)
{
    undo_.push_back(std::move(step));
    redo_.clear();
}

bool LegendEditor::Undo()
{
    return Replay(undo_, redo_, false);
}

bool LegendEditor::Redo()
{
    return Replay(redo_, undo_, true);
}

// Takes the last step of `from`, applies it in the given direction and hands it to `to`, so that
// the opposite call can run it again. False means there was no step, and the selection is then
// left alone.
bool LegendEditor::Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward)
{
    if (from.empty()) {
        return false;
    }
    Step step = std::move(from.back());
    from.pop_back();
    Apply(step, forward);
    // The legends the step leaves in the drawing become the selection.
    selection_.clear();
    for (const auto& change : step) {
        // Undoing a deletion selects the restored legends; redoing it leaves the selection empty.
        if (forward ? change.after : change.before) {
            selection_.push_back(change.index);
        }
    }
    // A deletion holds its positions from the last to the first, while SelectAt relies on
    // ascending order.
    std::sort(selection_.begin(), selection_.end());
    to.push_back(std::move(step));
    return true;
}

} // namespace quillane::cad
