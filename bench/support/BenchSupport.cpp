/*
 * Sets up what the drawing benchmarks share: a temporary program folder, a wavy boundary and a
 * legend window on the built-in host. A LegendWindow selects its kind and starts the tool on
 * construction; Pick then feeds boundary points to that tool and Draw ends the pick with a key
 * press. A failure is kept in error_ as text, empty meaning success.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quillane::bench {

ProgramFolder::ProgramFolder(const std::string& name, int extraPatterns)
{
    static int made = 0;
    // The process id and the counter keep folders apart between runs and within one.
    path_ = fs::temp_directory_path() / ("quillane-" + name + "-bench-" +
                                         std::to_string(::getpid()) + "-" + std::to_string(++made));
    fs::create_directories(path_);
    const fs::path data = fs::path(QUILLANE_SOURCE_DIR) / "data";
    fs::copy_file(data / "Combination.ini", path_ / "Combination.ini",
                  fs::copy_options::overwrite_existing);
    std::ifstream shipped(data / "Pattern.ini", std::ios::binary);
    std::ostringstream text;
    text << shipped.rdbuf();
    // Ends the shipped text's last line, so the first extra section header starts on its own line.
    if (extraPatterns > 0) {
        text << "\r\n";
    }
    for (int n = 0; n < extraPatterns; ++n) {
        text << "[extra" << n << "]\r\nW1=400\r\nP1=100 -150 200 0 300 -150\r\nL1=0 0 " << n
             << " 0\r\nmemo=xxxxxxxxxxxxxxxxxxxx\r\n";
    }
    std::ofstream(path_ / "Pattern.ini", std::ios::binary) << text.str();
}

ProgramFolder::~ProgramFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

double BoundaryX(double i)
{
    return i * 1000.0;
}

double BoundaryY(double i)
{
    // A full wave takes about 628 points; point 157 is near the first crest at 20000.
    return 20000.0 * std::sin(i * 0.01);
}

LegendWindow::LegendWindow(const std::string& folder, const std::string& kind, int curveType,
                           int denominator)
{
    host_.AddDocument("図面", 1, denominator);
    window_ = std::make_unique<tool::F_Main>(host_, services_, folder);
    window_->Load();
    const auto& entries = window_->CombinationEntries();
    const auto found = std::find(entries.begin(), entries.end(), kind);
    if (found == entries.end()) {
        error_ = "the kind " + kind + " is not in the shipped library";
        // Leaves before ClickStart, so callers must check for the error before picking.
        return;
    }
    window_->SelectCombination(static_cast<int>(found - entries.begin()));
    window_->SelectCurveType(curveType);
    window_->ClickStart();
}

LegendWindow::~LegendWindow() = default;

cad::BuiltinView& LegendWindow::View()
{
    return host_.ActiveDocument()->View();
}

cad::BuiltinTool& LegendWindow::Tool()
{
    return *host_.Tool();
}

void LegendWindow::Pick(int count)
{
    for (int i = 0; i < count; ++i) {
        Tool().RaiseLButtonDown(View(), BoundaryX(i), BoundaryY(i));
    }
}

bool LegendWindow::Draw()
{
    Tool().RaiseKeyDown(View(), 13, 0);
    error_ = window_->LastDrawError();
    return error_.empty();
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports kilobytes, so 2048 becomes 2. The peak never falls, so earlier work in the
    // process counts too.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace quillane::bench
