// Settings that cannot be saved in the desktop program: the legend line is
// drawn, and the drawing window's status bar says once, in Japanese, that
// the settings were not saved and why.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/GuiSession.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class SettingsNoteTest : public QObject {
    Q_OBJECT

private slots:
    void unsavedSettingsAreSaidOnceInTheStatusBar();
};

void SettingsNoteTest::unsavedSettingsAreSaidOnceInTheStatusBar()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteDefinitions(folder.path());
    // A settings file made read-only, holding another curve type than the
    // one the line is drawn with.
    const QString settings = folder.filePath("ZudeVava.ini");
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Main]\r\nPoly=1\r\nMag=100\r\nDir=0\r\n");
    }
    QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner));
    GuiOptions options;
    options.files = tool::ProgramFiles::InFolder(folder.path().toStdString());
    options.lockPath = folder.filePath("instance.lock");
    GuiSession session(options);
    QStringList failures;
    session.Drawing().SetFailureReport([&](const QString& m) { failures << m; });
    session.Drawing().SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
    session.Drawing().SetSaveQuestion([](const QString&) { return QMessageBox::Discard; });
    QVERIFY(session.Open());
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(session.Tool().ControlWidget("optPolyLineType(0)")),
        Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(session.Tool().ControlWidget("cmdStart")),
                      Qt::LeftButton);
    DrawingWindow& drawing = session.Drawing();
    QVERIFY(QTest::qWaitForWindowExposed(&drawing));
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    const QString note = drawing.StatusMessage();
    QVERIFY2(note.contains(QStringLiteral("設定")) &&
                 note.contains(QStringLiteral("保存できません")) && note.contains("ZudeVava.ini"),
             qPrintable(note));
    // Said once: the next line draws without saying it again.
    drawing.ShowMessage(QString(), 1000);
    ClickAt(canvas, 0, 5);
    ClickAt(canvas, 10, 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 2);
    QCOMPARE(drawing.StatusMessage(), QString());
}

namespace {
const RegisterWindowTest<SettingsNoteTest> registered;
}

#include "SettingsNoteTest.moc"
