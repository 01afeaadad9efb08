// A batch of legend lines drawn by one or more windows: every line handed
// over in input order, prepared before it is handed over, and the first
// line that fails, in the drawing or in its preparation, ending the run
// with only the lines before it handed over.
#include "app/cli/LineBatch.h"
#include "cad/primitives/DrawingWalk.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <sched.h>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane::cli {
namespace {

struct BatchCase {
    unsigned jobs;
    int failing;        // the line whose preparation throws; -1: none
    int undrawable;     // the line that cannot be drawn; -1: none
    int handedOver;     // lines the receiver gets
    const char* error;  // what the run throws; empty: nothing
};

void PrintTo(const BatchCase& c, std::ostream* out)
{
    *out << "jobs " << c.jobs << ", preparation fails at " << c.failing
         << ", drawing fails at " << c.undrawable;
}

class LineBatch : public ::testing::TestWithParam<BatchCase> {
protected:
    void SetUp() override
    {
        folder_ = testing::FreshFolder("line-batch");
        testing::CopyDefinitions(testing::kTestDefinitions, folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

class LineBatchUnderDelays : public LineBatch {};

TEST_P(LineBatch, HandsLinesOverInOrderUpToTheFirstThatFails)
{
    const BatchCase& c = GetParam();
    constexpr int kLines = 30;
    std::vector<LineToPick> lines;
    for (int i = 0; i < kLines; ++i) {
        const double y = 1000.0 * i;
        // Lines of different lengths, so that windows finish out of order.
        LineToPick line{"line" + std::to_string(i), {{0, y}, {1000.0 + 3000.0 * (i % 5), y}}};
        if (i == c.undrawable) {
            line.points = {{0, y}, {1e300, y}}; // beyond the geometry's arithmetic
        }
        lines.push_back(std::move(line));
    }
    LegendOptions options;
    options.kindName = "試験凡例";
    options.curveType = 0;

    std::vector<std::size_t> handed;
    const auto run = [&] {
        DrawLineBatch(
            tool::ProgramFiles::InFolder(folder_.string()), options, lines, c.jobs,
            [&](std::size_t index, std::vector<DrawnPrimitive>& drawn, const BatchDrawing&) {
                ASSERT_EQ(drawn.size(), 1u);
                // Prepared before it is handed over: the piece names its line.
                ASSERT_EQ(drawn.front().pieces.size(), 1u);
                EXPECT_EQ(drawn.front().pieces.front().parts[0], std::to_string(index));
                handed.push_back(index);
            },
            [&](std::vector<DrawnPrimitive>& drawn) {
                // The line, by where it starts: line i runs along y = 1000 i.
                int line = -1;
                cad::ForEachLeaf(*drawn.front().primitive, [&](const host::HostPrimitive& leaf) {
                    if (line < 0 && leaf.Kind() == host::PrimitiveKind::Line) {
                        line = static_cast<int>(std::lround(
                            static_cast<const host::HostLine&>(leaf).StartPoint().Y() / 1000.0));
                    }
                });
                if (line == c.failing) {
                    throw std::runtime_error("preparing failed");
                }
                for (auto& primitive : drawn) {
                    primitive.pieces.resize(1);
                    primitive.pieces.front().parts[0] = std::to_string(line);
                }
            });
    };
    if (*c.error == '\0') {
        run();
    } else {
        try {
            run();
            ADD_FAILURE() << "the run did not fail";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    std::vector<std::size_t> expected;
    for (int i = 0; i < c.handedOver; ++i) {
        expected.push_back(static_cast<std::size_t>(i));
    }
    EXPECT_EQ(handed, expected);
}

// One window's lines are prepared apart from it, while it draws the next;
// more windows prepare their own.
INSTANTIATE_TEST_SUITE_P(
    OneOrMoreWindows, LineBatch,
    ::testing::Values(BatchCase{1, -1, -1, 30, ""}, BatchCase{4, -1, -1, 30, ""},
                      BatchCase{1, 7, -1, 7, "preparing failed"},
                      BatchCase{4, 7, -1, 7, "preparing failed"},
                      BatchCase{1, 7, 11, 7, "preparing failed"},
                      BatchCase{1, -1, 11, 11, "line11"}, BatchCase{4, -1, 11, 11, "line11"}));

// The reader, the windows, the formatting and the receiver each held up at
// random, many times over: whatever order the threads come in, every line is
// handed over once, in input order, and a failing line ends the run there.
// A slip in the hand-overs shows as a hang, which the test's time limit turns
// into a failure.
TEST_F(LineBatchUnderDelays, EveryLineIsHandedOverOnceInOrderWhateverWaits)
{
    LegendOptions options;
    options.kindName = "試験凡例";
    options.curveType = 0;
    std::mt19937 random(20270104);
    for (int round = 0; round < 24; ++round) {
        const unsigned jobs = 1 + round % 6;
        const int lines = 5 + static_cast<int>(random() % 60);
        // Every third round one line cannot be read.
        const int unreadable = round % 3 == 2 ? static_cast<int>(random() % lines) : -1;
        const unsigned seed = static_cast<unsigned>(random());
        // Each side draws its own delays, so that no lock guards the
        // generator.
        const auto pause = [](std::mt19937& own) {
            if (own() % 4 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(own() % 400));
            }
        };
        std::vector<std::size_t> handed;
        const auto run = [&] {
            DrawLineStream(
                tool::ProgramFiles::InFolder(folder_.string()), options,
                [&](LineQueue& queue) {
                    std::mt19937 own(seed);
                    for (int i = 0; i < lines; ++i) {
                        pause(own);
                        if (i == unreadable) {
                            queue.Fail(std::make_exception_ptr(std::runtime_error("unreadable")));
                            return;
                        }
                        const double y = 1000.0 * i;
                        if (!queue.Push({"line" + std::to_string(i),
                                         {{0, y}, {1000.0 + 500.0 * (own() % 7), y}}})) {
                            return;
                        }
                    }
                    queue.Close();
                },
                std::nullopt, jobs,
                [&, own = std::mt19937(seed + 1)](std::size_t index, std::vector<DrawnPrimitive>&,
                                                  const BatchDrawing&) mutable {
                    pause(own);
                    handed.push_back(index);
                },
                [&](std::vector<DrawnPrimitive>& drawn) {
                    thread_local std::mt19937 own(seed + 2);
                    pause(own);
                    for (auto& primitive : drawn) {
                        primitive.pieces.resize(1);
                    }
                });
        };
        if (unreadable < 0) {
            run();
        } else {
            EXPECT_THROW(run(), std::runtime_error) << "round " << round;
        }
        const std::size_t expected = unreadable < 0 ? lines : unreadable;
        ASSERT_EQ(handed.size(), expected) << "round " << round << ", " << jobs << " jobs";
        for (std::size_t i = 0; i < handed.size(); ++i) {
            ASSERT_EQ(handed[i], i) << "round " << round;
        }
    }
}

// Under an affinity of fewer cores than the machine has, as taskset or a
// container leaves it, the default number of windows is the cores allowed.
TEST(DefaultJobs, AreTheCoresTheProcessMayUse)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(DefaultJobs(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned jobs = DefaultJobs();
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(jobs, 1u);
}

} // namespace
} // namespace quillane::cli
