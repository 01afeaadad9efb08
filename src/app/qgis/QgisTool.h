// The tool object over QGIS: a map tool on the canvas that raises the
// tool's events (clicks, double-clicks, keys, mouse moves), pick marks as
// vertex markers and the rubber band as a rubber band of the canvas.
#pragma once

#include "host/RapidTool.h"

#include <qgsmaptool.h>

#include <QPointer>

#include <memory>
#include <vector>

class QgsRubberBand;
class QgsSnapIndicator;
class QgsVertexMarker;

namespace quillane::qgis {

class QgisHost;
class QgisTool;

// The canvas's map tool while the legend tool picks.
class LegendMapTool final : public QgsMapTool {
    Q_OBJECT

public:
    LegendMapTool(QgsMapCanvas* canvas, QgisTool& tool);
    ~LegendMapTool() override;

    void canvasPressEvent(QgsMapMouseEvent* e) override;
    void canvasDoubleClickEvent(QgsMapMouseEvent* e) override;
    void canvasMoveEvent(QgsMapMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void deactivate() override;

    // QGIS's own cue of where a pick would snap, by the project's snapping
    // settings: shown while the pointer moves, gone when the tool stops.
    QgsSnapIndicator& SnapIndicator() { return *snapIndicator_; }

private:
    QgisTool& tool_;
    std::unique_ptr<QgsSnapIndicator> snapIndicator_;
};

class QgisTool final : public host::RapidTool, public std::enable_shared_from_this<QgisTool> {
public:
    explicit QgisTool(QgisHost& host);
    ~QgisTool() override;
    QgisTool(const QgisTool&) = delete;
    QgisTool& operator=(const QgisTool&) = delete;

    void SetEvents(host::ToolEvents* events) override { events_ = events; }
    void StartTool() override;
    void EndTool() override;
    void SetToolName(const std::string& name) override { toolName_ = name; }
    void SetPrompt(std::string_view text) override;
    void InitView(std::int32_t mode, host::HostView& view) override;
    void AddMark(std::int32_t kind, const host::HostPoint& point,
                 host::HostDocument& document) override;
    void RemoveLastMark() override;
    void ClearMarks() override;
    void ShowRubber(host::HostPrimitive& primitive) override;

    // What the map tool raises (nothing while the tool is not started). A
    // failure of the handler is shown on the status bar, not thrown.
    void RaiseLButtonDown(double x, double y);
    void RaiseLButtonDblck(double x, double y);
    void RaiseKeyDown(std::int16_t keyCode);
    void RaiseBackOperation();
    void RaiseMouseMove(double x, double y);
    // The user took another map tool (to pan, say): the pick waits, its
    // marks stay, until Resume gives the canvas back to the legend tool.
    void MapToolDeactivated() {}
    void Resume();

    bool Started() const { return started_; }
    const std::string& ToolName() const { return toolName_; }
    const std::string& Prompt() const { return prompt_; }
    LegendMapTool& MapTool() { return *mapTool_; }
    std::vector<host::HostPoint> Marks() const;
    // The rubber band's vertices; empty while none is shown.
    std::vector<host::HostPoint> RubberPoints() const;

private:
    template <typename Call> void Deliver(Call&& call);
    void RemoveCanvasItems();

    QgisHost& host_;
    host::ToolEvents* events_ = nullptr;
    bool started_ = false;
    bool ending_ = false;
    std::string toolName_;
    std::string prompt_;
    QPointer<QgsMapCanvas> canvas_;
    std::unique_ptr<LegendMapTool> mapTool_;
    std::vector<QgsVertexMarker*> marks_;
    std::vector<host::HostPoint> markPoints_;
    QgsRubberBand* rubber_ = nullptr;
};

} // namespace quillane::qgis
