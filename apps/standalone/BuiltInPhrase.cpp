#include "BuiltInPhrase.h"

#include <algorithm>
#include <cstdint>

namespace standalone {

using Zorvanta::platform::TimedMidi;

namespace {

// The engine's default keyboard: chord keys left of the split (up to key 76), stroke keys
// from key 79, the string keys 84 to 95 among them.
constexpr int kStrokeDown = 79;
constexpr int kStrokeUp = 81;
constexpr int kFirstStringKey = 84;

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
    // chord picked string by string, and a last strum.
    const std::vector<std::vector<int>> chords = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
    std::vector<TimedMidi> out;
    double bar = 0.2;
    for (const auto& chord : chords) {
        for (int key : chord)
            Press(out, key, bar, bar + 4 * kBeat - 0.02, 90);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const double at = bar + 0.05 + eighth * kBeat / 2;
            const bool down = eighth % 2 == 0;
            Press(out, down ? kStrokeDown : kStrokeUp, at, at + kBeat / 2 - 0.03, down ? 104 - 4 * (eighth % 4) : 78);
        }
        bar += 4 * kBeat;
    }
    for (int key : chords[0])
        Press(out, key, bar, bar + 5 * kBeat, 90);
    const int strings[] = {0, 2, 3, 4, 5, 4, 3, 2};
    for (int i = 0; i < 8; ++i) {
        const double at = bar + 0.05 + i * kBeat / 2;
        Press(out, kFirstStringKey + strings[i], at, at + kBeat / 2, 96 - 2 * i);
    }
    Press(out, kStrokeDown, bar + 4 * kBeat + 0.05, bar + 5 * kBeat, 110);
    std::stable_sort(out.begin(), out.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.timeNs < b.timeNs; });
    return out;
}

} // namespace standalone
