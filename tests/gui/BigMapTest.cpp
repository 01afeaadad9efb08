// A large map in the drawing window: its levels of detail and snapping
// index made in the background as it is opened. The canvas paints at once
// from what is made and again as more comes, ending with the picture the
// maps gave before at every zoom; a snap right after opening lands where
// it did; closing the window while the background works is safe.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/MapPainter.h"
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingSnap.h"
#include "cad/refmaps/MapPrebuild.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QImage>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <cmath>
#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// 60 wavy rings of 2,500 vertices each, about 1.6 km across, on a grid.
std::vector<Ring> WavyRings()
{
    std::vector<Ring> rings;
    for (int n = 0; n < 60; ++n) {
        const double cx = -12000.0 + (n % 10) * 2000.0;
        const double cy = -38000.0 + (n / 10) * 2000.0;
        Ring ring;
        for (int i = 0; i < 2500; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / 2500;
            const double r = 800.0 + 60.0 * std::sin(7 * a + n) + 9.0 * std::sin(91 * a) +
                             1.5 * std::sin(613 * a + 0.3 * n);
            ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    return rings;
}

} // namespace

class BigMapTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pictureAtEveryZoomIsTheOneOfBefore();
    void canvasPaintsAgainAsLevelsAreMadeAndSnapsAtOnce();
    void closingWhileTheBackgroundWorksIsSafe();

private:
    DrawingCanvas& OpenMap();

    WindowUnderTest under_;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
};

void BigMapTest::init()
{
    QVERIFY(under_.Open(1100, 600));
}

void BigMapTest::cleanup()
{
    under_.Close();
}

DrawingCanvas& BigMapTest::OpenMap()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 5000}});
    WriteGeoJson(under_.File("coast.geojson"), WavyRings());
    [&] { QVERIFY(window_->AddMaps({under_.File("coast.geojson")})); }();
    return *window_->CurrentCanvas();
}

void BigMapTest::pictureAtEveryZoomIsTheOneOfBefore()
{
    DrawingCanvas& canvas = OpenMap();
    const cad::ReferenceMaps& maps = std::as_const(*canvas.Document()).Maps();
    QCOMPARE(maps.Count(), std::size_t{1});
    cad::MapPrebuild* prebuild = maps.At(0).prebuild.get();
    QVERIFY(prebuild != nullptr);
    // The same map the way it was drawn before: its levels made on the spot.
    std::vector<cad::ReferenceMap> before = maps.Items();
    before[0].prebuild.reset();
    MapDetailCache screenCache;
    MapDetailCache beforeCache;
    MapPainter screen(screenCache, MapPainter::Levels::Ready);
    MapPainter spot(beforeCache, MapPainter::Levels::Wait);
    ViewMapping view = canvas.View();
    const double fitted = view.pixelsPerUnit;
    for (const double zoom : {0.2, 1.0, 1.6, 4.0, 30.0, 400.0}) {
        view.pixelsPerUnit = fitted * zoom;
        if (zoom > 2.0) {
            // Closer, on the first ring's edge.
            view.centerX = -11200.0;
            view.centerY = -38000.0;
        }
        QImage shown(view.widgetSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        QImage drawn = shown;
        shown.fill(Qt::transparent);
        screen.Paint(shown, maps.Items(), view);
        if (screen.Provisional()) {
            // Painted at once from another level; the right one comes.
            prebuild->WaitDone();
            shown.fill(Qt::transparent);
            screen.Paint(shown, maps.Items(), view);
        }
        QVERIFY2(!screen.Provisional(), qPrintable(QString::number(zoom)));
        drawn.fill(Qt::transparent);
        spot.Paint(drawn, before, view);
        QVERIFY2(shown == drawn, qPrintable(QStringLiteral("zoom %1").arg(zoom)));
        QImage empty(drawn.size(), drawn.format());
        empty.fill(Qt::transparent);
        QVERIFY2(drawn != empty, "the lines are in the picture");
    }
}

void BigMapTest::canvasPaintsAgainAsLevelsAreMadeAndSnapsAtOnce()
{
    DrawingCanvas& canvas = OpenMap();
    window_->SetSnapping(cad::SnapMode::Vertex, 30.0);
    // Right after opening, whether the index is built yet or not: the snap
    // lands on the first ring's first vertex, as the map holds it.
    canvas.SetView(-11200.0, -38000.0, 2.0);
    MoveTo(canvas, -11196.0, -38000.0);
    QVERIFY(canvas.SnapMarker());
    const host::HostPoint pointer = canvas.ToDrawing(canvas.ToScreen(-11196.0, -38000.0));
    const maps::MapPoint* nearest = nullptr;
    for (const auto& line : canvas.Document()->Maps().At(0).data->layers.at(0).lines) {
        for (const auto& p : line.points) {
            if (!nearest || std::hypot(p.x - pointer.X(), p.y - pointer.Y()) <
                                std::hypot(nearest->x - pointer.X(), nearest->y - pointer.Y())) {
                nearest = &p;
            }
        }
    }
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(nearest->x, nearest->y));
    // The canvas paints again by itself until its picture is the zoom's.
    const int renders = canvas.MapRenders();
    const bool provisional = canvas.MapsProvisional();
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.MapsProvisional(), 30000);
    QVERIFY(!provisional || canvas.MapRenders() > renders);
    // A wheel turn in: painted at once (from what there is), then right.
    canvas.ZoomAt(QPointF(300, 300), 6.0);
    QTest::qWait(400); // the view settles
    QTRY_VERIFY_WITH_TIMEOUT(!canvas.MapsProvisional(), 30000);
}

void BigMapTest::closingWhileTheBackgroundWorksIsSafe()
{
    DrawingCanvas& canvas = OpenMap();
    const std::shared_ptr<cad::BuiltinDocument> document = canvas.Document();
    std::weak_ptr<cad::MapPrebuild> prebuild = document->Maps().At(0).prebuild;
    QVERIFY(!prebuild.expired());
    // The map taken out (as undo does) while its pieces are made: stopped.
    QVERIFY(window_->UndoGroup().activeStack() != nullptr);
    window_->UndoGroup().activeStack()->undo();
    QCOMPARE(document->Maps().Count(), std::size_t{0});
    QVERIFY(prebuild.expired());
    window_->UndoGroup().activeStack()->redo();
    QCOMPARE(document->Maps().Count(), std::size_t{1});
    prebuild = document->Maps().At(0).prebuild;
    QVERIFY(!prebuild.expired());
    // And the whole window closed while they are made.
    under_.Close();
}

namespace {
const RegisterWindowTest<BigMapTest> registered;
}

#include "BigMapTest.moc"
