#pragma once
// Image and palette files made byte by byte, for the bitmap and palette tests and the
// seeds of their fuzz targets.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace kvtest {

inline void AppendLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// An uncompressed BMP of w × h with bits per pixel: pixel(x, y) gives 0xAARRGGBB, or a
// palette index for 8 bits, whose palette (of `colours` entries, 256 when 0) is the greys
// i × 0x010101. Rows are stored bottom-up unless topDown.
template <class Pixel>
std::string BmpFile(int w, int h, int bits, Pixel pixel, bool topDown = false, int colours = 0)
{
    const int rowBytes = (w * bits / 8 + 3) & ~3;
    const int paletteBytes = bits == 8 ? 4 * (colours ? colours : 256) : 0;
    std::string s = "BM";
    AppendLe(s, uint32_t(54 + paletteBytes + rowBytes * h), 4);
    AppendLe(s, 0, 4);
    AppendLe(s, uint32_t(54 + paletteBytes), 4);
    AppendLe(s, 40, 4);
    AppendLe(s, uint32_t(w), 4);
    AppendLe(s, uint32_t(topDown ? -h : h), 4);
    AppendLe(s, 1, 2);
    AppendLe(s, uint32_t(bits), 2);
    AppendLe(s, 0, 4);
    AppendLe(s, uint32_t(rowBytes * h), 4);
    AppendLe(s, 2835, 4);
    AppendLe(s, 2835, 4);
    AppendLe(s, uint32_t(colours), 4);
    AppendLe(s, 0, 4);
    for (int i = 0; i < paletteBytes / 4; ++i)
        AppendLe(s, uint32_t(i) * 0x010101, 4);
    for (int row = 0; row < h; ++row) {
        const int y = topDown ? row : h - 1 - row;
        std::string line;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            if (bits == 8)
                line += char(p);
            else
                AppendLe(line, p, bits / 8);
        }
        line.resize(size_t(rowBytes), '\0');
        s += line;
    }
    return s;
}

// A palette resource ("Clr!300"): big-endian version, count (the real one unless
// claimed is given) and entries of index, red, green and blue.
inline std::string PaletteFile(int version, std::initializer_list<std::array<int, 4>> entries, int claimed = -1)
{
    std::string s;
    auto be = [&](int v) {
        s += char((v >> 8) & 0xFF);
        s += char(v & 0xFF);
    };
    be(version);
    be(claimed < 0 ? int(entries.size()) : claimed);
    for (const auto& e : entries) {
        for (int v : e)
            be(v);
    }
    return s;
}

} // namespace kvtest
