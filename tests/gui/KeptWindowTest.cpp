// The drawing window as the user left it, in the next run: size, panels
// and snapping.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "app/gui/LayersPanel.h"
#include "app/gui/SnapBar.h"
#include "cad/BuiltinHost.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class KeptWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndSnappingAreKeptBetweenRuns();
    void damagedKeptValuesAreNotUsed();
};

namespace {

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
        QSettings kept(settings, QSettings::IniFormat);
        kept.setValue("Snap/Mode", 99);
        kept.setValue("Snap/AperturePixels", -4);
        kept.setValue("Window/Geometry", QByteArray("not a geometry"));
    }
    Run run(settings);
    QCOMPARE(run.Bar().Mode(), cad::SnapMode::Free);
    QCOMPARE(run.Bar().AperturePixels(), SnapBar::kDefaultAperturePixels);
}

namespace {
const RegisterWindowTest<KeptWindowTest> registered;
}

#include "KeptWindowTest.moc"
