// The pop-ups' drop shadow: a soft black shadow whose alpha falls off over the outer
// quarter on every side, so that the corners and edges that the pop-up keeps (a quarter
// of the image each way) hold the whole fall-off and the middle half is even.
#include "ImageRecipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

KAVELIN_IMAGE(dropShadow, "drop-shadow.png", 64, 64)
{
    const double edge = width / 4.0;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance into the image from the nearest edge, 0 at the border.
            const double dx = std::min(x + 0.5, width - x - 0.5);
            const double dy = std::min(y + 0.5, height - y - 0.5);
            const double fx = std::clamp(dx / edge, 0.0, 1.0);
            const double fy = std::clamp(dy / edge, 0.0, 1.0);
            const double a = 0.45 * fx * fx * fy * fy;
            const auto alpha = static_cast<uint32_t>(std::lround(a * 255));
            auto* pixel = reinterpret_cast<uint32_t*>(data + y * stride) + x;
            *pixel = alpha << 24; // black, premultiplied
        }
    }
    cairo_surface_mark_dirty(surface);
}
