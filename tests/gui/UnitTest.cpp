// The drawing's unit in the drawing window: changed from the edit menu as
// one step to undo.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

using namespace quillane;
using namespace quillane::gui;

// Changes the unit of a 1:25000 drawing through the menu action, undoes and redoes it, then tries
// a unit already set and one that is refused. The host and window are built anew before each test
// function. Failures the window reports are gathered in a list that must be empty at the end, so a
// report fails the test even if its own checks passed.
class UnitTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unitChangeIsOneStepToUndoAndTheGridFollows();

private:
    // Looks up the current canvas at each call, so after NewDrawing it gives the new drawing's
    // document.
    cad::BuiltinDocument& Document() { return *window_->CurrentCanvas()->Document(); }

    // Declared before window_, which is built on it, so that it is destroyed after it.
    std::unique_ptr<cad::BuiltinHost> host_;
    std::unique_ptr<DrawingWindow> window_;
    QStringList failures_;
};

void UnitTest::init()
{
    host_ = std::make_unique<cad::BuiltinHost>();
    window_ = std::make_unique<DrawingWindow>(*host_);
    failures_.clear();
    window_->SetFailureReport([this](const QString& m) { failures_ << m; });
    window_->show();
}

void UnitTest::cleanup()
{
    // Before the host it uses, and before the check, so that failures reported while closing count
    // too.
    window_.reset();
    host_.reset();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

void UnitTest::unitChangeIsOneStepToUndoAndTheGridFollows()
{
    window_->NewDrawing(DrawingSetup{"図面", {1, 25000}});
    // A paper millimetre at 1:25000 is 25000 mm, and the unit is still the millimetre.
    QCOMPARE(window_->GridSpacing(), 25000.0);
    QUndoStack* stack = window_->UndoGroup().activeStack();

    // From the edit menu, as a user changes it.
    QAction* metres = window_->findChild<QAction*>("units_m");
    QVERIFY(metres != nullptr);
    auto* menu = qobject_cast<QMenu*>(metres->parent());
    QVERIFY(menu != nullptr);
    // The menu is not opened here, so its signal is sent by hand before the check mark is read.
    emit menu->aboutToShow();
    QVERIFY(window_->findChild<QAction*>("units_mm")->isChecked());
    metres->trigger();
    QCOMPARE(Document().Units(), cad::DrawingUnit::Metre);
    // The tool is told 1:25: a paper millimetre is 25 m.
    QCOMPARE(Document().Scale().ScaleDenominator(), 25);
    // The map scale stays; only the tool's figure shrinks, 25000 / 1000 mm = 25.
    QCOMPARE(Document().MapScale().denominator, 25000);
    QCOMPARE(window_->GridSpacing(), 25.0);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:25000  m"));
    QVERIFY(window_->IsModified(window_->CurrentCanvas()));
    QCOMPARE(stack->count(), 1);

    stack->undo();
    QCOMPARE(Document().Units(), cad::DrawingUnit::Millimetre);
    QCOMPARE(Document().Scale().ScaleDenominator(), 25000);
    QCOMPARE(window_->GridSpacing(), 25000.0);
    QCOMPARE(window_->ScaleShown(), QStringLiteral("縮尺 1:25000  mm"));
    QVERIFY(!window_->IsModified(window_->CurrentCanvas()));
    stack->redo();
    QCOMPARE(Document().Units(), cad::DrawingUnit::Metre);

    // The same unit again is no step; one the scale cannot be used in is
    // refused.
    QVERIFY(window_->ChangeUnits(cad::DrawingUnit::Metre));
    QCOMPARE(stack->count(), 1);
    // Counted in metres this ratio would be 3000000 x 1000 = 3000000000 to 1.
    window_->NewDrawing(DrawingSetup{"大", {3000000, 1}});
    QVERIFY(!window_->ChangeUnits(cad::DrawingUnit::Metre));
    QCOMPARE(Document().Units(), cad::DrawingUnit::Millimetre);
    // Asked for again, as stack was taken while the first drawing was active.
    QCOMPARE(window_->UndoGroup().activeStack()->count(), 0);
}

namespace {
const quillane::gui::testing::RegisterWindowTest<UnitTest> registered;
}

#include "UnitTest.moc"
