// Points, point lists and angles of the host object model: plain value types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::host {

// A failed host call: an index out of range, an operation the host refuses.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A point in drawing coordinates. The host hands out its own points by
// reference (a list's item, a line's end point), so writing X or Y through
// such a reference changes the object that owns the point.
class HostPoint {
public:
    HostPoint() = default;
    HostPoint(double x, double y) : x_(x), y_(y) {}

    double X() const { return x_; }
    double Y() const { return y_; }
    void SetX(double x) { x_ = x; }
    void SetY(double y) { y_ = y; }

    friend bool operator==(const HostPoint&, const HostPoint&) = default;

private:
    double x_ = 0.0;
    double y_ = 0.0;
};

// A 0-based list of points, stored contiguously. Item(i) is the list's own
// point: writing its X and Y changes the list.
class HostPointList {
public:
    HostPointList() = default;
    explicit HostPointList(std::vector<HostPoint> points) : points_(std::move(points)) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(points_.size()); }

    HostPoint& Item(std::int32_t i)
    {
        CheckIndex(i);
        return points_[static_cast<std::size_t>(i)];
    }
    const HostPoint& Item(std::int32_t i) const
    {
        CheckIndex(i);
        return points_[static_cast<std::size_t>(i)];
    }

    void Add(double x, double y) { points_.emplace_back(x, y); }

    void Remove(std::int32_t i)
    {
        CheckIndex(i);
        points_.erase(points_.begin() + i);
    }

    void Reserve(std::size_t n) { points_.reserve(n); }
    void Clear() { points_.clear(); }

    // Direct access for code that walks many points (writers, curve building).
    const std::vector<HostPoint>& Points() const { return points_; }
    std::vector<HostPoint>& Points() { return points_; }

    friend bool operator==(const HostPointList&, const HostPointList&) = default;

private:
    void CheckIndex(std::int32_t i) const
    {
        if (i < 0 || static_cast<std::size_t>(i) >= points_.size()) {
            throw HostError("point list index " + std::to_string(i) + " out of range 0.." +
                            std::to_string(static_cast<long long>(points_.size()) - 1));
        }
    }

    std::vector<HostPoint> points_;
};

// Converts radians into the host's angle value for HostGroup::Rotate. The
// built-in host measures angles in radians, so the value passes unchanged and
// no rounding is added on the way.
class HostAngle {
public:
    double FromRadians(double radians) const { return radians; }
    double ToRadians(double hostAngle) const { return hostAngle; }
};

} // namespace quillane::host
