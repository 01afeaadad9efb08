// What the benchmarks set up alike: a program folder with the shipped
// definitions, a started legend tool in a window of the built-in host, the
// winding boundary the drawing benchmarks pick, and the peak memory.
#pragma once

#include "cad/model/BuiltinHost.h"
#include "tool/F_Main.h"
#include "tool/WindowServices.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quillane::bench {

// A temporary folder of its own holding the shipped Pattern.ini and
// Combination.ini, the first grown by `extraPatterns` patterns after the
// shipped ones; removed with all it holds when it goes.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& name, int extraPatterns = 0);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Folder() const { return path_.string(); }
    // A file in the folder, by name.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Vertex `i` of the boundary the drawing benchmarks pick: a vertex every
// metre on the ground (2 mm on the sheet at 1:500), winding gently; a
// fraction of `i` lies on the way to the next vertex.
double BoundaryX(double i);
double BoundaryY(double i);

// A headless tool window over a new drawing at 1:500 (1:`denominator`) of
// the built-in host, the legend tool started with the kind `kind` and the
// curve type `curveType`; Error says why it could not be started.
class LegendWindow {
public:
    LegendWindow(const std::string& folder, const std::string& kind, int curveType,
                 int denominator = 500);
    ~LegendWindow();
    LegendWindow(const LegendWindow&) = delete;
    LegendWindow& operator=(const LegendWindow&) = delete;

    const std::string& Error() const { return error_; }
    cad::BuiltinHost& Host() { return host_; }
    tool::F_Main& Window() { return *window_; }
    cad::BuiltinView& View();
    cad::BuiltinTool& Tool();

    // Clicks the first `count` vertices of the boundary.
    void Pick(int count);
    // Enter: the legend line along what was picked; false, with Error set,
    // when it was not drawn.
    bool Draw();

private:
    cad::BuiltinHost host_;
    tool::HeadlessServices services_;
    std::unique_ptr<tool::F_Main> window_;
    std::string error_;
};

// The largest resident memory of the process so far.
double PeakMegabytes();

} // namespace quillane::bench
