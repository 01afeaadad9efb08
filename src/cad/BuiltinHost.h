// The built-in 2-D drawing host: the embedded default behind the host
// interfaces. Front ends and tests drive it from outside: they raise the
// tool's events (clicks, keys, mouse moves) and watch what the tool asks of
// the host through a HostObserver.
#pragma once

#include "cad/DrawingUnits.h"
#include "cad/LayerLook.h"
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
class ReferenceMaps;
class SnapIndex;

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

// One drawing's only view.
class BuiltinView final : public host::HostView {
public:
    explicit BuiltinView(std::weak_ptr<BuiltinDocument> document);
    std::shared_ptr<host::HostDocument> Document() const override;

private:
    std::weak_ptr<BuiltinDocument> document_;
};

class BuiltinHost;

// A drawing: name, scale, unit, named layers, current layer, primitives with
// their operation names. Layer numbers are 0 or more; a scale is a ratio of
// positive numbers that can be reported in the drawing's unit; either rule
// broken raises host::HostError. A drawing may outlive its host: its data
// stays readable, while Activate and snapping raise host::HostError.
//
// Scale() is what the tool reads: the scale with the unit taken into account
// (see DrawingUnits.h); MapScale() is the scale as it was set (1:25000).
class BuiltinDocument final : public host::HostDocument,
                              public std::enable_shared_from_this<BuiltinDocument> {
public:
    // Use BuiltinHost::AddDocument.
    BuiltinDocument(BuiltinHost& host, std::string name, std::int32_t numerator,
                    std::int32_t denominator, DrawingUnit unit = DrawingUnit::Millimetre);
    ~BuiltinDocument() override;

    const std::string& Name() const override;
    void Activate() override;
    host::HostPrimitives& Primitives() override;
    host::HostLayers& Layers() override;
    host::HostCurrentAttributes& CurrentAttributes() override;
    host::HostScale& Scale() override;
    host::HostSnap& Snap() override;

    const host::HostPrimitives& Primitives() const;
    const host::HostLayers& Layers() const;
    const host::HostCurrentAttributes& CurrentAttributes() const;
    const host::HostScale& Scale() const;

    void SetName(std::string name);
    // Sets the map scale; the unit stays.
    void SetScale(std::int32_t numerator, std::int32_t denominator);
    ScaleRatio MapScale() const;
    DrawingUnit Units() const;
    // Changes the unit; coordinates stay as they are (nothing is converted).
    void SetUnits(DrawingUnit unit);
    // Layers that have a name, in ascending number.
    std::vector<std::pair<std::int32_t, std::string>> NamedLayers() const;
    // The view that shows this drawing.
    BuiltinView& View();
    // Removes the last primitive (undo in a front end); returns it, or none.
    std::shared_ptr<host::HostPrimitive> RemoveLast();
    // Editing a drawing's primitives by position (0-based; host::HostError
    // out of range): what a front end does to legends already drawn.
    void ReplacePrimitive(std::int32_t i, std::shared_ptr<host::HostPrimitive> primitive);
    // At `i` from 0 to Count, under `operation`.
    void InsertPrimitive(std::int32_t i, std::string operation,
                         std::shared_ptr<host::HostPrimitive> primitive);
    // Takes primitive i out; returns its operation name and it.
    std::pair<std::string, std::shared_ptr<host::HostPrimitive>> RemovePrimitive(std::int32_t i);

    // The reference maps beneath the drawing (never touched by the tool).
    ReferenceMaps& Maps();
    const ReferenceMaps& Maps() const;
    // The grid spacing kept with the drawing, in drawing units; 0 while none
    // was set (a front end then takes one that suits the scale). A spacing
    // is a positive finite number or 0 (host::HostError otherwise).
    double Grid() const;
    void SetGrid(double spacing);
    // Counts every primitive added or removed.
    std::uint64_t PrimitivesRevision() const;
    // The snapping index of the primitives, built again after a change.
    std::shared_ptr<const SnapIndex> PrimitiveIndex() const;
    // A drawing layer hidden on screen is no snap target either; it is
    // still saved and exported. Every layer is shown until hidden.
    bool LayerShown(std::int32_t number) const;
    void SetLayerShown(std::int32_t number, bool shown);
    const std::set<std::int32_t>& HiddenLayers() const;
    // The colour and width a drawing layer (the legend's) is drawn in on
    // screen, where the user chose one; kept in the drawing.
    const LayerLooks& Looks() const;
    void SetLayerLook(std::int32_t number, const LayerLook& look);

    struct Impl;

private:
    friend class BuiltinHost;
    std::unique_ptr<Impl> impl_;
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
