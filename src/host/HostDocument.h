// Drawings, their views and the host application of the host object model.
#pragma once

#include "host/HostPrimitive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillane::host {

class HostDocument;

// The primitives that make up a drawing, in the order they were added.
class HostPrimitives {
public:
    virtual ~HostPrimitives() = default;
    // Ends whatever interactive operation the drawing had under way; the
    // built-in host only accepts state 0.
    virtual void ResetState(std::int32_t state) = 0;
    // The operation name that the next Add records with its primitive.
    virtual void SetOperationName(const std::string& name) = 0;
    virtual void Add(std::shared_ptr<HostPrimitive> primitive) = 0;
    virtual std::int32_t Count() const = 0;
    virtual const std::shared_ptr<HostPrimitive>& Item(std::int32_t i) const = 0;
    // The operation name recorded with primitive i.
    virtual const std::string& OperationName(std::int32_t i) const = 0;
};

class HostLayers {
public:
    virtual ~HostLayers() = default;
    // -1 while layer n has no name (the caller may name it), else 0.
    virtual std::int32_t QueryLayer(std::int32_t n) const = 0;
    virtual void SetLayerName(std::int32_t n, const std::string& name, std::int32_t flags) = 0;
    // The name of layer n; empty while it has none.
    virtual std::string LayerName(std::int32_t n) const = 0;
};

class HostCurrentAttributes {
public:
    virtual ~HostCurrentAttributes() = default;
    virtual std::int32_t CurrentLayer() const = 0;
    virtual void SetCurrentLayer(std::int32_t n) = 0;
};

// The drawing's scale ratio, numerator : denominator.
class HostScale {
public:
    virtual ~HostScale() = default;
    virtual std::int32_t ScaleNumerator() const = 0;
    virtual std::int32_t ScaleDenominator() const = 0;
};

class HostView;

class HostSnap {
public:
    virtual ~HostSnap() = default;
    // True when the point may be used; the point then holds its snapped
    // position. False leaves it as it was.
    virtual bool SnapPoint(HostPoint& point, HostView& view) = 0;
};

class HostDocument {
public:
    virtual ~HostDocument() = default;
    virtual const std::string& Name() const = 0;
    virtual void Activate() = 0;
    virtual HostPrimitives& Primitives() = 0;
    virtual HostLayers& Layers() = 0;
    virtual HostCurrentAttributes& CurrentAttributes() = 0;
    virtual HostScale& Scale() = 0;
    virtual HostSnap& Snap() = 0;
};

// A view shows one drawing. Callers compare Document() by identity.
class HostView {
public:
    virtual ~HostView() = default;
    virtual std::shared_ptr<HostDocument> Document() const = 0;
};

class HostDocuments {
public:
    virtual ~HostDocuments() = default;
    virtual std::int32_t Count() const = 0;
    // Opens a new drawing with that name; it becomes the active one.
    virtual std::shared_ptr<HostDocument> Add(const std::string& name) = 0;
    virtual std::shared_ptr<HostDocument> Item(std::int32_t i) const = 0;
};

class HostApplication {
public:
    virtual ~HostApplication() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    virtual HostDocuments& Documents() = 0;
    // The active drawing; none while no drawing is open.
    virtual std::shared_ptr<HostDocument> ActiveDocument() const = 0;
};

} // namespace quillane::host
