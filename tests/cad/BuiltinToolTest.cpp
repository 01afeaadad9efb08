// The built-in tool object: event delivery, what observers see and in which
// order, and handlers that end or drop the tool from inside an event.
#include "cad/model/BuiltinHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillane::cad {
namespace {

using Log = std::vector<std::string>;

// The casts drop fractions, so (1.9, 2.5) would log as "1,2"; the tests log whole-number points,
// which keeps the expected strings exact.
std::string Coordinates(const host::HostPoint& p)
{
    return std::to_string(static_cast<int>(p.X())) + "," + std::to_string(static_cast<int>(p.Y()));
}

// Writes what the host reports into a shared log.
class Recorder final : public HostObserver {
public:
    // Keeps a reference, not a copy, so the log must outlive the recorder.
    explicit Recorder(Log& log) : log_(log) {}
    void StartTool() override { log_.push_back("StartTool"); }
    void EndTool() override { log_.push_back("EndTool"); }
    void SetToolName(std::string_view text) override
    {
        log_.push_back("SetToolName " + std::string(text));
    }
    void SetPrompt(std::string_view text) override
    {
        log_.push_back("SetPrompt " + std::string(text));
    }
    void InitView(const BuiltinDocument& document) override
    {
        log_.push_back("InitView " + document.Name());
    }
    void ClearMarks() override { log_.push_back("ClearMarks"); }
    void RemoveLastMark() override { log_.push_back("RemoveLastMark"); }
    void AddMark(const host::HostPoint& p) override { log_.push_back("AddMark " + Coordinates(p)); }
    void ShowRubber(const host::HostPrimitive&) override { log_.push_back("ShowRubber"); }
    void PrimitiveAdded(const BuiltinDocument& document, const std::string& operation,
                        const host::HostPrimitive&) override
    {
        log_.push_back("Add " + operation + " to " + document.Name());
    }

private:
    Log& log_;
};

// A tool's handlers: each event is logged, then handed to an optional action.
class Handler final : public host::ToolEvents {
public:
    explicit Handler(Log& log) : log_(log) {}

    // The actions start empty. Each is tested before the call because invoking an empty
    // std::function throws std::bad_function_call.
    std::function<void(host::HostView&)> onConnect;
    std::function<void(host::HostView&)> onDisConnect;
    std::function<void(host::HostView&, host::HostPoint&)> onClick;
    std::function<void(host::HostView&, std::int16_t)> onKey;

    // The event is logged before its action runs, so whatever the action makes the tool report
    // appears after the event's own entry.
    void Connect(host::HostView& vw) override
    {
        log_.push_back("event Connect");
        if (onConnect) {
            onConnect(vw);
        }
    }
    void DisConnect(host::HostView& vw) override
    {
        log_.push_back("event DisConnect");
        if (onDisConnect) {
            onDisConnect(vw);
        }
    }
    // Answers through the reference parameter. Setting true lets a test tell a delivered query
    // from an undelivered one, for which RaiseIsSnapOperation returns false.
    void IsSnapOperation(bool& bSnap) override
    {
        log_.push_back("event IsSnapOperation");
        bSnap = true;
    }
    void LButtonDown(host::HostView& vw, host::HostPoint& p) override
    {
        log_.push_back("event LButtonDown " + Coordinates(p));
        if (onClick) {
            onClick(vw, p);
        }
    }
    void LButtonDblck(host::HostView&, host::HostPoint& p) override
    {
        log_.push_back("event LButtonDblck " + Coordinates(p));
    }
    void KeyDown(host::HostView& vw, std::int16_t key, std::int16_t) override
    {
        log_.push_back("event KeyDown " + std::to_string(key));
        if (onKey) {
            onKey(vw, key);
        }
    }
    void BackOperation(host::HostView&) override { log_.push_back("event BackOperation"); }
    void MouseMove(host::HostView&, host::HostPoint& p) override
    {
        log_.push_back("event MouseMove " + Coordinates(p));
    }
    void RubberDisp(host::HostView&) override { log_.push_back("event RubberDisp"); }

private:
    Log& log_;
};

// Sets up one host with one drawing and one tool, whose observer and handler write to the same
// log, so a single list shows how their calls interleave. Member order matters: the log is
// declared first because the recorder and handler hold references to it, and so it is also
// destroyed last.
class BuiltinToolTest : public ::testing::Test {
protected:
    BuiltinToolTest() : recorder(log), handler(log)
    {
        host.AddObserver(&recorder);
        document = host.AddDocument("one");
        // The cast is unchecked: it relies on NewRapidTool returning a BuiltinTool.
        tool = std::static_pointer_cast<BuiltinTool>(host.NewRapidTool());
        tool->SetEvents(&handler);
    }
    // The recorder is destroyed before the host, since members go in reverse order of declaration,
    // so it is unregistered while both still exist.
    ~BuiltinToolTest() override { host.RemoveObserver(&recorder); }

    // Raises the events in a fixed order that the expected logs repeat. The coordinates differ
    // from event to event, so a mixed-up argument would show. DisConnect is not raised here; in
    // these tests it comes from EndTool.
    void RaiseEveryEvent(BuiltinView& view)
    {
        tool->RaiseConnect(view);
        tool->RaiseLButtonDown(view, 1, 2);
        tool->RaiseLButtonDblck(view, 3, 4);
        tool->RaiseKeyDown(view, 13);
        tool->RaiseBackOperation(view);
        tool->RaiseMouseMove(view, 5, 6);
        tool->RaiseRubberDisp(view);
        tool->RaiseIsSnapOperation();
    }

    Log log;
    BuiltinHost host;
    Recorder recorder;
    Handler handler;
    std::shared_ptr<BuiltinDocument> document;
    std::shared_ptr<BuiltinTool> tool;
};

TEST_F(BuiltinToolTest, EventsReachTheHandlerOnlyWhileStarted)
{
    RaiseEveryEvent(document->View());
    EXPECT_TRUE(log.empty());
    // This raises the query again, because the helper discards the answer.
    EXPECT_FALSE(tool->RaiseIsSnapOperation());

    tool->StartTool();
    EXPECT_TRUE(tool->Started());
    EXPECT_EQ(log, (Log{"StartTool", "event Connect"}));
    log.clear();

    RaiseEveryEvent(document->View());
    EXPECT_EQ(log, (Log{"event Connect", "event LButtonDown 1,2", "event LButtonDblck 3,4",
                        "event KeyDown 13", "event BackOperation", "event MouseMove 5,6",
                        "event RubberDisp", "event IsSnapOperation"}));
    EXPECT_TRUE(tool->RaiseIsSnapOperation());
    // The query just above logged one more entry, which must go before the EndTool sequence is
    // compared.
    log.clear();

    tool->EndTool();
    EXPECT_FALSE(tool->Started());
    EXPECT_EQ(log, (Log{"EndTool", "event DisConnect"}));
    log.clear();
    RaiseEveryEvent(document->View());
    // Ending a tool that has already ended still notifies observers but does not raise DisConnect
    // again, hence the single entry below.
    tool->EndTool();
    EXPECT_EQ(log, (Log{"EndTool"}));
}

TEST_F(BuiltinToolTest, UnboundToolDeliversNothing)
{
    tool->SetEvents(nullptr);
    tool->StartTool();
    RaiseEveryEvent(document->View());
    tool->EndTool();
    // Without a handler the tool still starts and ends, and observers are still told; only the
    // events vanish.
    EXPECT_EQ(log, (Log{"StartTool", "EndTool"}));
}

TEST_F(BuiltinToolTest, StartingNeedsAnOpenDrawing)
{
    host.CloseDocument(document);
    EXPECT_THROW(tool->StartTool(), host::HostError);
    EXPECT_FALSE(tool->Started());
    // The refusal comes before any notification, so observers never see a StartTool for a tool
    // that did not start.
    EXPECT_TRUE(log.empty());
}

TEST_F(BuiltinToolTest, ObserversSeeCallsInOrderBeforeWhatTheyCause)
{
    handler.onConnect = [&](host::HostView& vw) {
        tool->SetToolName("Quillane");
        tool->ClearMarks();
        tool->InitView(0, vw);
        tool->SetPrompt("開始点を指示して下さい。");
    };
    handler.onClick = [&](host::HostView& vw, host::HostPoint& p) {
        tool->AddMark(1, p, *vw.Document());
        auto group = host.NewGroup();
        // The name set here is the one the observer receives with the Add on the next line, giving
        // "Add Quillane to one".
        vw.Document()->Primitives().SetOperationName("Quillane");
        vw.Document()->Primitives().Add(group);
    };
    handler.onKey = [&](host::HostView&, std::int16_t key) {
        if (key == 8) {
            tool->RemoveLastMark();
        }
    };
    handler.onDisConnect = [&](host::HostView& vw) {
        EXPECT_EQ(vw.Document().get(), document.get());
        tool->ClearMarks();
    };

    tool->StartTool();
    tool->RaiseLButtonDown(document->View(), 7, 8);
    EXPECT_EQ(tool->Marks(), (std::vector<host::HostPoint>{{7, 8}}));
    tool->RaiseLButtonDown(document->View(), 9, 9);
    tool->RaiseKeyDown(document->View(), 8);
    // The second click made the marks (7,8), (9,9); key 8 removed the last, leaving the first.
    EXPECT_EQ(tool->Marks(), (std::vector<host::HostPoint>{{7, 8}}));
    tool->EndTool();

    EXPECT_EQ(
        log,
        (Log{"StartTool", "event Connect", "SetToolName Quillane", "ClearMarks", "InitView one",
             "SetPrompt 開始点を指示して下さい。", "event LButtonDown 7,8", "AddMark 7,8",
             "Add Quillane to one", "event LButtonDown 9,9", "AddMark 9,9", "Add Quillane to one",
             "event KeyDown 8", "RemoveLastMark", "EndTool", "event DisConnect", "ClearMarks"}));
    // Name, prompt and view document survive EndTool. The marks are empty only because the
    // DisConnect action clears them.
    EXPECT_EQ(tool->ToolName(), "Quillane");
    EXPECT_EQ(tool->Prompt(), "開始点を指示して下さい。");
    EXPECT_EQ(tool->ViewDocument(), document);
    EXPECT_TRUE(tool->Marks().empty());
}

TEST_F(BuiltinToolTest, DisConnectComesFromTheConnectedDrawing)
{
    const auto other = host.AddDocument("two");
    std::vector<host::HostDocument*> seen;
    handler.onDisConnect = [&](host::HostView& vw) { seen.push_back(vw.Document().get()); };
    tool->StartTool(); // in "two", the active drawing
    // Moves the connection to "one", so EndTool must report that drawing rather than the one the
    // tool started in.
    tool->RaiseConnect(document->View());
    tool->EndTool();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], document.get());
}

TEST_F(BuiltinToolTest, EndingTheToolInsideAnEventIsSafe)
{
    tool->StartTool();
    host.NewRapidTool(); // the host now holds another tool: `tool` is the only owner
    // The calls below go through this pointer because `tool` becomes null halfway through the
    // event. It dangles once RaiseKeyDown returns, so only `watch` is consulted afterwards.
    BuiltinTool* raw = tool.get();
    const std::weak_ptr<BuiltinTool> watch = tool;

    // Escape ends the tool from inside KeyDown; DisConnect ends it again,
    // unbinds and lets go of the last reference to the tool, which must stay
    // usable until the event returns.
    handler.onKey = [&](host::HostView&, std::int16_t key) {
        if (key == 27) {
            raw->EndTool();
            raw->RaiseLButtonDown(document->View(), 1, 1); // ended: not delivered
            raw->SetPrompt("still here");
        }
    };
    handler.onDisConnect = [&](host::HostView&) {
        // The tool already counts as ended here, so this call logs "EndTool" without raising
        // DisConnect again; otherwise the handler would recurse.
        raw->EndTool();
        raw->SetEvents(nullptr);
        tool.reset();
    };
    log.clear();
    raw->RaiseKeyDown(document->View(), 27);

    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(log, (Log{"event KeyDown 27", "EndTool", "event DisConnect", "EndTool",
                        "SetPrompt still here"}));
}

TEST_F(BuiltinToolTest, RubberIsACopyOfTheShape)
{
    tool->StartTool();
    auto polyline = host.NewPolyline();
    polyline->Build(0, host::HostPointList({{0, 0}, {1, 1}}));
    tool->ShowRubber(*polyline);
    // Rebuilding the original with three points must not reach the rubber, which should keep two
    // points with (1,1), not (6,6), at index 1.
    polyline->Build(0, host::HostPointList({{5, 5}, {6, 6}, {7, 7}}));

    ASSERT_NE(tool->Rubber(), nullptr);
    const auto& shown = static_cast<const host::HostPolyline&>(*tool->Rubber());
    EXPECT_EQ(shown.SourceCount(), 2);
    EXPECT_EQ(shown.CurvePoints().Item(1), host::HostPoint(1, 1));
    EXPECT_EQ(log.back(), "ShowRubber");
}

TEST_F(BuiltinToolTest, ObserverMayRemoveAnotherDuringANotification)
{
    Log second;
    Recorder late(second);
    // Overrides just the one notification it needs; the observer base supplies the rest.
    struct Remover final : HostObserver {
        BuiltinHost* host = nullptr;
        HostObserver* victim = nullptr;
        void SetPrompt(std::string_view) override { host->RemoveObserver(victim); }
    } remover;
    remover.host = &host;
    remover.victim = &late;
    // Registration order is the point: the remover is notified first and drops `late` before its
    // turn, so `late` must miss even "one". The second prompt repeats the removal, which must be
    // harmless.
    host.AddObserver(&remover);
    host.AddObserver(&late);
    tool->SetPrompt("one");
    tool->SetPrompt("two");
    // The remover is a local that dies before the fixture's host, so it has to be unregistered
    // here.
    host.RemoveObserver(&remover);
    EXPECT_TRUE(second.empty());
}

TEST_F(BuiltinToolTest, ToolOutlivingTheHostRefusesToStart)
{
    std::shared_ptr<BuiltinTool> kept;
    {
        BuiltinHost other;
        // The host has a drawing open, so the refusal below cannot be blamed on one never having
        // been added.
        other.AddDocument("x");
        kept = std::static_pointer_cast<BuiltinTool>(other.NewRapidTool());
    }
    EXPECT_THROW(kept->StartTool(), host::HostError);
    // With the host gone, the prompt is still stored in the tool itself.
    EXPECT_NO_THROW(kept->SetPrompt("no observers left"));
    EXPECT_EQ(kept->Prompt(), "no observers left");
}

} // namespace
} // namespace quillane::cad
