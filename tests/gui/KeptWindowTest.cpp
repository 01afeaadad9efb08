// The drawing window as the user left it, in the next run: size, panels
// and snapping.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "app/gui/SnapBar.h"
#include "cad/model/BuiltinHost.h"

#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

// Plays successive program runs inside one process, joined by nothing but an ini file in a
// temporary folder. A first window is changed and destroyed, then a second one built on the same
// path must show what was kept. The damaged case writes the ini directly and starts a single run
// on it. Each first run sits in its own block, because it has to be gone before the next one reads
// the file.
class KeptWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndSnappingAreKeptBetweenRuns();
    void damagedKeptValuesAreNotUsed();
    void recentFilesAreKeptNewestFirst();
};

namespace {

// The host is declared before the window because the window is constructed from it; members are
// destroyed in reverse, so the host also outlives the window.
struct Run {
    cad::BuiltinHost host;
    DrawingWindow window{host};
    explicit Run(const QString& settings) { window.UseKeptSettings(settings); }
    SnapBar& Bar() const { return *window.findChild<SnapBar*>("snapBar"); }
};

} // namespace

void KeptWindowTest::windowAndSnappingAreKeptBetweenRuns()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath("DrawingWindow.ini");
    {
        Run first(settings);
        first.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.window));
        first.window.resize(700, 450);
        first.window.Layers().hide();
        first.Bar().Set(cad::SnapMode::Line, 1.0);
        first.Bar().SetAperturePixels(12);
        QVERIFY(first.window.close());
    }
    Run second(settings);
    QCOMPARE(second.Bar().Mode(), cad::SnapMode::Line);
    QCOMPARE(second.Bar().AperturePixels(), 12);
    // The host is asked as well as the bar: a restored mode that only changed the display would
    // pass the check above.
    QCOMPARE(second.host.Snapping().mode, cad::SnapMode::Line);
    second.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second.window));
    QCOMPARE(second.window.size(), QSize(700, 450));
    QVERIFY(!second.window.Layers().isVisible());
}

void KeptWindowTest::damagedKeptValuesAreNotUsed()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath("DrawingWindow.ini");
    {
        // The block matters: QSettings writes pending values when destroyed, so the file is
        // complete before the run opens it.
        QSettings kept(settings, QSettings::IniFormat);
        kept.setValue("Snap/Mode", 99);
        kept.setValue("Snap/AperturePixels", -4);
        kept.setValue("Window/Geometry", QByteArray("not a geometry"));
    }
    Run run(settings);
    QCOMPARE(run.Bar().Mode(), cad::SnapMode::Free);
    QCOMPARE(run.Bar().AperturePixels(), SnapBar::kDefaultAperturePixels);
}

void KeptWindowTest::recentFilesAreKeptNewestFirst()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath("DrawingWindow.ini");
    const auto file = [&](int i) { return folder.filePath(QStringLiteral("d%1.json").arg(i)); };
    {
        Run first(settings);
        // QFAIL returns from the lambda only; the test is marked failed but carries on.
        first.window.SetFailureReport([](const QString& m) { QFAIL(qPrintable(m)); });
        // Two files more than the list holds. With a limit of 8, files 0 to 9 are saved and 9 to 2
        // remain; reopening 5 gives 5, 9, 8, 7, 6, 4, 3, 2.
        for (int i = 0; i < DrawingWindow::kRecentFiles + 2; ++i) {
            first.window.NewDrawing(DrawingSetup{QStringLiteral("d%1").arg(i), {1, 500}});
            QVERIFY(first.window.SaveCurrentAs(file(i)));
        }
        // Opened again: to the top, not twice.
        while (first.window.TabCount() > 0) {
            // A tab that refuses to close ends the test here instead of looping for ever.
            QVERIFY(first.window.CloseTab(0));
        }
        QVERIFY(first.window.OpenFile(file(5)));
        QCOMPARE(first.window.RecentFiles().size(), DrawingWindow::kRecentFiles);
        QCOMPARE(first.window.RecentFiles().front(), file(5));
        QCOMPARE(first.window.RecentFiles().count(file(5)), 1);
        QVERIFY(!first.window.RecentFiles().contains(file(0)));
    }
    Run second(settings);
    QCOMPARE(second.window.RecentFiles().front(), file(5));
    QCOMPARE(second.window.RecentFiles().at(1), file(DrawingWindow::kRecentFiles + 1));
    // ファイル → 最近使ったファイル opens it.
    auto* menu = second.window.findChild<QMenu*>("recentFiles");
    QVERIFY(menu != nullptr);
    // Emitted by hand so the entries can be checked without popping the menu up, which would need
    // a user to close it.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), DrawingWindow::kRecentFiles);
    // Entry 1 is the second newest file, so the path compared below also proves that the menu
    // follows the list's order.
    menu->actions().at(1)->trigger();
    QCOMPARE(second.window.TabCount(), 1);
    QCOMPARE(second.window.PathOf(second.window.CurrentCanvas()),
             file(DrawingWindow::kRecentFiles + 1));
}

namespace {
const RegisterWindowTest<KeptWindowTest> registered;
}

#include "KeptWindowTest.moc"
