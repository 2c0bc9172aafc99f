// The voicing rules that spread held keys over the guitar, the voice editing they use,
// and the add-mode rules that rebuild three to five keys into full guitar chords.
#include "ChordKit.h"

#include "guitar/ChordKnobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ChordRig;
using kvtest::Describe;
using V = std::vector<int>;

// One row of the voicing table. Keys are listed from the lowest up, voices from the highest down,
// as the engine keeps them.
struct RuleCase {
    const char* what;
    short mode;
    long voicesWanted; // knob 601
    long bassLowest; // knob 131
    V keys;
    V voices;
};

TEST(ChordRules, HeldKeysAreSpreadByTheirNeighbourIntervals)
{
    // In the first row 64 drops an octave to 52, while 67 and 60 are doubled at 55 and 48. Aiming
    // for four voices leaves out the 48. With the lowest pitch at 45 the third of 48, 52, 55 would
    // land on 40, so the keys stay as they are.
    const RuleCase cases[] = {
        {"a close triad: third dropped, fifth and root doubled below", 4, 3, 40, {60, 64, 67}, {67, 60, 55, 52, 48}},
        {"the same aiming for four voices", 4, 1, 40, {60, 64, 67}, {67, 60, 55, 52}},
        {"a triad with its octave is guitar-ready", 4, 3, 40, {60, 64, 67, 72}, {72, 67, 64, 60}},
        {"a drop below the lowest pitch is refused", 4, 3, 45, {48, 52, 55}, {55, 52, 48}},
        {"a seventh chord: drop two with the root below", 4, 3, 40, {60, 64, 67, 70}, {70, 64, 60, 55, 48}},
        {"five close voices", 4, 3, 40, {60, 62, 64, 67, 70}, {70, 64, 62, 55, 48}},
        {"the second form of rule 29 in any mode", 1, 3, 40, {60, 64, 66, 68, 72}, {72, 64, 60, 54, 44}},
        {"as is: no rule for a triad", 1, 3, 40, {60, 64, 67}, {67, 64, 60}},
        {"a melody note well above the chord stays on top", 4, 3, 40, {48, 52, 55, 67}, {67, 55, 48, 43, 40}},
    };
    for (const RuleCase& c : cases) {
        // A new rig for each row, so no knob or voice of the previous one carries over. The knobs
        // must be set before Make builds the voices.
        ChordRig rig;
        rig.Set(ck::kAddVoices, c.voicesWanted);
        rig.Set(ck::kBassLowest, c.bassLowest);
        rig.Hold(c.keys);
        rig.Make(c.mode);
        EXPECT_EQ(rig.Pitches(), c.voices) << c.what;
        // Negative when voices were added: three keys and five voices give -2. The unsigned
        // difference wraps and the cast to int brings the negative number back.
        EXPECT_EQ(rig.cc.mDroppedVoices, static_cast<int>(c.keys.size() - c.voices.size())) << c.what;
    }
}

TEST(VoiceEditing, DoublingsAreAddedOnlyBelowTheTopOnFreePitchesInRange)
{
    ChordRig rig;
    rig.Hold({60, 64, 67});
    // Mode 1 leaves the triad as held, 67, 64, 60, which gives the edits below a known start.
    rig.Make(1);
    short index = -1;
    EXPECT_FALSE(rig.cc.addvoice(64, 0, false, index)) << "an existing pitch";
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(rig.cc.addvoice(67, 0, false, index)) << "the top";
    EXPECT_FALSE(rig.cc.addvoice(72, 0, false, index)) << "above the top";
    EXPECT_FALSE(rig.cc.addvoice(30, 0, false, index)) << "below the lowest playable pitch";
    // The pitch tested is 57 + 5 = 62, which belongs between 64 and 60 and so takes index 2.
    ASSERT_TRUE(rig.cc.addvoice(57, 5, false, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(rig.Pitches(), (V {67, 64, 62, 60}));
    EXPECT_EQ(rig.cc.gVoices[index].shift, 5);
    EXPECT_EQ(rig.cc.gVoices[index].order, -1);
    // The voice of key 60 was pushed from index 2 to 3, and the link from its key has to follow,
    // or it would point at the new doubling.
    EXPECT_EQ(rig.cc.gChord[0].voiceLink, 3) << "the key of the voice that moved down";
}

TEST(VoiceEditing, MovedVoicesKeepTheArraySortedAndRefusalsChangeNothing)
{
    ChordRig rig;
    rig.Hold({60, 64, 67});
    rig.Make(1);
    // A return of 0 means that the voice was moved. 67 becomes 55 and sinks from the first place
    // to the last, so its index changes with it.
    EXPECT_EQ(rig.cc.transvoice(0, -12), 0);
    EXPECT_EQ(rig.Pitches(), (V {64, 60, 55}));
    EXPECT_EQ(rig.cc.gVoices[2].shift, -12);
    // 55 - 24 = 31 lies too low.
    EXPECT_EQ(rig.cc.transvoice(2, -24), 1) << "below the lowest playable pitch";
    rig.cc.gVoices[1].origin = 0;
    EXPECT_EQ(rig.cc.transvoice(1, -12), 1) << "a voice of no origin";
    EXPECT_EQ(rig.Pitches(), (V {64, 60, 55}));
    EXPECT_EQ(rig.cc.transvoice(7, -12), 1) << "no such voice";
}

TEST(VoiceEditing, AReplacedDoublingHandsItsKeyToTheNextOneBelow)
{
    ChordRig rig;
    rig.Hold({48, 55, 60, 64});
    rig.Make(1);
    // Voices 64, 60 (key 2), 55, 48 (key 0); 48 loses its key first.
    rig.cc.gVoices[3].order = -1;
    VoiceT seventh;
    seventh.pitch = 70;
    // The new voice is given as 70 but lands at 58, an octave down, where it still fits under the
    // top voice 64.
    rig.cc.changeVoice(48, seventh, true);
    EXPECT_EQ(rig.Pitches(), (V {64, 58, 55, 48})) << "the C at 60 became the seventh under it";
    EXPECT_EQ(rig.cc.gVoices[3].keyIndex, 2) << "the lower C takes the key";
    EXPECT_EQ(rig.cc.gVoices[3].order, 1);
    // The shift is measured from the key that now owns the voice, 60, and not from the voice's own
    // earlier key 48.
    EXPECT_EQ(rig.cc.gVoices[3].shift, 48 - 60);
}

// --- Add-mode rules -------------------------------------------------------------------------

struct AddCase {
    const char* what;
    long voicesWanted;
    V keys;
    V voices; // empty: the add rules decline
};

TEST(AddRules, ThreeToFiveKeysAreRebuiltIntoAFullGuitarChord)
{
    // For six voices the triad keeps 67, 64, 60 and gains 55 and 48, an octave below the fifth and
    // the root, then 43, two octaves below the fifth.
    const AddCase cases[] = {
        {"a triad aiming for four voices: the root below", 1, {60, 64, 67}, {67, 64, 60, 48}},
        {"a triad aiming for six", 3, {60, 64, 67}, {67, 64, 60, 55, 48, 43}},
        {"a minor seventh", 3, {57, 60, 64, 67}, {67, 60, 57, 52, 45, 40}},
        {"a dominant seventh with the seventh on top", 3, {60, 64, 67, 70}, {70, 64, 60, 55, 48, 43}},
        {"two keys", 3, {60, 67}, {}},
        {"six keys", 3, {48, 52, 55, 60, 64, 67}, {}},
        {"a unison read as a four-note shape", 3, {55, 56, 60, 62, 67}, {}},
    };
    for (const AddCase& c : cases) {
        ChordRig rig;
        rig.Set(ck::kAddRules, 1);
        rig.Set(ck::kAddVoices, c.voicesWanted);
        rig.Hold(c.keys);
        rig.Make(4);
        // An empty voice list stands for a refusal, so such a row checks the result flag alone and
        // not the pitches that other rules may produce.
        EXPECT_EQ(rig.cc.mAddRuleResult != 0, !c.voices.empty()) << c.what;
        if (!c.voices.empty()) {
            EXPECT_EQ(rig.Pitches(), c.voices) << c.what;
            EXPECT_EQ(rig.cc.mRangeTop, -1) << c.what << ": the range is free again";
            // Works because each row lists its keys from the lowest up; only the pitch class is
            // compared, as the root may sit in another octave.
            EXPECT_EQ(rig.cc.mRootPitch % 12, c.keys.front() % 12) << c.what << ": the lowest key is the root";
        }
    }
}

TEST(AddRules, DeclinedKeysAreLeftForTheChordRules)
{
    ChordRig rig;
    rig.Set(ck::kAddRules, 1);
    rig.Hold({60, 67});
    short o1, o2, o3;
    rig.Make(1);
    // Called directly after Make, so both the refusal and the untouched voices can be seen: two
    // keys are too few for these rules.
    EXPECT_EQ(rig.cc.applyNewAddRule(4, o1, o2, o3), 0);
    EXPECT_EQ(rig.Pitches(), (V {67, 60}));
    EXPECT_EQ(rig.cc.mRemovedFlag, 0);
    // Mode 1 never asks them.
    rig.Hold({60, 64, 67});
    rig.Make(1);
    // The same three keys are rebuilt in mode 4 in the table above, so the refusal here comes from
    // the mode and not from the keys.
    EXPECT_EQ(rig.cc.applyNewAddRule(1, o1, o2, o3), 0);
}

} // namespace
