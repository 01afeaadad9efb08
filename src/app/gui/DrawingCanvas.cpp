// The drawing canvas of the built-in host: its view, and the mouse and keys
// turned into tool events. What it paints is in CanvasPainting.cpp.
#include "app/gui/DrawingCanvas.h"

#include "cad/DrawingExtent.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillane::gui {

namespace {

// A 1:1 drawing opens at this many pixels per drawing unit.
constexpr double kDefaultPixelsPerUnit = 20.0;
// The origin of an empty drawing sits this far from the lower left corner.
constexpr double kOriginMargin = 40.0;

} // namespace

DrawingCanvas::DrawingCanvas(cad::BuiltinHost& host, std::shared_ptr<cad::BuiltinDocument> document,
                             QWidget* parent)
    : QWidget(parent), host_(host), document_(std::move(document))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 150);
}

const ViewMapping& DrawingCanvas::View() const
{
    view_.widgetSize = QSizeF(size());
    return view_;
}

void DrawingCanvas::SetView(double centerX, double centerY, double pixelsPerUnit)
{
    autoFit_ = false;
    ApplyView(centerX, centerY, pixelsPerUnit);
}

void DrawingCanvas::ApplyView(double centerX, double centerY, double pixelsPerUnit)
{
    view_.centerX = centerX;
    view_.centerY = centerY;
    view_.pixelsPerUnit = pixelsPerUnit;
    update();
}

void DrawingCanvas::FitToDrawing()
{
    autoFit_ = true;
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    if (const auto extent = cad::DrawingExtent(*document_)) {
        const double dx = std::max(extent->maxX - extent->minX, 1e-9);
        const double dy = std::max(extent->maxY - extent->minY, 1e-9);
        // A tenth of the widget as margin on every side.
        const double ppu = std::min(w * 0.8 / dx, h * 0.8 / dy);
        ApplyView((extent->minX + extent->maxX) / 2.0, (extent->minY + extent->maxY) / 2.0,
                  std::isfinite(ppu) && ppu > 0.0 ? ppu : kDefaultPixelsPerUnit);
        return;
    }
    // An empty drawing: a scale of 1:500 opens 500 times as far out as 1:1,
    // so the same paper size shows.
    const auto& scale = document_->Scale();
    double ppu = kDefaultPixelsPerUnit;
    if (scale.ScaleNumerator() > 0 && scale.ScaleDenominator() > 0) {
        ppu = kDefaultPixelsPerUnit * scale.ScaleNumerator() / scale.ScaleDenominator();
    }
    ApplyView((w / 2.0 - kOriginMargin) / ppu, (h / 2.0 - kOriginMargin) / ppu, ppu);
}

void DrawingCanvas::ZoomAt(const QPointF& pixel, double factor)
{
    const host::HostPoint anchor = ToDrawing(pixel);
    const double ppu = std::clamp(view_.pixelsPerUnit * factor, 1e-9, 1e9);
    // Keep `anchor` under `pixel`.
    const double cx = anchor.X() - (pixel.x() - width() / 2.0) / ppu;
    const double cy = anchor.Y() + (pixel.y() - height() / 2.0) / ppu;
    SetView(cx, cy, ppu);
}

void DrawingCanvas::SetMarks(std::vector<host::HostPoint> marks)
{
    marks_ = std::move(marks);
    update();
}

void DrawingCanvas::SetRubber(std::shared_ptr<host::HostPrimitive> rubber)
{
    rubber_ = std::move(rubber);
    update();
}

void DrawingCanvas::SetGrid(double spacing, bool snapping)
{
    gridSpacing_ = spacing > 0.0 && std::isfinite(spacing) ? spacing : 1.0;
    gridSnapping_ = snapping;
    update();
}

void DrawingCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (autoFit_) {
        FitToDrawing();
    }
}

// ---------------------------------------------------------------- input

template <typename Raise> void DrawingCanvas::RaiseToolEvent(Raise&& raise)
{
    cad::BuiltinTool* tool = host_.Tool();
    if (tool == nullptr || !tool->Started()) {
        return;
    }
    // The tool object may go away inside the call (the tool ends): hold it.
    const auto keep = tool->shared_from_this();
    emit toolEventStarting(this);
    try {
        raise(*keep, document_->View());
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
    }
    update();
}

void DrawingCanvas::StepBack()
{
    RaiseToolEvent(
        [](cad::BuiltinTool& tool, cad::BuiltinView& view) { tool.RaiseBackOperation(view); });
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panFrom_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const host::HostPoint p = ToDrawing(event->position());
        RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
            tool.RaiseLButtonDown(view, p.X(), p.Y());
        });
        emit clicked(this);
    }
}

void DrawingCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the double-click's first click as a press before this.
    if (event->button() == Qt::LeftButton) {
        const host::HostPoint p = ToDrawing(event->position());
        RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
            tool.RaiseLButtonDblck(view, p.X(), p.Y());
        });
    }
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_) {
        const QPoint now = event->position().toPoint();
        const QPoint delta = now - panFrom_;
        panFrom_ = now;
        SetView(view_.centerX - delta.x() / view_.pixelsPerUnit,
                view_.centerY + delta.y() / view_.pixelsPerUnit, view_.pixelsPerUnit);
        return;
    }
    const host::HostPoint p = ToDrawing(event->position());
    emit pointerMoved(p.X(), p.Y());
    RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
        tool.RaiseMouseMove(view, p.X(), p.Y());
        // The host asks for the rubber band after every move.
        tool.RaiseRubberDisp(view);
    });
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && panning_) {
        panning_ = false;
        setCursor(Qt::CrossCursor);
    }
}

void DrawingCanvas::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) {
        ZoomAt(event->position(), std::pow(1.25, steps));
    }
    event->accept();
}

void DrawingCanvas::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RaiseToolEvent(
            [](cad::BuiltinTool& tool, cad::BuiltinView& view) { tool.RaiseKeyDown(view, 13); });
        break;
    case Qt::Key_Escape:
        RaiseToolEvent(
            [](cad::BuiltinTool& tool, cad::BuiltinView& view) { tool.RaiseKeyDown(view, 27); });
        break;
    case Qt::Key_Backspace:
        StepBack();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DrawingCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* back = menu.addAction(QStringLiteral("一つ戻る"));
    back->setObjectName("stepBack");
    cad::BuiltinTool* tool = host_.Tool();
    back->setEnabled(tool != nullptr && tool->Started());
    QAction* fit = menu.addAction(QStringLiteral("全体表示"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == back) {
        StepBack();
    } else if (chosen == fit) {
        FitToDrawing();
    }
}

} // namespace quillane::gui
