// The Processing algorithms over the quillane command (see LegendProcessing.h).
#include "app/qgis/LegendProcessing.h"

#include <qgsprocessingcontext.h>
#include <qgsprocessingfeedback.h>
#include <qgsprocessingparameters.h>
#include <qgsmaplayer.h>

#include <QFileInfo>
#include <QProcess>

namespace quillane::qgis {

namespace {

// Runs the command; its one line of failure becomes the algorithm's.
void RunCommand(const LegendCommand& command, QStringList arguments, QgsProcessingFeedback* feedback)
{
    // The argument list is taken by value, so this goes into the child's copy alone. The caller's
    // list still ends with the output path, which LegendAlongAlgorithm::processAlgorithm depends
    // on. An empty folder adds nothing, and the command then draws with its own definitions.
    if (!command.definitions.isEmpty()) {
        arguments << QStringLiteral("--definitions") << command.definitions;
    }
    // Feedback may be null, so each use of it is guarded. The joined string is for the log alone:
    // it has no quoting, while the process gets the arguments as a list, so a path with spaces
    // still arrives as one argument.
    if (feedback) {
        feedback->pushCommandInfo(command.program + ' ' + arguments.join(' '));
    }
    QProcess process;
    process.start(command.program, arguments);
    // With -1 there is no time limit on the start; false means the program could not be launched,
    // and errorString() says why.
    if (!process.waitForStarted(-1)) {
        throw QgsProcessingException(
            QStringLiteral("%1 を起動できません: %2").arg(command.program, process.errorString()));
    }
    // Waits in slices of 100 ms so that a cancel is noticed soon after it is asked for. QProcess
    // also reads the child's pipes during the wait, so a long output does not block the child.
    while (!process.waitForFinished(100)) {
        if (feedback && feedback->isCanceled()) {
            process.kill();
            // kill() merely asks for the end; this waits until the child is gone, so that it is no
            // longer writing the output when the algorithm reports the cancel.
            process.waitForFinished(-1);
            throw QgsProcessingException(QStringLiteral("取り消しました。"));
        }
    }
    // Read after the end of the process, when its error text is complete. Trimming turns output of
    // nothing but line breaks into an empty string, which both tests below rely on.
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // The exit code means something after a normal exit alone, so a crash is tested for
    // separately.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw QgsProcessingException(errors.isEmpty()
                                         ? QStringLiteral("%1 が終了コード %2 で終わりました。")
                                               .arg(command.program)
                                               .arg(process.exitCode())
                                         : errors);
    }
    // Text on the error stream of a run that succeeded does not fail the algorithm; it is shown as
    // a warning.
    if (feedback && !errors.isEmpty()) {
        feedback->pushWarning(errors);
    }
}

// The form both algorithms pass to --scale: 5000 gives "1:5000".
QString ScaleText(int denominator)
{
    return QStringLiteral("1:%1").arg(denominator);
}

// The output put on the map after a run takes the style the command wrote
// into it as its default (Processing loads its outputs without their
// default styles, so they showed as one line of a random colour).
class DefaultStyleOfOutput final : public QgsProcessingLayerPostProcessorInterface {
public:
    void postProcessLayer(QgsMapLayer* layer, QgsProcessingContext&, QgsProcessingFeedback* feedback) override
    {
        if (layer == nullptr) {
            return;
        }
        bool loaded = false;
        // The flag comes back by reference and tells whether a style was applied. If not, the text
        // is logged as information and the layer stays on the map, since the features themselves
        // were written.
        const QString message = layer->loadDefaultStyle(loaded);
        if (!loaded && feedback) {
            feedback->pushInfo(message);
        }
        layer->triggerRepaint();
    }
};

} // namespace

QString LegendAlongAlgorithm::shortHelpString() const
{
    return QStringLiteral(
        "入力レイヤの線とポリゴンの境界に沿って保安林凡例を描き、凡例の地物を書き出します "
        "(quillane draw --along と同じ出力)。凡例の種類は KIND (種類の名前) か、KIND_FIELD "
        "(種類の名前かコードを持つ属性、コードは KIND_MAP の CSV で名前に) で決めます。");
}

// The parameter names and the order of the enum options are a contract with Arguments, which reads
// them back by name and by index. Saved models and scripts use the same names.
void LegendAlongAlgorithm::initAlgorithm(const QVariantMap&)
{
    addParameter(new QgsProcessingParameterFeatureSource(
        QStringLiteral("INPUT"), QStringLiteral("入力レイヤ"),
        QList<int>{QgsProcessing::TypeVectorLine, QgsProcessing::TypeVectorPolygon}));
    // KIND and KIND_FIELD are both optional here because either one is enough; a parameter cannot
    // state that rule itself, so Arguments checks it.
    addParameter(new QgsProcessingParameterString(QStringLiteral("KIND"), QStringLiteral("凡例の種類"),
                                                  QVariant(), false, true));
    // Its choices come from the fields of the layer chosen in INPUT, named here as its parent.
    addParameter(new QgsProcessingParameterField(QStringLiteral("KIND_FIELD"), QStringLiteral("種類の属性"),
                                                 QVariant(), QStringLiteral("INPUT"),
                                                 QgsProcessingParameterField::Any, false, true));
    addParameter(new QgsProcessingParameterFile(QStringLiteral("KIND_MAP"), QStringLiteral("種類の対応表 (CSV)"),
                                                QgsProcessingParameterFile::File, QStringLiteral("csv"),
                                                QVariant(), true));
    auto* scale = new QgsProcessingParameterNumber(QStringLiteral("SCALE"), QStringLiteral("凡例の縮尺 1 :"),
                                                   QgsProcessingParameterNumber::Integer, 5000, false, 1,
                                                   10'000'000);
    addParameter(scale);
    // The index of the choice is handed to --curve as a number, 0 to 2, so reordering these
    // entries would change what is drawn.
    addParameter(new QgsProcessingParameterEnum(
        QStringLiteral("CURVE"), QStringLiteral("線の種類"),
        QStringList{QStringLiteral("折れ線"), QStringLiteral("曲線 (点の近く)"), QStringLiteral("曲線 (点を通る)")},
        false, 0));
    addParameter(new QgsProcessingParameterNumber(QStringLiteral("MAG"), QStringLiteral("倍率 (%)"),
                                                  QgsProcessingParameterNumber::Integer, 100, false, 1, 1000));
    // Arguments compares the index, not the text: 1 is outside, and the default 0 adds no option.
    addParameter(new QgsProcessingParameterEnum(QStringLiteral("SIDE"), QStringLiteral("ポリゴンの凡例の向き"),
                                                QStringList{QStringLiteral("inside"), QStringLiteral("outside")},
                                                false, 0));
    addParameter(new QgsProcessingParameterBoolean(QStringLiteral("MERGE"),
                                                   QStringLiteral("同じ種類の隣り合うポリゴンをまとめる"), true));
    addParameter(new QgsProcessingParameterExtent(QStringLiteral("CLIP"), QStringLiteral("切り取る範囲"),
                                                  QVariant(), true));
    auto* output = new QgsProcessingParameterVectorDestination(QStringLiteral("OUTPUT"), QStringLiteral("凡例"),
                                                               QgsProcessing::TypeVectorLine);
    // The output is written by another process, which cannot fill a memory layer inside QGIS, so a
    // destination that is a file is required.
    output->setSupportsNonFileBasedOutput(false);
    addParameter(output);
}

QStringList LegendAlongAlgorithm::Arguments(const QVariantMap& parameters, QgsProcessingContext& context,
                                            QgsProcessingFeedback* feedback)
{
    QString layerName;
    // The command reads files, not QGIS layers. A source already in one of these formats is passed
    // by its own path where possible; otherwise QGIS exports it to a temporary gpkg first. The
    // layer name is set when the file is a container that can hold several layers.
    const QString input = parameterAsCompatibleSourceLayerPathAndLayerName(
        parameters, QStringLiteral("INPUT"), context, {QStringLiteral("gpkg"), QStringLiteral("shp"),
                                                       QStringLiteral("geojson")},
        QStringLiteral("gpkg"), feedback, &layerName);
    if (input.isEmpty()) {
        throw QgsProcessingException(invalidSourceError(parameters, QStringLiteral("INPUT")));
    }
    QStringList arguments{QStringLiteral("draw"), QStringLiteral("--along"), input};
    if (!layerName.isEmpty()) {
        arguments << QStringLiteral("--layer") << layerName;
    }
    const QString kind = parameterAsString(parameters, QStringLiteral("KIND"), context);
    const QString kindField = parameterAsString(parameters, QStringLiteral("KIND_FIELD"), context);
    // Stops before the process is started when neither way of choosing the kind is given. Both may
    // be given, and both are then passed on.
    if (kind.isEmpty() && kindField.isEmpty()) {
        throw QgsProcessingException(QStringLiteral("凡例の種類 (KIND) か種類の属性 (KIND_FIELD) を指定してください。"));
    }
    if (!kind.isEmpty()) {
        arguments << QStringLiteral("--kind") << kind;
    }
    // The options of the register's batch, given only when they differ from
    // the command's defaults.
    if (!kindField.isEmpty()) {
        arguments << QStringLiteral("--kind-field") << kindField;
        // The table translates the values of the kind field, so it is read in this branch alone;
        // KIND_MAP without KIND_FIELD has no effect.
        const QString kindMap = parameterAsFile(parameters, QStringLiteral("KIND_MAP"), context);
        if (!kindMap.isEmpty()) {
            arguments << QStringLiteral("--kind-map") << kindMap;
        }
    }
    if (parameterAsEnum(parameters, QStringLiteral("SIDE"), context) == 1) {
        arguments << QStringLiteral("--side") << QStringLiteral("outside");
    }
    if (!parameterAsBoolean(parameters, QStringLiteral("MERGE"), context)) {
        arguments << QStringLiteral("--no-merge");
    }
    const QgsCoordinateReferenceSystem crs =
        parameterAsSource(parameters, QStringLiteral("INPUT"), context)->sourceCrs();
    if (parameters.value(QStringLiteral("CLIP")).isValid() &&
        !parameters.value(QStringLiteral("CLIP")).toString().isEmpty()) {
        // The extent is converted to the input layer's coordinate system, so that the four numbers
        // are in the units of its geometry. They go out as xmin, ymin, xmax, ymax with 17
        // significant digits, enough for a double to be read back unchanged.
        const QgsRectangle clip = parameterAsExtent(parameters, QStringLiteral("CLIP"), context, crs);
        arguments << QStringLiteral("--clip")
                  << QStringLiteral("%1,%2,%3,%4")
                         .arg(clip.xMinimum(), 0, 'g', 17)
                         .arg(clip.yMinimum(), 0, 'g', 17)
                         .arg(clip.xMaximum(), 0, 'g', 17)
                         .arg(clip.yMaximum(), 0, 'g', 17);
    }
    // These three are passed on every run, defaults or not: 5000, the first curve and 100 give
    // --scale 1:5000 --curve 0 --mag 100.
    arguments << QStringLiteral("--scale")
              << ScaleText(parameterAsInt(parameters, QStringLiteral("SCALE"), context))
              << QStringLiteral("--curve")
              << QString::number(parameterAsEnum(parameters, QStringLiteral("CURVE"), context))
              << QStringLiteral("--mag")
              << QString::number(parameterAsInt(parameters, QStringLiteral("MAG"), context));
    // A system without an EPSG code, such as a custom one, is left out rather than passed under an
    // id of another authority.
    if (crs.authid().startsWith(QStringLiteral("EPSG:"))) {
        arguments << QStringLiteral("--crs") << crs.authid();
    }
    // The output path must stay the last argument: processAlgorithm takes it with back(). New
    // options belong above this line.
    arguments << QStringLiteral("--out") << parameterAsOutputLayer(parameters, QStringLiteral("OUTPUT"), context);
    return arguments;
}

QVariantMap LegendAlongAlgorithm::processAlgorithm(const QVariantMap& parameters, QgsProcessingContext& context,
                                                   QgsProcessingFeedback* feedback)
{
    const QStringList arguments = Arguments(parameters, context, feedback);
    RunCommand(command_, arguments, feedback);
    // True when the caller asked for the result to be added to the project; a run that just writes
    // the file has no layer to style.
    if (context.willLoadLayerOnCompletion(arguments.back())) {
        context.layerToLoadOnCompletionDetails(arguments.back()).setPostProcessor(new DefaultStyleOfOutput()); // owned by the context
    }
    return {{QStringLiteral("OUTPUT"), arguments.back()}};
}

QString LegendSheetAlgorithm::shortHelpString() const
{
    return QStringLiteral("すべての凡例の種類の名前と見本を並べた凡例表を書き出します (quillane catalogue と同じ出力)。");
}

void LegendSheetAlgorithm::initAlgorithm(const QVariantMap&)
{
    // Unlike the lines along features, the sheet starts at 1:1; the upper limit is the same.
    addParameter(new QgsProcessingParameterNumber(QStringLiteral("SCALE"), QStringLiteral("縮尺 1 :"),
                                                  QgsProcessingParameterNumber::Integer, 1, false, 1, 10'000'000));
    addParameter(new QgsProcessingParameterNumber(QStringLiteral("MAG"), QStringLiteral("倍率 (%)"),
                                                  QgsProcessingParameterNumber::Integer, 100, false, 1, 1000));
    addParameter(new QgsProcessingParameterFileDestination(
        QStringLiteral("OUTPUT"), QStringLiteral("凡例表"),
        QStringLiteral("PDF (*.pdf);;SVG (*.svg);;DXF (*.dxf);;JSON (*.json);;GeoPackage (*.gpkg)")));
}

QVariantMap LegendSheetAlgorithm::processAlgorithm(const QVariantMap& parameters, QgsProcessingContext& context,
                                                   QgsProcessingFeedback* feedback)
{
    // Resolved once and kept, so that the path given to the command and the path returned as the
    // result are the same.
    const QString output = parameterAsFileOutput(parameters, QStringLiteral("OUTPUT"), context);
    RunCommand(command_,
               {QStringLiteral("catalogue"), QStringLiteral("--scale"),
                ScaleText(parameterAsInt(parameters, QStringLiteral("SCALE"), context)), QStringLiteral("--mag"),
                QString::number(parameterAsInt(parameters, QStringLiteral("MAG"), context)),
                QStringLiteral("--out"), output},
               feedback);
    return {{QStringLiteral("OUTPUT"), output}};
}

QStringList LegendProvider::supportedOutputVectorLayerExtensions() const
{
    // The same three formats that LegendAlongAlgorithm accepts as input without conversion.
    return {QStringLiteral("gpkg"), QStringLiteral("shp"), QStringLiteral("geojson")};
}

// The flag for geometry is ignored: gpkg holds tables without geometry as well.
QString LegendProvider::defaultVectorFileExtension(bool) const
{
    return QStringLiteral("gpkg");
}

void LegendProvider::loadAlgorithms()
{
    // The provider takes ownership of each algorithm. Each holds its own copy of the command,
    // which createInstance passes on to the instance made for a run.
    addAlgorithm(new LegendAlongAlgorithm(command_));
    addAlgorithm(new LegendSheetAlgorithm(command_));
}

} // namespace quillane::qgis
