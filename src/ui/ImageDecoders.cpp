/*
 * Turns an image file held in memory into a cairo surface of premultiplied ARGB32 pixels. The BMP
 * path checks the header, palette and pixel extent against the buffer size before it allocates,
 * then converts row by row. The PNG path checks the size in the header, lets cairo pull the bytes
 * through a bounded reader and repaints a result that has another pixel format. A failure after a
 * surface was made destroys that surface before null is returned.
 */
#include "ui/ImageDecoders.h"

#include <cairo.h>

#include <cstring>
#include <vector>

namespace Zorvanta {

namespace {

// Built byte by byte, low byte first, so neither the alignment of p nor the host's byte order
// matters.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// Premultiplied, as cairo keeps ARGB32 pixels.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    if (a != 255) {
        // Adding 127 rounds to nearest: r = 200 with a = 128 gives 25727 / 255 = 100. A full
        // channel comes out as exactly a, so no channel exceeds its alpha.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

cairo_surface_t* NewImage(int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than null, so the status is what
    // tells, and the error surface is released too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// A PNG read straight from memory.
struct PngSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* src = static_cast<PngSource*>(closure);
    // pos never passes size, so the subtraction cannot wrap. A request beyond the remaining bytes
    // fails whole, with nothing copied and pos unmoved.
    if (length > src->size - src->pos)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

cairo_surface_t* DecodeBmp(const uint8_t* data, std::size_t size)
{
    // File header (14 bytes), then an info header of at least 40 bytes.
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    const uint64_t pixelOffset = U32(data + 10);
    const uint32_t infoSize = U32(data + 14);
    // Widened to 64 bits, because a huge infoSize would wrap a 32-bit sum and slip under size.
    if (infoSize < 40 || 14 + uint64_t(infoSize) > size)
        return nullptr;
    const int32_t width = static_cast<int32_t>(U32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(U32(data + 22));
    const uint32_t planes = U16(data + 26);
    const uint32_t bits = U16(data + 28);
    const uint32_t compression = U32(data + 30);
    const uint32_t colorsUsed = U32(data + 46);
    // INT32_MIN has no positive counterpart, so it must be refused before the negation below.
    if (planes != 1 || width <= 0 || width > kMaxImageSide || rawHeight == 0 || rawHeight == INT32_MIN)
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (height > kMaxImageSide)
        return nullptr;

    // Uncompressed only; 32-bit files may name the usual masks as bit fields.
    if (compression == 3) {
        // The masks lie at offsets 54 to 65, inside the header once infoSize is at least 52 (14 +
        // 52 = 66). They must match the blue, green, red byte order that the conversion loop
        // reads.
        if (bits != 32 || infoSize < 52 || U32(data + 54) != 0x00FF0000 || U32(data + 58) != 0x0000FF00
            || U32(data + 62) != 0x000000FF)
            return nullptr;
    } else if (compression != 0) {
        return nullptr;
    }
    if (bits != 8 && bits != 24 && bits != 32)
        return nullptr;

    std::vector<uint32_t> palette;
    if (bits == 8) {
        // A count of 0 stands for the full 256 entries. The entries follow the info header, four
        // bytes each, with blue first.
        const uint64_t count = colorsUsed ? colorsUsed : 256;
        const uint64_t at = 14 + uint64_t(infoSize);
        if (count > 256 || at + 4 * count > size)
            return nullptr;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = data + at + 4 * i;
            palette.push_back(Argb(255, e[2], e[1], e[0]));
        }
    }

    // File rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, stored
    // as 16.
    const uint64_t rowBytes = (uint64_t(width) * bits / 8 + 3) & ~uint64_t(3);
    // The offset is compared first so that size - pixelOffset cannot wrap. The side limits keep
    // the product small.
    if (pixelOffset > size || rowBytes * uint64_t(height) > size - pixelOffset)
        return nullptr;

    // 32-bit files often leave the fourth byte 0: such an image is opaque.
    bool alpha = false;
    if (bits == 32) {
        for (int32_t y = 0; y < height && !alpha; ++y) {
            const uint8_t* row = data + pixelOffset + rowBytes * uint64_t(y);
            for (int32_t x = 0; x < width; ++x) {
                // One non-zero byte is enough to use the fourth byte of every pixel as alpha;
                // zeros then mean transparent.
                if (row[4 * x + 3] != 0) {
                    alpha = true;
                    break;
                }
            }
        }
    }

    cairo_surface_t* image = NewImage(width, height);
    if (!image)
        return nullptr;
    // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards.
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up files store the last row first: with height 3, output row 0 reads file row 2.
        // Input advances by rowBytes, output by cairo's own stride.
        const uint8_t* row = data + pixelOffset + rowBytes * uint64_t(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<uint32_t*>(pixels + std::size_t(stride) * std::size_t(y));
        for (int32_t x = 0; x < width; ++x) {
            switch (bits) {
            case 8:
                // A palette may hold fewer than 256 entries; an index past its end becomes opaque
                // black instead of reading outside it.
                out[x] = row[x] < palette.size() ? palette[row[x]] : Argb(255, 0, 0, 0);
                break;
            case 24:
                out[x] = Argb(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default:
                out[x] = Argb(alpha ? row[4 * x + 3] : 255, row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            }
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

cairo_surface_t* DecodePng(const uint8_t* data, std::size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature, the chunk length, the IHDR tag and the width and height read
    // below.
    if (!data || size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return nullptr;
    // The size is checked before cairo allocates the image.
    auto be32 = [&](std::size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    if (be32(16) == 0 || be32(20) == 0 || be32(16) > uint32_t(kMaxImageSide) || be32(20) > uint32_t(kMaxImageSide))
        return nullptr;
    PngSource src {data, size, 0};
    // The read finishes within this call, so src can live on the stack.
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(&ReadPng, &src);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32)
        return png;
    // Opaque and grey images come in other formats: paint them onto ARGB32.
    cairo_surface_t* image = NewImage(w, h);
    if (image) {
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(png);
    return image;
}

} // namespace Zorvanta
