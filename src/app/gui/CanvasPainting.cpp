// What the drawing canvas paints: the grid, the drawing's primitives, the
// pick marks and the rubber band.
#include "app/gui/DrawingCanvas.h"

#include "cad/model/DrawingSnap.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <cmath>
#include <utility>

namespace quillane::gui {

namespace {

// Grid lines closer than this many pixels are thinned out.
constexpr double kMinGridPixels = 8.0;
// An unsnapped grid is chosen at least this wide on screen.
constexpr double kFreeGridPixels = 16.0;
// How strongly the preview of the legend line shows against the drawing.
constexpr double kPreviewOpacity = 0.35;

// The smallest of 1, 2, 5 times a power of ten that is at least `minimum`.
double NiceSpacing(double minimum)
{
    const double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= minimum) {
            return m * power;
        }
    }
    return 10.0 * power;
}

} // namespace

double DrawingCanvas::ShownGridSpacing() const
{
    const double ppu = View().pixelsPerUnit;
    if (!gridSnapping_) {
        return NiceSpacing(kFreeGridPixels / ppu);
    }
    // Every grid line is a snap line; when they crowd, only every 2nd,
    // 5th, 10th, ... one is drawn.
    double spacing = gridSpacing_;
    for (int step = 0; spacing * ppu < kMinGridPixels && step < 60; ++step) {
        spacing *= step % 3 == 1 ? 2.5 : 2.0;
    }
    return spacing;
}

void DrawingCanvas::PaintGrid(QPainter& painter) const
{
    const ViewMapping& view = View();
    const double spacing = ShownGridSpacing();
    const host::HostPoint low = view.ToDrawing(QPointF(0, height()));
    const host::HostPoint high = view.ToDrawing(QPointF(width(), 0));
    const double firstX = std::ceil(low.X() / spacing);
    const double firstY = std::ceil(low.Y() / spacing);
    const double countX = std::floor(high.X() / spacing) - firstX;
    const double countY = std::floor(high.Y() / spacing) - firstY;
    if (countX > 2000 || countY > 2000) {
        return;
    }
    painter.setPen(QPen(QColor(232, 236, 240), 0));
    for (double i = 0; i <= countX; ++i) {
        const double x = view.ToScreen((firstX + i) * spacing, 0).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double i = 0; i <= countY; ++i) {
        const double y = view.ToScreen(0, (firstY + i) * spacing).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    // The axes through the origin.
    painter.setPen(QPen(QColor(190, 198, 210), 0));
    const QPointF origin = view.ToScreen(0, 0);
    painter.drawLine(QPointF(origin.x(), 0), QPointF(origin.x(), height()));
    painter.drawLine(QPointF(0, origin.y()), QPointF(width(), origin.y()));
}

void DrawingCanvas::PaintPick(QPainter& painter) const
{
    const ViewMapping& view = View();
    if (preview_) {
        // Faint, in the legend's own line styles: what Enter would add.
        painter.save();
        painter.setOpacity(kPreviewOpacity);
        PaintPrimitive(painter, *preview_, view);
        painter.restore();
    }
    if (rubber_) {
        QPen pen(QColor(0, 110, 230), 0, Qt::DashLine);
        PaintPrimitive(painter, *rubber_, view, &pen);
    }
    painter.setPen(QPen(QColor(220, 30, 30), 0));
    painter.setBrush(Qt::NoBrush);
    for (const host::HostPoint& mark : marks_) {
        const QPointF at = view.ToScreen(mark);
        painter.drawRect(QRectF(at - QPointF(3, 3), QSizeF(6, 6)));
        painter.drawLine(at - QPointF(6, 0), at + QPointF(6, 0));
        painter.drawLine(at - QPointF(0, 6), at + QPointF(0, 6));
    }
    if (snapMarker_) {
        // Where the click will land: a square on a vertex or grid point, a
        // diamond on a line.
        const QPointF at = view.ToScreen(*snapMarker_);
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        if (snapKind_ == cad::kSnapEnd) {
            painter.drawRect(QRectF(at - QPointF(6, 6), QSizeF(12, 12)));
        } else if (snapKind_ == cad::kSnapIntersection) {
            painter.drawLine(at + QPointF(-7, -7), at + QPointF(7, 7));
            painter.drawLine(at + QPointF(-7, 7), at + QPointF(7, -7));
        } else if (snapKind_ == cad::kSnapMidpoint) {
            painter.drawPolygon(QPolygonF(
                {at + QPointF(0, -7), at + QPointF(7, 6), at + QPointF(-7, 6)}));
        } else if (snapKind_ == cad::kSnapVertex) {
            painter.drawEllipse(at, 6.0, 6.0);
        } else if (host_.Snapping().mode == cad::SnapMode::Line ||
                   snapKind_ == cad::kSnapNearest) {
            painter.drawPolygon(QPolygonF({at + QPointF(0, -7), at + QPointF(7, 0),
                                           at + QPointF(0, 7), at + QPointF(-7, 0)}));
        } else {
            painter.drawRect(QRectF(at - QPointF(6, 6), QSizeF(12, 12)));
        }
    }
}

void DrawingCanvas::PaintMaps(QPainter& painter)
{
    const cad::ReferenceMaps& maps = std::as_const(*document_).Maps();
    if (maps.Count() == 0) {
        mapPicture_.Clear();
        return;
    }
    const ViewMapping& view = View();
    // While the view moves the last picture follows it; painted anew once
    // the view is still, or at once when the maps themselves changed. A
    // picture drawn from levels other than its zoom's (not made yet) is
    // painted again when the background has made more.
    const std::uint64_t made = maps.PiecesMade();
    const bool better = mapPicture_.Provisional() && made != mapPiecesPainted_;
    if ((better || !mapPicture_.Shows(maps.Revision(), view)) &&
        (!mapsMoving_ || !mapPicture_.Holds(maps.Revision()))) {
        mapPicture_.Render(mapPainter_, maps.Items(), maps.Revision(), view, devicePixelRatioF());
        mapPiecesPainted_ = made;
        if (mapPicture_.Provisional() && !levelWatch_->isActive()) {
            levelWatch_->start();
        }
    }
    mapPicture_.Draw(painter, view);
}

void DrawingCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintGrid(painter);
    PaintMaps(painter);
    const host::HostPrimitives& primitives = std::as_const(*document_).Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        PaintPrimitive(painter, *primitives.Item(i), View(), nullptr,
                       &std::as_const(*document_).HiddenLayers(), &document_->Looks());
    }
    PaintSelection(painter);
    PaintPick(painter);
    PaintMeasure(painter);
    PaintPrintArea(painter);
}

void DrawingCanvas::PaintPrintArea(QPainter& painter) const
{
    QRectF frame;
    if (printAreaFrom_) {
        frame = QRectF(*printAreaFrom_, printAreaTo_).normalized();
    } else if (printArea_) {
        const auto& a = *printArea_;
        frame = QRectF(View().ToScreen(a[0], a[3]), View().ToScreen(a[2], a[1])).normalized();
    } else {
        return;
    }
    QPen pen(QColor(0, 90, 200), 1.5, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}

} // namespace quillane::gui
