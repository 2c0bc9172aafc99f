#include "BuiltInPhrase.h"

#include <algorithm>
#include <cstdint>

namespace standalone {

using Zorvanta::platform::TimedMidi;

namespace {

// The engine's default keyboard: chord keys left of the split (up to key 76), stroke keys
// from key 79. A stroke on keys above the last stroke's is an up stroke, below it a down
// stroke, so the hand alternates between two keys as it does between the strings.
constexpr int kStrokeDown = 79;
constexpr int kStrokeUp = 81;
// The white keys 84 to 95 among the stroke keys pick the held chord's strings, the
// highest string from key 95 down (95, 93, 91, 89, 88, 86); key 84 picks the chord's bass.
constexpr int kBassKey = 84;
constexpr int kStringKeys[] = {89, 91, 93, 95}; // the fourth string up to the first

constexpr double kBeat = 60.0 / 96.0;

void Add(std::vector<TimedMidi>& out, double seconds, int status, int data1, int data2)
{
    TimedMidi m;
    m.timeNs = static_cast<uint64_t>(seconds * 1e9);
    m.message = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)};
    out.push_back(m);
}

void Press(std::vector<TimedMidi>& out, int key, double on, double off, int velocity)
{
    Add(out, on, 0x90, key, velocity);
    Add(out, off, 0x80, key, 0);
}

} // namespace

std::vector<TimedMidi> BuiltInPhrase()
{
    // C, Am, F and G, a bar each at 96 beats per minute: the chord held by the left hand,
    // the right hand strumming eighth notes, down on the beat and up between; then the C
    // chord picked string by string, and a last strum that rings. The chords are held where the engine
    // voices them as a guitarist fingers them, on five strings: C as x32013 from C4, A minor
    // as x07558, F as x87568 (the C shape at the fifth fret), G as 32003x from G3.
    const std::vector<std::vector<int>> chords = {{60, 64, 67}, {60, 64, 69, 72}, {65, 69, 72}, {55, 59, 62}};
    std::vector<TimedMidi> out;
    double bar = 0.2;
    for (const auto& chord : chords) {
        for (int key : chord)
            Press(out, key, bar, bar + 4 * kBeat - 0.02, 90);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double at = bar + 0.05 + eighth * kBeat / 2;
            const bool down = eighth % 2 == 0;
            Press(out, down ? kStrokeDown : kStrokeUp, at, at + kBeat / 2 - 0.03, down ? 104 - 4 * (eighth % 4) : 86);
        }
        bar += 4 * kBeat;
    }
    // The last chord is held for two bars: the picking, then a strum left to ring.
    for (int key : chords[0])
        Press(out, key, bar, bar + 8 * kBeat, 90);
    // An arpeggio: the bass, then up through the strings and back down.
    const int picked[] = {kBassKey, kStringKeys[0], kStringKeys[1], kStringKeys[2], kStringKeys[3], kStringKeys[2],
        kStringKeys[1], kStringKeys[0]};
    for (int i = 0; i < 8; ++i) {
        const double at = bar + 0.05 + i * kBeat / 2;
        Press(out, picked[i], at, at + kBeat / 2, 96 - 2 * i);
    }
    Press(out, kStrokeDown, bar + 4 * kBeat + 0.05, bar + 4.5 * kBeat, 110);
    std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.timeNs < b.timeNs; });
    return out;
}

} // namespace standalone
