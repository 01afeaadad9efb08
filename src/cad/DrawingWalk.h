// Walking a drawing's primitives: the one place that knows how groups nest,
// for the writers, the extent, snapping and the screen.
#pragma once

#include "host/HostDocument.h"
#include "host/HostPrimitive.h"

#include <cstdint>
#include <optional>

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

// The layer that every leaf of `group` shares; none when they differ or the
// group holds no leaf.
inline std::optional<std::int32_t> SharedLayerOf(const host::HostPrimitive& group)
{
    std::optional<std::int32_t> shared;
    bool mixed = false;
    ForEachLeaf(group, [&](const host::HostPrimitive& leaf) {
        mixed = mixed || (shared && *shared != leaf.Layer());
        shared = leaf.Layer();
    });
    return mixed ? std::nullopt : shared;
}

} // namespace quillane::cad
