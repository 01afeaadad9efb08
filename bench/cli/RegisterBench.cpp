// A prefecture's register drawn in one run, as a user runs it: 50,000
// compartments of 17 kinds (touching, every seventh with a hole; written
// by make_register.py), kinds from the attribute through a table of codes,
// drawn by `quillane draw` on 4 jobs to a GeoPackage, the areas of one
// kind merged (Arg 1) or every ring drawn as it is (Arg 0, --no-merge).
// Targets: merged in at most twice the time of --no-merge, and under
// 500 MB at its peak. The command runs as a process of its own, so that
// its peak memory is its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(QUILLANE_BINARY_DIR) / "bench" / "register";

// The register and its table of codes, written on the first run.
const fs::path& Register()
{
    static const fs::path path = [] {
        fs::create_directories(kFolder);
        const fs::path file = kFolder / "register.gpkg";
        if (!fs::exists(file)) {
            const fs::path partial = kFolder / "register.part.gpkg";
            fs::remove(partial);
            const std::string command = "/usr/bin/python3 '" QUILLANE_SOURCE_DIR
                                        "/bench/cli/make_register.py' '" +
                                        partial.string() + "'";
            if (std::system(command.c_str()) != 0) {
                throw std::runtime_error("the register could not be written");
            }
            fs::rename(partial, file);
        }
        // Codes 1 to 17: the first 17 kinds of the shipped list.
        const std::string table = (kFolder / "codes.csv").string();
        const std::string command = "cd '" + kFolder.string() + "' && (echo code,kind; '" +
                                    QUILLANE_BINARY_DIR +
                                    "/quillane' kinds | head -17 | awk '{print NR \",\" $0}') > '" +
                                    table + "'";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("the table of codes could not be written");
        }
        return file;
    }();
    return path;
}

struct Run {
    double seconds = 0.0;
    double peakMiB = 0.0;
};

// Runs the command in a process of its own: its time and its peak memory.
Run RunDraw(bool merge)
{
    const fs::path out = kFolder / (merge ? "merged.gpkg" : "rings.gpkg");
    fs::remove(out);
    const std::string command =
        "exec '" + std::string(QUILLANE_BINARY_DIR) + "/quillane' draw --scale 1:5000 --along '" +
        Register().string() + "' --kind-field 保安林種 --kind-map '" +
        (kFolder / "codes.csv").string() + "' --jobs 4" + (merge ? "" : " --no-merge") +
        " --out '" + out.string() + "' 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("quillane draw failed: " + command);
    }
    Run run;
    run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

void BM_DrawRegister(benchmark::State& state)
{
    const bool merge = state.range(0) != 0;
    Register();
    double peak = 0.0;
    for (auto _ : state) {
        const Run run = RunDraw(merge);
        state.SetIterationTime(run.seconds);
        peak = run.peakMiB > peak ? run.peakMiB : peak;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["polygons"] = 50000;
}
BENCHMARK(BM_DrawRegister)
    ->ArgName("merge")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(2);

} // namespace
