// The built-in host's primitives: plain data behind the host interfaces.
#pragma once

#include "host/HostPrimitive.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cad {

// Turns (x, y) about `center` by `radians`, counter-clockwise.
inline void RotateAbout(const host::HostPoint& center, double cosA, double sinA, host::HostPoint& p)
{
    // Both offsets are taken before p is written, because the new y still needs the old x. If
    // center refers to p itself, as when a line turns about its own start point, both offsets are
    // zero and the point stays where it is.
    const double dx = p.X() - center.X();
    const double dy = p.Y() - center.Y();
    // With center (1, 1), p (3, 1) and a quarter turn, cosA is 0 and sinA is 1; the offsets are 2
    // and 0, so p becomes (1, 3).
    p.SetX(center.X() + dx * cosA - dy * sinA);
    p.SetY(center.Y() + dx * sinA + dy * cosA);
}

inline void MoveBy(host::HostPoint& p, double dx, double dy)
{
    p.SetX(p.X() + dx);
    p.SetY(p.Y() + dy);
}

// Layer and styles, shared by every primitive but the group.
template <typename Interface> class Attributed : public Interface {
public:
    std::int32_t Layer() const override { return layer_; }
    void SetLayer(std::int32_t n) override { layer_ = n; }
    std::int32_t Style1() const override { return style1_; }
    void SetStyle1(std::int32_t code) override { style1_ = code; }
    std::int32_t Style2() const override { return style2_; }
    void SetStyle2(std::int32_t code) override { style2_ = code; }
    host::LegendPart Part() const override { return part_; }
    void SetPart(host::LegendPart part) override { part_ = part; }

private:
    std::int32_t layer_ = 0;
    std::int32_t style1_ = 0;
    std::int32_t style2_ = 0;
    // None lets a leaf take its part from its surroundings: ForEachLegendPieceOf replaces the part
    // of the context only with one that is not None, and only inside a legend line.
    host::LegendPart part_ = host::LegendPart::None;
};

// The direction of a line matters: ForEachLegendPieceOf joins two lines into one run only where
// the second starts exactly at the end of the first. The non-const accessors hand out the stored
// points, so a caller's change takes effect at once.
class Line final : public Attributed<host::HostLine> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Line; }
    host::HostPoint& StartPoint() override { return start_; }
    const host::HostPoint& StartPoint() const override { return start_; }
    host::HostPoint& EndPoint() override { return end_; }
    const host::HostPoint& EndPoint() const override { return end_; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

private:
    host::HostPoint start_;
    host::HostPoint end_;
};

class Circle final : public Attributed<host::HostCircle> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Circle; }
    host::HostPoint& Center() override { return center_; }
    const host::HostPoint& Center() const override { return center_; }
    double Radius() const override { return radius_; }
    void SetRadius(double r) override { radius_ = r; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

private:
    host::HostPoint center_;
    double radius_ = 0.0;
};

// The radius and the three points are stored independently: SetRadius moves no point, and changing
// a point leaves the radius alone, so whoever edits an arc must keep them in agreement. Swapping
// start and end gives the complementary arc. About (0, 0), from (1, 0) to (0, 1), SweepOf gives a
// quarter turn; the other way round the difference is negative, a full turn is added and three
// quarters result.
class Arc final : public Attributed<host::HostArc> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Arc; }
    host::HostPoint& Center() override { return center_; }
    const host::HostPoint& Center() const override { return center_; }
    host::HostPoint& StartPoint() override { return start_; }
    const host::HostPoint& StartPoint() const override { return start_; }
    host::HostPoint& EndPoint() override { return end_; }
    const host::HostPoint& EndPoint() const override { return end_; }
    double Radius() const override { return radius_; }
    void SetRadius(double r) override { radius_ = r; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

private:
    host::HostPoint center_;
    host::HostPoint start_;
    host::HostPoint end_;
    double radius_ = 0.0;
};

class Mark final : public Attributed<host::HostMark> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Mark; }
    void Place(std::int32_t kind, const host::HostPoint& position, double size,
               const std::string& text) override;
    // Read-only, unlike the position of a label: a mark is repositioned through Place, Move or
    // Rotate.
    const host::HostPoint& Position() const override { return position_; }
    double Size() const override { return size_; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

private:
    host::HostPoint position_;
    double size_ = 0.0;
};

class Label final : public Attributed<host::HostText> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Text; }
    host::HostPoint& Position() override { return position_; }
    const host::HostPoint& Position() const override { return position_; }
    double Height() const override { return height_; }
    void SetHeight(double h) override { height_ = h; }
    const std::string& Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

private:
    host::HostPoint position_;
    double height_ = 0.0;
    std::string text_;
};

// Holds the finished curve, not the points it was built from. Move and Rotate therefore shift the
// curve points directly without building again, and a change of curve type needs a new Build with
// the source points.
class Polyline final : public Attributed<host::HostPolyline> {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Polyline; }
    void Build(std::int32_t curveType, const host::HostPointList& points) override;
    std::int32_t CurveType() const override { return curveType_; }
    std::int32_t SourceCount() const override { return sourceCount_; }
    // Edits made through this reference change the curve alone; the curve type and the source
    // count are not updated.
    host::HostPointList& CurvePoints() override { return curve_; }
    const host::HostPointList& CurvePoints() const override { return curve_; }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

    // Sets the curve as it stands, without building: loading a drawing.
    void SetCurve(std::int32_t curveType, host::HostPointList curve);

private:
    std::int32_t curveType_ = 0;
    // After Build this is the number of points passed in, which may differ from the number on the
    // curve; after SetCurve it is the number of curve points itself. A curve of 40 points built
    // from 4 reports 4, but the same 40 points given to SetCurve report 40.
    std::int32_t sourceCount_ = 0;
    host::HostPointList curve_;
};

// Members are held by shared pointer, so a primitive that was added is the caller's own object and
// later changes to it show in the group. One that is added twice is also moved twice: Move(5, 0)
// shifts it by 10.
class Group final : public host::HostGroup {
public:
    host::PrimitiveKind Kind() const override { return host::PrimitiveKind::Group; }
    // A group has no layer or styles of its own: the getters return 0 and the setters drop their
    // value without passing it on to the members. SharedLayerOf finds the layer that the leaves
    // have in common.
    std::int32_t Layer() const override { return 0; }
    void SetLayer(std::int32_t) override {}
    std::int32_t Style1() const override { return 0; }
    void SetStyle1(std::int32_t) override {}
    std::int32_t Style2() const override { return 0; }
    void SetStyle2(std::int32_t) override {}

    void Add(std::shared_ptr<host::HostPrimitive> primitive) override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(members_.size()); }
    // The reference points into the member vector, so it must not be held across an Add or
    // Reserve, which may reallocate it.
    const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override;
    // ForEachLegendPieceOf keeps views of this string in the contexts it passes on, so the name
    // must not change while one of them is in use.
    const std::string& Name() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    std::shared_ptr<const host::LegendSource> Source() const override { return source_; }
    void SetSource(std::shared_ptr<const host::LegendSource> source) override
    {
        source_ = std::move(source);
    }
    // Gives no ownership, unlike Source: the pointer is null while no origin is set, and is good
    // only as long as this group or another holder keeps the origin alive. Leaf contexts carry it
    // on as it is.
    const host::LegendOrigin* Origin() const override { return origin_.get(); }
    void SetOrigin(std::shared_ptr<const host::LegendOrigin> origin) override
    {
        origin_ = std::move(origin);
    }
    std::shared_ptr<host::HostPrimitive> CopyPrimitive() const override;
    void Move(double dx, double dy) override;
    void Rotate(const host::HostPoint& center, double angle) override;

    // Sets aside capacity only; Count stays the same until Add is called.
    void Reserve(std::size_t n) { members_.reserve(n); }

private:
    std::vector<std::shared_ptr<host::HostPrimitive>> members_;
    // For a group nested in a legend line, a name that is not empty becomes the pattern of the
    // leaves below it; an empty one leaves them with the pattern of the enclosing group.
    std::string name_;
    // Null until set, in which case the walk leaves the curve type at -1 and the magnification at
    // 0. Copies of the group share this object, so a new source is given by replacing the pointer,
    // which leaves the other copies unaffected.
    std::shared_ptr<const host::LegendSource> source_;
    std::shared_ptr<const host::LegendOrigin> origin_;
};

} // namespace quillane::cad
