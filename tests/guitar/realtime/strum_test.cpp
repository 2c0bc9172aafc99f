#include "AllocCounter.h"
#include "StrumKit.h"

#include "base/RealTime.h"

#include <gtest/gtest.h>

namespace {

using kvtest::GuitarRig;
using kvtest::StrumProbe;

// Strums of changing chords in every direction and kind: down, up, muted with its ramp,
// slow, the special strum key, retunes, percussion slots and voices taken over.
TEST(StrumAudioPath, StrumsOfChangingChordsAllocateNothing)
{
    GuitarRig rig;
    rig.context.Reserve(1 << 16);
    StrumProbe engine(rig);
    for (auto [knob, value] :
        {std::pair {256L, 1L}, {460L, 1L}, {461L, 70L}, {462L, 50L}, {464L, 1L}, {73L, 1L}})
        rig.SetKnob(knob, value);
    const int keys[] = {80, 18, 6, 21, 185, 16, 81, 70};

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int round = 0; round < 64; ++round) {
            if (round % 3 == 0)
                engine.VoiceKeys({60, 64, 67}, 2);
            else if (round % 3 == 1)
                engine.VoiceKeys({57, 60, 64}, 0);
            else
                engine.SetVoices({64, 59, 56, 52, 47, 40});
            for (int key : keys) {
                engine.Strum(key, 20 + (round * 13 + key) % 108);
                int16_t cont = 1;
                engine.doTambKey(key, cont);
                rig.context.AdvanceMsec(3);
            }
            for (int key : keys)
                engine.playKeyOff(key, 1);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_FALSE(rig.context.output.empty());
}

} // namespace
