// The desktop program as a CAD user works it: one running copy, files
// changed behind its back, the keys of a pick from every window, the
// magnification box as a text box, the tool started again, Ctrl+Z during a
// pick, zoom keys, the grid kept between runs, and the live legend preview.
#include "GuiFixture.h"

#include "app/gui/GuiSession.h"
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/DrawingWalk.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTestEventList>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// Twelve significant digits hide the rounding noise of a double: 0.1 + 0.2 gives "0.3" here. Two
// legends built by different routes to the same numbers thus compare equal as text.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}

// The one spelling of a point in the leaf texts, x and y joined by a comma in drawing units.
QString Point(const host::HostPoint& p)
{
    return Number(p.X()) + "," + Number(p.Y());
}

// Every leaf of a legend line in order, with its layer, styles and shape.
QStringList Leaves(const host::HostPrimitive& legend)
{
    QStringList leaves;
    // The walk goes down into groups and hands over what lies in them, so two legends nested alike
    // or not give comparable flat lists. The order of the list is the order of the walk and takes
    // part in the comparison.
    cad::ForEachLeaf(legend, [&](const host::HostPrimitive& leaf) {
        QString text = QStringLiteral("%1 L%2 S%3/%4 ")
                           .arg(static_cast<int>(leaf.Kind()))
                           .arg(leaf.Layer())
                           .arg(leaf.Style1())
                           .arg(leaf.Style2());
        using host::PrimitiveKind;
        // The casts below are to references, so a leaf whose Kind() does not agree with its class
        // throws std::bad_cast instead of giving a wrong text. A new kind needs its own case, or
        // its shape is left out of the text and differences in it go unseen.
        switch (leaf.Kind()) {
        case PrimitiveKind::Line: {
            const auto& line = dynamic_cast<const host::HostLine&>(leaf);
            text += Point(line.StartPoint()) + " " + Point(line.EndPoint());
            break;
        }
        // The number of vertices takes part too, since each adds its own pair to the text. The
        // blank left at the end does no harm: both sides of a comparison are written by this same
        // code.
        case PrimitiveKind::Polyline:
            for (const host::HostPoint& p :
                 dynamic_cast<const host::HostPolyline&>(leaf).CurvePoints().Points()) {
                text += Point(p) + " ";
            }
            break;
        case PrimitiveKind::Circle: {
            const auto& circle = dynamic_cast<const host::HostCircle&>(leaf);
            text += Point(circle.Center()) + " r" + Number(circle.Radius());
            break;
        }
        // Both ends are written in order beside the centre and the radius, so an arc running the
        // other way round gives another text though its circle is the same.
        case PrimitiveKind::Arc: {
            const auto& arc = dynamic_cast<const host::HostArc&>(leaf);
            text += Point(arc.Center()) + " " + Point(arc.StartPoint()) + " " +
                    Point(arc.EndPoint()) + " r" + Number(arc.Radius());
            break;
        }
        case PrimitiveKind::Mark: {
            const auto& mark = dynamic_cast<const host::HostMark&>(leaf);
            text += Point(mark.Position()) + " s" + Number(mark.Size());
            break;
        }
        case PrimitiveKind::Text: {
            const auto& t = dynamic_cast<const host::HostText&>(leaf);
            text += Point(t.Position()) + " h" + Number(t.Height()) + " " +
                    QString::fromStdString(t.Text());
            break;
        }
        // A group has no shape of its own; should one be handed over, its text is just the kind,
        // layer and styles.
        case PrimitiveKind::Group:
            break;
        }
        leaves << text;
    });
    return leaves;
}

// A file that can't be opened reads as empty bytes, the same as an empty file. Comparing two reads
// therefore also works for a file that is not there yet: it stays equal until someone writes
// something into it.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. QVERIFY returns from this helper alone: the test is marked failed,
// but its caller goes on. The file is closed as the QFile goes out of scope, so the bytes are on
// disk when the caller reads or saves next.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Where a key of the pick is pressed.
enum class KeyPlace { ToolList, MenuBarAfterEscape, ToolWindow };

} // namespace

// Data columns are carried through Qt's meta-type system, which must know both enums for addColumn
// and QFETCH. The macro belongs at global scope, after the enum is defined, hence its place
// between the unnamed namespace and the class.
Q_DECLARE_METATYPE(KeyPlace)
Q_DECLARE_METATYPE(DrawingWindow::ChangedOnDiskAnswer)

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared. init and cleanup go around each test,
    // and around each row of a test with data; a slot ending in _data fills the rows for the slot
    // of the same name.
    void init();
    void cleanup();

    void secondCopyBringsTheRunningOneToTheFront();
    void keysAndMenusOfADesktopProgram();
    void chosenKindIsKeptAfterCtrlLAndBetweenRuns();
    void savingOverAFileChangedOnDiskAsks_data();
    void savingOverAFileChangedOnDiskAsks();

    void pickKeysReachTheToolFromEveryWindow_data();
    void pickKeysReachTheToolFromEveryWindow();
    void textBoxKeepsItsKeysDuringAPick();

    void magnificationBoxEditsAsATextBox_data();
    void magnificationBoxEditsAsATextBox();
    void magnificationShownIsTheOneUsed_data();
    void magnificationShownIsTheOneUsed();

    void legendToolStartsAgain_data();
    void legendToolStartsAgain();
    void legendToolCommandRaisesAnOpenToolWindow();

    void ctrlZDuringAPickStepsBackOnePoint();
    void zoomKeys_data();
    void zoomKeys();
    void gridSpacingKeptBetweenRuns();

    void marksDrawnWithTheirSize_data();
    void marksDrawnWithTheirSize();

    void previewMatchesTheDrawnLegend_data();
    void previewMatchesTheDrawnLegend();
    void previewFollowsTheToolWindowAndTheViewMenu();
    void slowPreviewWaitsForThePointerToRest();

private:
    GuiSession& Session();
    DrawingCanvas& Start();
    QLineEdit& MagBox() const;

    // Holds the definitions, the settings, the lock and the saved drawings of one test. It
    // outlives the sessions made in that test, which is how a second run finds what the first one
    // kept.
    std::unique_ptr<QTemporaryDir> folder_;
    // Read when a session is made. A test that wants another drawing path must set it before its
    // first Session() or Start(), or after session_.reset().
    GuiOptions options_;
    std::unique_ptr<GuiSession> session_;
    // Messages the drawing window reported in place of showing them. cleanup() fails the test if
    // one is left here, so a test that expects a report has to install its own receiver.
    QStringList failures_;
};

// A new folder for each test and each row, so no settings, lock or drawing of an earlier one is
// found. The options are made anew as well, since some tests set a drawing path in them.
void DesktopTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    WriteDefinitions(folder_->path());
    options_ = GuiOptions{};
    options_.files = quillane::tool::ProgramFiles::InFolder(folder_->path().toStdString());
    // The lock lies in the test's own folder: sessions made from the same options_ compete for it,
    // while a copy of the program running elsewhere on the machine does not.
    options_.lockPath = folder_->filePath("instance.lock");
    failures_.clear();
}

// The session goes first, so that a failure reported while its windows are torn down is still in
// the list when it is checked, and the folder it works in is still there.
void DesktopTest::cleanup()
{
    session_.reset();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

// Made at the first call and kept until session_.reset(); the next call then makes another from
// options_ as they are by then, which is how the tests play a second run. The windows are not
// opened here: that is left to Open() or Start().
GuiSession& DesktopTest::Session()
{
    if (!session_) {
        session_ = std::make_unique<GuiSession>(options_);
        DrawingWindow& drawing = session_->Drawing();
        drawing.SetFailureReport([this](const QString& m) { failures_ << m; });
        // The questions are answered in the user's place, since a dialog would wait for a click
        // that doesn't come. Discard lets a window with undrawn or unsaved work close.
        drawing.SetSaveQuestion([](const QString&) { return QMessageBox::Discard; });
        // Takes the proposed sheet setup as it is, as if the user had just pressed OK.
        drawing.SetSetupQuestion(
            [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
        // Every preview made at once, however slow the build; the pause of
        // a slow one has a test of its own.
        drawing.SetPreviewBudget(60'000);
    }
    return *session_;
}

// Brings the program to the point where points can be picked and gives the canvas to pick on. It
// can be called again after the tool has ended and been brought back: the drawing window is then
// still visible, so the session isn't opened twice.
DrawingCanvas& DesktopTest::Start()
{
    GuiSession& session = Session();
    if (!session.Tool().isVisible() && !session.Drawing().isVisible()) {
        // QVERIFY expands to a plain return, which a function returning a reference can't have;
        // the lambda gives it a void function to return from. After a failure the code below still
        // runs, with the test already marked failed.
        [&] { QVERIFY(session.Open()); }();
    }
    auto* start = qobject_cast<QPushButton*>(session.Tool().ControlWidget("cmdStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    DrawingWindow& drawing = session.Drawing();
    // Mouse and key events are sent right after this, and they need a window that has been laid
    // out and shown, or positions on the canvas mean nothing.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&drawing)); }();
    return *drawing.CurrentCanvas();
}

// Goes to session_ directly and does not make one, so Session() or Start() must have been called
// before.
QLineEdit& DesktopTest::MagBox() const
{
    return *qobject_cast<QLineEdit*>(session_->Tool().ControlWidget("txtMag"));
}

// ---------------------------------------------------------------- no lost work

void DesktopTest::secondCopyBringsTheRunningOneToTheFront()
{
    // The tool ended; the drawing window stays open with the user's work.
    DrawingCanvas& canvas = Start();
    // With no point picked, Escape ends the tool and leaves the drawing window alone.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(Session().Tool().Model().Closed());
    QVERIFY(Session().Drawing().isVisible());

    // The spy is set up before the second copy tries to open, or the signal could pass unheard.
    QSignalSpy activated(&Session(), &GuiSession::activated);
    {
        // The same options mean the same lock file, so this copy finds the lock taken: Open()
        // gives false and shows no window. The block ends its life before the third copy is tried.
        GuiSession second(options_);
        QVERIFY(!second.Open());
        QVERIFY(second.Tool().Model().Closed());
        QVERIFY(!second.Tool().isVisible());
    }
    // The request comes in through the event loop, so the test keeps that running until the signal
    // has arrived. A count of exactly one also rules out a double activation.
    QTRY_COMPARE(activated.count(), 1);

    // Once every window is closed the next copy starts.
    Session().Drawing().close();
    QVERIFY(Session().Finished());
    // session_ still exists here, so it is the closing of the last window, not the destruction of
    // the session, that must have given up the lock.
    GuiSession third(options_);
    QVERIFY(third.Open());
}

void DesktopTest::keysAndMenusOfADesktopProgram()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    // Matches the beginning of the text, so a mnemonic or dots after the name don't matter. With
    // several matches the first found is given, with none a null pointer, which is why the callers
    // test a name for null before using it.
    const auto action = [&](const QString& text) -> QAction* {
        for (QAction* each : drawing.findChildren<QAction*>()) {
            if (each->text().startsWith(text)) {
                return each;
            }
        }
        return nullptr;
    };
    QVERIFY(action(QStringLiteral("名前を付けて保存")) != nullptr);
    QCOMPARE(action(QStringLiteral("名前を付けて保存"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // Right-click 確定 while points are picked finishes the line.
    {
        // The menu is filled but not popped up: a shown context menu would hold the test until
        // someone closed it. A fresh one is filled for each state, since the actions are enabled
        // as they are filled in.
        QMenu menu;
        canvas.FillContextMenu(menu);
        auto* finish = menu.findChild<QAction*>("finishLine");
        QVERIFY(finish != nullptr);
        // No point has been picked yet, so there is no line to finish. After the two clicks below
        // the same entry is enabled, and triggering it draws the one legend line.
        QVERIFY(!finish->isEnabled());
    }
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    {
        QMenu menu;
        canvas.FillContextMenu(menu);
        auto* finish = menu.findChild<QAction*>("finishLine");
        QVERIFY(finish->isEnabled());
        finish->trigger();
    }
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);

    // F1: the HTML guide's first page as the build made it, a file that is there.
    QList<QUrl> opened;
    // Stands in for the desktop's browser: it records the address and answers true, as an opener
    // that succeeded.
    drawing.SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    drawing.activateWindow();
    // A shortcut is matched in the active window, so the key press has to wait until this one is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&drawing));
    QTest::keyClick(&canvas, Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QVERIFY2(opened.front().isLocalFile() && QFile::exists(opened.front().toLocalFile()) &&
                 opened.front().path().endsWith(QStringLiteral("/guide/index.html")),
             qPrintable(opened.front().toString()));
    // Installed, the guide lies in share/quillane/guide beside bin, where
    // the package puts it (tests/package), wherever the package is unpacked.
    QCOMPARE(DrawingWindow::GuideCandidates(QStringLiteral("/opt/copy/usr/bin")).front(),
             QStringLiteral("/opt/copy/usr/share/quillane/guide/index.html"));
    // ヘルプ → ガイド, where no guide is: the places looked in, in Japanese.
    QStringList reports;
    // Takes the place of the fixture's receiver, because the report coming now is expected and
    // would otherwise fail the test in cleanup().
    drawing.SetFailureReport([&](const QString& message) { reports << message; });
    drawing.SetGuidePages({QStringLiteral("/nonexistent/guide/index.html")});
    action(QStringLiteral("ガイド"))->trigger();
    // Still the one address from F1: a page that isn't on disk is reported and not handed to the
    // opener.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.front().startsWith(QStringLiteral("ガイド (HTML) が見つかりません。")) &&
                 reports.front().contains(QStringLiteral("/nonexistent/guide/index.html")),
             qPrintable(reports.front()));
    QVERIFY(action(QStringLiteral("バージョン情報")) != nullptr);
    QVERIFY2(QRegularExpression(QStringLiteral("^Quillane \\d+\\.\\d+"))
                 .match(DrawingWindow::VersionText())
                 .hasMatch(),
             qPrintable(DrawingWindow::VersionText()));

    // Ctrl+Q ends the program: both windows close.
    QTest::keyClick(&canvas, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!drawing.isVisible());
    QVERIFY(!Session().Tool().isVisible());
    QVERIFY(Session().Finished());
}

void DesktopTest::chosenKindIsKeptAfterCtrlLAndBetweenRuns()
{
    DrawingCanvas& canvas = Start();
    auto* list = qobject_cast<QListWidget*>(Session().Tool().ControlWidget("lstCombination"));
    // Row 1 is clicked below, so the list must have at least two rows.
    QVERIFY(list != nullptr && list->count() > 1);
    const int before = Session().Tool().Model().CombinationIndex();
    // The viewport, not the list itself, receives the mouse, and visualItemRect is in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(Session().Tool().Model().CombinationIndex(), 1);
    // Guards the test itself: had row 1 been chosen from the start, the checks that it is kept
    // would prove nothing.
    QVERIFY(before != 1);
    // The tool ended without a line drawn, then opened again with Ctrl+L.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(Session().Tool().Model().Closed());
    Session().Drawing().findChild<QAction*>("legendTool")->trigger();
    QVERIFY(Session().Tool().isVisible());
    QCOMPARE(Session().Tool().Model().CombinationIndex(), 1);

    // The next run starts with it too.
    Session().Tool().close();
    Session().Drawing().close();
    QVERIFY(Session().Finished());
    // The old session has to be gone before Session() makes another. The new one reads the same
    // folder, so the choice can have come from nowhere but what the first run wrote.
    session_.reset();
    QVERIFY(Session().Open());
    QCOMPARE(Session().Tool().Model().CombinationIndex(), 1);
}

void DesktopTest::savingOverAFileChangedOnDiskAsks_data()
{
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<DrawingWindow::ChangedOnDiskAnswer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("overwritten");
    QTest::addColumn<bool>("savedElsewhere");
    using A = DrawingWindow::ChangedOnDiskAnswer;
    // The answer is Cancel on purpose: if the question were asked after all, the save would be
    // given up and the row would fail on the result as well as on the count.
    QTest::newRow("unchanged: saved without a question")
        << false << A::Cancel << false << true << false;
    QTest::newRow("changed, 上書き") << true << A::Overwrite << true << true << false;
    QTest::newRow("changed, 別名で保存") << true << A::SaveAs << true << false << true;
    QTest::newRow("changed, キャンセル") << true << A::Cancel << true << false << false;
}

void DesktopTest::savingOverAFileChangedOnDiskAsks()
{
    QFETCH(bool, changedOnDisk);
    QFETCH(DrawingWindow::ChangedOnDiskAnswer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, overwritten);
    QFETCH(bool, savedElsewhere);

    const QString path = folder_->filePath("sheet.json");
    const QString other = folder_->filePath("other.json");
    // Set before Start(), which makes the session. The drawing then has a path from the beginning
    // and SaveCurrent() writes there without asking for a name.
    options_.drawingPath = path;
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    int questions = 0;
    // Counts the questions and checks that the file asked about is the one being saved; the answer
    // comes from the row. The inner lambda is there because QCOMPARE returns without a value.
    drawing.SetChangedOnDiskQuestion([&](const QString& asking) {
        ++questions;
        [&] { QCOMPARE(asking, path); }();
        return answer;
    });
    drawing.SetSaveAsQuestion([&] { return other; });
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QVERIFY(drawing.SaveCurrent());
    // The file as this program last left it, with one legend line in it.
    const QByteArray ours = ReadAll(path);

    // Another legend line, then someone else's save of the same file.
    ClickAt(canvas, 0, 5);
    ClickAt(canvas, 10, 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    // One byte more than our own save: enough to be a different file, and recognisable afterwards
    // when the test asks whose content is on disk.
    const QByteArray theirs = ours + "\n";
    if (changedOnDisk) {
        WriteAll(path, theirs);
    }
    const bool saved = drawing.SaveCurrent();
    QCOMPARE(questions, asked ? 1 : 0);
    // A save under another name counts as a save too; Cancel is the one answer that gives false.
    QCOMPARE(saved, overwritten || savedElsewhere);
    const QByteArray now = ReadAll(path);
    if (overwritten) {
        // The new content has the second legend line, so it equals neither the first save nor the
        // foreign one. In the unchanged row the foreign content was not written, and the
        // comparison with it holds anyway.
        QVERIFY(now != theirs && now != ours);
    } else {
        // After Cancel and after saving elsewhere the other person's file must be left byte for
        // byte.
        QCOMPARE(now, theirs);
    }
    QCOMPARE(QFile::exists(other), savedElsewhere);
    // The drawing stays marked as modified exactly when nothing was saved, so the user is still
    // asked about it on closing.
    QCOMPARE(drawing.IsModified(&canvas), !saved);
    if (savedElsewhere) {
        QCOMPARE(drawing.PathOf(&canvas), other);
    }
}

// ---------------------------------------------------------------- keys of a pick

void DesktopTest::pickKeysReachTheToolFromEveryWindow_data()
{
    QTest::addColumn<KeyPlace>("place");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pointsAfter");
    QTest::addColumn<int>("legendsAfter");
    QTest::addColumn<bool>("toolEnded");
    // Three places times three keys make nine rows. Each starts from two picked points: Enter
    // turns them into one legend line and leaves no point, Backspace leaves one point, Escape
    // drops both and ends the tool.
    const struct {
        const char* name;
        KeyPlace place;
    } places[] = {{"tool window list", KeyPlace::ToolList},
                  {"menu bar after a menu closed with Escape", KeyPlace::MenuBarAfterEscape},
                  {"tool window", KeyPlace::ToolWindow}};
    for (const auto& where : places) {
        QTest::addRow("Enter, %s", where.name)
            << where.place << int(Qt::Key_Return) << 0 << 1 << false;
        QTest::addRow("Backspace, %s", where.name)
            << where.place << int(Qt::Key_Backspace) << 1 << 0 << false;
        QTest::addRow("Escape, %s", where.name)
            << where.place << int(Qt::Key_Escape) << 0 << 0 << true;
    }
}

void DesktopTest::pickKeysReachTheToolFromEveryWindow()
{
    QFETCH(KeyPlace, place);
    QFETCH(int, key);
    QFETCH(int, pointsAfter);
    QFETCH(int, legendsAfter);
    QFETCH(bool, toolEnded);

    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    ToolWindow& tool = Session().Tool();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 4);
    QWidget* target = nullptr;
    switch (place) {
    case KeyPlace::ToolList: {
        // Another kind chosen mid-pick, as its tip invites.
        auto* list = qobject_cast<QListWidget*>(tool.ControlWidget("lstCombination"));
        QVERIFY(list->count() > 1);
        // The click also gives the list the keyboard focus, the situation in which Enter and
        // Backspace could be swallowed by the list instead of reaching the pick.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(tool.Model().CombinationIndex(), 1);
        target = list;
        break;
    }
    case KeyPlace::MenuBarAfterEscape: {
        QMenu* edit = nullptr;
        for (QAction* action : drawing.menuBar()->actions()) {
            if (action->text().startsWith(QStringLiteral("編集"))) {
                edit = action->menu();
            }
        }
        QVERIFY(edit != nullptr);
        // Opens the menu as a click on its title would. The waits around the Escape are needed
        // because menus show and hide through the event loop.
        drawing.menuBar()->setActiveAction(edit->menuAction());
        QTRY_VERIFY(edit->isVisible());
        // This Escape belongs to the menu. If it went on to the tool, the pick would end here, and
        // the Enter row would find no points to draw and the Backspace row none to step back.
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!edit->isVisible());
        target = drawing.menuBar();
        break;
    }
    case KeyPlace::ToolWindow:
        target = &tool;
        break;
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QCOMPARE(int(Session().Tool().Model().PointCount()), pointsAfter);
    QCOMPARE(int(canvas.Document()->Primitives().Count()), legendsAfter);
    QCOMPARE(Session().Tool().Model().Closed(), toolEnded);
}

// The exception to the rows above: a text box in use keeps Backspace for itself. "100" loses its
// last digit and both points stay picked.
void DesktopTest::textBoxKeepsItsKeysDuringAPick()
{
    DrawingCanvas& canvas = Start();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 4);
    QTest::keyClick(&MagBox(), Qt::Key_Backspace);
    QCOMPARE(MagBox().text(), QString("10"));
    QCOMPARE(int(Session().Tool().Model().PointCount()), 2);
}

// ---------------------------------------------------------------- magnification

void DesktopTest::magnificationBoxEditsAsATextBox_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");
    // Turns a short list of keys with modifiers into the event list a row carries; addKeyClick
    // adds press and release together.
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto& [key, modifiers] : list) {
            events.addKeyClick(key, modifiers);
        }
        return events;
    };
    const auto none = Qt::KeyboardModifiers();
    // Each row starts from "100" with the caret at its end. Here the whole text is selected and 8
    // takes its place.
    QTest::newRow("Ctrl+A selects, a digit replaces")
        << keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_8, none}}) << "8";
    QTest::newRow("Home then Delete")
        << keys({{Qt::Key_Home, none}, {Qt::Key_Delete, none}}) << "00";
    // The caret goes in front of the last 0, so 5 lands between the two zeros: 10|0 becomes
    // "1050".
    QTest::newRow("Left then a digit") << keys({{Qt::Key_Left, none}, {Qt::Key_5, none}}) << "1050";
    QTest::newRow("Shift+Left selects the last digit")
        << keys({{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_7, none}}) << "107";
    QTest::newRow("Backspace after Home deletes nothing")
        << keys({{Qt::Key_Home, none}, {Qt::Key_Backspace, none}}) << "100";
    // The letter and the point are refused without touching the selection, so 9 replaces all of
    // "100". Had the refused keys dropped the selection, the result would be "1009".
    QTest::newRow("a filtered character keeps the selection")
        << keys({{Qt::Key_A, Qt::ControlModifier},
                 {Qt::Key_A, none},
                 {Qt::Key_Period, none},
                 {Qt::Key_9, none}})
        << "9";
}

void DesktopTest::magnificationBoxEditsAsATextBox()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    QVERIFY(Session().Open());
    keys.simulate(&MagBox());
    QCOMPARE(MagBox().text(), text);
    // The model must follow the widget key by key, since it is the model's text that the legend is
    // drawn from.
    QCOMPARE(QString::fromStdString(Session().Tool().Model().MagText()), text);
}

void DesktopTest::magnificationShownIsTheOneUsed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0 is refused: the last valid one is used") << "0"
                                                              << "80";
    QTest::newRow("empty: the last valid one") << ""
                                               << "80";
    QTest::newRow("over the spin's range") << "5000"
                                           << "80";
    QTest::newRow("a leading zero is the number") << "090"
                                                  << "90";
}

// A first legend line at 80 makes 80 the last valid magnification. The row's text is then typed
// and a second line drawn, which must succeed even with a text that can't be used; box and model
// afterwards show the number that was used.
void DesktopTest::magnificationShownIsTheOneUsed()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DrawingCanvas& canvas = Start();
    QLineEdit& mag = MagBox();
    mag.selectAll();
    QTest::keyClicks(&mag, "80");
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(mag.text(), QString("80"));

    mag.selectAll();
    // Empties the box before typing. In the row with the empty text keyClicks sends nothing, so
    // the box really is empty when the line is drawn.
    QTest::keyClick(&mag, Qt::Key_Delete);
    QTest::keyClicks(&mag, typed);
    ClickAt(canvas, 0, 5);
    ClickAt(canvas, 10, 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 2);
    QCOMPARE(mag.text(), shown);
    QCOMPARE(Session().Tool().Model().MagValue(), shown.toInt());
}

// ---------------------------------------------------------------- the tool again

void DesktopTest::legendToolStartsAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu ツール → 保安林凡例") << "menu";
    QTest::newRow("tool bar button") << "button";
    QTest::newRow("Ctrl+L") << "shortcut";
}

void DesktopTest::legendToolStartsAgain()
{
    QFETCH(QString, how);
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    // Return has drawn the line and left no points, so this Escape ends the tool and not a pick.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(Session().Tool().Model().Closed());

    auto* command = drawing.findChild<QAction*>("legendTool");
    QVERIFY(command != nullptr);
    if (how == "menu") {
        command->trigger();
    } else if (how == "button") {
        auto* bar = drawing.findChild<QToolBar*>("toolBar");
        QVERIFY(bar != nullptr);
        // The tool bar makes a widget of its own for the action; a click on it tests the button
        // and not just the action behind it.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(command));
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        drawing.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&drawing));
        // Sent to the window and not to the canvas: the shortcut has to work wherever the focus
        // is, as long as the window is active.
        QTest::keyClick(&drawing, Qt::Key_L, Qt::ControlModifier);
    }
    ToolWindow& tool = Session().Tool();
    QVERIFY(tool.isVisible());
    QVERIFY(!tool.Model().Closed());
    // The window is back but waits for its start button, so Start() below has something to press.
    QVERIFY(!tool.Model().Started());

    // A second legend line, in the same drawing, with the same lock.
    DrawingCanvas& again = Start();
    // Starting again must go on with the open drawing. Another canvas would mean a new drawing,
    // and the count of two lines below would not be reached.
    QCOMPARE(&again, &canvas);
    ClickAt(canvas, 0, 5);
    ClickAt(canvas, 10, 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 2);
    QVERIFY(Session().Instance().Held());
}

void DesktopTest::legendToolCommandRaisesAnOpenToolWindow()
{
    Start();
    // Kept as an address: a tool window built anew would have a model of its own, and the point
    // already picked would be lost with the old one.
    const tool::F_Main* model = &Session().Tool().Model();
    ClickAt(*Session().Drawing().CurrentCanvas(), 0, 0);
    Session().Drawing().findChild<QAction*>("legendTool")->trigger();
    // The same window, its pick going on.
    QCOMPARE(&Session().Tool().Model(), model);
    QCOMPARE(int(model->PointCount()), 1);
}

// ---------------------------------------------------------------- undo and zoom

void DesktopTest::ctrlZDuringAPickStepsBackOnePoint()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);

    ClickAt(canvas, 0, 5);
    ClickAt(canvas, 5, 5);
    ClickAt(canvas, 10, 5);
    // One action serves both uses: during a pick it takes back the last point, otherwise the last
    // change of the drawing. Its text says which it will be.
    QAction* undo = drawing.findChild<QAction*>("undo");
    QCOMPARE(undo->text(), QStringLiteral("元に戻す 一点"));
    drawing.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&drawing));
    QTest::keyClick(&canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(Session().Tool().Model().PointCount()), 2);
    // The marks shown for the picked points must shrink along with them, from three to two, while
    // the finished line stays.
    QCOMPARE(canvas.Marks().size(), std::size_t{2});
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    // Two more steps use up the remaining points, 2 to 0. They must stop at the pick and not reach
    // into the drawing's undo stack, where the first legend line lies.
    undo->trigger();
    undo->trigger();
    QCOMPARE(int(Session().Tool().Model().PointCount()), 0);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    // With no pick, the last legend line is undone, named by its kind.
    QVERIFY2(undo->text().startsWith(QStringLiteral("元に戻す 凡例線 ")), qPrintable(undo->text()));
    undo->trigger();
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);
}

void DesktopTest::zoomKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("factor");
    QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << 1.5;
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << 1.5;
    // Zooming out is the exact inverse of zooming in, so one key after the other returns to the
    // same scale.
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << 1.0 / 1.5;
}

void DesktopTest::zoomKeys()
{
    QFETCH(int, key);
    QFETCH(double, factor);
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    drawing.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&drawing));
    const double before = canvas.View().pixelsPerUnit;
    QTest::keyClick(&canvas, static_cast<Qt::Key>(key), Qt::ControlModifier);
    // QCOMPARE on doubles allows a small relative difference, so it makes no difference whether
    // the canvas divides by 1.5 or multiplies by its inverse.
    QCOMPARE(canvas.View().pixelsPerUnit, before * factor);
}

void DesktopTest::gridSpacingKeptBetweenRuns()
{
    // A drawing saved with a grid of its own, for the second run.
    const QString owned = folder_->filePath("owned.json");
    double ownGrid = 0.0;
    {
        options_.drawingPath = owned;
        DrawingCanvas& canvas = Start();
        DrawingWindow& drawing = Session().Drawing();
        const double standard = DefaultGridSpacing(*canvas.Document());
        QCOMPARE(drawing.GridSpacing(), standard);
        // Five times the standard spacing, different enough that a grid falling back to the
        // standard would be noticed in both halves of the test.
        ownGrid = standard * 5.0;
        drawing.SetGridSpacing(ownGrid);
        QVERIFY(drawing.SaveCurrent());
        // Ends the first run. canvas and drawing refer into the session just destroyed; the block
        // closes here so that they can't be used afterwards.
        session_.reset();
    }
    // The next run: a new drawing gets the kept grid (five millimetres of
    // paper) at its own scale; the saved one keeps its own.
    options_.drawingPath.clear();
    Session();
    QVERIFY(Session().Open());
    DrawingWindow& drawing = Session().Drawing();
    // The grid is kept as a length on paper, not in drawing units, which lets it be carried to a
    // drawing of another scale. At 1:2500, for example, five millimetres of paper are 12.5 metres
    // on the ground.
    QCOMPARE(drawing.KeptGridPaperMillimetres(), 5.0);
    DrawingSetup setup;
    setup.scale = {1, 2500};
    drawing.NewDrawing(setup);
    QCOMPARE(drawing.GridSpacing(), 5.0 * DefaultGridSpacing(*drawing.CurrentCanvas()->Document()));
    QVERIFY(drawing.OpenFile(owned));
    // The spacing stored in the drawing wins over the kept one, and in exactly the number that was
    // set.
    QCOMPARE(drawing.GridSpacing(), ownGrid);
}

// ---------------------------------------------------------------- marks

void DesktopTest::marksDrawnWithTheirSize_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<double>("halfPixels");
    // Half the mark in pixels is size times scale over two: 4 * 10 / 2 = 20.
    QTest::newRow("size 4 at 10 px a unit") << 4.0 << 10.0 << 20.0;
    QTest::newRow("the same mark zoomed in") << 4.0 << 20.0 << 40.0;
    QTest::newRow("a larger mark") << 10.0 << 6.0 << 30.0;
    // By the same sum this would be 0.01 * 10 / 2 = 0.05 pixels, which no one could see; a lower
    // limit of 2 pixels applies.
    QTest::newRow("a tiny mark stays in sight") << 0.01 << 10.0 << 2.0;
}

// Needs neither session nor tool: a document with one mark at the origin and a canvas on it. The
// picture is grabbed and searched for ink at places worked out from the expected half width.
void DesktopTest::marksDrawnWithTheirSize()
{
    QFETCH(double, size);
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, halfPixels);
    cad::BuiltinHost host;
    const auto document = host.AddDocument("marks", 1, 1);
    auto mark = host.NewMark();
    mark->Place(0, host::HostPoint(0, 0), size, "");
    document->Primitives().Add(mark);
    DrawingCanvas canvas(host, document);
    // Leaves 120 pixels on each side of the centre, enough for the largest mark of the rows (40)
    // and the spots looked at beyond it.
    canvas.resize(240, 240);
    canvas.SetGrid(1000.0, false);
    canvas.SetView(0.0, 0.0, pixelsPerUnit);
    const QImage image = canvas.grab().toImage();
    const QPointF centre = canvas.ToScreen(0, 0);
    // The tolerance of one pixel takes up the rounding of the centre and the width of the pen.
    // Spots outside the picture are passed over, as pixel() is not valid there.
    const auto inked = [&](double dx, double dy) {
        // Any dark pixel within one pixel of the spot.
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                const QPoint at = (centre + QPointF(dx, dy)).toPoint() + QPoint(x, y);
                if (image.rect().contains(at) && qGray(image.pixel(at)) < 128) {
                    return true;
                }
            }
        }
        return false;
    };
    // A diagonal cross as wide as the mark, the look of the exports: its
    // four arms reach the corners of the mark's square and no further.
    for (const QPointF corner : {QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)}) {
        QVERIFY2(
            inked(corner.x() * halfPixels * 0.8, corner.y() * halfPixels * 0.8),
            qPrintable(QStringLiteral("no ink towards %1,%2").arg(corner.x()).arg(corner.y())));
        // Four pixels beyond the corner, for a half width of 20 at 24: even with the search's one
        // pixel of tolerance, the end of the arm is not touched.
        QVERIFY(!inked(corner.x() * (halfPixels + 4), corner.y() * (halfPixels + 4)));
    }
    // No upright "+" through it.
    QVERIFY(!inked(halfPixels * 0.8, 0) || halfPixels < 4);
    // For the tiny mark the check is waived: at a half width of 2 the spot lies two pixels from
    // the centre, and the search around it takes in pixels of the diagonal arms.
    QVERIFY(!inked(0, halfPixels * 0.8) || halfPixels < 4);
}

// ---------------------------------------------------------------- preview

void DesktopTest::previewMatchesTheDrawnLegend_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("magnification");
    QTest::newRow("first kind, curve through") << 0 << 2 << "100";
    QTest::newRow("first kind, curve near") << 0 << 1 << "100";
    QTest::newRow("first kind, polyline, 150 %") << 0 << 0 << "150";
    // With a text that can't be used as a magnification, preview and drawn line must still fall
    // back to the same number.
    QTest::newRow("second kind, curve through, box text not valid") << 1 << 2 << "0";
}

void DesktopTest::previewMatchesTheDrawnLegend()
{
    QFETCH(int, kind);
    QFETCH(int, curve);
    QFETCH(QString, magnification);
    DrawingCanvas& canvas = Start();
    ToolWindow& tool = Session().Tool();
    tool.Model().SelectCombination(kind);
    tool.Model().SelectCurveType(curve);
    MagBox().selectAll();
    QTest::keyClick(&MagBox(), Qt::Key_Delete);
    QTest::keyClicks(&MagBox(), magnification);

    // Taken after the choices above, so that whatever they write is already in it and the
    // comparison below concerns the preview alone.
    const QByteArray settingsBefore = ReadAll(QString::fromStdString(tool.Model().SettingsPath()));
    ClickAt(canvas, 0, 0);
    QVERIFY(!canvas.Preview()); // nothing to preview from one point
    ClickAt(canvas, 12, 3);
    MoveTo(canvas, 20, -2);
    QVERIFY(canvas.Preview());
    // The preview for an earlier pointer position, kept to show that the next one is really made
    // anew and not left standing.
    const QStringList followed = Leaves(*canvas.Preview());
    MoveTo(canvas, 25, 0);
    QVERIFY(canvas.Preview());
    const QStringList preview = Leaves(*canvas.Preview());
    QVERIFY(preview != followed);
    // Shown, not drawn: no primitive, no layer named, no setting written.
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);
    // Drawing a legend line may name its layers; a preview must not, or moving the pointer would
    // change the document.
    QVERIFY(canvas.Document()->Layers().LayerName(300).empty());
    QCOMPARE(ReadAll(QString::fromStdString(tool.Model().SettingsPath())), settingsBefore);

    // The third point goes exactly where the pointer last rested, so the drawn line has the same
    // three points the preview was made from, and the leaves must agree one by one.
    ClickAt(canvas, 25, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    QVERIFY(!canvas.Preview());
    const QStringList drawn = Leaves(*canvas.Document()->Primitives().Item(0));
    // Checked before the loop, which uses the index of one list in the other.
    QCOMPARE(preview.size(), drawn.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        QCOMPARE(preview[i], drawn[i]);
    }
}

void DesktopTest::previewFollowsTheToolWindowAndTheViewMenu()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    ClickAt(canvas, 0, 0);
    // One picked point and the pointer away from it are enough for a preview.
    MoveTo(canvas, 20, 0);
    QVERIFY(canvas.Preview());
    const QStringList first = Leaves(*canvas.Preview());

    // Another kind chosen in the tool window shows at once.
    auto* list = qobject_cast<QListWidget*>(Session().Tool().ControlWidget("lstCombination"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    QVERIFY(canvas.Preview());
    QVERIFY(Leaves(*canvas.Preview()) != first);

    QAction* shown = drawing.findChild<QAction*>("legendPreview");
    QVERIFY(shown != nullptr && shown->isCheckable() && shown->isChecked());
    // Switches the preview off: it must vanish at once and not come back with the next move.
    // Switched on again, it must appear without the pointer moving.
    shown->trigger();
    QVERIFY(!canvas.Preview());
    MoveTo(canvas, 22, 0);
    QVERIFY(!canvas.Preview());
    shown->trigger();
    QVERIFY(canvas.Preview());
    // The rubber band is there with or without it.
    QVERIFY(canvas.Rubber());
}

void DesktopTest::slowPreviewWaitsForThePointerToRest()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    // A preview that takes longer than a frame to make.
    drawing.SetPreviewBudget(DrawingWindow::kPreviewBudgetMilliseconds);
    int made = 0;
    // Wraps the tool's own preview, counting the calls and sleeping for twice the budget, so that
    // each one counts as slow on any machine while the legend it gives is a real one.
    drawing.SetPreviewSource([&](std::int64_t maxPrimitives) {
        ++made;
        QTest::qSleep(DrawingWindow::kPreviewBudgetMilliseconds * 2);
        auto preview = Session().Tool().Model().PreviewLegend(maxPrimitives);
        return DrawingWindow::LegendPreview{std::move(preview.legend), preview.tooLarge};
    });
    ClickAt(canvas, 0, 0);
    MoveTo(canvas, 10, 0);
    // The first is made at once, since it takes a first build to find out that building is slow.
    QCOMPARE(made, 1);
    QVERIFY(canvas.Preview());
    // While the pointer moves the slow preview is not made again...
    for (int i = 1; i <= 5; ++i) {
        // Ends at 15,5, the point the test clicks later.
        MoveTo(canvas, 10 + i, i);
    }
    QCOMPARE(made, 1);
    // ...but once it rests, for where it rests.
    QTRY_COMPARE(made, 2);
    QVERIFY(canvas.Preview());
    // Clicked where the pointer rests. The finished line must come out as usual and take the late
    // preview off the canvas with it.
    ClickAt(canvas, 15, 5);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    QVERIFY(!canvas.Preview());
}

int main(int argc, char** argv)
{
    // Lets the tests run without a display, yet leaves a platform chosen by the caller alone. Qt
    // reads the variable as the application is made, so it has to be set before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir config;
    // Also ahead of the application, so that the aliases are in place at its first look for a
    // font. The folder is declared before it and therefore outlives it.
    InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    // The tests close all windows and go on with the event loop, or open a further session; by
    // default Qt would quit when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared after the application and so destroyed before it, as widgets still held by the test
    // must not outlive it.
    DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopTest.moc"
