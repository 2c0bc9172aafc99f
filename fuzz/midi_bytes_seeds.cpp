// Packets as MIDI sources send them, in the framing midi_bytes_fuzz reads: a length byte, a
// 16-bit arrival step, the packet, then the frames of the block that drains it.
#include "FuzzKit.h"

#include <initializer_list>
#include <string>

namespace {

std::string Packet(std::initializer_list<int> bytes, int step = 1000, int frames = 64)
{
    std::string s;
    s.push_back(static_cast<char>(bytes.size()));
    s.push_back(static_cast<char>(step & 0xFF));
    s.push_back(static_cast<char>(step >> 8));
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    s.push_back(static_cast<char>(frames));
    return s;
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("running_status", Packet({0x90, 60, 100, 64, 90}) + Packet({67, 80}) + Packet({0x80, 60, 0, 64, 0}));
    seeds.Add("real_time_inside", Packet({0x90, 60, 0xF8, 100, 0xFE, 62, 0xF8, 90}) + Packet({0xFE}) + Packet({0xFA, 0xFC}));
    seeds.Add("system_messages", Packet({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) + Packet({0xF2, 0x10, 0x20, 0xF3, 5, 0xB0, 64, 127}));
    seeds.Add("one_data_byte", Packet({0xC0, 25, 0xD0, 90, 91}) + Packet({0xE0, 0, 64}, 60000, 255));
}
