// Legend lines drawn headless (see LegendPicking.h).
#include "headless/LegendPicking.h"

#include "base/Message.h"

#include <stdexcept>

namespace quillane::headless {

Message AcceptedPointsMessage(std::size_t count)
{
    return count == 1 ? Message(MessageId::OneAcceptedPoint)
                      : Message(MessageId::AcceptedPoints, {std::to_string(count)});
}

// Runs the start-up sequence in the order the window needs it: the drawing exists before Load, the
// options go in after Load, and Start comes last. An exception from `choose` leaves before Start
// is pressed.
void StartTool(HeadlessRun& run, const ToolSettings& settings,
               const std::function<void(tool::F_Main&)>& choose)
{
    run.Host().SetNewDrawingUnits(settings.units);
    run.Host().AddDocument(std::string(tool::F_Main::kNewDrawingName), settings.scaleNumerator,
                           settings.scaleDenominator, settings.units);
    auto& window = run.Window();
    if (!window.Load()) {
        throw std::runtime_error("the tool window closed at start-up");
    }
    if (choose) {
        choose(window);
    }
    // The test is for presence, not value, so curve type 0 is selected like any other, while an
    // unset option leaves the window as it stands after Load.
    if (settings.curveType) {
        window.SelectCurveType(*settings.curveType);
    }
    if (settings.magnification) {
        run.TypeMag(std::to_string(*settings.magnification));
    }
    window.ClickStart();
    if (!run.Tool() || !run.Tool()->Started()) {
        throw std::runtime_error("the tool did not start");
    }
}

// Needs a started tool and an active drawing, since neither pointer is checked here.
void PickLine(HeadlessRun& run, const std::vector<std::array<double, 2>>& points,
              const std::string& source)
{
    auto* tool = run.Tool();
    auto& view = run.Host().ActiveDocument()->View();
    for (const auto& point : points) {
        tool->RaiseLButtonDown(view, point[0], point[1]);
    }
    // A snapping that moves points together can still leave fewer.
    const int accepted = run.Window().PointCount();
    // Thrown before Enter, so a line that is too short never reaches the drawing step.
    if (accepted < 2) {
        throw Failure(Placed(source,
                             Message(MessageId::TooFewFilePoints,
                                     {AcceptedPointsMessage(static_cast<std::size_t>(accepted))})));
    }
    // Key code 13 is Enter, which ends the picking. The outcome is then read from the window's
    // last draw message, and having none means success.
    tool->RaiseKeyDown(view, 13, 0);
    const auto& window = run.Window();
    if (!window.LastDrawMessage()) {
        return;
    }
    // A fault of the definitions names its file and entry; the points file
    // is only the line that was being drawn.
    if (window.LastDrawErrorIsInDefinitions()) {
        throw Failure(Message(MessageId::DrawingTheLineOf, {*window.LastDrawMessage(), source}));
    }
    throw Failure(Placed(source, *window.LastDrawMessage()));
}

} // namespace quillane::headless
