// The desktop program on Qt's offscreen platform: the tool window built from
// the control table, and a legend line picked in the drawing window.
#include "GuiFixture.h"

#include "app/gui/FontAliases.h"
#include "app/gui/GuiSession.h"
#include "app/gui/QtTranslations.h"
#include "cad/model/BuiltinHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// Runs the program's own windows under Qt Test and checks them through their widgets, the tool's
// model and the drawing's document. Around each test function init() makes a fresh definitions
// folder and options, and cleanup() drops the session and fails the test if a reported failure is
// left over. The session is built from options_ at the first Session() call, so a test that needs
// other options sets them before it. Start() goes on from there to a canvas ready for picking,
// which DrawLine and the fixture's mouse functions then work on.
const char* const kStartPrompt = "開始点を指示して下さい。";

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Holds the state of the running test. The session's callbacks write into the lists of this
// object, so cleanup() drops the session while those still exist.
class GuiTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twipsToPixels_data();
    void twipsToPixels();
    void fontAliasConfigNamesOnlyTheWindowsFonts();

    void toolWindowFollowsTheControlTable();
    void toolWindowFontsResolveToIpaFonts();
    void framesHoldTheirControlsClearOfTheBorder();
    void magnificationBoxShowsFourDigits();
    void qtTextsAreJapanese();
    void lockFileIsPerUserWithoutRuntimeFolder();
    void optionButtonsAndListFollowTheModel();
    void magnificationGoesThroughTheKeyFilter();
    void spinArrowsStepTheMagnification();
    void secondInstanceClosesAtOnce();
    void endBeforeStartClosesTheProgram();
    void unreadableDrawingEndsWithItsReason();
    void drawingThatIsNoFileEndsWithoutWaiting_data();
    void drawingThatIsNoFileEndsWithoutWaiting();

    void startClicksAndEnterDrawOneLegend();
    void doubleClickFinishesTheLine();
    void backspaceStepsBack();
    void escapeClosesToolWindowAndLeavesDrawing();
    void clicksInAnotherDrawingAreIgnoredWhilePicking();
    void gridSnappingRoundsPicks();
    void undoAndRedoTheLegend();
    void saveToTheNamedFileAndOpenItAgain();
    void closingWithChangesAsksToSave();
    void closingShowsTheDrawingItAsksAbout();
    void exportsDxfAndSvg();

private:
    GuiSession& Session();
    // Opens the session, presses Start and returns the canvas of the drawing.
    DrawingCanvas& Start();
    void DrawLine(DrawingCanvas& canvas);

    std::unique_ptr<QTemporaryDir> folder_;
    GuiOptions options_;
    std::unique_ptr<GuiSession> session_;
    // Failures the drawing window has reported. A test that expects one either clears this list or
    // sets a report of its own, since cleanup() wants it empty.
    QStringList failures_;
    // The drawing names the save question was asked about, in order. Two tests put their own
    // callbacks' texts here instead.
    QStringList saveQuestions_;
    QMessageBox::StandardButton saveAnswer_ = QMessageBox::Discard;
};

void GuiTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    WriteDefinitions(folder_->path());
    options_ = GuiOptions{};
    options_.files = quillane::tool::ProgramFiles::InFolder(folder_->path().toStdString());
    options_.lockPath = folder_->filePath("instance.lock");
    failures_.clear();
    saveQuestions_.clear();
    saveAnswer_ = QMessageBox::Discard;
}

void GuiTest::cleanup()
{
    // The session goes first, so that a failure reported while it shuts down is still counted
    // below, and while the folder it works in still exists.
    session_.reset();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
}

GuiSession& GuiTest::Session()
{
    if (!session_) {
        session_ = std::make_unique<GuiSession>(options_);
        session_->Drawing().SetFailureReport([this](const QString& m) { failures_ << m; });
        session_->Drawing().SetSaveQuestion([this](const QString& name) {
            // The answer is read when the question comes, not when the callback is set, so a test
            // can change saveAnswer_ between two closes.
            saveQuestions_ << name;
            return saveAnswer_;
        });
        // A new drawing is made as proposed, without the dialog.
        session_->Drawing().SetSetupQuestion(
            [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
    }
    return *session_;
}

DrawingCanvas& GuiTest::Start()
{
    GuiSession& session = Session();
    if (!session.Tool().isVisible()) {
        // QVERIFY returns from the function it stands in without a value, which a function
        // returning a reference cannot do; the lambda gives it one that can. A failure is
        // recorded, but Start() itself carries on.
        [&] { QVERIFY(session.Open()); }();
    }
    auto* start = qobject_cast<QPushButton*>(session.Tool().ControlWidget("cmdStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    DrawingWindow& drawing = session.Drawing();
    // The tests send mouse events at widget pixels next, so the window has to be on the screen
    // before the canvas is handed out.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&drawing)); }();
    return *drawing.CurrentCanvas();
}

// Picks (0, 0), (12, 3) and (20, 0) and ends the line with Enter, which leaves one legend in the
// document. Picking must have been started, so Start() comes first, but the canvas may be that of
// another tab as long as no pick is under way.
void GuiTest::DrawLine(DrawingCanvas& canvas)
{
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 12, 3);
    MoveTo(canvas, 20, 0);
    ClickAt(canvas, 20, 0);
    QTest::keyClick(&canvas, Qt::Key_Return);
}

// ---------------------------------------------------------------- the window

void GuiTest::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // A twip is 1/1440 inch, so pixels are twips * dpi / 1440: 15 * 96 / 1440 = 1.
    QTest::newRow("one pixel at 96 dpi") << 15 << 96.0 << 1;
    QTest::newRow("client width at 96 dpi") << 4815 << 96.0 << 321;
    QTest::newRow("client height at 96 dpi") << 4920 << 96.0 << 328;
    QTest::newRow("an inch at 144 dpi") << 1440 << 144.0 << 144;
    // 4815 * 144 / 1440 is 481.5, which must not be cut to 481.
    QTest::newRow("half pixels round up") << 4815 << 144.0 << 482;
    QTest::newRow("nothing") << 0 << 120.0 << 0;
}

void GuiTest::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
}

void GuiTest::fontAliasConfigNamesOnlyTheWindowsFonts()
{
    const QString xml = Text(FontAliasConfig("/etc/fonts/fonts.conf"));
    QVERIFY(xml.contains("<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"));
    // The count catches an alias added for some other font, which the checks by name below would
    // let through.
    QCOMPARE(xml.count("<alias binding=\"same\">"), 2);
    // Name and replacement are matched as one piece of text, so swapping the fixed-pitch and the
    // proportional font fails here.
    QVERIFY(xml.contains("<family>ＭＳ ゴシック</family>\n    <prefer><family>IPAGothic</family>"));
    QVERIFY(
        xml.contains("<family>ＭＳ Ｐゴシック</family>\n    <prefer><family>IPAPGothic</family>"));
    QVERIFY(!xml.contains("sans-serif"));
    // The aliases leave the default font alone.
    if (QFontDatabase::families().contains("DejaVu Sans")) {
        // Checked only where DejaVu Sans is installed: without it, an IPA font could be the
        // system's proper choice for sans-serif and would prove nothing about the aliases.
        const QString family = QFontInfo(QFont("sans-serif")).family();
        QVERIFY2(!family.startsWith("IPA"), qPrintable(family));
    }
}

void GuiTest::toolWindowFollowsTheControlTable()
{
    GuiSession& session = Session();
    QVERIFY(session.Open());
    ToolWindow& window = session.Tool();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const double dpi = window.screen()->logicalDotsPerInch();
    // Expected values are converted at the resolution of the window's own screen, so the checks
    // hold at other resolutions than 96 dpi too.
    const auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };

    QCOMPARE(window.windowTitle(), QString("Quillane"));
    QCOMPARE(window.size(), QSize(px(4815), px(4920)));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.pos(), window.screen()->geometry().topLeft() + QPoint(px(150), px(2460)));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowStaysOnTopHint);

    for (const tool::Control& control : window.Model().Controls()) {
        const QString name = Text(control.name);
        QWidget* widget = window.ControlWidget(control.name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QCOMPARE(widget->objectName(), name);
        // The table's positions are relative to the parent, as geometry() is. Size is converted by
        // itself, not as the difference of two edges: at 144 dpi, left 15 and width 15 are 1.5
        // pixels each and give 2 and 2, so the right edge falls at 4, where converting 30 twips
        // would give 3.
        QCOMPARE(widget->geometry(),
                 QRect(px(control.left), px(control.top), px(control.width), px(control.height)));
        // A control that sits directly on the window has an empty parent name in the table.
        const QString parent =
            widget->parentWidget() == &window ? QString() : widget->parentWidget()->objectName();
        QCOMPARE(parent, Text(control.parent));
        // isHidden() tells the widget's own setting. isVisible() would also be false for a control
        // that the table shows but whose frame is hidden.
        QCOMPARE(!widget->isHidden(), control.visible);
        QCOMPARE(widget->toolTip(), Text(control.toolTip));
        if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(frame->title(), Text(control.caption));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), Text(control.caption));
            QCOMPARE(button->isCheckable(), control.graphical);
            QCOMPARE(button->isDefault(), control.isDefault);
        }
    }
    // The table's own values, as a user sees them at 96 dpi.
    if (dpi == 96.0) {
        // Pixel values written out, to catch an error that the conversion shared by window and
        // test would hide: 113 pixels are 1695 twips.
        QCOMPARE(window.ControlWidget("lstCombination")->geometry(), QRect(8, 16, 289, 196));
        QCOMPARE(window.ControlWidget("cmdStart")->geometry(), QRect(200, 240, 113, 41));
    }
    QCOMPARE(qobject_cast<QPushButton*>(window.ControlWidget("cmdStart"))->text(),
             QString("開\u3000\u3000始"));
    // Unlike isHidden() above, isVisibleTo() also counts hidden parents between the control and
    // the window, so it tells what the user gets to see.
    QVERIFY(!window.ControlWidget("frmDir")->isVisibleTo(&window));
    QVERIFY(!window.ControlWidget("cmdHelp")->isVisibleTo(&window));
    QVERIFY(!window.ControlWidget("cmdSet")->isVisibleTo(&window));
    QCOMPARE(qobject_cast<QLineEdit*>(window.ControlWidget("txtMag"))->text(), QString("100"));
    // Curve type 2 and the first legend kind, with no settings saved yet.
    QVERIFY(qobject_cast<QPushButton*>(window.ControlWidget("optPolyLineType(2)"))->isChecked());
    QCOMPARE(qobject_cast<QListWidget*>(window.ControlWidget("lstCombination"))->currentRow(), 0);
}

void GuiTest::toolWindowFontsResolveToIpaFonts()
{
    QVERIFY(Session().Open());
    const QWidget* list = Session().Tool().ControlWidget("lstCombination");
    const QWidget* start = Session().Tool().ControlWidget("cmdStart");
    QCOMPARE(list->font().family(), QString("ＭＳ ゴシック"));
    QCOMPARE(list->font().pointSizeF(), 9.0);
    // font() gives the family that was asked for, QFontInfo the one that was found. The two differ
    // only because main() installed the aliases before it made the application.
    QCOMPARE(QFontInfo(list->font()).family(), QString("IPAGothic"));
    QCOMPARE(start->font().family(), QString("ＭＳ Ｐゴシック"));
    QVERIFY(start->font().bold());
    QCOMPARE(QFontInfo(start->font()).family(), QString("IPAPGothic"));
}

void GuiTest::framesHoldTheirControlsClearOfTheBorder()
{
    QVERIFY(Session().Open());
    ToolWindow& window = Session().Tool();
    // Counted so that a table without frames fails at the end instead of passing with nothing
    // checked.
    int frames = 0;
    for (const tool::Control& control : window.Model().Controls()) {
        const auto* frame = dynamic_cast<const FrameBox*>(window.ControlWidget(control.name));
        if (control.kind != tool::ControlKind::Frame) {
            continue;
        }
        const QString name = Text(control.name);
        QVERIFY2(frame != nullptr, qPrintable(name));
        ++frames;
        const QRect caption = frame->CaptionRect();
        const QRect border = frame->BorderRect();
        // The caption sits on the border and fits the frame.
        QVERIFY2(caption.top() < border.top() && border.top() < caption.bottom(), qPrintable(name));
        QVERIFY2(frame->rect().contains(caption), qPrintable(name));
        // Direct children only: their geometry is in the frame's coordinates and can be compared
        // with its border, while that of deeper widgets is relative to some other parent.
        for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A control begins at least two pixels below the border's top line: with the border at
            // 6, a control at 8 passes and one at 7 fails.
            QVERIFY2(child->geometry().top() > border.top() + 1,
                     qPrintable(name + " / " + child->objectName()));
        }
    }
    QVERIFY(frames > 0);
}

void GuiTest::magnificationBoxShowsFourDigits()
{
    QVERIFY(Session().Open());
    const auto* mag = qobject_cast<QLineEdit*>(Session().Tool().ControlWidget("txtMag"));
    QStyleOptionFrame option;
    // The option is filled by hand because QLineEdit keeps its own initStyleOption() protected.
    // initFrom() does not set the frame's line width, which a style can take off the contents, so
    // it follows below.
    option.initFrom(mag);
    option.rect = mag->rect();
    option.lineWidth = mag->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, mag);
    // The text's room: the box's contents less the margins that QLineEdit
    // keeps on either side (2 pixels each).
    const QMargins margins = mag->textMargins();
    // With contents 30 pixels wide and no text margins, the room is 30 - 4 = 26.
    const int room =
        mag->style()->subElementRect(QStyle::SE_LineEditContents, &option, mag).width() -
        margins.left() - margins.right() - 2 * 2;
    // The spin control's upper bound: with less room, its first digit is cut.
    QVERIFY2(mag->fontMetrics().horizontalAdvance("1000") <= room,
             qPrintable(QString::number(room)));
}

void GuiTest::qtTextsAreJapanese()
{
    if (!InstallQtTranslations(*QCoreApplication::instance())) {
        QSKIP("Qt's Japanese translations (qt6-translations-l10n) are not installed");
    }
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    for (const auto button : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}) {
        const QString text = box.button(button)->text();
        // One kana or kanji is enough, as these lie above U+3000. An untranslated "Save" has none,
        // and a shortcut letter in brackets after the Japanese does no harm.
        QVERIFY2(
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x3000; }),
            qPrintable(text));
    }
}

void GuiTest::lockFileIsPerUserWithoutRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // Qt prints a warning with this name when it is asked for the runtime folder and the variable
    // is unset. From here on such a warning fails the test, so the lock path has to be found
    // without provoking it.
    QTest::failOnWarning(QRegularExpression("XDG_RUNTIME_DIR"));
    // The user's own folder is made in the temporary folder: a scratch one.
    const QTemporaryDir temporary;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString path = GuiSession::DefaultLockPath();
    // Put back before the checks, because a failing QVERIFY leaves the function at once.
    qputenv("TMPDIR", tmpdir);
    if (tmpdir.isEmpty()) {
        // An unset variable reads as empty, and the line above would have left it set to nothing;
        // unsetting it restores the first state.
        qunsetenv("TMPDIR");
    }
    // The user's number in the path keeps users who share one temporary folder from locking each
    // other out.
    QVERIFY2(path.contains(QString::number(::getuid())), qPrintable(path));
    QVERIFY2(path.startsWith(temporary.path()), qPrintable(path));

    const QTemporaryDir folder;
    // Qt expects a runtime folder that only its owner can enter, and a complaint about its
    // permissions would name the variable and fail the test.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    QCOMPARE(GuiSession::DefaultLockPath(), folder.filePath("quillane-gui.lock"));
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
}

void GuiTest::optionButtonsAndListFollowTheModel()
{
    QVERIFY(Session().Open());
    ToolWindow& window = Session().Tool();
    auto* polyline = qobject_cast<QPushButton*>(window.ControlWidget("optPolyLineType(0)"));
    auto* through = qobject_cast<QPushButton*>(window.ControlWidget("optPolyLineType(2)"));
    QTest::mouseClick(polyline, Qt::LeftButton);
    // The number in the control's name is the value the model takes: optPolyLineType(0) sets curve
    // option 0.
    QCOMPARE(window.Model().CurveOption(), 0);
    QVERIFY(polyline->isChecked());
    QVERIFY(!through->isChecked());
    // Clicking the button that is down keeps it down.
    QTest::mouseClick(polyline, Qt::LeftButton);
    QVERIFY(polyline->isChecked());

    auto* list = qobject_cast<QListWidget*>(window.ControlWidget("lstCombination"));
    const auto& entries = window.Model().CombinationEntries();
    QCOMPARE(list->count(), static_cast<int>(entries.size()));
    QVERIFY(list->count() >= 2);
    QCOMPARE(list->item(1)->text(), Text(entries[1]));
    // Changed in the widget, so that the next check shows the row reaching the model.
    list->setCurrentRow(1);
    QCOMPARE(window.Model().CombinationIndex(), 1);
}

void GuiTest::magnificationGoesThroughTheKeyFilter()
{
    QVERIFY(Session().Open());
    ToolWindow& window = Session().Tool();
    auto* mag = qobject_cast<QLineEdit*>(window.ControlWidget("txtMag"));
    // None of these is a digit, so the text stays as it was.
    QTest::keyClicks(mag, "a.- ");
    QCOMPARE(mag->text(), QString("100"));
    QTest::keyClick(mag, Qt::Key_Backspace);
    QCOMPARE(mag->text(), QString("10"));
    // From "10": 5 gives 105, x is dropped, 7 gives 1057, and 9 is refused because the box already
    // holds four digits.
    QTest::keyClicks(mag, "5x79");
    QCOMPARE(mag->text(), QString("1057"));
    QCOMPARE(Text(window.Model().MagText()), mag->text());
}

void GuiTest::spinArrowsStepTheMagnification()
{
    QVERIFY(Session().Open());
    ToolWindow& window = Session().Tool();
    auto* mag = qobject_cast<QLineEdit*>(window.ControlWidget("txtMag"));
    auto* up = window.ControlWidget("updMag")->findChild<QToolButton*>("updMagUp");
    auto* down = window.ControlWidget("updMag")->findChild<QToolButton*>("updMagDown");
    QVERIFY(up != nullptr && down != nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(mag->text(), QString("101"));
    // Two steps back turn 101 into 1, and typing 50 makes it 150. The arrow then has to step from
    // the typed value, not from the 101 it last set.
    QTest::keyClick(mag, Qt::Key_Backspace);
    QTest::keyClick(mag, Qt::Key_Backspace);
    QTest::keyClicks(mag, "50");
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(mag->text(), QString("149"));
    QCOMPARE(window.Model().MagValue(), 149);
}

void GuiTest::secondInstanceClosesAtOnce()
{
    QVERIFY(Session().Open());
    // Made from the same options and so with the same lock file, which the first session still
    // holds.
    GuiSession second(options_);
    QVERIFY(!second.Open());
    QVERIFY(second.Tool().Model().Closed());
    QVERIFY(!second.Tool().isVisible());
    QVERIFY(!Session().Tool().Model().Closed());
    QVERIFY(Session().Tool().isVisible());
}

void GuiTest::endBeforeStartClosesTheProgram()
{
    QVERIFY(Session().Open());
    QSignalSpy finished(&Session(), &GuiSession::finished);
    // Escape presses End.
    QTest::keyClick(&Session().Tool(), Qt::Key_Escape);
    QVERIFY(Session().Tool().Model().Closed());
    QVERIFY(!Session().Tool().isVisible());
    QCOMPARE(finished.count(), 1);
}

void GuiTest::unreadableDrawingEndsWithItsReason()
{
    const QString path = folder_->filePath("broken.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"format\": ");
    file.close();
    options_.drawingPath = path;
    QVERIFY(!Session().Open());
    // Unlike a second instance, a session that fails on its drawing does not mark the model as
    // closed.
    QVERIFY(!Session().Tool().Model().Closed());
    QVERIFY2(Session().Drawing().LastFailure().contains(path),
             qPrintable(Session().Drawing().LastFailure()));
    // The reason in the window's language, with the place it was found.
    QCOMPARE(Session().Drawing().LastFailure(),
             path + QStringLiteral(": JSON として読めません (1 行 12 桁目)"));
    // This failure was the aim of the test, so it is taken off the list before cleanup() looks at
    // it.
    failures_.clear();
}

// A folder or a pipe named as the drawing is refused by one rule, at once:
// a pipe without a writer once held the program for ever.
void GuiTest::drawingThatIsNoFileEndsWithoutWaiting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder.json" << QStringLiteral("フォルダーです。図面ファイルではありません");
    QTest::newRow("pipe") << "pipe.json" << QStringLiteral("パイプです。図面ファイルではありません");
}

void GuiTest::drawingThatIsNoFileEndsWithoutWaiting()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString path = folder_->filePath(name);
    if (name == "pipe.json") {
        // Nobody opens the pipe for writing, so a plain blocking open for reading would hang here
        // and the test would not come to its end.
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    options_.drawingPath = path;
    QVERIFY(!Session().Open());
    QCOMPARE(Session().Drawing().LastFailure(), path + ": " + reason);
    failures_.clear();
}

// ---------------------------------------------------------------- picking

void GuiTest::startClicksAndEnterDrawOneLegend()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    QVERIFY(drawing.isVisible());
    QCOMPARE(drawing.TabCount(), 1);
    QCOMPARE(canvas.Document()->Name(), std::string("保安林凡例図面"));
    QCOMPARE(drawing.PromptText(), QString(kStartPrompt));
    QVERIFY(!Session().Tool().ControlWidget("cmdStart")->isEnabled());

    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 12, 3);
    QCOMPARE(drawing.PromptText(), QString("3点目を指示して下さい。"));
    QCOMPARE(canvas.Marks().size(), std::size_t{2});
    // The clicks send no move event, so there is no rubber band until the pointer moves.
    QVERIFY(!canvas.Rubber());
    MoveTo(canvas, 20, 0);
    QVERIFY(canvas.Rubber());
    // Nothing is drawn until the line is finished.
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);

    // Two points are picked at this time; the pointer has only been moved to (20, 0), not clicked
    // there.
    QTest::keyClick(&canvas, Qt::Key_Return);
    const host::HostPrimitives& primitives = canvas.Document()->Primitives();
    QCOMPARE(primitives.Count(), 1);
    // However many parts the legend has, it goes into the document as one group, so it counts as
    // one primitive.
    QCOMPARE(primitives.Item(0)->Kind(), host::PrimitiveKind::Group);
    QCOMPARE(primitives.OperationName(0), std::string("Quillane"));
    QVERIFY(Session().Tool().Model().LastDrawError().empty());
    // Ready for the next line.
    QVERIFY(canvas.Marks().empty());
    QVERIFY(!canvas.Rubber());
    QCOMPARE(drawing.PromptText(), QString(kStartPrompt));
    QVERIFY(drawing.IsModified(&canvas));
    QVERIFY(drawing.isWindowModified());
    // The window's controls are usable again, Start excepted.
    QVERIFY(Session().Tool().ControlWidget("lstCombination")->isEnabled());
    QVERIFY(!Session().Tool().ControlWidget("cmdStart")->isEnabled());
}

void GuiTest::doubleClickFinishesTheLine()
{
    DrawingCanvas& canvas = Start();
    ClickAt(canvas, 0, 0);
    // The first press of the pair picks (15, 2) as the second point, and the double-click that
    // follows ends the line.
    DoubleClickAt(canvas, 15, 2);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    QCOMPARE(Session().Tool().Model().PointCount(), 0);
}

void GuiTest::backspaceStepsBack()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    ClickAt(canvas, 0, 0);
    ClickAt(canvas, 10, 0);
    // Each Backspace takes off the last pick, and marks and prompt go back with it: from two
    // points to one, then to none.
    QTest::keyClick(&canvas, Qt::Key_Backspace);
    QCOMPARE(canvas.Marks().size(), std::size_t{1});
    QCOMPARE(drawing.PromptText(), QString("2点目を指示して下さい。"));
    QTest::keyClick(&canvas, Qt::Key_Backspace);
    QVERIFY(canvas.Marks().empty());
    QCOMPARE(drawing.PromptText(), QString(kStartPrompt));
    // Nothing left to step back from: nothing changes.
    QTest::keyClick(&canvas, Qt::Key_Backspace);
    QCOMPARE(drawing.PromptText(), QString(kStartPrompt));
    QCOMPARE(Session().Tool().Model().PointCount(), 0);
}

void GuiTest::escapeClosesToolWindowAndLeavesDrawing()
{
    DrawingCanvas& canvas = Start();
    // Set before Escape, so that it would catch a signal sent too early, while the drawing window
    // is still open.
    QSignalSpy finished(&Session(), &GuiSession::finished);
    ClickAt(canvas, 0, 0);
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(Session().Tool().Model().Closed());
    QVERIFY(!Session().Tool().isVisible());
    DrawingWindow& drawing = Session().Drawing();
    QVERIFY(drawing.isVisible());
    QVERIFY(canvas.Marks().empty());
    // With the drawing window still open the session goes on. It finishes when that window closes
    // too, whereas ending before Start finishes it straight away.
    QCOMPARE(finished.count(), 0);
    // The drawing stays a drawing: clicks no longer pick.
    ClickAt(canvas, 5, 5);
    QVERIFY(canvas.Marks().empty());
    drawing.close();
    QCOMPARE(finished.count(), 1);
}

void GuiTest::clicksInAnotherDrawingAreIgnoredWhilePicking()
{
    DrawingCanvas& first = Start();
    DrawingWindow& drawing = Session().Drawing();
    ClickAt(first, 0, 0);
    // The new drawing becomes the current tab, while the pick begun in the first one stays open.
    drawing.NewDrawing();
    QCOMPARE(drawing.TabCount(), 2);
    DrawingCanvas& second = *drawing.CurrentCanvas();
    QVERIFY(&second != &first);
    ClickAt(second, 5, 5);
    // The user is told which drawing the pick belongs to.
    QVERIFY2(drawing.StatusMessage().contains(Text(first.Document()->Name())),
             qPrintable(drawing.StatusMessage()));
    // Escape in the other drawing must not end the tool either; the checks below show the pick and
    // the tool as they were.
    QTest::keyClick(&second, Qt::Key_Escape);
    QCOMPARE(Session().Tool().Model().PointCount(), 1);
    QVERIFY(second.Marks().empty());
    QCOMPARE(first.Marks().size(), std::size_t{1});
    QVERIFY(!Session().Tool().Model().Closed());
    // The drawing of the pick cannot be closed under it.
    QStringList refused;
    // The refusal is expected, so it is collected here and not in failures_, where it would fail
    // the test in cleanup().
    drawing.SetFailureReport([&](const QString& m) { refused << m; });
    QVERIFY(!drawing.CloseTab(0));
    QCOMPARE(drawing.TabCount(), 2);
    QCOMPARE(refused.size(), 1);
    // Once the pick is stepped back, the other drawing may start one.
    QTest::keyClick(&first, Qt::Key_Backspace);
    ClickAt(second, 5, 5);
    QCOMPARE(second.Marks().size(), std::size_t{1});
    // The pick now belongs to the second drawing, so the first may go. Its canvas must not be used
    // after this.
    QVERIFY(drawing.CloseTab(0));
    QCOMPARE(drawing.TabCount(), 1);
}

void GuiTest::gridSnappingRoundsPicks()
{
    DrawingCanvas& canvas = Start();
    Session().Drawing().SetSnapping(cad::SnapMode::Grid, 2.0);
    // With a grid of 2, x = 3.2 is 1.6 steps and y = 4.9 is 2.45 steps; both round to 2 steps,
    // which gives (4, 4).
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, PixelOf(canvas, 3.2, 4.9));
    const host::HostPointList* picked = Session().Tool().Model().PickedPoints();
    QVERIFY(picked != nullptr);
    QCOMPARE(picked->Item(0), host::HostPoint(4, 4));
    QCOMPARE(canvas.Marks().front(), host::HostPoint(4, 4));

    // End points snap within a few pixels, whatever the zoom.
    Session().Drawing().SetSnapping(cad::SnapMode::Endpoints, 2.0);
    // Ends a line from (4, 4) at (10, 0), to have an end point to snap to below.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, PixelOf(canvas, 10, 0));
    QTest::keyClick(&canvas, Qt::Key_Return);
    const double unit = 1.0 / canvas.View().pixelsPerUnit;
    // The reach is 6 screen pixels turned into drawing units, not the 2.0 passed above: at 4
    // pixels per unit it would be 1.5 units.
    QCOMPARE(Session().Host().Snapping().tolerance, 6.0 * unit);
    // About 3.6 pixels from the end point (3 across, 2 up), so inside the reach of 6, and the pick
    // must come out as exactly (10, 0).
    const QPoint nearEnd = PixelOf(canvas, 10, 0) + QPoint(3, -2);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, nearEnd);
    QCOMPARE(Session().Tool().Model().PickedPoints()->Item(0), host::HostPoint(10, 0));
}

// ---------------------------------------------------------------- files

void GuiTest::undoAndRedoTheLegend()
{
    DrawingCanvas& canvas = Start();
    DrawLine(canvas);
    DrawingWindow& drawing = Session().Drawing();
    // Kept across the undo, to show that redo puts the same primitive back and does not draw a new
    // one.
    const auto legend = canvas.Document()->Primitives().Item(0);
    QUndoStack* stack = drawing.UndoGroup().activeStack();
    QVERIFY(stack != nullptr);
    // The entry names what it undoes: a legend line of its kind.
    const QString kind = Text(Session().Tool().Model().CombinationEntries().front());
    QCOMPARE(stack->undoText(), QStringLiteral("凡例線 %1").arg(kind));
    QAction* undo = drawing.findChild<QAction*>("undo");
    QCOMPARE(undo->text(), QStringLiteral("元に戻す 凡例線 %1").arg(kind));

    undo->trigger();
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);
    // Undoing the only change brings the drawing back to its unmodified state.
    QVERIFY(!drawing.IsModified(&canvas));
    drawing.findChild<QAction*>("redo")->trigger();
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    QCOMPARE(canvas.Document()->Primitives().Item(0), legend);
    QCOMPARE(canvas.Document()->Primitives().OperationName(0), std::string("Quillane"));
    // Redo does not count as a new legend to undo.
    QCOMPARE(stack->count(), 1);
}

void GuiTest::saveToTheNamedFileAndOpenItAgain()
{
    const QString path = folder_->filePath("legend.json");
    // Set before Start(), which builds the session from the options.
    options_.drawingPath = path;
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    QCOMPARE(drawing.PathOf(&canvas), path);
    // A named file that does not exist yet gives a new drawing tied to that path; nothing is
    // written until it is saved.
    QVERIFY(!QFile::exists(path));
    DrawLine(canvas);
    QVERIFY(drawing.windowTitle().contains("legend.json"));
    // Exports are offered beside the drawing's file, under its name.
    QCOMPARE(drawing.ExportSuggestion(".svg"), folder_->filePath("legend.svg"));
    // The drawing already has a path, so Ctrl+S writes there without asking for a name.
    QTest::keyClick(&drawing, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(path));
    QVERIFY(!drawing.IsModified(&canvas));
    QVERIFY(!drawing.isWindowModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    QVERIFY(json.contains("\"quillane-drawing\""));
    QVERIFY(json.contains("\"Quillane\""));
    file.close();

    // Another run with that file: Start opens it rather than a new drawing.
    session_.reset();
    // canvas and drawing belonged to the session just dropped and must not be used any more.
    // Dropping it first also gives up the lock, which this new session takes on the same file.
    DrawingCanvas& reopened = Start();
    QCOMPARE(Session().Drawing().TabCount(), 1);
    QCOMPARE(reopened.Document()->Primitives().Count(), 1);
    QCOMPARE(Session().Host().Documents().size(), std::size_t{1});
    QCOMPARE(Session().Drawing().PathOf(&reopened), path);
    QVERIFY(!Session().Drawing().IsModified(&reopened));
    // Opening a file is no step that can be undone, and the history of the earlier run is not
    // brought back.
    QCOMPARE(Session().Drawing().UndoGroup().activeStack()->count(), 0);
}

void GuiTest::closingWithChangesAsksToSave()
{
    DrawingCanvas& canvas = Start();
    DrawLine(canvas);
    DrawingWindow& drawing = Session().Drawing();
    // Cancel has to stop the close as a whole: the window stays, and so does the tool.
    saveAnswer_ = QMessageBox::Cancel;
    drawing.close();
    QCOMPARE(saveQuestions_.size(), 1);
    QVERIFY(drawing.isVisible());
    QVERIFY(!Session().Tool().Model().Closed());

    // Closing the drawing window ends the tool and with it the program.
    QSignalSpy finished(&Session(), &GuiSession::finished);
    saveAnswer_ = QMessageBox::Discard;
    drawing.close();
    // The drawing is still unsaved after the cancelled close, so the question comes a second time.
    QCOMPARE(saveQuestions_.size(), 2);
    QVERIFY(!drawing.isVisible());
    QVERIFY(Session().Tool().Model().Closed());
    QCOMPARE(finished.count(), 1);
}

void GuiTest::closingShowsTheDrawingItAsksAbout()
{
    DrawingCanvas& first = Start();
    DrawingWindow& drawing = Session().Drawing();
    drawing.NewDrawing();
    DrawingCanvas* changed = drawing.CurrentCanvas();
    // No pick has begun in the first drawing, so the line may be drawn in the second. Only that
    // one is changed.
    DrawLine(*changed);
    // Replaces the usual question, because the test needs the drawing in view at the moment of
    // asking, not the name passed in.
    drawing.SetSaveQuestion([&](const QString&) {
        // Asked about the drawing in view.
        saveQuestions_ << Text(drawing.CurrentCanvas()->Document()->Name());
        return QMessageBox::Cancel;
    });
    // Back to the unchanged first drawing, so that the changed one is out of view when the window
    // is closed.
    QTest::mouseClick(drawing.findChild<QTabBar*>(), Qt::LeftButton, Qt::NoModifier,
                      drawing.findChild<QTabBar*>()->tabRect(0).center());
    QCOMPARE(drawing.CurrentCanvas(), &first);
    drawing.close();
    // One entry only: the unchanged drawing is not asked about.
    QCOMPARE(saveQuestions_, QStringList{Text(changed->Document()->Name())});
    // After Cancel the drawing that was asked about stays in view; the window does not go back to
    // the tab shown before.
    QCOMPARE(drawing.CurrentCanvas(), changed);
}

void GuiTest::exportsDxfAndSvg()
{
    DrawingCanvas& canvas = Start();
    DrawLine(canvas);
    DrawingWindow& drawing = Session().Drawing();
    // A drawing without a file is offered under its own name.
    QCOMPARE(drawing.ExportSuggestion(".dxf"), QString("保安林凡例図面.dxf"));
    const QString dxf = folder_->filePath("legend.dxf");
    const QString svg = folder_->filePath("legend.svg");
    // The file name's ending picks the format; an ending that is not supported, like .png below,
    // is refused and reported.
    QVERIFY(drawing.ExportCurrent(dxf));
    QVERIFY(drawing.ExportCurrent(svg));
    // The note beside the prompt line leaves the prompt in view.
    QVERIFY(drawing.StatusMessage().contains("legend.svg"));
    QVERIFY(drawing.PromptShown());
    QCOMPARE(drawing.PromptText(), QString(kStartPrompt));
    QFile dxfFile(dxf);
    QVERIFY(dxfFile.open(QIODevice::ReadOnly));
    // INSERT is the DXF entity that places a block, so the legend is written as a block reference.
    QVERIFY(dxfFile.readAll().contains("INSERT"));
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QVERIFY(svgFile.readAll().contains("<svg"));
    // Exporting is no save.
    QVERIFY(drawing.IsModified(&canvas));

    // Collected apart from failures_, since this refusal is wanted and cleanup() would count it
    // against the test.
    drawing.SetFailureReport([this](const QString& m) { saveQuestions_ << m; });
    QVERIFY(!drawing.ExportCurrent(folder_->filePath("legend.png")));
    QCOMPARE(saveQuestions_.size(), 1);
}

int main(int argc, char** argv)
{
    // Only a default, so a run can still choose another platform to watch the windows. Qt reads
    // the variable when the application is made, so it has to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The font aliases go into a folder of the test's own, not the user's.
    QTemporaryDir config;
    // The folder is declared before the application and so outlives it, which keeps the font
    // configuration in place for as long as windows can use it.
    InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    // The tests keep closing windows, and without this the last one to close would ask the
    // application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    GuiTest test;
    // The result is the number of failed tests, so the exit status is 0 only when there are none.
    return QTest::qExec(&test, argc, argv);
}

#include "GuiTest.moc"
