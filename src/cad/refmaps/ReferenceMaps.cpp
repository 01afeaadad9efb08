/*
 * Keeps the ordered list of reference maps of a drawing: opens or restores them, changes how they
 * are shown, and gives out their snapping indexes. A map being added is read into the drawing's
 * coordinate system, gives the drawing its own if there was none, gets its background work started
 * when that is switched on, and then joins the list. The setters look up the map and layer first,
 * which throws for an unknown one, and raise the revision after the change. Background progress is
 * counted apart from the revision, in PiecesMade.
 */
#include "cad/refmaps/ReferenceMaps.h"

#include "cad/refmaps/LayerSnap.h"
#include "cad/refmaps/MapPrebuild.h"
#include "cad/snap/SnapIndex.h"
#include "maps/MapReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace quillane::cad {

// The map's own switch overrules those of its layers, and a name the map does not have counts as
// not shown.
bool ReferenceMap::LayerShown(const std::string& layer) const
{
    if (!visible) {
        return false;
    }
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const ReferenceMapLayer& l) { return l.name == layer; });
    return found != layers.end() && found->visible;
}

ReferenceMaps::ReferenceMaps() = default;
ReferenceMaps::~ReferenceMaps() = default;

const ReferenceMap& ReferenceMaps::At(std::size_t i) const
{
    if (i >= items_.size()) {
        throw std::out_of_range("reference map " + std::to_string(i) +
                                " does not exist; the "
                                "drawing has " +
                                std::to_string(items_.size()));
    }
    return items_[i];
}

// Shares the range check of At. Casting const away is sound because this method runs on a list
// that is not const, and the entry belongs to it.
ReferenceMap& ReferenceMaps::Entry(std::size_t i)
{
    return const_cast<ReferenceMap&>(At(i));
}

// Maps already in the list are not read again here; the new system is the target for those opened
// afterwards.
void ReferenceMaps::SetCrs(maps::MapCrs crs)
{
    crs_ = std::move(crs);
    ++revision_;
}

namespace {

// Works on a fresh entry and leaves the list alone, so a file that fails to open changes nothing.
// The entry's layers follow the order of the file's and start visible.
ReferenceMap Opened(const std::string& path, maps::MapSource source, const maps::MapCrs& crs,
                    std::function<void(std::uint64_t)> progress = {})
{
    maps::OpenOptions options;
    options.source = source;
    options.target = crs;
    options.progress = std::move(progress);
    ReferenceMap entry;
    entry.path = path;
    auto data = std::make_shared<maps::MapFile>(maps::OpenMap(path, options));
    for (const auto& layer : data->layers) {
        entry.layers.push_back({layer.name, true});
    }
    entry.data = std::move(data);
    return entry;
}

} // namespace

const ReferenceMap& ReferenceMaps::Add(const std::string& path, maps::MapSource source,
                                       std::function<void(std::uint64_t)> progress)
{
    ReferenceMap entry = Opened(path, source, crs_, std::move(progress));
    // The first map that names a coordinate system settles it for a drawing without one, and later
    // maps are opened with it as their target.
    if (crs_.Empty() && !entry.data->crs.Empty()) {
        crs_ = entry.data->crs;
    }
    Prebuild(entry);
    items_.push_back(std::move(entry));
    ++revision_;
    // Do not hold on to the reference past the next change to the list, which may move its
    // entries.
    return items_.back();
}

// A map that cannot be opened does not throw its MapError out of here: it takes its place in the
// list with its settings and the problem, so the order of the maps survives.
const ReferenceMap& ReferenceMaps::Restore(ReferenceMap saved, const std::string& folder)
{
    // Taken before the path is joined to the folder, so the path stays known as it was saved.
    saved.given = saved.path;
    try {
        // A name that is no file name at all is refused as it stands: put in
        // a folder it would look like a file that is missing.
        if (const auto named = maps::CheckMapName(saved.path); named != maps::MapProblem::None) {
            throw maps::MapError(named, saved.path);
        }
        const std::filesystem::path given(saved.path);
        // A path of "../maps/town" in the folder "/plans/site" becomes "/plans/maps/town". This
        // works on the text alone and does not look at the disk.
        if (given.is_relative() && !folder.empty()) {
            saved.path = (std::filesystem::path(folder) / given).lexically_normal().string();
        }
        ReferenceMap entry = Opened(saved.path, maps::MapSource::LocalFile, crs_);
        for (auto& layer : entry.layers) {
            // The file decides which layers exist. A layer new in it keeps the defaults, and saved
            // settings for a layer it no longer has are dropped.
            const auto found =
                std::find_if(saved.layers.begin(), saved.layers.end(),
                             [&](const ReferenceMapLayer& l) { return l.name == layer.name; });
            if (found != saved.layers.end()) {
                layer.visible = found->visible;
                layer.kindField = found->kindField;
                layer.kindMap = found->kindMap;
                layer.outside = found->outside;
                // A table of codes is kept beside the drawing, as its maps are.
                if (!layer.kindMap.empty() && std::filesystem::path(layer.kindMap).is_relative() &&
                    !folder.empty()) {
                    layer.kindMap =
                        (std::filesystem::path(folder) / layer.kindMap).lexically_normal().string();
                }
                layer.look = found->look;
            }
        }
        entry.visible = saved.visible;
        entry.opacity = saved.opacity;
        entry.given = saved.given;
        if (crs_.Empty() && !entry.data->crs.Empty()) {
            crs_ = entry.data->crs;
        }
        Prebuild(entry);
        items_.push_back(std::move(entry));
    } catch (const maps::MapError& error) {
        // The steps above copy from the saved entry and never move out of it, so it is still whole
        // here. Without data, LayerIndex gives null for it and Prebuild passes it over.
        saved.data.reset();
        saved.problem = error;
        items_.push_back(std::move(saved));
    }
    ++revision_;
    return items_.back();
}

void ReferenceMaps::SetVisible(std::size_t i, bool visible)
{
    Entry(i).visible = visible;
    ++revision_;
}

void ReferenceMaps::SetLayerVisible(std::size_t i, const std::string& layer, bool visible)
{
    LayerOf(i, layer).visible = visible;
    ++revision_;
}

const ReferenceMapLayer* ReferenceMap::Layer(const std::string& name) const
{
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const ReferenceMapLayer& l) { return l.name == name; });
    return found == layers.end() ? nullptr : &*found;
}

void ReferenceMaps::SetLayerLook(std::size_t i, const std::string& layer, const LayerLook& look)
{
    LayerOf(i, layer).look = look;
    ++revision_;
}

void ReferenceMaps::SetLayerKindField(std::size_t i, const std::string& layer,
                                      const std::string& field)
{
    LayerOf(i, layer).kindField = field;
    ++revision_;
}

void ReferenceMaps::SetLayerKindMap(std::size_t i, const std::string& layer,
                                    const std::string& kindMap)
{
    LayerOf(i, layer).kindMap = kindMap;
    ++revision_;
}

void ReferenceMaps::SetLayerOutside(std::size_t i, const std::string& layer, bool outside)
{
    LayerOf(i, layer).outside = outside;
    ++revision_;
}

// Where two layers bear the same name, the first one is meant.
ReferenceMapLayer& ReferenceMaps::LayerOf(std::size_t i, const std::string& layer)
{
    auto& layers = Entry(i).layers;
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const ReferenceMapLayer& l) { return l.name == layer; });
    if (found == layers.end()) {
        throw std::out_of_range("reference map " + std::to_string(i) + " has no layer " + layer);
    }
    return *found;
}

void ReferenceMaps::SetOpacity(std::size_t i, double opacity)
{
    // Written as a negated range so that a value that is not a number is refused too; testing for
    // below 0 or above 1 would let it through.
    if (!(opacity >= 0.0 && opacity <= 1.0)) {
        throw std::out_of_range("an opacity is a number from 0 to 1");
    }
    Entry(i).opacity = opacity;
    ++revision_;
}

ReferenceMap ReferenceMaps::Remove(std::size_t i)
{
    ReferenceMap removed = std::move(Entry(i));
    const auto* data = removed.data.get();
    // The cache is keyed by the address of the data. Its entries must go while the removed map
    // still holds that data: once freed, the address could be given to another map, which would
    // then find the wrong index.
    std::erase_if(indexes_, [data](const auto& cached) { return cached.first.first == data; });
    // A map taken out is no longer worked on: its threads are stopped (and
    // waited for) now, unless a copy of the entry still uses them. Put
    // back, it is made again.
    removed.prebuild.reset();
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    ++revision_;
    return removed;
}

// A position equal to the size appends. The entry is checked in before its background work starts,
// which begins anew for one that came from Remove.
void ReferenceMaps::Insert(std::size_t at, ReferenceMap entry)
{
    if (at > items_.size()) {
        throw std::out_of_range("reference map position " + std::to_string(at) +
                                " is past the end; the drawing has " +
                                std::to_string(items_.size()));
    }
    Prebuild(entry);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    ++revision_;
}

// The target is the place the map has afterwards: in A B C D, moving 0 to 2 gives B C A D. Both
// positions are checked before anything moves, and a move to the same place leaves the revision as
// it was. Cached indexes stay valid, since they go by the data and not by the position.
void ReferenceMaps::Move(std::size_t from, std::size_t to)
{
    At(from);
    At(to);
    if (from == to) {
        return;
    }
    ReferenceMap moved = std::move(items_[from]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    ++revision_;
}

// Maps without a problem are passed over, so a place in the result is not a map's number.
std::vector<maps::MapError> ReferenceMaps::Problems() const
{
    std::vector<maps::MapError> problems;
    for (const auto& item : items_) {
        if (item.problem) {
            problems.push_back(*item.problem);
        }
    }
    return problems;
}

// With background work this never waits: it gives null until the index is built. Without it, the
// index is built on the calling thread at the first request and then kept.
std::shared_ptr<const SnapIndex> ReferenceMaps::LayerIndex(std::size_t i, std::size_t layer) const
{
    const auto& entry = At(i);
    if (!entry.data || layer >= entry.data->layers.size()) {
        return nullptr;
    }
    if (entry.prebuild) {
        return entry.prebuild->Index(layer);
    }
    const auto key = std::make_pair(entry.data.get(), layer);
    const auto cached = indexes_.find(key);
    if (cached != indexes_.end()) {
        return cached->second;
    }
    auto index = IndexLayer(entry.data->layers[layer]);
    // A null result is kept as well, so a layer with nothing to index is not gone through again.
    indexes_.emplace(key, index);
    return index;
}

bool ReferenceMaps::LayerIndexReady(std::size_t i, std::size_t layer) const
{
    const auto& entry = At(i);
    // Without background work the answer is yes, because LayerIndex then builds the index when
    // asked.
    return !entry.prebuild || entry.prebuild->IndexReady(layer);
}

// Does nothing for an entry already being worked on, so it can be called again on the whole list.
void ReferenceMaps::Prebuild(ReferenceMap& entry) const
{
    if (background_ && !entry.prebuild && entry.data &&
        entry.data->kind == maps::MapKind::Vector) {
        entry.prebuild = std::make_shared<MapPrebuild>(entry.data);
    }
}

void ReferenceMaps::BuildInBackground()
{
    // Set before the loop, since Prebuild checks it; maps added, restored or inserted later are
    // then started too.
    background_ = true;
    for (auto& entry : items_) {
        Prebuild(entry);
    }
}

// The sum falls when a map with finished pieces is removed, so compare it for a difference rather
// than for growth.
std::uint64_t ReferenceMaps::PiecesMade() const
{
    std::uint64_t made = 0;
    for (const auto& entry : items_) {
        if (entry.prebuild) {
            made += entry.prebuild->Made();
        }
    }
    return made;
}

} // namespace quillane::cad
