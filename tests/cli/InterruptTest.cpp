// A long `draw` stopped half-way (Ctrl-C, a kill, a closed terminal) leaves
// the old output as it was and nothing new beside it, and ends by the
// signal that stopped it.
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillane::testing::FreshFolder;
using quillane::testing::ReadText;

struct InterruptCase {
    const char* name;
    const char* output;
    int signal;
};

void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << c.name;
}

// Lines enough for a run of several seconds, in a system in metres, so that
// they are drawn while the file is read.
void WriteManyLines(const fs::path& path, int lines)
{
    std::ofstream out(path);
    out << R"({"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": )"
        << R"("urn:ogc:def:crs:EPSG::6677"}}, "features": [)" << '\n';
    for (int n = 0; n < lines; ++n) {
        out << (n == 0 ? "" : ",\n")
            << R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", )"
            << R"("coordinates": [)";
        for (int i = 0; i < 60; ++i) {
            out << (i == 0 ? "" : ", ") << "[" << (n % 100) * 60.0 + i * 0.5 << ", "
                << (n / 100) * 15.0 + (i % 4 == 1 ? 0.2 : 0.0) << "]";
        }
        out << "]}}";
    }
    out << "\n]}\n";
}

// Bytes in the files under `folder` that the process `pid` holds open, other
// than `input`: what it has written so far.
std::uintmax_t BytesWritten(pid_t pid, const fs::path& folder, const fs::path& input)
{
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const auto target = fs::read_symlink(entry.path(), error).string();
        if (error || target.rfind(folder.string(), 0) != 0 || target == input.string()) {
            continue;
        }
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            total += static_cast<std::uintmax_t>(status.st_size);
        }
    }
    return total;
}

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Interrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupted, LeavesTheOldFileWholeAndNothingBeside)
{
#ifndef QUILLANE_HAVE_GDAL
    GTEST_SKIP() << "built without GDAL";
#endif
    const InterruptCase& c = GetParam();
    const fs::path work = FreshFolder(std::string("interrupt-") + c.name);
    const fs::path program = work / "program";
    quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, program);
    const fs::path out = work / "out";
    fs::create_directory(out);
    const fs::path input = work / "lines.geojson";
    WriteManyLines(input, 20000);
    const fs::path output = out / c.output;
    const std::string old = "the drawing of an earlier run\n";
    std::ofstream(output, std::ios::binary) << old;
    const auto before = Entries(out);

    const std::string binary = std::string(QUILLANE_BINARY_DIR) + "/quillane";
    const std::vector<std::string> arguments = {
        binary,       "draw",  "--definitions", program.string(), "--kind", "試験凡例",
        "--curve",    "0",     "--scale",       "1:500",          "--along", input.string(),
        "--jobs",     "2",     "--out",         output.string()};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        std::_Exit(127);
    }
    // Stopped once it has written a good part of a megabyte.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (BytesWritten(pid, out, input) < (1u << 20)) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "the run ended before it was stopped, status " << status;
    ::kill(pid, c.signal);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "ended by the signal that stopped it; status " << status;

    EXPECT_EQ(ReadText(output), old);
    EXPECT_EQ(Entries(out), before) << "files left beside the output";
    fs::remove_all(work);
}

// A GIS file is written by the library under a name of its own, removed by
// the handler; a JSON file has no name until it is whole, so that even a
// kill that no handler sees leaves nothing.
const InterruptCase kInterruptCases[] = {
    {"JsonByCtrlC", "drawing.json", SIGINT},
    {"JsonKilled", "drawing.json", SIGKILL},
    {"DxfByHangUp", "drawing.dxf", SIGHUP},
    {"GeoPackageTerminated", "drawing.gpkg", SIGTERM},
    {"ShapefileByCtrlC", "drawing.shp", SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(kInterruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
