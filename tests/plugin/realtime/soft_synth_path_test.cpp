/*
 * Builds a fresh synth rig for each layout, connects a recording host and drives 300 blocks under
 * an audio-thread scope while a second thread keeps putting packets in. Each block clears the
 * recordings, sends one host note, renders through one of three process calls and ends with a
 * playback event. Setup and buffers come before the counter is reset, so only the block loop is
 * measured.
 */
#include "AllocCounter.h"
#include "SoftSynthKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kvtest::SynthRig;

// Busy blocks in every layout and precision, with the guitar engine's packets going to
// the sampler and the host's MIDI output, host events, and packets put from another
// thread: the audio thread allocates nothing.
TEST(SoftSynthAudioPathThreads, BusyBlocksInEveryLayoutAllocateNothing)
{
    for (int layout : {0, 2, 4, 20}) {
        SCOPED_TRACE(layout);
        SynthRig rig(layout, {"Steel Double::A", "Steel Double::A R"});
        ASSERT_EQ(rig.status, 0);
        kvtest::RecordingMidiOut out;
        kvtest::FakeHost host;
        host.midiOut = &out;
        rig.synth->Connect(&host);
        rig.synth->SetOutputParameter(1, 3);
        rig.synth->SetBlockSize(256);
        rig.synth->Resume();
        rig.synth->GetIGuitar()->SetCurrentInstrument(0);
        Zorvanta::QelSoftSynthContext& context = rig.Context();
        // Eight steps move mCurrMsec from mRunBase to mRunBase + 7; k = 3 puts out note 43 with
        // status 0x93, then controller 99.
        rig.midi->onBlock = [&](int) {
            for (int k = 0; k < 8; ++k) {
                context.mCurrMsec = context.mRunBase + k;
                context.OnOutput(MXMidiPkt(static_cast<uint8_t>(0x90 | (k % 16)), static_cast<uint8_t>(40 + k), 100), 111);
                context.OnOutput(MXMidiPkt(0xB0, static_cast<uint8_t>(k % 2 ? 99 : 6), 1), 111);
            }
        };
        std::atomic<bool> stop {false};
        std::thread editor([&] {
            for (int i = 0; !stop.load(); ++i) {
                rig.synth->PutToRTBuf(MXMidiPkt(0x90, static_cast<uint8_t>(i % 128), 64), i % 2);
                std::this_thread::yield();
            }
        });
        std::vector<std::vector<float>> f(8, std::vector<float>(300));
        std::vector<std::vector<double>> d(8, std::vector<double>(300));
        float* fp[8];
        double* dp[8];
        for (int c = 0; c < 8; ++c) {
            fp[c] = f[static_cast<size_t>(c)].data();
            dp[c] = d[static_cast<size_t>(c)].data();
        }
        kvtest::ResetAudioThreadAllocations();
        {
            Zorvanta::AudioThreadScope audio;
            for (int block = 0; block < 300; ++block) {
                // Emptied every block, so the recordings don't pile up over the 300 blocks.
                for (int i = 0; i < rig.synth->SamplerCount(); ++i)
                    rig.Sampler(i).events.clear();
                out.sent.clear();
                const char note[4] = {static_cast<char>(0x90), static_cast<char>(block % 128), 100, 0};
                // The frame wraps at 256 to stay inside the block size: block 299 sends note 43 at
                // frame 43.
                rig.synth->ProcessEvent(note, block % 256);
                switch (block % 3) {
                case 0:
                    // 300 frames exceed the block size of 256 set above, hence the 300-sample
                    // buffers.
                    rig.synth->ProcessReplacing(fp, 300);
                    break;
                case 1:
                    rig.synth->Process(fp, 256);
                    break;
                default:
                    rig.synth->Process64BitReplacing(dp, 300);
                }
                rig.synth->OnEvent(SPlaybackEvent {1, 2, 3, 4});
            }
        }
        const size_t allocations = kvtest::AudioThreadAllocations();
        stop.store(true);
        // The thread uses rig and stop by reference, so it must end before either goes away.
        editor.join();
        EXPECT_EQ(allocations, 0u);
        // Holds only what came since block 299 cleared it.
        EXPECT_FALSE(out.sent.empty());
        rig.synth->Disconnect();
    }
}
