// Curve building of the built-in host: clamped B-splines of degree 2 or 3,
// evaluated and fitted with fixed-size arithmetic so that the rubber band of a
// long pick can be rebuilt on every mouse move, and drawn with as many
// straight pieces per span as its bending needs.
#include "base/Message.h"
#include "cad/curves/CurveBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <ranges>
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
            throw Raised<host::HostError>(Message(MessageId::CurveThroughNotANumber));
        }
        if (kept.empty() || !(kept.back() == p)) {
            kept.push_back(p);
        }
    }
    return kept;
}

[[noreturn]] void ThrowOverflow()
{
    throw Raised<host::HostError>(Message(MessageId::CurveOverflows));
}

[[noreturn]] void ThrowUnsolvable()
{
    throw Raised<host::HostError>(Message(MessageId::CurveNotComputed));
}

// The derivatives of a spline of degree Degree, for judging how much each of
// its spans bends.
struct SplineDerivatives {
    // The control points of C', a B-spline of degree Degree − 1 on the knots
    // without the first and last; on span s (knots s and s + 1) C' stays
    // inside the convex hull of first[s − Degree .. s − 1].
    std::vector<host::HostPoint> first;
    // C'' at both ends of every span, span Degree first. C'' is a B-spline of
    // degree Degree − 2: on one span of a cubic it runs linearly from one value
    // to the other, on one of a quadratic it is constant.
    std::vector<std::array<host::HostPoint, 2>> secondAtEnds;
};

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

    // Both by differencing the control points (de Boor's derivative formula).
    SplineDerivatives Differentiate() const
    {
        static_assert(Degree >= 2);
        const std::size_t n = controls_.size();
        SplineDerivatives d;
        d.first.resize(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double f = Degree / (knots_[i + Degree + 1] - knots_[i + 1]);
            d.first[i] = {f * (controls_[i + 1].X() - controls_[i].X()),
                          f * (controls_[i + 1].Y() - controls_[i].Y())};
        }
        std::vector<host::HostPoint> second(n - 2);
        for (std::size_t i = 0; i + 2 < n; ++i) {
            const double f = (Degree - 1) / (knots_[i + Degree + 1] - knots_[i + 2]);
            second[i] = {f * (d.first[i + 1].X() - d.first[i].X()),
                         f * (d.first[i + 1].Y() - d.first[i].Y())};
        }
        // Span s holds the basis functions of C'' from s − Degree on: for a
        // cubic the hats that peak at its two ends, for a quadratic the single
        // step that covers it.
        d.secondAtEnds.resize(count_ - Degree);
        for (std::size_t s = Degree; s < count_; ++s) {
            d.secondAtEnds[s - Degree] = {second[s - Degree], second[s - 2]};
        }
        return d;
    }

    // Starts the next walk over the parameters from the first span.
    void Restart() { span_ = Degree; }
    double Knot(std::size_t i) const { return knots_[i]; }
    // Knot spans of nonzero width, from knot Degree to knot controls.
    std::size_t Spans() const { return count_ - Degree; }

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

double BoxDiagonal(std::vector<host::HostPoint>::const_iterator begin,
                   std::vector<host::HostPoint>::const_iterator end)
{
    if (begin == end) {
        return 0.0;
    }
    double minX = begin->X(), maxX = minX;
    double minY = begin->Y(), maxY = minY;
    for (const auto& p : std::ranges::subrange(begin, end)) {
        minX = std::min(minX, p.X());
        maxX = std::max(maxX, p.X());
        minY = std::min(minY, p.Y());
        maxY = std::max(maxY, p.Y());
    }
    return std::hypot(maxX - minX, maxY - minY);
}

// The number of equal parameter steps for a stretch of curve of parameter
// width `width` whose pieces stray from their chords by at most
// bend · h² / 8 for a piece of parameter length h (see BendBound): the fewest
// that keep within `tolerance`, n ≥ width · sqrt(bend / (8 · tolerance)).
int SegmentsFor(double width, double bend, double tolerance)
{
    if (bend == 0.0) {
        return 1;
    }
    const double pieces = width * std::sqrt(bend / (8.0 * tolerance));
    // Also catches NaN from an overflowed bend or a vanishing tolerance.
    if (!(pieces < kMaxSegmentsPerSpan)) {
        return kMaxSegmentsPerSpan;
    }
    return std::max(1, static_cast<int>(std::ceil(pieces)));
}

// A bound B on how far the pieces of a parameter range may stray from the
// curve, in the form SegmentsFor takes: a piece of parameter length h strays
// from its chord by at most B · h² / 8.
//
// Always valid is B = max |C''| over the range: at parameter t of a piece, the
// curve minus the point its chord has there is the integral of C'' against a
// nonnegative kernel of total weight t (h − t) / 2 ≤ h² / 8 (the error of
// straight-line interpolation). The maximum is found exactly: C'' is linear
// inside each knot span, so over any part of a span its length is largest at
// one of the part's ends. The bound overestimates where the curve only speeds
// up or slows down along its way (the clamped ends of a curve near the points
// do), so a range whose direction hardly turns gets a closer bound: split C''
// along a direction d and across it, C'' = a d + b n. When every C' of the range lies
// within an angle θ < 45° of d (checked on the control points of C', whose
// hull holds C'), every piece's chord, the mean of C' over the piece, lies
// within θ of d and the piece moves forward along its chord, so its distance
// from the chord is at most (|a| sin θ + |b|) h² / 8. d is the mean direction
// of those control points, and the smaller of the two bounds is taken.
//
// Ranges are asked for in increasing order; the walk over the knot spans
// continues from the last one.
class BendBound {
public:
    template <std::size_t Degree>
    explicit BendBound(const ClampedSpline<Degree>& spline)
        : derivatives_(spline.Differentiate()), hull_(Degree)
    {
        // Span s runs from knot s + Degree to knot s + Degree + 1.
        starts_.reserve(spline.Spans() + 1);
        for (std::size_t s = 0; s <= spline.Spans(); ++s) {
            starts_.push_back(spline.Knot(s + Degree));
        }
    }

    double Over(double a, double b)
    {
        const std::size_t spans = derivatives_.secondAtEnds.size();
        while (span_ + 1 < spans && starts_[span_ + 1] <= a) {
            ++span_;
        }
        std::size_t last = span_;
        while (last + 1 < spans && starts_[last + 1] < b) {
            ++last;
        }
        // C' of the range lies in the hull of first[span_ .. last + hull_ − 1].
        const auto& first = derivatives_.first;
        double dx = 0.0, dy = 0.0;
        for (std::size_t i = span_; i < last + hull_; ++i) {
            dx += first[i].X();
            dy += first[i].Y();
        }
        const double length = std::hypot(dx, dy);
        double cosine = length > 0.0 ? 1.0 : -1.0;
        if (length > 0.0) {
            dx /= length;
            dy /= length;
            for (std::size_t i = span_; i < last + hull_; ++i) {
                const double q = std::hypot(first[i].X(), first[i].Y());
                const double along = first[i].X() * dx + first[i].Y() * dy;
                cosine = std::min(cosine, q > 0.0 ? along / q : -1.0);
            }
        }

        double whole = 0.0, along = 0.0, across = 0.0;
        for (std::size_t s = span_; s <= last; ++s) {
            for (double u : {std::max(a, starts_[s]), std::min(b, starts_[s + 1])}) {
                const host::HostPoint c = SecondAt(s, u);
                whole = std::max(whole, std::hypot(c.X(), c.Y()));
                along = std::max(along, std::abs(c.X() * dx + c.Y() * dy));
                across = std::max(across, std::abs(c.Y() * dx - c.X() * dy));
            }
        }
        // cos 45° = sqrt(1/2)
        if (!(cosine > std::sqrt(0.5))) {
            return whole;
        }
        const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
        return std::min(whole, along * sine + across);
    }

private:
    host::HostPoint SecondAt(std::size_t s, double u) const
    {
        const double w = (u - starts_[s]) / (starts_[s + 1] - starts_[s]);
        const auto& [left, right] = derivatives_.secondAtEnds[s];
        return {left.X() + (right.X() - left.X()) * w, left.Y() + (right.Y() - left.Y()) * w};
    }

    SplineDerivatives derivatives_;
    std::size_t hull_;           // control points of C' per span: the degree
    std::vector<double> starts_; // span starts, then the end of the last span
    std::size_t span_ = 0;
};

// The pieces for each span between consecutive breaks (increasing
// parameters within [0, 1]) of the spline, and their total.
// `tolerances` holds the tolerance of each span.
template <std::size_t Degree>
std::pair<std::vector<int>, std::size_t> PiecesPerSpan(const ClampedSpline<Degree>& spline,
                                                       const std::vector<double>& breaks,
                                                       const std::vector<double>& tolerances)
{
    BendBound bends(spline);
    std::vector<int> pieces(breaks.size() - 1);
    std::size_t total = 0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        pieces[i] = SegmentsFor(breaks[i + 1] - breaks[i], bends.Over(breaks[i], breaks[i + 1]),
                                tolerances[i]);
        total += static_cast<std::size_t>(pieces[i]);
    }
    return {std::move(pieces), total};
}

// The tolerance of each of `spans` spans: span s works to kCurveTolerance
// times the box diagonal of the points first(s) .. last(s) (clamped to the
// list), the points that shape it.
template <typename First, typename Last>
std::vector<double> SpanTolerances(const std::vector<host::HostPoint>& points, std::size_t spans,
                                   First first, Last last)
{
    std::vector<double> tolerances(spans);
    for (std::size_t s = 0; s < spans; ++s) {
        const auto begin = points.begin() + static_cast<std::ptrdiff_t>(first(s));
        const auto end =
            points.begin() + static_cast<std::ptrdiff_t>(std::min(points.size(), last(s) + 1));
        tolerances[s] = kCurveTolerance * BoxDiagonal(begin, end);
    }
    return tolerances;
}

template <std::size_t Degree> host::HostPointList NearCurve(std::vector<host::HostPoint> points)
{
    const std::size_t n = points.size();
    const std::size_t spans = n - Degree;
    // Knot span s is shaped by control points s .. s + Degree alone.
    const auto tolerances = SpanTolerances(
        points, spans, [](std::size_t s) { return s; }, [](std::size_t s) { return s + Degree; });

    // Clamped: Degree + 1 equal knots at each end make the curve start at the
    // first control point and end at the last.
    std::vector<double> knots(n + Degree + 1);
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const std::size_t k = std::clamp<std::size_t>(i, Degree, spans + Degree) - Degree;
        knots[i] = static_cast<double>(k) / static_cast<double>(spans);
    }
    const host::HostPoint first = points.front();
    const host::HostPoint last = points.back();
    // The spans drawn are the knot spans.
    const std::vector<double> breaks(knots.begin() + Degree, knots.end() - Degree);
    ClampedSpline<Degree> spline(std::move(knots));
    spline.SetControls(std::move(points));
    const auto [segments, total] = PiecesPerSpan(spline, breaks, tolerances);

    Samples samples(total + 1);
    samples.Add(first);
    for (std::size_t s = 0; s < spans; ++s) {
        const double u0 = spline.Knot(s + Degree);
        const double u1 = spline.Knot(s + Degree + 1);
        for (int k = s == 0 ? 1 : 0; k < segments[s]; ++k) {
            samples.Add(spline.At(u0 + (u1 - u0) * k / segments[s]));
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
    // The span from point i to point i + 1 is measured by its neighbours
    // i − 1 .. i + 2; the spline reaches further, but ever more weakly.
    const auto tolerances = SpanTolerances(
        points, points.size() - 1, [](std::size_t i) { return i == 0 ? 0 : i - 1; },
        [](std::size_t i) { return i + 2; });

    // The spans drawn run between picked points; each straddles knots (they
    // are averages of the parameters), and its bend is looked for over every
    // knot span it meets.
    const auto [segments, total] = PiecesPerSpan(spline, parameters, tolerances);

    // Every picked point is a vertex of its own, exactly as picked; the
    // samples between them come from the spline.
    Samples samples(total + 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        samples.Add(points[i]);
        const double u0 = parameters[i];
        const double u1 = parameters[i + 1];
        for (int k = 1; k < segments[i]; ++k) {
            samples.Add(spline.At(u0 + (u1 - u0) * k / segments[i]));
        }
    }
    return samples.Finish(points.back());
}

// One walk of MergeNearPoints, from the first point to the last: a point
// closer to the point kept before it than kNearPointFraction of the longer of
// the stretches beside the pair (the one before, between the last two kept
// points, and the one after, on to the next point) is left out; the last
// point is never left out but takes the place of the one kept before it.
void MergeNearPointsForward(std::vector<host::HostPoint>& points)
{
    const auto distance = [](const host::HostPoint& a, const host::HostPoint& b) {
        return std::hypot(b.X() - a.X(), b.Y() - a.Y());
    };
    if (points.size() < 3) {
        return; // two points have no stretch beside them
    }
    // Kept points move down in place: the write index never passes the read one.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double before = kept > 1 ? distance(points[kept - 2], points[kept - 1]) : 0.0;
        const double after = i + 1 < points.size() ? distance(points[i], points[i + 1]) : 0.0;
        if (distance(points[kept - 1], points[i]) >= kNearPointFraction * std::max(before, after)) {
            points[kept++] = points[i];
        } else if (i + 1 == points.size()) {
            points[kept - 1] = points[i];
        }
    }
    points.resize(kept);
}

// Points of a curve that stand much closer together than the stretches
// around them are merged into one (kNearPointFraction): a spline through
// both would have to turn within that small gap at the speed of its long
// stretches and swing far off its way to do so, and one near them would be
// drawn into the corner as by no other pair of picks (while the very same
// point picked twice counts once). A walk from the first
// point cannot see that a pair at the very start is one (nothing stands
// before it), so a second walk goes from the last point back, which keeps
// the first and the last point as they are.
void MergeNearPoints(std::vector<host::HostPoint>& points)
{
    MergeNearPointsForward(points);
    std::reverse(points.begin(), points.end());
    MergeNearPointsForward(points);
    std::reverse(points.begin(), points.end());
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

double CurveTolerance(const host::HostPointList& points)
{
    return kCurveTolerance * BoxDiagonal(points.Points().begin(), points.Points().end());
}

host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points)
{
    if (curveType < 0 || curveType > 2) {
        throw Raised<host::HostError>(Message(MessageId::UnknownCurveType, {curveType}));
    }
    if (curveType == 0) {
        return points;
    }
    auto distinct = WithoutRepeats(points);
    MergeNearPoints(distinct);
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
