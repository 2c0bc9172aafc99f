#pragma once
// The seven multizone layouts of the fretboard. A sampler bank can hold the samples of
// every string apart: the engine reaches a string's samples by sending its notes shifted
// into a key zone of that string's own, so sampler keys run 0..255. A layout gives each
// string (zone 0 the highest) its open pitch, its lowest and highest pitch and its key
// offset; layout 0 is no multizone, and the tables are indexed by layout - 1.
//
// gMultiZoneRev maps every sampler key of a layout back to the string, fret and pitch it
// plays (string and pitch -1 where no zone covers the key). All of it is constant, built
// at compile time, and read from any thread [any].
#include <array>
#include <cstdint>

namespace guitar {

inline constexpr int kLayouts = 7;
inline constexpr int kMaxZones = 9;
inline constexpr int kSamplerKeys = 256;

struct ZoneT {
    int16_t low; // lowest pitch
    int16_t high; // highest pitch
    int16_t offset; // sampler key = pitch + offset
};

struct ZoneKeyT {
    int16_t string; // -1 no zone
    int16_t fret;
    int16_t pitch; // -1 no zone
};

} // namespace guitar

// Strings per layout.
extern const std::array<int, guitar::kLayouts> gStr;
// Per layout and zone: lowest pitch, highest pitch, key offset.
extern const std::array<std::array<guitar::ZoneT, guitar::kMaxZones>, guitar::kLayouts> gMultiZones;
// Per layout: the open pitch of each string, then one value past the last string.
extern const std::array<std::array<int32_t, guitar::kMaxZones + 1>, guitar::kLayouts> gStringStart;
// Per layout and sampler key: string, fret and pitch.
extern const std::array<std::array<guitar::ZoneKeyT, guitar::kSamplerKeys>, guitar::kLayouts> gMultiZoneRev;
