// One drawing on screen: its primitives over its reference maps and a grid,
// the tool's pick marks and rubber band, the marker of where a click will
// snap to, pan and zoom, and the mouse and keys turned into the built-in
// host's tool events.
#pragma once

#include "app/gui/MapPainter.h"
#include "app/gui/PrimitivePainter.h"
#include "cad/model/BuiltinHost.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTimer;
class QKeyEvent;
class QMouseEvent;
class QPainter;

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
    // While on (ツール → 地物に沿って), every click takes a whole feature as
    // Ctrl+click does.
    void SetPickingFeatures(bool on) { pickingFeatures_ = on; }
    // What a left click is for (CanvasMeasure.cpp): the tool's pick, or
    // measuring (ツール → 距離を測る / 面積を測る: clicks add points, a
    // right-click or Esc ends the measurement, a click after that starts
    // another, Backspace takes the last point back), or identifying
    // (地物の属性: the reference map's feature at the click and its
    // attributes). Measuring and identifying leave the tool's pick alone.
    enum class ClickUse { Tool, Distance, Area, Identify };
    void SetClickUse(ClickUse use);
    ClickUse Use() const { return clickUse_; }
    // The measurement's points (snapped as picks are), and whether it ended.
    const std::vector<host::HostPoint>& MeasurePoints() const { return measurePoints_; }
    bool MeasureEnded() const { return measureEnded_; }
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
    // True while the maps' picture is drawn from levels of detail other
    // than its zoom's, which the background is still making: it is painted
    // again, without a move of the user, as they come.
    bool MapsProvisional() const { return mapPicture_.Provisional(); }
    // The maps changed (one added, a layer hidden): drawn again.
    void MapsChanged();

    // The area to print, in drawing units: dragged with the left button
    // after StartPrintAreaDrag (the next drag is the area, not a pick), shown
    // as a dashed frame until cleared; none until one is dragged.
    void StartPrintAreaDrag();
    bool DraggingPrintArea() const { return printAreaDrag_; }
    const std::optional<std::array<double, 4>>& PrintArea() const { return printArea_; }
    void ClearPrintArea();
    // The legend lines shown selected (positions in the drawing's
    // primitives), and the picks of the one legend whose picks can be
    // dragged (empty when none).
    void SetSelection(std::vector<std::int32_t> selection, std::vector<host::HostPoint> handles);
    const std::vector<std::int32_t>& Selection() const { return selection_; }
    const std::vector<host::HostPoint>& Handles() const { return handles_; }
    // The handle last pressed, which Delete removes; none after a click
    // elsewhere.
    std::optional<std::int32_t> ActiveHandle() const { return activeHandle_; }
    // How near (in pixels) a click must come to a legend line or a handle.
    static constexpr double kPickPixels = 5.0;
    // Whether a click edits legends already drawn: while the legend tool is
    // not running.
    bool Selecting() const;

signals:
    // Selecting and editing legend lines (while Selecting()): a click at a
    // drawing point within `tolerance` drawing units (`add`: Shift held), a
    // box dragged, Escape, Delete (with the active handle, if any), a
    // handle dragged to `to`, a double-click on the selected line.
    void selectAt(quillane::gui::DrawingCanvas* canvas, double x, double y, double tolerance,
                  bool add);
    void selectBox(quillane::gui::DrawingCanvas* canvas, double x1, double y1, double x2, double y2,
                   bool add);
    void selectionCleared(quillane::gui::DrawingCanvas* canvas);
    void deleteRequested(quillane::gui::DrawingCanvas* canvas, int handle);
    void handleMoved(quillane::gui::DrawingCanvas* canvas, int handle, double x, double y);
    // A handle is being dragged to (x, y); the window shows the line as it
    // would be drawn then (SetPreview).
    void handleDragging(quillane::gui::DrawingCanvas* canvas, int handle, double x, double y);
    void pickInserted(quillane::gui::DrawingCanvas* canvas, double x, double y);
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
    // A print area was dragged on this canvas.
    void printAreaChosen(quillane::gui::DrawingCanvas* canvas);
    // A feature picked whole whose layer has a kind attribute: the kind it
    // names, for the tool window to select; `taken` set when it did.
    void featureKindWanted(const QString& value, const QString& kindMap, bool* taken,
                           QString* problem);

    // The measurement's points changed or it ended.
    void measureChanged(quillane::gui::DrawingCanvas* canvas);
    // Esc with no measurement going on: measuring or identifying ends.
    void clickUseEnded();
    // A feature clicked while identifying: where it is ("MAP: layer L,
    // feature 3"), its attributes' names and values (a value the feature
    // does not have is empty).
    void featureIdentified(const QString& source, const QStringList& names,
                           const QStringList& values);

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
    // Ctrl+click: the reference map's line or area edge under the pointer
    // becomes the pick, its vertices clicked in order (an area's ring
    // walked so that the area lies on the legend's left, as `draw --along`
    // walks it); Enter then draws it. False when no line is near.
    bool PickFeatureAt(const QPointF& pixel);
    bool pickingFeatures_ = false;
    // Measuring and identifying's part of the mouse and keys; true when
    // it took the event.
    bool MeasurePress(QMouseEvent* event);
    bool MeasureKey(QKeyEvent* event);
    void MeasureMove(const QPointF& pixel);
    // Ends the measurement going on; false when none goes on.
    bool EndMeasure();
    void Identify(const QPointF& pixel);
    void PaintMeasure(QPainter& painter) const;
    ClickUse clickUse_ = ClickUse::Tool;
    std::vector<host::HostPoint> measurePoints_;
    bool measureEnded_ = false;
    std::optional<host::HostPoint> measureHover_;
    void StepBack();
    void PaintGrid(QPainter& painter) const;
    void PaintPick(QPainter& painter) const;
    void PaintMaps(QPainter& painter);
    void PaintPrintArea(QPainter& painter) const;
    // The view moves (a pan, a turn of the wheel): the maps follow from
    // their last picture until the view has been still for a moment.
    void ViewMoving();

    // The selection's part of the mouse and keys; true when it took the event.
    bool SelectionPress(QMouseEvent* event);
    bool SelectionMove(QMouseEvent* event);
    bool SelectionRelease(QMouseEvent* event);
    bool SelectionDoubleClick(QMouseEvent* event);
    bool SelectionKey(QKeyEvent* event);
    void PaintSelection(QPainter& painter) const;
    std::optional<std::int32_t> HandleAt(const QPointF& pixel) const;

    cad::BuiltinHost& host_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    std::vector<std::int32_t> selection_;
    std::vector<host::HostPoint> handles_;
    std::optional<std::int32_t> activeHandle_;
    // A press of the left button while selecting: where, and whether on a
    // handle; the pointer's place while it drags.
    std::optional<QPointF> pressedAt_;
    std::optional<std::int32_t> draggedHandle_;
    std::optional<QPointF> dragTo_;
    mutable ViewMapping view_;
    std::vector<host::HostPoint> marks_;
    std::shared_ptr<host::HostPrimitive> rubber_;
    std::shared_ptr<const host::HostPrimitive> preview_;
    double gridSpacing_ = 1.0;
    bool gridSnapping_ = false;
    void ApplyView(double centerX, double centerY, double pixelsPerUnit);

    MapDetailCache mapDetail_;
    MapPainter mapPainter_{mapDetail_, MapPainter::Levels::Ready};
    MapPicture mapPicture_;
    QTimer* settle_ = nullptr;
    // While the picture is drawn from levels other than its zoom's, looks
    // now and then whether the maps' background made more (the count of
    // pieces made when it was painted) and paints it again.
    QTimer* levelWatch_ = nullptr;
    std::uint64_t mapPiecesPainted_ = 0;
    bool mapsMoving_ = false;
    std::optional<host::HostPoint> snapMarker_;
    unsigned snapKind_ = 0;

    bool autoFit_ = true;
    bool printAreaDrag_ = false;
    std::optional<QPointF> printAreaFrom_;
    QPointF printAreaTo_;
    std::optional<std::array<double, 4>> printArea_; // minX, minY, maxX, maxY
    bool panning_ = false;
    QPoint panFrom_;
};

} // namespace quillane::gui
