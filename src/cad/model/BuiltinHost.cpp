// The built-in host: the factory of every host object, its drawings, the
// snap setting and the observers.
#include "cad/model/BuiltinHost.h"

#include "cad/model/BuiltinApplication.h"
#include "cad/model/BuiltinInternal.h"
#include "cad/primitives/Primitives.h"

#include <cmath>

namespace quillane::cad {

BuiltinHost::BuiltinHost() : impl_(std::make_unique<Impl>()) {}

// impl_ and the shared pointers in it go only after this body, so the drawings and the tool it
// holds are still alive during both loops.
BuiltinHost::~BuiltinHost()
{
    // Documents, tools and the application may be held elsewhere and outlive
    // the host: they must no longer reach it.
    for (BuiltinDocument* document : impl_->allDocuments) {
        // Snapper::SnapPoint tests this pointer and raises through HostGone when it is null; a
        // pointer left in place would be followed into a destroyed host.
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
    // Made on the first call; later calls hand out the same object, which the destructor detaches.
    if (!impl_->application) {
        impl_->application = std::make_shared<BuiltinApplication>(*this);
    }
    return impl_->application;
}

std::shared_ptr<host::RapidTool> BuiltinHost::NewRapidTool()
{
    // Replaces the host's reference to the previous tool, which then lives on only while someone
    // else holds it.
    impl_->tool = std::make_shared<BuiltinTool>(*this);
    return impl_->tool;
}

std::shared_ptr<host::HostLine> BuiltinHost::NewLine()
{
    return std::make_shared<Line>();
}
std::vector<std::shared_ptr<host::HostLine>> BuiltinHost::NewLines(std::size_t count)
{
    // One allocation for all of them: a legend line's accompanying lines
    // are some hundreds of segments, made and dropped together.
    std::vector<std::shared_ptr<host::HostLine>> lines;
    // No lines means no block is allocated.
    if (count == 0) {
        return lines;
    }
    const std::shared_ptr<Line[]> block = std::make_shared<Line[]>(count);
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each pointer shares ownership of the whole block but points at its own element, so one
        // line kept by a caller keeps the memory of all `count` lines.
        lines.emplace_back(block, &block[i]);
    }
    return lines;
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
    // The live list, not a copy: AddDocument and CloseDocument change it, so neither may be called
    // while iterating over it.
    return impl_->documents;
}

std::shared_ptr<BuiltinDocument> BuiltinHost::AddDocument(const std::string& name,
                                                          std::int32_t numerator,
                                                          std::int32_t denominator,
                                                          DrawingUnit unit)
{
    // Made before the host's state is touched: a scale refused with host::HostError leaves the
    // list and the active drawing as they were.
    auto document = std::make_shared<BuiltinDocument>(*this, name, numerator, denominator, unit);
    impl_->documents.push_back(document);
    impl_->active = document;
    return document;
}

DrawingUnit BuiltinHost::NewDrawingUnits() const
{
    return impl_->newDrawingUnits;
}

void BuiltinHost::SetNewDrawingUnits(DrawingUnit unit)
{
    impl_->newDrawingUnits = unit;
}

ScaleRatio BuiltinHost::NewDrawingScale() const
{
    return impl_->newDrawingScale;
}

void BuiltinHost::SetNewDrawingScale(ScaleRatio scale)
{
    impl_->newDrawingScale = scale;
}

std::shared_ptr<BuiltinDocument> BuiltinHost::ActiveDocument() const
{
    return impl_->active;
}

void BuiltinHost::SetActiveDocument(const std::shared_ptr<BuiltinDocument>& document)
{
    // Null is accepted and leaves no drawing active; any other pointer must be in the list of open
    // drawings.
    if (document && std::find(impl_->documents.begin(), impl_->documents.end(), document) ==
                        impl_->documents.end()) {
        throw host::HostError("drawing \"" + document->Name() + "\" is not open in this host");
    }
    impl_->active = document;
}

void BuiltinHost::CloseDocument(const std::shared_ptr<BuiltinDocument>& document)
{
    auto& documents = impl_->documents;
    const auto it = std::find(documents.begin(), documents.end(), document);
    if (it == documents.end()) {
        // Closing a drawing that is not open, or closing one twice, changes nothing.
        return;
    }
    documents.erase(it);
    if (impl_->active == document) {
        // The erase has already run, so back() is the latest opened of the remaining drawings:
        // with A, B and C open and B active, closing B activates C.
        impl_->active = documents.empty() ? nullptr : documents.back();
    }
}

BuiltinTool* BuiltinHost::Tool() const
{
    // The host keeps ownership; the pointer may dangle after the next NewRapidTool.
    return impl_->tool.get();
}

const SnapSettings& BuiltinHost::Snapping() const
{
    return impl_->snapping;
}

void BuiltinHost::SetSnapping(const SnapSettings& settings)
{
    // ToGrid divides by the spacing, so 0 is refused, as are NaN and infinity. The spacing is
    // checked in Grid mode only: Free with a grid of 0 passes.
    if (settings.mode == SnapMode::Grid && !(std::isfinite(settings.grid) && settings.grid > 0)) {
        throw host::HostError("the snap grid spacing must be a positive number");
    }
    // Zero is allowed here: ToNearestEndPoint accepts a distance equal to the tolerance, so exact
    // hits still count.
    if ((settings.mode == SnapMode::Endpoints || settings.mode == SnapMode::Vertex ||
         settings.mode == SnapMode::Line) &&
        !(std::isfinite(settings.tolerance) && settings.tolerance >= 0)) {
        throw host::HostError("the snap tolerance must be a number of at least 0");
    }
    // Reached only when the checks pass; after an error the former setting stays in force.
    impl_->snapping = settings;
}

void BuiltinHost::AddObserver(HostObserver* observer)
{
    // Null and repeated observers are ignored, so one event never reaches an observer twice.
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
    // NotifyObservers walks a copy of the list and asks here before each call: if A removes B
    // during its own call, B is skipped. Only addresses are compared, so an observer already
    // destroyed is not touched.
    return std::find(list.begin(), list.end(), observer) != list.end();
}

} // namespace quillane::cad
