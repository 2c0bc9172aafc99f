#include "guitar/InputRouting.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr InputRoute Main {InputRoute::kEngine, 0};
constexpr InputRoute All {InputRoute::kAllActive, 0};
constexpr InputRoute Drop {InputRoute::kDrop, 0};
constexpr InputRoute Chord {InputRoute::kChord, 0};
constexpr InputRoute Engine(int n)
{
    return {InputRoute::kEngine, n};
}

MXMidiPkt Pkt(int status, int d1 = 60, int d2 = 100)
{
    return MXMidiPkt(static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2));
}

// Channel messages of every kind on every channel: outside MIDI-guitar mode all reach the
// main engine; in it channels 1 to 6 reach their string's engine and 7 to 16 the main one.
TEST(InputRouting, ChannelMessagesReachTheirStringsEngineOnlyInMidiGuitarMode)
{
    for (int kind : {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0})
        for (int channel = 0; channel < 16; ++channel) {
            const MXMidiPkt pkt = Pkt(kind | channel, kind == 0xB0 ? 7 : 60);
            EXPECT_EQ(RouteInputPacket(pkt, false), Main) << std::hex << kind << " channel " << channel + 1;
            EXPECT_EQ(RouteInputPacket(pkt, true), channel < 6 ? Engine(channel + 1) : Main)
                << std::hex << kind << " channel " << channel + 1;
        }
}

// The string converters of a MIDI guitar end their notes per channel, so in MIDI-guitar
// mode the resets of channels 2 to 6 must reach their engines (else their notes hang).
TEST(InputRouting, ChannelResetsReachAllActiveEnginesFromChannelOneAndTheStringEngineFromItsOwn)
{
    for (int controller : {120, 121, 123})
        for (int channel = 0; channel < 16; ++channel) {
            const MXMidiPkt pkt = Pkt(0xB0 | channel, controller, 0);
            EXPECT_EQ(RouteInputPacket(pkt, false), channel == 0 ? All : Drop)
                << "CC " << controller << " channel " << channel + 1;
            const InputRoute inMode = channel == 0 ? All : channel < 6 ? Engine(channel + 1) : Drop;
            EXPECT_EQ(RouteInputPacket(pkt, true), inMode)
                << "CC " << controller << " channel " << channel + 1;
        }
}

TEST(InputRouting, ChordsSystemMessagesAndPrivatePacketsIgnoreTheMode)
{
    struct Case {
        MXMidiPkt pkt;
        InputRoute route;
    };
    const Case cases[] = {
        {Pkt(0x60, 0, 0), Chord}, // the empty chord
        {Pkt(0x62, 0x6C, 0x16), Chord},
        {Pkt(0x7F, 0xFF, 0xFF), Chord}, // a fret chord
        {Pkt(0xF8, 0, 0), Main}, // clock
        {Pkt(0xFF, 0, 0), Main},
        {Pkt(0x10, 130, 100), Main}, // stroke key
        {Pkt(0x33, 64, 90), Main}, // solo note on string channel 3
        {Pkt(0x55, 2, 5), Main}, // fretboard audition
        {Pkt(0x00, 0, 0), Main},
    };
    for (const Case& c : cases)
        for (bool mode : {false, true})
            EXPECT_EQ(RouteInputPacket(c.pkt, mode), c.route)
                << std::hex << int(c.pkt.mStatus) << " mode " << mode;
}

} // namespace
