/*
 * Checks, makes, styles and fills the line layer that legend lines are written to. The layer is
 * either one the user chose, tested by CheckLegendLayer, or the one MakeLegendLayer opens or
 * creates in a GeoPackage beside the project; AddLegendFeatures then writes one legend line into
 * it under a single number. The table cad::kLegendFields drives both the columns (FieldOf) and the
 * values put in them (ValueOf), which are matched by name. StyleLegendLayer records in the layer
 * itself the scale its style was made for, and reads that record to decide whether to style it
 * again. Refusals leave as host::HostError through Fail, with a sentence ready for the user.
 */
#include "app/qgis/LegendLayer.h"
#include "base/Message.h"

#include "app/qgis/LegendFallback.h"
#include "app/qgis/LegendRule.h"
#include "cad/legend/LegendLayerStyle.h"
#include "host/HostGeometry.h"

#include <qgsfeature.h>
#include <qgsfields.h>
#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgsproject.h>
#include <qgsproviderregistry.h>
#include <qgsrenderer.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include <QDomDocument>
#include <QFileInfo>
#include <QVariant>

#include <cmath>
#include <memory>

namespace quillane::qgis {

namespace {

// Does not return, so code after a failed test may rely on the tested condition. The finished
// sentence is wrapped whole in a HostSentence message.
[[noreturn]] void Fail(const QString& message)
{
    throw Raised<host::HostError>(Message(MessageId::HostSentence, {message.toStdString()}));
}

QString Name(const QgsVectorLayer& layer)
{
    return layer.name();
}

// The name is passed with its length, so it need not end in a null character. Text leaves the
// switch for the common return, which also serves a type without a case of its own.
QgsField FieldOf(const cad::LegendField& field)
{
    const QString name = QString::fromUtf8(field.name.data(), static_cast<int>(field.name.size()));
    switch (field.type) {
    case cad::LegendFieldType::Integer:
        return QgsField(name, QVariant::Int, QStringLiteral("integer"));
    case cad::LegendFieldType::Real:
        return QgsField(name, QVariant::Double, QStringLiteral("double"));
    case cad::LegendFieldType::Text:
        break;
    }
    return QgsField(name, QVariant::String, QStringLiteral("string"));
}

QgsFields LegendFields()
{
    QgsFields fields;
    for (const cad::LegendField& field : cad::kLegendFields) {
        fields.append(FieldOf(field));
    }
    return fields;
}

// Picks the value by field name, with a null QVariant for "no value". The limits differ: curve 0
// is stored as 0 and only a negative one becomes null, while a mag of 0 is already null. A name
// that matches no test gets the layer name, so a field added to cad::kLegendFields needs its own
// branch here.
QVariant ValueOf(const cad::LegendFeature& feature, std::string_view field)
{
    const auto text = [](const std::string& s) { return QVariant(QString::fromStdString(s)); };
    if (field == "legend") {
        return feature.legend;
    }
    if (field == "kind") {
        return text(feature.kind);
    }
    if (field == "curve") {
        return feature.curve >= 0 ? QVariant(feature.curve) : QVariant();
    }
    if (field == "mag") {
        return feature.mag > 0 ? QVariant(feature.mag) : QVariant();
    }
    if (field == "source") {
        return feature.source.empty() ? QVariant() : text(feature.source);
    }
    if (field == "part") {
        return text(feature.part);
    }
    if (field == "pattern") {
        return text(feature.pattern);
    }
    if (field == "style1") {
        return feature.style1;
    }
    if (field == "style2") {
        return feature.style2;
    }
    if (field == "layer") {
        return feature.layer;
    }
    return text(feature.layerName);
}

// The layer's record of the style it was given: the paper length of a map
// unit it was made for.
const QString kStyleProperty = QStringLiteral("quillane/legendStyleMillimetresPerUnit");

// Needs a saved project: without a file name there is no folder to build on. InOwnFile and
// MakeLegendLayer test for that before they call this.
QString LegendFilePath(const QgsProject& project)
{
    return QFileInfo(project.fileName()).absolutePath() + '/' + QString::fromUtf8(kLegendLayerName) + ".gpkg";
}

// Whether `layer` lives in the GeoPackage that MakeLegendLayer makes.
bool InOwnFile(const QgsProject& project, const QgsVectorLayer& layer)
{
    if (project.fileName().isEmpty() || layer.providerType() != QStringLiteral("ogr")) {
        return false;
    }
    const QVariantMap parts = QgsProviderRegistry::instance()->decodeUri(layer.providerType(), layer.source());
    const QFileInfo file(parts.value(QStringLiteral("path")).toString());
    // Canonical paths make two spellings of one file equal, such as one through a symbolic link.
    // The canonical path of a missing file is empty, so without exists() two missing files would
    // count as the same.
    return file.exists() && file.canonicalFilePath() == QFileInfo(LegendFilePath(project)).canonicalFilePath();
}

// In the plugin's own GeoPackage (MakeLegendLayer), writes the layer's
// style as the file's default, so that QGIS applies it whenever the file is
// opened.
void SaveDefaultStyle(const QgsProject& project, QgsVectorLayer& layer)
{
    QString error;
    if (InOwnFile(project, layer)) {
        // The style of another scale goes first: saved over, QGIS would ask
        // whether to overwrite it.
        const QString name = QString::fromUtf8(cad::kLegendLinesStyleName);
        QStringList ids;
        QStringList names;
        QStringList descriptions;
        error.clear();
        layer.listStylesInDatabase(ids, names, descriptions, error);
        for (int i = 0; i < ids.size() && i < names.size(); ++i) {
            if (names[i] == name && !layer.deleteStyleFromDatabase(ids[i], error)) {
                Fail(QStringLiteral("凡例レイヤのファイル %1 の表示スタイルを置き換えられません。%2")
                         .arg(LegendFilePath(project), error));
            }
        }
        // Drops text left by the listing or the deletions, so the test below sees just what saving
        // reports.
        error.clear();
        layer.saveStyleToDatabase(name, QString(), true, QString(), error);
        if (!error.isEmpty()) {
            Fail(QStringLiteral("凡例レイヤのファイル %1 に表示スタイルを書けません。%2")
                     .arg(LegendFilePath(project), error));
        }
    }
}

} // namespace

// A recorded scale decides first: the same scale means nothing to do, another one means the style
// is made anew. Without a record, a layer is styled when it has no renderer or still has QGIS's
// single symbol. In a map in metres, a layer styled for 1:2500 holds 0.4; asked for 0.4 again it
// returns false, asked for 1.0 (1:1000) it is restyled.
bool StyleLegendLayer(const QgsProject& project, QgsVectorLayer& layer, double paperMillimetresPerUnit)
{
    bool given = false;
    const double givenFor = layer.customProperty(kStyleProperty).toDouble(&given);
    if (given) {
        // The tolerance is relative, so it works alike for small and large scales: for 0.4 it is
        // 4e-10. A value that differs just by rounding counts as the same scale.
        if (std::abs(givenFor - paperMillimetresPerUnit) <= 1e-9 * paperMillimetresPerUnit) {
            return false;
        }
    } else if (layer.renderer() != nullptr && layer.renderer()->type() != QStringLiteral("singleSymbol")) {
        return false;
    }
    QDomDocument style;
    if (!style.setContent(QString::fromStdString(cad::LegendLinesQml(paperMillimetresPerUnit)))) {
        Fail(QStringLiteral("凡例レイヤ「%1」の表示スタイルを読めません。").arg(Name(layer)));
    }
    QString error;
    // Reads the symbology category alone, so the layer's labels, forms and other settings stay as
    // they are.
    if (!layer.importNamedStyle(style, error, QgsMapLayer::Symbology)) {
        Fail(QStringLiteral("凡例レイヤ「%1」に表示スタイルを設定できません。%2").arg(Name(layer), error));
    }
    // Recorded after the import has succeeded: a refused style leaves the old record, and the next
    // call tries again.
    layer.setCustomProperty(kStyleProperty, paperMillimetresPerUnit);
    SaveDefaultStyle(project, layer);
    layer.emitStyleChanged();
    layer.triggerRepaint();
    return true;
}

// Builds a flat line first and then raises it to the layer's type. For a MultiLineStringZM layer
// it goes from XY to XYZ to XYZM and ends as a multi-line with one part. The points become
// vertices in the order given.
QgsGeometry LineGeometry(const std::vector<host::HostPoint>& points, QgsWkbTypes::Type layerType)
{
    QVector<double> xs;
    QVector<double> ys;
    for (const host::HostPoint& p : points) {
        xs.push_back(p.X());
        ys.push_back(p.Y());
    }
    auto line = std::make_unique<QgsLineString>(xs, ys);
    if (QgsWkbTypes::hasZ(layerType)) {
        line->addZValue(0.0);
    }
    if (QgsWkbTypes::hasM(layerType)) {
        line->addMValue(0.0);
    }
    // The geometry takes ownership of the released line.
    QgsGeometry geometry(line.release());
    if (QgsWkbTypes::isMultiType(layerType)) {
        geometry.convertToMultiType();
    }
    return geometry;
}

// The first test that fails picks the sentence the user reads, so the broader causes come first: a
// layer that cannot be opened is reported as that, not as a layer of the wrong geometry. Nothing
// is changed in the project or the layer.
void CheckLegendLayer(const QgsProject& project, QgsVectorLayer& layer)
{
    if (!project.crs().isValid()) {
        Fail(QStringLiteral("プロジェクトに座標系が設定されていません。"
                            "プロジェクトのプロパティで投影座標系を設定してください。"));
    }
    if (!layer.isValid()) {
        Fail(QStringLiteral("凡例レイヤ「%1」を開けません。").arg(Name(layer)));
    }
    if (layer.geometryType() != QgsWkbTypes::LineGeometry) {
        Fail(QStringLiteral("凡例レイヤ「%1」は線のレイヤではありません。"
                            "線のレイヤを選んでください。")
                 .arg(Name(layer)));
    }
    // Two separate refusals: readOnly() is the layer's state in QGIS, while the capability says
    // whether the data source takes new features. The null test has to stand before the call to
    // capabilities().
    const QgsVectorDataProvider* provider = layer.dataProvider();
    if (layer.readOnly() || provider == nullptr ||
        !(provider->capabilities() & QgsVectorDataProvider::AddFeatures)) {
        Fail(QStringLiteral("凡例レイヤ「%1」は書き込めません (読み取り専用)。").arg(Name(layer)));
    }
    if (layer.crs() != project.crs()) {
        Fail(QStringLiteral("凡例レイヤ「%1」の座標系 (%2) がプロジェクトの座標系 (%3) と異なります。")
                 .arg(Name(layer), layer.crs().authid(), project.crs().authid()));
    }
}

// Tries to open the layer, creates it when that fails, gives it the legend rule if it has none,
// and hands it to the project last. A failure on the way therefore leaves the project's layer list
// as it was.
QgsVectorLayer& MakeLegendLayer(QgsProject& project)
{
    if (!project.crs().isValid()) {
        Fail(QStringLiteral("プロジェクトに座標系が設定されていません。"
                            "プロジェクトのプロパティで投影座標系を設定してください。"));
    }
    const QString projectFile = project.fileName();
    if (projectFile.isEmpty()) {
        Fail(QStringLiteral("プロジェクトがまだ保存されていないので、凡例レイヤを作る場所がありません。"
                            "プロジェクトを保存するか、凡例を描く線のレイヤを選んでください。"));
    }
    const QString layerName = QString::fromUtf8(kLegendLayerName);
    const QString path = LegendFilePath(project);
    const QString source = path + "|layername=" + layerName;

    // Opening doubles as the test for existence: it fails when the file is missing and also when
    // the file has no layer of this name.
    auto opened = std::make_unique<QgsVectorLayer>(source, layerName, QStringLiteral("ogr"));
    if (!opened->isValid()) {
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = QStringLiteral("GPKG");
        options.layerName = layerName;
        options.fileEncoding = QStringLiteral("UTF-8");
        // In a GeoPackage that already exists only this layer is written, so other layers in the
        // file are kept. The whole file is created only when there is none.
        options.actionOnExistingFile = QFileInfo::exists(path)
                                           ? QgsVectorFileWriter::CreateOrOverwriteLayer
                                           : QgsVectorFileWriter::CreateOrOverwriteFile;
        std::unique_ptr<QgsVectorFileWriter> writer(QgsVectorFileWriter::create(
            path, LegendFields(), QgsWkbTypes::LineString, project.crs(), project.transformContext(),
            options));
        if (writer->hasError() != QgsVectorFileWriter::NoError) {
            Fail(QStringLiteral("凡例レイヤのファイル %1 を作れません。%2").arg(path, writer->errorMessage()));
        }
        writer.reset(); // closes the file
        // The object from the first attempt stays invalid, so the new table is opened through a
        // fresh one.
        opened = std::make_unique<QgsVectorLayer>(source, layerName, QStringLiteral("ogr"));
        if (!opened->isValid()) {
            Fail(QStringLiteral("作った凡例レイヤ %1 を開けません。").arg(path));
        }
    }
    // A layer that already has the rule keeps its renderer untouched. Otherwise the renderer, the
    // note and the file's default style are set together, before the project sees the layer.
    if (!HasLegendRule(opened->renderer())) {
        opened->setRenderer(WithLegendRule(nullptr).release());
        NoteLegendStyle(*opened);
        SaveDefaultStyle(project, *opened);
    }
    // The project takes ownership, so the reference is good for as long as the layer stays in the
    // project.
    return *static_cast<QgsVectorLayer*>(project.addMapLayer(opened.release()));
}

// With 7 as the highest number the next is 8. A layer without the field, or one whose highest
// value is null, not a number or below 1, starts at 1.
int NextLegendNumber(QgsVectorLayer& layer)
{
    const int index = layer.fields().indexFromName(QStringLiteral("legend"));
    if (index < 0) {
        return 1;
    }
    const QVariant highest = layer.maximumValue(index);
    bool ok = false;
    const int value = highest.toInt(&ok);
    return ok && value >= 1 ? value + 1 : 1;
}

// Opens an edit session if there is none, then adds missing columns and the features in one
// command. The layer is left in editing afterwards, as nothing here commits: the user can still
// undo the line or save it.
int AddLegendFeatures(QgsVectorLayer& layer, const std::vector<cad::LegendFeature>& features)
{
    const bool wasEditing = layer.isEditable();
    if (!wasEditing && !layer.startEditing()) {
        Fail(QStringLiteral("凡例レイヤ「%1」を編集できません。").arg(Name(layer)));
    }
    layer.beginEditCommand(QString::fromUtf8(kLegendLayerName));
    // The unfinished command is dropped first. The session is rolled back only if it was started
    // here; rolling back the user's own would lose edits made before this call.
    const auto failed = [&](const QString& message) {
        layer.destroyEditCommand();
        if (!wasEditing) {
            layer.rollBack();
        }
        Fail(message);
    };
    for (const cad::LegendField& field : cad::kLegendFields) {
        const QgsField wanted = FieldOf(field);
        // Columns are matched by name alone: one that exists is used as it is, whatever its type.
        if (layer.fields().indexFromName(wanted.name()) < 0 && !layer.addAttribute(wanted)) {
            failed(QStringLiteral("凡例レイヤ「%1」に属性「%2」を加えられません。")
                       .arg(Name(layer), wanted.name()));
        }
    }
    // Read after the columns are added, since the features and the indexes below are built from
    // this list.
    const QgsFields fields = layer.fields();
    // Taken inside the command, from the layer as it is now: a legend line
    // saved meanwhile by another QGIS on the same file is counted.
    const int number = NextLegendNumber(layer);
    const int numberIndex = fields.indexFromName(QStringLiteral("legend"));
    QgsFeatureList list;
    list.reserve(static_cast<int>(features.size()));
    for (const cad::LegendFeature& feature : features) {
        QgsFeature f(fields);
        f.setGeometry(LineGeometry(feature.points, layer.wkbType()));
        for (const cad::LegendField& field : cad::kLegendFields) {
            const int index =
                fields.indexFromName(QString::fromUtf8(field.name.data(), static_cast<int>(field.name.size())));
            f.setAttribute(index, ValueOf(feature, field.name));
        }
        // Replaces the number ValueOf has just set, so the features of one call share one number.
        // If the highest in the layer is 4, three features all get 5, and 5 is returned.
        f.setAttribute(numberIndex, number);
        list.push_back(f);
    }
    if (!layer.addFeatures(list)) {
        failed(QStringLiteral("凡例レイヤ「%1」に凡例を加えられません。").arg(Name(layer)));
    }
    // Closes the command, which makes the new columns and the features one undo step.
    layer.endEditCommand();
    layer.triggerRepaint();
    return number;
}

} // namespace quillane::qgis
