// The extent of a built-in drawing.
#include "cad/model/DrawingExtent.h"

#include "cad/look/MarkShape.h"
#include "cad/look/TextShape.h"
#include "cad/model/BuiltinDocument.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"

#include <algorithm>
#include <cmath>

namespace quillane::cad {

void ExtentBuilder::Add(double x, double y)
{
    // The first point makes a box of no size: (3, 4) gives 3, 4, 3, 4. Growing a box of zeros
    // instead would pull the origin into every extent.
    if (!extent_) {
        extent_ = Extent{x, y, x, y};
        return;
    }
    extent_->minX = std::min(extent_->minX, x);
    extent_->minY = std::min(extent_->minY, y);
    extent_->maxX = std::max(extent_->maxX, x);
    extent_->maxY = std::max(extent_->maxY, y);
}

// Every kind comes down to points handed to the overload above, so the box only grows and the
// order of primitives does not matter.
void ExtentBuilder::Add(const host::HostPrimitive& primitive)
{
    using host::PrimitiveKind;
    switch (primitive.Kind()) {
    case PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(primitive);
        Add(line.StartPoint());
        Add(line.EndPoint());
        break;
    }
    case PrimitiveKind::Circle: {
        const auto& circle = static_cast<const host::HostCircle&>(primitive);
        const double r = std::abs(circle.Radius());
        Add(circle.Center().X() - r, circle.Center().Y() - r);
        Add(circle.Center().X() + r, circle.Center().Y() + r);
        break;
    }
    case PrimitiveKind::Arc: {
        const auto& arc = static_cast<const host::HostArc&>(primitive);
        // The points are placed by angle from the center, so a negative radius would put them on
        // the opposite side.
        const double r = std::abs(arc.Radius());
        const double start = AngleOf(arc.Center(), arc.StartPoint());
        const double sweep = SweepOf(arc);
        const auto addAt = [&](double angle) {
            Add(arc.Center().X() + r * std::cos(angle), arc.Center().Y() + r * std::sin(angle));
        };
        addAt(start);
        addAt(start + sweep);
        // An arc reaches beyond its two ends only where it passes an axis direction. With start
        // pi/4 and sweep pi, pi/2 and pi lie inside and are added. The multiples run on to 7 pi/2
        // because start + sweep can pass a full turn: from 7 pi/4 with sweep pi/2, the axis at 2
        // pi counts.
        for (int quadrant = 0; quadrant < 8; ++quadrant) {
            const double axis = quadrant * std::numbers::pi / 2.0;
            if (axis > start && axis < start + sweep) {
                addAt(axis);
            }
        }
        break;
    }
    case PrimitiveKind::Mark: {
        const auto& mark = static_cast<const host::HostMark&>(primitive);
        const double half = MarkHalfWidth(mark.Size(), 0.0);
        Add(mark.Position().X() - half, mark.Position().Y() - half);
        Add(mark.Position().X() + half, mark.Position().Y() + half);
        break;
    }
    case PrimitiveKind::Polyline:
        for (const auto& p :
             static_cast<const host::HostPolyline&>(primitive).CurvePoints().Points()) {
            Add(p);
        }
        break;
    case PrimitiveKind::Text: {
        const auto& text = static_cast<const host::HostText&>(primitive);
        // The box of its letters as the readers draw them.
        const double height = std::abs(text.Height());
        // TextWidth is in units of the text height: a width of 3 at height 2 makes a box 6 wide,
        // running right from the position.
        Add(text.Position().X(), text.Position().Y() - kTextDescent * height);
        Add(text.Position().X() + TextWidth(text.Text()) * height,
            text.Position().Y() + kTextAscent * height);
        break;
    }
    case PrimitiveKind::Group:
        // Each leaf comes back through this same overload.
        ForEachLeaf(primitive, [this](const host::HostPrimitive& leaf) { Add(leaf); });
        break;
    }
}

// No layer is tested here, so primitives on hidden layers count too.
std::optional<Extent> DrawingExtent(const BuiltinDocument& document)
{
    ExtentBuilder builder;
    ForEachPrimitive(document.Primitives(), [&](const host::HostPrimitive& primitive,
                                                std::int32_t) { builder.Add(primitive); });
    return builder.Result();
}

} // namespace quillane::cad
