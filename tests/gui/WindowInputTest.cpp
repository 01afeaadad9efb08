// The desktop program driven as a user's keyboard and mouse do: every key
// goes to the window that is active and from there to the widget that has
// the focus, every click to the window at a place in it, popups and modal
// dialogs open as they do on a desktop. Run under a real X server too
// (xserver-run.sh), where focus and activation are the X server's.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/CoordinateBox.h"
#include "app/gui/GuiSession.h"
#include "app/gui/LayersPanel.h"
#include "app/gui/SnapBar.h"
#include "cad/model/DrawingSnap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

QWindow* WindowOf(QWidget& widget)
{
    return widget.window()->windowHandle();
}

// A click as the window system delivers it: to the top-level window, at
// the place of `at` in `widget`.
void Click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(WindowOf(widget), button, modifiers, widget.mapTo(widget.window(), at));
}

void Move(QWidget& widget, QPoint at)
{
    QTest::mouseMove(WindowOf(widget), widget.mapTo(widget.window(), at));
}

// Keys typed into whichever widget of the active window has the focus.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWindow* active = QGuiApplication::focusWindow();
    QVERIFY2(active != nullptr, "no window has the keyboard");
    QTest::keyClick(active, key, modifiers);
}

void Type(const QString& text)
{
    QWindow* active = QGuiApplication::focusWindow();
    QVERIFY2(active != nullptr, "no window has the keyboard");
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, active, Qt::Key_unknown, QString(c), {});
    }
}

// Shows `window` in front with the keyboard, as a click on its title bar
// does; no window manager does it under a bare X server.
bool Activate(QWidget& window)
{
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Runs `act` on the popup menu (or modal dialog) that `open` shows, once it
// has the keyboard: `open` only returns when it is closed.
template <typename Shown>
void WhileShown(const std::function<void()>& open, const std::function<void(Shown&)>& act,
                const std::function<QWidget*()>& find)
{
    bool acted = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* shown = qobject_cast<Shown*>(find());
        if (shown == nullptr || !shown->isVisible() || acted) {
            return;
        }
        acted = true;
        poll->stop();
        if (QTest::qWaitForWindowActive(shown)) {
            act(*shown);
        }
        // Closed if it is still open, so that a failed check does not
        // leave the test waiting for ever.
        QTimer::singleShot(2000, shown, [shown] { shown->close(); });
    });
    poll->start();
    open();
    delete poll;
    QVERIFY2(acted, "nothing was shown");
}

void WhileMenuShown(const std::function<void()>& open, const std::function<void(QMenu&)>& act)
{
    WhileShown<QMenu>(open, act, [] { return QApplication::activePopupWidget(); });
}

} // namespace

class WindowInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedPointsReachTheBoxThroughTheFocusedWindow_data();
    void typedPointsReachTheBoxThroughTheFocusedWindow();
    void snapBarIsUsedWithTheMouseAndF3();
    void scaleQuestionIsAnsweredInItsDialog_data();
    void scaleQuestionIsAnsweredInItsDialog();
    void opacityIsTypedIntoTheBoxClicked();
    void keysOfTheMenusReachTheActiveWindow();
    void rightClickMenuFinishesTheLine();
    void secondStartOfTheCommandEndsAsItsFilesAreTaken();
    void pointsAreImportedWithTheKeyboardThroughMenuAndDialog();
    void eachMenuItemHasAKeyOfItsOwn();
    void measureAndIdentifyAreChosenByKeysAndClicked();

private:
    GuiSession& Session();
    // The program opened with the fixtures' compartments (EPSG:6677, a
    // metre drawing), Start clicked, the drawing window in front.
    DrawingCanvas& Start();
    QString File(const QString& name) const { return home_.File(name); }

    SessionHome home_;
    std::unique_ptr<GuiSession> session_;
    bool realSetupQuestion_ = false;
};

void WindowInputTest::init()
{
    QVERIFY(home_.Reset());
    realSetupQuestion_ = false;
}

void WindowInputTest::cleanup()
{
    session_.reset();
    QVERIFY2(home_.failures.isEmpty(), qPrintable(home_.failures.join('\n')));
}

GuiSession& WindowInputTest::Session()
{
    if (!session_) {
        session_ = std::make_unique<GuiSession>(home_.options);
        DrawingWindow& drawing = session_->Drawing();
        drawing.SetFailureReport([this](const QString& m) { home_.failures << m; });
        drawing.SetSaveQuestion([](const QString&) { return QMessageBox::Discard; });
        if (!realSetupQuestion_) {
            drawing.SetSetupQuestion(
                [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
        }
    }
    return *session_;
}

DrawingCanvas& WindowInputTest::Start()
{
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    home_.options.mapPaths = {File("compartments.geojson")};
    GuiSession& session = Session();
    [&] { QVERIFY(session.Open()); }();
    ToolWindow& tool = session.Tool();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(&tool)); }();
    auto* start = tool.ControlWidget("cmdStart");
    Click(*start, start->rect().center());
    DrawingWindow& drawing = session.Drawing();
    [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&drawing));
        QVERIFY(Activate(drawing));
    }();
    DrawingCanvas& canvas = *drawing.CurrentCanvas();
    canvas.SetView(-11950, -37950, 2.0);
    return canvas;
}

// ---------------------------------------------------------------- typed points

void WindowInputTest::typedPointsReachTheBoxThroughTheFocusedWindow_data()
{
    // In EPSG:6677 the box reads X as the northing and Y as the easting.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("north");
    QTest::newRow("absolute X(北),Y(東)") << "-37950,-11900" << -11900.0 << -37950.0;
    QTest::newRow("relative @dX,dY") << "@-49,51" << -11948.0 << -37950.0;
    QTest::newRow("polar @distance<direction, clockwise from north")
        << "@100<90" << -11899.0 << -37901.0;
}

void WindowInputTest::typedPointsReachTheBoxThroughTheFocusedWindow()
{
    QFETCH(QString, typed);
    QFETCH(double, east);
    QFETCH(double, north);
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    drawing.SetSnapping(cad::SnapMode::Vertex, 1.0);
    // The pointer over the drawing; the status bar reads it as X(北) Y(東).
    Move(canvas, PixelOf(canvas, -11950, -37900));
    QTRY_COMPARE(drawing.findChild<QLabel*>("position")->text(),
                 QStringLiteral("X(北) -37900.000  Y(東) -11950.000"));

    // Nothing clicked in the drawing window yet: the first key typed there
    // starts a point in the coordinate box.
    CoordinateBox& box = drawing.Coordinates();
    Type(QStringLiteral("-37901,-11999"));

    QVERIFY(box.Edit().hasFocus());
    Key(Qt::Key_Return);
    QCOMPARE(Session().Tool().Model().PointCount(), 1);
    QVERIFY(box.Edit().text().isEmpty());
    Type(typed);
    Key(Qt::Key_Return);
    QVERIFY2(box.Edit().text().isEmpty(), qPrintable(drawing.StatusMessage()));

    const host::HostPointList* picked = Session().Tool().Model().PickedPoints();
    QVERIFY(picked != nullptr);
    QCOMPARE(picked->Count(), 2);
    QCOMPARE(picked->Item(0), host::HostPoint(-11999, -37901));
    QVERIFY2(std::abs(picked->Item(1).X() - east) < 1e-9 &&
                 std::abs(picked->Item(1).Y() - north) < 1e-9,
             qPrintable(QStringLiteral("%1 %2").arg(picked->Item(1).X()).arg(picked->Item(1).Y())));
    // Enter in the empty box finishes the line, as on the drawing.
    Key(Qt::Key_Return);
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
}

// ---------------------------------------------------------------- snaps

void WindowInputTest::snapBarIsUsedWithTheMouseAndF3()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    auto* bar = drawing.findChild<SnapBar*>("snapBar");
    QVERIFY(bar != nullptr);
    const auto button = [&](const QString& caption) -> QWidget* {
        for (QAction* action : bar->actions()) {
            if (action->text() == caption) {
                return bar->widgetForAction(action);
            }
        }
        return nullptr;
    };
    QWidget* vertex = button(QStringLiteral("頂点"));
    QVERIFY(vertex != nullptr);
    Click(*vertex, vertex->rect().center());
    QCOMPARE(bar->Mode(), cad::SnapMode::Vertex);

    // 8 pixels (4 units) from the middle vertex of the top edge: beyond the
    // 6 pixels the aperture has at first, within the 10 typed into its box.
    const QPoint near = PixelOf(canvas, -11954, -37900);
    Move(canvas, near);
    QVERIFY(!canvas.SnapMarker());
    auto* aperture = bar->findChild<QSpinBox*>("snapAperture");
    Click(*aperture, aperture->rect().center());
    QVERIFY2(aperture->isVisible(), "the aperture box is in the bar's overflow menu");
    QTRY_VERIFY(aperture->hasFocus());
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("10"));
    Key(Qt::Key_Return);
    QCOMPARE(bar->AperturePixels(), 10);
    Move(canvas, near + QPoint(1, 0));
    Move(canvas, near);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(*canvas.SnapMarker(), host::HostPoint(-11950, -37900));

    // F3, wherever the keyboard is in the window: off, then back to 頂点.
    Key(Qt::Key_F3);
    QCOMPARE(bar->Mode(), cad::SnapMode::Free);
    Move(canvas, near + QPoint(1, 0));
    QVERIFY(!canvas.SnapMarker());
    Key(Qt::Key_F3);
    QCOMPARE(bar->Mode(), cad::SnapMode::Vertex);
    Move(canvas, near);
    QVERIFY(canvas.SnapMarker());
    // The click takes the vertex, not the pixel clicked.
    Click(canvas, near);
    QCOMPARE(Session().Tool().Model().PointCount(), 1);
    QCOMPARE(Session().Tool().Model().PickedPoints()->Item(0), host::HostPoint(-11950, -37900));

    // 複合 with 中点 taken off in its menu: half-way along the top edge the
    // pointer is on the line, not at the midpoint.
    QWidget* objects = button(QStringLiteral("複合"));
    QVERIFY(objects != nullptr);
    Click(*objects, objects->rect().center());
    QCOMPARE(bar->Mode(), cad::SnapMode::Objects);
    const QPoint middle = PixelOf(canvas, -11975, -37900) + QPoint(0, 1);
    Move(canvas, middle);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(canvas.SnapMarkerKind(), unsigned{cad::kSnapMidpoint});
    auto* chooser = bar->findChild<QWidget*>("objectSnaps");
    QVERIFY(chooser != nullptr);
    WhileMenuShown([&] { Click(*chooser, chooser->rect().center()); },
                   [&](QMenu& menu) {
                       for (QAction* action : menu.actions()) {
                           if (action->text() == QStringLiteral("中点")) {
                               Click(menu, menu.actionGeometry(action).center());
                           }
                       }
                   });
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(bar->Objects() & cad::kSnapMidpoint, 0U);
    Move(canvas, middle + QPoint(1, 0));
    Move(canvas, middle);
    QVERIFY(canvas.SnapMarker());
    QCOMPARE(canvas.SnapMarkerKind(), unsigned{cad::kSnapNearest});
}

// ---------------------------------------------------------------- scale question

void WindowInputTest::scaleQuestionIsAnsweredInItsDialog_data()
{
    QTest::addColumn<QString>("typed"); // into the scale box; empty: Escape
    QTest::addColumn<int>("denominator");
    QTest::newRow("Enter takes the proposal") << "" << 5000;
    QTest::newRow("a scale typed") << "1:2000" << 2000;
    QTest::newRow("Escape: left as it was") << "escape" << 1;
}

void WindowInputTest::scaleQuestionIsAnsweredInItsDialog()
{
    QFETCH(QString, typed);
    QFETCH(int, denominator);
    // As `quillane gui --map FILE` starts with a map in metres: the dialog
    // the user sees, answered with the keyboard.
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    home_.options.mapPaths = {File("compartments.geojson")};
    realSetupQuestion_ = true;
    GuiSession& session = Session();
    QString offered;
    bool opened = false;
    WhileShown<QDialog>(
        [&] { opened = session.Open(); },
        [&](QDialog& dialog) {
            auto* scale = dialog.findChild<QComboBox*>("drawingScale");
            QVERIFY(scale != nullptr);
            offered = scale->currentText();
            if (typed == "escape") {
                Key(Qt::Key_Escape);
                return;
            }
            if (!typed.isEmpty()) {
                QTRY_VERIFY(scale->hasFocus() || scale->lineEdit()->hasFocus());
                Key(Qt::Key_A, Qt::ControlModifier);
                Type(typed);
            }
            Key(Qt::Key_Return);
        },
        [] { return QApplication::activeModalWidget(); });
    QVERIFY(opened);
    QCOMPARE(offered, QStringLiteral("1:5000"));
    const cad::BuiltinDocument& document = *session.Drawing().CurrentCanvas()->Document();
    QCOMPARE(document.Units(), cad::DrawingUnit::Metre);
    QCOMPARE(document.MapScale().denominator, denominator);
}

// ---------------------------------------------------------------- opacity

void WindowInputTest::opacityIsTypedIntoTheBoxClicked()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    WritePlacedPicture(File("photo.png"), -12000, -38000);
    QVERIFY(drawing.AddMaps({File("photo.png")}));
    const auto& maps = std::as_const(*canvas.Document()).Maps();
    // The layers panel lists the picture with its box once it has been
    // filled again.
    const auto pictureBox = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < maps.Count(); ++i) {
            if (drawing.Layers().OpacityBox(i) != nullptr) {
                return i;
            }
        }
        return std::nullopt;
    };
    QTRY_VERIFY(pictureBox().has_value());
    const std::optional<std::size_t> picture = pictureBox();
    QSpinBox* box = drawing.Layers().OpacityBox(*picture);
    QTRY_VERIFY(box->isVisible());
    QUndoStack* stack = drawing.UndoGroup().activeStack();
    const int steps = stack->count();
    // Clicked, all of it chosen, 40 typed: nothing changes while typing,
    // Enter takes the whole number.
    Click(*box, box->rect().center());
    QTRY_VERIFY(box->hasFocus());
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("4"));
    QVERIFY2(box->hasFocus(), "the box lost the keyboard after one digit");
    Type(QStringLiteral("0"));
    QCOMPARE(maps.At(*picture).opacity, 1.0);
    Key(Qt::Key_Return);
    QCOMPARE(maps.At(*picture).opacity, 0.4);
    QCOMPARE(stack->count(), steps + 1);
    QCOMPARE(drawing.Layers().OpacityBox(*picture)->value(), 40);
}

// ---------------------------------------------------------------- keys and menus

void WindowInputTest::keysOfTheMenusReachTheActiveWindow()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    QList<QUrl> opened;
    drawing.SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    int askedForAName = 0;
    drawing.SetSaveAsQuestion([&] {
        ++askedForAName;
        return File("saved.json");
    });
    // With the keyboard in the coordinate box and on the drawing alike.
    Type(QStringLiteral("1"));
    QVERIFY(drawing.Coordinates().Edit().hasFocus());
    Key(Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QVERIFY2(opened.front().path().endsWith(QStringLiteral("/guide/index.html")),
             qPrintable(opened.front().toString()));
    // Escape leaves the box: the keyboard is the drawing's again.
    Key(Qt::Key_Escape);
    QVERIFY(!drawing.Coordinates().Edit().hasFocus());
    Key(Qt::Key_F1);
    QCOMPARE(opened.size(), 2);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(askedForAName, 1);
    QVERIFY(QFile::exists(File("saved.json")));
    QCOMPARE(drawing.PathOf(&canvas), File("saved.json"));
    // Ctrl+Q ends the program: both windows close.
    Key(Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!drawing.isVisible());
    QVERIFY(!Session().Tool().isVisible());
    QVERIFY(Session().Finished());
}

void WindowInputTest::rightClickMenuFinishesTheLine()
{
    DrawingCanvas& canvas = Start();
    Click(canvas, PixelOf(canvas, -11990, -37990));
    Click(canvas, PixelOf(canvas, -11960, -37990));
    QCOMPARE(Session().Tool().Model().PointCount(), 2);
    QStringList shown;
    WhileMenuShown([&] { Click(canvas, PixelOf(canvas, -11930, -37960), Qt::RightButton); },
                   [&](QMenu& menu) {
                       for (QAction* action : menu.actions()) {
                           shown << action->text();
                           if (action->text() == QStringLiteral("確定")) {
                               QVERIFY(action->isEnabled());
                               Click(menu, menu.actionGeometry(action).center());
                           }
                       }
                   });
    QCOMPARE(shown, (QStringList{QStringLiteral("確定"), QStringLiteral("一つ戻る"),
                                 QStringLiteral("全体表示")}));
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    QCOMPARE(Session().Tool().Model().PointCount(), 0);
}

// ---------------------------------------------------------------- second start

// `quillane gui` started twice, as from a file manager: the second copy
// hands its files to the first and ends, 0 when they are there, 1 with one
// line naming the missing one; the first goes on running.
void WindowInputTest::secondStartOfTheCommandEndsAsItsFilesAreTaken()
{
    WriteDxf(File("roads.dxf"), 0, 0);
    QFile drawing(File("other.json"));
    QVERIFY(drawing.open(QIODevice::WriteOnly));
    drawing.close();
    // A runtime folder of the test's own, where the copies find each other.
    const QString runtime = File("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    const QStringList definitions{"gui", "--definitions", home_.folder->path()};

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(home_.folder->path());
    first.start(QStringLiteral(QUILLANE_COMMAND), definitions);
    QVERIFY(first.waitForStarted());
    // Listening once its socket is there.
    const auto listening = [&] {
        for (const QFileInfo& entry : QDir(runtime).entryInfoList(QDir::System | QDir::Files)) {
            struct stat status {};
            if (::stat(QFile::encodeName(entry.filePath()).constData(), &status) == 0 &&
                S_ISSOCK(status.st_mode)) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening() || first.state() != QProcess::Running, 20000);
    QCOMPARE(first.state(), QProcess::Running);

    const auto secondStart = [&](const QStringList& files) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(home_.folder->path());
        second.start(QStringLiteral(QUILLANE_COMMAND), definitions + files);
        second.waitForFinished(20000);
        return std::pair{second.exitCode(), QString::fromUtf8(second.readAllStandardError())};
    };
    const auto [handed, handedErrors] = secondStart({"other.json", "--map", "roads.dxf"});
    QCOMPARE(handed, 0);
    QVERIFY2(handedErrors.trimmed().isEmpty(), qPrintable(handedErrors));
    const auto [missing, missingErrors] = secondStart({"gone.json", "--map", "roads.dxf"});
    QCOMPARE(missing, 1);
    QCOMPARE(missingErrors.trimmed().count('\n'), 0);
    QVERIFY2(missingErrors.contains(File("gone.json")) && missingErrors.contains("no such file"),
             qPrintable(missingErrors));
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
}

// ---------------------------------------------------------------- points import

// ファイル → 点の読み込み with the keyboard alone: Alt+F, I, the dialog's
// Alt+F to its file box, the survey list's name, Enter. The list is read
// northing first, as the dialog proposes in a plane rectangular system.
void WindowInputTest::pointsAreImportedWithTheKeyboardThroughMenuAndDialog()
{
    DrawingCanvas& canvas = Start();
    QFile list(File("survey.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("# X(北) Y(東)\n-37950 -11980\n-37940,-11960\n-37955.5\t-11930\n");
    list.close();
    bool swapProposed = false;
    WhileShown<QDialog>(
        [&] {
            Key(Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            Key(Qt::Key_I);
        },
        [&](QDialog& dialog) {
            auto* path = dialog.findChild<QLineEdit*>("pointsPath");
            QVERIFY(path != nullptr);
            swapProposed = dialog.findChild<QCheckBox*>("pointsSwapXY")->isChecked();
            Key(Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(path->hasFocus());
            Key(Qt::Key_A, Qt::ControlModifier);
            Type(File("survey.txt"));
            Key(Qt::Key_Return);
        },
        [] { return QApplication::activeModalWidget(); });
    QVERIFY(swapProposed);
    QVERIFY2(home_.failures.isEmpty(), qPrintable(home_.failures.join('\n')));
    QCOMPARE(canvas.Document()->Primitives().Count(), 1);
    // Its picks are the survey points, X(北) -37950 Y(東) -11980 first.
    QVERIFY(Session().Drawing().SaveCurrentAs(File("legend.json")));
    QFile saved(File("legend.json"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QJsonArray points = QJsonDocument::fromJson(saved.readAll())["documents"][0]
                                                                      ["primitives"][0]["legend"]
                                                                      ["points"]
                                                                          .toArray();
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].toArray()[0].toDouble(), -11980.0);
    QCOMPARE(points[0].toArray()[1].toDouble(), -37950.0);
    QCOMPARE(points[2].toArray()[1].toDouble(), -37955.5);
}

// Alt and a letter opens a menu, a letter then chooses its item: two items
// of one menu with the same letter can only be gone through, not chosen.
void WindowInputTest::eachMenuItemHasAKeyOfItsOwn()
{
    Start();
    QStringList clashes;
    std::function<void(const QString&, const QList<QAction*>&)> check =
        [&](const QString& where, const QList<QAction*>& actions) {
            QMap<QString, QString> taken;
            for (QAction* action : actions) {
                if (action->isSeparator() || !action->isVisible()) {
                    continue;
                }
                const QString key = QKeySequence::mnemonic(action->text()).toString();
                if (!key.isEmpty()) {
                    if (taken.contains(key)) {
                        clashes << QStringLiteral("%1: %2 and %3 (%4)")
                                       .arg(where, taken[key], action->text(), key);
                    }
                    taken[key] = action->text();
                }
                if (action->menu() != nullptr) {
                    check(where + " > " + action->text(), action->menu()->actions());
                }
            }
        };
    check(QStringLiteral("menu bar"), Session().Drawing().menuBar()->actions());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
}

// ---------------------------------------------------------------- measure, identify

// ツール → 距離を測る and 地物の属性 by their letters, the points clicked in
// the window: the right-click that ends a measurement opens no menu.
void WindowInputTest::measureAndIdentifyAreChosenByKeysAndClicked()
{
    DrawingCanvas& canvas = Start();
    DrawingWindow& drawing = Session().Drawing();
    drawing.SetSnapping(cad::SnapMode::Vertex, 1.0);
    canvas.SetView(-11900, -37950, 2.0);
    Key(Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    Key(Qt::Key_D);
    QTRY_COMPARE(canvas.Use(), DrawingCanvas::ClickUse::Distance);
    // Each click a point off the corner, snapped onto it: 100 m of ground,
    // 20 mm of paper at 1:5000.
    Click(canvas, PixelOf(canvas, -12001, -38001));
    Click(canvas, PixelOf(canvas, -11901, -37999));
    QCOMPARE(drawing.MeasureShown(), QStringLiteral("距離 100.00 m  図上 20.00 mm  2 点"));
    bool menuShown = false;
    QTimer::singleShot(2000, &canvas, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    Click(canvas, PixelOf(canvas, -11850, -37850), Qt::RightButton);
    QVERIFY(!menuShown);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY2(drawing.MeasureShown().endsWith(QStringLiteral("2 点（確定）")),
             qPrintable(drawing.MeasureShown()));
    QCOMPARE(Session().Tool().Model().PointCount(), 0);

    Key(Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    Key(Qt::Key_I);
    QTRY_COMPARE(canvas.Use(), DrawingCanvas::ClickUse::Identify);
    // The right edge of the second compartment, a pixel off.
    Click(canvas, PixelOf(canvas, -11800.5, -37950));
    auto* table = drawing.findChild<QTableWidget*>("featureAttributes");
    QVERIFY(table != nullptr);
    QTRY_VERIFY(table->isVisible());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2"));
    QCOMPARE(canvas.Document()->Primitives().Count(), 0);
}

namespace {
const RegisterWindowTest<WindowInputTest> registered;
}

#include "WindowInputTest.moc"
