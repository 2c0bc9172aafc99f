#pragma once
// Shared by the knob and preset tests: a small knob table, a knob set that records its
// hooks, and byte-level helpers for building knob-value and preset streams by hand.

#include "base/MXKnobs.h"
#include "base/StreamBuffer.h"

#include "TestStreams.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mxtest {

inline long Text(const char* s)
{
    return reinterpret_cast<long>(s);
}
inline const char* TextOf(long v)
{
    return reinterpret_cast<const char*>(v);
}

// Indexes 9, 10 and 12 (11 unused) plus a text knob and two preset-name knobs; a fresh copy per test, since
// descriptions can be changed through the sets.
inline std::vector<MXKnobType> MakeTable()
{
    return {
        {MXKNOB_NUMBER, MXFourCC("VOLU"), 9, 0, 16, 4, 0, MXKNOB_F_USER | MXKNOB_F_LAYOUT, 0, nullptr, 0},
        {MXKNOB_ENUM, MXFourCC("MODE"), 10, -5, 127, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
        {MXKNOB_NUMBER, MXFourCC("GLOB"), 12, 0, 1000, 500, 0, MXKNOB_F_MASTER, 0, nullptr, 0},
        {MXKNOB_TEXT, MXFourCC("NAME"), 20, 0, 0, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
        {MXKNOB_PRESET, MXFourCC("CHRT"), 21, 0, 0, 0, 0, MXKNOB_F_USER, 0, nullptr, 0},
        {MXKNOB_PRESET, MXFourCC("KBRD"), 22, 0, 0, 0, 0, MXKNOB_F_MASTER, 0, nullptr, 0},
    };
}

class RecordingKnobs : public MXKnobs {
public:
    using MXKnobs::MXKnobs;
    void OnKnobChanging(long index) override { changing.push_back(index); }
    void OnKnobChanged(long index) override { changed.push_back(index); }

    std::vector<long> changing;
    std::vector<long> changed;
};

// Little-endian bytes, as the streams write them on this machine.
class Bytes {
public:
    Bytes& i32(int32_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& i8(int8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& text(const std::string& t)
    {
        i32(static_cast<int32_t>(t.size()));
        s += t;
        return *this;
    }
    std::string s;
};

using kvtest::ByteInput;

} // namespace mxtest
