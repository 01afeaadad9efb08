// The built-in 2-D drawing host: drawings, views, snapping, the application
// object and the tool object.
#include "cad/BuiltinHost.h"

#include "cad/Primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace quillane::cad {

namespace {

// The built-in host keeps its open drawings, one active drawing, the snap settings and the
// observers, and passes what drawings and tools do on to those observers. Front ends raise mouse,
// key and view events at the tool, which forwards them to its bound handler between StartTool and
// EndTool. The handler in turn may snap points through the drawing, show a rubber shape or add
// primitives. Drawings, tools and the application can outlive the host, so each holds a plain
// pointer back to it that the host's destructor clears; calls that need the host then throw
// HostError.
[[noreturn]] void HostGone()
{
    throw host::HostError("the built-in host has been shut down");
}

// Guards the calls that store a layer number. Lookups skip it: a negative number can never have
// been stored, so it is simply not found.
void CheckLayerNumber(std::int32_t n)
{
    if (n < 0) {
        throw host::HostError("layer number " + std::to_string(n) + " is negative");
    }
}

void CheckScale(std::int32_t numerator, std::int32_t denominator)
{
    if (numerator <= 0 || denominator <= 0) {
        throw host::HostError("scale " + std::to_string(numerator) + ":" +
                              std::to_string(denominator) + " is not a ratio of positive numbers");
    }
}

// Rounds to the nearest multiple of the spacing; +0 rather than -0 for a
// point just left of zero, so that it reads back as written.
double ToGrid(double value, double spacing)
{
    // Halves go away from zero: with spacing 5, 7.4 gives 1.48, rounds to 1 and lands on 5, while
    // 7.5 gives 1.5 and lands on 10. A value of -0.2 with spacing 1 rounds to -0, which adding 0.0
    // turns into +0.
    const double snapped = std::round(value / spacing) * spacing + 0.0;
    // A huge value over a tiny spacing can overflow to infinity, and a NaN coordinate stays NaN
    // through the sum; neither may end up as a drawing coordinate.
    if (!std::isfinite(snapped)) {
        throw host::HostError("the point is too far out to snap to the grid");
    }
    return snapped;
}

// Calls `visit` on each end point of the primitive: the two ends of a line
// or an arc, the first and last vertex of a polyline, those of every member
// of a group. Circles, marks and texts have no end points.
template <typename Visit> void ForEachEndPoint(const host::HostPrimitive& primitive, Visit& visit)
{
    // The casts below rely on Kind() naming the real type of the object. There is no default case,
    // so that a compiler which checks switches over enums can point here when a kind is added.
    switch (primitive.Kind()) {
    case host::PrimitiveKind::Line: {
        const auto& line = static_cast<const host::HostLine&>(primitive);
        visit(line.StartPoint());
        visit(line.EndPoint());
        break;
    }
    case host::PrimitiveKind::Arc: {
        const auto& arc = static_cast<const host::HostArc&>(primitive);
        visit(arc.StartPoint());
        visit(arc.EndPoint());
        break;
    }
    case host::PrimitiveKind::Polyline: {
        const auto& curve = static_cast<const host::HostPolyline&>(primitive).CurvePoints();
        // An empty polyline has no ends, and front() or back() on it would be undefined. One with
        // a single vertex visits that vertex twice, which does no harm to a nearest-point search.
        if (curve.Count() > 0) {
            visit(curve.Points().front());
            visit(curve.Points().back());
        }
        break;
    }
    case host::PrimitiveKind::Group: {
        const auto& group = static_cast<const host::HostGroup&>(primitive);
        for (std::int32_t i = 0; i < group.Count(); ++i) {
            // Groups may hold groups, so the same visitor goes down through all levels and keeps
            // its state across them.
            ForEachEndPoint(*group.Item(i), visit);
        }
        break;
    }
    case host::PrimitiveKind::Circle:
    case host::PrimitiveKind::Mark:
    case host::PrimitiveKind::Text:
        break;
    }
}

} // namespace

// ------------------------------------------------------------------ document

struct BuiltinDocument::Impl {
    // The drawing's primitives in the order they were added. items_ and operations_ run in
    // parallel: entry i of one belongs to entry i of the other, so both must grow and shrink
    // together.
    class PrimitiveList final : public host::HostPrimitives {
    public:
        explicit PrimitiveList(Impl& impl) : impl_(impl) {}

        void ResetState(std::int32_t state) override
        {
            if (state != 0) {
                throw host::HostError("drawing state " + std::to_string(state) +
                                      " is not known; only 0 is");
            }
        }
        // The name sticks: each primitive added from here on is recorded under it until another
        // name is set. Primitives already in the list keep theirs.
        void SetOperationName(const std::string& name) override { operation_ = name; }
        void Add(std::shared_ptr<host::HostPrimitive> primitive) override
        {
            if (!primitive) {
                throw host::HostError("a drawing cannot take an empty primitive");
            }
            items_.push_back(std::move(primitive));
            operations_.push_back(operation_);
            // Observers are told after both lists have the new entry, so one that looks at the
            // drawing finds the primitive there. With the host gone the primitive is still added,
            // without notice.
            if (impl_.host) {
                const auto& added = *items_.back();
                const auto& operation = operations_.back();
                impl_.host->NotifyObservers(
                    [&](HostObserver& o) { o.PrimitiveAdded(impl_.self, operation, added); });
            }
        }
        std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
        const std::shared_ptr<host::HostPrimitive>& Item(std::int32_t i) const override
        {
            return items_[Index(i)];
        }
        const std::string& OperationName(std::int32_t i) const override
        {
            return operations_[Index(i)];
        }

        // Takes the newest primitive and its operation name out together and hands the primitive
        // to the caller, or null from an empty drawing. Observers are not told.
        std::shared_ptr<host::HostPrimitive> RemoveLast()
        {
            if (items_.empty()) {
                return nullptr;
            }
            auto last = std::move(items_.back());
            items_.pop_back();
            operations_.pop_back();
            return last;
        }

    private:
        std::size_t Index(std::int32_t i) const
        {
            // The sign is tested before the cast, since a negative index would turn into a huge
            // unsigned one. In an empty drawing every index fails here.
            if (i < 0 || i >= Count()) {
                throw host::HostError("primitive " + std::to_string(i) + " out of range (" +
                                      std::to_string(Count()) + " in the drawing)");
            }
            return static_cast<std::size_t>(i);
        }

        Impl& impl_;
        std::vector<std::shared_ptr<host::HostPrimitive>> items_;
        std::vector<std::string> operations_;
        std::string operation_;
    };

    // A layer exists here by having a name: the map holds no empty names, because setting one
    // erases the entry.
    class LayerTable final : public host::HostLayers {
    public:
        // Answers 0 for a layer that has a name and -1 for one that has none.
        std::int32_t QueryLayer(std::int32_t n) const override
        {
            return names_.count(n) == 0 ? -1 : 0;
        }
        // An empty name takes the layer's name away again.
        void SetLayerName(std::int32_t n, const std::string& name, std::int32_t) override
        {
            CheckLayerNumber(n);
            if (name.empty()) {
                names_.erase(n);
            } else {
                names_[n] = name;
            }
        }
        std::string LayerName(std::int32_t n) const override
        {
            const auto it = names_.find(n);
            return it == names_.end() ? std::string() : it->second;
        }
        const std::map<std::int32_t, std::string>& Names() const { return names_; }

    private:
        std::map<std::int32_t, std::string> names_;
    };

    class Attributes final : public host::HostCurrentAttributes {
    public:
        std::int32_t CurrentLayer() const override { return layer_; }
        // The layer need not have a name; any number from 0 up will do. A refused number leaves
        // the current layer as it was.
        void SetCurrentLayer(std::int32_t n) override
        {
            CheckLayerNumber(n);
            layer_ = n;
        }

    private:
        std::int32_t layer_ = 0;
    };

    class Ratio final : public host::HostScale {
    public:
        // Goes through Set so that a bad ratio is refused at construction too, and with it the
        // whole drawing.
        Ratio(std::int32_t numerator, std::int32_t denominator) { Set(numerator, denominator); }
        std::int32_t ScaleNumerator() const override { return numerator_; }
        std::int32_t ScaleDenominator() const override { return denominator_; }
        void Set(std::int32_t numerator, std::int32_t denominator)
        {
            // Checked before either half is assigned: a refused scale such as 1:0 leaves the old
            // ratio whole.
            CheckScale(numerator, denominator);
            numerator_ = numerator;
            denominator_ = denominator;
        }

    private:
        std::int32_t numerator_ = 1;
        std::int32_t denominator_ = 1;
    };

    // Applies the host's snap settings to a point of this drawing. The settings are read afresh on
    // each call, so a change takes effect with the next point.
    class Snapper final : public host::HostSnap {
    public:
        explicit Snapper(Impl& impl) : impl_(impl) {}

        // Returns whether the point is accepted, and may move it on the way. False comes from the
        // Reject mode alone; in Endpoints mode a point with no end in reach is accepted where it
        // is.
        bool SnapPoint(host::HostPoint& point, host::HostView&) override
        {
            if (!impl_.host) {
                HostGone();
            }
            const SnapSettings& settings = impl_.host->Snapping();
            switch (settings.mode) {
            case SnapMode::Free:
                return true;
            case SnapMode::Reject:
                return false;
            case SnapMode::Grid: {
                // Both coordinates are worked out before either is stored, since ToGrid may throw
                // and the point must not be left half snapped. SetSnapping refuses a spacing of 0
                // or less for this mode, which keeps the division sound.
                const double x = ToGrid(point.X(), settings.grid);
                const double y = ToGrid(point.Y(), settings.grid);
                point.SetX(x);
                point.SetY(y);
                return true;
            }
            case SnapMode::Endpoints:
                ToNearestEndPoint(point, settings.tolerance);
                return true;
            }
            return true;
        }

    private:
        // Looks through all end points of the drawing and moves the point onto the closest within
        // the tolerance; without one the point stays.
        void ToNearestEndPoint(host::HostPoint& point, double tolerance) const
        {
            const host::HostPoint* nearest = nullptr;
            double best = std::numeric_limits<double>::infinity();
            auto consider = [&](const host::HostPoint& end) {
                const double d = std::hypot(end.X() - point.X(), end.Y() - point.Y());
                // The tolerance is inclusive and a tie goes to the end found first. From (0, 0)
                // with tolerance 5, an end at (3, 4) is at distance 5 and taken; a later one at
                // (5, 0) is as far and does not replace it. A NaN distance fails both tests.
                if (d <= tolerance && d < best) {
                    best = d;
                    nearest = &end;
                }
            };
            const auto& primitives = impl_.primitives;
            for (std::int32_t i = 0; i < primitives.Count(); ++i) {
                ForEachEndPoint(*primitives.Item(i), consider);
            }
            if (nearest) {
                point = *nearest;
            }
        }

        Impl& impl_;
    };

    // The primitive list and the snapper just store the reference to this object here; they must
    // not use it while the other members are still being built.
    Impl(BuiltinDocument& document, BuiltinHost& owner, std::string drawingName,
         std::int32_t numerator, std::int32_t denominator)
        : self(document), host(&owner), name(std::move(drawingName)), scale(numerator, denominator)
    {
    }

    BuiltinDocument& self;
    BuiltinHost* host; // none once the host has gone
    std::string name;
    PrimitiveList primitives{*this};
    LayerTable layers;
    Attributes attributes;
    Ratio scale;
    Snapper snap{*this};
    // Null until View() is first called.
    std::unique_ptr<BuiltinView> view;
};

BuiltinView::BuiltinView(std::weak_ptr<BuiltinDocument> document) : document_(std::move(document))
{
}

// Null once the drawing is gone. The view holds it weakly because the drawing owns the view: a
// shared pointer back would keep both alive for good.
std::shared_ptr<host::HostDocument> BuiltinView::Document() const
{
    return document_.lock();
}

// ---------------------------------------------------------------------- host

class BuiltinApplication;

// The lists of shared pointers own their objects; the raw pointers at the end own nothing and rely
// on each object taking itself off or being removed in time.
struct BuiltinHost::Impl {
    std::vector<std::shared_ptr<BuiltinDocument>> documents;
    // One of `documents`, or null when none is active.
    std::shared_ptr<BuiltinDocument> active;
    std::shared_ptr<BuiltinApplication> application;
    // The last tool made; the host keeps it so that front ends can go on
    // raising events at it after the tool window has let it go.
    std::shared_ptr<BuiltinTool> tool;
    SnapSettings snapping;
    // Not owned: an observer must be removed before it is destroyed.
    std::vector<HostObserver*> observers;
    // Every document and tool made on this host, to cut them loose when the
    // host goes before them.
    std::vector<BuiltinDocument*> allDocuments;
    std::vector<BuiltinTool*> allTools;
};

namespace {

// Takes every occurrence of the item off the list and keeps the order of the rest; an item that is
// not there changes nothing.
template <typename T> void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

BuiltinDocument::BuiltinDocument(BuiltinHost& host, std::string name, std::int32_t numerator,
                                 std::int32_t denominator)
    : impl_(std::make_unique<Impl>(*this, host, std::move(name), numerator, denominator))
{
    // Reached only after the state was built, so a drawing refused for its scale never gets onto
    // the list.
    host.impl_->allDocuments.push_back(this);
}

BuiltinDocument::~BuiltinDocument()
{
    // With the host gone its list is gone too, so there is nothing to leave.
    if (impl_->host) {
        Erase(impl_->host->impl_->allDocuments, this);
    }
}

const std::string& BuiltinDocument::Name() const
{
    return impl_->name;
}

void BuiltinDocument::Activate()
{
    if (!impl_->host) {
        HostGone();
    }
    // Needs a drawing held by a shared pointer, as AddDocument makes it. A drawing that has been
    // closed is refused there with a HostError.
    impl_->host->SetActiveDocument(shared_from_this());
}

host::HostPrimitives& BuiltinDocument::Primitives()
{
    return impl_->primitives;
}
host::HostLayers& BuiltinDocument::Layers()
{
    return impl_->layers;
}
host::HostCurrentAttributes& BuiltinDocument::CurrentAttributes()
{
    return impl_->attributes;
}
host::HostScale& BuiltinDocument::Scale()
{
    return impl_->scale;
}
host::HostSnap& BuiltinDocument::Snap()
{
    return impl_->snap;
}
const host::HostPrimitives& BuiltinDocument::Primitives() const
{
    return impl_->primitives;
}
const host::HostLayers& BuiltinDocument::Layers() const
{
    return impl_->layers;
}
const host::HostCurrentAttributes& BuiltinDocument::CurrentAttributes() const
{
    return impl_->attributes;
}
const host::HostScale& BuiltinDocument::Scale() const
{
    return impl_->scale;
}

void BuiltinDocument::SetName(std::string name)
{
    impl_->name = std::move(name);
}

void BuiltinDocument::SetScale(std::int32_t numerator, std::int32_t denominator)
{
    impl_->scale.Set(numerator, denominator);
}

// A copy in ascending layer number, whatever the order of naming: naming layer 7 and then layer 2
// lists 2 first.
std::vector<std::pair<std::int32_t, std::string>> BuiltinDocument::NamedLayers() const
{
    const auto& names = impl_->layers.Names();
    return {names.begin(), names.end()};
}

BuiltinView& BuiltinDocument::View()
{
    // Made on first use: the view refers to the drawing through the drawing's
    // own shared pointer, which does not exist yet while it is constructed.
    if (!impl_->view) {
        impl_->view = std::make_unique<BuiltinView>(weak_from_this());
    }
    return *impl_->view;
}

std::shared_ptr<host::HostPrimitive> BuiltinDocument::RemoveLast()
{
    return impl_->primitives.RemoveLast();
}

// -------------------------------------------------------------- application

class BuiltinApplication final : public host::HostApplication, private host::HostDocuments {
public:
    explicit BuiltinApplication(BuiltinHost& host) : host_(&host) {}

    void Detach() { host_ = nullptr; }

    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }
    host::HostDocuments& Documents() override { return *this; }
    std::shared_ptr<host::HostDocument> ActiveDocument() const override
    {
        return Host().ActiveDocument();
    }

private:
    std::int32_t Count() const override
    {
        return static_cast<std::int32_t>(Host().Documents().size());
    }
    std::shared_ptr<host::HostDocument> Add(const std::string& name) override
    {
        return Host().AddDocument(name);
    }
    std::shared_ptr<host::HostDocument> Item(std::int32_t i) const override
    {
        const auto& documents = Host().Documents();
        if (i < 0 || static_cast<std::size_t>(i) >= documents.size()) {
            throw host::HostError("drawing " + std::to_string(i) + " out of range (" +
                                  std::to_string(documents.size()) + " open)");
        }
        return documents[static_cast<std::size_t>(i)];
    }

    BuiltinHost& Host() const
    {
        if (!host_) {
            HostGone();
        }
        return *host_;
    }

    BuiltinHost* host_;
    bool visible_ = false;
};

BuiltinHost::BuiltinHost() : impl_(std::make_unique<Impl>()) {}

BuiltinHost::~BuiltinHost()
{
    // Documents, tools and the application may be held elsewhere and outlive
    // the host: they must no longer reach it.
    for (BuiltinDocument* document : impl_->allDocuments) {
        document->impl_->host = nullptr;
    }
    for (BuiltinTool* tool : impl_->allTools) {
        tool->host_ = nullptr;
    }
    if (impl_->application) {
        impl_->application->Detach();
    }
    impl_->allDocuments.clear();
    impl_->allTools.clear();
}

std::shared_ptr<host::HostApplication> BuiltinHost::NewApplication()
{
    // One application per host, made on first request and shared by all later callers.
    if (!impl_->application) {
        impl_->application = std::make_shared<BuiltinApplication>(*this);
    }
    return impl_->application;
}

std::shared_ptr<host::RapidTool> BuiltinHost::NewRapidTool()
{
    // The new tool takes the place of the one kept before; that one is destroyed here unless
    // someone else still holds it, and then takes itself off the host's list.
    impl_->tool = std::make_shared<BuiltinTool>(*this);
    return impl_->tool;
}

std::shared_ptr<host::HostLine> BuiltinHost::NewLine()
{
    return std::make_shared<Line>();
}
std::shared_ptr<host::HostCircle> BuiltinHost::NewCircle()
{
    return std::make_shared<Circle>();
}
std::shared_ptr<host::HostArc> BuiltinHost::NewArc()
{
    return std::make_shared<Arc>();
}
std::shared_ptr<host::HostMark> BuiltinHost::NewMark()
{
    return std::make_shared<Mark>();
}
std::shared_ptr<host::HostPolyline> BuiltinHost::NewPolyline()
{
    return std::make_shared<Polyline>();
}
std::shared_ptr<host::HostGroup> BuiltinHost::NewGroup()
{
    return std::make_shared<Group>();
}
std::shared_ptr<host::HostText> BuiltinHost::NewText()
{
    return std::make_shared<Label>();
}

const std::vector<std::shared_ptr<BuiltinDocument>>& BuiltinHost::Documents() const
{
    return impl_->documents;
}

// Opens a drawing at the end of the list and makes it the active one. If the scale is refused, the
// list and the active drawing stay as they were.
std::shared_ptr<BuiltinDocument>
BuiltinHost::AddDocument(const std::string& name, std::int32_t numerator, std::int32_t denominator)
{
    auto document = std::make_shared<BuiltinDocument>(*this, name, numerator, denominator);
    impl_->documents.push_back(document);
    impl_->active = document;
    return document;
}

std::shared_ptr<BuiltinDocument> BuiltinHost::ActiveDocument() const
{
    return impl_->active;
}

// Null is accepted and leaves no drawing active. Any other must be open here, which keeps the
// active drawing a member of the list.
void BuiltinHost::SetActiveDocument(const std::shared_ptr<BuiltinDocument>& document)
{
    if (document && std::find(impl_->documents.begin(), impl_->documents.end(), document) ==
                        impl_->documents.end()) {
        throw host::HostError("drawing \"" + document->Name() + "\" is not open in this host");
    }
    impl_->active = document;
}

// Takes the drawing off the list; one that is not open is ignored. Whoever still holds it can go
// on using it, and it stays linked to the host, so primitives added to it are still reported.
void BuiltinHost::CloseDocument(const std::shared_ptr<BuiltinDocument>& document)
{
    auto& documents = impl_->documents;
    const auto it = std::find(documents.begin(), documents.end(), document);
    if (it == documents.end()) {
        return;
    }
    documents.erase(it);
    if (impl_->active == document) {
        // Closing the active drawing activates the last one in the list: of A, B and C with B
        // active, closing B activates C. Closing any other drawing leaves the active one alone.
        impl_->active = documents.empty() ? nullptr : documents.back();
    }
}

BuiltinTool* BuiltinHost::Tool() const
{
    return impl_->tool.get();
}

const SnapSettings& BuiltinHost::Snapping() const
{
    return impl_->snapping;
}

void BuiltinHost::SetSnapping(const SnapSettings& settings)
{
    // Only the value the chosen mode uses is checked. The test is for a good value, negated, and
    // isfinite turns away NaN and infinity as well.
    if (settings.mode == SnapMode::Grid && !(std::isfinite(settings.grid) && settings.grid > 0)) {
        throw host::HostError("the snap grid spacing must be a positive number");
    }
    // A tolerance of 0 is allowed and snaps only to an end exactly at the point.
    if (settings.mode == SnapMode::Endpoints &&
        !(std::isfinite(settings.tolerance) && settings.tolerance >= 0)) {
        throw host::HostError("the snap tolerance must be a number of at least 0");
    }
    impl_->snapping = settings;
}

void BuiltinHost::AddObserver(HostObserver* observer)
{
    // Null and an observer already on the list are ignored, so one RemoveObserver undoes any
    // number of AddObserver calls.
    if (observer && !IsObserver(observer)) {
        impl_->observers.push_back(observer);
    }
}

void BuiltinHost::RemoveObserver(HostObserver* observer)
{
    Erase(impl_->observers, observer);
}

const std::vector<HostObserver*>& BuiltinHost::Observers() const
{
    return impl_->observers;
}

bool BuiltinHost::IsObserver(const HostObserver* observer) const
{
    const auto& list = impl_->observers;
    return std::find(list.begin(), list.end(), observer) != list.end();
}

// ---------------------------------------------------------------------- tool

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

// Without a host this does nothing, where Host() throws: a tool left over can still take marks,
// prompts and an EndTool.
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
    // Events raised before StartTool, after EndTool or with no handler bound are dropped without
    // an error.
    if (!started_ || !events_) {
        return;
    }
    const auto self = weak_from_this().lock();
    // Taken before the call, so that a handler which unbinds itself while it runs does not change
    // the object being called.
    host::ToolEvents& events = *events_;
    call(events);
}

void BuiltinTool::SetEvents(host::ToolEvents* events)
{
    events_ = events;
}

void BuiltinTool::StartTool()
{
    // Held to the end of the call, so the drawing and its view survive a handler that closes it
    // during Connect. Throws without a host or an active drawing, before anyone has been told of a
    // start.
    const auto document = Host().ActiveDocument();
    if (!document) {
        throw host::HostError("the tool cannot start: no drawing is open");
    }
    const auto self = weak_from_this().lock();
    Notify([](HostObserver& o) { o.StartTool(); });
    // Must come before RaiseConnect, since Deliver drops events for a tool that has not started.
    started_ = true;
    RaiseConnect(document->View());
}

// Observers hear of every call, even when the tool was not running; the handler gets DisConnect
// just once for each start.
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
        // The view passed is that of the drawing the tool connected to, not of the one active now.
        // The lock keeps that drawing alive through the handler; if it is already gone, noView_ is
        // passed, as the handler takes a reference and needs some view.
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
    prompt_ = std::string(text);
    Notify([&](HostObserver& o) { o.SetPrompt(text); });
}

void BuiltinTool::InitView(std::int32_t, host::HostView& view)
{
    const auto document = std::dynamic_pointer_cast<BuiltinDocument>(view.Document());
    // Null both for a view whose drawing is gone and for a drawing of another host's type. The
    // tool's state changes only after this check.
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
    // Told even when there was no mark to remove, so observers must cope with a removal on an
    // empty list.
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
        // Set before the handler runs, so that an EndTool from inside Connect already finds the
        // drawing whose view DisConnect needs.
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

// Asks the handler through an out parameter. The answer is false when the tool is not running, has
// no handler, or the handler leaves the value untouched.
bool BuiltinTool::RaiseIsSnapOperation()
{
    bool snap = false;
    Deliver([&](host::ToolEvents& events) { events.IsSnapOperation(snap); });
    return snap;
}

} // namespace quillane::cad
