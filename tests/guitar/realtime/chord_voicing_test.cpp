#include "AllocCounter.h"
#include "ChordKit.h"

#include "base/RealTime.h"
#include "guitar/Chord.h"
#include "guitar/ChordKnobs.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Chords recognised and voiced as the chord hand makes them on the audio thread: held
// keys in every chord mode, with legato, the add rules, the auto chord and the interval
// mode, and chord values of every type and root copied into played chords.
TEST(ChordAudioPath, RecognisingAndVoicingChordsAllocatesNothing)
{
    kvtest::ChordRig rig;
    CChord played;
    const std::initializer_list<int> chords[] = {{60, 64, 67}, {57, 60, 64, 67}, {53, 60, 65, 67}, {48, 64, 67},
        {60, 63, 66, 69}, {60, 64, 67, 70, 74}, {60, 67, 72}, {62}, {60, 61, 62}, {55, 59, 62, 65, 69}};

    kvtest::ResetAudioThreadAllocations();
    int voiced = 0;
    {
        Zorvanta::AudioThreadScope audio;
        for (int round = 0; round < 4; ++round) {
            rig.Set(ck::kAddRules, round % 2);
            rig.Set(ck::kChordBass, round / 2);
            rig.Set(ck::kAutoChordOn, round % 2);
            rig.Set(ck::kPlayMode, round);
            for (short mode = 0; mode <= 9; ++mode)
                for (const auto& keys : chords) {
                    rig.Hold(keys);
                    rig.Make(mode);
                    rig.cc.mNewKeys = 1;
                    rig.cc.mLegatoLimit = 2;
                    rig.cc.mReleaseTop = -1;
                    rig.Make(mode);
                    voiced += rig.cc.gVoicesLen;
                }
            for (int type = 0; type < 72; ++type)
                for (int root = 0; root < 12; root += 5) {
                    CChord chord;
                    chord.type = static_cast<uint16_t>(type);
                    chord.root.SetPitch(static_cast<short>(root));
                    if (type % 3 == 0)
                        chord.bass.SetPitch(static_cast<short>((root + 4) % 12));
                    rig.cc.makeChord(chord, static_cast<short>(type % 3 - 1), static_cast<short>(60 + type % 12), 0, 6);
                    played = chord;
                    voiced += played.notes.count + (played == chord);
                }
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_GT(voiced, 0);
}

} // namespace
