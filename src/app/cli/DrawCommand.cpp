// `quillane draw`: one legend line per points file, drawn into a new
// drawing of the built-in host through the tool's own event path.
#include "along/SheetClip.h"
#include "app/cli/AlongReader.h"
#include "app/cli/Commands.h"
#include "app/cli/LegendDrawing.h"
#include "app/cli/LineBatch.h"
#include "app/cli/LineProgress.h"
#include "app/cli/MapUnits.h"
#include "app/cli/OutputOptions.h"
#include "app/cli/ProgramFolder.h"
#include "cad/output/DrawingOutput.h"
#include "cad/stream/DrawingStream.h"
#include "cad/units/DrawingUnits.h"
#include "definitions/clsCombination.h"

#include <algorithm>
#include <map>
#include <iostream>
#include <memory>

namespace quillane::cli {

namespace {

// --along files held open from the start of a run to their reading; a
// run of more opens the others again (file descriptors are few).
constexpr std::size_t kMapsHeldOpen = 64;

// With --clip, a line is drawn only when its legend can reach the sheet:
// when it passes within this much paper of it (a legend's patterns and
// offset lines stand some millimetres off its line).
constexpr double kSheetReachMillimetres = 100.0;

struct DrawArguments {
    std::string definitions;
    std::string kind;
    int kindIndex = -1;
    std::string kindField;
    std::string kindMap;
    std::string side = "inside";
    bool noMerge = false;
    std::string clip;
    std::vector<std::string> points;
    std::vector<std::string> along;
    std::vector<std::string> layers;
    bool anySource = false;
    int curve = -1;
    int mag = -1;
    std::string scale = "1:1";
    std::string units;
    std::string crs;
    std::vector<std::string> outputs;
    unsigned jobs = DefaultJobs();
    OutputArguments output;
    bool swapXY = false;
};

// Fills the subcommand with its options; returns what runs it.
std::function<int()> SetUp(CLI::App& app)
{
    auto args = std::make_shared<DrawArguments>();
    app.add_option("--definitions", args->definitions,
                   "Folder of Pattern.ini, Combination.ini and ZudeVava.ini");
    auto* kind = app.add_option("--kind", args->kind, "The legend kind, by name");
    auto* kindIndex = app.add_option("--kind-index", args->kindIndex,
                                     "The legend kind, by its 0-based list position");
    kind->excludes(kindIndex);
    auto* points = app.add_option("--points", args->points, "A points file: one legend line");
    app.add_flag("--swap-xy", args->swapXY,
                 "The points files are written northing first (X Y of a Japanese plane "
                 "rectangular system, as survey lists give them): each line is read as Y X")
        ->needs(points);
    auto* along = app.add_option("--along", args->along,
                                 "A DXF, GeoJSON, GeoPackage or Shapefile: a legend line "
                                 "along each of its lines and area boundaries");
    auto* kindField =
        app.add_option("--kind-field", args->kindField,
                       "With --along: each feature's legend kind is the value of this attribute "
                       "(a kind's name, or a code of --kind-map); features whose value names "
                       "no kind are passed over")
            ->needs(along)
            ->excludes(kind)
            ->excludes(kindIndex)
            ->excludes(points);
    app.add_option("--kind-map", args->kindMap,
                   "With --kind-field: a CSV file (UTF-8 or CP932) with the header code,kind "
                   "mapping the attribute's values to legend kinds")
        ->needs(kindField);
    app.add_option("--side", args->side,
                   "With --along: inside (default) walks each area so that its legend's offset "
                   "lines run inside it (the patterns stand on the other side), outside the "
                   "other way round, whatever the file's ring order")
        ->needs(along)
        ->check(CLI::IsMember({"inside", "outside"}));
    app.add_flag("--no-merge", args->noMerge,
                 "With --along: draw every ring of every area as it is; without it the touching "
                 "areas of one kind are merged and only their outer boundary is drawn")
        ->needs(along);
    app.add_option("--clip", args->clip,
                   "XMIN,YMIN,XMAX,YMAX in drawing units: write only what falls on this sheet; "
                   "legends follow the whole boundaries and are cut at the sheet's border");
    app.add_option("--layer", args->layers, "With --along: only the lines of this layer")
        ->needs(along);
    app.add_flag("--any-map-source", args->anySource,
                 "With --along: the names may be any source GDAL opens (URLs, /vsi... names, "
                 "data source names, folders), not only plain local files")
        ->needs(along);
    app.add_option("--curve", args->curve,
                   "0 polyline, 1 curve near, 2 curve through (default: the saved setting; "
                   "0 with --along)")
        ->check(CLI::Range(0, 2));
    app.add_option("--mag", args->mag, "Magnification in percent, typed into the window")
        ->check(CLI::Range(1, 1000));
    app.add_option("--scale", args->scale, "The new drawing's scale NUM:DEN (default 1:1)");
    app.add_option("--jobs", args->jobs,
                   "Legend lines drawn at once (default: the cores the process may use); the drawing "
                   "is the same for any number")
        ->check(CLI::Range(1u, 1024u));
    app.add_option("--units", args->units,
                   "The unit of the points' coordinates and the drawing: mm, m, ft (default: "
                   "that of the --along maps' system, else mm)");
    app.add_option("--crs", args->crs,
                   "EPSG:N: draw in this projected system, --along maps transformed into it; "
                   "its unit is the drawing's");
    app.add_option("--out", args->outputs, OutputOptionHelp())->required();
    // --crs is the drawing's own system here (above), which GIS outputs state.
    AddOutputOptions(app, args->output, false);
    return [args, kind, kindIndex]() {
        if (kind->count() == 0 && kindIndex->count() == 0 && args->kindField.empty()) {
            throw UsageError("draw needs --kind NAME, --kind-index N or --kind-field FIELD");
        }
        if (args->points.empty() && args->along.empty()) {
            throw UsageError("draw needs --points FILE or --along FILE");
        }
        const auto files = FindProgramFiles(args->definitions).files;
        CheckDefinitionFiles(files, true);
        std::optional<along::Sheet> sheet;
        if (!args->clip.empty()) {
            sheet = along::ParseSheet(args->clip);
            if (!sheet) {
                throw UsageError("--clip " + args->clip +
                                 ": write XMIN,YMIN,XMAX,YMAX in decimal numbers, each minimum "
                                 "below its maximum");
            }
        }
        // The kinds by an attribute: the table of codes is checked against
        // the list before anything is read or drawn.
        AlongReading reading;
        reading.side = *along::ParseSide(args->side);
        reading.merge = !args->noMerge;
        {
            cad::BuiltinHost host;
            definitions::clsCombination combination(host);
            combination.SetCombinationFilePath(files.combination);
            for (std::int32_t i = 1; i <= combination.Count(); ++i) {
                reading.kindNames.push_back(combination.Item(i));
            }
        }
        std::optional<along::KindRules> kindRules;
        if (!args->kindField.empty()) {
            std::map<std::string, std::string> codes;
            if (!args->kindMap.empty()) {
                try {
                    codes = along::ReadKindMap(args->kindMap, reading.kindNames);
                } catch (const along::AlongUsageError& error) {
                    throw UsageError(error.what());
                }
            }
            kindRules = along::KindRules::FromField(reading.kindNames, std::move(codes));
            reading.field = args->kindField;
            reading.kinds = &*kindRules;
        }
        LegendOptions options;
        if (kind->count() > 0) {
            options.kindName = args->kind;
        } else if (kindIndex->count() > 0) {
            options.kindIndex = args->kindIndex;
        }
        if (args->curve >= 0) {
            options.curveType = args->curve;
        } else if (!args->along.empty()) {
            // The lines of a map are its boundaries as they are: a curve
            // through their vertices would put the legend off the map.
            options.curveType = 0;
        }
        if (args->mag >= 0) {
            options.magnification = args->mag;
        }
        const auto ratio = ParseScale(args->scale);
        options.scaleNumerator = ratio[0];
        options.scaleDenominator = ratio[1];
        std::optional<cad::DrawingUnit> chosenUnits;
        if (!args->units.empty()) {
            chosenUnits = ParseUnits(args->units);
        }
        std::optional<maps::MapCrs> target;
        if (!args->crs.empty()) {
            target = ParseCrsOption(args->crs);
        }

        for (const auto& output : args->outputs) {
            CheckOutputPath(output);
        }
        // No output may take the place of a file the run reads.
        cad::RunInputs inputs;
        inputs.AddDefinitions(files.pattern, files.combination, files.settings);
        for (const auto& path : args->points) {
            inputs.Add(cad::InputRole::Points, path);
        }
        for (const auto& path : args->along) {
            inputs.Add(cad::InputRole::AlongMap, path);
        }
        CheckOutputsAgainstInputs(args->outputs, inputs);
        cad::OutputOptions outputOptions = ParseOutputOptions(args->output, args->outputs);
        // Every points file is read and checked before anything is drawn,
        // so that a bad one leaves the settings as they were.
        std::vector<LineToPick> lines;
        for (const auto& path : args->points) {
            lines.push_back(ReadPointsFile(path, args->swapXY));
            CheckPickable(lines.back());
        }
        // Each map is opened once: its system gives the run its unit before
        // its first line is read, and its lines are then read while they
        // are drawn. Only a map in degrees is read whole first, for its
        // coordinates tell whether the degrees are meant.
        // --along names are plain local files unless the user asks otherwise.
        const maps::MapSource source =
            args->anySource ? maps::MapSource::Any : maps::MapSource::LocalFile;
        std::vector<AlongFile> alongFiles;
        std::vector<MapOfRun> maps;
        for (const auto& path : args->along) {
            alongFiles.emplace_back(path, source, target.value_or(maps::MapCrs{}), reading);
            maps.push_back({path, alongFiles.back().Crs(), {}});
            // A run of very many files holds only the first ones open: the
            // others are opened again when their turn comes.
            if (alongFiles.size() > kMapsHeldOpen) {
                alongFiles.back().Release();
            }
        }
        const bool readWhole = !chosenUnits && !target &&
                               std::any_of(maps.begin(), maps.end(),
                                           [](const MapOfRun& map) { return map.crs.geographic; });
        std::size_t passedOver = 0;
        if (readWhole) {
            maps.clear();
            for (auto& file : alongFiles) {
                auto found = file.ReadWhole(args->layers);
                std::move(found.lines.begin(), found.lines.end(), std::back_inserter(lines));
                passedOver += static_cast<std::size_t>(found.passedOver);
                maps.push_back({file.Path(), std::move(found.crs), found.bounds});
            }
        }
        // The maps' system gives the unit, so that a map in metres gets
        // legends of their paper size.
        const auto unitOfMaps = UnitOfRun(chosenUnits, target, maps);
        for (const auto& note : unitOfMaps.notes) {
            std::cerr << note << '\n';
        }
        // A map without a system gives no unit: at a map's scale its legends
        // would come out a thousand times too small in a metre map.
        if (!chosenUnits && !target) {
            for (const auto& map : maps) {
                // (A map whose system says degrees and whose coordinates
                // are not is taken as one without a system, as noted above.)
                if (map.crs.Empty() || map.crs.geographic) {
                    std::cerr << "warning: " << map.path
                              << ": has no reference system; drawn in millimetres; say --units "
                                 "or --crs\n";
                }
            }
        }
        options.units = unitOfMaps.unit;
        CheckScaleInUnits(options);
        // GIS layers state the drawing's system: the one --crs names, else
        // that of the first --along map that has one. A system in degrees is
        // never the drawing's: a map in degrees is refused, or its
        // coordinates are taken as ones without a system (a GeoJSON file
        // without "crs" says degrees by its standard, whatever it holds).
        if (target) {
            outputOptions.crs = *target;
        } else {
            for (const auto& map : maps) {
                if (!map.crs.Empty() && !map.crs.geographic) {
                    outputOptions.crs = map.crs;
                    break;
                }
            }
        }

        // The lines are drawn in windows of their own and written, in input
        // order, to every output as they come: what is held does not grow
        // with the number of lines.
        const std::string name(tool::F_Main::kNewDrawingName);
        std::vector<std::unique_ptr<cad::DrawingFileStream>> outputs;
        for (const auto& output : args->outputs) {
            outputs.push_back(std::make_unique<cad::DrawingFileStream>(output, name, options.units,
                                                                       outputOptions));
        }
        // With a sheet, a line whose legend cannot reach it is not drawn.
        const double reach =
            kSheetReachMillimetres /
            cad::PaperMillimetresPerUnit({options.scaleNumerator, options.scaleDenominator},
                                         options.units);
        std::size_t offSheet = 0;
        const auto onSheet = [&](const LineToPick& line) {
            if (!sheet) {
                return true;
            }
            maps::MapBounds bounds;
            for (const auto& p : line.points) {
                bounds.Add(maps::MapPoint{p[0], p[1]});
            }
            const bool meets =
                sheet->Meets(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY, reach);
            offSheet += meets ? 0 : 1;
            return meets;
        };
        // The points files' lines, then those of each map as it is read.
        std::size_t drawn = 0;
        const LineProducer produce = [&](LineQueue& queue) {
            for (const auto& line : lines) {
                if (!onSheet(line)) {
                    continue;
                }
                if (!queue.Push(line)) {
                    return;
                }
                ++drawn;
            }
            if (readWhole) {
                return;
            }
            for (auto& file : alongFiles) {
                bool stopped = false;
                const auto count = file.Stream(args->layers, [&](LineToPick&& line) {
                    if (!onSheet(line)) {
                        return true;
                    }
                    stopped = !queue.Push(std::move(line));
                    return !stopped;
                });
                drawn += count.lines;
                passedOver += count.passedOver;
                if (stopped) {
                    return;
                }
            }
        };
        // The drawing's head once the lines that `drawing` tells of are
        // drawn.
        const auto headOfRun = [&](const BatchDrawing& batch) {
            cad::DrawingHead head;
            head.name = name;
            head.numerator = options.scaleNumerator;
            head.denominator = options.scaleDenominator;
            head.unit = options.units;
            head.currentLayer = batch.currentLayer;
            head.namedLayers = batch.namedLayers;
            // The drawing keeps the system its GIS layers state, so that the
            // same layers written from its JSON later state it too.
            head.crs =
                outputOptions.crs.name.empty() ? outputOptions.crs.wkt : outputOptions.crs.name;
            return head;
        };
        const auto drawing = DrawLineStream(
            files, options, produce,
            (readWhole || args->along.empty()) && !sheet
                ? std::optional<std::size_t>(lines.size())
                : std::nullopt,
            args->jobs,
            [&](std::size_t index, std::vector<DrawnPrimitive>& drawn,
                const BatchDrawing& sofar) {
                if (index == 0) {
                    // The head as the first line leaves it: a JSON output
                    // is written once, its head first.
                    const cad::DrawingHead expected = headOfRun(sofar);
                    for (auto& output : outputs) {
                        output->Expect(expected);
                    }
                }
                for (auto& primitive : drawn) {
                    for (std::size_t k = 0; k < outputs.size(); ++k) {
                        outputs[k]->Append(primitive.pieces[k], *primitive.primitive,
                                           primitive.operation);
                    }
                }
            },
            // Each line is cut to the sheet and formatted by the window
            // that drew it.
            [&](std::vector<DrawnPrimitive>& drawn) {
                if (sheet) {
                    cad::BuiltinHost factory;
                    std::vector<DrawnPrimitive> cut;
                    for (auto& primitive : drawn) {
                        if (auto kept = along::CutToSheet(*primitive.primitive, *sheet, factory)) {
                            primitive.primitive = std::move(kept);
                            cut.push_back(std::move(primitive));
                        }
                    }
                    drawn = std::move(cut);
                }
                for (auto& primitive : drawn) {
                    primitive.pieces.resize(outputs.size());
                    for (std::size_t k = 0; k < outputs.size(); ++k) {
                        outputs[k]->Format(*primitive.primitive, primitive.operation,
                                           primitive.pieces[k]);
                    }
                }
            });
        const cad::DrawingHead head = headOfRun(drawing);
        // Those that may refuse the drawing (a PDF on too small a paper)
        // first: a refusal then leaves no output behind.
        for (auto& output : outputs) {
            if (output->MayRefuse()) {
                output->Finish(head);
            }
        }
        for (auto& output : outputs) {
            if (!output->MayRefuse()) {
                output->Finish(head);
            }
        }
        if (kindRules) {
            for (const auto& [value, count] : kindRules->Unmatched()) {
                std::cerr << "warning: --kind-field " << args->kindField << ": "
                          << (value.empty() ? std::string("no value") : "'" + value + "'")
                          << " names no legend kind: " << count
                          << (count == 1 ? " feature" : " features") << " passed over\n";
            }
        }
        if (drawing.shorterThanCopy > 0) {
            std::cerr << "warning: " << drawing.shorterThanCopy
                      << (drawing.shorterThanCopy == 1 ? " line is" : " lines are")
                      << " shorter than one copy of the legend\n";
        }
        if (!args->along.empty()) {
            std::cerr << DrawSummary(drawn, passedOver) << '\n';
        }
        return 0;
    };
}

} // namespace

Command DrawCommand()
{
    return Command{"draw", "Draw one legend line per points file and write the drawing", SetUp};
}

} // namespace quillane::cli
