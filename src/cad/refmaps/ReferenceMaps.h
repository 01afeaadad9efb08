// The reference maps beneath a drawing of the built-in host: map files
// shown under the drawing's own primitives and snapped to, never changed or
// written by the legend tool. A drawing keeps them in order (the first is
// drawn first, at the bottom), with the visibility of each map and of each
// of its layers and a raster's opacity, and has the reference system of
// its first map that names one.
#pragma once

#include "cad/look/LayerLook.h"

#include "maps/MapData.h"
#include "maps/MapError.h"
#include "maps/MapSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane::cad {

class MapPrebuild;
class SnapIndex;

struct ReferenceMapLayer {
    std::string name;
    bool visible = true;
    // The attribute that says a feature's legend kind, where the user set
    // one (a feature picked whole is then drawn in that kind); empty: none.
    std::string kindField = {};
    // With a kind attribute, a table of codes (a CSV file `code,kind`) that
    // turns its values into kinds; empty: the value is the kind's name.
    std::string kindMap = {};
    // An area picked whole has its legend outside it rather than inside.
    bool outside = false;
    // The colour and width chosen for it on screen; none: the map's own.
    LayerLook look = {};
};

struct ReferenceMap {
    // As opened: absolute, or relative to the working folder. A drawing file
    // keeps it relative to the drawing's own folder.
    std::string path;
    // A vector map's layers in the file's order; a raster has none.
    std::vector<ReferenceMapLayer> layers;
    bool visible = true;
    double opacity = 1.0; // 0 (not seen) .. 1 (opaque); rasters
    // The map as read; none when it could not be (then `problem` says why,
    // and the entry is kept so that saving the drawing keeps it too).
    std::shared_ptr<const maps::MapFile> data;
    std::optional<maps::MapError> problem;
    // For a map restored from a drawing file, its path as the file gave it:
    // a map that could not be opened is saved again under that name.
    std::string given;
    // The snapping indexes and levels of detail of a vector map, made in the
    // background while the drawing shows it on screen; none otherwise.
    // Shared by the copies of the entry (the one an undo step keeps).
    std::shared_ptr<MapPrebuild> prebuild = {};

    // True when the map is visible and the layer is one of its visible ones.
    bool LayerShown(const std::string& layer) const;
    // The layer of that name; none when the map has none.
    const ReferenceMapLayer* Layer(const std::string& name) const;
};

class ReferenceMaps {
public:
    ReferenceMaps();
    ~ReferenceMaps();
    ReferenceMaps(const ReferenceMaps&) = delete;
    ReferenceMaps& operator=(const ReferenceMaps&) = delete;

    const std::vector<ReferenceMap>& Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }
    const ReferenceMap& At(std::size_t i) const;

    // The drawing's reference system: that of its first map that names one,
    // or as the drawing file gave it; empty while none does.
    const maps::MapCrs& Crs() const { return crs_; }
    void SetCrs(maps::MapCrs crs);

    // Reads the map at `path` and puts it on top of the others. A map in
    // another reference system than the drawing's is transformed into it as
    // it is read. Throws maps::MapError (the drawing unchanged) when it
    // cannot be opened, holds nothing, is a raster without georeferencing
    // or cannot be transformed. `progress` is told the features read so
    // far now and then (maps::OpenOptions::progress).
    const ReferenceMap& Add(const std::string& path,
                            maps::MapSource source = maps::MapSource::LocalFile,
                            std::function<void(std::uint64_t)> progress = {});

    // Puts a map saved in a drawing on top: its path must name a plain
    // local file, relative to `folder` (the drawing file's folder) unless it
    // is absolute. The layers' visibility is taken from `saved` by name. A
    // map that cannot be opened is kept with its problem (never thrown), so
    // the drawing still opens and saves it again as it was.
    const ReferenceMap& Restore(ReferenceMap saved, const std::string& folder = {});

    // Changes to one entry (std::out_of_range for a bad index, an unknown
    // layer name, an opacity outside 0..1 or not a number).
    void SetVisible(std::size_t i, bool visible);
    void SetLayerVisible(std::size_t i, const std::string& layer, bool visible);
    // The look of a layer of map `i` on screen (an empty look: its own).
    void SetLayerLook(std::size_t i, const std::string& layer, const LayerLook& look);
    void SetOpacity(std::size_t i, double opacity);
    // The attribute of layer `layer` of map `i` that gives its features'
    // legend kind; empty for none.
    void SetLayerKindField(std::size_t i, const std::string& layer, const std::string& field);
    // The table of codes of that attribute (a file's path; empty for none).
    void SetLayerKindMap(std::size_t i, const std::string& layer, const std::string& kindMap);
    // The side of an area picked whole that its legend goes on.
    void SetLayerOutside(std::size_t i, const std::string& layer, bool outside);
    // Takes entry `i` out of the drawing and gives it back as it was (its
    // map as read, its visibility and opacity), so that Insert can put it
    // back. The drawing keeps its reference system.
    ReferenceMap Remove(std::size_t i);
    // Puts an entry (one that Remove gave) at position `at` of the drawing
    // order, 0 .. Count(); the entries from there move one up.
    void Insert(std::size_t at, ReferenceMap entry);
    // Moves entry `from` to position `to` in the drawing order; the entries
    // between them close up.
    void Move(std::size_t from, std::size_t to);

    // The problems of the maps that could not be opened, in order.
    std::vector<maps::MapError> Problems() const;

    // Counts every change, for caches of what is drawn.
    std::uint64_t Revision() const { return revision_; }

    // The snapping index of one layer of entry `i` (built on first use, kept
    // while the map stays); none for a layer that has no vertex. For a map
    // made in the background, none until it is built (LayerIndexReady).
    std::shared_ptr<const SnapIndex> LayerIndex(std::size_t i, std::size_t layer) const;
    // False while the layer's index is still being built in the background:
    // then snapping walks the layer's lines.
    bool LayerIndexReady(std::size_t i, std::size_t layer) const;

    // From now on every vector map of the drawing (those it has and those
    // added later) has its snapping indexes and levels of detail made on
    // threads of its own (ReferenceMap::prebuild), as the screen wants
    // them: opening a map never waits for them.
    void BuildInBackground();
    // How many pieces the background has made so far, over all maps.
    std::uint64_t PiecesMade() const;

private:
    ReferenceMap& Entry(std::size_t i);
    // Layer `layer` of map `i` (std::out_of_range when it has none).
    ReferenceMapLayer& LayerOf(std::size_t i, const std::string& layer);

    std::vector<ReferenceMap> items_;
    maps::MapCrs crs_;
    std::uint64_t revision_ = 0;
    bool background_ = false;
    // Starts the background making of the entry's pieces where wanted.
    void Prebuild(ReferenceMap& entry) const;
    mutable std::map<std::pair<const maps::MapFile*, std::size_t>, std::shared_ptr<const SnapIndex>>
        indexes_;
};

} // namespace quillane::cad
