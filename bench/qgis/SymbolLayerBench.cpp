// Speed of the QuillaneLegend symbol layer: 2,000 lines of 1 km (2,000 km
// of boundaries) rendered whole through QgsMapRendererSequentialJob at
// 1:50000 with the legend at a legend scale of 1:5000, against a QGIS
// marker line that puts as many marks on the same lines. The legend is
// measured on a first paint (nothing composed yet) and on a paint again
// (a pan back, a refresh: the composed legends are kept).
#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "cad/model/BuiltinHost.h"
#include "headless/HeadlessRun.h"
#include "headless/LegendAlong.h"
#include "headless/LegendPicking.h"

#include <benchmark/benchmark.h>

#include <qgsapplication.h>
#include <qgsfeature.h>
#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgsmaplayer.h>
#include <qgsmaprenderersequentialjob.h>
#include <qgsmapsettings.h>
#include <qgsmarkersymbol.h>
#include <qgsmarkersymbollayer.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectorlayer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace quillane;

constexpr int kLines = 2000;
constexpr int kColumns = 40;
constexpr double kLength = 1000.0;   // metres
constexpr double kLegendScale = 5000.0;
constexpr double kMapScale = 50000.0;

tool::ProgramFiles Definitions()
{
    return headless::ScratchFiles(tool::ProgramFiles::InFolder(QUILLANE_SOURCE_DIR "/data"));
}

// Gently wavy lines, a vertex every 50 m, in rows of kColumns.
std::unique_ptr<QgsVectorLayer> Boundaries()
{
    auto layer = std::make_unique<QgsVectorLayer>(QStringLiteral("LineString?crs=EPSG:6677"),
                                                  QStringLiteral("boundaries"), QStringLiteral("memory"));
    QgsFeatureList features;
    for (int n = 0; n < kLines; ++n) {
        const double x0 = (n % kColumns) * 1200.0;
        const double y0 = (n / kColumns) * 800.0;
        QVector<double> xs;
        QVector<double> ys;
        for (int i = 0; i <= 20; ++i) {
            xs << x0 + i * kLength / 20.0;
            ys << y0 + 30.0 * std::sin(i * 0.7 + n);
        }
        QgsFeature feature;
        // The geometry takes ownership of the line string.
        feature.setGeometry(QgsGeometry(new QgsLineString(xs, ys)));
        features << feature;
    }
    layer->dataProvider()->addFeatures(features);
    // Features added straight to the provider bypass the layer, so its extent has to be refreshed;
    // Settings sizes the picture from it.
    layer->updateExtents();
    return layer;
}

// The first kind the composer lists; the list must not be empty. The legend cases draw this kind
// and the marker case counts its patterns, so both sides follow the same one.
std::string Kind()
{
    headless::LegendComposer composer(Definitions());
    return composer.Kinds().front();
}

// How many patterns the built-in host stamps along one line at the legend
// scale: the marker line gets as many.
int PatternsPerLine(const std::string& kind)
{
    headless::HeadlessRun run(Definitions());
    run.QuietSettings();
    headless::ToolSettings settings;
    settings.units = cad::DrawingUnit::Metre;
    // Has to equal the legendScale set in LegendStyle, or the marks counted here would not match
    // the legend being compared.
    settings.scaleDenominator = static_cast<std::int32_t>(kLegendScale);
    settings.curveType = 0;
    settings.magnification = 100;
    headless::StartTool(run, settings, [&](tool::F_Main& window) {
        const auto& entries = window.CombinationEntries();
        window.SelectCombination(
            static_cast<int>(std::find(entries.begin(), entries.end(), kind) - entries.begin()));
    });
    std::vector<std::array<double, 2>> line;
    for (int i = 0; i <= 20; ++i) {
        line.push_back({i * kLength / 20.0, 30.0 * std::sin(i * 0.7)});
    }
    headless::PickLine(run, line, "bench line");
    auto& drawing = *run.Host().ActiveDocument();
    // The legend is taken to be the last primitive in the document. The cast is unchecked, so that
    // primitive must be a HostGroup.
    const auto& group = static_cast<const host::HostGroup&>(
        *drawing.Primitives().Item(drawing.Primitives().Count() - 1));
    int patterns = 0;
    for (std::int32_t i = 0; i < group.Count(); ++i) {
        // Only groups directly inside the legend group count as patterns; empty items and other
        // primitives are passed over.
        if (group.Item(i) && group.Item(i)->Kind() == host::PrimitiveKind::Group) {
            ++patterns;
        }
    }
    // BM_MarkerLine divides the line length by this, so it is kept above zero.
    return std::max(patterns, 1);
}

QgsMapSettings Settings(QgsVectorLayer& layer)
{
    QgsMapSettings settings;
    settings.setDestinationCrs(layer.crs());
    settings.setLayers({&layer});
    settings.setOutputDpi(96);
    const QgsRectangle extent = layer.extent().buffered(200.0);
    // Pixels to a metre on the ground: 96 / 0.0254 is about 3780 to a metre of paper, and over
    // 50000 that leaves about 0.0756. The extent, some 48.2 km wide with its margins, becomes a
    // picture about 3640 pixels wide.
    const double pixelsPerMetre = 96.0 / 0.0254 / kMapScale;
    settings.setOutputSize(QSize(static_cast<int>(extent.width() * pixelsPerMetre),
                                 static_cast<int>(extent.height() * pixelsPerMetre)));
    settings.setExtent(extent);
    return settings;
}

void Render(const QgsMapSettings& settings)
{
    QgsMapRendererSequentialJob job(settings);
    job.start();
    // The job runs on after start returns, so the picture is complete only after this wait.
    job.waitForFinished();
    const QImage image = job.renderedImage();
    benchmark::DoNotOptimize(image);
    // QUILLANE_BENCH_PICTURE=FILE.png keeps a corner of the last picture, to
    // see what was measured.
    if (const char* picture = std::getenv("QUILLANE_BENCH_PICTURE")) {
        // The bottom left corner, 600 by 400 pixels. Saving happens inside the timed loops, so
        // times taken with the variable set include it, and each render overwrites the last file.
        image.copy(0, image.height() - 400, 600, 400).save(QString::fromLocal8Bit(picture));
    }
}

void LegendStyle(QgsVectorLayer& layer, const std::string& kind)
{
    auto* legend = new quillane::qgis::LegendSymbolLayer();
    legend->kind = QString::fromStdString(kind);
    legend->legendScale = kLegendScale;
    // As the plugin's styles are: the plain line for a QGIS without the
    // plugin (off here) under the legend.
    layer.setRenderer(new QgsSingleSymbolRenderer(quillane::qgis::LegendSymbol(legend).release()));
}

void BM_LegendFirstPaint(benchmark::State& state)
{
    auto layer = Boundaries();
    LegendStyle(*layer, Kind());
    const QgsMapSettings settings = Settings(*layer);
    for (auto _ : state) {
        // Inside the loop, since otherwise only the first pass would compose legends and the rest
        // would measure BM_LegendPaintAgain's case.
        quillane::qgis::ForgetComposedLegends();
        Render(settings);
    }
    state.counters["lines"] = kLines;
}

void BM_LegendPaintAgain(benchmark::State& state)
{
    auto layer = Boundaries();
    LegendStyle(*layer, Kind());
    const QgsMapSettings settings = Settings(*layer);
    // An untimed render composes the legends, so the loop starts with them kept.
    Render(settings);
    for (auto _ : state) {
        Render(settings);
    }
    state.counters["lines"] = kLines;
}

void BM_MarkerLine(benchmark::State& state)
{
    auto layer = Boundaries();
    const int patterns = PatternsPerLine(Kind());
    // The size is in map units, here metres: 25 m comes to about 2 pixels at this scale.
    auto* marker = new QgsSimpleMarkerSymbolLayer(QgsSimpleMarkerSymbolLayerBase::Triangle, 25.0);
    marker->setSizeUnit(QgsUnitTypes::RenderMapUnits);
    // Spreads the marks evenly over the nominal length: 20 patterns would give one every 50 m. The
    // waves make the real line slightly longer than kLength, so the match is approximate.
    auto* line = new QgsMarkerLineSymbolLayer(true, kLength / patterns);
    line->setIntervalUnit(QgsUnitTypes::RenderMapUnits);
    line->setSubSymbol(new QgsMarkerSymbol(QgsSymbolLayerList() << marker));
    layer->setRenderer(new QgsSingleSymbolRenderer(new QgsLineSymbol(QgsSymbolLayerList() << line)));
    const QgsMapSettings settings = Settings(*layer);
    for (auto _ : state) {
        Render(settings);
    }
    state.counters["lines"] = kLines;
    state.counters["marks_per_line"] = patterns;
}

// Wall time, because the default measure is the main thread's CPU time, which leaves out time
// spent waiting for a render job.
BENCHMARK(BM_LegendFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LegendPaintAgain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkerLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        // Qt picks its platform when the application object is built, so this must come first. A
        // platform already chosen in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QgsApplication app(argc, argv, false);
    QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
    QgsApplication::initQgis();
    // The symbol layer's definitions are set before any benchmark renders with it.
    quillane::qgis::SetLegendDefinitions(Definitions());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The layers are local to the benchmark functions, so they are gone before QGIS is torn down.
    QgsApplication::exitQgis();
    return 0;
}
