// Painting a drawing's reference maps with QPainter: vector layers in their
// own colours (a DXF's) or one pen per layer (a GIS file's), points, texts,
// and rasters with their opacity; thinned to the pixel by MapDetail. And
// the cached picture of them that the canvas draws until the view changes.
#pragma once

#include "app/gui/MapDetail.h"
#include "app/gui/PrimitivePainter.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QImage>

#include <cstdint>
#include <vector>

class QPainter;

namespace quillane::gui {

class MapPainter {
public:
    // How a level of detail not made yet is drawn: made first (a printout),
    // or the best one made drawn now and the exact one wanted from the
    // map's background making (the screen, which never waits; a map made
    // in no background has its level made first there too).
    enum class Levels { Wait, Ready };
    explicit MapPainter(MapDetailCache& cache, Levels levels = Levels::Wait)
        : cache_(cache), levels_(levels)
    {
    }

    // Paints the visible maps of `maps`, the first at the bottom, over
    // whatever `image` holds (Format_ARGB32_Premultiplied, its device pixel
    // ratio taken into account), as `view` shows them.
    void Paint(QImage& image, const std::vector<cad::ReferenceMap>& maps, const ViewMapping& view);
    // True when the last Paint drew a level other than the one for its
    // zoom (it was not made yet): it is to be painted again once made.
    bool Provisional() const { return provisional_; }

private:
    void PaintVector(QImage& image, const cad::ReferenceMap& map, const ViewMapping& view);
    void PaintTexts(QPainter& painter, const cad::ReferenceMap& map, const ViewMapping& view);
    void PaintRaster(QPainter& painter, const cad::ReferenceMap& map, const ViewMapping& view);

    MapDetailCache& cache_;
    Levels levels_;
    bool provisional_ = false;
};

// The area of the drawing that `view` shows, in drawing units.
maps::MapBounds ShownArea(const ViewMapping& view);

// The maps painted once for a view, drawn again as long as neither the view
// nor the maps change; while the view moves (pan, zoom) the last picture is
// drawn moved and scaled until it is painted anew.
class MapPicture {
public:
    // True when the picture holds `revision` of the maps exactly as `view`
    // shows them.
    bool Shows(std::uint64_t revision, const ViewMapping& view) const;
    bool Empty() const { return image_.isNull(); }
    // True when the picture holds `revision` of the maps, at whatever view.
    bool Holds(std::uint64_t revision) const { return !image_.isNull() && revision == revision_; }
    // True when it was painted from levels of detail other than its zoom's.
    bool Provisional() const { return provisional_; }

    void Render(MapPainter& painter, const std::vector<cad::ReferenceMap>& maps,
                std::uint64_t revision, const ViewMapping& view, qreal pixelRatio);
    // Draws the picture as `view` shows its area.
    void Draw(QPainter& painter, const ViewMapping& view) const;
    void Clear() { image_ = QImage(); }
    // How many times the maps were painted anew.
    int Renders() const { return renders_; }

private:
    QImage image_;
    int renders_ = 0;
    bool provisional_ = false;
    ViewMapping view_;
    std::uint64_t revision_ = 0;
};

} // namespace quillane::gui
