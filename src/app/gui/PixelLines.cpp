// One-pixel lines straight into an image.
#include "app/gui/PixelLines.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace quillane::gui {

// bits() first detaches an image that shares its data, so the writes reach this image alone. The
// stride is kept in pixels, as rows may be longer than the width: bytes per line divided by the
// four bytes of a pixel.
PixelLines::PixelLines(QImage& image)
    : bits_(reinterpret_cast<std::uint32_t*>(image.bits())), stride_(image.bytesPerLine() / 4),
      width_(image.width()), height_(image.height())
{
}

void PixelLines::PlotThick(int x, int y)
{
    // Width 3 covers offsets -1 to 1; width 2 covers -1 and 0, so an even width leans up and to
    // the left. Each pixel is tested because the square may stick out past the image even when its
    // centre is inside.
    const int from = -(thick_ / 2);
    for (int dy = from; dy < from + thick_; ++dy) {
        const int py = y + dy;
        if (py < 0 || py >= height_) {
            continue;
        }
        for (int dx = from; dx < from + thick_; ++dx) {
            const int px = x + dx;
            if (px >= 0 && px < width_) {
                bits_[static_cast<std::ptrdiff_t>(py) * stride_ + px] = colour_;
            }
        }
    }
}

void PixelLines::Point(double x, double y)
{
    // floor sends -0.5 to -1, which is dropped, where a cast would pull it to 0. The range is
    // tested before the cast, so values too large for int, or NaN, are never converted.
    const double rx = std::floor(x);
    const double ry = std::floor(y);
    if (rx >= 0 && ry >= 0 && rx < width_ && ry < height_) {
        Plot(static_cast<int>(rx), static_cast<int>(ry));
    }
}

void PixelLines::Line(double x0, double y0, double x1, double y1)
{
    // Clipped to the image's pixel centres (Liang and Barsky).
    const double minX = 0.0;
    const double minY = 0.0;
    const double maxX = width_ - 1.0;
    const double maxY = height_ - 1.0;
    // Pixel centres lie at halves, so after this shift the centre 3.5 becomes the whole number 3
    // and rounding finds the pixel.
    x0 -= 0.5;
    y0 -= 0.5;
    x1 -= 0.5;
    y1 -= 0.5;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double t0 = 0.0;
    double t1 = 1.0;
    // Narrows the kept part t0..t1 of the line by one edge. Negative p means the line enters
    // there, positive that it leaves, zero that it runs parallel and counts only if inside. From x
    // = -5 to 5 at the left edge, p = -10 and q = -5, so t0 becomes 0.5 and the line starts at x =
    // 0.
    const auto clip = [&](double p, double q) {
        if (p == 0.0) {
            return q >= 0.0;
        }
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) {
                return false;
            }
            if (r > t0) {
                t0 = r;
            }
        } else {
            if (r < t0) {
                return false;
            }
            if (r < t1) {
                t1 = r;
            }
        }
        return true;
    };
    if (!(clip(-dx, x0 - minX) && clip(dx, maxX - x0) && clip(-dy, y0 - minY) &&
          clip(dy, maxY - y0))) {
        return;
    }
    if (!std::isfinite(t0) || !std::isfinite(t1)) {
        return;
    }
    int ax = static_cast<int>(std::lround(x0 + t0 * dx));
    int ay = static_cast<int>(std::lround(y0 + t0 * dy));
    const int bx = static_cast<int>(std::lround(x0 + t1 * dx));
    const int by = static_cast<int>(std::lround(y0 + t1 * dy));
    // Bresenham's line between the two clipped ends.
    const int sx = ax < bx ? 1 : -1;
    const int sy = ay < by ? 1 : -1;
    const int ex = std::abs(bx - ax);
    const int ey = -std::abs(by - ay);
    int error = ex + ey;
    for (;;) {
        if (ax >= 0 && ay >= 0 && ax < width_ && ay < height_) {
            Plot(ax, ay);
        }
        // Tested after plotting, so a line with both ends in one pixel still draws that pixel.
        if (ax == bx && ay == by) {
            break;
        }
        // Doubled once and used for both tests, so one step may move in x, in y or in both. From
        // (0,0) to (3,1) the pixels are (0,0), (1,0), (2,1) and (3,1).
        const int e2 = 2 * error;
        if (e2 >= ey) {
            error += ey;
            ax += sx;
        }
        if (e2 <= ex) {
            error += ex;
            ay += sy;
        }
    }
}

} // namespace quillane::gui
