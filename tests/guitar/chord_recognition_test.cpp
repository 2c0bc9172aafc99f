// Chords read from held keys as a musician would write them, the octave-folded match, the
// one-finger rule and the analysis of a voiced chord.
#include "ChordKit.h"

#include "chords/ChordName.h"
#include "guitar/ChordConstructor.h"
#include "guitar/ChordTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Voices;

// The chord's name as a chord sheet writes it, with the lowest key as a slash bass when it
// is not the root; empty when the keys are no chord.
std::string Recognise(std::vector<int> keys)
{
    std::vector<VoiceT> v = Voices(keys);
    short type = -1;
    short root = -1;
    if (!CChordConstructor::findSmartChordType(static_cast<short>(v.size()), v.data(), type, root))
        return "";
    std::string name = kvtest::NoteName(root);
    const std::string suffix = viewChordTable(type);
    if (suffix != " ")
        name += suffix;
    const int bass = v.back().pitch % 12;
    if (bass != root)
        name += "/" + kvtest::NoteName(bass);
    return name;
}

struct Held {
    std::vector<int> keys;
    const char* chord;
};

TEST(ChordRecognition, HeldKeysReadAsTheChordAMusicianWouldWrite)
{
    const Held cases[] = {
        // Triads in every inversion and spread over octaves.
        {{60, 64, 67}, "C"},
        {{64, 67, 72}, "C/E"},
        {{67, 72, 76}, "C/G"},
        {{48, 64, 79}, "C"},
        {{60, 63, 67}, "Cm"},
        {{57, 64, 72}, "Am"},
        {{60, 64, 68}, "Caug"},
        {{64, 68, 72}, "Eaug"},
        // A fifth without its third, a chord without its fifth.
        {{60, 67}, "C"},
        {{60, 64}, "C"},
        {{60, 63}, "Cm"},
        // One and two keys.
        {{60}, ""},
        {{60, 72}, "C"},
        {{48, 72}, "C"},
        {{60, 70}, "C7"},
        {{58, 60}, ""},
        {{60, 71}, "Cmaj7"},
        // Sevenths and sixths.
        {{60, 64, 67, 70}, "C7"},
        {{60, 64, 70}, "C7"},
        {{60, 64, 67, 71}, "Cmaj7"},
        {{60, 63, 67, 70}, "Cm7"},
        {{60, 63, 66, 70}, "Cm7(b5)"},
        {{60, 66, 70}, "Cm7(b5)"},
        {{60, 63, 67, 71}, "Cm(maj7)"},
        {{60, 64, 66, 70}, "C7(b5)"},
        {{54, 60, 64, 70}, "F#7(b5)"},
        {{60, 64, 68, 70}, "C7(#5)"},
        {{60, 64, 69, 70}, "C7(add13)"},
        {{60, 64, 67, 69, 70}, "C7(add13)"},
        {{60, 64, 67, 69}, "C6"},
        {{57, 60, 64, 67}, "Am7"},
        {{64, 67, 69, 72}, "Am7/E"},
        {{60, 63, 67, 69}, "Cm6"},
        {{57, 60, 63, 67}, "Am7(b5)"},
        // Suspended chords, the fourth and the second read by the bass.
        {{60, 65, 67}, "Csus4"},
        {{53, 60, 65, 67}, "Fsus2"},
        {{60, 65, 67, 70}, "C7sus4"},
        {{55, 60, 65, 70}, "Gm7(11)"},
        {{60, 62, 65, 67, 70}, "C9sus4"},
        {{58, 60, 62, 65, 67}, "Bb6,9"},
        {{60, 62, 64, 67, 69}, "C6,9"},
        {{57, 60, 62, 64, 67}, "Am7(11)"},
        // Diminished: the root is the lowest key.
        {{60, 63, 66, 69}, "Cdim7"},
        {{63, 66, 69, 72}, "Ebdim7"},
        {{57, 60, 63, 66}, "Adim7"},
        {{60, 63, 66}, "Cdim7"},
        {{60, 66}, "Cdim7"},
        // Added ninths and ninths.
        {{60, 62, 64, 67}, "Cadd9"},
        {{60, 64, 67, 74}, "Cadd9"},
        {{60, 62, 63, 67}, "Cm(add9)"},
        {{60, 64, 67, 70, 74}, "C9"},
        {{60, 64, 70, 74}, "C9"},
        {{60, 63, 67, 70, 74}, "Cm9"},
        {{60, 64, 67, 71, 74}, "Cmaj9"},
        {{60, 64, 67, 70, 73}, "C7(b9)"},
        {{60, 64, 67, 70, 75}, "C7(#9)"},
        {{60, 64, 66, 70, 74}, "C9(b5)"},
        // No chord.
        {{60, 61, 62}, ""},
        {{60, 61, 66, 67}, ""},
    };
    for (const Held& c : cases)
        EXPECT_EQ(Recognise(c.keys), c.chord) << kvtest::Describe(c.keys);
}

TEST(ChordRecognition, TheKeysComeBackSortedFromTheTop)
{
    std::vector<VoiceT> v = Voices({48, 67, 64});
    short type, root;
    ASSERT_EQ(CChordConstructor::findSmartChordType(3, v.data(), type, root), 1);
    EXPECT_EQ(v[0].pitch, 67);
    EXPECT_EQ(v[1].pitch, 64);
    EXPECT_EQ(v[2].pitch, 48);
}

TEST(ChordRecognition, OctaveFoldingLeavesTheTopOctaveOutOfTheMatch)
{
    std::vector<VoiceT> v = Voices({72, 67, 64, 60});
    short n = 4, inner = -1, octaveTop = -1, lowest = -1, type = -1, row = -1, base = -1, root = -1, dir = 0;
    ASSERT_TRUE(CChordConstructor::findOctaveChordType(nullptr, n, v.data(), inner, octaveTop, lowest, type, row,
        base, root, dir, 0, &CChordConstructor::testChord1));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(octaveTop, 72);
    EXPECT_EQ(lowest, 60);
    EXPECT_EQ(root, 60);
    EXPECT_EQ(inner, 0);

    // Spread voicings fold into the octave above the lowest key.
    std::vector<VoiceT> spread = Voices({88, 79, 70, 48});
    n = 4;
    ASSERT_TRUE(CChordConstructor::findOctaveChordType(nullptr, n, spread.data(), inner, octaveTop, lowest, type,
        row, base, root, dir, 0, &CChordConstructor::testChord1));
    EXPECT_EQ(type, 2) << "C7";
}

TEST(ChordRecognition, OctaveFoldingWithVoicingsChoosesATopInTheMelodyWindow)
{
    CChordConstructor cc;
    std::vector<VoiceT> v = Voices({67, 64, 60});
    short n = 3, inner, octaveTop = -1, lowest = -1, type = -1, row = -1, base = -1, root = -1, dir = 0;
    ASSERT_TRUE(CChordConstructor::findOctaveChordType(&cc, n, v.data(), inner, octaveTop, lowest, type, row, base,
        root, dir, 0, &CChordConstructor::testChord));
    EXPECT_EQ(type, 0);
    ASSERT_GE(row, 0);
    int top = 0;
    for (int j = 0; j < 7 && gChordTable[0].voicings[row][j]; ++j)
        top = gChordTable[0].voicings[row][j];
    // The auto-inversion window of the default knobs: 64 to 72, starting at 64.
    EXPECT_GE(base + top, 64);
    EXPECT_LE(base + top, 72);
    const int topClass = (base + top) % 12;
    EXPECT_TRUE(topClass == 0 || topClass == 4 || topClass == 7) << "a tone of C major on top";
}

TEST(ChordRecognition, OneFingerChordsFollowTheBlackAndWhiteKeysBelowTheRoot)
{
    CChordConstructor cc;
    struct Case {
        std::vector<int> keys; // the root first
        short entry;
        short type;
    } cases[] = {
        {{60}, 0, 0},
        {{60, 58}, 1, 36}, // a black key below: minor
        {{60, 57}, 4, 2}, // a white key below: seventh
        {{60, 58, 55}, 8, 39}, // one black, one white: minor seventh
        {{60, 58, 56}, 1, 36},
        {{60, 57, 55}, 4, 2},
    };
    for (const Case& c : cases) {
        std::vector<VoiceT> v = Voices(c.keys);
        const auto n = static_cast<short>(v.size());
        EXPECT_EQ(cc.findOneFingerChordType(n, v.data(), false, false), c.entry) << kvtest::Describe(c.keys);
        EXPECT_EQ(cc.findOneFingerChordType(n, v.data(), true, false), c.type) << kvtest::Describe(c.keys);
    }
    // A baritone tests the keys a fourth lower: B is then read as F#, a black key.
    std::vector<VoiceT> v = Voices({65, 59});
    EXPECT_EQ(cc.findOneFingerChordType(2, v.data(), true, false), 2);
    EXPECT_EQ(cc.findOneFingerChordType(2, v.data(), true, true), 36);
    EXPECT_EQ(cc.findOneFingerChordType(0, v.data(), true, false), -1);
}

TEST(ChordRecognition, TheAnalysisOfAVoicedChordFindsItsToneByPosition)
{
    CChordConstructor cc;
    struct Case {
        std::vector<int> voices; // high to low
        short code;
        short root, third, fifth, seventh, sub;
    } cases[] = {
        {{72, 67, 64}, 3, 0, 2, 1, -1, CChordConstructor::kSubMajor}, // third lowest
        {{67, 64, 60}, 1, 2, 1, 0, -1, CChordConstructor::kSubMajor}, // root position
        {{67, 63, 60}, 1, 2, 1, 0, -1, CChordConstructor::kSubMinor},
        {{76, 72, 67}, 2, 1, 0, 2, -1, CChordConstructor::kSubMajor}, // fifth lowest
        {{66, 63, 60}, 1, 2, 1, 0, -1, CChordConstructor::kSubDim},
        {{70, 64, 60}, 7, 2, 1, -1, 0, CChordConstructor::kSubNoFifth}, // seventh on top, no fifth
        {{72, 70, 67, 64}, 4, 0, 3, 2, 1, CChordConstructor::kSubMajor}, // a seventh chord, third lowest
        {{60, 55, 52, 48}, 0, -1, -1, -1, -1, 0}, // a doubled root at top and bottom
    };
    for (const Case& c : cases) {
        std::vector<VoiceT> v = Voices(c.voices);
        short r, t, f, sv, d0, d1, d2, start = 0, sub;
        const short code = cc.findChordType(r, t, f, sv, d0, d1, d2, start, v.data(),
            static_cast<short>(v.size()), sub);
        EXPECT_EQ(code, c.code) << kvtest::Describe(c.voices);
        if (code == 0)
            continue;
        EXPECT_EQ(r, c.root) << kvtest::Describe(c.voices);
        EXPECT_EQ(t, c.third) << kvtest::Describe(c.voices);
        EXPECT_EQ(f, c.fifth) << kvtest::Describe(c.voices);
        EXPECT_EQ(sv, c.seventh) << kvtest::Describe(c.voices);
        EXPECT_EQ(sub, c.sub) << kvtest::Describe(c.voices);
    }
}

TEST(ChordRecognition, UnisonsAreRemovedAndTheLastOneKept)
{
    std::vector<VoiceT> v = Voices({67, 64, 64, 60, 60, 60});
    v[4].keyIndex = 4;
    v[5].keyIndex = 5;
    short n = 6;
    VoiceT removed;
    EXPECT_TRUE(CChordConstructor::removePrimas(n, v.data(), removed));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(removed.pitch, 60);
    EXPECT_EQ(removed.keyIndex, 5);
    EXPECT_FALSE(CChordConstructor::removePrimas(n, v.data(), removed));
}

} // namespace
