// Drawing primitives of the host object model: lines, circles, arcs, marks,
// polylines and groups. The host implements them; callers create them
// through HostFactory and hold them by shared pointer, as the host shares them.
#pragma once

#include "host/HostGeometry.h"
#include "host/LegendSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillane::host {

enum class PrimitiveKind { Line, Circle, Arc, Mark, Polyline, Group, Text };

// Which part of a legend line a primitive draws. The tool marks the pieces of
// its accompanying lines; whatever else a legend line's group holds belongs to
// a stamped pattern. A host that keeps no such record answers None.
enum class LegendPart : std::uint8_t { None, Pattern, CentreLine, OffsetLine1, OffsetLine2 };

class HostPrimitive {
public:
    virtual ~HostPrimitive() = default;

    virtual PrimitiveKind Kind() const = 0;

    // Layer and the two style fields; a group has none of its own and
    // answers 0.
    virtual std::int32_t Layer() const = 0;
    virtual void SetLayer(std::int32_t n) = 0;
    virtual std::int32_t Style1() const = 0;
    virtual void SetStyle1(std::int32_t code) = 0;
    virtual std::int32_t Style2() const = 0;
    virtual void SetStyle2(std::int32_t code) = 0;

    // The legend part the primitive draws, for outputs that keep it (the
    // attributes of GIS layers, one DXF entity per accompanying line); a
    // host that does not keep it ignores the setting.
    virtual LegendPart Part() const { return LegendPart::None; }
    virtual void SetPart(LegendPart) {}

    // An independent duplicate: nothing of it is shared with this one.
    virtual std::shared_ptr<HostPrimitive> CopyPrimitive() const = 0;

    virtual void Move(double dx, double dy) = 0;
    // Turns about `center` by a host angle (HostAngle::FromRadians).
    virtual void Rotate(const HostPoint& center, double angle) = 0;

protected:
    HostPrimitive() = default;
    HostPrimitive(const HostPrimitive&) = default;
    HostPrimitive& operator=(const HostPrimitive&) = default;
};

// Typed copies for the derived interfaces below.
#define QUILLANE_HOST_TYPED_COPY(Type)                                                             \
    std::shared_ptr<Type> Copy() const                                                             \
    {                                                                                              \
        return std::static_pointer_cast<Type>(CopyPrimitive());                                    \
    }

class HostLine : public HostPrimitive {
public:
    virtual HostPoint& StartPoint() = 0;
    virtual const HostPoint& StartPoint() const = 0;
    virtual HostPoint& EndPoint() = 0;
    virtual const HostPoint& EndPoint() const = 0;
    QUILLANE_HOST_TYPED_COPY(HostLine)
};

class HostCircle : public HostPrimitive {
public:
    virtual HostPoint& Center() = 0;
    virtual const HostPoint& Center() const = 0;
    virtual double Radius() const = 0;
    virtual void SetRadius(double r) = 0;
    QUILLANE_HOST_TYPED_COPY(HostCircle)
};

// An arc about Center from StartPoint to EndPoint, counter-clockwise.
class HostArc : public HostPrimitive {
public:
    virtual HostPoint& Center() = 0;
    virtual const HostPoint& Center() const = 0;
    virtual HostPoint& StartPoint() = 0;
    virtual const HostPoint& StartPoint() const = 0;
    virtual HostPoint& EndPoint() = 0;
    virtual const HostPoint& EndPoint() const = 0;
    virtual double Radius() const = 0;
    virtual void SetRadius(double r) = 0;
    QUILLANE_HOST_TYPED_COPY(HostArc)
};

class HostMark : public HostPrimitive {
public:
    // Places the mark: `kind` 0 is the plain point mark; `text` is unused
    // by the built-in host.
    virtual void Place(std::int32_t kind, const HostPoint& position, double size,
                       const std::string& text) = 0;
    virtual const HostPoint& Position() const = 0;
    virtual double Size() const = 0;
    QUILLANE_HOST_TYPED_COPY(HostMark)
};

class HostPolyline : public HostPrimitive {
public:
    // Builds the curve from a copy of `points`: 0 straight segments through
    // them, 1 a curve near them, 2 a curve through them.
    virtual void Build(std::int32_t curveType, const HostPointList& points) = 0;
    // The curve type of the last Build; 0 for a polyline never built.
    virtual std::int32_t CurveType() const = 0;
    // The number of points the curve was last built from; 0 when never built.
    virtual std::int32_t SourceCount() const = 0;
    // The curve's own vertices.
    virtual HostPointList& CurvePoints() = 0;
    virtual const HostPointList& CurvePoints() const = 0;
    QUILLANE_HOST_TYPED_COPY(HostPolyline)
};

// Where a legend line drawn along a feature of a GIS layer came from, as
// the legend layers carry it: the file, the layer, the feature ids (several,
// comma-separated, for a boundary of merged areas) and the value of the
// attribute that gave its kind (empty where none did).
struct LegendOrigin {
    std::string file;
    std::string layer;
    std::string features;
    std::string value;
};

class HostGroup : public HostPrimitive {
public:
    virtual void Add(std::shared_ptr<HostPrimitive> primitive) = 0;
    virtual std::int32_t Count() const = 0;
    // Member i, 0-based.
    virtual const std::shared_ptr<HostPrimitive>& Item(std::int32_t i) const = 0;
    // What the group stands for: a legend line's kind, a stamped pattern's
    // name (UTF-8); empty when unnamed. Copies keep it. A host that does not
    // keep names ignores the setting.
    virtual const std::string& Name() const
    {
        static const std::string unnamed;
        return unnamed;
    }
    virtual void SetName(const std::string&) {}
    // What made a legend line, so that it can be drawn again; none for any
    // other group and for geometry from elsewhere. Copies keep it. A host
    // that does not keep sources ignores the setting.
    virtual std::shared_ptr<const LegendSource> Source() const { return nullptr; }
    virtual void SetSource(std::shared_ptr<const LegendSource>) {}
    // Where the legend line came from; none for one picked by hand. A host
    // that cannot keep it keeps none.
    virtual const LegendOrigin* Origin() const { return nullptr; }
    virtual void SetOrigin(std::shared_ptr<const LegendOrigin>) {}
    QUILLANE_HOST_TYPED_COPY(HostGroup)
};

class HostText : public HostPrimitive {
public:
    virtual HostPoint& Position() = 0;
    virtual const HostPoint& Position() const = 0;
    virtual double Height() const = 0;
    virtual void SetHeight(double h) = 0;
    // UTF-8.
    virtual const std::string& Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    QUILLANE_HOST_TYPED_COPY(HostText)
};

#undef QUILLANE_HOST_TYPED_COPY

} // namespace quillane::host
