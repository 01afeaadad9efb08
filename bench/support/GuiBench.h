// What the desktop program's benchmarks share: a view of a map's whole
// extent in a window of a given size, and the benchmarks run with an
// application of the given kind on the offscreen platform.
#pragma once

#include "app/gui/MapPainter.h"

#include <benchmark/benchmark.h>

#include <QSizeF>
#include <QtGlobal>

#include <algorithm>

namespace quillane::bench {

// `bounds` in the middle of a window `width` x `height` at 90 % of its
// size, then `zoom` times closer.
inline gui::ViewMapping ViewOver(const maps::MapBounds& bounds, int width, int height,
                                 double zoom = 1.0)
{
    gui::ViewMapping view;
    view.widgetSize = QSizeF(width, height);
    view.centerX = (bounds.minX + bounds.maxX) / 2.0;
    view.centerY = (bounds.minY + bounds.maxY) / 2.0;
    view.pixelsPerUnit = zoom * std::min(width * 0.9 / (bounds.maxX - bounds.minX),
                                         height * 0.9 / (bounds.maxY - bounds.minY));
    return view;
}

// The benchmarks' main: an `Application` (QGuiApplication, QApplication)
// on the offscreen platform unless another is asked for.
template <typename Application> int RunBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quillane::bench
