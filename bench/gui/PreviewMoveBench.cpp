// One mouse move of a pick in the desktop program with the live legend
// preview, measured whole: the move handed to the tool, the rubber band and
// the preview made, and the canvas painted (offscreen). A pick of 1,000
// points at 1:500 with the densest shipped kind; a move should take no
// more than a frame (16 ms).
#include "BenchSupport.h"
#include "GuiBench.h"
#include "app/gui/GuiSession.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

using namespace quillane;

constexpr const char* kDensestKind = "保健保安林";

void BM_PreviewMoveAndPaint(benchmark::State& state)
{
    const auto curveType = static_cast<int>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    QApplication::setQuitOnLastWindowClosed(false);
    const bench::ProgramFolder folder("preview-move");
    gui::GuiOptions options;
    options.files = tool::ProgramFiles::InFolder(folder.Folder());
    options.lockPath = QString::fromStdString(folder.File("instance.lock"));
    gui::GuiSession session(options);
    session.Drawing().SetFailureReport([](const QString&) {});
    session.Drawing().SetSaveQuestion([](const QString&) { return QMessageBox::Discard; });
    if (!session.Open()) {
        state.SkipWithError("the desktop program did not open");
        return;
    }
    tool::F_Main& model = session.Tool().Model();
    const auto& entries = model.CombinationEntries();
    const auto kind = std::find(entries.begin(), entries.end(), kDensestKind);
    if (kind == entries.end()) {
        state.SkipWithError("the densest kind is not in the shipped library");
        return;
    }
    model.SelectCombination(static_cast<int>(kind - entries.begin()));
    model.SelectCurveType(curveType);
    session.Host().AddDocument("図面", 1, 500);
    model.ClickStart();
    gui::DrawingWindow& drawing = session.Drawing();
    drawing.resize(1280, 800);
    gui::DrawingCanvas& canvas = *drawing.CurrentCanvas();
    auto& view = session.Host().ActiveDocument()->View();
    auto& tool = *session.Host().Tool();
    // The drawing benchmarks' boundary.
    for (int i = 0; i < count; ++i) {
        tool.RaiseLButtonDown(view, bench::BoundaryX(i), bench::BoundaryY(i));
    }
    // The whole pick in sight.
    canvas.SetView(count * 500.0, 0.0, canvas.width() / (count * 1100.0));
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const double along = count + (step++ % 16) / 16.0;
        const QPointF at = canvas.ToScreen(bench::BoundaryX(along), bench::BoundaryY(along));
        QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
        canvas.render(&image);
    }
    if (!canvas.Preview()) {
        state.SkipWithError("no preview was shown");
    }
    model.ClickEnd();
}
BENCHMARK(BM_PreviewMoveAndPaint)->Args({0, 1000})->Args({2, 1000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillane::bench::RunBenchmarks<QApplication>(argc, argv);
}
