// Effect, slot and controller knobs changed by the editor while the audio thread plays:
// the reactions never run beside an engine step, and their MIDI leaves from the audio
// thread.
#include "GuitarKit.h"

#include "base/RealTime.h"
#include "guitar/KnobIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kvtest::GuitarRig;

TEST(EffectKnobThreads, EffectAndControllerKnobsFromTheEditorTakeEffectWithoutARace)
{
    GuitarRig rig;
    rig.SetKnob(gk::kPlayMode, kModeSolo);
    rig.SetKnob(320, 1);
    rig.SetKnob(gk::SlotKnob(5, gk::kSlotEffect), 8);
    rig.SetKnob(gk::SlotKnob(5, gk::kSlotOn), 1);
    rig.context.Reserve(1 << 20);
    std::atomic<bool> done {false};
    std::thread editor([&] {
        for (int i = 0; i < 500; ++i) {
            rig.engine.SetPar(gk::FxKnob(i % 42, 0), i % 2);
            rig.engine.SetPar(gk::FxKnob(25, 0), i % 3 == 0);
            rig.engine.SetPar(gk::SlotKnob(5, gk::kSlotEffect), i % 2 ? 8 : 17);
            rig.engine.SetPar(281, i % 128);
            rig.engine.SetPar(20, i % 128);
            rig.engine.SetPar(gk::kPosition, i % 15);
        }
        done = true;
    });
    int sent86 = 0;
    {
        Zorvanta::AudioThreadScope audio;
        int steps = 0;
        // Steps go on after the editor's last change, so that its MIDI has a step to leave in.
        int stepsAfterEditor = 0;
        while (stepsAfterEditor < 10 || steps < 100) {
            if (done)
                ++stepsAfterEditor;
            GuitarEngine::AudioSection block(rig.engine);
            rig.context.BeginRun();
            rig.engine.OnInput(MXMidiPkt(0xB0, 64, steps % 2 ? 127 : 0), false);
            rig.engine.OnInput(MXMidiPkt(0xE0, 0, static_cast<uint8_t>(steps % 128)), false);
            rig.engine.OnInput(MXMidiPkt(0xB0, 1, static_cast<uint8_t>(steps % 128)), false);
            rig.engine.doCtrlFX(5, steps % 3 ? 100 : 0);
            rig.engine.OnTimer();
            // The clock moves only while the block holds the engines, as the front object's.
            if (block)
                rig.context.AdvanceMsec(1);
            ++steps;
        }
    }
    editor.join();
    for (const MXMidiPkt& p : rig.context.output)
        sent86 += (p.mStatus & 0xF0) == 0xB0 && p.mData1 == 86 ? 1 : 0;
    EXPECT_GT(sent86, 0) << "the sustainer rate reached the sampler from the audio thread";
    EXPECT_EQ(rig.engine.GetPar(281), 499 % 128);
    EXPECT_EQ(rig.engine.Engine(0).position(), 499 % 15);
}
