// A small host of plain records for the definition tests: it keeps what the
// definitions set on each primitive, and the order of the attribute calls.
#pragma once

#include "host/HostFactory.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::testing {

// Layer and styles, with a log such as "Layer=300 Style2=0 Style1=1".
template <typename Interface, host::PrimitiveKind K> class FakePrimitive : public Interface {
public:
    // AttributeLogOf picks its cast by this value, so K must match the interface that the derived
    // class implements.
    host::PrimitiveKind Kind() const override { return K; }
    std::int32_t Layer() const override { return layer_; }
    void SetLayer(std::int32_t n) override
    {
        // The field keeps the latest value while the log grows with each call, so setting a layer
        // twice shows as two entries.
        layer_ = n;
        Log("Layer", n);
    }
    std::int32_t Style1() const override { return style1_; }
    void SetStyle1(std::int32_t code) override
    {
        style1_ = code;
        Log("Style1", code);
    }
    std::int32_t Style2() const override { return style2_; }
    void SetStyle2(std::int32_t code) override
    {
        style2_ = code;
        Log("Style2", code);
    }
    // The definitions only build primitives; placing them is not theirs.
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override
    {
        // Throwing makes an unexpected call fail the test, where a null result might pass
        // unnoticed.
        throw std::logic_error("not used by the definitions");
    }
    void Move(double, double) override { throw std::logic_error("not used by the definitions"); }
    void Rotate(const host::HostPoint&, double) override
    {
        throw std::logic_error("not used by the definitions");
    }

    const std::string& AttributeLog() const { return log_; }

private:
    void Log(const char* what, std::int32_t value)
    {
        // The space goes in front of each entry but the first, so "Layer=300" followed by Style2
        // of 0 becomes "Layer=300 Style2=0", with nothing to trim when comparing.
        log_ += (log_.empty() ? "" : " ") + std::string(what) + "=" + std::to_string(value);
    }

    // Zero is also a value that the definitions set, as with Style2=0. The log, not the field,
    // tells a style set to 0 from one never set.
    std::int32_t layer_ = 0;
    std::int32_t style1_ = 0;
    std::int32_t style2_ = 0;
    std::string log_;
};

class FakeLine final : public FakePrimitive<host::HostLine, host::PrimitiveKind::Line> {
public:
    // Returns the stored point itself, so a caller places the line by writing through the
    // reference. Such writes leave no trace in the attribute log.
    host::HostPoint& StartPoint() override { return start; }
    const host::HostPoint& StartPoint() const override { return start; }
    host::HostPoint& EndPoint() override { return end; }
    const host::HostPoint& EndPoint() const override { return end; }
    host::HostPoint start;
    host::HostPoint end;
};

class FakeCircle final : public FakePrimitive<host::HostCircle, host::PrimitiveKind::Circle> {
public:
    host::HostPoint& Center() override { return center; }
    const host::HostPoint& Center() const override { return center; }
    double Radius() const override { return radius; }
    void SetRadius(double r) override { radius = r; }
    host::HostPoint center;
    double radius = 0.0;
};

class FakeArc final : public FakePrimitive<host::HostArc, host::PrimitiveKind::Arc> {
public:
    // The centre, both end points and the radius are stored independently. Nothing checks that the
    // ends lie on the circle, so a test sees exactly what was set.
    host::HostPoint& Center() override { return center; }
    const host::HostPoint& Center() const override { return center; }
    host::HostPoint& StartPoint() override { return start; }
    const host::HostPoint& StartPoint() const override { return start; }
    host::HostPoint& EndPoint() override { return end; }
    const host::HostPoint& EndPoint() const override { return end; }
    double Radius() const override { return radius; }
    void SetRadius(double r) override { radius = r; }
    host::HostPoint center;
    host::HostPoint start;
    host::HostPoint end;
    double radius = 0.0;
};

class FakeMark final : public FakePrimitive<host::HostMark, host::PrimitiveKind::Mark> {
public:
    void Place(std::int32_t k, const host::HostPoint& p, double s, const std::string& t) override
    {
        // This is the mark's own code, apart from Kind(), which returns Mark whatever is placed. A
        // further Place overwrites all four values, and the counter is what shows that it
        // happened.
        kind = k;
        position = p;
        size = s;
        text = t;
        ++placed;
    }
    const host::HostPoint& Position() const override { return position; }
    double Size() const override { return size; }
    // The starting values of kind and text differ from those of a mark placed with code 0 and an
    // empty text, so a forgotten Place can be told from a plain one.
    std::int32_t kind = -1;
    host::HostPoint position;
    double size = 0.0;
    std::string text = "never placed";
    int placed = 0;
};

class FakePolyline final : public FakePrimitive<host::HostPolyline, host::PrimitiveKind::Polyline> {
public:
    void Build(std::int32_t type, const host::HostPointList& points) override
    {
        // The points are kept as the curve just as given; type is recorded but no curve is worked
        // out from it.
        curveType = type;
        curve = points;
        ++builds;
    }
    std::int32_t CurveType() const override { return curveType; }
    // With no points added between the source points, the curve has as many as were passed to
    // Build, so its count serves for both.
    std::int32_t SourceCount() const override { return curve.Count(); }
    host::HostPointList& CurvePoints() override { return curve; }
    const host::HostPointList& CurvePoints() const override { return curve; }
    std::int32_t curveType = -1;
    host::HostPointList curve;
    int builds = 0;
};

class FakeGroup final : public FakePrimitive<host::HostGroup, host::PrimitiveKind::Group> {
public:
    void Add(std::shared_ptr<host::HostPrimitive> primitive) override
    {
        // The group shares ownership, so a primitive lives on after its maker lets go of it. Order
        // of adding is the order Item returns.
        members.push_back(std::move(primitive));
    }
    std::int32_t Count() const override { return static_cast<std::int32_t>(members.size()); }
    const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override
    {
        // Counts from 0, unlike clsCombination::Item. A negative index becomes a very large
        // size_t, so at() throws out_of_range for it as it does for one past the end.
        return members.at(static_cast<std::size_t>(i));
    }
    std::vector<std::shared_ptr<host::HostPrimitive>> members;
};

class FakeFactory final : public host::HostFactory {
public:
    std::shared_ptr<host::HostApplication> NewApplication() override
    {
        throw std::logic_error("not used by the definitions");
    }
    std::shared_ptr<host::RapidTool> NewRapidTool() override
    {
        throw std::logic_error("not used by the definitions");
    }
    std::shared_ptr<host::HostLine> NewLine() override { return Made<FakeLine>(); }
    std::shared_ptr<host::HostCircle> NewCircle() override { return Made<FakeCircle>(); }
    std::shared_ptr<host::HostArc> NewArc() override { return Made<FakeArc>(); }
    std::shared_ptr<host::HostMark> NewMark() override { return Made<FakeMark>(); }
    std::shared_ptr<host::HostPolyline> NewPolyline() override { return Made<FakePolyline>(); }
    std::shared_ptr<host::HostGroup> NewGroup() override { return Made<FakeGroup>(); }
    std::shared_ptr<host::HostText> NewText() override
    {
        throw std::logic_error("not used by the definitions");
    }

    // Counts groups as well as the primitives inside them: a group with two members adds 3.
    int made = 0;

private:
    template <typename T> std::shared_ptr<T> Made()
    {
        // The New methods that build something all come through here, so the count cannot miss
        // one; those that throw leave it alone.
        ++made;
        return std::make_shared<T>();
    }
};

// The attribute log of any primitive the fake factory made.
inline const std::string& AttributeLogOf(const host::HostPrimitive& primitive)
{
    // Each FakePrimitive instance is a separate class with its own log, and HostPrimitive gives no
    // common way to reach it, hence one cast for each kind. The casts are unchecked: a primitive
    // from another factory would be undefined behaviour. The reference returned is valid as long
    // as the primitive lives.
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line:
        return static_cast<const FakeLine&>(primitive).AttributeLog();
    case host::PrimitiveKind::Circle:
        return static_cast<const FakeCircle&>(primitive).AttributeLog();
    case host::PrimitiveKind::Arc:
        return static_cast<const FakeArc&>(primitive).AttributeLog();
    case host::PrimitiveKind::Mark:
        return static_cast<const FakeMark&>(primitive).AttributeLog();
    case host::PrimitiveKind::Polyline:
        return static_cast<const FakePolyline&>(primitive).AttributeLog();
    case host::PrimitiveKind::Group:
        return static_cast<const FakeGroup&>(primitive).AttributeLog();
    case host::PrimitiveKind::Text:
        // Listed without a default label, so a compiler that checks switches over enums can point
        // out a kind added later.
        break;
    }
    throw std::logic_error("the fake host makes no text");
}

} // namespace quillane::testing
