#include "AllocCounter.h"
#include "GuitarKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

namespace {

using kvtest::GuitarRig;

// A musician's busy minute through the adapter, block by block: chords changed in the
// chord zone, strum runs up and down with several stroke keys at once, a tremolo, the
// sustain pedal and the chord hold, chords set from outside, timer steps every
// millisecond.
TEST(GuitarPlaysAudioPath, ABusyPerformanceAllocatesNothing)
{
    GuitarRig rig;
    rig.context.Reserve(1 << 18);
    rig.SetKnob(99, 2);
    rig.SetKnob(158, 1); // voice leading
    rig.SetKnob(1345, 1); // strum echoes
    rig.SetKnob(76, 36); // the keyboard from 36: its lowest key resets the chord hand
    rig.SetKnob(361, 1); // and the reset key keeps the chord for the auto chord
    rig.engine.OnTimer();
    rig.context.mCurrMsec = 1000;
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int strokes[] = {80, 81, 83, 96, 100, 21, 6, 185};

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int bar = 0; bar < 48; ++bar) {
            GuitarEngine::AudioSection section(rig.engine);
            rig.context.BeginRun();
            const int* chord = chords[bar % 4];
            for (int i = 0; i < 3; ++i)
                rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(chord[i]), 90), false);
            rig.engine.OnInput(MXMidiPkt(0xB0, 64, bar % 3 == 0 ? 127 : 0), false); // the pedal
            rig.engine.SetPar(270, bar % 8 == 5 ? 0 : -1); // a tremolo now and then
            rig.engine.SetPar(391, bar % 5 == 0); // the chord hold
            for (int beat = 0; beat < 8; ++beat) {
                const int key = strokes[(bar + beat) % 8];
                rig.engine.OnInput(
                    MXMidiPkt(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(40 + beat * 10)), false);
                if (beat % 3 == 0)
                    rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(key + 2), 80), false);
                for (int ms = 0; ms < 30; ++ms) {
                    rig.context.AdvanceMsec(1);
                    rig.engine.OnTimer();
                }
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(key), 0), false);
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(key + 2), 0), false);
            }
            for (int i = 0; i < 3; ++i)
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(chord[i]), 0), false);
            if (bar % 7 == 3)
                rig.engine.SetChord(Kord(bar % 12, 0, -1, 1, 0, 0));
            if (bar % 6 == 1) {
                rig.engine.OnInput(MXMidiPkt(0x90, 36, 90), false);
                rig.engine.OnInput(MXMidiPkt(0x80, 36, 0), false);
            }
            rig.context.AdvanceMsec(5);
            rig.engine.OnTimer();
        }
        rig.engine.FullStop();
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GT(rig.context.NoteOns(), 48 * 8 * 3) << "every stroke sounded";
}

} // namespace
