// One-pixel lines and points drawn straight into a 32-bit image. A map seen
// whole has hundreds of thousands of pieces a few pixels long; each costs a
// few nanoseconds here against a tenth of a microsecond through QPainter.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>

namespace quillane::gui {

class PixelLines {
public:
    // `image` is Format_ARGB32_Premultiplied (or RGB32, ARGB32) and outlives
    // this; coordinates are its own pixels.
    explicit PixelLines(QImage& image);

    void SetColour(QRgb colour) { colour_ = qPremultiply(colour); }
    // Lines and points `pixels` wide (a square of them at each pixel).
    void SetWidth(int pixels) { thick_ = pixels < 1 ? 1 : pixels; }
    // The pixels from (x0, y0) to (x1, y1), clipped to the image.
    void Line(double x0, double y0, double x1, double y1);
    void Point(double x, double y);

private:
    void Plot(int x, int y)
    {
        if (thick_ > 1) {
            PlotThick(x, y);
            return;
        }
        bits_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = colour_;
    }
    void PlotThick(int x, int y);

    std::uint32_t* bits_;
    std::ptrdiff_t stride_;
    int width_;
    int height_;
    std::uint32_t colour_ = 0xff000000u;
    int thick_ = 1;
};

} // namespace quillane::gui
