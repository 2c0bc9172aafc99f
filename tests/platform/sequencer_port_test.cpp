// The virtual MIDI port on the ALSA sequencer and the packet lists sent to it. The port
// cases need /dev/snd/seq and skip without it.
#include "SeqListener.h"

#include "platform/sequencer/MidiPacketList.h"
#include "platform/sequencer/MidiPortProbe.h"
#include "platform/sequencer/PacketRing.h"
#include "platform/sequencer/SequencerPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

using namespace Zorvanta::platform;

// An empty list takes 4 bytes. Two packets of three bytes bring it to 30, so each takes 13: its
// three bytes and 10 of its own overhead, with no padding between packets.
TEST(MidiPacketList, PacketsFollowEachOtherSoTwoOfThreeBytesTakeThirtyBytes)
{
    unsigned char buffer[64];
    MidiPacketListBuilder builder(buffer, sizeof buffer);
    EXPECT_EQ(MidiPacketListLength(builder.list()), 4u);
    const uint8_t on[3] = {0x90, 60, 100};
    const uint8_t off[3] = {0x80, 60, 0};
    ASSERT_TRUE(builder.Add(7, on, 3));
    ASSERT_TRUE(builder.Add(9, off, 3));
    EXPECT_EQ(MidiPacketCount(builder.list()), 2u);
    EXPECT_EQ(MidiPacketListLength(builder.list()), 30u);

    MidiPacketReader reader(builder.list());
    MidiPacketView packet;
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(packet.time, 7u);
    EXPECT_EQ(std::vector<uint8_t>(packet.bytes, packet.bytes + packet.length), std::vector<uint8_t>(on, on + 3));
    ASSERT_TRUE(reader.Next(packet));
    EXPECT_EQ(packet.time, 9u);
    EXPECT_EQ(packet.bytes[0], 0x80);
    EXPECT_FALSE(reader.Next(packet));

    // 30 of 64 bytes used: a packet of 25 does not fit, and the list stays as it was.
    const uint8_t big[25] = {0xF0};
    // With its 10 bytes of overhead this packet needs 35, and 30 + 35 = 65 is one more than the
    // buffer holds. A refused Add must leave the earlier packets readable.
    EXPECT_FALSE(builder.Add(1, big, sizeof big));
    EXPECT_EQ(MidiPacketListLength(builder.list()), 30u);
    // Three bytes cannot hold even the 4 of an empty list, so the builder has no list to give and
    // returns null.
    EXPECT_FALSE(MidiPacketListBuilder(buffer, 3).list());
}

// Several threads push while this one pops. A push may be refused, so the test does not expect
// every packet: it checks that what was accepted comes out once, whole, and in its writer's order.
TEST(SequencerPortThreads, ManyWritersShareTheSendRingAndEachOnesOrderIsKept)
{
    auto ring = std::make_unique<PacketRing>();
    constexpr int kWriters = 4;
    constexpr int kEach = 2000;
    std::atomic<int> accepted {0};
    std::atomic<bool> writing {true};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                // A packet carries its writer and its number, low byte first: 1999 goes out as
                // 0xCF, 0x07 and is read back as 0xCF | 7 << 8 = 1999.
                const uint8_t packet[3] = {static_cast<uint8_t>(w), static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8)};
                // A refused packet is not tried again, which leaves gaps in a writer's numbers.
                // That is why the reader asks for a rising number and not for the next one.
                if (ring->Push(packet, 3))
                    ++accepted;
            }
        });
    }
    // Joining on a thread of its own leaves this one free to empty the ring while the writers
    // still run.
    std::thread closer([&] {
        for (auto& t : writers)
            t.join();
        writing = false;
    });
    int last[kWriters] = {-1, -1, -1, -1};
    int taken = 0;
    bool ordered = true;
    uint8_t bytes[seqconfig::kPacketBytes];
    for (;;) {
        // The flag must be read before the ring is emptied. If it is already false, the writers
        // have ended and the drain below takes all that is left. Read after the drain, it could
        // hide packets pushed between the last empty Pop and the end of the writers.
        const bool more = writing.load();
        size_t n;
        while ((n = ring->Pop(bytes)) > 0) {
            const int w = bytes[0];
            const int i = bytes[1] | bytes[2] << 8;
            // The check of w comes before last[w], so a damaged packet fails the test and does not
            // index past the array.
            ordered = ordered && n == 3 && w < kWriters && i > last[w];
            if (w < kWriters)
                last[w] = i;
            ++taken;
        }
        if (!more)
            break;
    }
    closer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(taken, accepted.load());
    EXPECT_GT(accepted.load(), 0);
    // Pop returns 0 for an empty ring, so a packet of no bytes could not be told from that and is
    // refused.
    EXPECT_FALSE(ring->Push(bytes, 0));
}

TEST(SequencerPort, AFailedOpenGivesTheErrorNumberAndAClosedPortSendsNothing)
{
    SequencerPort port;
    // Without the device the usual sequencer fails; with it, a name ALSA does not know.
    const int result = kvtest::HaveSequencer() ? port.Open("Kavelin", "Kavelin Joystick", "kavelin-no-such-sequencer")
                                               : port.Open("Kavelin", "Kavelin Joystick");
    EXPECT_NE(result, 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Client(), -1);
    const uint8_t note[3] = {0x90, 60, 100};
    EXPECT_FALSE(port.Send(note, 3));
    // Close must also be accepted on a port that never opened.
    port.Close();
}

TEST(SequencerPortThreads, ASubscriberReceivesWhatThePortSendsInOrder)
{
    if (!kvtest::HaveSequencer())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    SequencerPort port;
    ASSERT_EQ(port.Open("Kavelin", "Kavelin Joystick"), 0);
    // A second Open is refused with EBUSY and must leave the first one working, as the rest of the
    // test uses that port.
    EXPECT_EQ(port.Open("Kavelin", "Kavelin Joystick"), EBUSY);
    kvtest::SeqListener listener;
    ASSERT_TRUE(listener.ok());
    int client = -1, number = -1;
    ASSERT_TRUE(listener.Find("Kavelin", "Kavelin Joystick", client, number));
    EXPECT_EQ(client, port.Client());
    EXPECT_EQ(number, port.Port());
    // The subscription has to exist before the first Send, because the sequencer delivers an event
    // only to those subscribed at that moment.
    ASSERT_TRUE(listener.Subscribe(client, number));

    const uint8_t on[3] = {0x90, 127, 64};
    const uint8_t bend[3] = {0xE0, 0, 80};
    const uint8_t off[3] = {0x80, 127, 64};
    // Two writers at once; each one's order is kept.
    std::thread other([&] { EXPECT_TRUE(port.Send(bend, 3)); });
    // The join puts the bend ahead of both notes, so the nine bytes read below have one possible
    // order.
    other.join();
    EXPECT_TRUE(port.Send(on, 3));
    EXPECT_TRUE(port.Send(off, 3));
    EXPECT_TRUE(port.Flush(2000));
    EXPECT_EQ(listener.Read(9), (std::vector<uint8_t> {0xE0, 0, 80, 0x90, 127, 64, 0x80, 127, 64}));
    // One byte more than a packet may have, so Send must refuse it whole.
    const uint8_t tooLong[seqconfig::kPacketBytes + 1] = {0xF0};
    EXPECT_FALSE(port.Send(tooLong, sizeof tooLong));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(MidiPortProbe, OpenErrorsNameTheirCause)
{
    struct Case {
        int error;
        MidiPortState state;
    };
    // A missing device node or driver counts as a missing sequencer and a refused permission as a
    // denied one. EBUSY shows that the sequencer is there, so only the port is reported missing.
    for (const Case& c : {Case {ENOENT, MidiPortState::SequencerMissing}, Case {ENODEV, MidiPortState::SequencerMissing},
             Case {EACCES, MidiPortState::SequencerDenied}, Case {EPERM, MidiPortState::SequencerDenied},
             Case {EBUSY, MidiPortState::PortMissing}})
        EXPECT_EQ(SequencerPortProbe::FromOpenError(c.error), c.state) << c.error;
    // The second argument replaces the device path, so this result does not depend on the machine.
    EXPECT_EQ(SequencerPortProbe("Kavelin Joystick", "/nonexistent/seq").Probe(), MidiPortState::SequencerMissing);
}

TEST(MidiPortProbe, FindsThePortOnlyWhileOurSequencerPortHasItOpen)
{
    if (!kvtest::HaveSequencer())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";
    SequencerPortProbe probe;
    EXPECT_EQ(probe.Probe(), MidiPortState::PortMissing);
    {
        // Nothing closes this port by hand: the last probe relies on the end of the scope to
        // remove it.
        SequencerPort port;
        ASSERT_EQ(port.Open("Kavelin", "Kavelin Joystick"), 0);
        EXPECT_EQ(probe.Probe(), MidiPortState::PortPresent);
        EXPECT_EQ(SequencerPortProbe("Kavelin Other").Probe(), MidiPortState::PortMissing);
    }
    EXPECT_EQ(probe.Probe(), MidiPortState::PortMissing);
}
