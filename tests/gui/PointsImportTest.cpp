// ファイル → 点の読み込み: a points file drawn into the desktop program's
// drawing as `quillane draw --points` draws it, with and without
// --swap-xy, one step to undo; faults named with the file and the line, in
// Japanese, and nothing drawn.
#include "GuiFixture.h"
#include "MapFixtures.h"
#include "WindowTests.h"

#include "app/gui/GuiSession.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {

// A survey list of three points near the fixtures' compartments in
// EPSG:6677 (X the northing first), in the ways such files are written: a
// comment, a comma, a tab, a blank line.
constexpr char kSurveyList[] = "# 測点  X(北)  Y(東)\n"
                               "-37950.0 -11980.0\n"
                               "-37940,-11960\n"
                               "\n"
                               "-37955.5\t-11930\r\n";

void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The legend groups of the first drawing of a JSON file.
QJsonArray GroupsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonArray primitives =
        QJsonDocument::fromJson(file.readAll())["documents"][0]["primitives"].toArray();
    QJsonArray groups;
    for (const auto& primitive : primitives) {
        if (primitive.toObject()["type"] == QStringLiteral("group")) {
            groups.append(primitive);
        }
    }
    return groups;
}

} // namespace

class PointsImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importDrawsTheLineOfDraw_data();
    void importDrawsTheLineOfDraw();
    void faultsAreNamedAndDrawNothing_data();
    void faultsAreNamedAndDrawNothing();

private:
    // The program opened with the fixtures' compartments (a metre drawing
    // in EPSG:6677 at 1:5000), the pick not started.
    GuiSession& Open();
    QString File(const QString& name) const { return home_.File(name); }

    SessionHome home_;
    std::unique_ptr<GuiSession> session_;
};

void PointsImportTest::init()
{
    QVERIFY(home_.Reset());
}

void PointsImportTest::cleanup()
{
    session_.reset();
}

GuiSession& PointsImportTest::Open()
{
    WriteGeoJson(File("compartments.geojson"), TwoCompartments(-12000, -38000));
    home_.options.mapPaths = {File("compartments.geojson")};
    session_ = std::make_unique<GuiSession>(home_.options);
    session_->Drawing().SetFailureReport([this](const QString& m) { home_.failures << m; });
    session_->Drawing().SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
    [&] { QVERIFY(session_->Open()); }();
    return *session_;
}

void PointsImportTest::importDrawsTheLineOfDraw_data()
{
    QTest::addColumn<bool>("swap");
    QTest::addColumn<int>("curve");
    QTest::newRow("survey list, X Y swapped") << true << 0;
    QTest::newRow("X Y as written, a curve") << false << 2;
}

void PointsImportTest::importDrawsTheLineOfDraw()
{
    QFETCH(bool, swap);
    QFETCH(int, curve);
    const QString points = File("測点.txt");
    WriteText(points, kSurveyList);
    GuiSession& session = Open();
    DrawingWindow& drawing = session.Drawing();
    tool::F_Main& model = session.Tool().Model();
    model.SelectCombination(1);
    model.SelectCurveType(curve);
    const QString kind = QString::fromStdString(model.CombinationEntries()[1]);

    // In a plane rectangular system the dialog proposes the survey list's
    // order, and names the legend it will draw.
    QVERIFY(drawing.PointsImportProposal().swapXY);
    QVERIFY(!drawing.PickGoingOn());
    QUndoStack& steps = *drawing.UndoGroup().activeStack();
    const int stepsBefore = steps.count();
    QString legendShown;
    drawing.SetPointsImportQuestion([&](PointsImportDialog& dialog) {
        legendShown = dialog.findChild<QLabel*>("pointsLegend")->text();
        dialog.PathEdit().setText(points);
        dialog.SwapBox().setChecked(swap);
        return true;
    });
    drawing.AskPointsImport();
    QVERIFY2(home_.failures.isEmpty(), qPrintable(home_.failures.join('\n')));
    QVERIFY2(legendShown.startsWith(kind + QStringLiteral("、")), qPrintable(legendShown));

    // One legend line, one step to undo.
    QCOMPARE(steps.count(), stepsBefore + 1);
    QVERIFY(drawing.SaveCurrentAs(File("図面.json")));
    const QJsonArray imported = GroupsOf(File("図面.json"));
    QCOMPARE(imported.size(), 1);

    // The same file through the command, as the same kind, curve and
    // magnification at the drawing's scale and unit.
    QStringList arguments{QStringLiteral("draw"),        QStringLiteral("--definitions"),
                          home_.folder->path(),          QStringLiteral("--kind-index"),
                          QStringLiteral("1"),           QStringLiteral("--curve"),
                          QString::number(curve),        QStringLiteral("--mag"),
                          QString::fromStdString(model.MagText()),
                          QStringLiteral("--scale"),     QStringLiteral("1:5000"),
                          QStringLiteral("--units"),     QStringLiteral("m"),
                          QStringLiteral("--points"),    points,
                          QStringLiteral("--out"),       File("draw.json")};
    if (swap) {
        arguments << QStringLiteral("--swap-xy");
    }
    QProcess command;
    command.start(QStringLiteral(QUILLANE_COMMAND), arguments);
    QVERIFY(command.waitForFinished(60000));
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
    const QJsonArray drawn = GroupsOf(File("draw.json"));
    QCOMPARE(drawn.size(), 1);
    QVERIFY2(imported == drawn, "the imported legend line is not the one draw makes");
    // The picks as read: the first survey point, swapped or not.
    const QJsonArray first = imported[0]["legend"]["points"][0].toArray();
    QCOMPARE(first[0].toDouble(), swap ? -11980.0 : -37950.0);
    QCOMPARE(first[1].toDouble(), swap ? -37950.0 : -11980.0);

    steps.undo();
    QVERIFY(drawing.SaveCurrentAs(File("図面.json")));
    QCOMPARE(GroupsOf(File("図面.json")).size(), 0);
}

void PointsImportTest::faultsAreNamedAndDrawNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // none: no file at all
    QTest::addColumn<bool>("picking");       // a point picked before
    QTest::addColumn<QString>("message");    // after the file's path
    QTest::newRow("missing file") << QByteArray() << false
                                  << QStringLiteral(": 点のファイルを開けません: "
                                                    "ファイルまたはフォルダーがありません");
    QTest::newRow("a line that is no point")
        << QByteArray("-37950 -11980\n-37940 北\n") << false
        << QStringLiteral(":2: 「-37940 北」は点ではありません。一行に一点を「X Y」または「X,Y」の形で、"
                          "数値で書いてください");
    QTest::newRow("one point twice") << QByteArray("1 2\n1 2\n") << false
                                     << QStringLiteral(": 使える点が 1 点です。凡例線には位置の異なる"
                                                       "点が 2 点以上要ります");
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe" "1\0 \0" "2\0", 8) << false
                            << QStringLiteral(": UTF-16 で保存されています。UTF-8 (または ASCII) "
                                              "で保存し直してください");
    QTest::newRow("a pick going on")
        << QByteArray(kSurveyList) << true
        << QStringLiteral("点を指示している途中です。Enter で確定するか Esc で取り消してから、%1 "
                          "を読み込んでください。");
}

void PointsImportTest::faultsAreNamedAndDrawNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, picking);
    QFETCH(QString, message);
    const QString points = File("境界.txt");
    if (!content.isNull()) {
        WriteText(points, content);
    }
    GuiSession& session = Open();
    DrawingWindow& drawing = session.Drawing();
    if (picking) {
        session.Tool().Model().ClickStart();
        QVERIFY(drawing.CurrentCanvas() != nullptr);
        ClickAt(*drawing.CurrentCanvas(), -11990, -37990);
        QVERIFY(drawing.PickGoingOn());
    }
    QVERIFY(!drawing.ImportPoints(PointsImport{points, true}));
    const QString expected = message.contains(QStringLiteral("%1")) ? message.arg(points)
                                                                     : points + message;
    QCOMPARE(home_.failures, QStringList{expected});
    QCOMPARE(drawing.CurrentCanvas()->Document()->Primitives().Count(), 0);
    // A fault of the file starts no pick; one going on keeps its point.
    QCOMPARE(drawing.PickGoingOn(), picking);
}

namespace {
const RegisterWindowTest<PointsImportTest> registered;
}

#include "PointsImportTest.moc"
