#include "AllocCounter.h"

#include "base/RealTime.h"
#include "chords/Kord.h"
#include "chords/UserChordMap.h"

#include <gtest/gtest.h>

// The map is filled on the control thread; the audio thread then copies, compares and
// looks up chords the way the engine voices them.
TEST(ChordAudioPath, ChordValuesAndMapLookupsAllocateNothing)
{
    UserChordMap map("engine copy");
    for (int root = 0; root < 12; ++root)
        map.insert(StdChord(root, 0, -1, 1), UserChord(root, 0, 0, 0, 0, 0), false);
    int found = 0;

    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int i = 0; i < 1000; ++i) {
            Kord chord(i % 12, 0, -1, 1, 0, 0);
            Kord copy = chord;
            if (copy == chord && copy.isRegularKord()) {
                UserChord frets;
                if (map.find(
                        StdChord(copy.root(), copy.type(), copy.bass(), copy.position()), frets, i % 2 == 0))
                    ++found;
            }
            copy.setFretKord(0, 2, 2, 1, 0, 0);
            (void)copy.fret(3);
            (void)map.size();
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(found, 1000);
}
