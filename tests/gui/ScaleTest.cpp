// The drawing's scale in the drawing window: the new drawing's dialog, the
// status bar, the undoable change and the grid that follows it.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/DrawingSetupDialog.h"
#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>
#include <optional>

using namespace quillane;
using namespace quillane::gui;

// Tests the drawing's scale at three levels: the text parser, the setup dialog on its own, and a
// real drawing window over a built-in host. Before each test a fresh host and window are built,
// and the window's two callbacks are replaced, so that failures collect in a list and setup
// questions are answered by the fixture instead of a dialog. A test therefore sets its answer
// before the call that asks. Most window tests then compare the document's scale, the status bar
// text and the grid spacing, which have to move together. Any failure left in the list fails the
// test at cleanup.
Q_DECLARE_METATYPE(std::optional<quillane::gui::DrawingScale>)

class ScaleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parsesTheScaleAsTyped_data();
    void parsesTheScaleAsTyped();
    void dialogOffersTheMapScalesAndRefusesABadOne();
    void newDrawingTakesTheChosenScale();
    void cancelledNewDrawingOpensNothing();
    void newDrawingInMetres();
    void scaleChangeIsOneStepToUndoAndTheGridFollows();
    void gridChosenByTheUserStaysWhenTheScaleChanges();
    void eachDrawingKeepsItsOwnGrid();

private:
    // Declared before the window, which is built on a reference to it: members are destroyed in
    // reverse order, so the host outlives the window.
    std::unique_ptr<cad::BuiltinHost> host_;
    std::unique_ptr<DrawingWindow> window_;
    QStringList failures_;
    // Empty means that the proposal is accepted as it stands, not that the question is cancelled.
    std::optional<DrawingSetup> answer_;
    QList<DrawingSetupDialog::Purpose> asked_;
};

void ScaleTest::init()
{
    host_ = std::make_unique<cad::BuiltinHost>();
    window_ = std::make_unique<DrawingWindow>(*host_);
    failures_.clear();
    asked_.clear();
    answer_.reset();
    window_->SetFailureReport([this](const QString& m) { failures_ << m; });
    window_->SetSetupQuestion(
        [this](DrawingSetupDialog::Purpose purpose, const DrawingSetup& proposal) {
            asked_ << purpose;
            return answer_ ? answer_ : std::optional<DrawingSetup>(proposal);
        });
    window_->show();
}

// The window goes before the host it refers to. The failures are checked last, so that one
// reported during teardown still counts and a failed check cannot skip the teardown.
void ScaleTest::cleanup()
{
    window_.reset();
    host_.reset();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

void ScaleTest::parsesTheScaleAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<DrawingScale>>("scale");
    using S = std::optional<DrawingScale>;
    QTest::newRow("ratio") << "1:500" << S({1, 500});
    QTest::newRow("spaces") << "  1 : 1000 " << S({1, 1000});
    // Digits and colon as a Japanese input method types them.
    QTest::newRow("full-width") << QStringLiteral("１：２５００") << S({1, 2500});
    QTest::newRow("slash") << "1/200" << S({1, 200});
    QTest::newRow("denominator alone") << "5000" << S({1, 5000});
    QTest::newRow("enlarging") << "2:1" << S({2, 1});
    // The largest 32-bit signed value is still accepted; the "too large" row below is one more and
    // must be refused, not wrapped round.
    QTest::newRow("largest") << "1:2147483647" << S({1, 2147483647});
    // From here on an empty optional is expected: the text must be refused.
    QTest::newRow("empty") << "" << S();
    QTest::newRow("zero numerator") << "0:500" << S();
    QTest::newRow("zero denominator") << "1:0" << S();
    QTest::newRow("negative") << "-1:500" << S();
    QTest::newRow("decimal") << "1.5:500" << S();
    QTest::newRow("three parts") << "1:500:2" << S();
    QTest::newRow("words") << "half" << S();
    QTest::newRow("too large") << "1:2147483648" << S();
}

void ScaleTest::parsesTheScaleAsTyped()
{
    QFETCH(QString, text);
    QFETCH(std::optional<DrawingScale>, scale);
    const auto parsed = ParseScaleText(text);
    // A mismatch ends the test here, so the dereferences below only run when both hold a value.
    QCOMPARE(parsed.has_value(), scale.has_value());
    if (scale) {
        QCOMPARE(parsed->numerator, scale->numerator);
        QCOMPARE(parsed->denominator, scale->denominator);
        // The text written for a scale must read back as the same scale, whichever form was typed:
        // "1/200" gives 1 and 200, and so must its written form.
        QCOMPARE(ParseScaleText(ScaleText(*parsed)), parsed);
    }
}

void ScaleTest::dialogOffersTheMapScalesAndRefusesABadOne()
{
    DrawingSetup proposal;
    proposal.name = "区域図";
    proposal.scale = {1, 1000};
    DrawingSetupDialog dialog(DrawingSetupDialog::Purpose::NewDrawing, proposal);
    QComboBox& scale = dialog.ScaleBox();
    QStringList offered;
    for (int i = 0; i < scale.count(); ++i) {
        offered << scale.itemText(i);
    }
    QCOMPARE(offered, QStringList({"1:500", "1:1000", "1:2500", "1:5000"}));
    QCOMPARE(scale.currentText(), QString("1:1000"));
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());

    // A ratio half typed: OK is disabled and no setup can be taken from the dialog.
    scale.setCurrentText("1:");
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dialog.Setup());
    // Not among the four offered, so the box has to take typed scales too.
    scale.setCurrentText("1:3000");
    QVERIFY(ok->isEnabled());
    // The scale is valid at this point, so it is the blank name alone that disables OK.
    dialog.NameEdit()->setText("  ");
    QVERIFY(!ok->isEnabled());
    dialog.NameEdit()->setText("区域図2");
    const auto setup = dialog.Setup();
    QVERIFY(setup);
    QCOMPARE(setup->name, QString("区域図2"));
    QCOMPARE(setup->scale, (DrawingScale{1, 3000}));

    // Changing the scale asks for no name.
    DrawingSetupDialog change(DrawingSetupDialog::Purpose::ChangeScale, proposal);
    QVERIFY(change.NameEdit() == nullptr);
    QVERIFY(change.Setup());
}

void ScaleTest::newDrawingTakesTheChosenScale()
{
    answer_ = DrawingSetup{"区域図", {1, 2500}};
    QVERIFY(window_->NewDrawing());
    QCOMPARE(asked_, QList<DrawingSetupDialog::Purpose>{DrawingSetupDialog::Purpose::NewDrawing});
    QCOMPARE(window_->TabCount(), 1);
    const auto& document = window_->CurrentCanvas()->Document();
    QCOMPARE(document->Name(), std::string("区域図"));
    QCOMPARE(document->Scale().ScaleDenominator(), 2500);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:2500  mm"));
    // One paper millimetre.
    QCOMPARE(window_->GridSpacing(), 2500.0);
    // A new drawing is nothing to save yet.
    QVERIFY(!window_->IsModified(window_->CurrentCanvas()));

    // The next one is offered the scale chosen last.
    answer_.reset();
    // With no answer set, the callback hands back the window's own proposal, so the 2500 below can
    // only come from that proposal.
    QVERIFY(window_->NewDrawing());
    QCOMPARE(window_->CurrentCanvas()->Document()->Scale().ScaleDenominator(), 2500);
}

void ScaleTest::newDrawingInMetres()
{
    DrawingSetup proposal{"区域図", {1, 500}};
    DrawingSetupDialog dialog(DrawingSetupDialog::Purpose::NewDrawing, proposal);
    QComboBox* unit = dialog.UnitBox();
    QVERIFY(unit != nullptr);
    QCOMPARE(unit->count(), 3);
    // Looked up by its data, so the order of the units in the box does not matter.
    unit->setCurrentIndex(unit->findData(static_cast<int>(cad::DrawingUnit::Metre)));
    const auto setup = dialog.Setup();
    QVERIFY(setup);
    QCOMPARE(setup->unit, cad::DrawingUnit::Metre);

    answer_ = setup;
    QVERIFY(window_->NewDrawing());
    const auto& document = window_->CurrentCanvas()->Document();
    QCOMPARE(document->Units(), cad::DrawingUnit::Metre);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:500  m"));
    // A paper millimetre at 1:500 is half a metre.
    QCOMPARE(window_->GridSpacing(), 0.5);
    QVERIFY(DrawingSetupDialog(DrawingSetupDialog::Purpose::ChangeScale, *setup).UnitBox() ==
            nullptr);
}

void ScaleTest::cancelledNewDrawingOpensNothing()
{
    // Replaces the fixture's callback, which has no way to cancel.
    window_->SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup&) { return std::nullopt; });
    QVERIFY(!window_->NewDrawing());
    QCOMPARE(window_->TabCount(), 0);
    // No tab is not enough: the host must not be left holding a document without one.
    QCOMPARE(host_->Documents().size(), std::size_t{0});
}

void ScaleTest::scaleChangeIsOneStepToUndoAndTheGridFollows()
{
    window_->NewDrawing(DrawingSetup{"図面", {1, 500}});
    DrawingCanvas* canvas = window_->CurrentCanvas();
    QCOMPARE(window_->GridSpacing(), 500.0);
    // The name stays empty, since a change of scale does not ask for one.
    answer_ = DrawingSetup{{}, {1, 1000}};
    window_->AskScaleChange();
    QCOMPARE(asked_.back(), DrawingSetupDialog::Purpose::ChangeScale);
    QCOMPARE(canvas->Document()->Scale().ScaleDenominator(), 1000);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:1000  mm"));
    QCOMPARE(window_->GridSpacing(), 1000.0);
    // The host keeps its own snapping settings, which must agree with the spacing the window
    // shows.
    QCOMPARE(host_->Snapping().grid, 1000.0);
    QVERIFY(window_->IsModified(canvas));

    QUndoStack* stack = window_->UndoGroup().activeStack();
    // Scale and grid both changed, yet one undo has to bring back both, from 1000 to 500.
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(canvas->Document()->Scale().ScaleDenominator(), 500);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:500  mm"));
    QCOMPARE(window_->GridSpacing(), 500.0);
    QVERIFY(!window_->IsModified(canvas));
    stack->redo();
    QCOMPARE(canvas->Document()->Scale().ScaleDenominator(), 1000);

    // The same scale again is no change.
    QVERIFY(window_->ChangeScale({1, 1000}));
    QCOMPARE(stack->count(), 1);
}

void ScaleTest::gridChosenByTheUserStaysWhenTheScaleChanges()
{
    window_->NewDrawing(DrawingSetup{"図面", {1, 500}});
    window_->SetSnapping(cad::SnapMode::Grid, 250.0);
    window_->SetSnapping(cad::SnapMode::Grid, 200.0);
    QUndoStack* stack = window_->UndoGroup().activeStack();
    // Spacings set one after another are one step.
    QCOMPARE(stack->count(), 1);
    // A grid that still followed the scale would now be 5000; the 200 set by hand stays.
    QVERIFY(window_->ChangeScale({1, 5000}));
    QCOMPARE(window_->GridSpacing(), 200.0);
    QCOMPARE(window_->CurrentCanvas()->Document()->Scale().ScaleDenominator(), 5000);
    // The first undo takes back the scale, the second the merged spacings, so the grid goes from
    // 200 straight to 500 without stopping at 250.
    stack->undo();
    stack->undo();
    QCOMPARE(window_->GridSpacing(), 500.0);
    QCOMPARE(host_->Snapping().grid, 500.0);
}

void ScaleTest::eachDrawingKeepsItsOwnGrid()
{
    window_->NewDrawing(DrawingSetup{"一", {1, 500}});
    DrawingCanvas* first = window_->CurrentCanvas();
    window_->NewDrawing(DrawingSetup{"二", {1, 2500}});
    QCOMPARE(window_->GridSpacing(), 2500.0);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:2500  mm"));
    // Switches tabs without going through the window's own methods, so the window has to notice
    // the change itself.
    window_->findChild<QTabWidget*>()->setCurrentWidget(first);
    QCOMPARE(window_->GridSpacing(), 500.0);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:500  mm"));
    // Setting a spin box from code also emits its change signal; taken for the user's edit, it
    // would mark the drawing as modified.
    QCOMPARE(window_->findChild<QDoubleSpinBox*>("gridSpacing")->value(), 500.0);
    // Showing another drawing's grid changes neither drawing.
    QVERIFY(!window_->IsModified(first));
}

namespace {
// Constructing this object is what registers the test, so nothing else needs to refer to it.
const quillane::gui::testing::RegisterWindowTest<ScaleTest> registered;
}

#include "ScaleTest.moc"
