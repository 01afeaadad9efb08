// Selecting and editing legend lines already drawn: which line a click or a
// box takes, what an edit changes, and undo and redo putting every
// primitive back where it stood. The legend is drawn again here by a small
// stand-in of the window's path (one polyline through the picks), so that
// the editor's own rules are what is tested; the real path is the replay's.
#include "cad/model/LegendEditor.h"

#include "cad/drawing/DrawingJson.h"
#include "cad/primitives/Primitives.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quillane::cad::BuiltinDocument;
using quillane::cad::BuiltinHost;
using quillane::cad::LegendEditor;
namespace host = quillane::host;

// A legend of `source`: one polyline through its picks, its kind as name;
// the kind "gone" is no longer defined.
std::shared_ptr<host::HostGroup> Draw(const BuiltinDocument&, const host::LegendSource& source)
{
    if (source.kind == "gone") {
        return nullptr;
    }
    auto group = std::make_shared<quillane::cad::Group>();
    group->SetName(source.kind);
    auto line = std::make_shared<quillane::cad::Polyline>();
    line->Build(0, source.points);
    line->SetLayer(source.mag);
    group->Add(line);
    group->SetSource(std::make_shared<host::LegendSource>(source));
    return group;
}

class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        document_ = host_.AddDocument("d", 1, 1);
        document_->Primitives().SetOperationName("Quillane");
        Add({{0, 0}, {100, 0}}, true);                // 0
        Add({{0, 50}, {100, 50}}, false);             // 1: of an earlier version
        Add({{0, 100}, {50, 150}, {100, 100}}, true); // 2
        editor_ = std::make_unique<LegendEditor>(document_, Draw);
    }
    void Add(std::vector<host::HostPoint> picks, bool withSource)
    {
        host::LegendSource source{"a", host::HostPointList(std::move(picks)), 0, 100, 0};
        auto group = Draw(*document_, source);
        if (!withSource) {
            group->SetSource(nullptr);
        }
        document_->Primitives().Add(group);
    }
    const host::LegendSource& SourceOf(std::int32_t i) const
    {
        return *std::static_pointer_cast<host::HostGroup>(document_->Primitives().Item(i))
                    ->Source();
    }
    std::string Json() const { return quillane::cad::DrawingToJson(host_); }

    BuiltinHost host_;
    std::shared_ptr<BuiltinDocument> document_;
    std::unique_ptr<LegendEditor> editor_;
};

TEST_F(Editing, AClickTakesTheNearestLineWithinTheToleranceAndABoxWholeLines)
{
    editor_->SelectAt({50, 4}, 5, false);
    EXPECT_EQ(editor_->Selection(), std::vector<std::int32_t>{0});
    editor_->SelectAt({50, 46}, 5, true);
    EXPECT_EQ(editor_->Selection(), (std::vector<std::int32_t>{0, 1}));
    editor_->SelectAt({50, 4}, 5, true); // Shift on a selected line takes it out
    EXPECT_EQ(editor_->Selection(), std::vector<std::int32_t>{1});
    editor_->SelectAt({50, 25}, 5, false);
    EXPECT_TRUE(editor_->Selection().empty());
    // Between two lines the nearer one, whichever comes first.
    editor_->SelectAt({50, 30}, 30, false);
    EXPECT_EQ(editor_->Selection(), std::vector<std::int32_t>{1});

    editor_->SelectBox({-1, -1}, {101, 60}, false);
    EXPECT_EQ(editor_->Selection(), (std::vector<std::int32_t>{0, 1}));
    editor_->SelectBox({101, 151}, {-1, 40}, false); // corners in any order
    EXPECT_EQ(editor_->Selection(), (std::vector<std::int32_t>{1, 2}));
    editor_->SelectBox({-1, -1}, {99, 200}, false); // none lies wholly inside
    EXPECT_TRUE(editor_->Selection().empty());
}

TEST_F(Editing, EachEditIsOneStepThatUndoAndRedoPutBackExactly)
{
    const std::string drawn = Json();
    editor_->SelectBox({-1, -1}, {101, 200}, false);
    const auto changed = editor_->SetMagnification(250);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_TRUE(changed[0].changed);
    EXPECT_FALSE(changed[1].changed); // no source: says why
    EXPECT_NE(changed[1].reason->English().find("can be selected and deleted, not edited"),
              std::string::npos);
    EXPECT_TRUE(changed[2].changed);
    EXPECT_EQ(SourceOf(0).mag, 250);
    EXPECT_EQ(SourceOf(2).mag, 250);
    const std::string magnified = Json();

    editor_->SelectAt({25, 125}, 1, false);
    ASSERT_TRUE(editor_->InsertPick(0, 3, {150, 100}).changed);
    ASSERT_TRUE(editor_->MovePick(0, 1, {50, 170}).changed);
    ASSERT_TRUE(editor_->RemovePick(0, 0).changed);
    EXPECT_EQ(SourceOf(2).points, host::HostPointList({{50, 170}, {100, 100}, {150, 100}}));
    const std::string edited = Json();

    editor_->SelectBox({-1, -1}, {200, 200}, false);
    ASSERT_EQ(editor_->DeleteSelection().size(), 3u); // the one without a source too
    EXPECT_EQ(document_->Primitives().Count(), 0);

    ASSERT_TRUE(editor_->Undo());
    EXPECT_EQ(Json(), edited);
    EXPECT_EQ(editor_->Selection(), (std::vector<std::int32_t>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(editor_->Undo());
    }
    EXPECT_EQ(Json(), magnified);
    ASSERT_TRUE(editor_->Undo());
    EXPECT_EQ(Json(), drawn);
    EXPECT_FALSE(editor_->Undo());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(editor_->Redo());
    }
    EXPECT_EQ(document_->Primitives().Count(), 0);
    EXPECT_FALSE(editor_->Redo());
    // A new edit after undoing leaves nothing to redo.
    editor_->Undo();
    editor_->SelectAt({50, 0}, 1, false);
    editor_->SetCurve(1);
    EXPECT_FALSE(editor_->CanRedo());
}

TEST_F(Editing, WhatCannotBeDrawnAgainLeavesTheDrawingAsItWas)
{
    const std::string drawn = Json();
    editor_->SelectAt({50, 0}, 1, false);
    const auto gone = editor_->SetKind("gone");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_FALSE(gone[0].changed);
    EXPECT_NE(gone[0].reason->English().find("\"gone\" is not in Combination.ini"),
              std::string::npos);
    EXPECT_EQ(editor_->SetKind("a")[0].reason->English(), "it is drawn so already");
    EXPECT_THROW(editor_->RemovePick(0, 0), std::invalid_argument); // two picks stay
    EXPECT_THROW(editor_->MovePick(0, 2, {0, 0}), std::invalid_argument);
    EXPECT_THROW(editor_->MovePick(1, 0, {0, 0}), std::invalid_argument);
    EXPECT_THROW(editor_->SetMagnification(0), std::invalid_argument);
    editor_->SelectAt({50, 50}, 1, false);
    EXPECT_THROW(editor_->MovePick(0, 0, {0, 0}), std::invalid_argument); // no source
    EXPECT_EQ(Json(), drawn);
    EXPECT_FALSE(editor_->CanUndo());
}

} // namespace
