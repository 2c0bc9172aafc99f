#pragma once
// The notes a plug-in played (ShippedPlugin.h), taken apart into strokes as a listener hears
// them: the notes of one strum follow each other within a few milliseconds, strokes are
// further apart.
#include "ShippedPlugin.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

namespace kvtest {

struct Stroke {
    std::vector<PlayedNote> notes; // in time order

    std::set<int> PitchClasses() const
    {
        std::set<int> pcs;
        for (const PlayedNote& n : notes)
            pcs.insert(n.pitch % 12);
        return pcs;
    }
    // Low string to high: every note above the one before.
    bool Rises() const
    {
        return notes.size() > 1
            && std::adjacent_find(notes.begin(), notes.end(), [](const PlayedNote& a, const PlayedNote& b) {
                   return b.pitch <= a.pitch;
               }) == notes.end();
    }
    bool Falls() const
    {
        return notes.size() > 1
            && std::adjacent_find(notes.begin(), notes.end(), [](const PlayedNote& a, const PlayedNote& b) {
                   return b.pitch >= a.pitch;
               }) == notes.end();
    }
    double SpreadMs() const
    {
        return notes.empty() ? 0.0 : static_cast<double>(notes.back().frame - notes.front().frame) * 1000.0 / ShippedPlugin::kRate;
    }
    // Every note on a string of its own.
    bool OnDistinctStrings() const
    {
        std::set<int> strings;
        for (const PlayedNote& n : notes)
            if (n.string < 0 || !strings.insert(n.string).second)
                return false;
        return true;
    }
    // The frets the hand stops, highest less lowest (open strings need no finger).
    int FretStretch() const
    {
        int low = 99, high = 0;
        for (const PlayedNote& n : notes)
            if (n.fret > 0) {
                low = std::min(low, n.fret);
                high = std::max(high, n.fret);
            }
        return high >= low ? high - low : 0;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Stroke& s)
{
    for (const PlayedNote& n : s.notes)
        os << ' ' << n.pitch << " (string " << n.string + 1 << " fret " << n.fret << ", " << n.frame << ")";
    return os;
}

// Notes closer than 50 ms to the one before belong to its stroke.
inline std::vector<Stroke> Strokes(const std::vector<PlayedNote>& notes)
{
    std::vector<Stroke> strokes;
    for (const PlayedNote& n : notes) {
        if (strokes.empty() || n.frame - strokes.back().notes.back().frame > ShippedPlugin::Frames(0.05))
            strokes.emplace_back();
        strokes.back().notes.push_back(n);
    }
    return strokes;
}

} // namespace kvtest
