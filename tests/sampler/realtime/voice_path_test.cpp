/*
 * Drives a pool of ten voices for 200 blocks while allocations on the audio thread are counted.
 * Waves, notes, voices and the layout are built first; then the counters are reset and an
 * AudioThreadScope is opened, so note starts, parameter changes, events and stops all happen under
 * it. The counters are read after the scope has closed, along with the storage's reference count
 * and the disks' outstanding figures, which must be back at zero.
 */
#include "AllocCounter.h"
#include "VoiceKit.h"

#include "base/RealTime.h"
#include "sampler/KeyLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Zorvanta;
using kvtest::VoiceBench;
using kvtest::WaveFormat;

// Voices of every family, whole and streamed, transposed, with vibrato, velocity and
// bend filters, events, per-note offsets, slides, clones, stops and the end of their
// samples: everything after the set-up runs as the audio thread would, and allocates
// nothing.
TEST(SamplerAudioPath, VoicesRenderingWholeAndStreamedAllocateNothing)
{
    VoiceBench bench;
    bench.art.SetPar(kChHiVlGain, -60);
    bench.art.SetPar(kChLoVlGain, 40);
    bench.art.controls.modulation.store(90);
    const WaveFormat formats[] = {{16, false, 1}, {24, false, 2}, {32, false, 1}, {32, true, 2}};
    std::vector<std::vector<std::uint8_t>> waves;
    std::vector<PlayMe> notes;
    for (int i = 0; i < 8; ++i) {
        const WaveFormat& f = formats[i % 4];
        waves.push_back(kvtest::MakeWave(
            f, 60000 + 3000 * i, [i](int n, int c) { return 0.7 * std::sin(0.01 * (i + 1) * n + c); }));
    }
    for (int i = 0; i < 8; ++i)
        notes.push_back(bench.Note(waves[static_cast<std::size_t>(i)], formats[i % 4], i % 2 == 0));
    // Ten voices serve eight notes. Voice 8 stays free for the clone at block 30 and voice 9 is
    // not started at all, so queued events and stops also reach an idle voice.
    std::vector<std::unique_ptr<Oscillator>> voices;
    for (int i = 0; i < 10; ++i)
        voices.push_back(std::make_unique<Oscillator>(bench.globals.mixer, bench.globals));
    KeyLayout layout;
    layout.SetLayoutKind(1);
    layout.SetLayout(10);
    // Declared outside the loop because the contexts of all eight notes point at the same words
    // and the same index.
    std::uint16_t words[256] = {};
    std::uint8_t index = 0;

    kvtest::ResetAudioThreadAllocations();
    int rendered = 0;
    {
        AudioThreadScope audio;
        for (int i = 0; i < 8; ++i) {
            LayoutContext ctx {.channelShift = 2,
                .human = true,
                .humanRepeat = true,
                .alternateRange = 2,
                .randomWords = words,
                .randomIndex = &index};
            ExtNote rec = VoiceBench::Record(40 + 3 * i, 30 + 12 * i, 4 * i);
            layout.LayoutNote(rec, ctx);
            rec.shift = i % 3 - 1;
            // Voices 0 to 3 start under the value 0 and voices 4 to 7 under 1. The formats repeat
            // after four notes, so each one is started once under either value.
            bench.globals.SetSmplPar(kRowPchQual, i / 4);
            ASSERT_EQ(voices[static_cast<std::size_t>(i)]->Play(
                          0, &notes[static_cast<std::size_t>(i)], &rec, &bench.art),
                1)
                << i;
        }
        voices[1]->SetNoteAttr(Oscillator::kAttrGlissando);
        voices[2]->SetNoteAttr(Oscillator::kAttrBendLock);
        for (int block = 0; block < 200; ++block) {
            bench.globals.mixer.BeginBlock(VoiceBench::kBlock);
            bench.globals.mixer.WipeChannelBuffer();
            if (block == 20)
                voices[3]->SetPersonalOffset(150);
            if (block == 30) {
                ASSERT_EQ(voices[8]->PlayClone(voices[0].get(), 512, 3, 16), 1);
            }
            if (block == 60)
                bench.art.SetPar(kChVelCurve, 40); // a channel parameter changed by MIDI
            // Blocks 5, 15, 25 and so on to 195 queue three events per voice, at frames 17, 90 and
            // 200. The later ones arrive after the stop of block 120.
            if (block % 10 == 5) {
                for (auto& v : voices) {
                    v->QueueEvent(ControlItem {
                        .status = 0xE0, .value1 = 100 * block, .value2 = -50 * block, .frame = 17});
                    v->QueueEvent(ControlItem {.status = 0x60, .value2 = 3000, .frame = 90});
                    v->QueueEvent(ControlItem {.status = 0xB0,
                        .data1 = 1,
                        .data2 = static_cast<std::uint8_t>(block % 128),
                        .frame = 200});
                }
            }
            if (block == 120)
                for (auto& v : voices)
                    v->Stop(64);
            for (auto& v : voices)
                if (v->IsPlaying() && v->Run())
                    ++rendered;
        }
        // Still inside the scope, so that what a hard stop gives back is held to the same
        // counters.
        for (auto& v : voices)
            v->QuickStop();
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    // Eight notes over a hundred blocks make 800. The stop comes only at block 120, which leaves
    // some room above that floor.
    EXPECT_GT(rendered, 8 * 100);
    EXPECT_TRUE(std::isfinite(bench.globals.mixer.ChannelBuffer()[10]));
    EXPECT_EQ(bench.storage.refs, 0);
    for (const auto& d : bench.disks)
        EXPECT_EQ(d->Outstanding(), 0);
}
