// Small map files for the drawing window's tests.
#include "MapFixtures.h"

#include "base/Cp932.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <stdexcept>

namespace quillane::gui::testing {

namespace {

// Writes small map files for tests: GeoJSON polygons, a DXF drawing and a PNG with or without a
// world file. The GeoJSON and the world file go out as UTF-8 through one shared helper, while the
// DXF is converted to CP932 and so writes its own bytes. Existing files are replaced, and a file
// that can't be opened or a picture that can't be saved throws std::runtime_error.
void WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(text.toUtf8());
}

} // namespace

std::vector<Ring> TwoCompartments(double x0, double y0)
{
    std::vector<Ring> rings;
    for (int i = 0; i < 2; ++i) {
        // The squares share an edge: with x0 = -12000 they span -12000 to -11900 and -11900 to
        // -11800. Each ring repeats its first point at the end, since GeoJSON polygons must be
        // closed.
        const double x = x0 + 100.0 * i;
        rings.push_back({{x, y0},
                         {x + 100, y0},
                         {x + 100, y0 + 100},
                         {x + 50, y0 + 100},
                         {x, y0 + 100},
                         {x, y0}});
    }
    return rings;
}

// Empty `rings` still give a well-formed collection with no features.
void WriteGeoJson(const QString& path, const std::vector<Ring>& rings, const QString& crs)
{
    QString text = QStringLiteral("{\"type\": \"FeatureCollection\",");
    if (!crs.isEmpty()) {
        text += QStringLiteral("\"crs\": {\"type\": \"name\", \"properties\": {\"name\": \"%1\"}},")
                    .arg(crs);
    }
    text += QStringLiteral("\"features\": [");
    for (std::size_t r = 0; r < rings.size(); ++r) {
        QStringList points;
        for (const auto& p : rings[r]) {
            // Fixed notation with six decimals keeps large coordinates from being rounded or
            // written with an exponent.
            points << QStringLiteral("[%1, %2]").arg(p[0], 0, 'f', 6).arg(p[1], 0, 'f', 6);
        }
        text += QStringLiteral("%1{\"type\": \"Feature\", \"properties\": {\"no\": %2}, "
                               "\"geometry\": {\"type\": \"Polygon\", \"coordinates\": [[%3]]}}")
                    .arg(r == 0 ? "" : ",")
                    .arg(r + 1)
                    .arg(points.join(", "));
    }
    text += QStringLiteral("]}");
    WriteText(path, text);
}

void WriteDxf(const QString& path, double x0, double y0)
{
    QStringList codes;
    // A DXF is pairs of lines, a group code and then its value, so both go in together to keep the
    // pairs in step.
    const auto add = [&](int code, const QString& value) {
        codes << QString::number(code) << value;
    };
    const auto number = [](double v) { return QString::number(v, 'f', 6); };
    // As a Japanese CAD writes it: R12, its texts in CP932.
    add(0, "SECTION");
    add(2, "HEADER");
    add(9, "$ACADVER");
    add(1, "AC1009");
    add(9, "$DWGCODEPAGE");
    add(3, "ANSI_932");
    add(0, "ENDSEC");
    add(0, "SECTION");
    add(2, "ENTITIES");
    add(0, "LWPOLYLINE");
    add(8, QStringLiteral("区画"));
    add(62, "1");
    // The vertex count; it must match the points in the loop below.
    add(90, "3");
    add(70, "0");
    for (const auto& [x, y] : {std::pair{x0, y0}, {x0 + 50, y0}, {x0 + 50, y0 + 50}}) {
        add(10, number(x));
        add(20, number(y));
    }
    add(0, "LINE");
    add(8, QStringLiteral("道路"));
    add(10, number(x0));
    add(20, number(y0 - 20));
    add(11, number(x0 + 80));
    add(21, number(y0 - 20));
    add(0, "TEXT");
    add(8, QStringLiteral("区画"));
    add(10, number(x0 + 5));
    add(20, number(y0 + 5));
    add(40, "8");
    add(1, QStringLiteral("1林班"));
    add(0, "ENDSEC");
    add(0, "EOF");
    const auto bytes = Utf8ToCp932((codes.join('\n') + '\n').toStdString());
    QFile file(path);
    // Text that can't be converted throws before the file is opened, so an existing file isn't
    // truncated.
    if (!bytes || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes->data(), static_cast<qint64>(bytes->size()));
}

void WritePlacedPicture(const QString& path, double x0, double y0, bool placed)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    if (!picture.save(path, "PNG")) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    const QFileInfo file(path);
    // Only the last suffix is replaced: photo.png gets photo.pgw.
    const QString world = file.path() + "/" + file.completeBaseName() + ".pgw";
    // With (x0, y0) = (100, 200) the first pixel's centre is (100.5, 219.5), so the picture covers
    // x 100 to 140 and y 200 to 220.
    if (placed) {
        // Pixel sizes, rotations, then the centre of the top left pixel.
        WriteText(world, QStringLiteral("1\n0\n0\n-1\n%1\n%2\n").arg(x0 + 0.5).arg(y0 + 19.5));
    } else {
        // A world file left from an earlier call would still place the picture.
        QFile::remove(world);
    }
}

} // namespace quillane::gui::testing
