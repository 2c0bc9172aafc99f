/*
 * Follows MIDI packets to their two destinations, the sampler and the host's MIDI output. Packets
 * come in either through OnOutput, with the clock set by hand, or through PutToRTBuf, which holds
 * them until BeginRun. Output parameter 1 decides where they go, 1 for sound, 2 for MIDI only and
 * 3 for both, and parameter 2 is the MIDI channel. The sampler and output fakes record what
 * reached them and at which frame.
 */
#include "SoftSynthKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using kvtest::FakeHost;
using kvtest::RecordingMidiOut;
using kvtest::SynthRig;

namespace {

// One object connected to a host with a MIDI output.
struct ConnectedRig {
    ConnectedRig()
    {
        host.midiOut = &out;
        rig.synth->Connect(&host);
        rig.synth->SetBlockSize(1024);
    }
    // host and out are declared after rig and so destroyed before it. The synth has to let go of
    // them here, while both still exist.
    ~ConnectedRig() { rig.synth->Disconnect(); }

    Zorvanta::QelSoftSynthContext& context() { return rig.Context(); }
    std::vector<kvtest::FakeSampler::Event>& played() { return rig.Sampler(0).events; }
    // The packet at a time of the current run, in milliseconds.
    void At(int64_t ms, const MXMidiPkt& pkt)
    {
        // The frame comes from this clock and not from the 111 passed below: At(10, ...) is
        // expected at 10 x 44.1 = 441.
        context().mCurrMsec = context().mRunBase + ms;
        context().OnOutput(pkt, 111);
    }

    SynthRig rig;
    RecordingMidiOut out;
    FakeHost host;
};

struct OutputCallback {
    static void Heard(void* data, int event, va_list args)
    {
        // A listener is a plain function with a data pointer, so the object comes back through
        // data. The two values follow as int arguments and must be read in this order.
        auto* self = static_cast<OutputCallback*>(data);
        const int parameter = va_arg(args, int);
        const int value = va_arg(args, int);
        self->heard.push_back({event, parameter, value});
    }
    std::vector<std::array<int, 3>> heard;
};

} // namespace

TEST(QelSoftSynthContext, ThePackagesTheEngineWritesReachTheSamplerAndTheHost)
{
    struct Case {
        const char* what;
        std::function<void(ConnectedRig&)> run;
    };
    const Case cases[] = {
        {"a packet is stamped with the frame of its time in the run",
            [](ConnectedRig& r) {
                r.context().BeginRun();
                r.At(10, MXMidiPkt(0x90, 60, 100));
                ASSERT_EQ(r.played().size(), 1u);
                EXPECT_EQ(r.played()[0].frame, 441);
                EXPECT_EQ(r.played()[0].bytes, (std::array<uint8_t, 4> {0x90, 60, 100, 0}));
                EXPECT_TRUE(r.out.sent.empty()); // MIDI out is off
            }},
        {"a packet timed past the block plays at its last frame",
            [](ConnectedRig& r) {
                r.context().BeginRun();
                // 1000 ms are 44100 frames, far past the block of 1024, so the packet is moved to
                // frame 1023.
                r.At(1000, MXMidiPkt(0x90, 60, 100));
                ASSERT_EQ(r.played().size(), 1u);
                EXPECT_EQ(r.played()[0].frame, 1023);
            }},
        {"MIDI out only: the sampler is silent, the host gets sounding pitches on its channel",
            [](ConnectedRig& r) {
                r.rig.synth->SetOutputParameter(1, 2);
                r.rig.synth->SetOutputParameter(2, 5);
                EXPECT_EQ(r.rig.synth->OutputParameter(1), 2);
                r.context().BeginRun();
                r.At(0, MXMidiPkt(0x90, 60, 100, 7));
                // The status keeps its kind but takes the set channel, 0xE2 to 0xE5, and the data
                // byte loses its top bit, 0x85 to 0x05. The fourth byte of the note above, 7,
                // leaves as 0.
                r.At(0, MXMidiPkt(0xE2, 0x85, 0x40));
                r.At(0, MXMidiPkt(0x9E, 60, 100)); // channel 15 is the engine's own
                r.At(0, MXMidiPkt(0x40, 1, 2)); // no status byte
                EXPECT_TRUE(r.played().empty());
                ASSERT_EQ(r.out.sent.size(), 2u);
                // Without a multizone layout the key is the pitch: C4 leaves as C4.
                EXPECT_EQ(r.out.sent[0].first, MXMidiPkt(0x95, 60, 100, 0));
                EXPECT_EQ(r.out.sent[1].first, MXMidiPkt(0xE5, 0x05, 0x40, 0));
            }},
        {"MIDI out in a multizone layout: a string's key leaves as the pitch it sounds",
            [](ConnectedRig& r) {
                r.rig.synth->SetOutputParameter(1, 2);
                r.rig.synth->GetGuitarEngine().SetPar(318, 0); // six strings
                r.rig.synth->GetGuitarEngine().SetPar(1302, 1);
                r.context().BeginRun();
                r.At(0, MXMidiPkt(0x90, 16, 100)); // the low E string's open key
                ASSERT_EQ(r.out.sent.size(), 1u);
                EXPECT_EQ(r.out.sent[0].first.mData1, 40);
            }},
        {"MIDI out and sound: both get the packet",
            [](ConnectedRig& r) {
                r.rig.synth->SetOutputParameter(1, 3);
                r.context().BeginRun();
                r.At(2, MXMidiPkt(0xB0, 7, 90));
                ASSERT_EQ(r.played().size(), 1u);
                ASSERT_EQ(r.out.sent.size(), 1u);
                // 2 ms are 88.2 frames, cut down to 88.
                EXPECT_EQ(r.out.sent[0].second, 88);
            }},
        {"NRPN and RPN traffic never reaches the host, data entry only without a selection",
            [](ConnectedRig& r) {
                r.rig.synth->SetOutputParameter(1, 3);
                r.context().BeginRun();
                struct Step {
                    int controller, value;
                    bool passes;
                };
                // The steps build on each other, so their order matters. Data entry on 6 passes at
                // first; once 99 and 98 select a number, 6, 38, 96 and 97 are held back until both
                // are set to 127. 101 and 100 work the same way. Controller 7 passes even during a
                // selection, while 90 does not pass even without one.
                const Step steps[] = {{6, 10, true}, {99, 2, false}, {98, 3, false}, {6, 1, false}, {38, 1, false},
                    {96, 0, false}, {97, 0, false}, {7, 100, true}, {99, 127, false}, {98, 127, false}, {6, 1, true},
                    {101, 0, false}, {100, 0, false}, {38, 5, false}, {101, 127, false}, {100, 127, false},
                    {96, 1, true}, {90, 1, false}};
                for (const Step& s : steps) {
                    const size_t before = r.out.sent.size();
                    r.At(0, MXMidiPkt(0xB0, static_cast<uint8_t>(s.controller), static_cast<uint8_t>(s.value)));
                    EXPECT_EQ(r.out.sent.size() - before, s.passes ? 1u : 0u) << s.controller << "=" << s.value;
                }
                EXPECT_EQ(r.played().size(), std::size(steps)); // the sampler hears everything
            }},
        {"the 101st packet put before the next block is dropped",
            [](ConnectedRig& r) {
                // Packets 0 to 99 fill the queue and the put of packet 100 returns false. The
                // newest packet is the one lost, so key 99 is the last one played.
                for (int i = 0; i < 101; ++i)
                    EXPECT_EQ(r.rig.synth->PutToRTBuf(MXMidiPkt(0x90, static_cast<uint8_t>(i), 1), 0), i < 100);
                r.context().BeginRun();
                ASSERT_EQ(r.played().size(), 100u);
                EXPECT_EQ(r.played()[99].bytes[1], 99);
                EXPECT_EQ(r.played()[0].frame, 0);
            }},
        {"a channel outside 0..15 selects channel 0",
            [](ConnectedRig& r) {
                // Channel 9 is set first so that the 0 read after asking for 16 is a change and
                // not just the starting value.
                r.context().SetMidiOutChannel(9);
                r.context().SetMidiOutChannel(16);
                EXPECT_EQ(r.context().GetMidiOutChannel(), 0);
                r.context().SetMidiOutChannel(-1);
                EXPECT_EQ(r.rig.synth->OutputParameter(2), 0);
            }},
        {"the output listeners hear event 0 with the parameter and its new value",
            [](ConnectedRig& r) {
                OutputCallback callback;
                r.rig.synth->AddOutputEventListener(&callback, &OutputCallback::Heard);
                r.rig.synth->SetOutputParameter(1, 2);
                r.rig.synth->SetOutputParameter(1, 2); // no change
                r.rig.synth->SetOutputParameter(2, 4);
                // 20 is out of range and selects channel 0, so the listener hears 0 and not the 20
                // asked for.
                r.rig.synth->SetOutputParameter(2, 20); // tells the channel now in force
                // Removal names the same pair of data and function as the adding did. callback is
                // local to this case, so it must be taken off before the case ends, and the
                // channel change that follows must go unheard.
                r.rig.synth->RemoveOutputEventListener(&callback, &OutputCallback::Heard);
                r.rig.synth->SetOutputParameter(2, 6);
                EXPECT_EQ(callback.heard, (std::vector<std::array<int, 3>> {{0, 1, 2}, {0, 2, 4}, {0, 2, 0}}));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, since the output mode, the channel and a controller selection
        // would otherwise carry over.
        ConnectedRig rig;
        c.run(rig);
    }
}

TEST(QelSoftSynthContext, WithoutAHostMidiOutputTheOutputModeStaysSound)
{
    SynthRig rig;
    EXPECT_EQ(rig.synth->OutputParameter(0), 0);
    rig.synth->SetOutputParameter(1, 2);
    EXPECT_EQ(rig.synth->OutputParameter(1), 1);
    EXPECT_FALSE(rig.Context().IsMidiOutOnly());
    // Once the output goes away the flags can only be cleared.
    RecordingMidiOut out;
    FakeHost host;
    host.midiOut = &out;
    rig.synth->Connect(&host);
    rig.synth->SetOutputParameter(1, 2);
    rig.synth->Disconnect();
    EXPECT_EQ(rig.synth->OutputParameter(1), 2);
    // At mode 2 both flags are set. With the output gone even a true clears its flag: first MIDI
    // only, which gives 3, then MIDI out, which gives 1.
    rig.Context().SetMidiOutOnly(true);
    EXPECT_EQ(rig.synth->OutputParameter(1), 3);
    rig.Context().SetMidiOutEnabled(true);
    EXPECT_EQ(rig.synth->OutputParameter(1), 1);
}

TEST(QelSoftSynthContextThreads, PacketsFromOtherThreadsArriveAtTheNextRunInOrder)
{
    SynthRig rig;
    // The two threads put 100 packets together, which stays within the 100 that the queue takes
    // before a run.
    std::thread editor([&] {
        for (int i = 0; i < 50; ++i)
            rig.synth->PutToRTBuf(MXMidiPkt(0x90, static_cast<uint8_t>(i), 1), 0);
    });
    std::thread keys([&] {
        for (int i = 0; i < 50; ++i)
            rig.synth->PutToRTBuf(MXMidiPkt(0x80, static_cast<uint8_t>(i), 0), 1);
    });
    editor.join();
    keys.join();
    {
        Zorvanta::AudioThreadScope audio;
        rig.Context().BeginRun();
    }
    // Sampler 0 should get 50 of the 100 packets, their second byte counting from 0 to 49. The
    // threads' puts may interleave, but the order within one thread has to hold.
    ASSERT_EQ(rig.Sampler(0).events.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rig.Sampler(0).events[static_cast<size_t>(i)].bytes[1], i);
}
