// Painting host primitives with QPainter, through the view's mapping from
// drawing units (y up) to widget pixels (y down).
#pragma once

#include "cad/look/LayerLook.h"
#include "host/HostPrimitive.h"

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <set>

class QPainter;
class QPen;

namespace quillane::gui {

// What part of the drawing a widget shows: the drawing point at the
// widget's centre and the pixels per drawing unit.
struct ViewMapping {
    double centerX = 0.0;
    double centerY = 0.0;
    double pixelsPerUnit = 1.0;
    QSizeF widgetSize;

    QPointF ToScreen(double x, double y) const
    {
        return {widgetSize.width() / 2.0 + (x - centerX) * pixelsPerUnit,
                widgetSize.height() / 2.0 - (y - centerY) * pixelsPerUnit};
    }
    QPointF ToScreen(const host::HostPoint& p) const { return ToScreen(p.X(), p.Y()); }
    host::HostPoint ToDrawing(const QPointF& pixel) const
    {
        return {centerX + (pixel.x() - widgetSize.width() / 2.0) / pixelsPerUnit,
                centerY - (pixel.y() - widgetSize.height() / 2.0) / pixelsPerUnit};
    }
};

// Paints `primitive` (a group with all its members). With `pen` none, each
// primitive draws in the pen of its own Style1 (colour) and Style2 (line
// type); else everything in `pen`. Members on a layer of `hidden` are not
// painted; members on a layer of `looks` are drawn in its colour and width
// (unless `pen` is given).
void PaintPrimitive(QPainter& painter, const host::HostPrimitive& primitive,
                    const ViewMapping& view, const QPen* pen = nullptr,
                    const std::set<std::int32_t>* hidden = nullptr,
                    const cad::LayerLooks* looks = nullptr);

// Paints `primitive` for paper (a printer, a print preview): each line as
// wide as on every sheet (cad/look/PaperStyle.h), `pixelsPerMillimetre` device
// pixels a paper millimetre, in the colour and line type of its style.
void PaintOnPaper(QPainter& painter, const host::HostPrimitive& primitive, const ViewMapping& view,
                  double pixelsPerMillimetre);

// The pen of a primitive's style codes: Style1 0 and 1 the layer's colour
// (black on the white canvas), 2..255 that colour index; Style2 the line type.
QPen StylePen(const host::HostPrimitive& primitive);

} // namespace quillane::gui
