// Drawing units: names, the scale reported to the tool in each unit, and the
// unit of a coordinate system's linear unit.
#include "cad/units/DrawingUnits.h"
#include "cad/model/BuiltinHost.h"
#include "base/Message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace quillane::cad {
namespace {

TEST(DrawingUnits, NamesReadBack)
{
    for (const auto unit : {DrawingUnit::Millimetre, DrawingUnit::Metre, DrawingUnit::Foot}) {
        EXPECT_EQ(ParseUnitName(UnitName(unit)), unit) << UnitName(unit);
        EXPECT_FALSE(UnitCaption(unit).empty());
    }
    EXPECT_EQ(UnitName(DrawingUnit::Foot), "ft");
    for (const char* other : {"", "M", "metre", "mm ", "km", "ftUS"}) {
        EXPECT_FALSE(ParseUnitName(other)) << other;
    }
}

struct ScaleRow {
    const char* name;
    ScaleRatio scale;
    DrawingUnit unit;
    std::optional<ScaleRatio> reported;
    double paperPerUnit; // paper millimetres per drawing unit
};

void PrintTo(const ScaleRow& row, std::ostream* out)
{
    *out << row.name;
}

class ReportedScales : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(ReportedScales, KeepTheLegendsPaperSize)
{
    const auto& row = GetParam();
    const auto reported = ReportedScale(row.scale, row.unit);
    ASSERT_EQ(reported.has_value(), row.reported.has_value());
    if (!reported) {
        return;
    }
    EXPECT_EQ(reported->numerator, row.reported->numerator);
    EXPECT_EQ(reported->denominator, row.reported->denominator);
    EXPECT_DOUBLE_EQ(PaperMillimetresPerUnit(row.scale, row.unit), row.paperPerUnit);
    // What the tool makes of the reported ratio (dScale, drawing units per
    // paper millimetre) is the inverse of what the writers go by.
    const double dScale = static_cast<double>(reported->denominator) / reported->numerator;
    EXPECT_NEAR(dScale * row.paperPerUnit, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportedScales,
    ::testing::Values(
        // Millimetres: the scale exactly as set, not even brought to lowest
        // terms, so that every drawing of today draws as before.
        ScaleRow{
            "MillimetresAsSet", {2, 1000}, DrawingUnit::Millimetre, ScaleRatio{2, 1000}, 0.002},
        ScaleRow{"MetresAt25000", {1, 25000}, DrawingUnit::Metre, ScaleRatio{1, 25}, 0.04},
        ScaleRow{"MetresAt500", {1, 500}, DrawingUnit::Metre, ScaleRatio{2, 1}, 2.0},
        ScaleRow{"MetresAt1To1", {1, 1}, DrawingUnit::Metre, ScaleRatio{1000, 1}, 1000.0},
        ScaleRow{
            "FeetAt25000", {1, 25000}, DrawingUnit::Foot, ScaleRatio{381, 31250}, 304.8 / 25000.0},
        ScaleRow{"MetresNumeratorTooLarge", {3000000, 1}, DrawingUnit::Metre, std::nullopt, 0.0},
        ScaleRow{"FeetDenominatorTooLarge", {1, 2147483647}, DrawingUnit::Foot, std::nullopt, 0.0},
        ScaleRow{"NotARatio", {0, 1}, DrawingUnit::Metre, std::nullopt, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingUnits, LinearUnitsOfCoordinateSystems)
{
    EXPECT_EQ(UnitOfLinearUnit(1.0), DrawingUnit::Metre);
    EXPECT_EQ(UnitOfLinearUnit(0.001), DrawingUnit::Millimetre);
    EXPECT_EQ(UnitOfLinearUnit(0.3048), DrawingUnit::Foot);
    EXPECT_EQ(UnitOfLinearUnit(1200.0 / 3937.0), DrawingUnit::Foot); // US survey foot
    for (const double other :
         {0.9144, 1000.0, 0.01, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(UnitOfLinearUnit(other)) << other;
    }
}

TEST(DrawingUnits, TheHostReportsTheScaleInTheDrawingsUnit)
{
    BuiltinHost host;
    const auto doc = host.AddDocument("d", 1, 25000, DrawingUnit::Metre);
    EXPECT_EQ(doc->MapScale(), (ScaleRatio{1, 25000}));
    EXPECT_EQ(doc->Scale().ScaleNumerator(), 1);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 25);
    EXPECT_DOUBLE_EQ(PaperMillimetresPerUnit(*doc), 0.04);

    // The map scale stays through a change of unit, and the other way round.
    doc->SetUnits(DrawingUnit::Millimetre);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 25000);
    doc->SetUnits(DrawingUnit::Metre);
    doc->SetScale(1, 500);
    EXPECT_EQ(doc->Units(), DrawingUnit::Metre);
    EXPECT_EQ(doc->Scale().ScaleNumerator(), 2);
    EXPECT_EQ(doc->Scale().ScaleDenominator(), 1);

    // A scale that cannot be reported in the unit is refused and changes
    // nothing, whichever of the two is being set.
    EXPECT_THROW(doc->SetScale(3000000, 1), host::HostError);
    EXPECT_EQ(doc->MapScale(), (ScaleRatio{1, 500}));
    doc->SetUnits(DrawingUnit::Millimetre);
    doc->SetScale(3000000, 1);
    try {
        doc->SetUnits(DrawingUnit::Metre);
        ADD_FAILURE() << "the unit was changed";
    } catch (const host::HostError& error) {
        // The desktop program says it in Japanese when a map brings the unit.
        EXPECT_EQ(std::string(error.what()),
                  "scale 3000000:1 cannot be used in a drawing in m: the numerator is too large");
        EXPECT_EQ(quillane::JapaneseOf(error),
                  "縮尺 3000000:1 は単位が m の図面では使えません。分子が大きすぎます");
    }
    EXPECT_EQ(doc->Units(), DrawingUnit::Millimetre);
    EXPECT_THROW(host.AddDocument("big", 3000000, 1, DrawingUnit::Metre), host::HostError);
    EXPECT_EQ(host.Documents().size(), 1u);
}

TEST(DrawingUnits, DrawingsTheToolOpensTakeTheHostsUnit)
{
    BuiltinHost host;
    const auto app = host.NewApplication();
    EXPECT_EQ(host.NewDrawingUnits(), DrawingUnit::Millimetre);
    host.SetNewDrawingUnits(DrawingUnit::Foot);
    app->Documents().Add("opened");
    EXPECT_EQ(host.ActiveDocument()->Units(), DrawingUnit::Foot);
    // A drawing opened with a unit of its own keeps it.
    EXPECT_EQ(host.AddDocument("own", 1, 1, DrawingUnit::Metre)->Units(), DrawingUnit::Metre);
}

maps::MapCrs System(const char* name, bool geographic, double metresPerUnit)
{
    maps::MapCrs crs;
    crs.name = name;
    crs.wkt = name;
    crs.geographic = geographic;
    crs.metresPerUnit = metresPerUnit;
    return crs;
}

TEST(DrawingUnits, ProjectedSystemsGiveTheirUnit)
{
    EXPECT_EQ(UnitOfCrs(System("EPSG:6677", false, 1.0)), DrawingUnit::Metre);
    EXPECT_EQ(UnitOfCrs(System("EPSG:2227", false, 1200.0 / 3937.0)), DrawingUnit::Foot);
    EXPECT_FALSE(UnitOfCrs(System("EPSG:6668", true, 0.0)));
    EXPECT_FALSE(UnitOfCrs(maps::MapCrs{}));
}

} // namespace
} // namespace quillane::cad
