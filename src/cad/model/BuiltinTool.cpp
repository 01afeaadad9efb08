// The built-in host's tool object: what the tool shows (name, prompt,
// marks, rubber band) and the events front ends raise at it.
#include "base/Message.h"
#include "cad/model/BuiltinInternal.h"

namespace quillane::cad {

BuiltinTool::BuiltinTool(BuiltinHost& host) : host_(&host)
{
    host.impl_->allTools.push_back(this);
}

BuiltinTool::~BuiltinTool()
{
    if (host_) {
        Erase(host_->impl_->allTools, this);
    }
}

BuiltinHost& BuiltinTool::Host() const
{
    if (!host_) {
        HostGone();
    }
    return *host_;
}

template <typename Call> void BuiltinTool::Notify(Call&& call) const
{
    if (host_) {
        host_->NotifyObservers(call);
    }
}

// The handler may end the tool, unbind itself or drop the last reference to
// this tool while it runs: `self` keeps the tool alive to the end of the
// call, and nothing of the tool is touched after it.
template <typename Call> void BuiltinTool::Deliver(Call&& call)
{
    if (!started_ || !events_) {
        return;
    }
    const auto self = weak_from_this().lock();
    host::ToolEvents& events = *events_;
    call(events);
}

void BuiltinTool::SetEvents(host::ToolEvents* events)
{
    events_ = events;
}

void BuiltinTool::StartTool()
{
    const auto document = Host().ActiveDocument();
    if (!document) {
        throw Raised<host::HostError>(Message(MessageId::NoDrawingOpen));
    }
    const auto self = weak_from_this().lock();
    Notify([](HostObserver& o) { o.StartTool(); });
    started_ = true;
    RaiseConnect(document->View());
}

void BuiltinTool::EndTool()
{
    const auto self = weak_from_this().lock();
    Notify([](HostObserver& o) { o.EndTool(); });
    if (!started_) {
        return;
    }
    // Ended before DisConnect goes out, so that an EndTool or an event raised
    // from inside the handler finds the tool already ended.
    started_ = false;
    if (events_) {
        const auto document = connected_.lock();
        host::HostView& view = document ? static_cast<host::HostView&>(document->View()) : noView_;
        events_->DisConnect(view);
    }
}

void BuiltinTool::SetToolName(const std::string& name)
{
    toolName_ = name;
    Notify([&](HostObserver& o) { o.SetToolName(name); });
}

void BuiltinTool::SetPrompt(std::string_view text)
{
    prompt_.assign(text);
    Notify([&](HostObserver& o) { o.SetPrompt(text); });
}

void BuiltinTool::InitView(std::int32_t, host::HostView& view)
{
    const auto document = std::dynamic_pointer_cast<BuiltinDocument>(view.Document());
    if (!document) {
        throw host::HostError("InitView needs the view of an open drawing of the built-in host");
    }
    viewDocument_ = document;
    Notify([&](HostObserver& o) { o.InitView(*document); });
}

void BuiltinTool::AddMark(std::int32_t, const host::HostPoint& point, host::HostDocument&)
{
    marks_.push_back(point);
    Notify([&](HostObserver& o) { o.AddMark(point); });
}

void BuiltinTool::RemoveLastMark()
{
    if (!marks_.empty()) {
        marks_.pop_back();
    }
    Notify([](HostObserver& o) { o.RemoveLastMark(); });
}

void BuiltinTool::ClearMarks()
{
    marks_.clear();
    Notify([](HostObserver& o) { o.ClearMarks(); });
}

void BuiltinTool::ShowRubber(host::HostPrimitive& primitive)
{
    // A copy: the tool goes on rebuilding its own shape after this call.
    rubber_ = primitive.CopyPrimitive();
    const auto& shown = *rubber_;
    Notify([&](HostObserver& o) { o.ShowRubber(shown); });
}

namespace {

// An event that hands the handler a point of its own, which it may change
// (snapping does); the point the front end raised is left as it was.
auto PointEvent(void (host::ToolEvents::*event)(host::HostView&, host::HostPoint&),
                BuiltinView& view, double x, double y)
{
    return [event, &view, x, y](host::ToolEvents& events) {
        host::HostPoint point(x, y);
        (events.*event)(view, point);
    };
}

} // namespace

void BuiltinTool::RaiseConnect(BuiltinView& view)
{
    Deliver([&](host::ToolEvents& events) {
        connected_ = std::dynamic_pointer_cast<BuiltinDocument>(view.Document());
        events.Connect(view);
    });
}

void BuiltinTool::RaiseLButtonDown(BuiltinView& view, double x, double y)
{
    Deliver(PointEvent(&host::ToolEvents::LButtonDown, view, x, y));
}

void BuiltinTool::RaiseLButtonDblck(BuiltinView& view, double x, double y)
{
    Deliver(PointEvent(&host::ToolEvents::LButtonDblck, view, x, y));
}

void BuiltinTool::RaiseKeyDown(BuiltinView& view, std::int16_t keyCode, std::int16_t shift)
{
    Deliver([&](host::ToolEvents& events) { events.KeyDown(view, keyCode, shift); });
}

void BuiltinTool::RaiseBackOperation(BuiltinView& view)
{
    Deliver([&](host::ToolEvents& events) { events.BackOperation(view); });
}

void BuiltinTool::RaiseMouseMove(BuiltinView& view, double x, double y)
{
    Deliver(PointEvent(&host::ToolEvents::MouseMove, view, x, y));
}

void BuiltinTool::RaiseRubberDisp(BuiltinView& view)
{
    Deliver([&](host::ToolEvents& events) { events.RubberDisp(view); });
}

bool BuiltinTool::RaiseIsSnapOperation()
{
    bool snap = false;
    Deliver([&](host::ToolEvents& events) { events.IsSnapOperation(snap); });
    return snap;
}

} // namespace quillane::cad
