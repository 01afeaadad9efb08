// Walking a drawing's primitives: the one place that knows how groups nest,
// for the writers, the extent, snapping and the screen.
#pragma once

#include "host/HostDocument.h"
#include "host/HostPrimitive.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillane::cad {

// Calls `visit` for every primitive inside `primitive` that is not a group,
// depth first in member order; a primitive that is no group is visited
// itself. Empty members are passed over.
template <typename Visit> void ForEachLeaf(const host::HostPrimitive& primitive, Visit&& visit)
{
    if (primitive.Kind() != host::PrimitiveKind::Group) {
        visit(primitive);
        return;
    }
    const auto& group = static_cast<const host::HostGroup&>(primitive);
    for (std::int32_t i = 0; i < group.Count(); ++i) {
        if (const auto& member = group.Item(i)) {
            ForEachLeaf(*member, visit);
        }
    }
}

// Calls `visit(primitive, index)` for each primitive of a drawing's list, in
// drawing order; empty entries are passed over.
template <typename Visit>
void ForEachPrimitive(const host::HostPrimitives& primitives, Visit&& visit)
{
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        if (const auto& primitive = primitives.Item(i)) {
            visit(*primitive, i);
        }
    }
}

// The layer that every layer added shares; none when they differ or none
// was added. For a walk that gathers more than the layer.
class SharedLayer {
public:
    void Add(std::int32_t layer)
    {
        mixed_ = mixed_ || (shared_ && *shared_ != layer);
        shared_ = layer;
    }
    std::optional<std::int32_t> Result() const { return mixed_ ? std::nullopt : shared_; }

private:
    std::optional<std::int32_t> shared_;
    bool mixed_ = false;
};

// The layer that every leaf of `group` shares; none when they differ or the
// group holds no leaf.
inline std::optional<std::int32_t> SharedLayerOf(const host::HostPrimitive& group)
{
    SharedLayer shared;
    ForEachLeaf(group, [&](const host::HostPrimitive& leaf) { shared.Add(leaf.Layer()); });
    return shared.Result();
}

} // namespace quillane::cad

namespace quillane::cad {

// Where a leaf of a drawing stands: the legend line it belongs to (its
// top-level group, counted from 1 in drawing order among the groups; 0 for
// a primitive outside any), that legend's kind, the curve type and
// magnification it was drawn with (-1 and 0 while it keeps no source), and
// the part and pattern it draws.
struct LeafContext {
    std::int32_t legend = 0;
    std::string_view kind;
    std::int32_t curve = -1;
    std::int32_t mag = 0;
    std::string_view pattern;
    host::LegendPart part = host::LegendPart::None;
    // Where the legend line came from, where it was drawn along a feature.
    const host::LegendOrigin* origin = nullptr;
};

// One accompanying line: the consecutive lines of one part, each starting
// where the one before it ended, as the points they pass through.
struct LineRun {
    const host::HostPrimitive* first = nullptr; // its first line, for layer and styles
    std::vector<host::HostPoint> points;
};

// Walks every leaf of one top-level primitive with its context:
// `visitLeaf(leaf, context)` for each, except that the pieces of an
// accompanying line come as one `visitRun(run, context)`, so that a writer
// can give a line its line type along its whole length. `legend` is the
// primitive's number among the drawing's groups (0 for one that is no
// group). Leaves under a named group inside a legend line are of the
// pattern of that name.
template <typename VisitLeaf, typename VisitRun>
void ForEachLegendPieceOf(const host::HostPrimitive& topLevel, std::int32_t legend,
                          VisitLeaf&& visitLeaf, VisitRun&& visitRun)
{
    LineRun run;
    LeafContext runContext;
    const auto flush = [&] {
        if (run.first != nullptr) {
            visitRun(run, runContext);
            run.first = nullptr;
            run.points.clear();
        }
    };
    const auto leaf = [&](const host::HostPrimitive& primitive, const LeafContext& context) {
        if (primitive.Kind() == host::PrimitiveKind::Line &&
            context.part != host::LegendPart::None && context.part != host::LegendPart::Pattern) {
            const auto& line = static_cast<const host::HostLine&>(primitive);
            const bool continues = run.first != nullptr && runContext.part == context.part &&
                                   run.first->Layer() == primitive.Layer() &&
                                   run.first->Style1() == primitive.Style1() &&
                                   run.first->Style2() == primitive.Style2() &&
                                   run.points.back() == line.StartPoint();
            if (!continues) {
                flush();
                run.first = &primitive;
                runContext = context;
                run.points.push_back(line.StartPoint());
            }
            run.points.push_back(line.EndPoint());
            return;
        }
        flush();
        visitLeaf(primitive, context);
    };
    // Depth first; `context` as it stands at `primitive`.
    const auto walk = [&](const auto& self, const host::HostPrimitive& primitive,
                          LeafContext context) -> void {
        if (primitive.Kind() != host::PrimitiveKind::Group) {
            if (context.legend != 0 && primitive.Part() != host::LegendPart::None) {
                context.part = primitive.Part();
            }
            leaf(primitive, context);
            return;
        }
        const auto& group = static_cast<const host::HostGroup&>(primitive);
        for (std::int32_t i = 0; i < group.Count(); ++i) {
            if (const auto& member = group.Item(i)) {
                LeafContext inner = context;
                if (member->Kind() == host::PrimitiveKind::Group && context.legend != 0 &&
                    !static_cast<const host::HostGroup&>(*member).Name().empty()) {
                    inner.pattern = static_cast<const host::HostGroup&>(*member).Name();
                    inner.part = host::LegendPart::Pattern;
                }
                self(self, *member, inner);
            }
        }
    };
    LeafContext context;
    if (topLevel.Kind() == host::PrimitiveKind::Group) {
        context.legend = legend;
        const auto& group = static_cast<const host::HostGroup&>(topLevel);
        context.kind = group.Name();
        if (const auto source = group.Source()) {
            context.curve = source->curve;
            context.mag = source->mag;
        }
        context.origin = group.Origin();
    }
    walk(walk, topLevel, context);
    flush();
}

// ForEachLegendPieceOf for every primitive of a drawing's list, the groups
// numbered from 1 in drawing order.
template <typename VisitLeaf, typename VisitRun>
void ForEachLegendPiece(const host::HostPrimitives& primitives, VisitLeaf&& visitLeaf,
                        VisitRun&& visitRun)
{
    std::int32_t legends = 0;
    ForEachPrimitive(primitives, [&](const host::HostPrimitive& primitive, std::int32_t) {
        const bool group = primitive.Kind() == host::PrimitiveKind::Group;
        ForEachLegendPieceOf(primitive, group ? ++legends : 0, visitLeaf, visitRun);
    });
}

} // namespace quillane::cad
