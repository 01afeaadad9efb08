// The drawing window's exports through its menu: ファイル → PDF 形式で書き出し… and GIS
// レイヤーで書き出し…, with the dialogs answered by the test, and the files
// read back by poppler and the map reader.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "cad/BuiltinHost.h"
#include "cad/ReferenceMaps.h"
#include "maps/MapReader.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pdfIsWrittenOnThePaperChosen_data();
    void pdfIsWrittenOnThePaperChosen();
    void pdfOnAPaperTooSmallSaysSoAndWritesNothing();
    void gisLayersHoldTheDrawingInItsSystem_data();
    void gisLayersHoldTheDrawingInItsSystem();

private:
    QString File(const QString& name) const { return under_.File(name); }
    // A drawing at 1:500 in millimetres whose lines span 100 x 50 m, 200 x
    // 100 mm of paper: along the bottom from (0, 0) and up the right side.
    void DrawTwoLines();
    // Chooses the menu item `name` of the file menu, answering its
    // questions with `paper` and `path`; the file names it was offered.
    QString Export(const char* name, const std::optional<QString>& paper, const QString& path);

    WindowUnderTest under_;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
    QStringList offeredPapers_;
};

void ExportTest::init()
{
    QVERIFY(under_.Open(900, 600));
    offeredPapers_.clear();
}

void ExportTest::cleanup()
{
    under_.Close();
}

void ExportTest::DrawTwoLines()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    auto& primitives = window_->CurrentCanvas()->Document()->Primitives();
    auto bottom = under_.host->NewLine();
    bottom->StartPoint() = {0, 0};
    bottom->EndPoint() = {100000, 0};
    primitives.Add(bottom);
    auto side = under_.host->NewLine();
    side->StartPoint() = {100000, 0};
    side->EndPoint() = {100000, 50000};
    primitives.Add(side);
}

QString ExportTest::Export(const char* name, const std::optional<QString>& paper,
                           const QString& path)
{
    QString offered;
    window_->SetPaperQuestion([this, paper](const QStringList& papers) {
        offeredPapers_ = papers;
        return paper;
    });
    window_->SetExportPathQuestion(
        [&offered, path](const QString&, const QString& suggestion, const QString&) {
            offered = suggestion;
            return path;
        });
    QAction* action = window_->findChild<QAction*>(name);
    if (action == nullptr) {
        return QStringLiteral("(no menu item %1)").arg(name);
    }
    action->trigger();
    return offered;
}

namespace {

// The page size of a one-page PDF in millimetres, as pdfinfo reads it.
std::optional<QSizeF> PageMillimetres(const QString& pdf)
{
    QProcess info;
    info.start("pdfinfo", {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) {
        return std::nullopt;
    }
    const auto match = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")
                           .match(QString::fromUtf8(info.readAllStandardOutput()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    constexpr double kMillimetresPerPoint = 25.4 / 72.0;
    return QSizeF(match.captured(1).toDouble() * kMillimetresPerPoint,
                  match.captured(2).toDouble() * kMillimetresPerPoint);
}

} // namespace

void ExportTest::pdfIsWrittenOnThePaperChosen_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QSizeF>("millimetres");
    // The drawing's own page: its 200 x 100 mm and 10 mm all round.
    QTest::newRow("own size") << QStringLiteral("図面の大きさ") << QSizeF(220, 120);
    QTest::newRow("A4 landscape") << QStringLiteral("A4 横") << QSizeF(297, 210);
    QTest::newRow("A3 portrait") << QStringLiteral("A3 縦") << QSizeF(297, 420);
}

void ExportTest::pdfIsWrittenOnThePaperChosen()
{
    QFETCH(QString, paper);
    QFETCH(QSizeF, millimetres);
    DrawTwoLines();
    QVERIFY(window_->SaveCurrentAs(File("区域図.json")));
    // Offered beside the drawing under its name; given without its suffix.
    QCOMPARE(Export("exportPdf", paper, File("区域図")), File("区域図.pdf"));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QCOMPARE(offeredPapers_.size(), 11);
    QCOMPARE(offeredPapers_.front(), QStringLiteral("図面の大きさ"));
    const QString pdf = File("区域図.pdf");
    const auto page = PageMillimetres(pdf);
    QVERIFY2(page, qPrintable(pdf));
    QVERIFY2(std::abs(page->width() - millimetres.width()) < 0.5 &&
                 std::abs(page->height() - millimetres.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(page->width()).arg(page->height())));
    // Exporting is no save.
    QVERIFY(!window_->IsModified(window_->CurrentCanvas()));

    // The lines where the drawing has them: printed at 2 pixels a
    // millimetre, the bottom line 10 mm above the page's foot (own page).
    if (paper != QStringLiteral("図面の大きさ")) {
        return;
    }
    QProcess render;
    render.start("pdftoppm", {"-r", "50.8", "-gray", "-singlefile", pdf, File("page")});
    QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
    const QImage printed(File("page.pgm"));
    QVERIFY(!printed.isNull());
    QCOMPARE(printed.size(), QSize(440, 240));
    const auto ink = [&](int x, int y) {
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                darkest = std::min(darkest, qGray(printed.pixel(x + dx, y + dy)));
            }
        }
        return darkest < 128;
    };
    QVERIFY(ink(220, 220));  // the bottom line, 110 mm from the left
    QVERIFY(ink(420, 120));  // the right side, half way up
    QVERIFY(!ink(220, 120)); // inside the corner: paper
    QVERIFY(!ink(20, 20));
}

void ExportTest::pdfOnAPaperTooSmallSaysSoAndWritesNothing()
{
    DrawTwoLines();
    // 200 mm across does not go within the 190 mm of A4 portrait.
    Export("exportPdf", QStringLiteral("A4 縦"), File("new.pdf"));
    QVERIFY(!QFileInfo::exists(File("new.pdf")));
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.front().contains(QStringLiteral("A4 縦 の用紙")) &&
                 failures_.front().contains(QStringLiteral("1:500")) &&
                 failures_.front().contains(QStringLiteral("200 × 100 mm")) &&
                 failures_.front().contains(QStringLiteral("収まりません")) &&
                 failures_.front().contains("new.pdf"),
             qPrintable(failures_.front()));
    // A file of that name stays as it was.
    {
        QFile old(File("old.pdf"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the print of yesterday");
    }
    Export("exportPdf", QStringLiteral("A4 縦"), File("old.pdf"));
    QCOMPARE(failures_.size(), 2);
    QFile old(File("old.pdf"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the print of yesterday"));
    // Turned, it fits.
    Export("exportPdf", QStringLiteral("A4 横"), File("new.pdf"));
    QCOMPARE(failures_.size(), 2);
    QVERIFY(QFileInfo::exists(File("new.pdf")));
    // The paper question cancelled: no file asked for, none written.
    QCOMPARE(Export("exportPdf", std::nullopt, File("none.pdf")), QString());
    QVERIFY(!QFileInfo::exists(File("none.pdf")));
}

void ExportTest::gisLayersHoldTheDrawingInItsSystem_data()
{
    QTest::addColumn<QString>("chosen"); // as the file dialog gives it
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("driver");
    QTest::newRow("GeoPackage") << "legend" << "legend.gpkg" << "GPKG";
    QTest::newRow("GeoJSON") << "legend.geojson" << "legend.geojson" << "GeoJSON";
}

void ExportTest::gisLayersHoldTheDrawingInItsSystem()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, driver);
    if (!maps::MapReadingAvailable()) {
        QSKIP("built without GDAL");
    }
    // A legend-like line on a named layer above a map in a plane
    // rectangular system: the drawing is in metres in that system.
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}});
    WriteGeoJson(File("area.geojson"), TwoCompartments(-12000, -38000));
    QVERIFY(window_->AddMaps({File("area.geojson")}));
    const auto& document = window_->CurrentCanvas()->Document();
    document->Layers().SetLayerName(300, "保安林凡例", 0);
    auto group = under_.host->NewGroup();
    for (int i = 0; i < 2; ++i) {
        auto piece = under_.host->NewLine();
        piece->StartPoint() = {-12000.0 + 10 * i, -37900};
        piece->EndPoint() = {-11995.0 + 10 * i, -37900.5};
        piece->SetLayer(300);
        group->Add(piece);
    }
    document->Primitives().Add(group);

    QCOMPARE(Export("exportGis", std::nullopt, File(chosen)), QStringLiteral("区域図.gpkg"));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    const maps::MapFile file = maps::OpenMap(File(written).toStdString());
    QCOMPARE(QString::fromStdString(file.driver), driver);
    QCOMPARE(QString::fromStdString(file.crs.name), QString("EPSG:6677"));
    std::vector<maps::MapPolyline> lines;
    for (const auto& layer : file.layers) {
        lines.insert(lines.end(), layer.lines.begin(), layer.lines.end());
    }
    QCOMPARE(lines.size(), std::size_t{2});
    for (int i = 0; i < 2; ++i) {
        const auto& points = lines[static_cast<std::size_t>(i)].points;
        QCOMPARE(points.size(), std::size_t{2});
        QCOMPARE(points[0].x, -12000.0 + 10 * i);
        QCOMPARE(points[0].y, -37900.0);
        QCOMPARE(points[1].x, -11995.0 + 10 * i);
        QCOMPARE(points[1].y, -37900.5);
    }
    // The layer's name goes with each feature.
    QProcess info;
    info.start("ogrinfo", {"-ro", "-al", "-q", File(written)});
    QVERIFY(info.waitForFinished(30000) && info.exitCode() == 0);
    const QString listed = QString::fromUtf8(info.readAllStandardOutput());
    QCOMPARE(listed.count(QStringLiteral("保安林凡例")), 2);
}

namespace {
const RegisterWindowTest<ExportTest> registered;
}

#include "ExportTest.moc"
