// A colour and width per layer on screen, chosen in the layers panel: a
// reference map's layer and the legend's layer painted in them, a step to
// undo, and kept through saving and opening the drawing.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// How many pixels within `radius` of `at` are near `colour`.
int PixelsOf(const QImage& image, QPoint at, QColor colour, int radius)
{
    int count = 0;
    // The area searched is a square, not a circle: radius 4 gives 9 by 9, at most 81 pixels.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            // Points beyond the image are skipped, since pixelColor has no colour to give there;
            // near the border the count can only be lower.
            if (!image.rect().contains(p)) {
                continue;
            }
            const QColor c = image.pixelColor(p);
            // Each channel may be off by up to 39, which takes in slightly blended pixels. For
            // orange (255, 160, 0), the colour (230, 140, 20) counts and cyan does not.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class LayerLookTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(under_.Open(1100, 600)); }
    void cleanup() { under_.Close(); }

    void chosenColoursAndWidthsArePaintedAndKept();

private:
    WindowUnderTest under_;
    // These are references to the pointers inside under_, not copies, so they show whatever under_
    // holds at the moment. under_ has to stay declared before them.
    std::unique_ptr<cad::BuiltinHost>& host_ = under_.host;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void LayerLookTest::chosenColoursAndWidthsArePaintedAndKept()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    WriteGeoJson(under_.File("compartments.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({under_.File("compartments.geojson")}));
    DrawingCanvas* canvas = window_->CurrentCanvas();
    auto document = canvas->Document();
    document->Layers().SetLayerName(300, "保安林凡例", 0);
    auto legend = host_->NewLine();
    legend->StartPoint() = {-11990, -37950};
    legend->EndPoint() = {-11810, -37950};
    legend->SetLayer(300);
    document->Primitives().Add(legend);
    // The layer name and the line went straight into the document, so the panel is refreshed
    // before its row for layer 300 is asked for.
    window_->Layers().Refresh();
    canvas->SetView(-11900, -37950, 2.0);
    const QString layer = QString::fromStdString(document->Maps().At(0).layers.at(0).name);

    // Both rows offer 色と太さ.
    for (QTreeWidgetItem* row :
         {window_->Layers().MapLayerItem(0, layer), window_->Layers().DrawingLayerItem(300)}) {
        QVERIFY(row != nullptr);
        const auto menu = window_->Layers().MenuFor(row);
        QVERIFY(menu != nullptr);
        QVERIFY(menu->findChild<QAction*>("layerLook") != nullptr);
    }

    const QColor orange(255, 160, 0);
    const QColor cyan(0, 255, 255);
    // The map's bottom edge and the legend line, 4 pixels either side.
    const QPoint edge = PixelOf(*canvas, -11950, -38000);
    const QPoint line = PixelOf(*canvas, -11900, -37950);
    const auto shown = [&] { return canvas->grab().toImage(); };
    // Neither colour is there beforehand, so the pixels counted later can only come from the
    // chosen looks.
    QCOMPARE(PixelsOf(shown(), edge, orange, 4), 0);
    QCOMPARE(PixelsOf(shown(), line, cyan, 4), 0);

    QVERIFY(window_->SetMapLayerLook(0, layer, {"#ffa000", 5}));
    QVERIFY(window_->SetDrawingLayerLook(300, {"#00ffff", 5}));
    // Both refusals must leave no undo step: a colour given by name instead of as #rrggbb, and a
    // layer the map does not have. The two undos further down rely on this.
    QVERIFY(!window_->SetDrawingLayerLook(300, {"cyan", 1}));
    QVERIFY(!window_->SetMapLayerLook(0, QStringLiteral("無い"), {"#ffa000", 1}));
    canvas->MapsChanged();
    // Five pixels wide: a column of five across each line.
    QImage image = shown();
    QVERIFY2(PixelsOf(image, edge, orange, 4) >= 5 * 9, "the map layer is not painted orange");
    QVERIFY2(PixelsOf(image, line, cyan, 4) >= 4 * 9, "the legend layer is not painted cyan");

    // Undo gives back the layer's own colours.
    QUndoStack* stack = window_->UndoGroup().activeStack();
    // One undo for each of the two accepted looks, the legend's first and then the map's.
    stack->undo();
    stack->undo();
    canvas->MapsChanged();
    image = shown();
    QCOMPARE(PixelsOf(image, edge, orange, 4), 0);
    QCOMPARE(PixelsOf(image, line, cyan, 4), 0);
    stack->redo();
    stack->redo();

    // Saved and opened again: painted the same.
    const QString path = under_.File("区域図.json");
    QVERIFY(window_->SaveCurrentAs(path));
    // The tab is closed first, so what is compared next was read from the file. The old canvas
    // pointer must not be used after this and is fetched again below.
    QVERIFY(window_->CloseTab(0));
    QVERIFY(window_->OpenFile(path));
    canvas = window_->CurrentCanvas();
    QCOMPARE(canvas->Document()->Looks().at(300), (cad::LayerLook{"#00ffff", 5}));
    // edge and line were worked out on the former canvas; they fit the new one only with the same
    // centre and zoom.
    canvas->SetView(-11900, -37950, 2.0);
    canvas->MapsChanged();
    image = canvas->grab().toImage();
    QVERIFY(PixelsOf(image, edge, orange, 4) >= 5 * 9);
    QVERIFY(PixelsOf(image, line, cyan, 4) >= 4 * 9);
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

namespace {
const RegisterWindowTest<LayerLookTest> registered;
}

#include "LayerLookTest.moc"
