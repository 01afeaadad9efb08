// The tool window model against the built-in host: start-up and settings,
// the magnification input, the legend layer, and a failed legend.
#include "tool/F_Main.h"
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/DrawingWalk.h"
#include "tool/ScaleRatio.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using quillane::cad::BuiltinHost;
using quillane::tool::F_Main;

namespace {

// The window's surroundings as a test sets and reads them. The answer to AnotherInstanceRunning
// must be set before the window is loaded, while the other calls only leave a trace in the public
// fields.
class Services final : public quillane::tool::WindowServices {
public:
    bool AnotherInstanceRunning() override { return anotherInstance; }
    void KeepOnTop() override { ++keptOnTop; }
    void SendKeys(std::string_view keys) override { sent += keys; }
    void WindowClosed() override { ++closed; }

    bool anotherInstance = false;
    int keptOnTop = 0;
    // Keys are appended in the order they are sent, with nothing between them, so comparing with
    // "{F1}" also shows that the key was sent only once.
    std::string sent;
    int closed = 0;
};

class ToolWindow : public ::testing::Test {
protected:
    // Each test works on its own copy of the definitions, so it may overwrite or remove them
    // without touching the source tree. No settings file is copied: a test that writes none starts
    // from the defaults, magnification 100 among them.
    void SetUp() override
    {
        folder_ = quillane::testing::FreshFolderForThisTest("tool-");
        quillane::testing::CopyDefinitions(quillane::testing::kTestDefinitions, folder_);
    }
    void TearDown() override
    {
        // The window goes before the folder it was given and before the host and services it was
        // made with.
        window_.reset();
        fs::remove_all(folder_);
    }

    // Replaces the whole settings file, and has to come before Open to have an effect on that
    // window. Binary mode keeps the line ends as given, so a case can try "\r\n" as well as "\n".
    void Settings(const std::string& text)
    {
        std::ofstream(folder_ / "ZudeVava.ini", std::ios::binary) << text;
    }
    // Builds and loads a window on the fixture's host. The new window is constructed before the
    // assignment destroys the earlier one, and is loaded only after that. The reference returned
    // is good until the next Open or the reset of window_.
    F_Main& Open()
    {
        window_ = std::make_unique<F_Main>(host_, services_, folder_.string());
        window_->Load();
        return *window_;
    }
    // Start, the points as clicks in the active drawing, then Enter.
    void DrawLine(const std::vector<std::pair<double, double>>& points)
    {
        // The clicks go to whichever drawing is active at the call. ClickStart has to come first,
        // but only once: the tool stays started after Enter, so further calls draw further lines.
        auto& view = host_.ActiveDocument()->View();
        for (const auto& [x, y] : points) {
            host_.Tool()->RaiseLButtonDown(view, x, y);
        }
        host_.Tool()->RaiseKeyDown(view, 13, 0);
    }

    fs::path folder_;
    BuiltinHost host_;
    Services services_;
    // Declared last so that it is destroyed first, while the host and the services it refers to
    // still exist.
    std::unique_ptr<F_Main> window_;
};

TEST_F(ToolWindow, TheControlTableDescribesTheWindow)
{
    auto& window = Open();
    EXPECT_EQ(window.Window().caption, "Quillane");
    EXPECT_EQ(window.Window().clientWidth, 4815);
    EXPECT_EQ(window.Window().clientHeight, 4920);
    const auto& start = window.ControlNamed("cmdStart");
    // The two wide spaces are part of the caption, and are written as escapes because they would
    // be hard to tell from ordinary spaces here.
    EXPECT_EQ(start.caption, "開\u3000\u3000始");
    EXPECT_TRUE(start.isDefault);
    ASSERT_TRUE(start.font.has_value());
    EXPECT_EQ(start.font->face, "ＭＳ Ｐゴシック");
    EXPECT_TRUE(start.font->bold);
    EXPECT_TRUE(window.ControlNamed("cmdEnd").isCancel);
    // Hidden controls stay in the table and are found by name like the others.
    EXPECT_FALSE(window.ControlNamed("frmDir").visible);
    EXPECT_FALSE(window.ControlNamed("cmdHelp").visible);
    EXPECT_EQ(window.ControlNamed("txtMag").maxLength, 4);
    // An option in a set has its index in its name, so the parentheses belong to the key that is
    // looked up.
    EXPECT_EQ(window.ControlNamed("optPolyLineType(2)").parent, "frmPolyLineType");
    EXPECT_TRUE(window.ControlNamed("optPolyLineType(2)").graphical);
}

// Front ends use a control by the action in its table entry: every control
// that does something has one, and using it does what the action says.
TEST_F(ToolWindow, EveryControlIsUsedThroughItsAction)
{
    using quillane::tool::ControlAction;
    using quillane::tool::ControlKind;
    auto& window = Open();
    std::map<ControlAction, int> uses;
    for (const auto& control : window.Controls()) {
        SCOPED_TRACE(control.name);
        // Comparing the two conditions checks both directions at once: a frame has no action, and
        // a control that is not a frame must have one.
        EXPECT_EQ(control.kind == ControlKind::Frame, control.action == ControlAction::None);
        // The map starts a missing count at 0, so an action that no control carries fails the
        // counts below instead of going unnoticed.
        uses[control.action] += 1;
    }
    // Options come in sets; every other action has one control.
    EXPECT_EQ(uses[ControlAction::SelectCurveType], 3);
    EXPECT_EQ(uses[ControlAction::SelectDir], 2);
    for (const auto action :
         {ControlAction::SelectKind, ControlAction::TypeMag, ControlAction::SpinMag,
          ControlAction::Start, ControlAction::End, ControlAction::Help, ControlAction::Set}) {
        EXPECT_EQ(uses[action], 1) << static_cast<int>(action);
    }
    // Each option selects its own value, whatever it is called.
    for (const auto& control : window.Controls()) {
        if (control.kind != ControlKind::OptionButton) {
            continue;
        }
        SCOPED_TRACE(control.name);
        window.Click(control);
        // Both sets of options pass through this loop, and the action tells which of the two
        // getters to read. The result is compared with the value in the table entry, not with the
        // index in the name.
        EXPECT_EQ(control.action == ControlAction::SelectDir ? window.DirOption()
                                                             : window.CurveOption(),
                  control.value);
    }
    window.Use(ControlAction::SelectKind, 1);
    EXPECT_EQ(window.CombinationIndex(), 1);
    // For the spin the number is a direction, not a value: from the default 100, +1 gives 101, and
    // two steps of -1 then give 99.
    window.Use(ControlAction::SpinMag, +1);
    EXPECT_EQ(window.MagText(), "101");
    window.Use(ControlAction::SpinMag, -1);
    window.Use(ControlAction::SpinMag, -1);
    EXPECT_EQ(window.MagText(), "99");
    window.Click(window.ControlFor(ControlAction::Start));
    EXPECT_TRUE(window.Started());
    window.Click(window.ControlFor(ControlAction::End));
    EXPECT_TRUE(window.Closed());
}

TEST_F(ToolWindow, StartUpRestoresTheSettingsAndFallsBackOnValuesItCannotShow)
{
    struct Case {
        std::string settings;
        int curve;
        int mag;
        int dir;
    };
    // The second case has the section and keys in another letter case, with spaces around one key
    // and its value. The third has each value out of range, and each falls back to its default.
    // The last two stand on either side of the upper bound: 1001 becomes 100, while 1000 is kept.
    const Case cases[] = {
        {"", 2, 100, 0},
        {"[main]\r\n poly = 0 \r\nMAG=150\r\ndir=1\r\n", 0, 150, 1},
        {"[Main]\nPoly=7\nMag=0\nDir=-1\n", 2, 100, 0},
        {"[Main]\nMag=1001\n", 2, 100, 0},
        {"[Main]\nMag=1000\n", 2, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Settings(c.settings);
        // A new window for each case, so that what it shows can come only from the settings just
        // written.
        auto& window = Open();
        EXPECT_EQ(window.CurveOption(), c.curve);
        EXPECT_EQ(window.MagValue(), c.mag);
        EXPECT_EQ(window.MagText(), std::to_string(c.mag));
        EXPECT_EQ(window.DirOption(), c.dir);
        EXPECT_EQ(window.CombinationEntries(), (std::vector<std::string>{"試験凡例", "LinesOnly"}));
        EXPECT_EQ(window.CombinationIndex(), 0);
    }
}

TEST_F(ToolWindow, ASecondInstanceClosesAtOnceAndReadsNothing)
{
    // Set before Open, because Open also loads the window, and the question is settled by the time
    // it returns.
    services_.anotherInstance = true;
    auto& window = Open();
    EXPECT_TRUE(window.Closed());
    EXPECT_EQ(services_.closed, 1);
    // The folder does hold both definition files, so an empty list means that they were not read.
    EXPECT_TRUE(window.CombinationEntries().empty());
}

TEST_F(ToolWindow, TheMagnificationTakesDigitsOnlyAndTheSpinKeepsItsBounds)
{
    auto& window = Open();
    window.ClearMag();
    // The box goes from "1" to "12" as the letter, signs and space are refused, back to "1" at the
    // backspace, then to "15", "150" and "1500". The final 9 is dropped because the box holds four
    // characters.
    for (const char* key : {"1", "a", ".", "-", " ", "2", "\b", "5", "0", "0", "9"}) {
        window.TypeMag(key);
    }
    EXPECT_EQ(window.MagText(), "1500");
    // Typing changes only the text; this step carries it to the spin control. A text that the spin
    // cannot take leaves the value as it was, here 100.
    window.SyncMagnification();
    EXPECT_EQ(window.MagValue(), 100) << "1500 is beyond the spin control";

    // A double-byte character passes the filter, and is then no number.
    window.ClearMag();
    window.TypeMag("３");
    EXPECT_EQ(window.MagText(), "３");
    window.SyncMagnification();
    EXPECT_EQ(window.MagValue(), 100);

    window.ClearMag();
    window.TypeMag("1");
    // The spin starts from the typed text, not from its own last value: from 100 a step down would
    // give 99, but from the typed 1 it stays at the lower bound.
    window.SpinDown();
    EXPECT_EQ(window.MagValue(), 1);
    window.ClearMag();
    for (const char* key : {"9", "9", "9"}) {
        window.TypeMag(key);
    }
    // The first step goes from 999 to 1000 and the second stays there. The text in the box follows
    // the value.
    window.SpinUp();
    window.SpinUp();
    EXPECT_EQ(window.MagValue(), 1000);
    EXPECT_EQ(window.MagText(), "1000");
}

TEST_F(ToolWindow, TheLegendGoesToTheLegendLayerOrToTheCurrentLayer)
{
    struct Case {
        std::string settings;
        bool layer300Named;
        int expectedLayer;
        std::string expectedName;
    };
    // By default the legend goes to layer 300, which is given a name only if it has none: "既存" is
    // kept. With Change=0 the current layer is used and Number has no effect. Number alone moves
    // the legend layer to 12, which is named in the same way.
    const Case cases[] = {
        {"", false, 300, "保安林凡例"},
        {"", true, 300, "既存"},
        {"[Layer]\nChange=0\nNumber=12\n", false, 7, ""},
        {"[Layer]\nNumber=12\n", false, 12, "保安林凡例"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        host_.AddDocument("図面");
        auto document = host_.ActiveDocument();
        // Layer 7 differs from both 300 and 12, so a line on it can only have followed the current
        // layer.
        document->CurrentAttributes().SetCurrentLayer(7);
        if (c.layer300Named) {
            document->Layers().SetLayerName(300, "既存", 0);
        }
        Settings(c.settings);
        auto& window = Open();
        window.SelectCombination(1); // lines only
        window.SelectCurveType(0);
        window.ClickStart();
        DrawLine({{0, 0}, {1000, 0}});
        ASSERT_EQ(window.LastDrawError(), "");
        ASSERT_EQ(document->Primitives().Count(), 1);
        const auto& legend =
            dynamic_cast<const quillane::host::HostGroup&>(*document->Primitives().Item(0));
        // The legend is a group of groups. This kind stamps no patterns, so its first member is
        // already the group of lines, and the layer is read from a line inside it.
        const auto& lines = dynamic_cast<const quillane::host::HostGroup&>(*legend.Item(0));
        EXPECT_EQ(lines.Item(0)->Layer(), c.expectedLayer);
        const auto named = document->NamedLayers();
        const bool hasName = std::any_of(named.begin(), named.end(), [&](const auto& layer) {
            return layer.first == c.expectedLayer && layer.second == c.expectedName;
        });
        EXPECT_EQ(hasName, !c.expectedName.empty());
        window.ClickEnd();
        // The window is released before its drawing is closed, and the drawing is closed so that
        // the next case starts with a new one, without the layer names of this one.
        window_.reset();
        host_.CloseDocument(document);
    }
}

TEST_F(ToolWindow, AFailedLegendLeavesTheDrawingAndTheSettingsAsTheyWereAndKeepsThePick)
{
    // A pattern with an odd number of coordinates cannot be drawn.
    std::ofstream(folder_ / "Pattern.ini", std::ios::binary)
        << "[Tri]\r\nW1=400\r\nP1=0 0 200\r\n[Dot]\r\nW1=200\r\nC1=100 0 50\r\n";
    // The drawing is there before Start, so the tool uses it and makes none of its own.
    host_.AddDocument("図面", 1, 500);
    auto document = host_.ActiveDocument();
    auto& window = Open();
    window.ClickStart();
    DrawLine({{0, 0}, {1000, 0}});
    // P1 holds the three fields 0, 0 and 200, so the last x has no y. It is on the third line of
    // the file, which is the 3 after the file name in the prompt below.
    EXPECT_NE(window.LastDrawError().find("[Tri] P1: 3 fields, a polyline takes pairs"),
              std::string::npos)
        << window.LastDrawError();
    // The reason in the window's language, and what to do next.
    EXPECT_EQ(
        host_.Tool()->Prompt(),
        "凡例を描けませんでした: Pattern.ini:3 [Tri] P1: 値が 3 個です。x y の組（偶数個）で指定"
        "してください。定義を直すか別の種類を選んで、Enter で描き直してください");
    // The drawing, its layer names and the settings file change only once a legend has succeeded.
    // The settings file appears after the second attempt below.
    EXPECT_EQ(document->Primitives().Count(), 0);
    EXPECT_TRUE(document->NamedLayers().empty());
    EXPECT_FALSE(fs::exists(folder_ / "ZudeVava.ini"));
    // Both points are kept and the tool is still started, but the list of kinds can be used, so
    // the user can choose another and press Enter without picking again.
    EXPECT_EQ(window.PointCount(), 2);
    EXPECT_FALSE(window.ControlNamed("cmdStart").enabled);
    EXPECT_TRUE(window.ControlNamed("lstCombination").enabled);

    // Another kind, and the same pick finishes.
    window.SelectCombination(1);
    // Only Enter is sent, with no new clicks: the legend has to come from the two points that were
    // kept. The pattern file is still the broken one, which this kind gets by without.
    host_.Tool()->RaiseKeyDown(document->View(), 13, 0);
    EXPECT_EQ(window.LastDrawError(), "");
    EXPECT_EQ(document->Primitives().Count(), 1);
    EXPECT_EQ(window.PointCount(), 0);
    EXPECT_TRUE(fs::exists(folder_ / "ZudeVava.ini"));
}

TEST_F(ToolWindow, ALegendLineDrawnAfterAnEditOfItsPatternFollowsTheEdit)
{
    // The triangle's tip at y 300, then, edited in place to the same size
    // the moment after the first line, at y 100: the second line must not
    // be drawn from the file as it was.
    const auto patterns = [&](const char* tip) {
        // "300" and "100" have the same length, so the edit leaves the file's size unchanged, and
        // it follows so soon that the time of writing may hardly differ. Neither can be relied on
        // to show that the file was edited.
        std::ofstream(folder_ / "Pattern.ini", std::ios::binary | std::ios::trunc)
            << "[Tri]\r\nW1=400\r\nP1=0 0 200 " << tip
            << " 400 0\r\n[Dot]\r\nW1=200\r\nC1=100 0 50\r\n";
    };
    patterns("300");
    host_.AddDocument("図面");
    auto document = host_.ActiveDocument();
    auto& window = Open();
    window.SelectCombination(0);
    window.SelectCurveType(0);
    window.ClickStart();
    DrawLine({{0, 0}, {1000, 0}});
    ASSERT_EQ(window.LastDrawError(), "");
    // The window is neither reopened nor started again between the two lines, so the edit has to
    // be noticed when the second line is drawn.
    patterns("100");
    DrawLine({{0, 0}, {1000, 0}});
    ASSERT_EQ(window.LastDrawError(), "");
    ASSERT_EQ(document->Primitives().Count(), 2);

    // The highest point of each legend's polylines: the triangles' tips.
    const auto highest = [&](std::int32_t legend) {
        // Lower than any height here, so a legend without polylines keeps this value and fails the
        // check that the second height is above zero.
        double top = -1e300;
        // The stamped shapes lie in groups inside the legend group, so the walk goes down to the
        // single primitives.
        quillane::cad::ForEachLeaf(
            *document->Primitives().Item(legend), [&](const quillane::host::HostPrimitive& leaf) {
                if (leaf.Kind() == quillane::host::PrimitiveKind::Polyline) {
                    for (const auto& p : dynamic_cast<const quillane::host::HostPolyline&>(leaf)
                                             .CurvePoints()
                                             .Points()) {
                        // The line is drawn along y = 0, so the absolute value is the height of a
                        // point on whichever side of the line the triangle stands.
                        top = std::max(top, std::abs(p.Y()));
                    }
                }
            });
        return top;
    };
    const double first = highest(0);
    const double second = highest(1);
    ASSERT_GT(second, 0.0);
    // A ratio is compared so that the scale of the drawing cancels out: 300 / 100 = 3. Had the
    // second line used the old file, the ratio would be 1.
    EXPECT_NEAR(first / second, 3.0, 1e-9) << first << " then " << second;
}

TEST_F(ToolWindow, EachLegendLineIsDrawnFromTheDefinitionFilesAsTheyAreWhenItIsDrawn)
{
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << text;
    };
    write("Pattern.ini", "[Dot]\r\nW1=200\r\nC1=100 0 50\r\n");
    write("Combination.ini", "[Dots]\r\nC1=Dot\r\nB1=100\r\n");
    host_.AddDocument("図面");
    auto document = host_.ActiveDocument();
    auto& window = Open();
    window.SelectCombination(0);
    window.SelectCurveType(0);
    window.ClickStart();
    // Counts the direct members of a legend: one group for each stamp and, if the kind has lines,
    // one more for all of them together.
    const auto members = [&](std::int32_t legend) {
        return dynamic_cast<const quillane::host::HostGroup&>(*document->Primitives().Item(legend))
            .Count();
    };

    DrawLine({{0, 0}, {3000, 0}});
    ASSERT_EQ(window.LastDrawError(), "");
    // The kind gains a centre line: one more member, the group of lines.
    write("Combination.ini", "[Dots]\r\nC1=Dot\r\nB1=100\r\nL1=\r\n");
    DrawLine({{0, 0}, {3000, 0}});
    ASSERT_EQ(window.LastDrawError(), "");
    ASSERT_EQ(document->Primitives().Count(), 2);
    // The stamps are the same in both, since the line and the blank have not changed. The
    // difference of one is the group of lines.
    EXPECT_EQ(members(1), members(0) + 1);
    // The same line again, the files unchanged: the same legend.
    DrawLine({{0, 0}, {3000, 0}});
    ASSERT_EQ(window.LastDrawError(), "");
    EXPECT_EQ(members(2), members(1));

    // The pattern file gone: the next line names it, and draws nothing.
    fs::remove(folder_ / "Pattern.ini");
    DrawLine({{0, 0}, {3000, 0}});
    EXPECT_EQ(window.LastDrawError(), (folder_ / "Pattern.ini").string() + ": no such file");
    // The three earlier legends remain, and the failed line adds not even an empty group.
    EXPECT_EQ(document->Primitives().Count(), 3);
}

// The built-in host, but its lines cannot be made while `failing` is set,
// and it says so with something that is no standard exception.
class FailingLines final : public quillane::host::HostFactory {
public:
    // The host is held by reference and has to outlive this factory. Apart from failing lines,
    // each object comes from that host, so a test can still watch the tool and the drawings
    // through it.
    explicit FailingLines(BuiltinHost& host) : host_(host) {}
    std::shared_ptr<quillane::host::HostApplication> NewApplication() override
    {
        return host_.NewApplication();
    }
    std::shared_ptr<quillane::host::RapidTool> NewRapidTool() override
    {
        return host_.NewRapidTool();
    }
    std::shared_ptr<quillane::host::HostLine> NewLine() override
    {
        if (failing) {
            // An int does not derive from std::exception, so a handler for that type alone would
            // let it through.
            throw 42;
        }
        return host_.NewLine();
    }
    std::shared_ptr<quillane::host::HostCircle> NewCircle() override { return host_.NewCircle(); }
    std::shared_ptr<quillane::host::HostArc> NewArc() override { return host_.NewArc(); }
    std::shared_ptr<quillane::host::HostMark> NewMark() override { return host_.NewMark(); }
    std::shared_ptr<quillane::host::HostPolyline> NewPolyline() override
    {
        return host_.NewPolyline();
    }
    std::shared_ptr<quillane::host::HostGroup> NewGroup() override { return host_.NewGroup(); }
    std::shared_ptr<quillane::host::HostText> NewText() override { return host_.NewText(); }

    bool failing = true;

private:
    BuiltinHost& host_;
};

TEST_F(ToolWindow, AFailureThatIsNoStandardExceptionStillLeavesTheWindowUsable)
{
    FailingLines factory(host_);
    // A window of its own rather than Open, which would hand it the built-in host directly. It is
    // declared after the factory and so is destroyed before it.
    F_Main window(factory, services_, folder_.string());
    window.Load();
    window.SelectCombination(1); // lines only: the scratch line is the first line made
    window.ClickStart();
    DrawLine({{0, 0}, {1000, 0}});
    EXPECT_EQ(window.LastDrawError(), "an unknown failure");
    EXPECT_EQ(host_.Tool()->Prompt(),
              "凡例を描けませんでした: 原因の分からない失敗です。別の種類を選ぶか点を選び直して、"
              "Enter で描き直してください");
    EXPECT_EQ(host_.ActiveDocument()->Primitives().Count(), 0);
    EXPECT_EQ(window.PointCount(), 2);
    EXPECT_FALSE(window.ControlNamed("cmdStart").enabled);
    EXPECT_TRUE(window.ControlNamed("lstCombination").enabled);
    EXPECT_FALSE(fs::exists(folder_ / "ZudeVava.ini"));

    factory.failing = false;
    // The host now makes lines again, and Enter alone completes the legend from the points kept
    // after the failure.
    host_.Tool()->RaiseKeyDown(host_.ActiveDocument()->View(), 13, 0);
    EXPECT_EQ(window.LastDrawError(), "");
    EXPECT_EQ(host_.ActiveDocument()->Primitives().Count(), 1);
    window.ClickEnd();
}

TEST_F(ToolWindow, TheRubberBandTakesTheCurveTypeAtTheNextMove)
{
    auto& window = Open();
    window.ClickStart();
    auto& view = host_.ActiveDocument()->View();
    auto& tool = *host_.Tool();
    tool.RaiseLButtonDown(view, 0, 0);
    tool.RaiseLButtonDown(view, 100, 0);
    // The rubber band is read only after the host has been made to ask for it, so the result is
    // what would be shown at that moment.
    const auto rubberType = [&] {
        tool.RaiseRubberDisp(view);
        return dynamic_cast<const quillane::host::HostPolyline&>(*tool.Rubber()).CurveType();
    };
    tool.RaiseMouseMove(view, 150, 80);
    // No settings were written, so the curve type is the default, 2.
    EXPECT_EQ(rubberType(), 2);
    window.SelectCurveType(0);
    EXPECT_EQ(rubberType(), 2) << "the shape changes at the next move, not before";
    tool.RaiseMouseMove(view, 160, 80);
    EXPECT_EQ(rubberType(), 0);
    EXPECT_EQ(window.PickedPoints()->Count(), 2) << "the mouse position is not kept";
}

// While a pick is under way in one drawing, the mouse moving over another
// leaves the rubber band alone: it still ends at the last move over the
// pick's own drawing.
TEST_F(ToolWindow, MovesOverAnotherDrawingLeaveTheRubberBandAlone)
{
    auto& window = Open();
    window.SelectCurveType(0);
    window.ClickStart();
    // Taken before the second drawing is added, so that it is surely the view of the drawing in
    // which the pick begins.
    auto& view = host_.ActiveDocument()->View();
    auto& other = host_.AddDocument("other")->View();
    auto& tool = *host_.Tool();
    tool.RaiseLButtonDown(view, 0, 0);
    tool.RaiseMouseMove(view, 5, 5);
    tool.RaiseMouseMove(other, 10, 10);
    tool.RaiseRubberDisp(view);
    ASSERT_NE(tool.Rubber(), nullptr);
    const auto& band = dynamic_cast<const quillane::host::HostPolyline&>(*tool.Rubber());
    // The two sources are the one picked point and the mouse position. The band has to end at (5,
    // 5), and (10, 10) would mean that the other drawing's move was taken.
    EXPECT_EQ(band.SourceCount(), 2);
    ASSERT_GT(band.CurvePoints().Count(), 0);
    EXPECT_EQ(band.CurvePoints().Points().back(), quillane::host::HostPoint(5, 5));
    EXPECT_EQ(window.PickedPoints()->Count(), 1);
}

TEST_F(ToolWindow, ALineTakesAtMost32767PointsAndSaysSo)
{
    auto& window = Open();
    window.SelectCurveType(0);
    window.ClickStart();
    auto& view = host_.ActiveDocument()->View();
    auto& tool = *host_.Tool();
    for (int i = 0; i < F_Main::kMaxPoints; ++i) {
        // The y alternates between 0 and 10, so neighbouring points are well apart and none is
        // dropped as a repeated click.
        tool.RaiseLButtonDown(view, i, (i % 2) * 10.0);
    }
    EXPECT_EQ(window.PointCount(), F_Main::kMaxPoints);
    // The prompt names the next point to pick, so with 32767 kept it asks for number 32768. The
    // notice that the line is full comes only when that click is made.
    EXPECT_EQ(tool.Prompt(), "32768点目を指示して下さい。");
    tool.RaiseLButtonDown(view, -5, -5);
    EXPECT_EQ(window.PointCount(), F_Main::kMaxPoints);
    EXPECT_EQ(window.PickedPoints()->Count(), F_Main::kMaxPoints);
    // A refused click leaves no mark either: the count, the kept points and the marks stay in
    // step.
    EXPECT_EQ(tool.Marks().size(), static_cast<std::size_t>(F_Main::kMaxPoints));
    EXPECT_EQ(tool.Prompt(),
              "この線にはこれ以上点を指示できません。(最大32767点) Enterで確定して下さい。");
    tool.RaiseKeyDown(view, 13, 0);
    EXPECT_EQ(window.LastDrawError(), "");
    EXPECT_EQ(host_.ActiveDocument()->Primitives().Count(), 1);
}

// The rule that the command line checks a line by before it picks it is
// the one the window picks by: the counts agree click for click.
TEST_F(ToolWindow, PickCountKeepsWhatTheWindowKeeps)
{
    // The rows cover repeated clicks, a return to an earlier point with another between, a line
    // that is one point only, negative zero, gaps around the smallest that counts, and coordinates
    // so large that their squares overflow a double.
    const std::vector<std::vector<quillane::host::HostPoint>> picks{
        {{0, 0}, {0, 0}, {10, 0}},
        {{0, 0}, {10, 0}, {0, 0}, {0, 0}, {10, 0}},
        {{5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {-0.0, 0}, {1e-300, 0}},
        // Within a tiny fraction of the line's extent as far as it is picked.
        {{0, 0}, {30, 0}, {35, 5.000000000000001}, {35, 5}, {35, 15}},
        {{0, 0}, {1e-15, 0}, {100, 0}, {100, 1e-8}, {100, 1e-6}},
        {{1e300, 0}, {-1e300, 0}, {-1e300, 1e290}, {-1e300, 1e292}},
    };
    auto& window = Open();
    window.SelectCurveType(0);
    window.ClickStart();
    auto& view = host_.ActiveDocument()->View();
    auto& tool = *host_.Tool();
    for (const auto& pick : picks) {
        quillane::tool::PickCount count;
        for (const auto& point : pick) {
            count.Click(point);
            tool.RaiseLButtonDown(view, point.X(), point.Y());
            // Compared after each click and not only at the end, because whether two points count
            // as one depends on the extent of the line so far.
            EXPECT_EQ(count.Kept(), static_cast<std::size_t>(window.PointCount()));
        }
        while (window.PointCount() > 0) { // stepped back: the next pick starts afresh
            tool.RaiseBackOperation(view);
        }
    }
    quillane::tool::PickCount full;
    for (int i = 0; i < F_Main::kMaxPoints; ++i) {
        full.Click({static_cast<double>(i), 0});
    }
    EXPECT_FALSE(full.OverLimit());
    // The last point was (32766, 0), so this one is far from it and counts as a further point, not
    // as a repeat.
    full.Click({0, 0});
    EXPECT_TRUE(full.OverLimit());
}

TEST_F(ToolWindow, EndBeforeStartClosesAndAfterStartWaitsForTheHost)
{
    auto& window = Open();
    window.ClickHelp();
    EXPECT_EQ(services_.sent, "{F1}");
    window.ClickStart();
    // No drawing was open, so Start made one and gave it the name checked next.
    EXPECT_EQ(host_.Documents().size(), 1u);
    EXPECT_EQ(host_.Documents()[0]->Name(), "保安林凡例図面");
    EXPECT_TRUE(window.Started());
    window.ClickEnd();
    EXPECT_TRUE(window.Closed()) << "the host disconnects the tool when it ends";
    EXPECT_EQ(services_.closed, 1);

    // A second window that is never started: End closes it directly, with no tool for the host to
    // disconnect.
    F_Main second(host_, services_, folder_.string());
    second.Load();
    second.ClickEnd();
    EXPECT_TRUE(second.Closed());
}

TEST(ScaleRatio, IsDenominatorOverNumeratorAndNeedsANumerator)
{
    // Both results are exact in binary, so plain equality is enough: 500 / 1 = 500 and 1 / 2 =
    // 0.5.
    EXPECT_EQ(quillane::tool::ScaleRatio(1, 500), 500.0);
    EXPECT_EQ(quillane::tool::ScaleRatio(2, 1), 0.5);
    // A host may hold a drawing without a ratio; the legend then fails with
    // a message instead of dividing by zero.
    try {
        quillane::tool::ScaleRatio(0, 500);
        FAIL() << "no error";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "the drawing's scale 0:500 has no ratio (numerator 0)");
    }
}

} // namespace
