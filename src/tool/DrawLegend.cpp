// Drawing one legend line from a finished pick: the path, the legend
// sequence, the cuts, the accompanying lines and the stamped patterns, added
// to the drawing as one group.
#include "tool/F_Main.h"
#include "tool/ScaleRatio.h"

#include "base/Message.h"
#include "base/NumberFormat.h"

#include "definitions/DefinitionError.h"
#include "definitions/DefinitionText.h"
#include "definitions/clsCombination.h"
#include "definitions/clsIniEdit.h"
#include "definitions/ProfileText.h"
#include "geometry/DividePath.h"
#include "geometry/OffsetPolyline.h"
#include "geometry/StampPatterns.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace quillane::tool {

namespace {

constexpr std::string_view kLegendLayerName = "保安林凡例";
// What the user can do next: the pick stays, so Enter draws it again.
constexpr std::string_view kFixDefinitions =
    "。定義を直すか別の種類を選んで、Enter で描き直してください";
constexpr std::string_view kFixLine =
    "。別の種類を選ぶか点を選び直して、Enter で描き直してください";

// Style codes of the accompanying lines.
constexpr std::int32_t kCentreLineStyle = 0;
constexpr std::int32_t kOffsetLine1Style = 4;
constexpr std::int32_t kOffsetLine2Style = 0;

} // namespace

void F_Main::DrawLegend(host::HostView& vw)
{
    SetControlsEnabled(false);
    try {
        DrawLegendSteps(vw);
        lastDrawError_.clear();
        lastDrawMessage_.reset();
        lastDrawErrorInDefinitions_ = false;
    } catch (const definitions::DefinitionError& e) {
        DrawFailed(AsMessage(e), true);
    } catch (const std::exception& e) {
        // Nothing reached the drawing and no setting was written: the pick
        // stays, so that the user can choose another kind and finish again.
        DrawFailed(AsMessage(e), false);
    } catch (...) {
        // A host may raise what is no standard exception; the window must
        // come back usable all the same.
        DrawFailed(Message(MessageId::UnknownFailure), false);
    }
    SetControlsEnabled(true);
    MutableControl("cmdStart").enabled = false;
    Changed();
}

void F_Main::DrawFailed(Message reason, bool inDefinitions)
{
    lastDrawError_ = reason.English();
    lastDrawErrorInDefinitions_ = inDefinitions;
    std::string said = reason.Japanese();
    lastDrawMessage_ = std::move(reason);
    // A reason that is a whole sentence already has its full stop.
    if (const std::string_view stop = "。"; said.size() >= stop.size() &&
                                            said.compare(said.size() - stop.size(), stop.size(), stop) == 0) {
        said.resize(said.size() - stop.size());
    }
    rapidTool_->SetPrompt(std::string(kFailedPrompt) + said +
                          std::string(inDefinitions ? kFixDefinitions : kFixLine));
}

namespace {

// The prompt line of a composition nobody watches (the preview).
class SilentPrompt final : public host::PromptSink {
public:
    void SetPrompt(std::string_view) override {}
};

} // namespace

std::int32_t F_Main::LegendLayer(host::HostDocument& document, bool& nameLayer) const
{
    definitions::clsIniEdit settings;
    settings.SetIniFilePath(SettingsPath());
    // Its reads see the file as one, looked at once.
    settings.Hold();
    definitions::CheckEncoding(settings);
    nameLayer = false;
    if (settings.GetInt("Layer", "Change", 1) != 1) {
        return document.CurrentAttributes().CurrentLayer();
    }
    const std::int32_t layer = settings.GetInt("Layer", "Number", 300);
    if (layer < 0) {
        definitions::DefinitionEntry{settings, "Layer", "Number"}.Fail(
            Message(MessageId::LayerSettingNegative, {layer}));
    }
    nameLayer = document.Layers().QueryLayer(layer) == -1;
    return layer;
}

double F_Main::LastCopyLength() const
{
    double length = 0.0;
    if (composedKind_) {
        for (const double width : composedKind_->colWidth) {
            length += width;
        }
    }
    return length;
}

const F_Main::ComposedKind& F_Main::ComposeKind(const LegendRecipe& recipe, double dMag,
                                                double dScale)
{
    // The texts are taken before the files are read: a file edited while
    // it is being read then makes the next line read it again.
    definitions::ProfileText::LoadResult result{};
    auto combinationText = definitions::ProfileText::Shared(files_.combination, result);
    auto patternText = definitions::ProfileText::Shared(files_.pattern, result);
    if (composedKind_ && combinationText && composedKind_->combinationText == combinationText &&
        composedKind_->patternText == patternText && composedKind_->kind == recipe.kind &&
        composedKind_->dMag == dMag && composedKind_->dScale == dScale &&
        composedKind_->layer == recipe.layer) {
        return *composedKind_;
    }
    composedKind_.reset();

    definitions::clsCombination combination(factory_);
    combination.SetCombinationFilePath(files_.combination);
    combination.SetPatternFilePath(files_.pattern);
    combination.SetLayerNumber(recipe.layer);
    combination.SetdMag(dMag);
    combination.SetdScale(dScale);
    if (combination.Count() == 0) {
        definitions::CheckDefinitionFile(files_.combination);
        throw Raised<definitions::DefinitionError>(Message(MessageId::NoKindToDraw));
    }
    if (recipe.kind < 0 || recipe.kind + 1 > combination.Count()) {
        throw Failure(Message(MessageId::NoKindSelected));
    }
    ComposedKind made;
    made.name = combination.Item(recipe.kind + 1);
    combination.GetCombination(made.name, made.colGroup, made.colWidth);
    made.addLine = combination.blnAddLine;
    made.offsetLine1 = combination.blnOffsetLine1;
    made.offsetLine2 = combination.blnOffsetLine2;
    made.combinationText = std::move(combinationText);
    made.patternText = std::move(patternText);
    made.kind = recipe.kind;
    made.dMag = dMag;
    made.dScale = dScale;
    made.layer = recipe.layer;
    composedKind_ = std::move(made);
    return *composedKind_;
}

std::shared_ptr<host::HostGroup> F_Main::ComposeLegend(host::HostDocument& document,
                                                       const host::HostPointList& picks,
                                                       const LegendRecipe& recipe,
                                                       host::PromptSink& progress,
                                                       std::int64_t maxPrimitives)
{
    const std::int32_t numerator = document.Scale().ScaleNumerator();
    const std::int32_t denominator = document.Scale().ScaleDenominator();
    const double dScale = ScaleRatio(numerator, denominator);
    const double dMag = recipe.magnification / 100.0;

    // Picks that the whole line's extent shows to be one point are one,
    // also where the line was too short yet for its clicks to tell.
    const host::HostPointList points = WithoutSamePoints(picks);
    auto legendGroup = factory_.NewGroup();
    auto path = factory_.NewPolyline();
    host::HostPointList cutPoints;

    path->Build(recipe.curveType, points);

    const ComposedKind& kind = ComposeKind(recipe, dMag, dScale);
    legendGroup->SetName(kind.name);
    const auto& colGroup = kind.colGroup;
    const auto& colWidth = kind.colWidth;

    const int offsetLines = (kind.offsetLine1 ? 1 : 0) + (kind.offsetLine2 ? 1 : 0);
    CheckLegendSize(path->CurvePoints(), colGroup, colWidth, (kind.addLine ? 1 : 0) + offsetLines,
                    offsetLines, maxPrimitives);

    // A kind of lines alone has no sequence to walk or stamp. The walk
    // overwrites the vertex before each cut with the cut point, so it works
    // on a copy: the accompanying lines follow the curve as built, which
    // holds every cut point on one of its segments. Through the overwritten
    // copy a curve of few points (two, for a straight pick) would keep only
    // its last piece.
    if (!colWidth.empty()) {
        host::HostPointList walked = path->CurvePoints();
        geometry::DividePath(walked, colWidth, cutPoints, progress);
    }

    auto lineGroup = factory_.NewGroup();
    DrawAccompanyingLines(kind.addLine, kind.offsetLine1, kind.offsetLine2,
                          recipe.curveOption == 0 ? points : path->CurvePoints(), dScale,
                          recipe.magnification, recipe.layer, *lineGroup);

    if (!colGroup.empty()) {
        geometry::StampPatterns(*legendGroup, colGroup, cutPoints);
    }
    if (lineGroup->Count() > 0) {
        legendGroup->Add(lineGroup);
    }
    return legendGroup;
}

F_Main::LegendRecipe F_Main::CurrentRecipe(std::int32_t layer) const
{
    LegendRecipe recipe;
    recipe.kind = listIndex_;
    recipe.curveOption = curveOption_;
    recipe.curveType = GetCurveType();
    recipe.magnification = MagnificationToUse();
    recipe.layer = layer;
    return recipe;
}

void F_Main::DrawLegendSteps(host::HostView& vw)
{
    // The line's drawing looks at the settings and the definitions once.
    const definitions::ProfileText::LookOnce lookOnce;
    definitions::clsIniEdit settings;
    settings.SetIniFilePath(SettingsPath());
    SyncMagnification();
    const auto document = vw.Document();

    // The legend layer. Naming it waits until the legend is complete, so
    // that a failure on the way leaves the drawing as it was.
    bool nameLayer = false;
    const std::int32_t layer = LegendLayer(*document, nameLayer);
    const LegendRecipe recipe = CurrentRecipe(layer);
    auto legendGroup =
        ComposeLegend(*document, *pickedPoints_, recipe, *rapidTool_, kMaxLegendPrimitives);
    // What made the line stays with it, so that it can be drawn again.
    auto source = std::make_shared<host::LegendSource>();
    source->kind = legendGroup->Name();
    source->points = *pickedPoints_;
    source->curve = recipe.curveType;
    source->mag = recipe.magnification;
    source->dir = dirOption_ == 1 ? 1 : 0;
    legendGroup->SetSource(std::move(source));

    if (nameLayer) {
        document->Layers().SetLayerName(layer, std::string(kLegendLayerName), 0);
    }
    auto& primitives = document->Primitives();
    primitives.SetOperationName(window_.caption);
    primitives.Add(legendGroup);

    ResetPicking();
    // The box shows the magnification the legend was drawn at, also when
    // its text could not be used.
    SetMagValue(recipe.magnification);

    // The user's configuration folder may not be there before the first save.
    std::optional<Message> problem;
    if (!MakeSettingsFolder(files_.settings)) {
        problem = Placed(std::filesystem::path(files_.settings).parent_path().string(),
                         Message(MessageId::SettingsFolder, {SystemReason{errno}}));
    }
    const std::string poly = std::to_string(recipe.curveType);
    const std::string mag = std::to_string(recipe.magnification);
    const std::string dir = dirOption_ == 1 ? "1" : "0";
    if (settings.WriteStrings("Main", {{"Poly", poly}, {"Mag", mag}, {"Dir", dir}}) == 0 &&
        !problem) {
        problem = settings.WriteProblem()
                      ? *settings.WriteProblem()
                      : Placed(files_.settings, Message(MessageId::CannotBeWritten));
    }
    // A legend line is drawn whether or not its settings can be kept; the
    // user hears of it once, not with every line.
    if (problem && !settingsNotSavedTold_) {
        settingsNotSavedTold_ = true;
        services_.SettingsNotSaved(*problem);
    }
}

F_Main::LegendPreview F_Main::PreviewLegend(std::int64_t maxPrimitives)
{
    LegendPreview preview;
    if (pointCount_ <= 0 || !pickedPoints_ || !cursor_ || !pickDocument_) {
        return preview;
    }
    // The points Enter would draw through if the cursor's point were picked.
    host::HostPointList points = *pickedPoints_;
    PickExtent extent = pickExtent_;
    extent.Add(*cursor_);
    if (!IsSamePoint(points.Item(points.Count() - 1), *cursor_, extent.Tolerance())) {
        points.Add(cursor_->X(), cursor_->Y());
    }
    if (points.Count() < 2) {
        return preview;
    }
    try {
        bool nameLayer = false;
        const std::int32_t layer = LegendLayer(*pickDocument_, nameLayer);
        SilentPrompt silent;
        preview.legend =
            ComposeLegend(*pickDocument_, points, CurrentRecipe(layer), silent, maxPrimitives);
    } catch (const std::length_error& e) {
        preview.tooLarge = true;
        preview.reason = e.what();
    } catch (const std::exception& e) {
        preview.reason = e.what();
    }
    return preview;
}

void F_Main::CheckLegendSize(const host::HostPointList& curvePoints,
                             const std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                             const std::vector<double>& colWidth, int lines, int offsetLines,
                             std::int64_t maxPrimitives)
{
    const auto limit = static_cast<double>(maxPrimitives);
    const auto shown = [](double count) {
        return FormatNumber(std::floor(std::min(count, 1e300)));
    };
    // A segment per stretch of each line, and one more per bevelled
    // corner of an offset line.
    double primitives = std::max(0, curvePoints.Count() - 1) * static_cast<double>(lines) +
                        std::max(0, curvePoints.Count() - 2) * static_cast<double>(offsetLines);
    if (!colWidth.empty()) {
        // The cut points are held whether or not anything is stamped at
        // them (a sequence of blanks alone), so they count on their own.
        const double cuts = geometry::CutPointBound(curvePoints, colWidth);
        if (!(cuts <= limit)) {
            throw Raised<std::length_error>(
                Message(MessageId::TooManyCuts, {shown(cuts), maxPrimitives}));
        }
        // Whole periods of the sequence, each stamping every group once.
        const double periods = std::ceil(cuts / static_cast<double>(colWidth.size()));
        double perPeriod = 0.0;
        for (const auto& group : colGroup) {
            perPeriod += group ? group->Count() : 0;
        }
        primitives += periods * perPeriod;
    }
    if (!(primitives <= limit)) {
        throw Raised<std::length_error>(
            Message(MessageId::TooManyPrimitives, {shown(primitives), maxPrimitives}));
    }
}

void F_Main::DrawAccompanyingLines(bool addLine, bool offsetLine1, bool offsetLine2,
                                   const host::HostPointList& lineSource, double dScale,
                                   int magnification, std::int32_t layer,
                                   host::HostGroup& lineGroup)
{
    // The point lists first, then every segment of them made at once.
    struct Piece {
        const host::HostPointList* points;
        std::int32_t style;
        host::LegendPart part;
    };
    host::HostPointList offsets[2];
    Piece pieces[3];
    std::size_t pieceCount = 0;
    const auto addOffset = [&](host::HostPointList& offset, double factor, std::int32_t style,
                               host::LegendPart part) {
        const double m = magnification;
        const double distance = (dScale * factor) * m / 100.0;
        geometry::OffsetPolyline(distance, false, lineSource, offset);
        pieces[pieceCount++] = {&offset, style, part};
    };

    if (addLine) {
        pieces[pieceCount++] = {&lineSource, kCentreLineStyle, host::LegendPart::CentreLine};
    }
    if (offsetLine1) {
        addOffset(offsets[0], 0.8, kOffsetLine1Style, host::LegendPart::OffsetLine1);
    }
    if (offsetLine2) {
        addOffset(offsets[1], 0.4, kOffsetLine2Style, host::LegendPart::OffsetLine2);
    }

    std::size_t segments = 0;
    for (std::size_t i = 0; i < pieceCount; ++i) {
        segments += static_cast<std::size_t>(std::max(0, pieces[i].points->Count() - 1));
    }
    auto lines = factory_.NewLines(segments);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pieceCount; ++i) {
        const host::HostPointList& points = *pieces[i].points;
        for (std::int32_t k = 1; k < points.Count(); ++k) {
            auto& line = lines[next++];
            line->StartPoint().SetX(points.Item(k - 1).X());
            line->StartPoint().SetY(points.Item(k - 1).Y());
            line->EndPoint().SetX(points.Item(k).X());
            line->EndPoint().SetY(points.Item(k).Y());
            line->SetLayer(layer);
            line->SetStyle1(1);
            line->SetStyle2(pieces[i].style);
            line->SetPart(pieces[i].part);
            lineGroup.Add(std::move(line));
        }
    }
}

} // namespace quillane::tool
