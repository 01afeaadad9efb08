// The host over QGIS: the current project as the application's one drawing,
// the map canvas as its view, picking through a map tool, marks and the
// rubber band on the canvas, the prompt on the status bar, snapping by the
// project's own snapping settings, and a legend layer that receives each
// legend line as its boundary, drawn by the QuillaneLegend symbol layer.
// The primitives themselves are the built-in host's: only where they go
// differs.
#pragma once

#include "cad/units/DrawingUnits.h"
#include "host/HostFactory.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QgsMapCanvas;
class QgsProject;
class QgsVectorLayer;

namespace quillane::qgis {

class QgisHost;
class QgisTool;

// The project as a drawing of the host model.
class QgisDocument final : public host::HostDocument,
                           public std::enable_shared_from_this<QgisDocument>,
                           private host::HostPrimitives,
                           private host::HostLayers,
                           private host::HostCurrentAttributes,
                           private host::HostScale,
                           private host::HostSnap {
public:
    explicit QgisDocument(QgisHost& host);

    const std::string& Name() const override;
    void Activate() override {}
    host::HostPrimitives& Primitives() override { return *this; }
    host::HostLayers& Layers() override { return *this; }
    host::HostCurrentAttributes& CurrentAttributes() override { return *this; }
    host::HostScale& Scale() override { return *this; }
    host::HostSnap& Snap() override { return *this; }

    host::HostView& View();

private:
    // host::HostPrimitives: Add writes the legend line into the legend layer.
    void ResetState(std::int32_t state) override;
    void SetOperationName(const std::string& name) override { operation_ = name; }
    void Add(std::shared_ptr<host::HostPrimitive> primitive) override;
    std::int32_t Count() const override;
    const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override;
    const std::string& OperationName(std::int32_t i) const override;

    // host::HostLayers
    std::int32_t QueryLayer(std::int32_t n) const override;
    void SetLayerName(std::int32_t n, const std::string& name, std::int32_t flags) override;
    std::string LayerName(std::int32_t n) const override;

    // host::HostCurrentAttributes
    std::int32_t CurrentLayer() const override { return currentLayer_; }
    void SetCurrentLayer(std::int32_t n) override;

    // host::HostScale: the legend scale with the canvas's map unit taken in.
    std::int32_t ScaleNumerator() const override;
    std::int32_t ScaleDenominator() const override;

    // host::HostSnap
    bool SnapPoint(host::HostPoint& point, host::HostView& view) override;

    QgisHost& host_;
    mutable std::string name_;
    std::string operation_;
    std::vector<std::shared_ptr<host::HostPrimitive>> added_;
    std::vector<std::string> operations_;
    std::map<std::int32_t, std::string> layerNames_;
    std::int32_t currentLayer_ = 0;
    std::unique_ptr<host::HostView> view_;
};

class QgisHost final : public host::HostFactory {
public:
    // `canvas` and `project` must outlive every tool the host makes.
    QgisHost(QgsMapCanvas& canvas, QgsProject& project);
    ~QgisHost() override;

    // host::HostFactory
    std::shared_ptr<host::HostApplication> NewApplication() override;
    std::shared_ptr<host::RapidTool> NewRapidTool() override;
    std::shared_ptr<host::HostLine> NewLine() override;
    std::shared_ptr<host::HostCircle> NewCircle() override;
    std::shared_ptr<host::HostArc> NewArc() override;
    std::shared_ptr<host::HostMark> NewMark() override;
    std::shared_ptr<host::HostPolyline> NewPolyline() override;
    std::shared_ptr<host::HostGroup> NewGroup() override;
    std::shared_ptr<host::HostText> NewText() override;

    QgsMapCanvas& Canvas() const { return canvas_; }
    QgsProject& Project() const { return project_; }
    std::shared_ptr<QgisDocument> Document();

    // The map scale a legend is drawn at: the project's setting, kept in
    // the project file, 1:5000 in a project without one (so a scale never
    // carries over into the next project). A ratio of positive numbers
    // (host::HostError otherwise).
    cad::ScaleRatio LegendScale() const;
    void SetLegendScale(cad::ScaleRatio scale);
    // The paper length of one map unit at the legend scale; throws
    // host::HostError as CanvasUnit does.
    double PaperMillimetresPerMapUnit() const;

    // The layer legend lines go into. None: the project's layer named
    // 保安林凡例, else a GeoPackage layer of that name made next to the
    // project file when the first legend line is added. A legend line goes
    // in as its boundary with its kind, curve, magnification and legend
    // scale, drawn by a rule of the QuillaneLegend symbol layer that is
    // added to the layer's own style (LegendRule.h).
    void SetTargetLayer(QgsVectorLayer* layer);
    QgsVectorLayer* ChosenLayer() const;
    // The layer a legend line goes into now, made when `create` allows and
    // none is there; throws host::HostError (in Japanese) when there is
    // none or it cannot take legend lines.
    QgsVectorLayer& TargetLayer(bool create);

    // The legend kind's name each legend line records.
    void SetKindSource(std::function<std::string()> kind) { kind_ = std::move(kind); }
    std::string KindName() const { return kind_ ? kind_() : std::string(); }

    // The prompt and failures: shown where `show` puts them (the status bar).
    void SetMessageSink(std::function<void(const QString&)> show) { show_ = std::move(show); }
    void ShowMessage(const QString& text);
    const QString& LastMessage() const { return message_; }

    // The tool object last made; none before.
    QgisTool* Tool() const { return tool_.get(); }

private:
    QgsMapCanvas& canvas_;
    QgsProject& project_;
    std::shared_ptr<host::HostApplication> application_;
    std::shared_ptr<QgisDocument> document_;
    std::shared_ptr<QgisTool> tool_;
    QPointer<QgsVectorLayer> chosen_;
    std::function<std::string()> kind_;
    std::function<void(const QString&)> show_;
    QString message_;
};

// The drawing unit of the canvas's map units; throws host::HostError (in
// Japanese) for a canvas without a coordinate system or in degrees.
cad::DrawingUnit CanvasUnit(const QgsMapCanvas& canvas);

} // namespace quillane::qgis
