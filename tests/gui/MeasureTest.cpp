// Measuring by clicks and identifying a reference map's feature in the
// drawing window: the totals on the ground and on paper in the status bar,
// the measurement ended by a right-click or Esc, and a feature's attributes
// in their panel.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"

#include <QAction>
#include <QDockWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class MeasureTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void distanceAndAreaOnTheGroundAndOnPaper();
    void identifyShowsTheAttributesOfTheFeatureClicked();

private:
    // A drawing over the two compartments in metres at 1:5000, snapping to
    // their vertices.
    DrawingCanvas& DrawingOverCompartments();
    QAction& Action(const char* name);

    WindowUnderTest under_;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void MeasureTest::init()
{
    QVERIFY(under_.Open(1100, 600));
}

void MeasureTest::cleanup()
{
    under_.Close();
}

DrawingCanvas& MeasureTest::DrawingOverCompartments()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    WriteGeoJson(under_.File("compartments.geojson"), TwoCompartments(-12000, -38000));
    if (!window_->AddMaps({under_.File("compartments.geojson")})) {
        qFatal("the compartments were not added");
    }
    DrawingCanvas& canvas = *window_->CurrentCanvas();
    canvas.SetView(-11900, -37950, 2.0);
    window_->SetSnapping(cad::SnapMode::Vertex, 1.0);
    return canvas;
}

QAction& MeasureTest::Action(const char* name)
{
    auto* action = window_->findChild<QAction*>(name);
    if (action == nullptr) {
        qFatal("no action %s", name);
    }
    return *action;
}

void MeasureTest::distanceAndAreaOnTheGroundAndOnPaper()
{
    DrawingCanvas& canvas = DrawingOverCompartments();
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:5000  m"));
    const auto primitives = canvas.Document()->Primitives().Count();

    Action("measureDistance").trigger();
    QCOMPARE(canvas.Use(), DrawingCanvas::ClickUse::Distance);
    // Each click a point off the corner, snapped onto it: 100 m and then
    // 200 m of ground, 20 and 40 mm of paper at 1:5000.
    ClickAt(canvas, -12001, -38001);
    ClickAt(canvas, -11901, -37999);
    QCOMPARE(window_->MeasureShown(), QStringLiteral("距離 100.00 m  図上 20.00 mm  2 点"));
    ClickAt(canvas, -11899, -37901);
    QCOMPARE(window_->MeasureShown(), QStringLiteral("距離 200.00 m  図上 40.00 mm  3 点"));
    // The line measured is drawn, in orange.
    const QImage shown = canvas.grab().toImage();
    const QRgb ink = shown.pixel(PixelOf(canvas, -11950, -38000));
    QVERIFY2(qRed(ink) > 180 && qBlue(ink) < 120, qPrintable(QString::number(ink, 16)));
    // A right-click ends it; the drawing got nothing.
    QTest::mouseClick(&canvas, Qt::RightButton, {}, PixelOf(canvas, -11850, -37850));
    QVERIFY(canvas.MeasureEnded());
    QVERIFY(window_->MeasureShown().endsWith(QStringLiteral("3 点（確定）")));
    QCOMPARE(canvas.Document()->Primitives().Count(), primitives);

    // The area of the first compartment, closed back to its first corner:
    // 1 ha of ground, 20 x 20 mm of paper.
    Action("measureArea").trigger();
    QCOMPARE(canvas.Use(), DrawingCanvas::ClickUse::Area);
    QVERIFY(canvas.MeasurePoints().empty());
    for (const auto& corner : {std::pair{-12000.0, -38000.0}, {-11900.0, -38000.0},
                               {-11900.0, -37900.0}, {-12000.0, -37900.0}}) {
        ClickAt(canvas, corner.first + 1, corner.second + 1);
    }
    QCOMPARE(window_->MeasureShown(),
             QStringLiteral("面積 10000.00 m²（1.0000 ha）  図上 400.00 mm²  4 点"));
    // Backspace takes the last corner back: half of it.
    QTest::keyClick(&canvas, Qt::Key_Backspace);
    QCOMPARE(window_->MeasureShown(),
             QStringLiteral("面積 5000.00 m²（0.5000 ha）  図上 200.00 mm²  3 点"));
    // Esc ends the measurement, a second Esc the measuring; clicks are the
    // tool's again.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(canvas.MeasureEnded());
    QVERIFY(Action("measureArea").isChecked());
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(!Action("measureArea").isChecked());
    QCOMPARE(canvas.Use(), DrawingCanvas::ClickUse::Tool);
    QCOMPARE(window_->MeasureShown(), QString());
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

void MeasureTest::identifyShowsTheAttributesOfTheFeatureClicked()
{
    DrawingCanvas& canvas = DrawingOverCompartments();
    Action("identifyFeature").trigger();
    QCOMPARE(canvas.Use(), DrawingCanvas::ClickUse::Identify);
    auto* table = window_->findChild<QTableWidget*>("featureAttributes");
    QVERIFY(table != nullptr);

    // The right edge of the second compartment, a pixel off.
    ClickAt(canvas, -11800.5, -37950);
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QVERIFY(window_->findChild<QDockWidget*>("attributesPanel")->isVisible());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("no"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2"));
    // The panel names the feature in the window's words.
    QCOMPARE(window_->findChild<QDockWidget*>("attributesPanel")->windowTitle(),
             QStringLiteral("地物の属性 — compartments.geojson のレイヤー compartments の地物 1"));
    // The left edge of the first.
    ClickAt(canvas, -11999.5, -37950);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("1"));

    // Inside a compartment, far from its edges: nothing there, and said so.
    ClickAt(canvas, -11950, -37950);
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.front().contains(QStringLiteral("近くに参照地図")),
             qPrintable(failures_.front()));
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);
}

namespace {
const RegisterWindowTest<MeasureTest> registered;
}

#include "MeasureTest.moc"
