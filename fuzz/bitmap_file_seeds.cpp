// Bitmaps of every kind the toolkit reads: 24- and 32-bit BMPs both ways up, an 8-bit
// paletted one, and a PNG written by cairo.
#include "FuzzKit.h"
#include "TempDir.h"
#include "ui/ImageFiles.h"

#include <cairo.h>

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    auto rgb = [](int x, int y) { return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8; };
    seeds.Add("rgb24.bmp", kvtest::BmpFile(5, 3, 24, rgb));
    seeds.Add("rgb24-top-down.bmp", kvtest::BmpFile(3, 5, 24, rgb, true));
    seeds.Add("argb32.bmp", kvtest::BmpFile(4, 4, 32, [](int x, int) { return uint32_t(x * 60) << 24 | 0xFF; }));
    seeds.Add("grey8.bmp", kvtest::BmpFile(6, 2, 8, [](int x, int y) { return uint32_t(x + y); }, false, 16));

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 4);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    kvtest::TempDir dir;
    cairo_surface_write_to_png(image, dir.file("seed.png").c_str());
    cairo_surface_destroy(image);
    seeds.Add("argb.png", kvtest::ReadFileBytes(dir.file("seed.png")));
}
