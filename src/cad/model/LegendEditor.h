// Editing legend lines already drawn in a drawing of the built-in host:
// selecting them (at a point, within a box), deleting them, changing their
// kind, curve type or magnification and moving, inserting or removing their
// picks. Every edit that changes the drawing is one step to undo and redo.
// A legend line is drawn again from its changed source by the front end's
// own path (the tool window), handed in as a function; this model knows no
// window and no toolkit.
#pragma once

#include "cad/model/BuiltinDocument.h"
#include "host/LegendSource.h"

#include "base/Message.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cad {

// Distance from `p` to the nearest part of a primitive (its leaves for a
// group): lines, polylines, circles, arcs along their sweep, marks and
// texts at their positions.
double DistanceTo(const host::HostPrimitive& primitive, const host::HostPoint& p);

class LegendEditor {
public:
    // Draws the legend of `source` in `document` (its scale and unit) and
    // returns the group without adding it; none when its kind is no longer
    // defined. Throws when it cannot be drawn: the edit is then not made.
    using Redraw = std::function<std::shared_ptr<host::HostGroup>(
        const BuiltinDocument& document, const host::LegendSource& source)>;

    LegendEditor(std::shared_ptr<BuiltinDocument> document, Redraw redraw);

    BuiltinDocument& Document() const { return *document_; }

    // The selected legend lines: positions in the drawing's primitives
    // (0-based, ascending), top-level groups only.
    const std::vector<std::int32_t>& Selection() const { return selection_; }
    // The legend line nearest to `p` within `tolerance`; the later of two
    // as near (it is drawn on top).
    std::optional<std::int32_t> LegendAt(const host::HostPoint& p, double tolerance) const;
    // A click: the legend at the point becomes the selection (with `add`,
    // joins it, or leaves it when it was selected); nothing there clears the
    // selection unless `add`.
    void SelectAt(const host::HostPoint& p, double tolerance, bool add);
    // A drag: the legends wholly inside the box become the selection (with
    // `add`, join it).
    void SelectBox(const host::HostPoint& a, const host::HostPoint& b, bool add);
    void ClearSelection() { selection_.clear(); }

    // What an edit did to each legend it touched, for the front end to show.
    struct Outcome {
        std::int32_t index = 0;
        bool changed = false;
        // Why a legend was left as it was (none when it changed).
        std::optional<Message> reason;
    };

    // Deletes the selected legends (those without a source too); one step.
    std::vector<Outcome> DeleteSelection();
    // Draws every selected legend again with its kind, curve type or
    // magnification changed; one step for all. A legend without a source,
    // or whose kind is gone, is left as it was with its reason.
    std::vector<Outcome> SetKind(const std::string& kind);
    std::vector<Outcome> SetCurve(std::int32_t curve);
    std::vector<Outcome> SetMagnification(std::int32_t mag);
    // Every selected legend drawn again with its source changed by
    // `change` (several properties at once); one step.
    std::vector<Outcome> ChangeSelection(const std::function<void(host::LegendSource&)>& change);
    // Every legend of the drawing that keeps a source drawn again as it is
    // (after its definitions or the drawing's scale changed); one step.
    std::vector<Outcome> RedrawAll();
    // Edits of the picks of selected legend `which` (its position in the
    // selection): pick `pick` (0-based) moved to `p`; `p` inserted before
    // pick `pick` (the count appends); pick `pick` removed (a line keeps
    // two). std::invalid_argument for a position out of range, a legend
    // without a source, or a line of fewer than two picks.
    Outcome MovePick(std::size_t which, std::int32_t pick, const host::HostPoint& p);
    Outcome InsertPick(std::size_t which, std::int32_t pick, const host::HostPoint& p);
    Outcome RemovePick(std::size_t which, std::int32_t pick);
    // A pick inserted at `p` into the piece of the single selected legend
    // nearest to it (a double-click on the line).
    Outcome InsertPickNear(const host::HostPoint& p);

    bool CanUndo() const { return !undo_.empty(); }
    // How many steps can be undone: a front end's own history tells by it
    // whether an edit made a step.
    std::size_t UndoDepth() const { return undo_.size(); }
    // Drops from the selection what the drawing no longer holds there (a
    // line the front end took back).
    void DropMissing();
    bool CanRedo() const { return !redo_.empty(); }
    // The last step undone or done again; false when there is none. The
    // legends it touched become the selection.
    bool Undo();
    bool Redo();

    // Why the legend at `index` cannot be edited; empty when it can.
    std::optional<Message> NotEditableReason(std::int32_t index) const;

private:
    // One change of one place in the drawing's primitives.
    struct Change {
        std::int32_t index = 0;
        // Before and after; none for a primitive removed (after) or put in
        // (before). The operation name goes with it.
        std::shared_ptr<host::HostPrimitive> before;
        std::shared_ptr<host::HostPrimitive> after;
        std::string operation;
    };
    using Step = std::vector<Change>;

    std::shared_ptr<host::HostGroup> LegendGroup(std::int32_t index) const;
    // Draws each selected legend again from the source `change` makes of
    // its own; one step for all that changed.
    std::vector<Outcome> RedrawLegends(const std::vector<std::int32_t>& indices,
                                       const std::function<void(host::LegendSource&)>& change,
                                       bool always);
    Outcome EditPicks(std::size_t which, const std::function<void(host::HostPointList&)>& change);
    void Apply(const Step& step, bool forward);
    void Record(Step step);
    // Takes the last step of `from` back (forward: does it again) onto `to`.
    bool Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward);

    std::shared_ptr<BuiltinDocument> document_;
    Redraw redraw_;
    std::vector<std::int32_t> selection_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
};

} // namespace quillane::cad
