// Painting host primitives on the drawing canvas.
#include "app/gui/PrimitivePainter.h"

#include "cad/look/LineStyle.h"
#include "cad/look/MarkShape.h"
#include "cad/look/PaperStyle.h"
#include "cad/look/TextShape.h"
#include "cad/primitives/ArcAngles.h"
#include "cad/primitives/DrawingWalk.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace quillane::gui {

namespace {

// The first colours of the CAD colour index, from 1; the rest draw in grey.
constexpr QRgb kIndexColours[] = {qRgb(220, 0, 0),   qRgb(200, 160, 0), qRgb(0, 150, 0),
                                  qRgb(0, 150, 170), qRgb(0, 0, 220),   qRgb(190, 0, 190),
                                  qRgb(0, 0, 0)};

// The smallest half width of a mark's cross on screen.
constexpr double kSmallestMarkPixels = 2.0;

// Continuous, and any value outside the list, ends at the solid line below. Having no default
// label lets a compiler that checks enum switches point out a look added later.
Qt::PenStyle PenStyleOf(cad::LineLook look)
{
    switch (look) {
    case cad::LineLook::Continuous:
        break;
    case cad::LineLook::Dashed:
        return Qt::DashLine;
    case cad::LineLook::Dotted:
        return Qt::DotLine;
    case cad::LineLook::DashDot:
        return Qt::DashDotLine;
    case cad::LineLook::DashDotDot:
        return Qt::DashDotDotLine;
    }
    return Qt::SolidLine;
}

// The table starts at index 1, hence the subtraction: 1 gives the first entry and 7 the last,
// black. Zero, negative numbers and 8 upwards are grey.
QColor IndexColour(std::int32_t index)
{
    if (index >= 1 && index <= static_cast<std::int32_t>(std::size(kIndexColours))) {
        return QColor(kIndexColours[index - 1]);
    }
    return QColor(90, 90, 90);
}

// The arc is walked from its start angle through its sweep, both in radians, and each point is
// mapped to the screen on its own, so the mapping alone decides which way up it appears.
void PaintArc(QPainter& painter, const host::HostArc& arc, const ViewMapping& view)
{
    const double r = std::abs(arc.Radius());
    const double start = cad::AngleOf(arc.Center(), arc.StartPoint());
    const double sweep = cad::SweepOf(arc);
    // As straight pieces of at most a few pixels: exact enough on screen and
    // free of the integer angles of QPainter::drawArc.
    const double pixels = r * view.pixelsPerUnit * sweep;
    // Radius in pixels times the sweep is the arc's length on screen, with one piece for each
    // three pixels. A quarter circle of 100 pixels radius is 157 long and gets 52 pieces. Tiny
    // arcs keep 8 so they still look round, and huge ones stop at 720, where pieces grow longer
    // than three pixels.
    const int pieces = std::clamp(static_cast<int>(pixels / 3.0), 8, 720);
    QPolygonF polygon;
    // Runs up to and including the last piece, since n pieces need n + 1 points; otherwise the arc
    // would stop short of its end.
    for (int i = 0; i <= pieces; ++i) {
        const double a = start + sweep * i / pieces;
        polygon << view.ToScreen(arc.Center().X() + r * std::cos(a),
                                 arc.Center().Y() + r * std::sin(a));
    }
    painter.drawPolyline(polygon);
}

// Draws one leaf with the pen and brush already on the painter, so the callers set both first.
// Kind() must agree with the object's real class: the casts are to references and throw
// std::bad_cast if it does not.
void PaintOne(QPainter& painter, const host::HostPrimitive& primitive, const ViewMapping& view)
{
    using host::PrimitiveKind;
    switch (primitive.Kind()) {
    case PrimitiveKind::Line: {
        const auto& line = dynamic_cast<const host::HostLine&>(primitive);
        painter.drawLine(view.ToScreen(line.StartPoint()), view.ToScreen(line.EndPoint()));
        break;
    }
    case PrimitiveKind::Polyline: {
        const auto& polyline = dynamic_cast<const host::HostPolyline&>(primitive);
        QPolygonF polygon;
        for (const host::HostPoint& p : polyline.CurvePoints().Points()) {
            polygon << view.ToScreen(p);
        }
        painter.drawPolyline(polygon);
        break;
    }
    case PrimitiveKind::Circle: {
        const auto& circle = dynamic_cast<const host::HostCircle&>(primitive);
        const double r = std::abs(circle.Radius()) * view.pixelsPerUnit;
        painter.drawEllipse(view.ToScreen(circle.Center()), r, r);
        break;
    }
    case PrimitiveKind::Arc:
        PaintArc(painter, dynamic_cast<const host::HostArc&>(primitive), view);
        break;
    case PrimitiveKind::Mark: {
        const auto& mark = dynamic_cast<const host::HostMark&>(primitive);
        // Never smaller than two pixels each way, so that it stays in sight.
        const double half =
            cad::MarkHalfWidth(mark.Size(), kSmallestMarkPixels / view.pixelsPerUnit);
        for (const cad::MarkStroke& stroke : cad::MarkStrokes(mark.Position(), half)) {
            painter.drawLine(view.ToScreen(stroke.from), view.ToScreen(stroke.to));
        }
        break;
    }
    case PrimitiveKind::Text: {
        const auto& text = dynamic_cast<const host::HostText&>(primitive);
        const double height = text.Height() * view.pixelsPerUnit;
        // Text lower than two pixels could not be read and is left out. The limit also keeps
        // setPixelSize away from zero, which it does not accept.
        if (height >= 2.0) {
            QFont font = painter.font();
            font.setPixelSize(static_cast<int>(std::lround(height * cad::kTextEmPerHeight)));
            painter.setFont(font);
            // The point given to drawText is the left end of the baseline, not a corner of the
            // text's box. The string is read as UTF-8.
            painter.drawText(view.ToScreen(text.Position()), QString::fromStdString(text.Text()));
        }
        break;
    }
    // Both callers take a group apart with cad::ForEachLeaf first, so the group itself has nothing
    // to draw.
    case PrimitiveKind::Group:
        break;
    }
}

} // namespace

// Style1 picks the colour only from 2 upwards. A value of 1 or less gives black, though the table
// holds red at 1. Style2 gives the dashes. The pen is cosmetic, so it stays one pixel wide under
// any transform of the painter; PaintOnPaper undoes that.
QPen StylePen(const host::HostPrimitive& primitive)
{
    QPen pen(primitive.Style1() >= 2 ? IndexColour(primitive.Style1()) : QColor(Qt::black));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    pen.setStyle(PenStyleOf(cad::LineTypeOfStyle(primitive.Style2()).look));
    return pen;
}

// A given `pen` wins over everything and `looks` is then not consulted. Without it, each leaf
// starts from its own style and its layer's look is laid over that. The painter's pen, brush and
// font are not restored afterwards.
void PaintPrimitive(QPainter& painter, const host::HostPrimitive& primitive,
                    const ViewMapping& view, const QPen* pen, const std::set<std::int32_t>* hidden,
                    const cad::LayerLooks* looks)
{
    cad::ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
        // Tested on each leaf's own layer, so a group with parts on several layers can be drawn in
        // part.
        if (hidden != nullptr && hidden->count(leaf.Layer()) > 0) {
            return;
        }
        if (pen != nullptr) {
            painter.setPen(*pen);
        } else {
            QPen own = StylePen(leaf);
            // A look replaces only what it states: without a colour, or with a width of zero, the
            // leaf's own stays. The dashes always come from the leaf.
            if (looks != nullptr) {
                if (const auto look = looks->find(leaf.Layer()); look != looks->end()) {
                    if (const auto rgb = cad::LookRgb(look->second.colour)) {
                        own.setColor(QColor::fromRgb(static_cast<QRgb>(*rgb)));
                    }
                    if (look->second.width > 0) {
                        own.setWidthF(look->second.width);
                    }
                }
            }
            painter.setPen(own);
        }
        // Keeps circles as outlines, whatever brush the caller left on the painter.
        painter.setBrush(Qt::NoBrush);
        PaintOne(painter, leaf, view);
    });
}

// Each leaf is drawn in its own style, with neither hidden layers nor layer looks applied, so a
// caller that wants some left out must do so itself.
void PaintOnPaper(QPainter& painter, const host::HostPrimitive& primitive, const ViewMapping& view,
                  double pixelsPerMillimetre)
{
    cad::ForEachLeaf(primitive, [&](const host::HostPrimitive& leaf) {
        QPen pen = StylePen(leaf);
        pen.setCosmetic(false);
        // The width is in millimetres of paper: 0.25 mm at 12 pixels per millimetre is 3 pixels.
        pen.setWidthF(cad::PaperLineWidth(leaf) * pixelsPerMillimetre);
        // At such widths square ends would leave notches where separate lines meet; round caps and
        // joins fill them.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        PaintOne(painter, leaf, view);
    });
}

} // namespace quillane::gui
