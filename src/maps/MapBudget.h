// How much of one map the program reads: far more than any real map sheet
// holds, so that a small file that would unfold without end (a recursive
// view of a GeoPackage, a DXF insert of a block in thousands of rows and
// columns, inserts nested deep) is refused, naming the file and the limit,
// instead of filling the memory. Header-only where the map module counts.
#pragma once

#include "base/Message.h"

#include <cstdint>
#include <string>

namespace quillane::maps {

// The limit a map passed, "more than 10000000 features", as values: the
// map module holds no text of messages, the reader says it
// (maps::PassedLimit). `what`: MapFeatures, MapVertices or MapBlockInserts;
// `count` 0 while no limit is passed.
struct MapLimit {
    std::uint64_t count = 0;
    MessageId what = MessageId::MapFeatures;

    explicit operator bool() const { return count > 0; }
};

struct MapBudget {
    std::uint64_t features = 10'000'000;
    std::uint64_t vertices = 50'000'000;
    // Blocks that a DXF's inserts place, a block in a block counted for
    // every copy of the outer one, and every row and column of an insert.
    std::uint64_t inserts = 1'000'000;
};

// The budget of every map read: the one above, each figure lowered where
// the variable QUILLANE_MAP_BUDGET says so ("features=N,vertices=N,
// inserts=N", any of them), for the tests that reach a limit quickly.
MapBudget MapReadingBudget();

// The features and vertices of one map, counted as they are read.
class BudgetCount {
public:
    explicit BudgetCount(const MapBudget& budget) : budget_(budget) {}

    // Counts a feature of `vertices` vertices; false once past a limit.
    bool Feature(std::uint64_t vertices)
    {
        ++features_;
        vertices_ += vertices;
        return features_ <= budget_.features && vertices_ <= budget_.vertices;
    }
    std::uint64_t Features() const { return features_; }

    // The limit passed, the message's detail ("more than 10000000
    // features").
    MapLimit Passed() const
    {
        return features_ > budget_.features ? MapLimit{budget_.features, MessageId::MapFeatures}
                                            : MapLimit{budget_.vertices, MessageId::MapVertices};
    }

private:
    MapBudget budget_;
    std::uint64_t features_ = 0;
    std::uint64_t vertices_ = 0;
};

} // namespace quillane::maps
