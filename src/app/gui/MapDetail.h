// The levels of detail (cad/refmaps/LayerDetail.h) of the maps a canvas or a
// printout shows: those of a map made in the background come from it, the
// others are made here as they are first drawn and dropped with their map.
#pragma once

#include "cad/refmaps/LayerDetail.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <map>
#include <memory>
#include <vector>

namespace quillane::gui {

class MapDetailCache {
public:
    cad::LayerDetail& Of(const cad::ReferenceMap& map, std::size_t layer);
    cad::LayerDetail& Of(const std::shared_ptr<const maps::MapFile>& map, std::size_t layer);
    // Drops the details of maps not in `keep`.
    void KeepOnly(const std::vector<const maps::MapFile*>& keep);
    std::size_t Size() const { return details_.size(); }

private:
    std::map<std::pair<const maps::MapFile*, std::size_t>, std::unique_ptr<cad::LayerDetail>>
        details_;
};

} // namespace quillane::gui
