// One drawing on screen: its primitives over its reference maps and a grid,
// the tool's pick marks and rubber band, the marker of where a click will
// snap to, pan and zoom, and the mouse and keys turned into the built-in
// host's tool events.
#pragma once

#include "app/gui/MapPainter.h"
#include "app/gui/PrimitivePainter.h"
#include "cad/BuiltinHost.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTimer;

namespace quillane::gui {

class DrawingCanvas final : public QWidget {
    Q_OBJECT

public:
    DrawingCanvas(cad::BuiltinHost& host, std::shared_ptr<cad::BuiltinDocument> document,
                  QWidget* parent = nullptr);

    const std::shared_ptr<cad::BuiltinDocument>& Document() const { return document_; }

    // The tool's pick marks and rubber band, when this drawing holds them.
    void SetMarks(std::vector<host::HostPoint> marks);
    void SetRubber(std::shared_ptr<host::HostPrimitive> rubber);
    const std::vector<host::HostPoint>& Marks() const { return marks_; }
    const std::shared_ptr<host::HostPrimitive>& Rubber() const { return rubber_; }
    // The legend line the pick would make, drawn faintly; never part of the
    // drawing.
    void SetPreview(std::shared_ptr<const host::HostPrimitive> preview);
    const std::shared_ptr<const host::HostPrimitive>& Preview() const { return preview_; }

    // A key of the pick as the tool takes it from this drawing: Enter (13)
    // finishes the line, Escape (27) ends the tool, Backspace (8) steps
    // back one point.
    void ToolKey(int code);
    // The right-click menu: 確定 (while points are picked), 一つ戻る, 全体表示.
    void FillContextMenu(QMenu& menu);
    // A click at exactly `point` (a typed point): not snapped, whatever the
    // snapping bar says.
    void ClickAt(const host::HostPoint& point);

    // The grid shown; with `snapping` it is the grid that picks snap to.
    void SetGrid(double spacing, bool snapping);

    const ViewMapping& View() const;
    // A view of the user's choosing: kept as it is when the widget resizes.
    void SetView(double centerX, double centerY, double pixelsPerUnit);
    // Shows every primitive of the drawing, or the default view of an empty
    // one; fitted again when the widget resizes, until the user moves it.
    void FitToDrawing();
    // Zooms by `factor` keeping the drawing point under `pixel` where it is.
    void ZoomAt(const QPointF& pixel, double factor);

    // The drawing point under a widget pixel.
    host::HostPoint ToDrawing(const QPointF& pixel) const { return View().ToDrawing(pixel); }
    QPointF ToScreen(double x, double y) const { return View().ToScreen(x, y); }

    // The grid spacing drawn at the current zoom.
    double ShownGridSpacing() const;

    // Where a click at the pointer would land, as the host snaps it: shown
    // with a marker while it is not the raw pointer position; none while
    // the pointer is outside.
    const std::optional<host::HostPoint>& SnapMarker() const { return snapMarker_; }
    // In 複合, which object snap the marker shows (0 otherwise): its shape
    // says it.
    unsigned SnapMarkerKind() const { return snapKind_; }
    // The pointer's position in the drawing, snapped as a click would be.
    host::HostPoint SnappedAt(const QPointF& pixel);
    // True while the maps are drawn from the last picture of them, moved
    // with the view, until the view settles.
    bool MapsMoving() const { return mapsMoving_; }
    // How many times the maps were painted anew (not from their picture).
    int MapRenders() const { return mapPicture_.Renders(); }
    // The maps changed (one added, a layer hidden): drawn again.
    void MapsChanged();

signals:
    // Sent just before a tool event is raised from this canvas.
    void toolEventStarting(quillane::gui::DrawingCanvas* canvas);
    // Sent before the host snaps a point of this canvas.
    void aboutToSnap(quillane::gui::DrawingCanvas* canvas);
    // A left click went to the tool from this canvas.
    void clicked(quillane::gui::DrawingCanvas* canvas);
    // A digit, sign or '@' typed on the canvas while the tool runs: the
    // start of a typed point.
    void typingStarted(const QString& text);
    // The mouse is over this drawing point.
    void pointerMoved(double x, double y);
    // A tool event failed; the message names what went wrong.
    void failed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Raises one tool event; nothing happens before the tool is started.
    template <typename Raise> void RaiseToolEvent(Raise&& raise);
    void StepBack();
    void PaintGrid(QPainter& painter) const;
    void PaintPick(QPainter& painter) const;
    void PaintMaps(QPainter& painter);
    // The view moves (a pan, a turn of the wheel): the maps follow from
    // their last picture until the view has been still for a moment.
    void ViewMoving();

    cad::BuiltinHost& host_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    mutable ViewMapping view_;
    std::vector<host::HostPoint> marks_;
    std::shared_ptr<host::HostPrimitive> rubber_;
    std::shared_ptr<const host::HostPrimitive> preview_;
    double gridSpacing_ = 1.0;
    bool gridSnapping_ = false;
    void ApplyView(double centerX, double centerY, double pixelsPerUnit);

    MapDetailCache mapDetail_;
    MapPainter mapPainter_{mapDetail_};
    MapPicture mapPicture_;
    QTimer* settle_ = nullptr;
    bool mapsMoving_ = false;
    std::optional<host::HostPoint> snapMarker_;
    unsigned snapKind_ = 0;

    bool autoFit_ = true;
    bool panning_ = false;
    QPoint panFrom_;
};

} // namespace quillane::gui
