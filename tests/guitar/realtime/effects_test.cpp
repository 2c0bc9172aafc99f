// The effects, controller slots, pedals, bender, aftertouch and modulation of a busy solo
// performance, all on the audio thread, allocate nothing.
#include "AllocCounter.h"
#include "GuitarKit.h"

#include "base/RealTime.h"
#include "guitar/KnobIds.h"

#include <gtest/gtest.h>

using kvtest::GuitarRig;

TEST(GuitarEffectsRealTime, SwitchingEffectsBendingAndPedallingAllocateNothing)
{
    GuitarRig rig;
    // Room is reserved before counting starts, so that the recording context does not have to grow
    // its storage inside the audio scope.
    rig.context.Reserve(1 << 20);
    rig.SetKnob(gk::kPlayMode, kModeSolo);
    rig.SetKnob(320, 1);
    // Key switches, the velocity slots, the sustain slot and the wheel's slot bound to
    // effects that act when switched.
    const int bindings[][2] = {{0, 25}, {1, 8}, {2, 1}, {3, 18}, {4, 39}, {5, 27}, {6, 31}, {7, 37}, {8, 2},
        {9, 40}, {10, 30}, {11, 33}, {36, 28}};
    // Odd slots are set to toggle and even ones are not, so both ways of switching run.
    for (auto [slot, fx] : bindings) {
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotEffect), fx);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotOn), 1);
        rig.SetKnob(gk::SlotKnob(slot, gk::kSlotToggle), slot % 2);
    }
    for (auto [knob, value] : {std::pair {659L, 1L}, {661L, 1L}, {666L, 1L}, {674L, 1L}, {645L, 200L}, {637L, 2L},
             {638L, 1L}, {643L, 1L}, {644L, 1L}, {197L, 2L}, {282L, 1L}, {632L, 2L}, {635L, 1L}, {1251L, 1L},
             {1272L, 1L}})
        rig.SetKnob(knob, value);

    // Reset after the set-up, which may allocate freely; from here to the end of the scope the
    // count must stay at zero.
    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int block = 0; block < 120; ++block) {
            GuitarEngine::AudioSection section(rig.engine);
            rig.context.BeginRun();
            rig.engine.SetPar(675, block % 6); // every aftertouch mode
            rig.engine.SetPar(gk::FxKnob(block % 42, 0), block % 3 == 0);
            rig.engine.SetPar(17 + block % 7, block % 128); // a melody channel set-up knob
            rig.engine.SetPar(91, block % 200);
            // Each slot gets a 0 every fourth block, and neighbours get theirs in different
            // blocks: slot 1 in blocks 3, 7 and so on. Presses and releases therefore overlap.
            for (int slot = 0; slot < guitar::config::kCtrlSlots; ++slot)
                rig.engine.doCtrlFX(slot, (block + slot) % 4 ? 100 : 0);
            // Eight keys, 40 to 89, stay held while bend, aftertouch and modulation change between
            // them. The modulo 128 keeps data bytes within seven bits.
            for (int key = 40; key < 90; key += 7) {
                rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(20 + key)), false);
                rig.engine.OnInput(MXMidiPkt(0xE0, 0, static_cast<uint8_t>((block * 13 + key) % 128)), false);
                rig.engine.OnInput(MXMidiPkt(0xD0, static_cast<uint8_t>((block * 7 + key) % 128), 0), false);
                rig.engine.OnInput(MXMidiPkt(0xB0, 1, static_cast<uint8_t>((block * 5) % 128)), false);
                rig.engine.OnTimer();
            }
            // The pedal is sent before the note-offs below, so in odd blocks the keys are released
            // while it is down.
            rig.engine.OnInput(MXMidiPkt(0xB0, 64, block % 2 ? 127 : 0), false);
            rig.engine.OnInput(MXMidiPkt(0xB0, 7, static_cast<uint8_t>(block % 128)), false);
            rig.engine.OnInput(MXMidiPkt(0xB0, 13, block % 3 ? 127 : 0), false);
            rig.engine.sustPedalBlink();
            for (int key = 40; key < 90; key += 7)
                rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(key), 0), false);
            // Happens in blocks 39, 79 and 119, all odd, so the preset changes with the pedal
            // still down.
            if (block % 40 == 39)
                rig.engine.OnPresetChanged(0);
            rig.engine.OnTimer();
            rig.context.AdvanceMsec(5);
        }
        // Stopping is inside the audio scope, so its allocations would count too.
        rig.engine.FullStop();
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    // Guards against an empty pass: an engine that played nothing would also allocate nothing.
    EXPECT_FALSE(rig.context.output.empty());
}
