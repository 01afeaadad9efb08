// The QuillaneLegend symbol layer (see LegendSymbolLayer.h).
#include "app/qgis/LegendSymbolLayer.h"

#include "app/qgis/LegendFallback.h"
#include "base/Message.h"

#include "cad/look/LineStyle.h"

#include <qgsapplication.h>
#include <qgsfeature.h>
#include <qgsmessagelog.h>
#include <qgsrendercontext.h>
#include <qgssymbollayerutils.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace quillane::qgis {

namespace {

// Guards `definitions`, which the plugin sets and which composers read when they are first needed,
// possibly from a rendering thread.
std::mutex definitionsMutex;
tool::ProgramFiles definitions;

// Returns a copy, so the caller can work on the files after the lock is gone. A composer made
// earlier does not see files set later.
tool::ProgramFiles Definitions()
{
    std::lock_guard lock(definitionsMutex);
    return definitions;
}

// Legends composed so far, by what they depend on: the kind and options
// and the line relative to its first point, so that panning the map draws
// from the cache. Shared by every copy of the symbol layer (QGIS copies the
// renderer for each paint), bounded in size.
class ComposedLegends {
public:
    using Strokes = std::vector<headless::LegendStroke>;

    // Copies the strokes out under the lock. Paint then turns its copy into painter units in
    // place, which must not reach the cached strokes. On a miss `strokes` is left as it was.
    bool Find(const QByteArray& key, Strokes& strokes)
    {
        QMutexLocker lock(&mutex_);
        const auto found = legends_.constFind(key);
        if (found == legends_.constEnd()) {
            return false;
        }
        strokes = *found;
        return true;
    }

    // No order of use is kept, so a full cache is emptied as a whole. With 20000 legends held, the
    // next one kept leaves a cache of one.
    void Keep(const QByteArray& key, const Strokes& strokes)
    {
        QMutexLocker lock(&mutex_);
        if (legends_.size() >= kMaxLegends) {
            legends_.clear();
        }
        legends_.insert(key, strokes);
    }

    void Clear()
    {
        QMutexLocker lock(&mutex_);
        legends_.clear();
    }

private:
    static constexpr int kMaxLegends = 20000;
    QMutex mutex_;
    QHash<QByteArray, Strokes> legends_;
};

// Made at the first call. The language makes this initialization happen once even when several
// threads arrive together.
ComposedLegends& Cache()
{
    static ComposedLegends cache;
    return cache;
}

// Points are kept to a thousandth of a paper millimetre: finer than any
// output shows.
constexpr double kPointQuantum = 1000.0;

// Shoelace sum, positive for a counterclockwise ring when y grows upwards. The unit square (0,0),
// (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 and gives an area of 1. The modulo joins the last point
// to the first; a repeated closing point adds nothing.
double SignedArea(const std::vector<std::array<double, 2>>& ring)
{
    double area = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        area += a[0] * b[1] - b[0] * a[1];
    }
    return area / 2.0;
}

// Gives the base pen the dashes of the line type that belongs to `style2`. A type without a
// pattern keeps the pen solid.
QPen StrokePen(const QPen& base, std::int32_t style2, double pixelsPerMillimetre)
{
    QPen pen = base;
    const auto& type = cad::LineTypeOfStyle(style2);
    if (type.pattern.empty()) {
        return pen;
    }
    // Qt's dashes are in pen widths.
    const double width = std::max(pen.widthF(), 1.0);
    QVector<qreal> dashes;
    // A length of 2 mm at 4 pixels per millimetre is 8 pixels, or 4 pen widths for a pen 2 pixels
    // wide. The sign of a length is dropped, and a zero length becomes 0.1 so that no entry is
    // zero.
    for (const double length : type.pattern) {
        dashes.push_back(std::max(std::abs(length) * pixelsPerMillimetre / width, 0.1));
    }
    // Qt reads the pattern as pairs of dash and gap. An odd list such as 4, 1, 2 becomes 4, 1, 2,
    // 2.
    if (dashes.size() % 2 != 0) {
        dashes.push_back(dashes.back());
    }
    pen.setDashPattern(dashes);
    return pen;
}

} // namespace

void ForgetComposedLegends()
{
    Cache().Clear();
}

void SetLegendDefinitions(const tool::ProgramFiles& files)
{
    std::lock_guard lock(definitionsMutex);
    definitions = files;
}

// These values stand when the saved properties hold no colour or width, since create() starts from
// this constructor.
LegendSymbolLayer::LegendSymbolLayer()
{
    setColor(QColor(0, 128, 0));
    setWidth(0.18);
}

LegendSymbolLayer::~LegendSymbolLayer() = default;

// Absent or unusable properties fall back instead of failing: a curve of 5 is clamped to 2, and a
// magnification of 0 or of plain text becomes 100. The caller owns the returned layer.
QgsSymbolLayer* LegendSymbolLayer::create(const QVariantMap& properties)
{
    auto* layer = new LegendSymbolLayer();
    layer->kind = properties.value(QStringLiteral("kind")).toString();
    layer->kindField = properties.value(QStringLiteral("kind_field")).toString();
    layer->kindMap = properties.value(QStringLiteral("kind_map")).toString();
    layer->curveType = std::clamp(properties.value(QStringLiteral("curve"), 0).toInt(), 0, 2);
    layer->magnification = properties.value(QStringLiteral("mag"), 100).toInt();
    if (layer->magnification <= 0) {
        layer->magnification = 100;
    }
    // Any value other than "outside" counts as inside, an unknown word included.
    layer->inside = properties.value(QStringLiteral("side"), QStringLiteral("inside")).toString() !=
                    QStringLiteral("outside");
    // A negative scale becomes 0, which means sizes at the map's own scale.
    layer->legendScale = std::max(0.0, properties.value(QStringLiteral("legend_scale"), 0).toDouble());
    layer->curveField = properties.value(QStringLiteral("curve_field")).toString();
    layer->magField = properties.value(QStringLiteral("mag_field")).toString();
    layer->scaleField = properties.value(QStringLiteral("scale_field")).toString();
    if (properties.contains(QStringLiteral("line_color"))) {
        layer->setColor(QgsSymbolLayerUtils::decodeColor(properties.value(QStringLiteral("line_color")).toString()));
    }
    if (properties.contains(QStringLiteral("line_width"))) {
        layer->setWidth(properties.value(QStringLiteral("line_width")).toDouble());
    }
    if (properties.contains(QStringLiteral("line_width_unit"))) {
        layer->setWidthUnit(QgsUnitTypes::decodeRenderUnit(properties.value(QStringLiteral("line_width_unit")).toString()));
    }
    return layer;
}

// Keys and formats must match create(), because clone() copies through this map. A setting missing
// on either side would be lost in saved projects and in each copy made for painting. The 17 digits
// let a double read back unchanged.
QVariantMap LegendSymbolLayer::properties() const
{
    QVariantMap map;
    map.insert(QStringLiteral("kind"), kind);
    map.insert(QStringLiteral("kind_field"), kindField);
    map.insert(QStringLiteral("kind_map"), kindMap);
    map.insert(QStringLiteral("curve"), QString::number(curveType));
    map.insert(QStringLiteral("mag"), QString::number(magnification));
    map.insert(QStringLiteral("side"), inside ? QStringLiteral("inside") : QStringLiteral("outside"));
    map.insert(QStringLiteral("legend_scale"), QString::number(legendScale, 'g', 17));
    map.insert(QStringLiteral("curve_field"), curveField);
    map.insert(QStringLiteral("mag_field"), magField);
    map.insert(QStringLiteral("scale_field"), scaleField);
    map.insert(QStringLiteral("line_color"), QgsSymbolLayerUtils::encodeColor(color()));
    map.insert(QStringLiteral("line_width"), QString::number(width(), 'g', 17));
    map.insert(QStringLiteral("line_width_unit"), QgsUnitTypes::encodeUnit(widthUnit()));
    return map;
}

QString LegendSymbolLayer::layerType() const
{
    return QString::fromLatin1(kLegendSymbolLayerType);
}

// Goes through the property map, then adds what the map does not carry. The composer and the
// results of the last paint are not copied; the copy makes its own composer when it needs one.
QgsSymbolLayer* LegendSymbolLayer::clone() const
{
    auto* layer = static_cast<LegendSymbolLayer*>(create(properties()));
    copyDataDefinedProperties(layer);
    copyPaintEffect(layer);
    // Sharing the table spares each copy from reading the file of codes again.
    layer->kindTable_ = kindTable_;
    return layer;
}

// QGIS fetches only the attributes that are asked for. A field left out here could be missing from
// the feature when FeatureKind and Paint read it.
QSet<QString> LegendSymbolLayer::usedAttributes(const QgsRenderContext& context) const
{
    QSet<QString> used = QgsLineSymbolLayer::usedAttributes(context);
    for (const QString& field : {kindField, curveField, magField, scaleField}) {
        if (!field.isEmpty()) {
            used.insert(field);
        }
    }
    return used;
}

// Nothing is prepared here: the composer and the table of codes are made at first use, so a layer
// that paints from the cache alone may never need a composer.
void LegendSymbolLayer::startRender(QgsSymbolRenderContext&) {}

void LegendSymbolLayer::stopRender(QgsSymbolRenderContext&) {}

void LegendSymbolLayer::renderPolyline(const QPolygonF& points, QgsSymbolRenderContext& context)
{
    Paint(points, context);
}

void LegendSymbolLayer::renderPolygonStroke(const QPolygonF& points, const QVector<QPolygonF>* rings,
                                            QgsSymbolRenderContext& context)
{
    // Painter y grows downwards: a ring's turn there is the opposite of
    // its turn on the map.
    const auto paint = [&](const QPolygonF& ring, bool hole) {
        // Flipping y gives the ring its turn as on the map, which is what SignedArea measures.
        // Only the test uses these points; Paint gets the painter's own.
        std::vector<std::array<double, 2>> mapward;
        for (const QPointF& p : ring) {
            mapward.push_back({p.x(), -p.y()});
        }
        const bool counterClockwise = SignedArea(mapward) > 0.0;
        // With `inside`, the outer ring has to run counterclockwise and a hole clockwise, so that
        // the polygon's area lies on the left of both. "Outside" swaps the two. A ring of zero
        // area counts as clockwise.
        const bool want = inside != hole;
        if (counterClockwise == want) {
            Paint(ring, context);
        } else {
            QPolygonF reversed;
            for (auto p = ring.crbegin(); p != ring.crend(); ++p) {
                reversed << *p;
            }
            Paint(reversed, context);
        }
    };
    paint(points, false);
    if (rings) {
        for (const QPolygonF& ring : *rings) {
            paint(ring, true);
        }
    }
}

// Settles kind and options for the feature, turns the line into paper millimetres relative to its
// first point, takes the strokes from the cache or the composer, and paints them back in painter
// units. When there are no strokes, the plain line is drawn instead.
void LegendSymbolLayer::Paint(const QPolygonF& points, QgsSymbolRenderContext& context)
{
    QgsRenderContext& render = context.renderContext();
    QPainter* painter = render.painter();
    // Cleared before the early return, so results of an earlier line do not linger. It must also
    // come before FeatureKind, which may set lastFailure_ for the test further down.
    lastStrokes_.clear();
    lastFailure_.clear();
    if (!painter || points.size() < 2) {
        return;
    }
    const QString kindName = FeatureKind(context);
    // The feature's own value of a field, where it has a usable one.
    const auto featureNumber = [&](const QString& field, double fallback, double low, double high) {
        // Without a field name or a feature, the layer's own setting holds. The same goes for a
        // value that is no number or lies outside the limits: a curve of 7 gives curveType.
        if (field.isEmpty() || !context.feature()) {
            return fallback;
        }
        bool ok = false;
        const double value = context.feature()->attribute(field).toDouble(&ok);
        return ok && value >= low && value <= high ? value : fallback;
    };
    // Fractions are cut off, so a magnification of 150.7 is used as 150.
    const int curve = static_cast<int>(featureNumber(curveField, curveType, 0, 2));
    const int mag = static_cast<int>(featureNumber(magField, magnification, 1, 1e6));
    const double scaleOfLegend = featureNumber(scaleField, legendScale, 1, 1e9);
    const double pixelsPerMillimetre = render.scaleFactor() > 0 ? render.scaleFactor() : 1.0;
    headless::LegendOptions options;
    options.kind = kindName.toStdString();
    options.curveType = curve;
    options.magnification = mag;
    const double mapScale = render.rendererScale();
    // When either scale is unknown, the options keep their default ratio. A 1:10000 map with a
    // legend scale of 5000 gives 10000 to 5000: one millimetre on this map is 10 m, which is 2 mm
    // at 1:5000.
    if (scaleOfLegend > 0.0 && mapScale > 0.0) {
        // Paper sizes at the legend scale are these paper sizes at the map's.
        options.scaleNumerator = static_cast<std::int32_t>(std::max(1.0, std::round(mapScale)));
        options.scaleDenominator = static_cast<std::int32_t>(std::max(1.0, std::round(scaleOfLegend)));
    }
    // The line in paper millimetres, y upwards as on the map, from its first
    // point.
    const QPointF origin = points.front();
    std::vector<std::array<double, 2>> line;
    // The key must hold everything that Compose depends on; an option added without a place here
    // would bring back a legend composed with another value. Colour and width stay out because
    // they are applied at painting.
    QByteArray key = kindName.toUtf8();
    key += '\n' + QByteArray::number(curve) + ' ' + QByteArray::number(mag) + ' ' +
           QByteArray::number(options.scaleNumerator) + ' ' +
           QByteArray::number(options.scaleDenominator) + '\n';
    for (const QPointF& p : points) {
        // Rounding to whole thousandths lets tiny differences after panning end in the same key. A
        // point 10 pixels right of the origin at 4 pixels per millimetre is 2.5 mm, so qx is 2500.
        const auto qx = static_cast<std::int64_t>(std::llround((p.x() - origin.x()) / pixelsPerMillimetre * kPointQuantum));
        const auto qy = static_cast<std::int64_t>(std::llround(-(p.y() - origin.y()) / pixelsPerMillimetre * kPointQuantum));
        // Drops a point that rounds to the same place as the one before. The comparison can be
        // exact because both sides come from the same division.
        if (!line.empty() && line.back()[0] == qx / kPointQuantum && line.back()[1] == qy / kPointQuantum) {
            continue;
        }
        line.push_back({qx / kPointQuantum, qy / kPointQuantum});
        key.append(reinterpret_cast<const char*>(&qx), sizeof qx);
        key.append(reinterpret_cast<const char*>(&qy), sizeof qy);
    }
    std::vector<headless::LegendStroke> strokes;
    // Composing is skipped for a line that shrank to one point, for a kind that FeatureKind could
    // not settle, and for a legend found in the cache.
    if (line.size() >= 2 && lastFailure_.isEmpty() && !Cache().Find(key, strokes)) {
        try {
            if (!composer_) {
                composer_ = std::make_unique<headless::LegendComposer>(Definitions());
            }
            strokes = composer_->Compose(line, options);
            // Kept only after Compose has succeeded, so a line that failed is tried and logged
            // again at the next paint.
            Cache().Keep(key, strokes);
        } catch (const std::exception& failure) {
            lastFailure_ = QString::fromStdString(JapaneseOf(failure));
            QgsMessageLog::logMessage(lastFailure_, QStringLiteral("Quillane"), Qgis::MessageLevel::Warning);
        }
    }
    // The opacities multiply: a colour at 0.5 in a symbol at 0.5 is painted at 0.25.
    QColor colour = context.selected() ? render.selectionColor() : color();
    colour.setAlphaF(colour.alphaF() * context.opacity());
    QPen pen(colour);
    pen.setWidthF(render.convertToPainterUnits(width(), widthUnit(), widthMapUnitScale()));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    if (strokes.empty()) {
        // A line whose legend cannot be drawn still shows where it runs.
        painter->setPen(pen);
        painter->drawPolyline(points);
        painter->restore();
        return;
    }
    // The strokes are this call's own copy, so the points can be overwritten. With the origin at
    // (100, 200) and 4 pixels per millimetre, the point (2.5, 1) lands at (110, 196), y being
    // turned downwards again.
    for (auto& stroke : strokes) {
        QPolygonF polygon;
        for (auto& point : stroke.points) {
            point = {origin.x() + point[0] * pixelsPerMillimetre, origin.y() - point[1] * pixelsPerMillimetre};
            polygon << QPointF(point[0], point[1]);
        }
        painter->setPen(StrokePen(pen, stroke.style2, pixelsPerMillimetre));
        if (stroke.closed) {
            painter->drawPolygon(polygon);
        } else {
            painter->drawPolyline(polygon);
        }
    }
    painter->restore();
    // Stored after the conversion above, so these strokes are in painter units, unlike the cached
    // ones.
    lastStrokes_ = std::move(strokes);
}

// A feature's own value goes before the layer's kind; a null or blank value falls back to it.
// Without a table the value is itself the kind's name, otherwise it is a code to look up.
QString LegendSymbolLayer::FeatureKind(QgsSymbolRenderContext& context)
{
    if (kindField.isEmpty() || !context.feature()) {
        return kind;
    }
    const QVariant value = context.feature()->attribute(kindField);
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        return kind;
    }
    if (kindMap.isEmpty()) {
        return value.toString();
    }
    try {
        // The path is compared because kindMap can be changed from outside; a table read from
        // another path is replaced.
        if (!kindTable_ || kindTable_->Path() != kindMap) {
            if (!composer_) {
                composer_ = std::make_unique<headless::LegendComposer>(Definitions());
            }
            // Assigned only once the table has been built, so a table that cannot be read is tried
            // again at the next feature.
            kindTable_ = std::make_shared<LegendKindMap>(kindMap, composer_->Kinds());
        }
    } catch (const std::exception& failure) {
        lastFailure_ = QString::fromStdString(JapaneseOf(failure));
        QgsMessageLog::logMessage(lastFailure_, QStringLiteral("Quillane"), Qgis::MessageLevel::Warning);
        return {};
    }
    auto found = kindTable_->Kind(value.toString(), kindField);
    if (found.kind.isEmpty()) {
        lastFailure_ = found.failure;
        // The failure is stored for each feature, but the log gets it only when the table marks it
        // as the first.
        if (found.first) {
            QgsMessageLog::logMessage(lastFailure_, QStringLiteral("Quillane"), Qgis::MessageLevel::Warning);
        }
    }
    return found.kind;
}

LegendSymbolLayerMetadata::LegendSymbolLayerMetadata()
    : QgsSymbolLayerAbstractMetadata(QString::fromLatin1(kLegendSymbolLayerType),
                                     QStringLiteral("保安林凡例 (Quillane)"), Qgis::SymbolType::Line)
{
}

QgsSymbolLayer* LegendSymbolLayerMetadata::createSymbolLayer(const QVariantMap& properties)
{
    return LegendSymbolLayer::create(properties);
}

namespace {
// Set only while the metadata made here is in the registry, which owns the object. It tells the
// unregistering code whether there is something of its own to remove.
LegendSymbolLayerMetadata* registered = nullptr;
}

void RegisterLegendSymbolLayer()
{
    auto* registry = QgsApplication::symbolLayerRegistry();
    // If the type is already there from elsewhere, `registered` stays null and the entry is left
    // alone later as well.
    if (!registered && !registry->symbolLayerMetadata(QString::fromLatin1(kLegendSymbolLayerType))) {
        registered = new LegendSymbolLayerMetadata();
        // A registry that refuses the metadata does not take ownership, so it is deleted here.
        if (!registry->addSymbolLayerType(registered)) {
            delete registered;
            registered = nullptr;
        }
    }
    // The legend styles' plain lines give way to the legend.
    SetLegendDrawn(registry->symbolLayerMetadata(QString::fromLatin1(kLegendSymbolLayerType)) != nullptr);
}

void UnregisterLegendSymbolLayer()
{
    // When the type was not added from here, neither the registry nor the drawn flag is touched.
    if (registered) {
        // The registry deletes what it removes.
        QgsApplication::symbolLayerRegistry()->removeSymbolLayerType(registered);
        registered = nullptr;
        // A project opened now has its legends as the plain lines.
        SetLegendDrawn(false);
    }
}

} // namespace quillane::qgis
