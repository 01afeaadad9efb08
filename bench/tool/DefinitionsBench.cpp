// The definitions are read for every legend line, so that an edit between
// two lines is seen. A large Pattern.ini (about 1 MB: the shipped patterns
// and 12,000 more) must cost a line no more than twice what the shipped one
// does: compare the two rows' time per line.
#include "cad/BuiltinHost.h"
#include "tool/F_Main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKind = "水害防備保安林";

// A program folder with the shipped definitions, Pattern.ini grown by
// `extraPatterns` patterns after the shipped ones.
fs::path ProgramFolder(int extraPatterns)
{
    const fs::path folder =
        fs::temp_directory_path() /
        ("quillane-defs-bench-" + std::to_string(::getpid()) + "-" + std::to_string(extraPatterns));
    fs::create_directories(folder);
    const fs::path data = fs::path(QUILLANE_SOURCE_DIR) / "data";
    fs::copy_file(data / "Combination.ini", folder / "Combination.ini",
                  fs::copy_options::overwrite_existing);
    std::ifstream shipped(data / "Pattern.ini", std::ios::binary);
    std::ostringstream text;
    text << shipped.rdbuf() << "\r\n";
    for (int n = 0; n < extraPatterns; ++n) {
        text << "[extra" << n << "]\r\nW1=400\r\nP1=100 -150 200 0 300 -150\r\nL1=0 0 " << n
             << " 0\r\nmemo=xxxxxxxxxxxxxxxxxxxx\r\n";
    }
    std::ofstream(folder / "Pattern.ini", std::ios::binary) << text.str();
    return folder;
}

void BM_LegendLinePerPatternFile(benchmark::State& state)
{
    const fs::path folder = ProgramFolder(static_cast<int>(state.range(0)));
    {
        quillane::cad::BuiltinHost host;
        quillane::tool::HeadlessServices services;
        host.AddDocument("図面", 1, 500);
        quillane::tool::F_Main window(host, services, folder.string());
        window.Load();
        const auto& entries = window.CombinationEntries();
        const auto kind = std::find(entries.begin(), entries.end(), kKind);
        if (kind == entries.end()) {
            state.SkipWithError("the kind is not in the shipped library");
            return;
        }
        window.SelectCombination(static_cast<int>(kind - entries.begin()));
        window.SelectCurveType(0);
        window.ClickStart();
        auto& view = host.ActiveDocument()->View();
        auto& tool = *host.Tool();
        for (auto _ : state) {
            // A short boundary: reading the definitions is most of its cost.
            for (int i = 0; i < 5; ++i) {
                tool.RaiseLButtonDown(view, i * 5000.0, (i % 2) * 2000.0);
            }
            tool.RaiseKeyDown(view, 13, 0);
            if (!window.LastDrawError().empty()) {
                state.SkipWithError(window.LastDrawError().c_str());
                break;
            }
        }
        state.counters["Pattern_ini_MB"] =
            static_cast<double>(fs::file_size(folder / "Pattern.ini")) / 1e6;
        window.ClickEnd();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_LegendLinePerPatternFile)->Arg(0)->Arg(12000)->Unit(benchmark::kMicrosecond);

} // namespace
