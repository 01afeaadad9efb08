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
    explicit MapPainter(MapDetailCache& cache) : cache_(cache) {}

    // Paints the visible maps of `maps`, the first at the bottom, over
    // whatever `image` holds (Format_ARGB32_Premultiplied, its device pixel
    // ratio taken into account), as `view` shows them.
    void Paint(QImage& image, const std::vector<cad::ReferenceMap>& maps, const ViewMapping& view);

private:
    void PaintVector(QImage& image, const cad::ReferenceMap& map, const ViewMapping& view);
    void PaintTexts(QPainter& painter, const cad::ReferenceMap& map, const ViewMapping& view);
    void PaintRaster(QPainter& painter, const cad::ReferenceMap& map, const ViewMapping& view);

    MapDetailCache& cache_;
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
    ViewMapping view_;
    std::uint64_t revision_ = 0;
};

} // namespace quillane::gui
