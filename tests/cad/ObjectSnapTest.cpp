// Combined object snaps: which snap wins near two crossing lines.
#include "cad/model/BuiltinHost.h"
#include "cad/model/DrawingSnap.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace quillane::cad {
namespace {

// Checks which single snap SnapToObjects picks when several candidates lie near the pointer. Each
// row gives the enabled snaps, a pointer position and the expected point and kind. The test body
// draws the same two crossing lines for each row in a fresh document, asks once with an aperture
// of 1, and compares the answer.
struct SnapRow {
    const char* name;
    unsigned objects;
    host::HostPoint pointer;
    std::optional<host::HostPoint> snapped;
    // Compared only when a snap is expected; rows with an empty point carry kSnapEnd as a filler.
    ObjectSnap kind;
};

// Lets a failing row be reported by its name.
std::ostream& operator<<(std::ostream& out, const SnapRow& row)
{
    return out << row.name;
}

constexpr unsigned kAll = kSnapEnd | kSnapIntersection | kSnapMidpoint | kSnapVertex | kSnapNearest;
using P = host::HostPoint;

class ObjectSnaps : public testing::TestWithParam<SnapRow> {};

// A line (0,0)-(10,0) and a line (4,-3)-(4,7) crossing it at (4,0).
TEST_P(ObjectSnaps, TheSnapThatWins)
{
    const SnapRow& row = GetParam();
    BuiltinHost host;
    const auto doc = host.AddDocument("d");
    const auto add = [&](P from, P to) {
        auto line = host.NewLine();
        auto& shape = static_cast<host::HostLine&>(*line);
        shape.StartPoint() = from;
        shape.EndPoint() = to;
        doc->Primitives().Add(std::move(line));
    };
    add({0, 0}, {10, 0});
    add({4, -3}, {4, 7});
    const auto hit = SnapToObjects(*doc, row.objects, row.pointer, 1.0);
    // Stops the row on a mismatch, so a hit below guarantees that the expected point can be
    // dereferenced.
    ASSERT_EQ(hit.has_value(), row.snapped.has_value());
    if (hit) {
        EXPECT_NEAR(hit->point.X(), row.snapped->X(), 1e-12);
        EXPECT_NEAR(hit->point.Y(), row.snapped->Y(), 1e-12);
        EXPECT_EQ(hit->kind, row.kind);
    }
}

// At (4.3, 0.2) the crossing is about 0.36 away and the line itself only 0.2, yet the crossing
// wins: a point snap beats a closer nearest point. At (7, 0.5) no point snap is within 1, so
// nearest gives (7, 0); at (7, 1.5) even the line is out of reach.
INSTANTIATE_TEST_SUITE_P(
    Rows, ObjectSnaps,
    testing::Values(
        SnapRow{"Intersection", kAll, P{4.3, 0.2}, P{4, 0}, kSnapIntersection},
        SnapRow{"Midpoint", kAll, P{5.2, 0.3}, P{5, 0}, kSnapMidpoint},
        SnapRow{"MidpointOfTheOther", kAll, P{4.4, 2.1}, P{4, 2}, kSnapMidpoint},
        SnapRow{"EndBeforeVertexOnATie", kAll, P{9.6, 0.2}, P{10, 0}, kSnapEnd},
        SnapRow{"VertexWhenEndIsOff", kSnapVertex | kSnapNearest, P{9.6, 0.2}, P{10, 0},
                kSnapVertex},
        SnapRow{"NearestOnlyWithoutAPointSnap", kAll, P{7, 0.5}, P{7, 0}, kSnapNearest},
        SnapRow{"PointSnapsBeatNearest", kSnapMidpoint | kSnapNearest, P{5.5, 0.1}, P{5, 0},
                kSnapMidpoint},
        SnapRow{"NothingWithNearestOff", kAll & ~kSnapNearest, P{7, 0.5}, std::nullopt, kSnapEnd},
        SnapRow{"IntersectionOffGivesNearest", kSnapNearest, P{4.3, 0.2}, P{4.3, 0},
                kSnapNearest},
        SnapRow{"OutsideTheAperture", kAll, P{7, 1.5}, std::nullopt, kSnapEnd}),
    [](const testing::TestParamInfo<SnapRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::cad
