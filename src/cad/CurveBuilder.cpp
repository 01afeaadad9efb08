// Curve building of the built-in host, on Eigen's Splines module.
#include "cad/CurveBuilder.h"

#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <unsupported/Eigen/Splines>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillane::cad {

namespace {

using Spline2 = Eigen::Spline<double, 2>;
using Knots = Spline2::KnotVectorType;
using Controls = Spline2::ControlPointVectorType;

constexpr Eigen::DenseIndex kCubic = 3;

std::vector<host::HostPoint> WithoutRepeats(const host::HostPointList& points)
{
    std::vector<host::HostPoint> kept;
    kept.reserve(points.Points().size());
    for (const auto& p : points.Points()) {
        if (!std::isfinite(p.X()) || !std::isfinite(p.Y())) {
            throw host::HostError("a curve cannot be built through a point that is not a number");
        }
        if (kept.empty() || !(kept.back() == p)) {
            kept.push_back(p);
        }
    }
    return kept;
}

Controls ToControls(const std::vector<host::HostPoint>& points)
{
    Controls c(2, static_cast<Eigen::DenseIndex>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        c(0, static_cast<Eigen::DenseIndex>(i)) = points[i].X();
        c(1, static_cast<Eigen::DenseIndex>(i)) = points[i].Y();
    }
    return c;
}

// Collects samples, leaving out one that repeats the sample before it (a
// spline that stalls at a point, or two parameters too close to tell apart).
class Samples {
public:
    explicit Samples(std::size_t expected) { list_.Reserve(expected); }

    void Add(const host::HostPoint& p)
    {
        if (!std::isfinite(p.X()) || !std::isfinite(p.Y())) {
            throw host::HostError("the curve overflows: its points are too far apart");
        }
        if (list_.Count() == 0 || !(list_.Points().back() == p)) {
            list_.Points().push_back(p);
        }
    }
    void Add(const Spline2& spline, double u)
    {
        const auto v = spline(u);
        Add(host::HostPoint(v(0), v(1)));
    }
    // Ends with the exact last point; a last sample equal to it is not doubled.
    host::HostPointList Finish(const host::HostPoint& last)
    {
        Add(last);
        return std::move(list_);
    }

private:
    host::HostPointList list_;
};

host::HostPointList NearCurve(const std::vector<host::HostPoint>& points)
{
    const auto n = static_cast<Eigen::DenseIndex>(points.size());
    const Eigen::DenseIndex degree = std::min(kCubic, n - 1);
    const Eigen::DenseIndex spans = n - degree;

    // Clamped: degree + 1 equal knots at each end make the curve start at the
    // first control point and end at the last.
    Knots knots(n + degree + 1);
    for (Eigen::DenseIndex i = 0; i < knots.size(); ++i) {
        const Eigen::DenseIndex k = std::clamp<Eigen::DenseIndex>(i - degree, 0, spans);
        knots(i) = static_cast<double>(k) / static_cast<double>(spans);
    }
    const Spline2 spline(knots, ToControls(points));

    Samples samples(static_cast<std::size_t>(spans * kSegmentsPerSpan + 1));
    samples.Add(points.front());
    for (Eigen::DenseIndex s = 0; s < spans; ++s) {
        const double u0 = knots(s + degree);
        const double u1 = knots(s + degree + 1);
        for (int k = s == 0 ? 1 : 0; k < kSegmentsPerSpan; ++k) {
            samples.Add(spline, u0 + (u1 - u0) * k / kSegmentsPerSpan);
        }
    }
    return samples.Finish(points.back());
}

// Chord-length parameters in [0, 1]. A point whose parameter cannot be told
// from the one before (a step tiny against the whole length) is dropped like
// a repeated point: two equal parameters would make the system singular.
std::vector<double> ChordParameters(std::vector<host::HostPoint>& points)
{
    std::vector<double> length(points.size(), 0.0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        length[i] = length[i - 1] + std::hypot(points[i].X() - points[i - 1].X(),
                                               points[i].Y() - points[i - 1].Y());
    }
    const double total = length.back();
    if (!std::isfinite(total)) {
        throw host::HostError("the curve overflows: its points are too far apart");
    }
    std::vector<host::HostPoint> kept{points.front()};
    std::vector<double> parameters{0.0};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double u = i + 1 == points.size() ? 1.0 : length[i] / total;
        if (u > parameters.back()) {
            kept.push_back(points[i]);
            parameters.push_back(u);
        } else if (i + 1 == points.size()) {
            // The last point must stay: it replaces the one it cannot be told from.
            kept.back() = points[i];
            parameters.back() = 1.0;
        }
    }
    points = std::move(kept);
    return parameters;
}

// The same interpolation as Eigen's SplineFitting::Interpolate (knot
// averaging, one collocation row per point, ends fixed), but with the banded
// collocation matrix solved as a sparse system. Interpolate solves it dense,
// which needs n² memory and n³ time and is out of reach for long lines.
Spline2 InterpolatingSpline(const std::vector<host::HostPoint>& points,
                            const std::vector<double>& parameters, Eigen::DenseIndex degree)
{
    const auto n = static_cast<Eigen::DenseIndex>(points.size());
    Knots u(n);
    for (Eigen::DenseIndex i = 0; i < n; ++i) {
        u(i) = parameters[static_cast<std::size_t>(i)];
    }
    Knots knots;
    Eigen::KnotAveraging(u, degree, knots);

    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<std::size_t>(n * (degree + 1)));
    entries.emplace_back(0, 0, 1.0);
    for (Eigen::DenseIndex i = 1; i < n - 1; ++i) {
        const Eigen::DenseIndex span = Spline2::Span(u(i), degree, knots);
        const auto basis = Spline2::BasisFunctions(u(i), degree, knots);
        for (Eigen::DenseIndex j = 0; j <= degree; ++j) {
            if (basis(j) != 0.0) {
                entries.emplace_back(i, span - degree + j, basis(j));
            }
        }
    }
    entries.emplace_back(n - 1, n - 1, 1.0);
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());

    Eigen::SparseLU<Eigen::SparseMatrix<double>> solver;
    solver.compute(a);
    if (solver.info() != Eigen::Success) {
        throw host::HostError("the curve through the points cannot be computed");
    }
    const Eigen::MatrixXd rhs = ToControls(points).transpose();
    const Eigen::MatrixXd solution = solver.solve(rhs);
    if (solver.info() != Eigen::Success || !solution.allFinite()) {
        throw host::HostError("the curve through the points cannot be computed");
    }
    return Spline2(knots, Controls(solution.transpose()));
}

host::HostPointList ThroughCurve(std::vector<host::HostPoint> points)
{
    const auto parameters = ChordParameters(points);
    if (points.size() < 3) {
        return host::HostPointList(std::move(points));
    }
    const auto n = static_cast<Eigen::DenseIndex>(points.size());
    const Spline2 spline = InterpolatingSpline(points, parameters, std::min(kCubic, n - 1));

    // Every picked point is a vertex of its own, exactly as picked; the
    // samples between them come from the spline.
    Samples samples((points.size() - 1) * kSegmentsPerSpan + 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        samples.Add(points[i]);
        const double u0 = parameters[i];
        const double u1 = parameters[i + 1];
        for (int k = 1; k < kSegmentsPerSpan; ++k) {
            samples.Add(spline, u0 + (u1 - u0) * k / kSegmentsPerSpan);
        }
    }
    return samples.Finish(points.back());
}

} // namespace

host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points)
{
    if (curveType < 0 || curveType > 2) {
        throw host::HostError("unknown curve type " + std::to_string(curveType) +
                              " (0 polyline, 1 curve near the points, 2 curve through them)");
    }
    if (curveType == 0) {
        return points;
    }
    auto distinct = WithoutRepeats(points);
    if (distinct.size() < 3) {
        // Nothing to bend: no points, one point, or the straight segment.
        return host::HostPointList(std::move(distinct));
    }
    return curveType == 1 ? NearCurve(distinct) : ThroughCurve(std::move(distinct));
}

} // namespace quillane::cad
