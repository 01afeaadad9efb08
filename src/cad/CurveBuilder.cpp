// Curve building of the built-in host: clamped B-splines of degree 2 or 3,
// evaluated and fitted with fixed-size arithmetic so that the rubber band of a
// long pick can be rebuilt on every mouse move.
#include "cad/CurveBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillane::cad {

namespace {

constexpr std::size_t kCubic = 3;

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

[[noreturn]] void ThrowOverflow()
{
    throw host::HostError("the curve overflows: its points are too far apart");
}

[[noreturn]] void ThrowUnsolvable()
{
    throw host::HostError("the curve through the points cannot be computed");
}

// A clamped B-spline of a fixed degree in the plane. The curve builder asks
// for its points (and for the basis functions of the fitting) at parameters
// that only grow, so the span holding a parameter is found by stepping on
// from the previous one instead of searching the whole knot vector each time;
// a sample costs a few operations on fixed-size arrays and allocates nothing.
template <std::size_t Degree> class ClampedSpline {
public:
    using Basis = std::array<double, Degree + 1>;

    // `knots` holds controls + Degree + 1 values: Degree + 1 zeros, the
    // interior knots in increasing order, Degree + 1 ones.
    explicit ClampedSpline(std::vector<double> knots)
        : knots_(std::move(knots)), count_(knots_.size() - Degree - 1)
    {
    }

    // The control points At works from, knots − Degree − 1 of them.
    void SetControls(std::vector<host::HostPoint> controls) { controls_ = std::move(controls); }

    // Moves to the span [knot(s), knot(s + 1)) that holds u, Degree <= s <
    // controls; parameters outside [0, 1) use the first or last span.
    std::size_t SpanOf(double u)
    {
        while (span_ + 1 < count_ && knots_[span_ + 1] <= u) {
            ++span_;
        }
        while (span_ > Degree && knots_[span_] > u) {
            --span_;
        }
        if (inverseSpan_ != span_) {
            // The recurrence divides by knot differences that depend on the
            // span only: worked out once per span, they save the divisions
            // of every sample inside it.
            std::size_t k = 0;
            for (std::size_t j = 1; j <= Degree; ++j) {
                for (std::size_t r = 0; r < j; ++r) {
                    inverse_[k++] = 1.0 / (knots_[span_ + r + 1] - knots_[span_ + 1 + r - j]);
                }
            }
            inverseSpan_ = span_;
        }
        return span_;
    }

    // The Degree + 1 basis functions that do not vanish at u in the span
    // last found by SpanOf, N(span − Degree) .. N(span), by the Cox–de Boor recurrence.
    Basis BasisAt(double u) const
    {
        std::array<double, Degree + 1> left{};
        std::array<double, Degree + 1> right{};
        for (std::size_t j = 1; j <= Degree; ++j) {
            left[j] = u - knots_[span_ + 1 - j];
            right[j] = knots_[span_ + j] - u;
        }
        Basis n{};
        n[0] = 1.0;
        std::size_t k = 0;
        for (std::size_t j = 1; j <= Degree; ++j) {
            double saved = 0.0;
            for (std::size_t r = 0; r < j; ++r) {
                const double t = n[r] * inverse_[k++];
                n[r] = saved + right[r + 1] * t;
                saved = left[j - r] * t;
            }
            n[j] = saved;
        }
        return n;
    }

    host::HostPoint At(double u)
    {
        const std::size_t first = SpanOf(u) - Degree;
        const Basis n = BasisAt(u);
        double x = 0.0;
        double y = 0.0;
        for (std::size_t j = 0; j <= Degree; ++j) {
            x += n[j] * controls_[first + j].X();
            y += n[j] * controls_[first + j].Y();
        }
        return {x, y};
    }

    // Starts the next walk over the parameters from the first span.
    void Restart() { span_ = Degree; }
    double Knot(std::size_t i) const { return knots_[i]; }

private:
    std::vector<double> knots_;
    std::size_t count_;
    std::vector<host::HostPoint> controls_;
    std::size_t span_ = Degree;
    // 1 / (knot(span + r + 1) − knot(span + 1 + r − j)) for j = 1..Degree,
    // r < j, in the order the recurrence uses them; for span inverseSpan_
    // (0 before the first span is entered: no span is below Degree).
    std::array<double, Degree*(Degree + 1) / 2> inverse_{};
    std::size_t inverseSpan_ = 0;
};

// Collects samples, leaving out one that repeats the sample before it (a
// spline that stalls at a point, or two parameters too close to tell apart).
class Samples {
public:
    explicit Samples(std::size_t expected) { list_.Reserve(expected); }

    void Add(const host::HostPoint& p)
    {
        if (!std::isfinite(p.X()) || !std::isfinite(p.Y())) {
            ThrowOverflow();
        }
        if (list_.Count() == 0 || !(list_.Points().back() == p)) {
            list_.Points().push_back(p);
        }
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

template <std::size_t Degree> host::HostPointList NearCurve(std::vector<host::HostPoint> points)
{
    const std::size_t n = points.size();
    const std::size_t spans = n - Degree;

    // Clamped: Degree + 1 equal knots at each end make the curve start at the
    // first control point and end at the last.
    std::vector<double> knots(n + Degree + 1);
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const std::size_t k = std::clamp<std::size_t>(i, Degree, spans + Degree) - Degree;
        knots[i] = static_cast<double>(k) / static_cast<double>(spans);
    }
    const host::HostPoint first = points.front();
    const host::HostPoint last = points.back();
    ClampedSpline<Degree> spline(std::move(knots));
    spline.SetControls(std::move(points));

    Samples samples(spans * kSegmentsPerSpan + 1);
    samples.Add(first);
    for (std::size_t s = 0; s < spans; ++s) {
        const double u0 = spline.Knot(s + Degree);
        const double u1 = spline.Knot(s + Degree + 1);
        for (int k = s == 0 ? 1 : 0; k < kSegmentsPerSpan; ++k) {
            samples.Add(spline.At(u0 + (u1 - u0) * k / kSegmentsPerSpan));
        }
    }
    return samples.Finish(last);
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
        ThrowOverflow();
    }
    // Kept points move down in place: the write index never passes the read one.
    std::vector<double> parameters;
    parameters.reserve(points.size());
    parameters.push_back(0.0);
    std::size_t kept = 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double u = i + 1 == points.size() ? 1.0 : length[i] / total;
        if (u > parameters.back()) {
            points[kept++] = points[i];
            parameters.push_back(u);
        } else if (i + 1 == points.size()) {
            // The last point must stay: it replaces the one it cannot be told from.
            points[kept - 1] = points[i];
            parameters.back() = 1.0;
        }
    }
    points.resize(kept);
    return parameters;
}

// Knots by averaging: each interior knot is the mean of Degree consecutive
// parameters, which puts at least one parameter in the support of every basis
// function (the Schoenberg–Whitney condition) and so keeps the system regular.
template <std::size_t Degree> std::vector<double> AveragedKnots(const std::vector<double>& u)
{
    const std::size_t n = u.size();
    std::vector<double> knots(n + Degree + 1, 0.0);
    for (std::size_t j = 1; j + Degree < n; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < Degree; ++k) {
            sum += u[j + k];
        }
        knots[j + Degree] = sum / static_cast<double>(Degree);
    }
    std::fill(knots.end() - static_cast<std::ptrdiff_t>(Degree + 1), knots.end(), 1.0);
    return knots;
}

// The collocation system of the interpolation, one row per point: row i holds
// the basis functions at parameter u(i), the first and last rows fix the
// curve's ends. With averaged knots the nonzeros of row i stay within a few
// columns of the diagonal, so the matrix is kept as a band, and it is totally
// positive, so Gaussian elimination without pivoting is stable (de Boor) and
// keeps every fill-in inside the band. Solving takes time and memory linear
// in the number of points.
class BandSystem {
public:
    BandSystem(std::size_t n, std::size_t below, std::size_t above)
        : n_(n), below_(below), above_(above), width_(below + above + 1), a_(n * width_, 0.0)
    {
    }

    double& At(std::size_t row, std::size_t column)
    {
        return a_[row * width_ + column + below_ - row];
    }

    // Solves for the right-hand sides given as points (x and y together);
    // returns the solution in their place.
    void Solve(std::vector<host::HostPoint>& b)
    {
        for (std::size_t j = 0; j < n_; ++j) {
            const double pivot = At(j, j);
            if (!(std::abs(pivot) > 0.0) || !std::isfinite(pivot)) {
                ThrowUnsolvable();
            }
            const std::size_t lastRow = std::min(n_ - 1, j + below_);
            const std::size_t lastColumn = std::min(n_ - 1, j + above_);
            for (std::size_t r = j + 1; r <= lastRow; ++r) {
                const double f = At(r, j) / pivot;
                if (f == 0.0) {
                    continue;
                }
                for (std::size_t c = j + 1; c <= lastColumn; ++c) {
                    At(r, c) -= f * At(j, c);
                }
                b[r] = {b[r].X() - f * b[j].X(), b[r].Y() - f * b[j].Y()};
            }
        }
        for (std::size_t j = n_; j-- > 0;) {
            double x = b[j].X();
            double y = b[j].Y();
            const std::size_t lastColumn = std::min(n_ - 1, j + above_);
            for (std::size_t c = j + 1; c <= lastColumn; ++c) {
                x -= At(j, c) * b[c].X();
                y -= At(j, c) * b[c].Y();
            }
            const double pivot = At(j, j);
            b[j] = {x / pivot, y / pivot};
            if (!std::isfinite(b[j].X()) || !std::isfinite(b[j].Y())) {
                ThrowUnsolvable();
            }
        }
    }

private:
    std::size_t n_;
    std::size_t below_;
    std::size_t above_;
    std::size_t width_;
    std::vector<double> a_;
};

// The spline through the points at the given parameters: knots by averaging,
// control points from the collocation system.
template <std::size_t Degree>
ClampedSpline<Degree> InterpolatingSpline(const std::vector<host::HostPoint>& points,
                                          const std::vector<double>& parameters)
{
    const std::size_t n = points.size();
    ClampedSpline<Degree> spline(AveragedKnots<Degree>(parameters));

    // Basis functions of each row and the column they start at; the first
    // and last rows hold a single one on the diagonal.
    std::vector<typename ClampedSpline<Degree>::Basis> rows(n);
    std::vector<std::size_t> firstColumn(n);
    rows.front()[0] = 1.0;
    firstColumn.front() = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        firstColumn[i] = spline.SpanOf(parameters[i]) - Degree;
        rows[i] = spline.BasisAt(parameters[i]);
    }
    rows.back()[Degree] = 1.0;
    firstColumn.back() = n - 1 - Degree;

    std::size_t below = 0;
    std::size_t above = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= Degree; ++j) {
            const std::size_t c = firstColumn[i] + j;
            if (rows[i][j] != 0.0) {
                below = std::max(below, i - std::min(i, c));
                above = std::max(above, c - std::min(i, c));
            }
        }
    }
    BandSystem system(n, below, above);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= Degree; ++j) {
            if (rows[i][j] != 0.0) {
                system.At(i, firstColumn[i] + j) = rows[i][j];
            }
        }
    }
    std::vector<host::HostPoint> controls(points);
    system.Solve(controls);
    spline.SetControls(std::move(controls));
    spline.Restart();
    return spline;
}

template <std::size_t Degree>
host::HostPointList ThroughCurve(const std::vector<host::HostPoint>& points,
                                 const std::vector<double>& parameters)
{
    auto spline = InterpolatingSpline<Degree>(points, parameters);

    // Every picked point is a vertex of its own, exactly as picked; the
    // samples between them come from the spline.
    Samples samples((points.size() - 1) * kSegmentsPerSpan + 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        samples.Add(points[i]);
        const double u0 = parameters[i];
        const double u1 = parameters[i + 1];
        for (int k = 1; k < kSegmentsPerSpan; ++k) {
            samples.Add(spline.At(u0 + (u1 - u0) * k / kSegmentsPerSpan));
        }
    }
    return samples.Finish(points.back());
}

// Degree 3, or count − 1 for three points (two points need no spline).
host::HostPointList ThroughCurve(std::vector<host::HostPoint> points)
{
    const auto parameters = ChordParameters(points);
    if (points.size() < 3) {
        return host::HostPointList(std::move(points));
    }
    return points.size() > kCubic ? ThroughCurve<3>(points, parameters)
                                  : ThroughCurve<2>(points, parameters);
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
    if (curveType == 1) {
        return distinct.size() > kCubic ? NearCurve<3>(std::move(distinct))
                                        : NearCurve<2>(std::move(distinct));
    }
    return ThroughCurve(std::move(distinct));
}

} // namespace quillane::cad
