// The built-in host's primitives: copies and transforms.
#include "cad/primitives/Primitives.h"

#include "cad/curves/CurveBuilder.h"

namespace quillane::cad {

namespace {

// T is deduced from *this inside a final class, so the whole object is copied and nothing is
// sliced off; layer, styles and part come along through the Attributed base. Group does not use
// this, because copying its member pointers would leave both groups holding the same primitives.
template <typename T> std::shared_ptr<host::HostPrimitive> CopyOf(const T& primitive)
{
    return std::make_shared<T>(primitive);
}

} // namespace

std::shared_ptr<host::HostPrimitive> Line::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Line::Move(double dx, double dy)
{
    MoveBy(start_, dx, dy);
    MoveBy(end_, dx, dy);
}

void Line::Rotate(const host::HostPoint& center, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    RotateAbout(center, c, s, start_);
    RotateAbout(center, c, s, end_);
}

std::shared_ptr<host::HostPrimitive> Circle::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Circle::Move(double dx, double dy)
{
    MoveBy(center_, dx, dy);
}

void Circle::Rotate(const host::HostPoint& center, double angle)
{
    RotateAbout(center, std::cos(angle), std::sin(angle), center_);
}

std::shared_ptr<host::HostPrimitive> Arc::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Arc::Move(double dx, double dy)
{
    MoveBy(center_, dx, dy);
    MoveBy(start_, dx, dy);
    MoveBy(end_, dx, dy);
}

void Arc::Rotate(const host::HostPoint& center, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // All three points turn by the same factors, so the counter-clockwise sweep from start to end
    // is kept and the radius needs no change.
    RotateAbout(center, c, s, center_);
    RotateAbout(center, c, s, start_);
    RotateAbout(center, c, s, end_);
}

void Mark::Place(std::int32_t, const host::HostPoint& position, double size, const std::string&)
{
    // Only the position and the size are kept; the kind and the text passed in cannot be read back
    // from the mark.
    position_ = position;
    size_ = size;
}

std::shared_ptr<host::HostPrimitive> Mark::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Mark::Move(double dx, double dy)
{
    MoveBy(position_, dx, dy);
}

void Mark::Rotate(const host::HostPoint& center, double angle)
{
    RotateAbout(center, std::cos(angle), std::sin(angle), position_);
}

std::shared_ptr<host::HostPrimitive> Label::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Label::Move(double dx, double dy)
{
    MoveBy(position_, dx, dy);
}

void Label::Rotate(const host::HostPoint& center, double angle)
{
    RotateAbout(center, std::cos(angle), std::sin(angle), position_);
}

void Polyline::Build(std::int32_t curveType, const host::HostPointList& points)
{
    // Assigned first, so that if BuildCurve throws, the old curve, type and source count all stay
    // as they were.
    curve_ = BuildCurve(curveType, points);
    curveType_ = curveType;
    sourceCount_ = points.Count();
}

void Polyline::SetCurve(std::int32_t curveType, host::HostPointList curve)
{
    curveType_ = curveType;
    // Must be read before the list is moved from on the next line.
    sourceCount_ = curve.Count();
    curve_ = std::move(curve);
}

std::shared_ptr<host::HostPrimitive> Polyline::CopyPrimitive() const
{
    return CopyOf(*this);
}

void Polyline::Move(double dx, double dy)
{
    for (auto& p : curve_.Points()) {
        MoveBy(p, dx, dy);
    }
}

void Polyline::Rotate(const host::HostPoint& center, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (auto& p : curve_.Points()) {
        RotateAbout(center, c, s, p);
    }
}

void Group::Add(std::shared_ptr<host::HostPrimitive> primitive)
{
    // Refusing null here is what lets CopyPrimitive, Move and Rotate call through every member
    // without a test.
    if (!primitive) {
        throw host::HostError("a group cannot take an empty primitive");
    }
    members_.push_back(std::move(primitive));
}

const std::shared_ptr<host::HostPrimitive>& Group::Item(std::int32_t i) const
{
    // Valid indexes run from 0 to Count() - 1, so an empty group throws for any index. The
    // negative case has to be caught before the cast below would turn it into a huge unsigned
    // number.
    if (i < 0 || i >= Count()) {
        throw host::HostError("group member " + std::to_string(i) + " out of range");
    }
    return members_[static_cast<std::size_t>(i)];
}

std::shared_ptr<host::HostPrimitive> Group::CopyPrimitive() const
{
    auto copy = std::make_shared<Group>();
    copy->name_ = name_;
    copy->source_ = source_;
    copy->origin_ = origin_;
    copy->members_.reserve(members_.size());
    for (const auto& member : members_) {
        // Each member makes its own copy, so nested groups are copied all the way down and moving
        // the copy leaves the original in place. The source and origin above are shared instead,
        // as they are held as const.
        copy->members_.push_back(member->CopyPrimitive());
    }
    return copy;
}

void Group::Move(double dx, double dy)
{
    for (auto& member : members_) {
        member->Move(dx, dy);
    }
}

void Group::Rotate(const host::HostPoint& center, double angle)
{
    for (auto& member : members_) {
        member->Rotate(center, angle);
    }
}

} // namespace quillane::cad
