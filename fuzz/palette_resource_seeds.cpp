// Palette resources: the built-in greys changed, new entries added, and an entry whose
// values use the high byte.
#include "FuzzKit.h"
#include "ui/ImageFiles.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("greys.clr", kvtest::PaletteFile(1, {{1, 10, 10, 10}, {2, 20, 20, 20}, {9, 200, 200, 200}}));
    seeds.Add("added.clr", kvtest::PaletteFile(1, {{40, 255, 0, 0}, {41, 0, 255, 0}, {11, 1, 2, 3}}));
    seeds.Add("wide.clr", kvtest::PaletteFile(1, {{3, 0x1FF, 0x2AA, 0x355}}));
    seeds.Add("empty.clr", kvtest::PaletteFile(1, {}));
}
