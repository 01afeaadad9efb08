// The canvas's part in editing legend lines already drawn: while the legend
// tool is not running, a click selects the line under it (Shift adds), a
// drag selects by box, a selected line's picks show as handles that can be
// dragged, a double-click on it inserts a pick, Escape clears and Delete
// removes. The canvas only turns the mouse and keys into requests; the
// drawing window edits the drawing.
#include "app/gui/DrawingCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillane::gui {

namespace {

// A press that moves fewer pixels than this is a click, not a drag.
constexpr double kDragPixels = 4.0;
const QColor kSelectedColour(0, 120, 255);

} // namespace

bool DrawingCanvas::Selecting() const
{
    const cad::BuiltinTool* tool = host_.Tool();
    return tool == nullptr || !tool->Started();
}

void DrawingCanvas::SetSelection(std::vector<std::int32_t> selection,
                                 std::vector<host::HostPoint> handles)
{
    if (handles.size() != handles_.size()) {
        activeHandle_.reset();
    }
    selection_ = std::move(selection);
    handles_ = std::move(handles);
    update();
}

std::optional<std::int32_t> DrawingCanvas::HandleAt(const QPointF& pixel) const
{
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        const QPointF at = View().ToScreen(handles_[i]);
        if (std::abs(at.x() - pixel.x()) <= kPickPixels &&
            std::abs(at.y() - pixel.y()) <= kPickPixels) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

bool DrawingCanvas::SelectionPress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Selecting()) {
        return false;
    }
    pressedAt_ = event->position();
    draggedHandle_ = HandleAt(event->position());
    activeHandle_ = draggedHandle_;
    dragTo_.reset();
    update();
    return true;
}

bool DrawingCanvas::SelectionMove(QMouseEvent* event)
{
    if (!pressedAt_) {
        return false;
    }
    const QPointF delta = event->position() - *pressedAt_;
    if (dragTo_ || std::hypot(delta.x(), delta.y()) >= kDragPixels) {
        dragTo_ = event->position();
        if (draggedHandle_) {
            const host::HostPoint p = ToDrawing(*dragTo_);
            emit handleDragging(this, *draggedHandle_, p.X(), p.Y());
        }
        update();
    }
    return true;
}

bool DrawingCanvas::SelectionRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        return false;
    }
    const QPointF from = *pressedAt_;
    const auto handle = draggedHandle_;
    // A drag ends where the button is let go.
    const QPointF delta = event->position() - from;
    const std::optional<QPointF> to = dragTo_ || std::hypot(delta.x(), delta.y()) >= kDragPixels
                                          ? std::optional<QPointF>(event->position())
                                          : std::nullopt;
    pressedAt_.reset();
    draggedHandle_.reset();
    dragTo_.reset();
    update();
    const bool add = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (handle && to) {
        SetPreview(nullptr);
        const host::HostPoint p = ToDrawing(*to);
        emit handleMoved(this, *handle, p.X(), p.Y());
    } else if (handle) {
        // A click on a handle makes it the one Delete removes.
    } else if (to) {
        const host::HostPoint a = ToDrawing(from);
        const host::HostPoint b = ToDrawing(*to);
        emit selectBox(this, a.X(), a.Y(), b.X(), b.Y(), add);
    } else {
        const host::HostPoint p = ToDrawing(from);
        emit selectAt(this, p.X(), p.Y(), kPickPixels / View().pixelsPerUnit, add);
    }
    return true;
}

bool DrawingCanvas::SelectionDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Selecting()) {
        return false;
    }
    pressedAt_.reset();
    if (!handles_.empty() && !HandleAt(event->position())) {
        const host::HostPoint p = ToDrawing(event->position());
        emit pickInserted(this, p.X(), p.Y());
    }
    return true;
}

bool DrawingCanvas::SelectionKey(QKeyEvent* event)
{
    if (!Selecting()) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        activeHandle_.reset();
        emit selectionCleared(this);
        return true;
    }
    if (event->key() == Qt::Key_Delete) {
        emit deleteRequested(this, activeHandle_ ? *activeHandle_ : -1);
        return true;
    }
    return false;
}

void DrawingCanvas::PaintSelection(QPainter& painter) const
{
    const ViewMapping& view = View();
    const auto& primitives = std::as_const(*document_).Primitives();
    QPen pen(kSelectedColour, 3);
    painter.save();
    painter.setOpacity(0.6);
    for (const std::int32_t index : selection_) {
        if (index >= 0 && index < primitives.Count()) {
            PaintPrimitive(painter, *primitives.Item(index), view, &pen);
        }
    }
    painter.restore();
    painter.setPen(QPen(kSelectedColour, 1));
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        QPointF at = view.ToScreen(handles_[i]);
        if (draggedHandle_ && *draggedHandle_ == static_cast<std::int32_t>(i) && dragTo_) {
            at = *dragTo_;
        }
        const bool active = activeHandle_ && *activeHandle_ == static_cast<std::int32_t>(i);
        painter.setBrush(active ? QBrush(kSelectedColour) : QBrush(Qt::white));
        painter.drawRect(QRectF(at - QPointF(kPickPixels, kPickPixels),
                                QSizeF(2 * kPickPixels, 2 * kPickPixels)));
    }
    if (pressedAt_ && dragTo_ && !draggedHandle_) {
        painter.setBrush(QColor(0, 120, 255, 30));
        painter.setPen(QPen(kSelectedColour, 1, Qt::DashLine));
        painter.drawRect(QRectF(*pressedAt_, *dragTo_).normalized());
    }
}

} // namespace quillane::gui
