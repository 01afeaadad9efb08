// The drawing canvas of the built-in host: its view, and the mouse and keys
// turned into tool events. What it paints is in CanvasPainting.cpp.
#include "app/gui/DrawingCanvas.h"
#include "along/AreaSide.h"
#include "along/FeaturePick.h"
#include "base/Message.h"
#include "maps/MapReader.h"

#include "cad/model/DrawingExtent.h"
#include "cad/model/DrawingSnap.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace quillane::gui {

namespace {

// A 1:1 drawing opens at this many pixels per drawing unit.
constexpr double kDefaultPixelsPerUnit = 20.0;
// The origin of an empty drawing sits this far from the lower left corner.
constexpr double kOriginMargin = 40.0;
// The view is still once it has not moved for this long.
constexpr int kSettleMilliseconds = 150;
// How often a picture of maps drawn from other levels than its zoom's
// looks whether the right ones are made.
constexpr int kLevelWatchMilliseconds = 40;

// What the drawing holds, its own primitives and its visible maps.
std::optional<cad::Extent> ShownExtent(const cad::BuiltinDocument& document)
{
    std::optional<cad::Extent> extent = cad::DrawingExtent(document);
    for (const cad::ReferenceMap& map : document.Maps().Items()) {
        // A hidden map, or one without data or bounds, must not stretch the view.
        if (!map.visible || !map.data || map.data->bounds.Empty()) {
            continue;
        }
        const maps::MapBounds& b = map.data->bounds;
        // With no extent from the drawing itself, the first usable map starts it; later maps only
        // widen it.
        if (!extent) {
            extent = cad::Extent{b.minX, b.minY, b.maxX, b.maxY};
        } else {
            extent->minX = std::min(extent->minX, b.minX);
            extent->minY = std::min(extent->minY, b.minY);
            extent->maxX = std::max(extent->maxX, b.maxX);
            extent->maxY = std::max(extent->maxY, b.maxY);
        }
    }
    return extent;
}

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
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMilliseconds);
    connect(settle_, &QTimer::timeout, this, [this] {
        mapsMoving_ = false;
        update();
    });
    // Large maps get their snapping indexes and levels of detail made in
    // the background: opening one, zooming and snapping never wait.
    document_->Maps().BuildInBackground();
    levelWatch_ = new QTimer(this);
    levelWatch_->setInterval(kLevelWatchMilliseconds);
    connect(levelWatch_, &QTimer::timeout, this, [this] {
        if (!mapPicture_.Provisional()) {
            levelWatch_->stop();
        } else if (std::as_const(*document_).Maps().PiecesMade() != mapPiecesPainted_) {
            update();
        }
    });
}

const ViewMapping& DrawingCanvas::View() const
{
    // The size is refreshed on each call, which is why view_ is mutable. Go through View() for
    // anything that depends on the size; view_ itself is read directly only for its centre and
    // scale.
    view_.widgetSize = QSizeF(size());
    return view_;
}

void DrawingCanvas::SetView(double centerX, double centerY, double pixelsPerUnit)
{
    // FitToDrawing calls ApplyView rather than this method, since this would switch its automatic
    // fitting off again.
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
    if (const auto extent = ShownExtent(*document_)) {
        // The lower limit avoids a division by zero for a single point or a straight level line;
        // for the line, the other direction then decides the scale.
        const double dx = std::max(extent->maxX - extent->minX, 1e-9);
        const double dy = std::max(extent->maxY - extent->minY, 1e-9);
        // A tenth of the widget as margin on every side.
        const double ppu = std::min(w * 0.8 / dx, h * 0.8 / dy);
        // In a widget of 1000 by 500, an extent of 100 by 20 gives min(8, 20) = 8 pixels per unit:
        // 800 pixels wide, with 100 left on either side. Extents that yield no usable scale fall
        // back to the default.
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
    // The view is set by its centre, so the margin is turned into an offset: at 800 pixels wide
    // and 20 per unit, centre x is (400 - 40) / 20 = 18, which puts the origin 360 pixels left of
    // the middle, at pixel 40.
    ApplyView((w / 2.0 - kOriginMargin) / ppu, (h / 2.0 - kOriginMargin) / ppu, ppu);
}

void DrawingCanvas::ZoomAt(const QPointF& pixel, double factor)
{
    // The anchor has to be taken with the old scale, before SetView replaces it.
    const host::HostPoint anchor = ToDrawing(pixel);
    const double ppu = std::clamp(view_.pixelsPerUnit * factor, 1e-9, 1e9);
    // Keep `anchor` under `pixel`.
    const double cx = anchor.X() - (pixel.x() - width() / 2.0) / ppu;
    // The sign differs from x because pixels count downwards and drawing units upwards. Both lines
    // use the clamped scale, so the anchor also holds at the zoom limits.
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

void DrawingCanvas::SetPreview(std::shared_ptr<const host::HostPrimitive> preview)
{
    // Compares the pointers, not the contents: handing in the same object again asks for no
    // repaint.
    if (preview != preview_) {
        preview_ = std::move(preview);
        update();
    }
}

void DrawingCanvas::SetGrid(double spacing, bool snapping)
{
    // ShownGridSpacing multiplies the spacing up and PaintGrid divides by it, so zero, negative
    // and non-finite values are replaced by 1.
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

void DrawingCanvas::ViewMoving()
{
    mapsMoving_ = true;
    // Starting a running timer restarts it, so the settle time counts from the last movement.
    settle_->start();
}

void DrawingCanvas::MapsChanged()
{
    // A repaint is enough: PaintMaps compares the maps' revision with that of its picture and
    // renders anew if they differ, even while the view moves. The view isn't fitted again.
    update();
}

host::HostPoint DrawingCanvas::SnappedAt(const QPointF& pixel)
{
    const host::HostPoint raw = ToDrawing(pixel);
    emit aboutToSnap(this);
    const cad::SnapMode mode = host_.Snapping().mode;
    std::optional<host::HostPoint> marker;
    host::HostPoint snapped = raw;
    if (mode != cad::SnapMode::Free && mode != cad::SnapMode::Reject) {
        try {
            if (!document_->Snap().SnapPoint(snapped, document_->View())) {
                snapped = raw;
            } else if (!(snapped == raw) || mode == cad::SnapMode::Grid) {
                // Nothing near: the click lands where it is, no marker.
                marker = snapped;
            }
        } catch (const std::exception&) {
            // A point too far out for the grid: used as it is, like a click.
            snapped = raw;
        }
    }
    unsigned kind = 0;
    if (marker && mode == cad::SnapMode::Objects) {
        const cad::SnapSettings& settings = host_.Snapping();
        if (const auto hit =
                cad::SnapToObjects(*document_, settings.objects, raw, settings.tolerance)) {
            kind = hit->kind;
        }
    }
    if (marker != snapMarker_ || kind != snapKind_) {
        snapMarker_ = marker;
        snapKind_ = kind;
        update();
    }
    return snapped;
}

void DrawingCanvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (snapMarker_) {
        snapMarker_.reset();
        update();
    }
}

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
        emit failed(QString::fromStdString(JapaneseOf(e)));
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
    if (MeasurePress(event)) {
        return;
    }
    if (event->button() == Qt::LeftButton && printAreaDrag_) {
        printAreaFrom_ = event->position();
        printAreaTo_ = event->position();
        return;
    }
    if (SelectionPress(event)) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if ((event->modifiers() & Qt::ControlModifier) != 0 || pickingFeatures_) {
            if (!PickFeatureAt(event->position())) {
                emit failed(QStringLiteral("クリックした所の近くに参照地図の線がありません"));
            }
            emit clicked(this);
            return;
        }
        const host::HostPoint p = ToDrawing(event->position());
        RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
            tool.RaiseLButtonDown(view, p.X(), p.Y());
        });
        emit clicked(this);
    }
}

bool DrawingCanvas::PickFeatureAt(const QPointF& pixel)
{
    cad::BuiltinTool* running = host_.Tool();
    if (running == nullptr || !running->Started()) {
        return true; // no legend tool: a click does nothing, as any click
    }
    // Within a few pixels of the line, whatever the zoom.
    constexpr double kPixels = 6.0;
    const host::HostPoint at = ToDrawing(pixel);
    auto feature = along::FeatureAt(document_->Maps(), {at.X(), at.Y()},
                                    kPixels / view_.pixelsPerUnit);
    if (!feature) {
        return false;
    }
    // The layer says on which side of its areas the legend goes (inside
    // unless set otherwise), and how its kind attribute reads.
    std::string kindMap;
    for (const auto& layer : document_->Maps().At(feature->map).layers) {
        if (layer.name == feature->layer) {
            kindMap = layer.kindMap;
            if (layer.outside && feature->ring != maps::MapRing::None) {
                along::OrientRing(feature->points, feature->ring == maps::MapRing::Hole,
                                  along::Side::Outside);
            }
        }
    }
    // The layer's attribute names the kind: the tool window selects it
    // before the points are picked, so that the preview and the legend are
    // of that kind.
    if (!feature->kindField.empty()) {
        const QString field = QString::fromStdString(feature->kindField);
        std::optional<std::string> value;
        try {
            value = maps::FieldValueOf(document_->Maps().At(feature->map).path, feature->layer,
                                       feature->fid, feature->kindField);
        } catch (const maps::MapError& error) {
            emit failed(QString::fromStdString(error.JapaneseText()));
            return true;
        }
        if (!value) {
            emit failed(QStringLiteral("この地物には属性「%1」の値がありません").arg(field));
            return true;
        }
        bool taken = false;
        QString problem;
        emit featureKindWanted(QString::fromStdString(*value), QString::fromStdString(kindMap),
                               &taken, &problem);
        if (!problem.isEmpty()) {
            emit failed(problem);
            return true;
        }
        if (!taken && !kindMap.empty()) {
            emit failed(QStringLiteral("属性「%1」の値「%2」はコードの表「%3」のどの種類にも当たりません")
                            .arg(field, QString::fromStdString(*value),
                                 QString::fromStdString(kindMap)));
            return true;
        }
        if (!taken) {
            emit failed(QStringLiteral("属性「%1」の値「%2」は凡例の種類の一覧にありません")
                            .arg(field, QString::fromStdString(*value)));
            return true;
        }
    }
    RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
        for (const auto& p : feature->points) {
            tool.RaiseLButtonDown(view, p.x, p.y);
        }
    });
    return true;
}

void DrawingCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the double-click's first click as a press before this.
    if (SelectionDoubleClick(event)) {
        return;
    }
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
        ViewMoving();
        SetView(view_.centerX - delta.x() / view_.pixelsPerUnit,
                view_.centerY + delta.y() / view_.pixelsPerUnit, view_.pixelsPerUnit);
        return;
    }
    if (printAreaFrom_) {
        printAreaTo_ = event->position();
        update();
        return;
    }
    if (SelectionMove(event)) {
        return;
    }
    // The rubber band and the coordinates follow the point a click would
    // land on.
    const host::HostPoint p = SnappedAt(event->position());
    emit pointerMoved(p.X(), p.Y());
    MeasureMove(event->position());
    RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
        tool.RaiseMouseMove(view, p.X(), p.Y());
        // The host asks for the rubber band after every move.
        tool.RaiseRubberDisp(view);
    });
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && printAreaFrom_) {
        const host::HostPoint a = ToDrawing(*printAreaFrom_);
        const host::HostPoint b = ToDrawing(event->position());
        printAreaFrom_.reset();
        printAreaDrag_ = false;
        setCursor(Qt::CrossCursor);
        // A click without a drag leaves the area as it was.
        if (a.X() != b.X() && a.Y() != b.Y()) {
            printArea_ = std::array<double, 4>{std::min(a.X(), b.X()), std::min(a.Y(), b.Y()),
                                               std::max(a.X(), b.X()), std::max(a.Y(), b.Y())};
            emit printAreaChosen(this);
        }
        update();
        return;
    }
    if (SelectionRelease(event)) {
        return;
    }
    if (event->button() == Qt::MiddleButton && panning_) {
        panning_ = false;
        setCursor(Qt::CrossCursor);
        settle_->stop();
        mapsMoving_ = false;
        update();
    }
}

void DrawingCanvas::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel notch is 120, so two notches zoom by 1.25 * 1.25 = 1.5625 and two back
    // undo it. Finer wheels give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    // A purely sideways scroll has no y part and must not end the automatic fit.
    if (steps != 0.0) {
        ViewMoving();
        ZoomAt(event->position(), std::pow(1.25, steps));
    }
    event->accept();
}

void DrawingCanvas::ToolKey(int code)
{
    // Backspace goes to the tool as a back operation, the same as the menu entry, and not as a
    // key.
    if (code == 8) {
        StepBack();
        return;
    }
    const auto key = static_cast<std::int16_t>(code);
    RaiseToolEvent(
        [key](cad::BuiltinTool& tool, cad::BuiltinView& view) { tool.RaiseKeyDown(view, key); });
}

void DrawingCanvas::keyPressEvent(QKeyEvent* event)
{
    if (MeasureKey(event) || SelectionKey(event)) {
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToolKey(13);
        break;
    case Qt::Key_Escape:
        ToolKey(27);
        break;
    case Qt::Key_Backspace:
        ToolKey(8);
        break;
    default: {
        // Digits (full-width ones too), a sign or '@' start a typed point.
        const QString text = event->text().normalized(QString::NormalizationForm_KC);
        cad::BuiltinTool* tool = host_.Tool();
        if (tool != nullptr && tool->Started() && text.size() == 1 &&
            (text[0].isDigit() || text[0] == '@' || text[0] == '-' || text[0] == '+' ||
             text[0] == '.') &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            emit typingStarted(event->text());
            return;
        }
        QWidget::keyPressEvent(event);
    }
    }
}

void DrawingCanvas::ClickAt(const host::HostPoint& point)
{
    RaiseToolEvent([&](cad::BuiltinTool& tool, cad::BuiltinView& view) {
        // Set after the window has set the snapping for this event.
        struct Exact {
            cad::BuiltinHost& host;
            cad::SnapSettings kept = host.Snapping();
            explicit Exact(cad::BuiltinHost& h) : host(h)
            {
                cad::SnapSettings free = kept;
                free.mode = cad::SnapMode::Free;
                host.SetSnapping(free);
            }
            ~Exact() { host.SetSnapping(kept); }
            Exact(const Exact&) = delete;
            Exact& operator=(const Exact&) = delete;
        } exact(host_);
        tool.RaiseLButtonDown(view, point.X(), point.Y());
    });
    emit clicked(this);
}

void DrawingCanvas::FillContextMenu(QMenu& menu)
{
    cad::BuiltinTool* tool = host_.Tool();
    const bool started = tool != nullptr && tool->Started();
    // 確定 finishes the line as Enter does, while points are picked.
    QAction* finish = menu.addAction(QStringLiteral("確定"), this, [this] { ToolKey(13); });
    finish->setObjectName("finishLine");
    finish->setEnabled(started && (!marks_.empty() || rubber_ != nullptr));
    QAction* back = menu.addAction(QStringLiteral("一つ戻る"), this, [this] { StepBack(); });
    back->setObjectName("stepBack");
    back->setEnabled(started);
    menu.addAction(QStringLiteral("全体表示"), this, [this] { FitToDrawing(); })
        ->setObjectName("fitToDrawing");
}

void DrawingCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    // A right-click ends a measurement rather than opening the menu.
    if (clickUse_ == ClickUse::Distance || clickUse_ == ClickUse::Area) {
        return;
    }
    QMenu menu(this);
    FillContextMenu(menu);
    menu.exec(event->globalPos());
}

void DrawingCanvas::StartPrintAreaDrag()
{
    printAreaDrag_ = true;
    setCursor(Qt::SizeAllCursor);
}

void DrawingCanvas::ClearPrintArea()
{
    printArea_.reset();
    update();
}

} // namespace quillane::gui
