/*
 * Flattens a legend primitive into line-string features that share the legend's attributes.
 * LegendFeatures makes one Walker per call, which settles curve type, magnification and source
 * text before the walk starts. ForEachLegendPieceOf then hands it single leaves (Leaf) or runs of
 * joined lines (Run), and both end in Emit, which fills in the attributes and appends to the
 * shared result. Features therefore stand in the order of the walk, and Emit relies on the result
 * being empty at the start to know which feature is first.
 */
#include "cad/legend/LegendFeatures.h"

#include "cad/drawing/DrawingJson.h"
#include "cad/look/LegendParts.h"
#include "cad/look/MarkShape.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"

#include <algorithm>
#include <cmath>

namespace quillane::cad {

namespace {

// Pieces enough for a sweep of `sweep` radians at `radius` to stay within
// `tolerance` of the arc; at least `least`.
int PiecesFor(double radius, double sweep, double tolerance, int least)
{
    // A chord spanning angle s strays from its arc by radius * (1 - cos(s / 2)), which is solved
    // here for s. With radius 10 and tolerance 0.01 the step is about 0.0895, so a full circle
    // takes 71 pieces.
    constexpr int kMostPieces = 720;
    // Past this test the ratio below is under 1, which keeps acos in its domain; written negated,
    // it catches NaN too.
    if (!(radius > tolerance)) {
        return least;
    }
    const double step = 2.0 * std::acos(1.0 - tolerance / radius);
    // For a huge radius the ratio vanishes in rounding, acos(1) gives 0 and the division would
    // have no finite result.
    if (!(step > 0.0)) {
        return kMostPieces;
    }
    const double pieces = std::ceil(sweep / step);
    // Capped while still a double, since converting a value too large for int is undefined.
    return std::clamp(static_cast<int>(std::min(pieces, double(kMostPieces))), least, kMostPieces);
}

// Returns pieces + 1 points, both ends included; `pieces` must be at least 1, as it divides the
// sweep.
std::vector<host::HostPoint> ArcPoints(const host::HostPoint& center, double radius, double from,
                                       double sweep, int pieces)
{
    std::vector<host::HostPoint> points;
    points.reserve(static_cast<std::size_t>(pieces) + 1);
    for (int i = 0; i <= pieces; ++i) {
        const double a = from + sweep * i / pieces;
        points.emplace_back(center.X() + radius * std::cos(a), center.Y() + radius * std::sin(a));
    }
    return points;
}

class Walker {
public:
    Walker(const LegendFeatureOptions& options, const host::HostPrimitive& legend,
           std::vector<LegendFeature>& out)
        : options_(options), out_(out)
    {
        const auto* group = dynamic_cast<const host::HostGroup*>(&legend);
        const auto source = group != nullptr ? group->Source() : nullptr;
        // Values in the options win over the recorded source. The source text below keeps the
        // recorded ones, so the two can differ.
        curve_ = options.curve.value_or(source ? source->curve : -1);
        mag_ = options.mag.value_or(source ? source->mag : 0);
        if (source) {
            // Throws Failure when the source holds a non-finite coordinate or text that is not
            // UTF-8, before any feature is made.
            source_ = LegendSourceJson(*source);
        }
    }

    // One leaf of the legend, where the walk of the drawing's writers found
    // it (groups are walked there).
    void Leaf(const host::HostPrimitive& primitive, const LeafContext& context)
    {
        context_ = &context;
        switch (primitive.Kind()) {
        case host::PrimitiveKind::Group:
            break;
        case host::PrimitiveKind::Line: {
            const auto& line = static_cast<const host::HostLine&>(primitive);
            Emit(primitive, {line.StartPoint(), line.EndPoint()});
            break;
        }
        case host::PrimitiveKind::Polyline: {
            const auto& polyline = static_cast<const host::HostPolyline&>(primitive);
            if (polyline.CurvePoints().Count() >= 2) {
                Emit(primitive, polyline.CurvePoints().Points());
            }
            break;
        }
        case host::PrimitiveKind::Circle: {
            const auto& circle = static_cast<const host::HostCircle&>(primitive);
            const double r = circle.Radius();
            auto points = ArcPoints(circle.Center(), r, 0.0, kTwoPi,
                                    PiecesFor(r, kTwoPi, options_.arcTolerance, 8));
            // The sine of a full turn is not exactly 0 in floating point, so the ring is closed by
            // copying.
            points.back() = points.front();
            Emit(primitive, std::move(points));
            break;
        }
        case host::PrimitiveKind::Arc: {
            const auto& arc = static_cast<const host::HostArc&>(primitive);
            const double sweep = SweepOf(arc);
            auto points =
                ArcPoints(arc.Center(), arc.Radius(), AngleOf(arc.Center(), arc.StartPoint()),
                          sweep, PiecesFor(arc.Radius(), sweep, options_.arcTolerance, 2));
            // Recomputed ends would differ by rounding from the stored points and could open gaps
            // to adjoining lines.
            points.front() = arc.StartPoint();
            points.back() = arc.EndPoint();
            Emit(primitive, std::move(points));
            break;
        }
        case host::PrimitiveKind::Mark: {
            const auto& mark = static_cast<const host::HostMark&>(primitive);
            const double half = MarkHalfWidth(mark.Size(), 0.0);
            if (half > 0.0) {
                for (const MarkStroke& stroke : MarkStrokes(mark.Position(), half)) {
                    Emit(primitive, {stroke.from, stroke.to});
                }
            }
            break;
        }
        case host::PrimitiveKind::Text:
            break;
        }
    }

    // The pieces of one accompanying line, a feature for each line as the
    // leaves would have given.
    void Run(const LineRun& run, const LeafContext& context)
    {
        context_ = &context;
        // A run of 4 points gives 3 features, one of 0 or 1 points gives none; all take style and
        // layer from the run's first line.
        for (std::size_t k = 1; k < run.points.size(); ++k) {
            Emit(*run.first, {run.points[k - 1], run.points[k]});
        }
    }

private:
    void Emit(const host::HostPrimitive& primitive, std::vector<host::HostPoint> points)
    {
        LegendFeature feature;
        if (context_ != nullptr) {
            feature.part = std::string(LegendPartName(context_->part));
            feature.pattern = std::string(context_->pattern);
        }
        feature.points = std::move(points);
        feature.legend = options_.legend;
        feature.kind = options_.kind;
        feature.curve = curve_;
        feature.mag = mag_;
        // Goes to the first feature emitted, not the first leaf: a leading text emits nothing and
        // leaves the source to the next piece.
        if (out_.empty()) {
            feature.source = source_;
        }
        feature.style1 = primitive.Style1();
        feature.style2 = primitive.Style2();
        feature.layer = primitive.Layer();
        // Calling an empty std::function would throw, so without a lookup the name stays empty.
        if (options_.layerName) {
            feature.layerName = options_.layerName(primitive.Layer());
        }
        out_.push_back(std::move(feature));
    }

    const LegendFeatureOptions& options_;
    std::vector<LegendFeature>& out_;
    // Borrowed from the walk and set anew at each Leaf or Run, for Emit to read during that call.
    const LeafContext* context_ = nullptr;
    std::int32_t curve_ = -1;
    std::int32_t mag_ = 0;
    std::string source_;
};

} // namespace

std::vector<LegendFeature> LegendFeatures(const host::HostPrimitive& primitive,
                                          const LegendFeatureOptions& options)
{
    std::vector<LegendFeature> features;
    Walker walker(options, primitive, features);
    ForEachLegendPieceOf(
        primitive, options.legend,
        [&](const host::HostPrimitive& leaf, const LeafContext& context) {
            walker.Leaf(leaf, context);
        },
        [&](const LineRun& run, const LeafContext& context) { walker.Run(run, context); });
    return features;
}

} // namespace quillane::cad
