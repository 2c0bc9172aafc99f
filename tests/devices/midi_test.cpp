/*
 * Follows MIDI from raw bytes to the frame at which an engine would hear it. The parser turns
 * packets into three-byte messages, the ring carries them stamped with a time from a writer to a
 * reader, and the receiver test joins both and drains the result piece by piece. The last test
 * runs the ring's writer and reader on two threads, with clear requests mixed in.
 */
#include "DeviceKit.h"

#include "devices/MidiEventRing.h"
#include "devices/MidiParser.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta::platform;

namespace {

using Packet = std::vector<uint8_t>;
using Bytes = std::vector<uint8_t>; // status, data1, data2 of each message, in order

// One parser reads all the packets in turn, so running status can carry from one to the next.
// Messages with a single data byte show 0 as data2, which is why {0xC3, 5} is expected as 0xC3, 5,
// 0.
Bytes Parse(const std::vector<Packet>& packets)
{
    MidiByteParser parser;
    Bytes out;
    for (const Packet& p : packets)
        parser.ParsePacket(p.data(), p.size(), [&](const MidiMessage& m) {
            out.insert(out.end(), {m.status, m.data1, m.data2});
        });
    return out;
}

TEST(MidiByteParser, ParsesRunningStatusAndKeepsRealTimeAndSystemBytesOutOfIt)
{
    const struct {
        std::string name;
        std::vector<Packet> packets;
        Bytes want;
    } cases[] = {
        {"a status once, then two note-ons", {{0x90, 60, 100, 64, 90}}, {0x90, 60, 100, 0x90, 64, 90}},
        {"running status carries to the next packet", {{0x90, 60, 100}, {62, 80}}, {0x90, 60, 100, 0x90, 62, 80}},
        {"a clock byte between the data bytes is skipped alone", {{0x90, 60, 0xF8, 100, 0xF8, 62, 0xFE, 80}},
            {0x90, 60, 100, 0x90, 62, 80}},
        {"a packet of active sensing is dropped alone and later packets play",
            {{0xFE}, {0x90, 60, 100}, {0xFE, 0x80, 60, 0}}, {0x90, 60, 100, 0x80, 60, 0}},
        {"program change and channel pressure take one data byte", {{0xC3, 5, 7, 0xD0, 99}},
            {0xC3, 5, 0, 0xC3, 7, 0, 0xD0, 99, 0}},
        {"system exclusive clears the running status and its body is skipped",
            {{0x90, 60, 100, 0xF0, 0x7E, 0x01}, {0x02, 0xF7, 61, 62}, {0xB0, 7, 100}}, {0x90, 60, 100, 0xB0, 7, 100}},
        {"a song position and its data bytes are skipped", {{0xF2, 0x10, 0x20, 0xE0, 0, 64}}, {0xE0, 0, 64}},
        {"data bytes without a status are skipped", {{60, 100, 0xB1, 64, 127}}, {0xB1, 64, 127}},
        {"a message cut off at the packet's end is not queued", {{0x90, 60}, {0x80, 60, 0}}, {0x80, 60, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.packets), c.want) << c.name;
}

TEST(MidiByteParser, ResetForgetsTheRunningStatus)
{
    MidiByteParser parser;
    const Packet on {0x90, 60, 100};
    int count = 0;
    parser.ParsePacket(on.data(), on.size(), [&](const MidiMessage&) { ++count; });
    EXPECT_EQ(parser.RunningStatus(), 0x90);
    parser.Reset();
    const Packet data {61, 100};
    // With the status forgotten, 61 and 100 are data bytes without an owner, so the count stays at
    // 1.
    parser.ParsePacket(data.data(), data.size(), [&](const MidiMessage&) { ++count; });
    EXPECT_EQ(count, 1);
}

// The number is stored as the time and its low seven bits again in data1, so a reader can tell a
// torn event from a whole one: 200 gives time 200 and data1 72.
MidiEvent Numbered(uint32_t n)
{
    MidiEvent e;
    e.time = n;
    e.status = 0x90;
    e.data1 = static_cast<uint8_t>(n & 0x7F);
    return e;
}

TEST(MidiEventRing, AFullRingDropsTheNewestMessagesAndCountsThem)
{
    MidiEventRing ring;
    // The ring takes all kSize events, and the three pushed after that are refused. The reader
    // must then find 0 to kSize - 1 without a gap.
    for (uint32_t i = 0; i < MidiEventRing::kSize + 3; ++i)
        ring.Push(Numbered(i));
    EXPECT_EQ(ring.Dropped(), 3u);
    uint32_t expected = 0;
    while (const MidiEvent* e = ring.Front()) {
        EXPECT_EQ(e->time, expected++);
        ring.Pop();
    }
    EXPECT_EQ(expected, MidiEventRing::kSize);
    EXPECT_TRUE(ring.Push(Numbered(1000)));
}

TEST(MidiEventRing, TheReaderEmptiesWhatWasWrittenBeforeAClearRequest)
{
    MidiEventRing ring;
    ring.Push(Numbered(1));
    ring.Push(Numbered(2));
    // The request covers only what was pushed before it: 1 and 2 go, 3 stays.
    ring.RequestClear();
    ring.Push(Numbered(3));
    // Nothing is dropped until the reader looks.
    ASSERT_NE(ring.Front(), nullptr);
    EXPECT_EQ(ring.Front()->time, 3u);
    ring.Pop();
    EXPECT_EQ(ring.Front(), nullptr);
    ring.Push(Numbered(4));
    // Clear, called from the reader's side, also takes what was pushed after the last request.
    ring.Clear();
    EXPECT_EQ(ring.Front(), nullptr);
}

TEST(MidiReceiver, StampsEachMessageOfAPacketAndDropsWhatComesWhileTheEngineIsStopped)
{
    std::atomic<bool> running {false};
    devkit::RingInput input(&running);
    // The flag is still false here, so note 60 must never reach the sink.
    input.Send({0x90, 60, 100}, 10);
    running = true;
    input.Send({0x90, 61, 100, 62, 100}, 500);
    // Beyond both pieces of the first block, which ends at 2000 ns, so this one has to wait in the
    // ring.
    input.Send({0x80, 61, 0}, 2500);

    struct Sink : MidiSink {
        void OnMidi(const MidiMessage& m, int delta) override { got.push_back({m.data1, delta}); }
        std::vector<std::pair<int, int>> got;
    } sink;
    // A piece of 100 frames from 0 to 1000 ns, then the next one.
    input.Drain({}, PieceOfBlock(0, 2000, 200, 0, 100), sink);
    // A frame lasts 2000 / 200 = 10 ns, so 500 ns is frame 50. Both notes came in one packet and
    // share its time.
    EXPECT_EQ(sink.got, (std::vector<std::pair<int, int>> {{61, 50}, {62, 50}}));
    input.Drain({}, PieceOfBlock(0, 2000, 200, 100, 100), sink);
    EXPECT_EQ(sink.got.size(), 2u);
    // The second block starts at 2000 ns, which puts the waiting note-off at (2500 - 2000) / 10 =
    // 50.
    input.Drain({}, PieceOfBlock(2000, 2000, 200, 0, 100), sink);
    EXPECT_EQ(sink.got.back(), (std::pair<int, int> {61, 50}));
}

// One writer, one reader, with clear requests between: what arrives is whole and in
// order, and the last message (written after every request) arrives.
TEST(MidiEventRingThreads, MessagesArriveWholeAndInOrderWhileClearsAreRequested)
{
    MidiEventRing ring;
    constexpr uint32_t kMessages = 200000;
    std::atomic<bool> done {false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < kMessages; ++i) {
            // A full ring refuses the event, so the writer tries again until the reader has made
            // room. Gaps in what arrives can then come only from the clear requests.
            while (!ring.Push(Numbered(i)))
                std::this_thread::yield();
            // The last request follows message 195000. The second condition keeps a request from
            // following the last message even if kMessages is changed, since the check on last
            // relies on its arrival.
            if (i % 5000 == 0 && i + 1 < kMessages)
                ring.RequestClear();
        }
        done = true;
    });
    uint64_t last = 0;
    uint32_t received = 0;
    bool ordered = true, whole = true;
    for (;;) {
        // The flag is read before the ring is emptied. Once it is true every push has happened, so
        // this last pass finds them all; read afterwards, it could miss events pushed between the
        // two steps.
        const bool finished = done.load();
        while (const MidiEvent* e = ring.Front()) {
            // Later rather than next in number, because a clear skips events. The first one
            // received has nothing to be compared with.
            ordered = ordered && (received == 0 || e->time > last);
            whole = whole && e->data1 == (e->time & 0x7F) && e->status == 0x90;
            last = e->time;
            ++received;
            ring.Pop();
        }
        if (finished)
            break;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(whole);
    EXPECT_EQ(last, kMessages - 1);
}

} // namespace
