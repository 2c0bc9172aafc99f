// Inputs that play: the default keyboard with notes through every zone, controllers and
// the engine's own statuses; the solo, direct and multizone modes.
#include "FuzzKit.h"

#include <initializer_list>
#include <string>

namespace {

void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void Put(std::string& s, std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes)
        s += static_cast<char>(b);
}

// Knob values in the target's order, as offsets from each knob's minimum (0 keeps the
// minimum); the remaining knobs at their minimum.
std::string Knobs(std::initializer_list<unsigned> offsets)
{
    std::string s;
    size_t n = 0;
    for (unsigned v : offsets) {
        Put16(s, v);
        ++n;
    }
    for (; n < 52; ++n)
        Put16(s, 0);
    return s;
}

std::string Playing()
{
    std::string s;
    for (unsigned key = 20; key < 120; key += 7) {
        Put(s, {0x90, key, 100, 0});
        Put(s, {0x00, 5, 0, 2}); // a timer step, 5 ms on
        Put(s, {0x80, key, 0, 0});
    }
    for (unsigned cc : {1u, 7u, 11u, 64u, 121u, 123u})
        Put(s, {0xB0, cc, 127, 0});
    Put(s, {0xE0, 0, 64, 0});
    Put(s, {0x32, 60, 90, 1}); // a string note
    Put(s, {0x51, 60, 90, 1}); // a later note
    Put(s, {0x10, 23, 90, 1}); // a raw percussion key
    Put(s, {0xF4, 2, 0, 1}); // a chord by number
    for (unsigned v = 0; v < 8; ++v) {
        Put(s, {90 + v, 80 - v * 3, 100, 4 | v << 3}); // notes on voices -3..4
        Put(s, {10 + v, 60, 90, 6}); // the voice sent again
    }
    Put(s, {0x00, 5, 0, 2});
    for (unsigned v = 0; v < 8; ++v)
        Put(s, {90 + v, 0, 0, 5}); // and released
    Put(s, {3, 40, 30, 7}); // fretboard conversions
    return s;
}

// Chords held in the chord zone and struck: strums up and down, two keys at once, a
// chord change, releases, with timer steps a few milliseconds apart.
std::string Strumming()
{
    std::string s;
    const unsigned chords[2][3] = {{60, 64, 67}, {57, 60, 64}};
    for (const auto& chord : chords) {
        for (unsigned key : chord)
            Put(s, {0x90, key, 90, 0});
        for (unsigned stroke : {80u, 83u, 81u}) {
            Put(s, {0x90, stroke, 100, 0});
            for (int step = 0; step < 8; ++step)
                Put(s, {0x00, 4, 0, 2});
            Put(s, {0x80, stroke, 0, 0});
        }
        for (unsigned key : chord)
            Put(s, {0x80, key, 0, 0});
    }
    return s;
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    // Play mode 0, keyboard 12..108 and the rest at ordinary values (offsets from minimums).
    seeds.Add("chords", Knobs({0, 127, 12, 108, 96, 0, 0, 1, 1, 0}) + Playing());
    seeds.Add("strums", Knobs({0, 127, 12, 108, 96, 2, 0, 1, 1, 0}) + Strumming());
    seeds.Add("solo", Knobs({1, 139, 12, 108, 96, 0, 1, 1, 1, 1, 2}) + Playing());
    seeds.Add("direct", Knobs({6, 127, 24, 96, 96}) + Playing());
    seeds.Add(
        "multizone", Knobs({3, 127, 12, 108, 96, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}) + Playing());
    // Echoes, dubbing, humanising, the optional bass, the solo layer and the noises on.
    seeds.Add("output",
        Knobs({0, 127, 12, 108, 96, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 140, 1, 1, 1, 1, 1, 1, 1, 130, 2, 20, 100})
            + Playing());
}
