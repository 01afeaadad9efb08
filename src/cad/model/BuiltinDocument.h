// A drawing of the built-in host: what it holds (name, scale, unit, layers,
// primitives, reference maps, grid, the layers' looks) and its one view.
// The writers read drawings through this header alone; the host that opens
// and closes drawings is BuiltinHost.h.
#pragma once

#include "cad/look/LayerLook.h"
#include "cad/units/DrawingUnits.h"
#include "host/HostDocument.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cad {

class BuiltinDocument;
class ReferenceMaps;
class SnapIndex;

// One drawing's only view.
class BuiltinView final : public host::HostView {
public:
    explicit BuiltinView(std::weak_ptr<BuiltinDocument> document);
    std::shared_ptr<host::HostDocument> Document() const override;

private:
    std::weak_ptr<BuiltinDocument> document_;
};

class BuiltinHost;

// A drawing: name, scale, unit, named layers, current layer, primitives with
// their operation names. Layer numbers are 0 or more; a scale is a ratio of
// positive numbers that can be reported in the drawing's unit; either rule
// broken raises host::HostError. A drawing may outlive its host: its data
// stays readable, while Activate and snapping raise host::HostError.
//
// Scale() is what the tool reads: the scale with the unit taken into account
// (see DrawingUnits.h); MapScale() is the scale as it was set (1:25000).
class BuiltinDocument final : public host::HostDocument,
                              public std::enable_shared_from_this<BuiltinDocument> {
public:
    // Use BuiltinHost::AddDocument.
    BuiltinDocument(BuiltinHost& host, std::string name, std::int32_t numerator,
                    std::int32_t denominator, DrawingUnit unit = DrawingUnit::Millimetre);
    ~BuiltinDocument() override;

    const std::string& Name() const override;
    void Activate() override;
    host::HostPrimitives& Primitives() override;
    host::HostLayers& Layers() override;
    host::HostCurrentAttributes& CurrentAttributes() override;
    host::HostScale& Scale() override;
    host::HostSnap& Snap() override;

    const host::HostPrimitives& Primitives() const;
    const host::HostLayers& Layers() const;
    const host::HostCurrentAttributes& CurrentAttributes() const;
    const host::HostScale& Scale() const;

    void SetName(std::string name);
    // Sets the map scale; the unit stays.
    void SetScale(std::int32_t numerator, std::int32_t denominator);
    ScaleRatio MapScale() const;
    DrawingUnit Units() const;
    // Changes the unit; coordinates stay as they are (nothing is converted).
    void SetUnits(DrawingUnit unit);
    // Layers that have a name, in ascending number.
    std::vector<std::pair<std::int32_t, std::string>> NamedLayers() const;
    // The view that shows this drawing.
    BuiltinView& View();
    // Removes the last primitive (undo in a front end); returns it, or none.
    std::shared_ptr<host::HostPrimitive> RemoveLast();
    // Editing a drawing's primitives by position (0-based; host::HostError
    // out of range): what a front end does to legends already drawn.
    void ReplacePrimitive(std::int32_t i, std::shared_ptr<host::HostPrimitive> primitive);
    // At `i` from 0 to Count, under `operation`.
    void InsertPrimitive(std::int32_t i, std::string operation,
                         std::shared_ptr<host::HostPrimitive> primitive);
    // Takes primitive i out; returns its operation name and it.
    std::pair<std::string, std::shared_ptr<host::HostPrimitive>> RemovePrimitive(std::int32_t i);

    // The reference maps beneath the drawing (never touched by the tool).
    ReferenceMaps& Maps();
    const ReferenceMaps& Maps() const;
    // The grid spacing kept with the drawing, in drawing units; 0 while none
    // was set (a front end then takes one that suits the scale). A spacing
    // is a positive finite number or 0 (host::HostError otherwise).
    double Grid() const;
    void SetGrid(double spacing);
    // Counts every primitive added or removed.
    std::uint64_t PrimitivesRevision() const;
    // The snapping index of the primitives, built again after a change.
    std::shared_ptr<const SnapIndex> PrimitiveIndex() const;
    // A drawing layer hidden on screen is no snap target either; it is
    // still saved and exported. Every layer is shown until hidden.
    bool LayerShown(std::int32_t number) const;
    void SetLayerShown(std::int32_t number, bool shown);
    const std::set<std::int32_t>& HiddenLayers() const;
    // The colour and width a drawing layer (the legend's) is drawn in on
    // screen, where the user chose one; kept in the drawing.
    const LayerLooks& Looks() const;
    void SetLayerLook(std::int32_t number, const LayerLook& look);

    struct Impl;

private:
    friend class BuiltinHost;
    std::unique_ptr<Impl> impl_;
};

// PaperMillimetresPerUnit (DrawingUnits.h) for a drawing, at its scale and
// in its unit.
double PaperMillimetresPerUnit(const BuiltinDocument& document);

} // namespace quillane::cad
