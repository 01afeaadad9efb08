// What the files of the built-in host share behind BuiltinHost.h: the
// private state of a drawing and of the host. Only src/cad/model includes it.
#pragma once

#include "cad/model/BuiltinHost.h"
#include "cad/model/BuiltinLayers.h"
#include "cad/model/BuiltinSnapper.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "cad/snap/SnapIndex.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cad {

// Raises host::HostError for an object whose host has been shut down.
[[noreturn]] void HostGone();

// The ratio reported to the tool for a drawing at `scale` in `unit`. A scale
// is a ratio of positive numbers that can be reported in the unit;
// host::HostError otherwise.
ScaleRatio CheckScale(ScaleRatio scale, DrawingUnit unit);

template <typename T> void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A drawing's primitives with the operation name each was added under.
class PrimitiveList final : public host::HostPrimitives {
public:
    explicit PrimitiveList(BuiltinDocument::Impl& impl) : impl_(impl) {}

    void ResetState(std::int32_t state) override
    {
        if (state != 0) {
            throw host::HostError("drawing state " + std::to_string(state) +
                                  " is not known; only 0 is");
        }
    }
    void SetOperationName(const std::string& name) override { operation_ = name; }
    void Add(std::shared_ptr<host::HostPrimitive> primitive) override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
    const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override
    {
        return items_[Index(i)];
    }
    const std::string& OperationName(std::int32_t i) const override
    {
        return operations_[Index(i)];
    }

    std::shared_ptr<host::HostPrimitive> RemoveLast()
    {
        if (items_.empty()) {
            return nullptr;
        }
        auto last = std::move(items_.back());
        items_.pop_back();
        operations_.pop_back();
        return last;
    }

    // Editing of what the drawing holds (a front end's, never the tool's).
    void Replace(std::int32_t i, std::shared_ptr<host::HostPrimitive> primitive)
    {
        CheckPrimitive(primitive);
        items_[Index(i)] = std::move(primitive);
    }
    void Insert(std::int32_t i, std::string operation,
                std::shared_ptr<host::HostPrimitive> primitive)
    {
        CheckPrimitive(primitive);
        if (i != Count()) {
            Index(i);
        }
        items_.insert(items_.begin() + i, std::move(primitive));
        operations_.insert(operations_.begin() + i, std::move(operation));
    }
    std::pair<std::string, std::shared_ptr<host::HostPrimitive>> RemoveAt(std::int32_t i)
    {
        const std::size_t at = Index(i);
        std::pair<std::string, std::shared_ptr<host::HostPrimitive>> removed{
            std::move(operations_[at]), std::move(items_[at])};
        items_.erase(items_.begin() + i);
        operations_.erase(operations_.begin() + i);
        return removed;
    }

private:
    static void CheckPrimitive(const std::shared_ptr<host::HostPrimitive>& primitive)
    {
        if (!primitive) {
            throw host::HostError("a drawing cannot take an empty primitive");
        }
    }
    std::size_t Index(std::int32_t i) const
    {
        if (i < 0 || i >= Count()) {
            throw host::HostError("primitive " + std::to_string(i) + " out of range (" +
                                  std::to_string(Count()) + " in the drawing)");
        }
        return static_cast<std::size_t>(i);
    }

    BuiltinDocument::Impl& impl_;
    std::vector<std::shared_ptr<host::HostPrimitive>> items_;
    std::vector<std::string> operations_;
    std::string operation_;
};

// A drawing's scale and unit. The tool is told the scale with the unit taken
// into account, so that its lengths come out in drawing units.
class Ratio final : public host::HostScale {
public:
    Ratio(ScaleRatio scale, DrawingUnit unit) { Set(scale, unit); }
    std::int32_t ScaleNumerator() const override { return reported_.numerator; }
    std::int32_t ScaleDenominator() const override { return reported_.denominator; }
    ScaleRatio Map() const { return map_; }
    DrawingUnit Unit() const { return unit_; }
    void Set(ScaleRatio scale, DrawingUnit unit)
    {
        reported_ = CheckScale(scale, unit);
        map_ = scale;
        unit_ = unit;
    }

private:
    ScaleRatio map_;
    DrawingUnit unit_ = DrawingUnit::Millimetre;
    ScaleRatio reported_;
};

struct BuiltinDocument::Impl {
    Impl(BuiltinDocument& document, BuiltinHost& owner, std::string drawingName,
         ScaleRatio drawingScale, DrawingUnit unit)
        : self(document), host(&owner), name(std::move(drawingName)), scale(drawingScale, unit)
    {
    }

    BuiltinDocument& self;
    BuiltinHost* host; // none once the host has gone
    std::string name;
    PrimitiveList primitives{*this};
    LayerTable layers;
    Attributes attributes;
    Ratio scale;
    Snapper snap{*this};
    std::unique_ptr<BuiltinView> view;
    ReferenceMaps maps;
    double grid = 0.0;
    std::set<std::int32_t> hiddenLayers;
    LayerLooks looks;
    std::uint64_t primitivesRevision = 0;
    mutable std::shared_ptr<const SnapIndex> primitiveIndex;
    mutable std::uint64_t indexedRevision = 0;
};

class BuiltinApplication;

struct BuiltinHost::Impl {
    std::vector<std::shared_ptr<BuiltinDocument>> documents;
    std::shared_ptr<BuiltinDocument> active;
    std::shared_ptr<BuiltinApplication> application;
    // The last tool made; the host keeps it so that front ends can go on
    // raising events at it after the tool window has let it go.
    std::shared_ptr<BuiltinTool> tool;
    SnapSettings snapping;
    DrawingUnit newDrawingUnits = DrawingUnit::Millimetre;
    ScaleRatio newDrawingScale;
    std::vector<HostObserver*> observers;
    // Every document and tool made on this host, to cut them loose when the
    // host goes before them.
    std::vector<BuiltinDocument*> allDocuments;
    std::vector<BuiltinTool*> allTools;
};

} // namespace quillane::cad
