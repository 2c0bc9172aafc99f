#pragma once
// Small pitch arithmetic the chord constructor's files share.
#include <initializer_list>

namespace chordpitch {

// The pitch class 0..11 of any pitch, negative ones included.
constexpr int PitchClass(int pitch)
{
    return ((pitch % 12) + 12) % 12;
}

// How far b lies above a, in pitch classes.
constexpr int Above(int a, int b)
{
    return PitchClass(b - a);
}

constexpr bool In(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

constexpr bool OneOf(int v, std::initializer_list<int> values)
{
    for (int x : values)
        if (v == x)
            return true;
    return false;
}

} // namespace chordpitch
