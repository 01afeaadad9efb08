// Measuring by clicks and identifying a reference map's feature: the
// canvas's part (the window shows the totals and the attributes).
#include "app/gui/DrawingCanvas.h"
#include "along/FeaturePick.h"
#include "maps/MapError.h"
#include "maps/MapReader.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillane::gui {

// Every call starts afresh, even with the use already set: clicked points, the ended mark and the
// hover point are all dropped.
void DrawingCanvas::SetClickUse(ClickUse use)
{
    clickUse_ = use;
    measurePoints_.clear();
    measureEnded_ = false;
    measureHover_.reset();
    setCursor(use == ClickUse::Tool ? Qt::ArrowCursor : Qt::CrossCursor);
    update();
    emit measureChanged(this);
}

// Returns true when the press is used up here. A right press while measuring counts as used even
// if there was nothing to end.
bool DrawingCanvas::MeasurePress(QMouseEvent* event)
{
    if (clickUse_ == ClickUse::Tool) {
        return false;
    }
    if (clickUse_ == ClickUse::Identify) {
        if (event->button() != Qt::LeftButton) {
            return false;
        }
        Identify(event->position());
        return true;
    }
    if (event->button() == Qt::RightButton) {
        EndMeasure();
        return true;
    }
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    // An ended measurement stays on show until the next left press, which becomes the first point
    // of a new one.
    if (measureEnded_) {
        measurePoints_.clear();
        measureEnded_ = false;
    }
    measurePoints_.push_back(SnappedAt(event->position()));
    update();
    emit measureChanged(this);
    return true;
}

// False means there was nothing open to end, which MeasureKey relies on to tell a first Escape
// from a second.
bool DrawingCanvas::EndMeasure()
{
    if (measurePoints_.empty() || measureEnded_) {
        return false;
    }
    measureEnded_ = true;
    measureHover_.reset();
    update();
    emit measureChanged(this);
    return true;
}

bool DrawingCanvas::MeasureKey(QKeyEvent* event)
{
    if (clickUse_ == ClickUse::Tool) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        // The first Escape ends the open measurement and keeps its points; with none open, Escape
        // asks to leave the click use altogether.
        if (!EndMeasure()) {
            emit clickUseEnded();
        }
        return true;
    }
    if (event->key() == Qt::Key_Backspace && !measureEnded_ && !measurePoints_.empty()) {
        measurePoints_.pop_back();
        update();
        emit measureChanged(this);
        return true;
    }
    return false;
}

void DrawingCanvas::MeasureMove(const QPointF& pixel)
{
    // The hover point exists only between the first click and the end, as a trial end for the next
    // segment. Moving it repaints but sends no measureChanged.
    if ((clickUse_ != ClickUse::Distance && clickUse_ != ClickUse::Area) ||
        measurePoints_.empty() || measureEnded_) {
        return;
    }
    measureHover_ = SnappedAt(pixel);
    update();
}

void DrawingCanvas::Identify(const QPointF& pixel)
{
    // Within a few pixels of the line or area edge, whatever the zoom.
    constexpr double kPixels = 6.0;
    // The raw cursor position is used, not a snapped one as in measuring. The reach is turned into
    // drawing units: at 2 pixels per unit, 6 pixels are 3 units.
    const host::HostPoint at = ToDrawing(pixel);
    const auto feature = along::FeatureAt(document_->Maps(), {at.X(), at.Y()},
                                          kPixels / view_.pixelsPerUnit);
    if (!feature) {
        emit failed(QStringLiteral("クリックした所の近くに参照地図の線やポリゴンの辺がありません"));
        return;
    }
    QStringList names;
    QStringList values;
    // Names and values grow in step, so equal indexes belong together, and a field without a value
    // gives an empty text. If reading throws part way, only the failure is sent, never a
    // half-filled list.
    try {
        const std::string& path = document_->Maps().At(feature->map).path;
        for (const std::string& name : maps::FieldNamesOf(path, feature->layer)) {
            names << QString::fromStdString(name);
            values << QString::fromStdString(
                maps::FieldValueOf(path, feature->layer, feature->fid, name).value_or(""));
        }
    } catch (const maps::MapError& error) {
        emit failed(QString::fromStdString(error.JapaneseText()));
        return;
    }
    // Named in the window's words: the map file, its layer, the feature.
    const QString source =
        QStringLiteral("%1 のレイヤー %2 の地物 %3")
            .arg(QFileInfo(QString::fromStdString(document_->Maps().At(feature->map).path))
                     .fileName(),
                 QString::fromStdString(feature->layer))
            .arg(feature->fid);
    emit featureIdentified(source, names, values);
}

void DrawingCanvas::PaintMeasure(QPainter& painter) const
{
    if (clickUse_ != ClickUse::Distance && clickUse_ != ClickUse::Area) {
        return;
    }
    // Works on a copy, so the hover point can join the outline without becoming a measured point.
    std::vector<host::HostPoint> points = measurePoints_;
    if (measureHover_) {
        points.push_back(*measureHover_);
    }
    if (points.empty()) {
        return;
    }
    QPainterPath path(ToScreen(points.front().X(), points.front().Y()));
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(ToScreen(points[i].X(), points[i].Y()));
    }
    // An orange that shows on white paper and on a dark photo alike.
    const QColor ink(230, 110, 0);
    // The hover point counts here, so an area shows as a filled triangle after two clicks and a
    // mouse move.
    if (clickUse_ == ClickUse::Area && points.size() > 2) {
        path.closeSubpath();
        painter.setBrush(QColor(230, 110, 0, 50));
    } else {
        // drawPath fills open paths too, so a brush left by earlier painting would colour the
        // inside of a distance line.
        painter.setBrush(Qt::NoBrush);
    }
    QPen pen(ink, 2.0, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPath(path);
    painter.setPen(QPen(ink, 1.0));
    painter.setBrush(ink);
    // Dots mark clicked points only; the end that follows the mouse has none. A single click shows
    // as a dot alone, its path having no segment yet.
    for (const auto& p : measurePoints_) {
        painter.drawEllipse(ToScreen(p.X(), p.Y()), 3.0, 3.0);
    }
}

} // namespace quillane::gui
