// A project saved with the legend styles, drawn by a QGIS without the
// plugin (qgis_plain_render, which links nothing of Quillane) and by this
// process with the plugin's symbol layer registered: plain lines and the
// layer note there, legends and no plain line here, on the map and in the
// legend samples of the layers panel and of a print legend.
#include "app/qgis/KindRenderer.h"
#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendRule.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "headless/HeadlessRun.h"
#include "headless/LegendAlong.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <qgsapplication.h>
#include <qgsfeature.h>
#include <qgsgeometry.h>
#include <qgslayernotesutils.h>
#include <qgslayertree.h>
#include <qgslayertreemodel.h>
#include <qgslayertreemodellegendnode.h>
#include <qgslegendrenderer.h>
#include <qgslegendsettings.h>
#include <qgslinesymbol.h>
#include <qgslinesymbollayer.h>
#include <qgsmaprenderersequentialjob.h>
#include <qgsmapsettings.h>
#include <qgsproject.h>
#include <qgsrendercontext.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>

#include <filesystem>
#include <memory>

namespace quillane::qgis {
namespace {

namespace fs = std::filesystem;

const QString kCrs = QStringLiteral("EPSG:6677");
// 400 x 300 m on 800 x 600 pixels: half a metre a pixel, y down from 150.
const QgsRectangle kExtent(-200, -150, 200, 150);

// Pixels of the plain line (dark grey) and of the legend (its green).
struct Inks {
    int plain = 0;
    int legend = 0;
};

Inks InksOf(const QImage& image, const QRect& area)
{
    Inks inks;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 40) {
                continue;
            }
            const int r = c.red();
            const int g = c.green();
            const int b = c.blue();
            if (g - r > 40 && g - b > 40) {
                ++inks.legend;
            } else if (std::max({r, g, b}) < 200 && std::abs(r - g) < 25 && std::abs(g - b) < 25) {
                ++inks.plain;
            }
        }
    }
    return inks;
}

// The map rows of a band of y (metres) in the rendered picture.
QRect Band(double lowY, double highY)
{
    return QRect(QPoint(0, static_cast<int>((150 - highY) * 2)), QPoint(799, static_cast<int>((150 - lowY) * 2)));
}

// A GeoPackage line layer `name` in `folder` with the features of `wkts`,
// each with `kind` from `kinds` (no field when `kinds` is empty).
std::unique_ptr<QgsVectorLayer> GeoPackageLayer(const fs::path& folder, const QString& name,
                                                const QStringList& wkts, const QStringList& kinds)
{
    QgsVectorLayer memory(QStringLiteral("LineString?crs=%1%2").arg(kCrs, kinds.isEmpty() ? "" : "&field=kind:string"),
                          name, QStringLiteral("memory"));
    QgsFeatureList features;
    for (int i = 0; i < wkts.size(); ++i) {
        QgsFeature feature(memory.fields());
        if (!kinds.isEmpty()) {
            feature.setAttribute(0, kinds[i]);
        }
        feature.setGeometry(QgsGeometry::fromWkt(wkts[i]));
        features << feature;
    }
    memory.dataProvider()->addFeatures(features);
    const QString path = QString::fromStdString((folder / (name.toStdString() + ".gpkg")).string());
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("GPKG");
    options.layerName = name;
    QString error;
    EXPECT_EQ(QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, QgsCoordinateTransformContext(), options, &error),
              QgsVectorFileWriter::NoError)
        << error.toStdString();
    auto layer = std::make_unique<QgsVectorLayer>(path + "|layername=" + name, name, QStringLiteral("ogr"));
    EXPECT_TRUE(layer->isValid());
    return layer;
}

QImage Rendered(const QgsProject& project)
{
    QgsMapSettings settings;
    settings.setDestinationCrs(project.crs());
    settings.setLayers(project.layerTreeRoot()->layerOrder());
    settings.setOutputDpi(96);
    settings.setOutputSize(QSize(800, 600));
    settings.setExtent(kExtent);
    QgsMapRendererSequentialJob job(settings);
    job.start();
    job.waitForFinished();
    return job.renderedImage();
}

// The layer's legend entries in the layers panel (their icons) and its
// print legend (drawn alone, its texts red so that they count as neither
// ink), the print legend last.
std::vector<QImage> LegendSamples(QgsVectorLayer& layer)
{
    std::vector<QImage> samples;
    auto tree = std::make_unique<QgsLayerTree>();
    tree->addLayer(&layer);
    QgsLayerTreeModel model(tree.get());
    for (QgsLayerTreeModelLegendNode* node : model.layerLegendNodes(tree->findLayer(&layer))) {
        const auto* entry = qobject_cast<QgsSymbolLegendNode*>(node);
        const QgsSymbol* symbol = entry != nullptr ? entry->symbol() : nullptr;
        bool legend = false;
        for (int i = 0; symbol != nullptr && i < symbol->symbolLayerCount(); ++i) {
            legend = legend || symbol->symbolLayer(i)->layerType() == QString::fromLatin1(kLegendSymbolLayerType);
        }
        if (!legend) {
            continue; // the user's own rules
        }
        const QVariant decoration = node->data(Qt::DecorationRole);
        QPixmap pixmap = qvariant_cast<QPixmap>(decoration);
        if (pixmap.isNull()) {
            pixmap = qvariant_cast<QIcon>(decoration).pixmap(64, 32);
        }
        samples.push_back(pixmap.toImage());
    }
    QgsLegendSettings settings;
    settings.setTitle(QString());
    settings.setFontColor(Qt::red);
    QgsLegendRenderer legend(&model, settings);
    const double dotsPerMillimetre = 96 / 25.4;
    const QSizeF size = legend.minimumSize();
    QImage print(QSize(static_cast<int>(size.width() * dotsPerMillimetre) + 1,
                       static_cast<int>(size.height() * dotsPerMillimetre) + 1),
                 QImage::Format_ARGB32_Premultiplied);
    print.fill(Qt::white);
    {
        QPainter painter(&print);
        QgsRenderContext context = QgsRenderContext::fromQPainter(&painter);
        context.setRendererScale(1000);
        QgsScopedRenderContextScaleToMm toMillimetres(context);
        legend.drawLegend(context);
    }
    samples.push_back(print);
    return samples;
}

TEST(LegendFallback, ASavedProjectDrawsPlainLinesWithoutThePluginAndLegendsWithIt)
{
    const auto definitions = headless::ScratchFiles(tool::ProgramFiles::InFolder(QUILLANE_SOURCE_DIR "/data"));
    SetLegendDefinitions(definitions);
    RegisterLegendSymbolLayer();
    const auto kinds = headless::LegendComposer(definitions).Kinds();
    ASSERT_GE(kinds.size(), 3u);
    const fs::path folder = testing::FreshFolder("fallback-project");
    const QString projectPath = QString::fromStdString((folder / "forest.qgs").string());

    // Three layers in three bands: a legend line drawn by the tool, the
    // compartments styled by 保安林凡例で分類, and a layer of an older
    // style made of QuillaneLegend alone.
    {
        QgsProject project;
        project.setCrs(QgsCoordinateReferenceSystem(kCrs));
        // The user's own style of the layer (red): kept under the legend's rule.
        auto tool = GeoPackageLayer(folder, QString::fromUtf8(kLegendLayerName), {}, {});
        tool->setRenderer(new QgsSingleSymbolRenderer(
            new QgsLineSymbol(QgsSymbolLayerList() << new QgsSimpleLineSymbolLayer(Qt::red, 0.5))));
        host::LegendSource source;
        source.kind = kinds[0];
        source.points = host::HostPointList({{-150, 90}, {0, 110}, {150, 95}});
        AddLegendLine(*tool, source, 1000);
        ASSERT_TRUE(tool->commitChanges());
        auto compartments = GeoPackageLayer(
            folder, QStringLiteral("compartments"),
            {QStringLiteral("LineString (-150 0, -10 20)"), QStringLiteral("LineString (10 20, 150 0)")},
            {QString::fromStdString(kinds[1]), QString::fromStdString(kinds[2])});
        ClassifyByKind(*compartments, QStringLiteral("kind"), kinds);
        auto older = GeoPackageLayer(folder, QStringLiteral("older"), {QStringLiteral("LineString (-150 -90, 150 -90)")},
                                     {QString::fromStdString(kinds[0])});
        auto* legendOnly = new LegendSymbolLayer();
        legendOnly->kindField = QStringLiteral("kind");
        older->setRenderer(new QgsSingleSymbolRenderer(new QgsLineSymbol(QgsSymbolLayerList() << legendOnly)));
        project.addMapLayers({tool.release(), compartments.release(), older.release()});
        ASSERT_TRUE(project.write(projectPath));
    }
    const struct {
        const char* name;
        QRect band;
        bool styledByThePlugin; // else the older style
    } layers[] = {
        {kLegendLayerName, Band(70, 130), true},
        {"compartments", Band(-20, 50), true},
        {"older", Band(-120, -60), false},
    };

    // Without the plugin: the plain lines, no legend, and the layer note.
    const QString picture = QString::fromStdString((folder / "without.png").string());
    QProcess plain;
    plain.start(QStringLiteral(QUILLANE_BINARY_DIR "/tests/qgis_plain_render"),
                {projectPath, picture, QStringLiteral("-200"), QStringLiteral("-150"), QStringLiteral("200"),
                 QStringLiteral("150")});
    ASSERT_TRUE(plain.waitForFinished(60000));
    ASSERT_EQ(plain.exitCode(), 0) << plain.readAllStandardError().toStdString();
    const QString said = QString::fromUtf8(plain.readAllStandardOutput());
    const QImage without(picture);
    ASSERT_FALSE(without.isNull());
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        const Inks inks = InksOf(without, layer.band);
        EXPECT_EQ(inks.legend, 0);
        const QString notes = said.section(QStringLiteral("notes %1: ").arg(QString::fromUtf8(layer.name)), 1, 1)
                                  .section('\n', 0, 0);
        if (layer.styledByThePlugin) {
            EXPECT_GT(inks.plain, 250) << "the plain line along the boundary";
            EXPECT_NE(notes.indexOf(QStringLiteral("プラグイン「保安林凡例」")), -1) << said.toStdString();
        } else {
            // QGIS passes over the unknown type (and puts a default symbol
            // of a random colour in place of the empty one); no note says why.
            EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
        }
    }

    // With the plugin: the legends and no plain line, the older style too.
    QgsProject project;
    ASSERT_TRUE(project.read(projectPath));
    const QImage with = Rendered(project);
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        const Inks inks = InksOf(with, layer.band);
        EXPECT_GT(inks.legend, 250);
        EXPECT_EQ(inks.plain, 0);
    }
    // The legend samples show the legend only.
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        auto* read = qobject_cast<QgsVectorLayer*>(project.mapLayersByName(QString::fromUtf8(layer.name)).value(0));
        ASSERT_NE(read, nullptr);
        const auto samples = LegendSamples(*read);
        ASSERT_GE(samples.size(), 2u);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(i + 1 == samples.size() ? "print legend" : "layers panel entry " + std::to_string(i));
            const Inks inks = InksOf(samples[i], samples[i].rect());
            EXPECT_GT(inks.legend, 0);
            EXPECT_EQ(inks.plain, 0);
        }
    }
}

TEST(LegendFallback, TheNoteIsAddedOnceAfterTheUsersOwnNotesAndUndoTakesItBack)
{
    const QString ours = NotesWithLegendNote(QString());
    EXPECT_NE(ours.indexOf(QStringLiteral("プラグイン「保安林凡例」")), -1);
    EXPECT_EQ(NotesWithLegendNote(ours), ours);
    const QString edited = QStringLiteral("<html><body><p>林班界 2026 年測量</p></body></html>");
    const QString with = NotesWithLegendNote(edited);
    EXPECT_TRUE(with.startsWith(QStringLiteral("<html><body><p>林班界 2026 年測量</p><p>"))) << with.toStdString();
    EXPECT_TRUE(with.endsWith(QStringLiteral("</p></body></html>"))) << with.toStdString();
    EXPECT_EQ(NotesWithLegendNote(with), with);

    // The tool's first legend line in a user's layer notes the style with
    // the rule; undo takes both back.
    SetLegendDefinitions(headless::ScratchFiles(tool::ProgramFiles::InFolder(QUILLANE_SOURCE_DIR "/data")));
    QgsVectorLayer layer(QStringLiteral("LineString?crs=%1").arg(kCrs), QStringLiteral("林班界"), QStringLiteral("memory"));
    QgsLayerNotesUtils::setLayerNotes(&layer, edited);
    host::LegendSource source;
    source.kind = "any";
    source.points = host::HostPointList({{0, 0}, {10, 0}});
    AddLegendLine(layer, source, 5000);
    EXPECT_EQ(QgsLayerNotesUtils::layerNotes(&layer), with);
    layer.undoStack()->undo();
    EXPECT_EQ(QgsLayerNotesUtils::layerNotes(&layer), edited);
    EXPECT_FALSE(HasLegendRule(layer.renderer()));
    layer.undoStack()->redo();
    EXPECT_EQ(QgsLayerNotesUtils::layerNotes(&layer), with);
}

} // namespace
} // namespace quillane::qgis
