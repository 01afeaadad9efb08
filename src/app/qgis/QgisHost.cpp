/*
 * Lets the legend tool work in QGIS with the open project as its one document. The host hands out
 * the application, the document, the tool and plain cad primitives. When the tool adds a finished
 * legend, the document stores the line it was drawn from in the legend layer and keeps the
 * primitive in its own list. Map unit, legend scale and target layer are looked up at each use, so
 * changes in the project take effect at once. Application, document and tool are built on the host
 * and rely on it being alive.
 */
#include "app/qgis/QgisHost.h"
#include "base/Message.h"

#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendRule.h"
#include "app/qgis/QgisTool.h"
#include "cad/primitives/Primitives.h"

#include <qgsmapcanvas.h>
#include <qgspointlocator.h>
#include <qgsproject.h>
#include <qgssnappingutils.h>
#include <qgsunittypes.h>
#include <qgsvectorlayer.h>

#include <QFileInfo>

namespace quillane::qgis {

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw Raised<host::HostError>(Message(MessageId::HostSentence, {message.toStdString()}));
}

// Holds the document weakly because the document owns its view; a shared pointer back would keep
// both alive for ever. Document() gives null once the document is gone.
class QgisView final : public host::HostView {
public:
    explicit QgisView(std::weak_ptr<QgisDocument> document) : document_(std::move(document)) {}
    std::shared_ptr<host::HostDocument> Document() const override { return document_.lock(); }

private:
    std::weak_ptr<QgisDocument> document_;
};

// The application: QGIS always has its one project open.
class QgisApplication final : public host::HostApplication, private host::HostDocuments {
public:
    explicit QgisApplication(QgisHost& host) : host_(host) {}
    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }
    host::HostDocuments& Documents() override { return *this; }
    std::shared_ptr<host::HostDocument> ActiveDocument() const override { return host_.Document(); }

private:
    // There is one document, so the only valid index is 0, and Add ignores the name it is given
    // and returns that same document.
    std::int32_t Count() const override { return 1; }
    std::shared_ptr<host::HostDocument> Add(const std::string&) override { return host_.Document(); }
    std::shared_ptr<host::HostDocument> Item(std::int32_t i) const override
    {
        if (i != 0) {
            throw host::HostError("document index " + std::to_string(i) + " out of range 0..0");
        }
        return host_.Document();
    }

    QgisHost& host_;
    bool visible_ = true;
};

} // namespace

// Legend sizes need a map unit of fixed length, so units such as degrees are refused with a
// message naming the unit.
cad::DrawingUnit CanvasUnit(const QgsMapCanvas& canvas)
{
    // Checked before the unit, so that a project without a CRS is told about that and not about
    // its unit.
    if (!canvas.mapSettings().destinationCrs().isValid()) {
        Fail(QStringLiteral("プロジェクトに座標系が設定されていません。"
                            "プロジェクトのプロパティで投影座標系を設定してください。"));
    }
    switch (canvas.mapUnits()) {
    case QgsUnitTypes::DistanceMeters:
        return cad::DrawingUnit::Metre;
    case QgsUnitTypes::DistanceMillimeters:
        return cad::DrawingUnit::Millimetre;
    case QgsUnitTypes::DistanceFeet:
        return cad::DrawingUnit::Foot;
    default:
        break;
    }
    Fail(QStringLiteral("地図の単位が %1 のため凡例の大きさを決められません。"
                        "メートル単位の投影座標系をプロジェクトに設定してください。")
             .arg(QgsUnitTypes::toString(canvas.mapUnits())));
}

// ---------------------------------------------------------------- document

QgisDocument::QgisDocument(QgisHost& host) : host_(host) {}

// Takes the project title, then the file name without its last suffix ("forest.v2.qgz" gives
// "forest.v2"), then "QGIS". The reference points at name_, which the next call overwrites, so a
// caller who needs the old name must copy it.
const std::string& QgisDocument::Name() const
{
    const QgsProject& project = host_.Project();
    QString name = project.title();
    if (name.isEmpty()) {
        name = QFileInfo(project.fileName()).completeBaseName();
    }
    name_ = name.isEmpty() ? std::string("QGIS") : name.toStdString();
    return name_;
}

host::HostView& QgisDocument::View()
{
    // weak_from_this works only when a shared_ptr owns the document, which is how
    // QgisHost::Document makes it.
    if (!view_) {
        view_ = std::make_unique<QgisView>(weak_from_this());
    }
    return *view_;
}

void QgisDocument::ResetState(std::int32_t state)
{
    if (state != 0) {
        throw host::HostError("ResetState accepts state 0 only, not " + std::to_string(state));
    }
}

void QgisDocument::Add(std::shared_ptr<host::HostPrimitive> primitive)
{
    if (!primitive) {
        throw host::HostError("no primitive to add");
    }
    // The legend line goes in as the boundary picked, with what it was drawn
    // with; the QuillaneLegend symbol layer draws its legend, so that an
    // edited boundary has its legend drawn along it again.
    const auto* group = dynamic_cast<const host::HostGroup*>(primitive.get());
    // Only a group can carry a source line. Any other primitive ends in the error below, before a
    // layer is looked up or made.
    const auto source = group != nullptr ? group->Source() : nullptr;
    if (!source) {
        throw host::HostError("the legend line keeps no source to draw it from");
    }
    host_.PaperMillimetresPerMapUnit(); // says a map it cannot be drawn on
    QgsVectorLayer& layer = host_.TargetLayer(true);
    CheckLegendLayer(host_.Project(), layer);
    // The denominator alone is enough, as LegendScale always has 1 as its numerator.
    AddLegendLine(layer, *source, host_.LegendScale().denominator);
    // Recorded only after the layer has taken the line, so an exception above leaves both lists as
    // they were. The two lists grow together: entry i of operations_ belongs to entry i of added_.
    added_.push_back(std::move(primitive));
    operations_.push_back(operation_);
}

std::int32_t QgisDocument::Count() const
{
    return static_cast<std::int32_t>(added_.size());
}

const std::shared_ptr<host::HostPrimitive>& QgisDocument::Item(std::int32_t i) const
{
    if (i < 0 || i >= Count()) {
        throw host::HostError("primitive index " + std::to_string(i) + " out of range");
    }
    return added_[static_cast<std::size_t>(i)];
}

const std::string& QgisDocument::OperationName(std::int32_t i) const
{
    // Called for its range check alone; it throws before the index is used below.
    Item(i);
    return operations_[static_cast<std::size_t>(i)];
}

// Answers 0 for a number that has been named and -1 for any other. These numbered layers exist
// only in this object and are not layers of the QGIS project.
std::int32_t QgisDocument::QueryLayer(std::int32_t n) const
{
    return layerNames_.count(n) != 0 ? 0 : -1;
}

void QgisDocument::SetLayerName(std::int32_t n, const std::string& name, std::int32_t)
{
    if (n < 0) {
        throw Raised<host::HostError>(Message(MessageId::LayerNumberNegative, {n}));
    }
    layerNames_[n] = name;
}

std::string QgisDocument::LayerName(std::int32_t n) const
{
    const auto it = layerNames_.find(n);
    return it == layerNames_.end() ? std::string() : it->second;
}

void QgisDocument::SetCurrentLayer(std::int32_t n)
{
    if (n < 0) {
        throw Raised<host::HostError>(Message(MessageId::LayerNumberNegative, {n}));
    }
    currentLayer_ = n;
}

namespace {

// Gives the legend scale as a ratio fit for the canvas unit. It throws when the unit is refused by
// CanvasUnit or the scale cannot be expressed in it, so reading either half of the scale can fail.
cad::ScaleRatio Reported(const QgisHost& host)
{
    const auto reported = cad::ReportedScale(host.LegendScale(), CanvasUnit(host.Canvas()));
    if (!reported) {
        Fail(QStringLiteral("凡例の縮尺 %1:%2 はこの地図の単位では扱えません。")
                 .arg(host.LegendScale().numerator)
                 .arg(host.LegendScale().denominator));
    }
    return *reported;
}

} // namespace

std::int32_t QgisDocument::ScaleNumerator() const
{
    return Reported(host_).numerator;
}

std::int32_t QgisDocument::ScaleDenominator() const
{
    return Reported(host_).denominator;
}

// Moves the point to what the canvas's snapping settings find. Without snapping or a match the
// point stays where it was, and the answer is true in each case.
bool QgisDocument::SnapPoint(host::HostPoint& point, host::HostView&)
{
    QgsSnappingUtils* utils = host_.Canvas().snappingUtils();
    if (utils == nullptr) {
        return true;
    }
    const QgsPointLocator::Match match = utils->snapToMap(QgsPointXY(point.X(), point.Y()));
    if (match.isValid()) {
        point.SetX(match.point().x());
        point.SetY(match.point().y());
    }
    return true;
}

// ---------------------------------------------------------------- host

QgisHost::QgisHost(QgsMapCanvas& canvas, QgsProject& project) : canvas_(canvas), project_(project) {}

// Others may still hold the tool through a shared_ptr after the host is gone, so its event
// receiver is taken away here.
QgisHost::~QgisHost()
{
    if (tool_) {
        tool_->SetEvents(nullptr);
    }
}

std::shared_ptr<host::HostApplication> QgisHost::NewApplication()
{
    if (!application_) {
        application_ = std::make_shared<QgisApplication>(*this);
    }
    return application_;
}

std::shared_ptr<host::RapidTool> QgisHost::NewRapidTool()
{
    // Unlike the application and the document, a tool is made anew at each call, and tool_ keeps
    // the latest.
    tool_ = std::make_shared<QgisTool>(*this);
    return tool_;
}

// This and the makers below return plain cad objects with no tie to QGIS. Nothing reaches the
// project until QgisDocument::Add is called.
std::shared_ptr<host::HostLine> QgisHost::NewLine()
{
    return std::make_shared<cad::Line>();
}
std::shared_ptr<host::HostCircle> QgisHost::NewCircle()
{
    return std::make_shared<cad::Circle>();
}
std::shared_ptr<host::HostArc> QgisHost::NewArc()
{
    return std::make_shared<cad::Arc>();
}
std::shared_ptr<host::HostMark> QgisHost::NewMark()
{
    return std::make_shared<cad::Mark>();
}
std::shared_ptr<host::HostPolyline> QgisHost::NewPolyline()
{
    return std::make_shared<cad::Polyline>();
}
std::shared_ptr<host::HostGroup> QgisHost::NewGroup()
{
    return std::make_shared<cad::Group>();
}
std::shared_ptr<host::HostText> QgisHost::NewText()
{
    return std::make_shared<cad::Label>();
}

std::shared_ptr<QgisDocument> QgisHost::Document()
{
    if (!document_) {
        document_ = std::make_shared<QgisDocument>(*this);
    }
    return document_;
}

namespace {

// Where the legend scale is kept in the project file: the denominator of 1:n.
const QString kScaleScope = QStringLiteral("quillane");
const QString kScaleKey = QStringLiteral("legendScale");
constexpr int kDefaultScaleDenominator = 5000;

} // namespace

// A missing, unreadable or non-positive entry gives the default: 2500 in the project means 1:2500,
// while 0 or -3 means 1:5000.
cad::ScaleRatio QgisHost::LegendScale() const
{
    bool ok = false;
    const int kept = project_.readNumEntry(kScaleScope, kScaleKey, 0, &ok);
    return {1, ok && kept > 0 ? kept : kDefaultScaleDenominator};
}

void QgisHost::SetLegendScale(cad::ScaleRatio scale)
{
    // Only the denominator is stored, so a ratio such as 2:5 would read back as 1:5 and is
    // refused.
    if (scale.numerator != 1 || scale.denominator <= 0) {
        throw host::HostError("a legend scale is 1:n with n positive, not " + std::to_string(scale.numerator) +
                              ":" + std::to_string(scale.denominator));
    }
    project_.writeEntry(kScaleScope, kScaleKey, scale.denominator);
}

// At 1:5000 on a map in metres this is 0.2, since 1000 mm divided by 5000 is 0.2 mm. It throws
// when CanvasUnit refuses the map.
double QgisHost::PaperMillimetresPerMapUnit() const
{
    return cad::PaperMillimetresPerUnit(LegendScale(), CanvasUnit(canvas_));
}

QgsVectorLayer* QgisHost::ChosenLayer() const
{
    return chosen_.data();
}

// Null drops the choice, and TargetLayer goes back to searching by name.
void QgisHost::SetTargetLayer(QgsVectorLayer* layer)
{
    chosen_ = layer;
}

// The chosen layer comes first, then the first vector layer with the legend layer's name; layers
// of other types with that name are passed over. Failing both, a layer is made if `create` is set,
// otherwise this throws, since a reference cannot say "none".
QgsVectorLayer& QgisHost::TargetLayer(bool create)
{
    if (chosen_) {
        return *chosen_;
    }
    for (QgsMapLayer* layer : project_.mapLayersByName(QString::fromUtf8(kLegendLayerName))) {
        if (auto* vector = qobject_cast<QgsVectorLayer*>(layer)) {
            return *vector;
        }
    }
    if (!create) {
        Fail(QStringLiteral("プロジェクトに凡例レイヤ「%1」がありません。").arg(QString::fromUtf8(kLegendLayerName)));
    }
    return MakeLegendLayer(project_);
}

void QgisHost::ShowMessage(const QString& text)
{
    // The text is kept even when no callback is set to show it.
    message_ = text;
    if (show_) {
        show_(text);
    }
}

} // namespace quillane::qgis
