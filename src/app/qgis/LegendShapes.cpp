// Legend lines into their legends' geometry (see LegendShapes.h).
#include "app/qgis/LegendShapes.h"
#include "base/Message.h"

#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendRule.h"
#include "base/Message.h"
#include "cad/legend/LegendFeatures.h"
#include "cad/model/BuiltinHost.h"
#include "headless/HeadlessRun.h"
#include "headless/LegendAlong.h"
#include "headless/LegendPicking.h"
#include "host/HostGeometry.h"
#include "tool/F_Main.h"

#include <qgsexpression.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include <algorithm>
#include <memory>

namespace quillane::qgis {

namespace {

// Raises a ready-made Japanese sentence as a HostError. As it does not return, callers need no
// code after it for the failing case.
[[noreturn]] void Fail(const QString& message)
{
    throw Raised<host::HostError>(Message(MessageId::HostSentence, {message.toStdString()}));
}

// Curves stay this close to the true circle on paper.
constexpr double kArcToleranceMillimetres = 0.01;

// The legend of one line as the built-in host draws it.
std::vector<cad::LegendFeature> LegendOf(const tool::ProgramFiles& files, cad::DrawingUnit unit,
                                         const std::vector<std::array<double, 2>>& line, const std::string& kind,
                                         int curve, int mag, int scale)
{
    // Each call has a run of its own, so the drawing read below holds nothing from a line
    // converted before.
    headless::HeadlessRun run(headless::ScratchFiles(files));
    run.QuietSettings();
    headless::ToolSettings settings;
    settings.units = unit;
    settings.scaleDenominator = scale;
    settings.curveType = curve;
    settings.magnification = mag;
    headless::StartTool(run, settings, [&](tool::F_Main& window) {
        const auto& entries = window.CombinationEntries();
        // The kind must match an entry's name exactly. Its place in the list is the index that
        // SelectCombination takes, so the list must not change in between.
        const auto found = std::find(entries.begin(), entries.end(), kind);
        if (found == entries.end()) {
            throw Raised<host::HostError>(Message(MessageId::NoKindNamed, {kind, "Combination.ini"}));
        }
        window.SelectCombination(static_cast<int>(found - entries.begin()));
    });
    headless::PickLine(run, line, "legend line");
    auto& drawing = *run.Host().ActiveDocument();
    // Without this check an empty drawing would ask for item -1 in the return below.
    if (drawing.Primitives().Count() == 0) {
        throw Raised<host::HostError>(Message(MessageId::LegendDrewNothing));
    }
    cad::LegendFeatureOptions options;
    // A legend line's pieces are named by part only under a number; the
    // layer's own is given by AddLegendFeatures.
    options.legend = 1;
    options.kind = kind;
    // The lambda holds a reference to the run's drawing, so the options must not be used after
    // this function has returned.
    options.layerName = [&](std::int32_t n) { return drawing.Layers().LayerName(n); };
    // The tolerance is turned from paper millimetres into map units. At 1:5000 in metres, one
    // metre is 0.2 mm on paper, so 0.01 mm becomes 0.05 m.
    options.arcTolerance = kArcToleranceMillimetres / cad::PaperMillimetresPerUnit({1, scale}, unit);
    return cad::LegendFeatures(*drawing.Primitives().Item(drawing.Primitives().Count() - 1), options);
}

} // namespace

// Everything is built in a layer that the project does not know yet. The project gets it in the
// last statement, so a failure at any line leaves the project without a half-filled layer.
QgsVectorLayer& ConvertLegendLines(QgsProject& project, QgsVectorLayer& legend, bool selectedOnly,
                                   const tool::ProgramFiles& files, cad::DrawingUnit unit)
{
    QgsFeatureRequest request;
    request.setFilterExpression(LegendLineFilter());
    if (selectedOnly) {
        request.setFilterFids(legend.selectedFeatureIds());
    }
    const QString name = QStringLiteral("%1 形状").arg(QString::fromUtf8(kLegendLayerName));
    // The new layer takes the CRS of the legend layer, because the coordinates are passed on
    // without any transformation.
    auto out = std::make_unique<QgsVectorLayer>(
        QStringLiteral("LineString?crs=%1").arg(legend.crs().authid()), name, QStringLiteral("memory"));
    int lines = 0;
    int firstScale = 0;
    QgsFeatureIterator it = legend.getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        const QString kind = feature.attribute(QStringLiteral("kind")).toString();
        const int curve = feature.attribute(QStringLiteral("curve")).toInt();
        const int mag = feature.attribute(QStringLiteral("mag")).toInt();
        const int scale = feature.attribute(QStringLiteral("scale")).toInt();
        const int number = feature.attribute(QStringLiteral("legend")).toInt();
        const QgsGeometry geometry = feature.geometry();
        // A single line is wrapped as a list of one part, so one loop serves both cases. A feature
        // with two parts is composed twice but counts once in `lines`.
        const QgsMultiPolylineXY parts =
            geometry.isMultipart() ? geometry.asMultiPolyline() : QgsMultiPolylineXY{geometry.asPolyline()};
        for (const QgsPolylineXY& part : parts) {
            std::vector<std::array<double, 2>> line;
            for (const QgsPointXY& p : part) {
                line.push_back({p.x(), p.y()});
            }
            try {
                const auto features = LegendOf(files, unit, line, kind.toStdString(), curve, mag, scale);
                AddLegendFeatures(*out, features);
            } catch (const std::exception& e) {
                // The first line that fails ends the whole conversion. The kind and the reason go
                // in through one arg call, so a percent sign with a digit inside the kind is not
                // taken for a place marker.
                Fail(QStringLiteral("凡例 %1 (%2) を形状に変換できません。%3")
                         .arg(number)
                         .arg(kind, QString::fromStdString(JapaneseOf(e))));
            }
            // The first positive scale stays: lines at 5000 and then 2500 leave 5000 for the
            // styling below.
            firstScale = firstScale > 0 ? firstScale : scale;
        }
        ++lines;
    }
    // A feature without parts raises `lines` but leaves firstScale at 0. That case ends here too,
    // before 1:0 could be used as a scale for the styling.
    if (lines == 0 || firstScale == 0) {
        Fail(selectedOnly ? QStringLiteral("選択された凡例の線がありません。")
                          : QStringLiteral("レイヤ「%1」に凡例の線がありません。").arg(legend.name()));
    }
    if (out->isEditable() && !out->commitChanges()) {
        Fail(QStringLiteral("レイヤ「%1」を書けません。%2").arg(name, out->commitErrors().join(' ')));
    }
    StyleLegendLayer(project, *out, cad::PaperMillimetresPerUnit({1, firstScale}, unit));
    // The project takes ownership of the released layer, so the caller gets a reference to a layer
    // that lives as long as the project keeps it.
    return *static_cast<QgsVectorLayer*>(project.addMapLayer(out.release()));
}

} // namespace quillane::qgis
