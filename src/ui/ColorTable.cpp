/*
 * Resolves palette numbers to colours from a map that fills itself on demand. A lookup on an empty
 * map writes the built-in greys, lays the entries of the palette resource over them, and then
 * copies colours to a few numbers that still have none. Parsing is kept apart from storing, so a
 * resource is checked whole before the map changes.
 */
#include "ui/ColorTable.h"

#include "ui/UiResources.h"

#include <string>

namespace Zorvanta {

ColorTable colorTable;

namespace {

constexpr const char* kPaletteResource = "Clr!300";
constexpr std::size_t kMaxPaletteBytes = 4 + 8 * 65535;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

} // namespace

bool ParsePaletteResource(const uint8_t* data, std::size_t size, std::vector<std::pair<int, ColorTable::RGB>>& out)
{
    if (!data || size < 4 || Be16(data) != 1)
        return false;
    const std::size_t count = Be16(data + 2);
    // Bytes beyond the counted entries are accepted: two entries need at least 20 bytes.
    if (size < 4 + 8 * count)
        return false;
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 4 + 8 * i;
        out.emplace_back(Be16(e), ColorTable::RGB {Be16(e + 2), Be16(e + 4), Be16(e + 6)});
    }
    return true;
}

bool ColorTable::load_palette(const uint8_t* data, std::size_t size)
{
    std::vector<std::pair<int, RGB>> entries;
    if (!ParsePaletteResource(data, size, entries))
        return false;
    // A number listed twice ends with its later entry.
    for (const auto& [index, rgb] : entries)
        mTable[index] = rgb;
    return true;
}

Color ColorTable::get_color(int index)
{
    if (mTable.empty()) {
        fill_with_default_colors();
        std::string bytes;
        if (UiResources::ReadFile(kPaletteResource, bytes, kMaxPaletteBytes))
            load_palette(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // These run after the resource so that the copies follow its overrides: without a resource
        // 11 takes 68 from entry 3, and with one that changes 3 alone it takes the new value.
        set_color_if_not_found(11, 3);
        set_color_if_not_found(12, 4);
        set_color_if_not_found(13, 7);
        set_color_if_not_found(14, 9);
    }
    auto it = mTable.find(index);
    if (it == mTable.end())
        it = mTable.find(0);
    // Reached when set_color filled the table before the first lookup and left out 0; the result
    // is black.
    if (it == mTable.end())
        return Color();
    const RGB& c = it->second;
    return Color(static_cast<unsigned char>(c.red & 0xFF), static_cast<unsigned char>(c.green & 0xFF),
        static_cast<unsigned char>(c.blue & 0xFF));
}

void ColorTable::set_color(int index, const Color& c)
{
    set_color(index, RGB {uint16_t(c.R()), uint16_t(c.G()), uint16_t(c.B())});
}

void ColorTable::fill_with_default_colors()
{
    struct Grey {
        int index;
        uint16_t value;
    };
    static const Grey kDefaults[] = {{0, 255}, {1, 153}, {2, 89}, {3, 68}, {4, 52}, {5, 153}, {6, 89}, {7, 102},
        {8, 255}, {9, 38}, {10, 242}, {14, 26}, {17, 242}, {20, 0}, {21, 82}, {22, 153}, {23, 123}, {24, 68},
        {25, 242}, {26, 187}, {27, 119}, {28, 153}, {29, 89}, {30, 52}};
    for (const Grey& g : kDefaults)
        mTable[g.index] = RGB {g.value, g.value, g.value};
}

void ColorTable::set_color_if_not_found(int index, int from)
{
    if (has_color(index))
        return;
    auto it = mTable.find(from);
    if (it != mTable.end())
        mTable[index] = it->second;
}

} // namespace Zorvanta
