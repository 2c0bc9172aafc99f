#include "AllocCounter.h"
#include "GuitarKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

namespace {

using kvtest::GuitarRig;

// A guitarist's solo through the adapter, block by block: runs of notes with hammer-ons,
// pull-offs and legato slides, interval rows, neighbours letting go, slides into
// strums, every humaniser on, and the transport starting, looping and stopping.
TEST(SoloAudioPath, ASoloWithJumpsSlidesAndHumanisingAllocatesNothing)
{
    GuitarRig rig;
    rig.context.Reserve(1 << 18);
    rig.SetKnob(gk::kPlayMode, 1);
    rig.SetKnob(157, 1); // jumps
    rig.SetKnob(227, 1); // hammer-ons and pull-offs
    rig.SetKnob(228, 1);
    rig.SetKnob(241, 1); // interval rows
    for (long knob : {1251L, 1258L, 1263L, 1267L, 1276L, 1280L, 1284L, 1288L, 1254L})
        rig.SetKnob(knob, 1); // every humaniser
    rig.engine.OnTimer();
    rig.context.mCurrMsec = 1000;
    const int line[] = {60, 62, 64, 62, 67, 69, 65, 64, 72, 71, 60, 55};

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int bar = 0; bar < 32; ++bar) {
            GuitarEngine::AudioSection section(rig.engine);
            rig.context.BeginRun();
            if (bar % 8 == 0)
                rig.engine.Start();
            if (bar % 8 == 4)
                rig.engine.Loop();
            rig.engine.SetPar(367, bar % 6); // another interval row
            rig.engine.SetPar(233, bar % 4 == 1); // glissando jumps now and then
            rig.engine.SetPar(169, bar % 5 == 2); // a slide into each note
            for (int beat = 0; beat < 12; ++beat) {
                const int key = line[(bar + beat) % 12];
                rig.engine.OnInput(
                    MXMidiPkt(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(60 + beat * 5)), false);
                for (int ms = 0; ms < 40; ++ms) {
                    rig.context.AdvanceMsec(1);
                    rig.engine.OnTimer();
                }
                // Legato: the key before lets go after the next one sounds.
                const int before = line[(bar + beat + 11) % 12];
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(before), 0), false);
            }
            for (int key : line)
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(key), 0), false);
            if (bar % 8 == 7)
                rig.engine.Stop();
            rig.context.AdvanceMsec(5);
            rig.engine.OnTimer();
        }
        rig.engine.FullStop();
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GT(rig.context.NoteOns(), 32 * 12) << "the solo sounded";
}

} // namespace
