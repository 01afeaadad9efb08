// Legend lines already drawn, edited in the drawing window with the mouse and
// keys while the legend tool is not running: selecting (click, Shift, box,
// Escape), deleting, moving a pick by its handle, changing the kind, and
// undo and redo of each; a line without a source; the scale change that
// redraws the legends with it. The legends are drawn by the program's own
// path (a window of their own, as the command line draws them).
#include "GuiFixture.h"
#include "WindowTests.h"

#include "headless/LegendRedraw.h"
#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"
#include "cad/drawing/DrawingJson.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

using namespace quillane;
using namespace quillane::gui;

// Each test starts from the two legend lines that init draws, acts on them through the canvas or
// the window, and then compares picks, undo steps and JSON. Equal JSON for the whole host shows
// that an undo brought everything back; equal JSON for a single line shows that an edit drew what
// redraw_ draws for the same picks.
class LegendEditingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickShiftBoxAndEscapeSelect();
    void deleteIsOneStepToUndoAndRedo();
    void draggingAHandleMovesThePick();
    void doubleClickInsertsAPickAndDeleteOnAHandleRemovesIt();
    void propertiesChangeTheKind();
    void aLineWithoutSourceIsDeletedButNotEdited();
    void aScaleChangeRedrawsTheLegendsInTheSameStep();
    void changedDefinitionsOfferToRedraw();

private:
    host::LegendSource Source(std::vector<host::HostPoint> picks, int kind = 0) const;
    // A legend line drawn as the program draws it, added to the drawing.
    void AddLegend(const host::LegendSource& source, bool keepSource = true);
    // The index is the line's place among the primitives, so it shifts after a deletion. The
    // result is null when the primitive there is not a group.
    std::shared_ptr<host::HostGroup> Legend(std::int32_t i) const;
    // A legend line alone in a drawing of the test's scale, as JSON.
    static std::string AsJson(const std::shared_ptr<host::HostPrimitive>& legend,
                              std::int32_t denominator);
    std::string Json() const { return cad::DrawingToJson(*host_); }
    DrawingCanvas& Canvas() const { return *window_->CurrentCanvas(); }
    QUndoStack& Undo() const { return *window_->UndoGroup().activeStack(); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<headless::ScratchRedraw> redraw_;
    std::vector<std::string> kinds_;
    // The window is built on a reference to the host and is given redraw_ as well, so both are
    // declared before it and outlive it when the members are destroyed.
    std::unique_ptr<cad::BuiltinHost> host_;
    std::unique_ptr<DrawingWindow> window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    QStringList failures_;
    // The steps of the legends the test drew, before any edit.
    int drawnSteps_ = 0;
};

void LegendEditingTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    // The definition files must be in the folder before anything is loaded from it.
    testing::WriteDefinitions(folder_->path());
    const auto files = tool::ProgramFiles::InFolder(folder_->path().toStdString());
    redraw_ = std::make_unique<headless::ScratchRedraw>(files);
    {
        // The run is needed only to read the kinds; the block ends it once they are copied.
        headless::HeadlessRun run(files);
        QVERIFY(run.Window().Load());
        kinds_ = run.Window().CombinationEntries();
    }
    // The tests use kinds_[0] and kinds_[1], and Source indexes without a range check.
    QVERIFY(kinds_.size() >= 2);
    host_ = std::make_unique<cad::BuiltinHost>();
    window_ = std::make_unique<DrawingWindow>(*host_);
    failures_.clear();
    window_->SetFailureReport([this](const QString& m) { failures_ << m; });
    window_->SetLegendRedraw(*redraw_, [this] { return kinds_; });
    window_->resize(800, 600);
    document_ = host_->AddDocument("d", 1, 1000);
    // The document was added to the host directly, so the window has to be told to make a tab for
    // it before Canvas() or Undo() can be used.
    window_->SyncTabs();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    AddLegend(Source({{0, 0}, {40000, 0}}));
    AddLegend(Source({{0, 30000}, {20000, 40000}, {40000, 30000}}));
    // 800 pixels for 100000 drawing units is 0.008 pixels a unit: a 40000 unit line is 320 pixels
    // long, and 5000 units are 40 pixels.
    Canvas().SetView(20000, 20000, 800.0 / 100000.0);
    // Drawing the lines leaves steps of its own on the stack, so the tests count from here and not
    // from zero.
    drawnSteps_ = Undo().count();
}

void LegendEditingTest::cleanup()
{
    // The window goes before the host it refers to. The failures are checked last, so one reported
    // while closing still fails the test.
    window_.reset();
    host_.reset();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

host::LegendSource LegendEditingTest::Source(std::vector<host::HostPoint> picks, int kind) const
{
    return host::LegendSource{kinds_[static_cast<std::size_t>(kind)],
                              host::HostPointList(std::move(picks)), 0, 100, 0};
}

void LegendEditingTest::AddLegend(const host::LegendSource& source, bool keepSource)
{
    // redraw_ only hands back a group and leaves the document as it was, which lets the tests also
    // call it for an expected result.
    auto group = (*redraw_)(*document_, source);
    QVERIFY(group);
    if (!keepSource) {
        // Without its source the group keeps its drawn pieces but no longer knows its kind or
        // picks.
        group->SetSource(nullptr);
    }
    document_->Primitives().SetOperationName("Quillane");
    document_->Primitives().Add(group);
}

std::shared_ptr<host::HostGroup> LegendEditingTest::Legend(std::int32_t i) const
{
    return std::dynamic_pointer_cast<host::HostGroup>(document_->Primitives().Item(i));
}

std::string LegendEditingTest::AsJson(const std::shared_ptr<host::HostPrimitive>& legend,
                                      std::int32_t denominator)
{
    // A host of its own keeps the other primitives out of the comparison, and a copy is added so
    // that the original stays in its own drawing. The denominator should be the scale the line was
    // drawn for.
    cad::BuiltinHost host;
    const auto document = host.AddDocument("d", 1, denominator);
    document->Primitives().SetOperationName("Quillane");
    document->Primitives().Add(legend->CopyPrimitive());
    return cad::DrawingToJson(host);
}

void LegendEditingTest::clickShiftBoxAndEscapeSelect()
{
    testing::ClickAt(Canvas(), 20000, 0);
    QCOMPARE(window_->SelectedLegends(), std::vector<std::int32_t>{0});
    // Its picks show as handles.
    QCOMPARE(Canvas().Handles().size(), 2u);
    // (10000, 35000) is halfway along the upper line's first segment, from (0, 30000) to (20000,
    // 40000).
    QTest::mouseClick(&Canvas(), Qt::LeftButton, Qt::ShiftModifier,
                      testing::PixelOf(Canvas(), 10000, 35000));
    QCOMPARE(window_->SelectedLegends(), (std::vector<std::int32_t>{0, 1}));
    // Handles are shown for a single selected line, not for two.
    QVERIFY(Canvas().Handles().empty());
    testing::ClickAt(Canvas(), 20000, 15000); // nothing there
    QVERIFY(window_->SelectedLegends().empty());

    // A drag around the upper line only.
    QTest::mousePress(&Canvas(), Qt::LeftButton, {}, testing::PixelOf(Canvas(), -5000, 50000));
    QTest::mouseMove(&Canvas(), testing::PixelOf(Canvas(), 20000, 30000));
    QTest::mouseRelease(&Canvas(), Qt::LeftButton, {}, testing::PixelOf(Canvas(), 45000, 20000));
    QCOMPARE(window_->SelectedLegends(), std::vector<std::int32_t>{1});
    QCOMPARE(Canvas().Selection(), std::vector<std::int32_t>{1});
    QTest::keyClick(&Canvas(), Qt::Key_Escape);
    QVERIFY(window_->SelectedLegends().empty());
    QVERIFY(Canvas().Selection().empty());
    QCOMPARE(Undo().count(), drawnSteps_); // selecting changes nothing
}

void LegendEditingTest::deleteIsOneStepToUndoAndRedo()
{
    const std::string drawn = Json();
    testing::ClickAt(Canvas(), 20000, 0);
    QTest::keyClick(&Canvas(), Qt::Key_Delete);
    QCOMPARE(document_->Primitives().Count(), 1);
    QCOMPARE(Legend(0)->Source()->points.Count(), 3);
    QCOMPARE(Undo().count(), drawnSteps_ + 1);
    Undo().undo();
    QCOMPARE(Json(), drawn);
    // Undo also selects the restored line again, and redo clears the selection.
    QCOMPARE(window_->SelectedLegends(), std::vector<std::int32_t>{0});
    Undo().redo();
    QCOMPARE(document_->Primitives().Count(), 1);
    QVERIFY(window_->SelectedLegends().empty());
}

void LegendEditingTest::draggingAHandleMovesThePick()
{
    const std::string drawn = Json();
    testing::ClickAt(Canvas(), 20000, 0);
    // The press lands on the second pick's handle, which is there only because the click before it
    // selected the line.
    QTest::mousePress(&Canvas(), Qt::LeftButton, {}, testing::PixelOf(Canvas(), 40000, 0));
    QTest::mouseMove(&Canvas(), testing::PixelOf(Canvas(), 42000, -5000));
    // While it is dragged, the line as it would be drawn shows faintly.
    QVERIFY(Canvas().Preview());
    // A screen position is a whole pixel, so the expected pick is converted back from that pixel
    // instead of being taken as exactly (42000, -5000).
    const host::HostPoint dragged = Canvas().ToDrawing(testing::PixelOf(Canvas(), 42000, -5000));
    // The preview is a pointer to const and AsJson takes a non-const one; the cast is harmless
    // because AsJson only copies the line.
    QCOMPARE(AsJson(std::const_pointer_cast<host::HostPrimitive>(Canvas().Preview()), 1000),
             AsJson((*redraw_)(*document_, Source({{0, 0}, dragged})), 1000));
    QCOMPARE(document_->Primitives().Count(), 2);
    // The release is at another place than the last move, and it is the release that decides where
    // the pick ends up.
    QTest::mouseRelease(&Canvas(), Qt::LeftButton, {}, testing::PixelOf(Canvas(), 45000, -10000));
    QVERIFY(!Canvas().Preview());
    const auto& picks = Legend(0)->Source()->points;
    QCOMPARE(picks.Count(), 2);
    const host::HostPoint moved = Canvas().ToDrawing(testing::PixelOf(Canvas(), 45000, -10000));
    QCOMPARE(picks.Item(1), moved);
    // The line is what the program draws for the moved picks.
    QCOMPARE(AsJson(Legend(0), 1000),
             AsJson((*redraw_)(*document_, Source({{0, 0}, moved})), 1000));
    QCOMPARE(Undo().count(), drawnSteps_ + 1);
    Undo().undo();
    QCOMPARE(Json(), drawn);
}

void LegendEditingTest::doubleClickInsertsAPickAndDeleteOnAHandleRemovesIt()
{
    testing::ClickAt(Canvas(), 20000, 0);
    // The double click falls on the segment between the two picks, so the new pick goes between
    // them, at index 1.
    testing::DoubleClickAt(Canvas(), 20000, 0);
    QCOMPARE(Legend(0)->Source()->points.Count(), 3);
    QCOMPARE(Canvas().Handles().size(), 3u);
    // A click on the new handle, then Delete, takes that pick away again.
    testing::ClickAt(Canvas(), 20000, 0);
    QCOMPARE(Canvas().ActiveHandle(), std::optional<std::int32_t>(1));
    // With a handle active, Delete takes the pick and not the line, so both primitives remain.
    QTest::keyClick(&Canvas(), Qt::Key_Delete);
    QCOMPARE(Legend(0)->Source()->points, host::HostPointList({{0, 0}, {40000, 0}}));
    QCOMPARE(document_->Primitives().Count(), 2);
    // One step for the insertion and one for the removal; the undo below takes back only the
    // removal.
    QCOMPARE(Undo().count(), drawnSteps_ + 2);
    Undo().undo();
    QCOMPARE(Legend(0)->Source()->points.Count(), 3);
}

void LegendEditingTest::propertiesChangeTheKind()
{
    const std::string drawn = Json();
    QString notesShown;
    // This answers in place of the properties dialog, so the test does not wait for a user.
    window_->SetPropertiesQuestion([&](const host::LegendSource& shown,
                                       const std::vector<std::string>& kinds,
                                       const QString& notes) {
        notesShown = notes;
        // On failure QCOMPARE returns without a value, which a function returning an optional
        // cannot do, hence the inner lambda.
        [&] {
            QCOMPARE(shown.kind, kinds_[0]);
            QCOMPARE(kinds, kinds_);
        }();
        return std::optional(DrawingWindow::LegendChange{kinds_[1], 2, 150});
    });
    window_->SelectLegendBox(-5000, -5000, 45000, 45000, false);
    window_->AskLegendProperties();
    QVERIFY(notesShown.isEmpty());
    for (std::int32_t i = 0; i < 2; ++i) {
        const auto source = Legend(i)->Source();
        QCOMPARE(source->kind, kinds_[1]);
        QCOMPARE(source->curve, 2);
        QCOMPARE(source->mag, 150);
        // The group's name has to follow the new kind too, not only its source.
        QCOMPARE(Legend(i)->Name(), kinds_[1]);
    }
    QCOMPARE(Undo().count(), drawnSteps_ + 1); // both lines in one step
    Undo().undo();
    QCOMPARE(Json(), drawn);
    Undo().redo();
    QCOMPARE(Legend(1)->Source()->kind, kinds_[1]);
}

void LegendEditingTest::aLineWithoutSourceIsDeletedButNotEdited()
{
    AddLegend(Source({{0, -30000}, {40000, -30000}}), false);
    testing::ClickAt(Canvas(), 20000, -30000);
    QCOMPARE(window_->SelectedLegends(), std::vector<std::int32_t>{2});
    QVERIFY(Canvas().Handles().empty());
    QVERIFY(window_->StatusMessage().contains(QStringLiteral("編集できません")));
    window_->SetPropertiesQuestion(
        [](const host::LegendSource&, const std::vector<std::string>&, const QString&) {
            return std::optional<DrawingWindow::LegendChange>();
        });
    window_->AskLegendProperties();
    QCOMPARE(failures_.size(), 1);
    QVERIFY(failures_[0].contains(QStringLiteral("編集できません")));
    // The refusal was expected; left in the list, it would fail the test in cleanup.
    failures_.clear();
    QVERIFY(window_->DeleteSelectedLegends());
    QCOMPARE(document_->Primitives().Count(), 2);
}

void LegendEditingTest::aScaleChangeRedrawsTheLegendsInTheSameStep()
{
    const std::string drawn = Json();
    QString asked;
    window_->SetRedrawQuestion([&](const QString& text) {
        asked = text;
        return true;
    });
    QVERIFY(window_->ChangeScale({1, 2500}));
    QVERIFY(asked.contains(QStringLiteral("1:2500")));
    QCOMPARE(document_->Scale().ScaleDenominator(), 2500);
    // The legends are those drawn afresh at the new scale.
    const std::string before = AsJson(Legend(0), 2500);
    QVERIFY(AsJson(Legend(0), 2500) ==
            AsJson((*redraw_)(*document_, Source({{0, 0}, {40000, 0}})), 2500));
    // The new scale and both redrawn lines share one step, so a single undo restores them all.
    QCOMPARE(Undo().count(), drawnSteps_ + 1);
    Undo().undo();
    QCOMPARE(Json(), drawn);
    Undo().redo();
    QCOMPARE(AsJson(Legend(0), 2500), before);
    Undo().undo();
    // Kept at the old size when the user says no.
    window_->SetRedrawQuestion([](const QString&) { return false; });
    QVERIFY(window_->ChangeScale({1, 2500}));
    QCOMPARE(document_->Scale().ScaleDenominator(), 2500);
    // Only the scale is put back, directly on the document. The JSON then matches the first
    // drawing, which shows that the lines were left alone.
    document_->SetScale(1, 1000);
    QCOMPARE(Json(), drawn);
}

void LegendEditingTest::changedDefinitionsOfferToRedraw()
{
    const QString pattern = folder_->filePath("Pattern.ini");
    window_->WatchDefinitions({pattern, folder_->filePath("Combination.ini")});
    QStringList offers;
    window_->SetDefinitionsChangedQuestion([&](const QString& text) {
        offers << text;
        return true;
    });
    {
        // The block closes the file, so the added line is written out before the wait begins.
        QFile file(pattern);
        QVERIFY(file.open(QIODevice::Append));
        file.write("; an office's note\r\n");
    }
    // Word of the change comes through the event loop, which QTRY_COMPARE keeps running while it
    // waits.
    QTRY_COMPARE(offers.size(), 1);
    QVERIFY(offers[0].contains(QStringLiteral("描き直しますか")));
    // Both legend lines drawn again in one step.
    QCOMPARE(Undo().count(), drawnSteps_ + 1);
    QCOMPARE(Undo().text(Undo().count() - 1), QStringLiteral("凡例の描き直し"));
}

static testing::RegisterWindowTest<LegendEditingTest> registered;

#include "LegendEditingTest.moc"
