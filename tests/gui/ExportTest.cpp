// The drawing window's exports through its menu: ファイル → PDF 形式で書き出し…,
// DXF 形式で書き出し… and GIS レイヤーで書き出し…, with the dialogs answered by
// the test, and the files read back by poppler and the map reader.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"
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
    void exportsNeverReplaceTheMapsBeneath();
    void dxfIsWrittenInTheUnitChosen_data();
    void dxfIsWrittenInTheUnitChosen();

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
    // A DXF export asks its file's unit: the drawing's own, unless a test
    // answers otherwise (a question left to a real dialog would wait for ever).
    window_->SetDxfUnitQuestion(
        [](const QStringList& items) -> std::optional<QString> { return items.value(0); });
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

void ExportTest::dxfIsWrittenInTheUnitChosen_data()
{
    QTest::addColumn<cad::DrawingUnit>("unit"); // the drawing's
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("chosen"); // -1: cancelled
    QTest::addColumn<QByteArray>("insunits");
    QTest::addColumn<QByteArray>("end"); // the line's end as written, in the shortest form
    const QStringList metres{QStringLiteral("図面の単位のまま: メートル (m)"),
                             QStringLiteral("ミリメートル (mm) (座標を 1000 倍)")};
    const QStringList millimetres{QStringLiteral("図面の単位のまま: ミリメートル (mm)"),
                                  QStringLiteral("メートル (m) (座標を 0.001 倍)")};
    QTest::newRow("metres as they are")
        << cad::DrawingUnit::Metre << metres << 0 << QByteArray("6") << QByteArray("100");
    QTest::newRow("metres in millimetres")
        << cad::DrawingUnit::Metre << metres << 1 << QByteArray("4") << QByteArray("1e+05");
    QTest::newRow("millimetres in metres")
        << cad::DrawingUnit::Millimetre << millimetres << 1 << QByteArray("6") << QByteArray("0.1");
    QTest::newRow("cancelled") << cad::DrawingUnit::Metre << metres << -1 << QByteArray()
                               << QByteArray();
}

void ExportTest::dxfIsWrittenInTheUnitChosen()
{
    QFETCH(cad::DrawingUnit, unit);
    QFETCH(QStringList, offered);
    QFETCH(int, chosen);
    QFETCH(QByteArray, insunits);
    QFETCH(QByteArray, end);
    window_->NewDrawing(DrawingSetup{"区域図", {1, 500}, unit});
    auto line = under_.host->NewLine();
    line->EndPoint() = {100, 0};
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
    QStringList units;
    window_->SetDxfUnitQuestion([&](const QStringList& items) -> std::optional<QString> {
        units = items;
        if (chosen < 0) {
            return std::nullopt;
        }
        return items.value(chosen);
    });
    Export("exportDxf", std::nullopt, File("area.dxf"));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QCOMPARE(units, offered);
    QFile dxf(File("area.dxf"));
    if (chosen < 0) {
        QVERIFY(!dxf.exists());
        return;
    }
    QVERIFY(dxf.open(QIODevice::ReadOnly));
    const QByteArray text = dxf.readAll();
    QVERIFY(text.contains("$INSUNITS\r\n 70\r\n" + insunits + "\r\n"));
    QVERIFY2(text.contains("\r\n 11\r\n" + end + "\r\n 21\r\n0\r\n"), text.constData());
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

void ExportTest::exportsNeverReplaceTheMapsBeneath()
{
    if (!maps::MapReadingAvailable()) {
        QSKIP("built without GDAL");
    }
    // A drawing saved beside its map, under the map's name.
    DrawTwoLines();
    WriteDxf(File("区域.dxf"), 0, 0);
    WriteGeoJson(File("区域.geojson"), TwoCompartments(0, 0));
    WriteGeoJson(File("道.json"), TwoCompartments(0, 0));
    QVERIFY(window_->AddMaps({File("区域.dxf"), File("区域.geojson"), File("道.json")}));
    QVERIFY(window_->SaveCurrentAs(File("区域.json")));
    const auto bytes = [this](const QString& name) {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray dxf = bytes("区域.dxf");
    const QByteArray geojson = bytes("区域.geojson");
    const QByteArray road = bytes("道.json");

    // A link to the drawing's own file, which an export must not replace.
    QVERIFY(QFile::link(File("区域.json"), File("図.svg")));
    // The names offered are never those of a map beneath.
    QCOMPARE(Export("exportDxf", std::nullopt, QString()), File("区域-2.dxf"));
    QCOMPARE(Export("exportGis", std::nullopt, QString()), File("区域.gpkg"));
    // Typed, such a name is refused in the window's words, naming both.
    struct Typed {
        const char* action;
        QString name;
    };
    for (const Typed& typed : {Typed{"exportDxf", "区域.dxf"}, Typed{"exportGis", "区域.geojson"},
                               Typed{"exportSvg", "図.svg"}}) {
        failures_.clear();
        Export(typed.action, std::nullopt, File(typed.name));
        QCOMPARE(failures_.size(), 1);
        QVERIFY2(failures_.front().contains(File(typed.name) + ": ") &&
                     failures_.front().contains(QStringLiteral("別の名前を指定してください")),
                 qPrintable(failures_.front()));
    }
    QVERIFY2(failures_.front().contains(QStringLiteral("図面ファイル")),
             qPrintable(failures_.front()));
    // Saved as a map named .json: refused too.
    failures_.clear();
    QVERIFY(!window_->SaveCurrentAs(File("道.json")));
    QCOMPARE(failures_.size(), 1);
    QVERIFY2(failures_.front().contains(QStringLiteral("参照図")) &&
                 failures_.front().contains(File("道.json")),
             qPrintable(failures_.front()));
    QCOMPARE(bytes("区域.dxf"), dxf);
    QCOMPARE(bytes("区域.geojson"), geojson);
    QCOMPARE(bytes("道.json"), road);
    // Another name is written as ever.
    failures_.clear();
    Export("exportDxf", std::nullopt, File("区域-2.dxf"));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QVERIFY(QFileInfo::exists(File("区域-2.dxf")));
}

namespace {
const RegisterWindowTest<ExportTest> registered;
}

#include "ExportTest.moc"
