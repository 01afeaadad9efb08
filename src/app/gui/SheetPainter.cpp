// Painting the map sheet's pages with QPainter (see SheetPainter.h).
#include "app/gui/SheetPainter.h"

#include "app/gui/MapPainter.h"
#include "app/gui/PrimitivePainter.h"
#include "cad/look/TextShape.h"
#include "cad/model/BuiltinHost.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillane::gui {

namespace {

// Takes 0xRRGGBB: 0xFF8000 gives 255, 128, 0. Higher bits are dropped and the colour is opaque.
QColor ColourOf(std::uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The view that puts drawing point (x, y) at paper offset + (x, y) * paperPerUnit
// (millimetres, y up) on a device of `k` dots per millimetre, y down.
ViewMapping PaperView(double offsetX, double offsetY, double paperPerUnit, double originX,
                      double originY, double pageHeight, double k)
{
    // With an empty widget size the view's centre falls on device (0, 0), the page's top left
    // corner, so the centre is that corner in drawing units. At 0.04 mm per unit, an offset of 20
    // mm on a page 297 mm high puts it 20 / 0.04 = 500 units left of the origin and 277 / 0.04 =
    // 6925 above it.
    ViewMapping view;
    view.pixelsPerUnit = paperPerUnit * k;
    view.widgetSize = QSizeF(0.0, 0.0);
    view.centerX = originX - offsetX / paperPerUnit;
    view.centerY = originY + (pageHeight - offsetY) / paperPerUnit;
    return view;
}

} // namespace

// Paints from back to front: maps and legends clipped to the frame, then the page's paths, samples
// and texts without the clip. Changing the order changes what covers what.
void PaintSheetPage(QPainter& painter, const sheet::SheetPage& page,
                    const sheet::SheetRequest& request, double k, MapDetailCache& cache)
{
    const sheet::MapWindow& w = page.window;
    // Paper y runs up and device y down: on a page 297 mm high at 10 dots per millimetre, (20, 20)
    // lands on (200, 2770).
    const auto toDevice = [&](double x, double y) { return QPointF(x * k, (page.height - y) * k); };
    const QRectF frame(toDevice(w.left, w.bottom + w.height), toDevice(w.left + w.width, w.bottom));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(frame);
    if (page.showsMaps) {
        // The maps into a picture of the frame, at most kPrintedMapDpi.
        const double r = std::min(k, kPrintedMapDpi / 25.4);
        // Rounded up so that the picture covers the whole frame, and at least one pixel, as an
        // empty QImage cannot be painted on. At 200 dpi, 190 mm takes 1496.06 pixels, so 1497.
        QImage picture(std::max(1, static_cast<int>(std::ceil(w.width * r))),
                       std::max(1, static_cast<int>(std::ceil(w.height * r))),
                       QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; clear ones let the page show where no map lies.
        picture.fill(Qt::transparent);
        ViewMapping view;
        view.pixelsPerUnit = w.paperPerUnit * r;
        view.widgetSize = QSizeF(picture.width(), picture.height());
        // Half a picture in from the ground's top left corner, so that this corner meets the
        // frame's and the part gained by rounding up falls to the right and bottom.
        view.centerX = w.ground.minX + picture.width() / 2.0 / view.pixelsPerUnit;
        view.centerY = w.ground.maxY - picture.height() / 2.0 / view.pixelsPerUnit;
        MapPainter(cache).Paint(picture, request.document->Maps().Items(), view);
        // Drawn at the picture's true size, not squeezed into the frame, which would shift the
        // maps against the legends. 1497 pixels come to about 190.1 mm, and the clip cuts the
        // excess.
        painter.drawImage(QRectF(frame.topLeft(), QSizeF(picture.width() / r * k,
                                                         picture.height() / r * k)),
                          picture);
    }
    // The legends go straight to the painter at full resolution, with the ground's lower left
    // corner on the frame's, so they match the maps beneath.
    const ViewMapping legends =
        PaperView(w.left, w.bottom, w.paperPerUnit, w.ground.minX, w.ground.minY, page.height, k);
    const host::HostPrimitives& primitives = request.document->Primitives();
    for (std::int32_t i = 0; i < primitives.Count(); ++i) {
        if (primitives.Item(i)) {
            PaintOnPaper(painter, *primitives.Item(i), legends, k);
        }
    }
    painter.restore();

    // The restore above took away the clip and the render hint; the hint is set again, the clip is
    // not.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const sheet::SheetPath& path : page.paths) {
        if (path.points.empty()) {
            continue;
        }
        QPainterPath shape(toDevice(path.points[0].x, path.points[0].y));
        for (std::size_t i = 1; i < path.points.size(); ++i) {
            shape.lineTo(toDevice(path.points[i].x, path.points[i].y));
        }
        if (path.closed) {
            shape.closeSubpath();
        }
        // Filled before it is stroked, so that the inner half of the outline is not covered.
        if (path.fill) {
            painter.fillPath(shape, ColourOf(*path.fill));
        }
        // Qt draws a pen of width 0 as a line one pixel wide, so a path without a line must skip
        // the stroke.
        if (path.width > 0.0) {
            painter.strokePath(shape, QPen(ColourOf(path.colour), path.width * k, Qt::SolidLine,
                                           Qt::FlatCap, Qt::MiterJoin));
        }
    }
    if (page.samples && request.samples.drawing) {
        // The samples are drawn in paper millimetres already, hence one millimetre per unit and an
        // origin of (0, 0).
        const ViewMapping samples = PaperView(page.samples->offset.x, page.samples->offset.y, 1.0,
                                              0.0, 0.0, page.height, k);
        const host::HostPrimitives& drawn = request.samples.drawing->Primitives();
        for (std::int32_t i = 0; i < drawn.Count(); ++i) {
            if (drawn.Item(i)) {
                PaintOnPaper(painter, *drawn.Item(i), samples, k);
            }
        }
    }
    QFont font(QStringLiteral("IPAGothic"));
    painter.setPen(Qt::black);
    for (const sheet::SheetText& text : page.texts) {
        // QFont takes whole pixels and refuses sizes below 1, so tiny text on a coarse device is
        // held at 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(text.height *
                                                                   cad::kTextEmPerHeight * k))));
        painter.setFont(font);
        // Measured with TextWidth rather than the font's metrics, so alignment does not depend on
        // the rounded pixel size. A width of 10 at height 3 is 30 mm: centred on x = 100 it starts
        // at 85, aligned right at 70.
        const double width = cad::TextWidth(text.text) * text.height;
        double x = text.at.x;
        if (text.align == sheet::TextAlign::Centre) {
            x -= width / 2.0;
        } else if (text.align == sheet::TextAlign::Right) {
            x -= width;
        }
        painter.drawText(toDevice(x, text.at.y), QString::fromStdString(text.text));
    }
    painter.restore();
}

} // namespace quillane::gui
