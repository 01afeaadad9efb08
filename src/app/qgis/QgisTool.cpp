// Picking on the QGIS canvas: the map tool's input as the tool's events.
#include "app/qgis/QgisTool.h"

#include "app/qgis/QgisHost.h"
#include "base/Message.h"

#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgsmapcanvas.h>
#include <qgsmapmouseevent.h>
#include <qgsrubberband.h>
#include <qgssnapindicator.h>
#include <qgssnappingutils.h>
#include <qgsvertexmarker.h>

#include <QKeyEvent>

#include <exception>

namespace quillane::qgis {

namespace {

// The key codes the tool's KeyDown event speaks.
constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeyEscape = 27;

} // namespace

// ---------------------------------------------------------------- map tool

LegendMapTool::LegendMapTool(QgsMapCanvas* canvas, QgisTool& tool)
    : QgsMapTool(canvas), tool_(tool), snapIndicator_(std::make_unique<QgsSnapIndicator>(canvas))
{
    setCursor(Qt::CrossCursor);
}

// Defined here, not in the header, because the unique_ptr member needs the full QgsSnapIndicator
// type to delete it and the header only declares that class.
LegendMapTool::~LegendMapTool() = default;

void LegendMapTool::canvasPressEvent(QgsMapMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const QgsPointXY p = e->mapPoint();
        tool_.RaiseLButtonDown(p.x(), p.y());
    }
}

void LegendMapTool::canvasDoubleClickEvent(QgsMapMouseEvent* e)
{
    // The double-click's first click has come as a press before this.
    if (e->button() == Qt::LeftButton) {
        const QgsPointXY p = e->mapPoint();
        tool_.RaiseLButtonDblck(p.x(), p.y());
    }
}

void LegendMapTool::canvasMoveEvent(QgsMapMouseEvent* e)
{
    // The same snapping the pick takes (QgisDocument::SnapPoint), shown
    // before the click.
    QgsSnappingUtils* utils = mCanvas != nullptr ? mCanvas->snappingUtils() : nullptr;
    // A default Match is invalid and hides the cue, so the cue disappears as soon as nothing is in
    // snapping range. Only the cue uses the match; the event below carries the pointer's own map
    // position.
    snapIndicator_->setMatch(utils != nullptr ? utils->snapToMap(e->mapPoint()) : QgsPointLocator::Match());
    const QgsPointXY p = e->mapPoint();
    tool_.RaiseMouseMove(p.x(), p.y());
}

void LegendMapTool::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tool_.RaiseKeyDown(kKeyEnter);
        break;
    case Qt::Key_Escape:
        tool_.RaiseKeyDown(kKeyEscape);
        break;
    case Qt::Key_Backspace:
        tool_.RaiseBackOperation();
        break;
    default:
        // An ignored event goes on to the canvas's own key handling, so this branch returns before
        // the accept below.
        e->ignore();
        return;
    }
    e->accept();
}

// Reached from the canvas when another map tool takes over and also when EndTool unsets this one,
// so it must not end the pick itself. Only the snap cue is cleared here.
void LegendMapTool::deactivate()
{
    snapIndicator_->setMatch(QgsPointLocator::Match());
    QgsMapTool::deactivate();
    tool_.MapToolDeactivated();
}

// ---------------------------------------------------------------- tool object

QgisTool::QgisTool(QgisHost& host)
    : host_(host), canvas_(&host.Canvas()), mapTool_(std::make_unique<LegendMapTool>(&host.Canvas(), *this))
{
}

QgisTool::~QgisTool()
{
    // With this set, an EndTool called while the map tool is being unset returns at its first
    // check. It would otherwise reach shared_from_this, which throws once the last owner is gone.
    ending_ = true;
    if (canvas_ && canvas_->mapTool() == mapTool_.get()) {
        canvas_->unsetMapTool(mapTool_.get());
    }
    RemoveCanvasItems();
}

// Every Raise method and StartTool go through here, so the started check, the lifetime guard and
// the error reporting are in one place.
template <typename Call> void QgisTool::Deliver(Call&& call)
{
    if (!started_ || events_ == nullptr) {
        return;
    }
    // The handler may end the tool and let go of it inside the call.
    const auto keep = shared_from_this();
    // The callers are mostly Qt event handlers, and an exception must not travel through Qt's
    // event loop. The document and its view are fetched inside the try, so a failure there is
    // shown as well.
    try {
        call(*events_, host_.Document()->View());
    } catch (const std::exception& e) {
        host_.ShowMessage(QString::fromStdString(JapaneseOf(e)));
    }
}

void QgisTool::StartTool()
{
    if (started_) {
        return;
    }
    // Set before Connect is raised, because Deliver drops events while the tool is not started.
    started_ = true;
    if (canvas_) {
        canvas_->setMapTool(mapTool_.get());
    }
    Deliver([](host::ToolEvents& events, host::HostView& view) { events.Connect(view); });
}

void QgisTool::EndTool()
{
    // The ending_ check stops recursion: a DisConnect handler that calls EndTool again comes back
    // at once, as started_ stays true until the handler has returned.
    if (!started_ || ending_) {
        return;
    }
    ending_ = true;
    const auto keep = shared_from_this();
    if (canvas_ && canvas_->mapTool() == mapTool_.get()) {
        canvas_->unsetMapTool(mapTool_.get());
    }
    // Marks and rubber band go before DisConnect, so the handler finds an empty canvas state.
    RemoveCanvasItems();
    if (events_ != nullptr) {
        try {
            events_->DisConnect(host_.Document()->View());
        } catch (const std::exception& e) {
            host_.ShowMessage(QString::fromStdString(JapaneseOf(e)));
        }
    }
    started_ = false;
    ending_ = false;
}

void QgisTool::Resume()
{
    // Connect is not raised again: the pick goes on from the state it had when the other map tool
    // was taken.
    if (started_ && canvas_ && canvas_->mapTool() != mapTool_.get()) {
        canvas_->setMapTool(mapTool_.get());
    }
}

void QgisTool::SetPrompt(std::string_view text)
{
    // Kept apart from the host's message, which a later failure may overwrite, so Prompt() still
    // gives the tool's own text.
    prompt_ = std::string(text);
    host_.ShowMessage(QString::fromStdString(prompt_));
}

void QgisTool::InitView(std::int32_t, host::HostView&)
{
    if (canvas_) {
        canvas_->refresh();
    }
}

void QgisTool::AddMark(std::int32_t, const host::HostPoint& point, host::HostDocument&)
{
    // The point is recorded even when the canvas is gone, so markPoints_ can be longer than marks_
    // and the two are popped separately.
    markPoints_.push_back(point);
    if (!canvas_) {
        return;
    }
    // The marker adds itself to the canvas's scene, which deletes it with the canvas. That is why
    // the pointers are raw and are deleted here only while canvas_ is still set.
    auto* marker = new QgsVertexMarker(canvas_);
    marker->setIconType(QgsVertexMarker::ICON_X);
    marker->setIconSize(10);
    marker->setPenWidth(2);
    marker->setColor(QColor(255, 0, 0));
    marker->setCenter(QgsPointXY(point.X(), point.Y()));
    marks_.push_back(marker);
}

void QgisTool::RemoveLastMark()
{
    if (!markPoints_.empty()) {
        markPoints_.pop_back();
    }
    if (!marks_.empty()) {
        if (canvas_) {
            delete marks_.back();
        }
        marks_.pop_back();
    }
}

void QgisTool::ClearMarks()
{
    markPoints_.clear();
    if (canvas_) {
        for (QgsVertexMarker* marker : marks_) {
            delete marker;
        }
        // The band is emptied but kept, and ShowRubber fills the same object again.
        if (rubber_ != nullptr) {
            rubber_->reset(QgsWkbTypes::LineGeometry);
        }
    }
    marks_.clear();
}

void QgisTool::ShowRubber(host::HostPrimitive& primitive)
{
    if (!canvas_ || primitive.Kind() != host::PrimitiveKind::Polyline) {
        return;
    }
    const auto& points = static_cast<const host::HostPolyline&>(primitive).CurvePoints().Points();
    if (rubber_ == nullptr) {
        rubber_ = new QgsRubberBand(canvas_, QgsWkbTypes::LineGeometry);
        rubber_->setColor(QColor(255, 0, 0, 160));
        rubber_->setWidth(1);
    }
    QVector<double> xs;
    QVector<double> ys;
    xs.reserve(static_cast<int>(points.size()));
    ys.reserve(static_cast<int>(points.size()));
    for (const host::HostPoint& p : points) {
        xs.push_back(p.X());
        ys.push_back(p.Y());
    }
    // One point makes no line, so a band left from an earlier call is cleared instead of staying
    // on the canvas.
    if (points.size() < 2) {
        rubber_->reset(QgsWkbTypes::LineGeometry);
        return;
    }
    // QgsGeometry takes ownership of the line string. With a null layer the coordinates are taken
    // as map coordinates and are not transformed.
    rubber_->setToGeometry(QgsGeometry(new QgsLineString(xs, ys)), nullptr);
}

void QgisTool::RemoveCanvasItems()
{
    if (canvas_) {
        for (QgsVertexMarker* marker : marks_) {
            delete marker;
        }
        delete rubber_;
    }
    marks_.clear();
    markPoints_.clear();
    // Nulled so that the destructor, which runs this again after EndTool, deletes nothing twice,
    // and so that a restarted tool makes a new band.
    rubber_ = nullptr;
}

std::vector<host::HostPoint> QgisTool::Marks() const
{
    return markPoints_;
}

std::vector<host::HostPoint> QgisTool::RubberPoints() const
{
    std::vector<host::HostPoint> points;
    if (rubber_ == nullptr) {
        return points;
    }
    // Read back from the canvas item, so the result is what is displayed, not a separate copy of
    // the points.
    const QgsGeometry geometry = rubber_->asGeometry();
    if (geometry.isEmpty()) {
        return points;
    }
    for (const QgsPointXY& p : geometry.asPolyline()) {
        points.emplace_back(p.x(), p.y());
    }
    return points;
}

void QgisTool::RaiseLButtonDown(double x, double y)
{
    Deliver([&](host::ToolEvents& events, host::HostView& view) {
        host::HostPoint p(x, y);
        events.LButtonDown(view, p);
    });
}

void QgisTool::RaiseLButtonDblck(double x, double y)
{
    Deliver([&](host::ToolEvents& events, host::HostView& view) {
        host::HostPoint p(x, y);
        events.LButtonDblck(view, p);
    });
}

void QgisTool::RaiseKeyDown(std::int16_t keyCode)
{
    Deliver([&](host::ToolEvents& events, host::HostView& view) { events.KeyDown(view, keyCode, 0); });
}

void QgisTool::RaiseBackOperation()
{
    Deliver([](host::ToolEvents& events, host::HostView& view) { events.BackOperation(view); });
}

void QgisTool::RaiseMouseMove(double x, double y)
{
    Deliver([&](host::ToolEvents& events, host::HostView& view) {
        host::HostPoint p(x, y);
        // The move comes first so that RubberDisp can draw from the updated position. Both share
        // one Deliver call, so if MouseMove throws, RubberDisp is skipped for this move.
        events.MouseMove(view, p);
        events.RubberDisp(view);
    });
}

} // namespace quillane::qgis
