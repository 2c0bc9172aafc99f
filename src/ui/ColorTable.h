#pragma once
// The numbered palette the widgets take their colours from: built-in greys, overridden
// and extended by an optional palette resource, the file "Clr!300" of the toolkit's
// resources (see ui/UiResources.h). Its layout, all big-endian 16-bit values: version
// (the entries apply only when it is 1), entry count, then per entry the palette index,
// red, green and blue, of which the low eight bits count.
//
// The table is filled on the first get_color that finds it empty, and never again: a
// set_color before the first get_color keeps the defaults and the resource unread.
//
// Thread roles: UI thread only.

#include "ui/Color.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Zorvanta {

class ColorTable {
public:
    struct RGB {
        uint16_t red, green, blue;
    };

    bool has_color(int index) const { return mTable.count(index) != 0; }
    // The colour of index; an index without an entry gets the colour of index 0.
    Color get_color(int index);
    void set_color(int index, RGB rgb) { mTable[index] = rgb; }
    void set_color(int index, const Color& c);
    void fill_with_default_colors();
    // Copies the entry of from to index when index has none.
    void set_color_if_not_found(int index, int from);
    // Applies a palette resource; false (and nothing changed) when it is damaged or of
    // another version.
    bool load_palette(const uint8_t* data, std::size_t size);
    // Forgets every entry, so that the next get_color fills the table again.
    void clear() { mTable.clear(); }

private:
    std::map<int, RGB> mTable;
};

// The entries of a palette resource, in file order; false when it is damaged or not of
// version 1.
bool ParsePaletteResource(const uint8_t* data, std::size_t size, std::vector<std::pair<int, ColorTable::RGB>>& out);

extern ColorTable colorTable;

} // namespace Zorvanta
