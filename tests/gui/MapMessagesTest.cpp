// What the drawing window says of a map it cannot open, for broken and odd
// files of every kind it reads: the file named, the reason in Japanese, and
// nothing of the map library's own making (its source files, its build
// folders, its configuration options), which a user can do nothing with.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

QByteArray SampleBytes(const char* name)
{
    QFile file(QStringLiteral(QUILLANE_SOURCE_DIR "/examples/sample-map/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A little-endian shapefile header of 100 bytes: file code 9994, the
// length in 16-bit words, version 1000, shape type 3 (polyline).
QByteArray ShapeHeader(int words)
{
    QByteArray header(100, '\0');
    const auto big = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<char>(value >> (24 - 8 * i));
        }
    };
    const auto little = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    big(0, 9994);
    big(24, static_cast<quint32>(words));
    little(28, 1000);
    little(32, 3);
    return header;
}

} // namespace

class MapMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(under_.Open(800, 500)); }
    void cleanup() { under_.Close(); }

    void brokenMapsAreNamedWithoutTheLibrarysInsides_data();
    void brokenMapsAreNamedWithoutTheLibrarysInsides();
    void unknownReferenceSystemIsNamed();

private:
    // The window's message of a map that could not be opened.
    static void CheckMessage(const QString& message, const QString& name);

    WindowUnderTest under_;
};

void MapMessagesTest::brokenMapsAreNamedWithoutTheLibrarysInsides_data()
{
    // Each file as it is written into the scratch folder, and one file
    // beside it (a shapefile's index) where the row has one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("besideName");
    QTest::addColumn<QByteArray>("besideBytes");
    const QByteArray none;
    const QByteArray gpkg = SampleBytes("compartments.gpkg");
    const QByteArray dxf = SampleBytes("compartments.dxf");
    const QByteArray tif = SampleBytes("orthophoto.tif");
    QVERIFY(!gpkg.isEmpty() && !dxf.isEmpty() && !tif.isEmpty());

    QTest::newRow("shapefile of noise") << "noise.shp" << QByteArray(300, '\x5a') << "" << none;
    QTest::newRow("shapefile without its index")
        << "alone.shp" << ShapeHeader(50) << "" << none;
    QTest::newRow("shapefile longer than it is")
        << "short.shp" << ShapeHeader(5000) << "short.shx" << ShapeHeader(50);
    QTest::newRow("GeoPackage of noise") << "noise.gpkg" << QByteArray(4096, '\x33') << "" << none;
    QTest::newRow("GeoPackage cut short") << "cut.gpkg" << gpkg.left(gpkg.size() / 3) << "" << none;
    QTest::newRow("GeoJSON that is no JSON") << "bad.geojson" << QByteArray("{\"type\": \"Feat") << ""
                                             << none;
    QTest::newRow("GeoJSON of a string coordinate")
        << "string.geojson"
        << QByteArray("{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", "
                      "\"properties\": {}, \"geometry\": {\"type\": \"LineString\", "
                      "\"coordinates\": [[0, \"a\"], [1, 1]]}}]}")
        << "" << none;
    QTest::newRow("DXF cut short") << "cut.dxf" << dxf.left(dxf.size() / 2) << "" << none;
    QTest::newRow("DXF of noise") << "noise.dxf" << QByteArray("  0\nSECTION\n  2\nENTITIES\n999\n")
                                  << "" << none;
    QTest::newRow("GeoTIFF cut short") << "cut.tif" << tif.left(300) << "" << none;
    // Its header and directory whole, half its picture gone: it opened and
    // showed nothing, without a word.
    QTest::newRow("GeoTIFF cut after its header") << "half.tif" << tif.left(tif.size() / 2) << "" << none;
    QTest::newRow("GeoTIFF header only") << "header.tif" << QByteArray("II*\0\x08\0\0\0", 8) << ""
                                         << none;
    QTest::newRow("GeoTIFF of noise") << "noise.tif" << QByteArray(2048, '\x11') << "" << none;
    QByteArray png;
    {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    QTest::newRow("picture without georeferencing") << "bare.png" << png << "" << none;
}

void MapMessagesTest::brokenMapsAreNamedWithoutTheLibrarysInsides()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, besideName);
    QFETCH(QByteArray, besideBytes);
    Write(under_.File(name), bytes);
    if (!besideName.isEmpty()) {
        Write(under_.File(besideName), besideBytes);
    }
    DrawingWindow& window = *under_.window;
    window.NewDrawing(DrawingSetup{QStringLiteral("図面"), {1, 500}});
    QVERIFY(!window.AddMaps({under_.File(name)}));
    QCOMPARE(under_.failures.size(), 1);
    CheckMessage(under_.failures.front(), name);
}

void MapMessagesTest::unknownReferenceSystemIsNamed()
{
    // The sample compartments as a shapefile whose .prj names a projection
    // that PROJ does not know, put over a drawing in EPSG:6677.
    QProcess convert;
    convert.start(QStringLiteral("ogr2ogr"),
                  {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), under_.File("odd.shp"),
                   QStringLiteral(QUILLANE_SOURCE_DIR "/examples/sample-map/compartments.gpkg"),
                   QStringLiteral("compartments")});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) {
        QSKIP("ogr2ogr (gdal-bin) is not there to write the shapefile");
    }
    Write(under_.File("odd.prj"),
          "PROJCS[\"odd\",GEOGCS[\"odd\",DATUM[\"odd\",SPHEROID[\"odd\",6378137,298.257]],"
          "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
          "PROJECTION[\"No_Such_Projection\"],UNIT[\"metre\",1]]");
    DrawingWindow& window = *under_.window;
    window.NewDrawing(DrawingSetup{QStringLiteral("図面"), {1, 5000}, cad::DrawingUnit::Metre});
    QVERIFY(window.AddMaps(
        {QStringLiteral(QUILLANE_SOURCE_DIR "/examples/sample-map/compartments.gpkg")}));
    QVERIFY(under_.failures.isEmpty());
    QVERIFY(!window.AddMaps({under_.File("odd.shp")}));
    QCOMPARE(under_.failures.size(), 1);
    CheckMessage(under_.failures.front(), QStringLiteral("odd.shp"));

    // A GeoJSON naming a system that PROJ does not know is refused naming
    // it, not taken for longitude and latitude.
    under_.failures.clear();
    Write(under_.File("odd.geojson"),
          "{\"type\": \"FeatureCollection\", \"crs\": {\"type\": \"name\", \"properties\": "
          "{\"name\": \"EPSG:999999\"}}, \"features\": [{\"type\": \"Feature\", \"properties\": {}, "
          "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [[-12000, -38000], [-11900, -38000]]}}]}");
    QVERIFY(!window.AddMaps({under_.File("odd.geojson")}));
    QCOMPARE(under_.failures.size(), 1);
    QVERIFY2(under_.failures.front().contains(
                 QStringLiteral("odd.geojson：座標系を図面の座標系に変換できません（EPSG:999999 -> EPSG:6677）")),
             qPrintable(under_.failures.front()));
}

void MapMessagesTest::CheckMessage(const QString& message, const QString& name)
{
    qInfo().noquote() << message;
    QVERIFY2(message.contains(name), qPrintable(message));
    // The library's source files and folders, its build tree, its options.
    static const QRegularExpression insides(QStringLiteral(
        R"(\.(cpp|cc|c|h|hpp)\b|/build/|frmts/|ogr/ogrsf|port/cpl|gcore/|\balg/|config option|CPLE_|\bTIFF[A-Z][a-z])"));
    QVERIFY2(!insides.match(message).hasMatch(), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("予期しないエラー")), qPrintable(message));
}

namespace {
const RegisterWindowTest<MapMessagesTest> registered;
}

#include "MapMessagesTest.moc"
