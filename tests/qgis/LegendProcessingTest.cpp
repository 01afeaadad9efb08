// The Processing algorithms run as processing.run runs them (a context, a
// feedback, QgsProcessingAlgorithm::run), their outputs against what the
// quillane command writes for the same input, kind and scale.
#include "app/qgis/LegendProcessing.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgslinestring.h>
#include <qgsprocessingcontext.h>
#include <qgsprocessingfeedback.h>
#include <qgsproject.h>
#include <qgsrenderer.h>
#include <qgsvectorlayer.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <memory>

namespace quillane::qgis {
namespace {

namespace fs = std::filesystem;

// The same executable is run directly for the expected output and handed to the algorithms under
// test, so a difference between the two outputs comes from how the algorithm passes its parameters
// on.
const QString kQuillane = QStringLiteral(QUILLANE_BINARY_DIR "/quillane");

// A program folder of the test's own with the shipped definitions.
fs::path Definitions(const std::string& name)
{
    // Each test passes a name of its own, which keeps the definitions of one test apart from those
    // of another.
    const fs::path folder = testing::FreshFolder(name);
    testing::CopyDefinitions(fs::path(QUILLANE_SOURCE_DIR) / "data", folder);
    return folder;
}

// Asks the command itself for a kind, so the tests that use it don't depend on the wording of the
// shipped definitions. Splitting an empty output still gives one empty string, so front() is valid
// and the result is then empty.
QString FirstKind(const fs::path& definitions)
{
    QProcess kinds;
    kinds.start(kQuillane, {QStringLiteral("kinds"), QStringLiteral("--definitions"),
                            QString::fromStdString(definitions.string())});
    // -1 waits without a time limit; false here means, for instance, that the program could not be
    // started.
    EXPECT_TRUE(kinds.waitForFinished(-1));
    return QString::fromUtf8(kinds.readAllStandardOutput()).split('\n').front();
}

// Runs the command to its end and takes a nonzero exit code as a failure, with its error output as
// the message. ASSERT_ macros need a void function and leave only this helper: the calling test
// goes on after a failure here.
void Quillane(const QStringList& arguments)
{
    QProcess process;
    process.start(kQuillane, arguments);
    ASSERT_TRUE(process.waitForFinished(-1));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Two boundaries in metres of the plane rectangular zone IX.
void WriteBoundaries(const fs::path& path)
{
    // The stream closes when the function returns, so the file is complete before a command reads
    // it. The crs member is needed because GeoJSON without one is read as longitude and latitude,
    // which coordinates such as -34000 can't be.
    std::ofstream out(path);
    out << R"({"type": "FeatureCollection",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::6677"}},
"features": [
{"type": "Feature", "properties": {"n": 1}, "geometry": {"type": "LineString",
 "coordinates": [[-7000, -34000], [-6800, -33950], [-6650, -33800]]}},
{"type": "Feature", "properties": {"n": 2}, "geometry": {"type": "LineString",
 "coordinates": [[-6600, -34100], [-6400, -34120]]}}
]}
)";
}

// Every layer's features of a GeoPackage as text: attributes and geometry.
QStringList Contents(const fs::path& path)
{
    // Flattens the file to lines that can be compared as a whole: one header per layer, then one
    // line per feature. The comparison depends on order, that of the sublayers in the file and of
    // the features as they are read.
    QStringList contents;
    QgsVectorLayer file(QString::fromStdString(path.string()), QStringLiteral("file"), QStringLiteral("ogr"));
    EXPECT_TRUE(file.isValid()) << path;
    for (const QString& sublayer : file.dataProvider()->subLayers()) {
        // A sublayer is described by one string of parts joined by the separator, with the layer's
        // name as its second part. value(1) gives an empty name instead of failing when that part
        // is missing.
        const QString name = sublayer.split(QgsDataProvider::sublayerSeparator()).value(1);
        QgsVectorLayer layer(QString::fromStdString(path.string()) + "|layername=" + name, name,
                             QStringLiteral("ogr"));
        // The header is written before the features are read, so a layer without features still
        // counts, and a difference in name or coordinate system shows up too.
        contents << QStringLiteral("layer %1 %2").arg(name, layer.crs().authid());
        QgsFeature feature;
        auto features = layer.getFeatures();
        while (features.nextFeature(feature)) {
            QStringList values;
            for (const QVariant& value : feature.attributes()) {
                values << value.toString();
            }
            // Six decimals are a micrometre for coordinates in metres; differences smaller than
            // that are rounded away and don't fail the comparison.
            contents << values.join('|') + ' ' + feature.geometry().asWkt(6);
        }
    }
    return contents;
}

// As processing.run: an instance made from the registered one, run.
QVariantMap RunAlgorithm(const QgsProcessingAlgorithm& prototype, const QVariantMap& parameters,
                         QgsProcessingContext& context)
{
    // create() hands the new instance to the caller, so the unique_ptr has to delete it. It is
    // gone when this function returns; what a test uses afterwards has to come from the results or
    // the context.
    std::unique_ptr<QgsProcessingAlgorithm> algorithm(prototype.create());
    QgsProcessingFeedback feedback;
    bool ok = false;
    // Without further arguments run() catches a QgsProcessingException itself and reports it
    // through ok, so the check of ok below is what makes a failed run visible.
    const QVariantMap results = algorithm->run(parameters, context, &feedback, &ok);
    EXPECT_TRUE(ok);
    return results;
}

// The command's file is the expected result. The algorithm then runs twice with the same values,
// once on the file's path and once on a project layer's id, each time into an output file named
// after the case.
TEST(LegendProcessing, LegendAlongWritesWhatDrawAlongWritesFromAFileOrALayerOfTheProject)
{
    const fs::path definitions = Definitions("qgis_processing_along");
    const fs::path folder = testing::FreshFolder("qgis_processing_along_out");
    WriteBoundaries(folder / "boundaries.geojson");
    const QString kind = FirstKind(definitions);
    ASSERT_FALSE(kind.isEmpty());
    const QString input = QString::fromStdString((folder / "boundaries.geojson").string());
    // These options have to stay in step with the parameter map given to the algorithm below:
    // 1:2500 here is SCALE 2500 there, --curve 2 is CURVE 2 and --mag 150 is MAG 150.
    Quillane({QStringLiteral("draw"), QStringLiteral("--definitions"), QString::fromStdString(definitions.string()),
              QStringLiteral("--along"), input, QStringLiteral("--kind"), kind, QStringLiteral("--scale"),
              QStringLiteral("1:2500"), QStringLiteral("--curve"), QStringLiteral("2"), QStringLiteral("--mag"),
              QStringLiteral("150"), QStringLiteral("--out"),
              QString::fromStdString((folder / "command.gpkg").string())});
    const QStringList expected = Contents(folder / "command.gpkg");
    // Keeps the comparison from passing on two nearly empty files. A single layer with just the
    // two boundaries would give three lines, a header and two features, so the command must have
    // written more than that.
    ASSERT_GT(expected.size(), 3);

    // The same boundaries as a memory layer of the project: exported for
    // the command.
    QgsProject project;
    // A plain pointer because addMapLayer below makes the project the owner, which deletes the
    // layer at the end of the test.
    auto* memory = new QgsVectorLayer(QStringLiteral("LineString?crs=EPSG:6677&field=n:integer"),
                                      QStringLiteral("memory"), QStringLiteral("memory"));
    QgsVectorLayer file(input, QStringLiteral("file"), QStringLiteral("ogr"));
    QgsFeatureList features;
    QgsFeature feature;
    auto read = file.getFeatures();
    while (read.nextFeature(feature)) {
        // The copy is built on the memory layer's own fields, and n is fetched by name, since the
        // fields read from the file need not have the same positions.
        QgsFeature copy(memory->fields());
        copy.setAttribute(0, feature.attribute(QStringLiteral("n")));
        copy.setGeometry(feature.geometry());
        features << copy;
    }
    // Written straight to the provider, so no edit session has to be opened and committed.
    memory->dataProvider()->addFeatures(features);
    project.addMapLayer(memory);

    struct Case {
        const char* name;
        // A path in the first case and a layer id in the second. The id can be resolved only
        // through a project that holds the layer, hence addMapLayer before this and setProject on
        // the context below.
        QVariant input;
    } const cases[] = {{"file", input}, {"layer of the project", memory->id()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LegendAlongAlgorithm algorithm({kQuillane, QString::fromStdString(definitions.string())});
        QgsProcessingContext context;
        context.setProject(&project);
        const QString output = QString::fromStdString((folder / (std::string(c.name) + ".gpkg")).string());
        const QVariantMap results = RunAlgorithm(algorithm,
                                        {{QStringLiteral("INPUT"), c.input},
                                         {QStringLiteral("KIND"), kind},
                                         {QStringLiteral("SCALE"), 2500},
                                         {QStringLiteral("CURVE"), 2},
                                         {QStringLiteral("MAG"), 150},
                                         {QStringLiteral("OUTPUT"), output}},
                                        context);
        EXPECT_EQ(results.value(QStringLiteral("OUTPUT")).toString(), output);
        QStringList written = Contents(output.toStdString());
        // The legend layers name the file their lines came from.
        if (std::string(c.name) != "file") {
            // Only the number of lines is compared here, which covers how many layers and features
            // were written but not their attributes or geometry; the file case compares those.
            EXPECT_EQ(written.size(), expected.size());
            continue;
        }
        EXPECT_EQ(written, expected);
    }
}

// Two touching compartments of one kind and one of another, the kind in an
// attribute as a register's code, in zone IX.
void WriteRegister(const fs::path& path)
{
    // Three squares of 200 m in a row. The first two, both code 1, share the edge at x = -6800;
    // the second and third, codes 1 and 2, share the one at x = -6600. Merging therefore has a
    // pair of equal kind to act on and a pair of different kinds.
    std::ofstream out(path);
    out << R"({"type": "FeatureCollection",
"crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::6677"}},
"features": [
{"type": "Feature", "properties": {"code": 1}, "geometry": {"type": "Polygon",
 "coordinates": [[[-7000, -34000], [-6800, -34000], [-6800, -33800], [-7000, -33800], [-7000, -34000]]]}},
{"type": "Feature", "properties": {"code": 1}, "geometry": {"type": "Polygon",
 "coordinates": [[[-6800, -34000], [-6600, -34000], [-6600, -33800], [-6800, -33800], [-6800, -34000]]]}},
{"type": "Feature", "properties": {"code": 2}, "geometry": {"type": "Polygon",
 "coordinates": [[[-6600, -34000], [-6400, -34000], [-6400, -33800], [-6600, -33800], [-6600, -34000]]]}}
]}
)";
}

// The register's parameters (KIND_FIELD with KIND_MAP, SIDE, MERGE, CLIP)
// reach the command as its options do: the algorithm writes what
// `draw --along --kind-field --kind-map ...` writes, for each row.
TEST(LegendProcessing, TheRegistersParametersAreTheCommandsOptions)
{
    const fs::path definitions = Definitions("qgis_processing_register");
    const fs::path folder = testing::FreshFolder("qgis_processing_register_out");
    WriteRegister(folder / "register.geojson");
    // The unnamed stream is destroyed at the end of this statement, so the table is closed and
    // complete before the command opens it.
    std::ofstream(folder / "kinds.csv") << "code,kind\n1,水源かん養保安林\n2,保健保安林\n";
    const QString input = QString::fromStdString((folder / "register.geojson").string());
    const QString map = QString::fromStdString((folder / "kinds.csv").string());
    // Each row states one request twice, in the command's words and in the algorithm's, and both
    // have to be changed together. The first row gives neither side anything, so it compares their
    // defaults.
    struct Case {
        const char* name;
        QStringList options; // of the command
        // SIDE is the index of a choice, 1 for outside. An extent in Processing is ordered xmin,
        // xmax, ymin, ymax with the coordinate system behind it, while --clip takes xmin, ymin,
        // xmax, ymax. The box of the clipped row, x from -6900 to -6500, cuts the first and third
        // squares in half and covers their full height.
        QVariantMap parameters; // of the algorithm, besides the common ones
    } const cases[] = {
        {"merged inside", {}, {}},
        {"outside, not merged",
         {QStringLiteral("--side"), QStringLiteral("outside"), QStringLiteral("--no-merge")},
         {{QStringLiteral("SIDE"), 1}, {QStringLiteral("MERGE"), false}}},
        {"clipped", {QStringLiteral("--clip"), QStringLiteral("-6900,-34100,-6500,-33700")},
         {{QStringLiteral("CLIP"), QStringLiteral("-6900,-6500,-34100,-33700 [EPSG:6677]")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Short names for the output files. Whatever matches neither comparison becomes "outside",
        // so a further case needs a branch of its own or it would share that case's files.
        const std::string name = std::string(c.name) == "merged inside" ? "merged"
                                 : std::string(c.name) == "clipped"     ? "clipped"
                                                                        : "outside";
        const QString command = QString::fromStdString((folder / (name + "-command.gpkg")).string());
        QStringList arguments{QStringLiteral("draw"), QStringLiteral("--definitions"),
                              QString::fromStdString(definitions.string()), QStringLiteral("--along"),
                              input, QStringLiteral("--kind-field"), QStringLiteral("code"),
                              QStringLiteral("--kind-map"), map, QStringLiteral("--scale"),
                              QStringLiteral("1:2500"), QStringLiteral("--out"), command};
        arguments << c.options;
        Quillane(arguments);
        const QStringList expected = Contents(command.toStdString());
        ASSERT_GT(expected.size(), 3);

        LegendAlongAlgorithm algorithm({kQuillane, QString::fromStdString(definitions.string())});
        QgsProcessingContext context;
        QgsProject project;
        context.setProject(&project);
        const QString output = QString::fromStdString((folder / (name + ".gpkg")).string());
        QVariantMap parameters{{QStringLiteral("INPUT"), input},
                               {QStringLiteral("KIND_FIELD"), QStringLiteral("code")},
                               {QStringLiteral("KIND_MAP"), map},
                               {QStringLiteral("SCALE"), 2500},
                               {QStringLiteral("OUTPUT"), output}};
        for (auto it = c.parameters.begin(); it != c.parameters.end(); ++it) {
            // insert() replaces a value already stored under the key, so a row could also override
            // one of the common parameters.
            parameters.insert(it.key(), it.value());
        }
        RunAlgorithm(algorithm, parameters, context);
        // Complete equality can be asked for in each row, because the command and the algorithm
        // read the same input path and the file name recorded in the layers is the same.
        EXPECT_EQ(Contents(output.toStdString()), expected);
    }
}

// Run from the toolbox, the output goes on the map: with the style the
// command wrote into it, not Processing's single line of a random colour.
TEST(LegendProcessing, TheOutputPutOnTheMapTakesTheStyleTheCommandWroteIntoIt)
{
    const fs::path definitions = Definitions("qgis_processing_style");
    const fs::path folder = testing::FreshFolder("qgis_processing_style_out");
    WriteBoundaries(folder / "boundaries.geojson");
    const QString output = QString::fromStdString((folder / "legend.gpkg").string());
    QgsProject project;
    QgsProcessingContext context;
    context.setProject(&project);
    // Has to come before the run: it marks the output as one to be loaded, and the entry it makes
    // under the output's path is where the post-processor is looked up afterwards.
    context.addLayerToLoadOnCompletion(output, QgsProcessingContext::LayerDetails(QStringLiteral("凡例"), &project));
    RunAlgorithm(LegendAlongAlgorithm({kQuillane, QString::fromStdString(definitions.string())}),
                 {{QStringLiteral("INPUT"), QString::fromStdString((folder / "boundaries.geojson").string())},
                  {QStringLiteral("KIND"), FirstKind(definitions)},
                  {QStringLiteral("OUTPUT"), output}},
                 context);
    // The algorithm that ran has already been destroyed at this point, so the processor must be
    // able to outlive it.
    QgsProcessingLayerPostProcessorInterface* processor =
        context.layerToLoadOnCompletionDetails(output).postProcessor();
    ASSERT_NE(processor, nullptr);
    // As Processing loads an output: without its default style.
    QgsVectorLayer::LayerOptions options;
    // Without this the layer would take the style from the GeoPackage on opening, and the test
    // would pass even if the processor did nothing. The check for singleSymbol below confirms the
    // starting point.
    options.loadDefaultStyle = false;
    QgsVectorLayer layer(output, QStringLiteral("凡例"), QStringLiteral("ogr"), options);
    ASSERT_TRUE(layer.isValid());
    ASSERT_EQ(layer.renderer()->type(), QStringLiteral("singleSymbol"));
    QgsProcessingFeedback feedback;
    processor->postProcessLayer(&layer, context, &feedback);
    // Opened with the default options, which do load the style stored in the file, so this layer
    // shows what the processor should have produced.
    QgsVectorLayer withStyle(output, QStringLiteral("styled"), QStringLiteral("ogr"));
    ASSERT_NE(withStyle.renderer()->type(), QStringLiteral("singleSymbol")) << "the file has its style";
    // The type and the number of legend entries are compared, not the symbols themselves.
    EXPECT_EQ(layer.renderer()->type(), withStyle.renderer()->type());
    EXPECT_EQ(layer.renderer()->legendSymbolItems().size(), withStyle.renderer()->legendSymbolItems().size());
}

// Both refusals must arrive as an exception whose text names the cause: the parameter KIND when no
// kind is given, and the kind itself when the definitions don't have it.
TEST(LegendProcessing, LegendAlongWithoutAKindSaysSoAndACommandFailureIsTheAlgorithms)
{
    const fs::path definitions = Definitions("qgis_processing_refusals");
    const fs::path folder = testing::FreshFolder("qgis_processing_refusals_out");
    WriteBoundaries(folder / "boundaries.geojson");
    const QString input = QString::fromStdString((folder / "boundaries.geojson").string());
    struct Case {
        const char* name;
        QString kind;
        const char* message;
    } const cases[] = {{"no kind", QString(), "KIND"}, {"unknown kind", QStringLiteral("雑木林"), "雑木林"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LegendAlongAlgorithm prototype({kQuillane, QString::fromStdString(definitions.string())});
        // Made here and not through RunAlgorithm, which expects success and leaves run() to catch
        // the exception, so the message could not be examined.
        std::unique_ptr<QgsProcessingAlgorithm> algorithm(prototype.create());
        QgsProcessingContext context;
        QgsProcessingFeedback feedback;
        bool ok = true;
        try {
            // The empty map is the configuration and the final false turns off run()'s own
            // catching, which lets the QgsProcessingException reach the handler below.
            algorithm->run({{QStringLiteral("INPUT"), input},
                           {QStringLiteral("KIND"), c.kind},
                           {QStringLiteral("OUTPUT"), QString::fromStdString((folder / "out.gpkg").string())}},
                          context, &feedback, &ok, {}, false);
            ADD_FAILURE() << "no failure";
        } catch (const QgsProcessingException& failure) {
            EXPECT_NE(failure.what().indexOf(QString::fromUtf8(c.message)), -1) << failure.what().toStdString();
        }
        // A refused run must not leave an output behind. Both cases use this path, so a file left
        // by the first would fail the second as well.
        EXPECT_FALSE(fs::exists(folder / "out.gpkg"));
    }
}

TEST(LegendProcessing, LegendSheetWritesTheCataloguesSheet)
{
    const fs::path definitions = Definitions("qgis_processing_sheet");
    const fs::path folder = testing::FreshFolder("qgis_processing_sheet_out");
    // The expected sheet, with the values the algorithm gets below: 1:2 is SCALE 2 and --mag 120
    // is MAG 120.
    Quillane({QStringLiteral("catalogue"), QStringLiteral("--definitions"),
              QString::fromStdString(definitions.string()), QStringLiteral("--scale"), QStringLiteral("1:2"),
              QStringLiteral("--mag"), QStringLiteral("120"), QStringLiteral("--out"),
              QString::fromStdString((folder / "command.svg").string())});
    LegendSheetAlgorithm algorithm({kQuillane, QString::fromStdString(definitions.string())});
    QgsProcessingContext context;
    const QString output = QString::fromStdString((folder / "sheet.svg").string());
    RunAlgorithm(algorithm,
        {{QStringLiteral("SCALE"), 2}, {QStringLiteral("MAG"), 120}, {QStringLiteral("OUTPUT"), output}},
        context);
    EXPECT_EQ(testing::ReadText(folder / "sheet.svg"), testing::ReadText(folder / "command.svg"));
    // Two empty texts would be equal too, so this makes sure that an SVG was really written.
    EXPECT_NE(testing::ReadText(folder / "sheet.svg").find("<svg"), std::string::npos);
}

} // namespace
} // namespace quillane::qgis
