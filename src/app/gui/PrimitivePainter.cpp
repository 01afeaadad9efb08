// Painting host primitives on the drawing canvas.
#include "app/gui/PrimitivePainter.h"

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

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The first colours of the CAD colour index, from 1; the rest draw in grey.
constexpr QRgb kIndexColours[] = {qRgb(220, 0, 0),   qRgb(200, 160, 0), qRgb(0, 150, 0),
                                  qRgb(0, 150, 170), qRgb(0, 0, 220),   qRgb(190, 0, 190),
                                  qRgb(0, 0, 0)};

QColor IndexColour(std::int32_t index)
{
    if (index >= 1 && index <= static_cast<std::int32_t>(std::size(kIndexColours))) {
        return QColor(kIndexColours[index - 1]);
    }
    return QColor(90, 90, 90);
}

double AngleOf(const host::HostPoint& center, const host::HostPoint& p)
{
    const double a = std::atan2(p.Y() - center.Y(), p.X() - center.X());
    return a < 0.0 ? a + kTwoPi : a;
}

void PaintArc(QPainter& painter, const host::HostArc& arc, const ViewMapping& view)
{
    const double r = std::abs(arc.Radius());
    const double start = AngleOf(arc.Center(), arc.StartPoint());
    double sweep = AngleOf(arc.Center(), arc.EndPoint()) - start;
    if (sweep <= 0.0) {
        sweep += kTwoPi;
    }
    // As straight pieces of at most a few pixels: exact enough on screen and
    // free of the integer angles of QPainter::drawArc.
    const double pixels = r * view.pixelsPerUnit * sweep;
    const int pieces = std::clamp(static_cast<int>(pixels / 3.0), 8, 720);
    QPolygonF polygon;
    for (int i = 0; i <= pieces; ++i) {
        const double a = start + sweep * i / pieces;
        polygon << view.ToScreen(arc.Center().X() + r * std::cos(a),
                                 arc.Center().Y() + r * std::sin(a));
    }
    painter.drawPolyline(polygon);
}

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
        const QPointF at = view.ToScreen(mark.Position());
        painter.drawLine(at - QPointF(2, 0), at + QPointF(2, 0));
        painter.drawLine(at - QPointF(0, 2), at + QPointF(0, 2));
        break;
    }
    case PrimitiveKind::Text: {
        const auto& text = dynamic_cast<const host::HostText&>(primitive);
        const double height = text.Height() * view.pixelsPerUnit;
        if (height >= 2.0) {
            QFont font = painter.font();
            font.setPixelSize(static_cast<int>(height));
            painter.setFont(font);
            painter.drawText(view.ToScreen(text.Position()), QString::fromStdString(text.Text()));
        }
        break;
    }
    case PrimitiveKind::Group:
        break;
    }
}

} // namespace

QPen StylePen(const host::HostPrimitive& primitive)
{
    QPen pen(primitive.Style1() >= 2 ? IndexColour(primitive.Style1()) : QColor(Qt::black));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    // The line types of the DXF output, by the same codes; others continuous.
    constexpr Qt::PenStyle kLineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                            Qt::DashDotLine, Qt::DashDotDotLine};
    const std::int32_t style2 = primitive.Style2();
    if (style2 >= 0 && style2 < static_cast<std::int32_t>(std::size(kLineStyles))) {
        pen.setStyle(kLineStyles[style2]);
    }
    return pen;
}

void PaintPrimitive(QPainter& painter, const host::HostPrimitive& primitive,
                    const ViewMapping& view, const QPen* pen)
{
    if (primitive.Kind() == host::PrimitiveKind::Group) {
        const auto& group = dynamic_cast<const host::HostGroup&>(primitive);
        for (std::int32_t i = 0; i < group.Count(); ++i) {
            PaintPrimitive(painter, *group.Item(i), view, pen);
        }
        return;
    }
    painter.setPen(pen != nullptr ? *pen : StylePen(primitive));
    painter.setBrush(Qt::NoBrush);
    PaintOne(painter, primitive, view);
}

} // namespace quillane::gui
