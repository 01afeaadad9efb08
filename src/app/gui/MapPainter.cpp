// Painting reference maps on the drawing canvas.
#include "app/gui/MapPainter.h"

#include "app/gui/PixelLines.h"
#include "cad/refmaps/MapPrebuild.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace quillane::gui {

namespace {

// Pens of the layers of a GIS map, which gives no colours of its own.
constexpr QRgb kLayerPens[] = {qRgb(70, 110, 160), qRgb(60, 140, 80),  qRgb(170, 100, 40),
                               qRgb(130, 80, 150), qRgb(40, 140, 150), qRgb(150, 60, 70)};
// Texts smaller than this many pixels are not drawn.
constexpr double kSmallestText = 3.0;

// The look the user chose for a map's layer; none when it has none.
const cad::LayerLook* LookOf(const cad::ReferenceMap& map, const std::string& layer)
{
    // The pointer leads into the map's own entry and is good only while the map's layers stay
    // unchanged.
    const cad::ReferenceMapLayer* entry = map.Layer(layer);
    return entry == nullptr || entry->look.Empty() ? nullptr : &entry->look;
}

// The opaque colour chosen for a layer; 0 (transparent) when none is.
QRgb ChosenPen(const cad::LayerLook* look)
{
    if (look == nullptr) {
        return 0;
    }
    // The alpha bits keep a chosen black apart from no choice: 0x000000 becomes 0xff000000, which
    // is not 0.
    const auto rgb = cad::LookRgb(look->colour);
    return rgb ? static_cast<QRgb>(*rgb) | 0xff000000u : 0;
}

QRgb PenColour(const maps::MapColour& colour, QRgb layerPen)
{
    if (!colour) {
        return layerPen;
    }
    // White (a CAD's colour 7) is black on the white canvas.
    const QRgb rgb = static_cast<QRgb>(*colour) | 0xff000000u;
    // Only pure white is turned: 0xffffff becomes black, 0xfffffe stays. A colour the user chose
    // does not come through here, so a chosen white stays white.
    return (rgb & 0xffffffu) == 0xffffffu ? qRgb(0, 0, 0) : rgb;
}

bool Overlaps(const maps::MapBounds& a, const maps::MapBounds& b)
{
    // Touching edges count as overlap. The bounds of a level or upright line have no height or
    // width, and a strict comparison could lose it at the edge of the view.
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

} // namespace

maps::MapBounds ShownArea(const ViewMapping& view)
{
    // Widget y grows downwards and drawing y upwards, so the widget's bottom left corner gives the
    // lowest x and y, its top right corner the highest.
    const host::HostPoint low = view.ToDrawing(QPointF(0, view.widgetSize.height()));
    const host::HostPoint high = view.ToDrawing(QPointF(view.widgetSize.width(), 0));
    maps::MapBounds area;
    area.Add(maps::MapPoint{low.X(), low.Y()});
    area.Add(maps::MapPoint{high.X(), high.Y()});
    return area;
}

void MapPainter::Paint(QImage& image, const std::vector<cad::ReferenceMap>& maps,
                       const ViewMapping& view)
{
    // Cleared for each painting; PaintVector() sets it when a layer had to be drawn with a level
    // other than the one wanted.
    provisional_ = false;
    std::vector<const maps::MapFile*> shown;
    // Hidden maps are listed too, so their details are kept and need not be made again when the
    // map is shown. Only maps removed, or holding other data now, lose theirs at the end.
    for (const cad::ReferenceMap& map : maps) {
        if (map.data) {
            shown.push_back(map.data.get());
        }
    }
    // Every map in the drawing's order, pictures as line maps: a picture
    // moved to the top covers the maps beneath it. (A picture is added
    // beneath the line maps, so that one added later does not cover the
    // compartments unless the user moves it up.)
    for (const cad::ReferenceMap& map : maps) {
        if (!map.visible || !map.data) {
            continue;
        }
        if (map.data->kind == maps::MapKind::Raster) {
            // Lives only for this picture, so it is finished before a line map that follows writes
            // to the same image.
            QPainter painter(&image);
            PaintRaster(painter, map, view);
        } else {
            PaintVector(image, map, view);
        }
    }
    cache_.KeepOnly(shown);
}

void MapPainter::PaintVector(QImage& image, const cad::ReferenceMap& map, const ViewMapping& view)
{
    const maps::MapBounds area = ShownArea(view);
    const double ppu = view.pixelsPerUnit;
    // Measured in the image's own pixels, not the widget's: at 2 pixels per unit and a device
    // ratio of 2, one pixel covers 0.25 units. The level of detail is chosen by this.
    const double unitsPerPixel = 1.0 / (ppu * image.devicePixelRatio());
    // Drawing units to the image's own pixels.
    const double ratio = image.devicePixelRatio();
    const double scale = ppu * ratio;
    // Puts the view's centre in the middle of the image. For a widget 800 wide, centre 100, 2
    // pixels per unit and ratio 1, ox is 400 - 200 = 200, and x = 100 lands at 200 + 200 = 400.
    // For y the sign is turned, as image rows count downwards.
    const double ox = (view.widgetSize.width() / 2.0 - view.centerX * ppu) * ratio;
    const double oy = (view.widgetSize.height() / 2.0 + view.centerY * ppu) * ratio;
    const auto inArea = [&](const maps::MapPoint& p) {
        return p.x >= area.minX && p.x <= area.maxX && p.y >= area.minY && p.y <= area.maxY;
    };
    PixelLines pixels(image);
    const auto& layers = map.data->layers;
    bool texts = false;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const maps::MapLayer& layer = layers[i];
        if (!map.LayerShown(layer.name) || !Overlaps(layer.bounds, area)) {
            continue;
        }
        texts = texts || !layer.texts.empty();
        // Taken by the layer's place in the file, so hiding a layer does not change the colours of
        // the others. The seventh layer starts again with the first pen.
        const QRgb layerPen = kLayerPens[i % std::size(kLayerPens)];
        // A colour chosen for the layer wins over the file's own colours.
        const cad::LayerLook* look = LookOf(map, layer.name);
        const QRgb chosen = ChosenPen(look);
        const auto PenColour = [&](const maps::MapColour& colour) {
            return chosen != 0 ? chosen : gui::PenColour(colour, layerPen);
        };
        // A chosen width is in widget pixels and grows with the device ratio: 2 at a ratio of 1.5
        // gives 3. Without one, a line is a single pixel of the image, however fine that is.
        pixels.SetWidth(look != nullptr && look->width > 0
                            ? static_cast<int>(std::lround(look->width * ratio))
                            : 1);
        // Details from the cache are made here if this is the layer's first drawing.
        cad::LayerDetail& detail = cache_.Of(map, i);
        bool exact = true;
        // Only a map made in the background gets its levels without waiting.
        const cad::DetailLevel& level = levels_ == Levels::Wait || !map.prebuild
                                            ? detail.ForPixel(unitsPerPixel)
                                            : detail.Shown(unitsPerPixel, exact);
        // What was drawn stands in for the level wanted. The flag tells the caller that the
        // picture is not final, and the level is asked for from the background work. exact stays
        // true on the way through ForPixel(), which does not set it.
        if (!exact) {
            provisional_ = true;
            if (const std::optional<int> k = detail.LevelFor(unitsPerPixel)) {
                map.prebuild->Want(i, *k);
            }
        }
        for (const cad::DetailRun& run : level.runs) {
            if (!Overlaps(run.bounds, area)) {
                continue;
            }
            pixels.SetColour(PenColour(run.colour));
            // A run needs at least one point. The end of each segment is carried over as the start
            // of the next, so every point is converted once.
            double fx = ox + run.points.front().x * scale;
            double fy = oy - run.points.front().y * scale;
            for (std::size_t p = 1; p < run.points.size(); ++p) {
                const double tx = ox + run.points[p].x * scale;
                const double ty = oy - run.points[p].y * scale;
                pixels.Line(fx, fy, tx, ty);
                fx = tx;
                fy = ty;
            }
        }
        // dots and dotColours go together by index and must have the same length.
        for (std::size_t d = 0; d < level.dots.size(); ++d) {
            const maps::MapPoint& p = level.dots[d];
            if (inArea(p)) {
                pixels.SetColour(PenColour(level.dotColours[d]));
                pixels.Point(ox + p.x * scale, oy - p.y * scale);
            }
        }
        for (const maps::MapMarker& marker : layer.markers) {
            const maps::MapPoint& p = marker.position;
            if (inArea(p)) {
                pixels.SetColour(PenColour(marker.colour));
                const double x = ox + p.x * scale;
                const double y = oy - p.y * scale;
                // Two widget pixels to each side, whatever the zoom. Markers come from the layer
                // itself, not from a level of detail.
                const double arm = 2.0 * ratio;
                pixels.Line(x - arm, y, x + arm, y);
                pixels.Line(x, y - arm, x, y + arm);
            }
        }
    }
    // Drawn after the lines of all layers, so no line of this map covers its texts.
    if (texts) {
        QPainter painter(&image);
        PaintTexts(painter, map, view);
    }
}

void MapPainter::PaintTexts(QPainter& painter, const cad::ReferenceMap& map,
                            const ViewMapping& view)
{
    const maps::MapBounds area = ShownArea(view);
    // No device ratio here, unlike in PaintVector(): a QPainter on an image with a device ratio
    // already works in widget pixels.
    const double ppu = view.pixelsPerUnit;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter.font();
    const auto& layers = map.data->layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const maps::MapLayer& layer = layers[i];
        if (layer.texts.empty() || !map.LayerShown(layer.name)) {
            continue;
        }
        const QRgb layerPen = kLayerPens[i % std::size(kLayerPens)];
        const QRgb chosen = ChosenPen(LookOf(map, layer.name));
        for (const maps::MapText& text : layer.texts) {
            // A text 0.5 units high is 2 pixels at 4 pixels per unit and is left out; at 8 it is 4
            // pixels and is drawn.
            const double pixels = text.height * ppu;
            const maps::MapPoint& p = text.position;
            // A text reaches at most its height times its length from its
            // insertion point.
            const double reach = text.height * static_cast<double>(text.text.size());
            // The reach is tested to all four sides because the text may be turned to any angle.
            // It counts bytes, so for texts in multi-byte characters it is on the large side,
            // which only keeps a few more.
            if (pixels < kSmallestText || text.text.empty() || p.x - reach > area.maxX ||
                p.y - reach > area.maxY || p.x + reach < area.minX || p.y + reach < area.minY) {
                continue;
            }
            painter.setPen(QColor::fromRgba(chosen != 0 ? chosen : PenColour(text.colour, layerPen)));
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
            painter.setFont(font);
            // Each text moves and turns the painter; without saving and restoring, the next would
            // start from this one's position.
            painter.save();
            painter.translate(view.ToScreen(p.x, p.y));
            // QPainter turns clockwise for positive angles, so the sign is changed: an angle of 90
            // makes the text read upwards. Moving first makes the insertion point the centre of
            // the turn.
            painter.rotate(-text.angle);
            // The insertion point at the left end of the base line, as in CAD.
            painter.drawText(QPointF(0, 0), QString::fromStdString(text.text));
            painter.restore();
        }
    }
}

void MapPainter::PaintRaster(QPainter& painter, const cad::ReferenceMap& map,
                             const ViewMapping& view)
{
    const maps::RasterSource* raster = map.data->raster.get();
    if (raster == nullptr || map.opacity <= 0.0) {
        return;
    }
    const maps::MapBounds& bounds = raster->Info().bounds;
    const maps::MapBounds shown = ShownArea(view);
    maps::MapBounds area;
    // The part of the picture within the view: the larger of the low corners and the smaller of
    // the high ones.
    area.Add(maps::MapPoint{std::max(bounds.minX, shown.minX), std::max(bounds.minY, shown.minY)});
    area.Add(maps::MapPoint{std::min(bounds.maxX, shown.maxX), std::min(bounds.maxY, shown.maxY)});
    // For a picture beside the view the corners cross: bounds 0 to 10 and a view of 20 to 30 give
    // a low of 20 and a high of 10. Overlaps() on the two original areas catches that case.
    if (area.Empty() || !Overlaps(bounds, shown)) {
        return;
    }
    // Read at the size the area takes on screen: an overview when far out,
    // never more pixels than the widget has.
    const int width =
        std::clamp(static_cast<int>(std::ceil((area.maxX - area.minX) * view.pixelsPerUnit)), 1,
                   std::max(1, static_cast<int>(view.widgetSize.width())));
    // At least one pixel, so a sliver of the picture at the edge is still read: 0.3 units at 2
    // pixels per unit is 0.6, rounded up to 1.
    const int height =
        std::clamp(static_cast<int>(std::ceil((area.maxY - area.minY) * view.pixelsPerUnit)), 1,
                   std::max(1, static_cast<int>(view.widgetSize.height())));
    const maps::RasterImage image = raster->ReadArea(area, width, height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) {
        return;
    }
    // This QImage uses the pixels in place without copying them, so `image` must outlive it. A row
    // is width times 4 bytes: 256 pixels take 1024.
    const QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                         image.height, image.width * 4, QImage::Format_ARGB32);
    // Placed by the bounds of what was read, not by the area asked for, as the two may differ.
    const QPointF topLeft = view.ToScreen(image.bounds.minX, image.bounds.maxY);
    const QPointF bottomRight = view.ToScreen(image.bounds.maxX, image.bounds.minY);
    painter.setOpacity(map.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(topLeft, bottomRight), picture);
}

// The view is compared exactly, which works because Render() stores a plain copy of it. The
// revision stands for the maps' state, so the caller must pass another one after each change of
// them.
bool MapPicture::Shows(std::uint64_t revision, const ViewMapping& view) const
{
    return !image_.isNull() && revision == revision_ && view.centerX == view_.centerX &&
           view.centerY == view_.centerY && view.pixelsPerUnit == view_.pixelsPerUnit &&
           view.widgetSize == view_.widgetSize;
}

void MapPicture::Render(MapPainter& painter, const std::vector<cad::ReferenceMap>& maps,
                        std::uint64_t revision, const ViewMapping& view, qreal pixelRatio)
{
    // Rounded up so that the image covers the whole widget: 101 at a ratio of 1.5 is 151.5, so
    // 152. At least 1, since an image without size would be null.
    const QSize size(
        std::max(1, static_cast<int>(std::ceil(view.widgetSize.width() * pixelRatio))),
        std::max(1, static_cast<int>(std::ceil(view.widgetSize.height() * pixelRatio))));
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Has to come before Paint(), which takes its scale from the image's ratio. The fill is needed
    // because an image of the same size is used again and still holds the last picture.
    image_.setDevicePixelRatio(pixelRatio);
    image_.fill(Qt::transparent);
    painter.Paint(image_, maps, view);
    provisional_ = painter.Provisional();
    ++renders_;
    view_ = view;
    revision_ = revision;
}

// Draws the picture for any view, also one it was not rendered for, by moving and scaling it. With
// the same centre and twice the pixels per unit, an 800 by 600 picture goes to -400, -300 with a
// size of 1600 by 1200, and only its middle is seen.
void MapPicture::Draw(QPainter& painter, const ViewMapping& view) const
{
    if (image_.isNull()) {
        return;
    }
    // Where the picture's corners lie in `view`.
    const host::HostPoint low = view_.ToDrawing(QPointF(0, view_.widgetSize.height()));
    const host::HostPoint high = view_.ToDrawing(QPointF(view_.widgetSize.width(), 0));
    const QRectF target(view.ToScreen(low.X(), high.Y()), view.ToScreen(high.X(), low.Y()));
    // Qt compares these rectangles with a small tolerance, so rounding on the way through drawing
    // units does not matter. The unchanged view is drawn at a point, which avoids scaling and
    // keeps the lines sharp.
    if (target == QRectF(QPointF(0, 0), view.widgetSize)) {
        painter.drawImage(QPointF(0, 0), image_);
    } else {
        painter.drawImage(target, image_);
    }
}

} // namespace quillane::gui
