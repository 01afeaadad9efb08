// A drawing of the built-in host and its view.
#include "cad/model/BuiltinInternal.h"
#include "cad/model/DrawingSnap.h"

#include "base/Message.h"

#include <cmath>

namespace quillane::cad {

// Marked noreturn so that callers can use the host pointer right after their null check.
[[noreturn]] void HostGone()
{
    throw host::HostError("the built-in host has been shut down");
}

// Returns the scale as ReportedScale gives it for the unit, not necessarily the ratio passed in.
// Zero or negative terms are refused first, so ReportedScale only sees positive ones.
ScaleRatio CheckScale(ScaleRatio scale, DrawingUnit unit)
{
    if (scale.numerator <= 0 || scale.denominator <= 0) {
        throw Raised<host::HostError>(
            Message(MessageId::ScaleNotPositive, {scale.numerator, scale.denominator}));
    }
    const auto reported = ReportedScale(scale, unit);
    if (!reported) {
        throw Raised<host::HostError>(Message(MessageId::ScaleNumeratorTooLarge,
                                              {scale.numerator, scale.denominator, UnitName(unit)}));
    }
    return *reported;
}

// Items and operations are parallel lists: entry i of one belongs to entry i of the other, so both
// grow together. A null primitive is refused before either changes.
void PrimitiveList::Add(std::shared_ptr<host::HostPrimitive> primitive)
{
    if (!primitive) {
        throw host::HostError("a drawing cannot take an empty primitive");
    }
    items_.push_back(std::move(primitive));
    operations_.push_back(operation_);
    // Raised before the observers are told, so one that asks for the snap index gets it with the
    // new primitive in it.
    ++impl_.primitivesRevision;
    if (impl_.host) {
        const auto& added = *items_.back();
        const auto& operation = operations_.back();
        impl_.host->NotifyObservers(
            [&](HostObserver& o) { o.PrimitiveAdded(impl_.self, operation, added); });
    }
}

// The drawing owns its view, so the view points back weakly; a shared pointer would keep the
// drawing alive for ever.
BuiltinView::BuiltinView(std::weak_ptr<BuiltinDocument> document) : document_(std::move(document))
{
}

std::shared_ptr<host::HostDocument> BuiltinView::Document() const
{
    // Null once the drawing is gone.
    return document_.lock();
}

BuiltinDocument::BuiltinDocument(BuiltinHost& host, std::string name, std::int32_t numerator,
                                 std::int32_t denominator, DrawingUnit unit)
    : impl_(std::make_unique<Impl>(*this, host, std::move(name), ScaleRatio{numerator, denominator},
                                   unit))
{
    // The host keeps a plain pointer here, which does not keep the drawing alive; the destructor
    // has to take it out again.
    host.impl_->allDocuments.push_back(this);
}

BuiltinDocument::~BuiltinDocument()
{
    // With the host gone there is no list left to leave.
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
    // Needs the drawing to be held by a shared pointer already; otherwise shared_from_this throws.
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
    // Ratio and unit are set together: this keeps the present unit, and SetUnits keeps the present
    // ratio.
    impl_->scale.Set({numerator, denominator}, impl_->scale.Unit());
}

ScaleRatio BuiltinDocument::MapScale() const
{
    return impl_->scale.Map();
}

DrawingUnit BuiltinDocument::Units() const
{
    return impl_->scale.Unit();
}

void BuiltinDocument::SetUnits(DrawingUnit unit)
{
    impl_->scale.Set(impl_->scale.Map(), unit);
}

std::vector<std::pair<std::int32_t, std::string>> BuiltinDocument::NamedLayers() const
{
    const auto& names = impl_->layers.Names();
    // A copy, so later changes to the layers do not reach the caller's list.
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
    auto removed = impl_->primitives.RemoveLast();
    // On an empty drawing nothing is removed, and the revision stays, so the snap index is not
    // rebuilt for nothing.
    if (removed) {
        ++impl_->primitivesRevision;
    }
    return removed;
}

void BuiltinDocument::ReplacePrimitive(std::int32_t i,
                                       std::shared_ptr<host::HostPrimitive> primitive)
{
    impl_->primitives.Replace(i, std::move(primitive));
    // Comes after the change, so a Replace that throws leaves the revision as it was.
    ++impl_->primitivesRevision;
}

void BuiltinDocument::InsertPrimitive(std::int32_t i, std::string operation,
                                      std::shared_ptr<host::HostPrimitive> primitive)
{
    impl_->primitives.Insert(i, std::move(operation), std::move(primitive));
    ++impl_->primitivesRevision;
}

std::pair<std::string, std::shared_ptr<host::HostPrimitive>>
BuiltinDocument::RemovePrimitive(std::int32_t i)
{
    auto removed = impl_->primitives.RemoveAt(i);
    ++impl_->primitivesRevision;
    return removed;
}

ReferenceMaps& BuiltinDocument::Maps()
{
    return impl_->maps;
}

const ReferenceMaps& BuiltinDocument::Maps() const
{
    return impl_->maps;
}

double BuiltinDocument::Grid() const
{
    return impl_->grid;
}

void BuiltinDocument::SetGrid(double spacing)
{
    // NaN, infinity and negative spacings throw before the old grid is touched.
    if (!(std::isfinite(spacing) && spacing >= 0)) {
        throw host::HostError("a grid spacing must be a positive number (or 0 for none)");
    }
    impl_->grid = spacing;
}

std::uint64_t BuiltinDocument::PrimitivesRevision() const
{
    return impl_->primitivesRevision;
}

std::shared_ptr<const SnapIndex> BuiltinDocument::PrimitiveIndex() const
{
    // Built only when asked for and kept until the revision moves on. An index built at revision 4
    // serves every call until an edit makes it 5, and ten edits in a row cost one rebuild. Callers
    // share ownership, so an index they still hold outlives its replacement but shows the older
    // state.
    if (!impl_->primitiveIndex || impl_->indexedRevision != impl_->primitivesRevision) {
        impl_->primitiveIndex = std::make_shared<const SnapIndex>(
            IndexPrimitives(impl_->primitives, &impl_->hiddenLayers));
        impl_->indexedRevision = impl_->primitivesRevision;
    }
    return impl_->primitiveIndex;
}

bool BuiltinDocument::LayerShown(std::int32_t number) const
{
    return impl_->hiddenLayers.count(number) == 0;
}

void BuiltinDocument::SetLayerShown(std::int32_t number, bool shown)
{
    // True only if the set really changed: hiding a layer that is already hidden keeps the index.
    const bool changed =
        shown ? impl_->hiddenLayers.erase(number) > 0 : impl_->hiddenLayers.insert(number).second;
    if (changed) {
        // The index depends on the hidden layers too, but showing or hiding does not raise the
        // revision, so it is dropped by hand.
        impl_->primitiveIndex.reset();
    }
}

const std::set<std::int32_t>& BuiltinDocument::HiddenLayers() const
{
    return impl_->hiddenLayers;
}

const LayerLooks& BuiltinDocument::Looks() const
{
    return impl_->looks;
}

void BuiltinDocument::SetLayerLook(std::int32_t number, const LayerLook& look)
{
    // An empty look is stored as no entry, so the map lists only layers with a look of their own.
    if (look.Empty()) {
        impl_->looks.erase(number);
    } else {
        impl_->looks[number] = look;
    }
}

double PaperMillimetresPerUnit(const BuiltinDocument& document)
{
    return PaperMillimetresPerUnit(document.MapScale(), document.Units());
}

} // namespace quillane::cad
