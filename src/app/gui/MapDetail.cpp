/*
 * Hands out a layer's levels of detail, from the map's background work where that fits, else from
 * a cache filled on first use.
 */
#include "app/gui/MapDetail.h"

#include "cad/refmaps/MapPrebuild.h"

#include <algorithm>

namespace quillane::gui {

cad::LayerDetail& MapDetailCache::Of(const cad::ReferenceMap& map, std::size_t layer)
{
    // Background work done for other data than the map now holds is passed over.
    if (map.prebuild && map.prebuild->Map() == map.data) {
        return map.prebuild->Detail(layer);
    }
    return Of(map.data, layer);
}

cad::LayerDetail& MapDetailCache::Of(const std::shared_ptr<const maps::MapFile>& map,
                                     std::size_t layer)
{
    // Keyed by address, so KeepOnly() must drop a map's entries once it is gone.
    auto& slot = details_[{map.get(), layer}];
    if (!slot) {
        slot = std::make_unique<cad::LayerDetail>(map, map->layers.at(layer));
    }
    return *slot;
}

void MapDetailCache::KeepOnly(const std::vector<const maps::MapFile*>& keep)
{
    std::erase_if(details_, [&](const auto& entry) {
        return std::find(keep.begin(), keep.end(), entry.first.first) == keep.end();
    });
}

} // namespace quillane::gui
