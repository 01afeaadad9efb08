// The built-in 2-D drawing host: the embedded default behind the host
// interfaces. Front ends and tests drive it from outside: they raise the
// tool's events (clicks, keys, mouse moves) and watch what the tool asks of
// the host through a HostObserver.
#pragma once

#include "cad/model/BuiltinDocument.h"
#include "host/HostFactory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::cad {

class BuiltinDocument;
class BuiltinTool;

// How the built-in host snaps a picked point.
enum class SnapMode {
    Free,      // every point usable as it is
    Grid,      // rounded to the nearest point of a grid
    Reject,    // SnapPoint answers false
    Endpoints, // to the nearest end point of a primitive within the tolerance, else free
    Vertex,    // to the nearest vertex of the drawing or its visible maps within the tolerance
    Line,      // to the nearest point on a line of the drawing or its visible maps
    Objects,   // the object snaps of `objects` together (DrawingSnap's ObjectSnap bits)
};

struct SnapSettings {
    SnapMode mode = SnapMode::Free;
    double grid = 1.0;      // spacing for Grid
    double tolerance = 0.0; // drawing units, for Endpoints, Vertex, Line and Objects
    unsigned objects = 0;   // ObjectSnap bits, for Objects
};

// What the tool asks of the host, and what the drawings gain, as it happens.
// Each call is reported when it is made, before anything it causes.
class HostObserver {
public:
    virtual ~HostObserver() = default;
    virtual void StartTool() {}
    virtual void EndTool() {}
    virtual void SetToolName(std::string_view /*text*/) {}
    virtual void SetPrompt(std::string_view /*text*/) {}
    virtual void InitView(const BuiltinDocument& /*document*/) {}
    virtual void ClearMarks() {}
    virtual void RemoveLastMark() {}
    virtual void AddMark(const host::HostPoint& /*position*/) {}
    virtual void ShowRubber(const host::HostPrimitive& /*shape*/) {}
    // Every primitive added to a drawing's Primitives (the tool adds only
    // groups), once it is in the drawing.
    virtual void PrimitiveAdded(const BuiltinDocument& /*document*/,
                                const std::string& /*operation*/,
                                const host::HostPrimitive& /*primitive*/)
    {
    }
};


// The tool object. The tool binds its events with SetEvents; front ends
// raise them with the Raise... calls.
//
// A handler may end the tool (EndTool), unbind itself or release its last
// reference to the tool from inside any event: a tool owned by a shared_ptr
// (as NewRapidTool makes it) keeps itself alive until the event call returns.
// The bound handler must outlive the binding: unbind it (SetEvents(nullptr))
// before it goes away.
class BuiltinTool final : public host::RapidTool, public std::enable_shared_from_this<BuiltinTool> {
public:
    explicit BuiltinTool(BuiltinHost& host);
    ~BuiltinTool() override;
    BuiltinTool(const BuiltinTool&) = delete;
    BuiltinTool& operator=(const BuiltinTool&) = delete;

    void SetEvents(host::ToolEvents* events) override;
    void StartTool() override;
    void EndTool() override;
    void SetToolName(const std::string& name) override;
    void SetPrompt(std::string_view text) override;
    void InitView(std::int32_t mode, host::HostView& view) override;
    void AddMark(std::int32_t kind, const host::HostPoint& point,
                 host::HostDocument& document) override;
    void RemoveLastMark() override;
    void ClearMarks() override;
    void ShowRubber(host::HostPrimitive& primitive) override;

    // Raising events; each does nothing while the tool is not started.
    void RaiseConnect(BuiltinView& view);
    void RaiseLButtonDown(BuiltinView& view, double x, double y);
    void RaiseLButtonDblck(BuiltinView& view, double x, double y);
    void RaiseKeyDown(BuiltinView& view, std::int16_t keyCode, std::int16_t shift = 0);
    void RaiseBackOperation(BuiltinView& view);
    void RaiseMouseMove(BuiltinView& view, double x, double y);
    void RaiseRubberDisp(BuiltinView& view);
    // Asks the tool whether clicks should be snapped; false while not started
    // or when no handler is bound.
    bool RaiseIsSnapOperation();

    bool Started() const { return started_; }
    const std::string& ToolName() const { return toolName_; }
    const std::string& Prompt() const { return prompt_; }
    // The pick marks shown, in the order they were added.
    const std::vector<host::HostPoint>& Marks() const { return marks_; }
    // A copy of the shape last shown as rubber band; none before the first.
    const std::shared_ptr<host::HostPrimitive>& Rubber() const { return rubber_; }
    // The drawing of the last InitView; none before the first or once that
    // drawing is gone.
    std::shared_ptr<BuiltinDocument> ViewDocument() const { return viewDocument_.lock(); }

private:
    friend class BuiltinHost;
    BuiltinHost& Host() const;
    template <typename Call> void Deliver(Call&& call);
    template <typename Call> void Notify(Call&& call) const;

    BuiltinHost* host_; // none once the host has gone
    host::ToolEvents* events_ = nullptr;
    bool started_ = false;
    std::string toolName_;
    std::string prompt_;
    std::vector<host::HostPoint> marks_;
    std::shared_ptr<host::HostPrimitive> rubber_;
    // The drawing of the last Connect: DisConnect is raised in its view.
    std::weak_ptr<BuiltinDocument> connected_;
    std::weak_ptr<BuiltinDocument> viewDocument_;
    // DisConnect's view when the connected drawing has gone.
    BuiltinView noView_{std::weak_ptr<BuiltinDocument>()};
};

// The host itself: application, drawings, snapping, the tool object, and the
// factory of every host object.
class BuiltinHost final : public host::HostFactory {
public:
    BuiltinHost();
    ~BuiltinHost() override;

    // host::HostFactory
    std::shared_ptr<host::HostApplication> NewApplication() override;
    std::shared_ptr<host::RapidTool> NewRapidTool() override;
    std::shared_ptr<host::HostLine> NewLine() override;
    std::vector<std::shared_ptr<host::HostLine>> NewLines(std::size_t count) override;
    std::shared_ptr<host::HostCircle> NewCircle() override;
    std::shared_ptr<host::HostArc> NewArc() override;
    std::shared_ptr<host::HostMark> NewMark() override;
    std::shared_ptr<host::HostPolyline> NewPolyline() override;
    std::shared_ptr<host::HostGroup> NewGroup() override;
    std::shared_ptr<host::HostText> NewText() override;

    // Drawings in the order they were opened.
    const std::vector<std::shared_ptr<BuiltinDocument>>& Documents() const;
    // Opens a new drawing (scale 1:1 and millimetres unless given); it
    // becomes the active one.
    std::shared_ptr<BuiltinDocument> AddDocument(const std::string& name,
                                                 std::int32_t numerator = 1,
                                                 std::int32_t denominator = 1,
                                                 DrawingUnit unit = DrawingUnit::Millimetre);
    std::shared_ptr<BuiltinDocument> ActiveDocument() const;
    // The unit and the scale of a drawing that the tool opens
    // (HostDocuments::Add): millimetres and 1:1 unless set.
    DrawingUnit NewDrawingUnits() const;
    void SetNewDrawingUnits(DrawingUnit unit);
    ScaleRatio NewDrawingScale() const;
    void SetNewDrawingScale(ScaleRatio scale);
    void SetActiveDocument(const std::shared_ptr<BuiltinDocument>& document);
    // Closes a drawing; the tool must not be picking in it.
    void CloseDocument(const std::shared_ptr<BuiltinDocument>& document);

    // The tool object last made by NewRapidTool; none before.
    BuiltinTool* Tool() const;

    // One setting for every drawing. A grid spacing must be positive and a
    // tolerance at least 0 (host::HostError otherwise).
    const SnapSettings& Snapping() const;
    void SetSnapping(const SnapSettings& settings);

    // Observers are not owned; remove one before it goes away. An observer
    // may add or remove observers from inside a notification; one removed
    // there is not called again.
    void AddObserver(HostObserver* observer);
    void RemoveObserver(HostObserver* observer);
    const std::vector<HostObserver*>& Observers() const;

    // Calls `notify` on each observer, in the order they were added.
    template <typename Notify> void NotifyObservers(Notify&& notify) const
    {
        const auto observers = Observers(); // a copy: the list may change
        for (HostObserver* observer : observers) {
            if (IsObserver(observer)) {
                notify(*observer);
            }
        }
    }

    struct Impl;

private:
    friend class BuiltinDocument;
    friend class BuiltinTool;
    bool IsObserver(const HostObserver* observer) const;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillane::cad
