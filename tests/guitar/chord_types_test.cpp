// The chord-type table held against itself, the display suffixes and the packed image;
// the knobs the chord constructor reads held against the knob table.
#include "chords/ChordName.h"
#include "guitar/ChordKnobs.h"
#include "guitar/ChordTypes.h"
#include "guitar/GuitarKnobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Folds the tones into a set of semitones above the root, bit 0 being the root. The root is stored
// as 12, so 0 is free to end the list. Tones 12, 16 and 19 give bits 0, 4 and 7, which is 0x91.
int ToneSet(const ChordTypeT& r)
{
    int set = 0;
    for (uint16_t t : r.tones) {
        if (t == 0)
            break;
        set |= 1 << (t % 12);
    }
    return set;
}

// Returns the steps up to the closing 0. The root is not among them, since a step lies between 1
// and 11.
std::vector<int> Steps(const ChordTypeT& r)
{
    std::vector<int> steps;
    for (uint16_t s : r.steps) {
        if (s == 0)
            break;
        steps.push_back(s);
    }
    return steps;
}

TEST(ChordTypeTable, EveryRecordIsNamedByItsSuffixAndIdentifiedByItsOwnCodes)
{
    std::set<std::vector<int>> codes;
    for (int t = 0; t < kChordTableLen - 1; ++t) {
        const ChordTypeT& r = gChordTable[t];
        EXPECT_STREQ(r.name, viewChordTable(t)) << t;
        EXPECT_EQ(r.typeCode1, ToneSet(r)) << t;
        // typeCode3 is the record's own index, so the three codes differ between records even
        // where two share a tone set.
        EXPECT_EQ(r.typeCode3, t);
        EXPECT_TRUE(codes.insert({r.typeCode1, r.typeCode2, r.typeCode3}).second) << t;
        // Voicings without the root take it as their bass.
        bool rootVoiced = false;
        // A 0 ends a row, so a root inside a voicing is stored as 12, 24 or a higher multiple of
        // 12 and shows up as remainder 0.
        for (const auto& row : r.voicings)
            for (int j = 0; j < 7 && row[j]; ++j)
                rootVoiced = rootVoiced || row[j] % 12 == 0;
        EXPECT_EQ(r.rootBassFlag != 0, !rootVoiced) << t;
    }
    // The empty name ends every search through the table.
    EXPECT_EQ(gChordTable[kChordTableLen - 1].name[0], '\0');
    EXPECT_EQ(ChordTypeRecord(-1), nullptr);
    EXPECT_EQ(ChordTypeRecord(kChordTableLen), nullptr);
}

TEST(ChordTypeTable, TonesDegreesStepsAndVoicingsAgreeWithOneAnother)
{
    for (int t = 0; t < kChordTableLen - 1; ++t) {
        const ChordTypeT& r = gChordTable[t];
        const int tones = ToneSet(r);
        EXPECT_TRUE(tones & 1) << t << ": the root is a tone";
        for (int k = 0; k < 8 && r.tones[k]; ++k) {
            // The degree names the letter the tone is spelled with: never more than a
            // semitone (two for a diminished seventh) from the degree's natural interval.
            static const std::map<int, int> natural
                = {{1, 0}, {2, 2}, {3, 4}, {4, 5}, {5, 7}, {6, 9}, {7, 11}, {9, 2}, {11, 5}, {13, 9}};
            ASSERT_TRUE(natural.count(r.degrees[k])) << t;
            // Distance from the natural interval, folded to lie between -5 and 6 so that a flat
            // counts as -1 and not 11. A minor seventh stored as 22 with degree 7 gives (22 - 11 +
            // 12) % 12 = 11, then -1.
            int off = (r.tones[k] - natural.at(r.degrees[k]) + 12) % 12;
            if (off > 6)
                off -= 12;
            EXPECT_LE(std::abs(off), t == 65 ? 2 : 1) << t << " tone " << r.tones[k];
        }
        const std::vector<int> steps = Steps(r);
        for (size_t k = 0; k < steps.size(); ++k) {
            EXPECT_TRUE(steps[k] > 0 && steps[k] < 12) << t;
            if (k > 0) {
                EXPECT_GT(steps[k], steps[k - 1]) << t;
            }
            // Optional steps are left to the comparison of whole sets below, which covers them for
            // types other than 6.
            if (!r.optional[k]) {
                EXPECT_TRUE(tones >> steps[k] & 1) << t << ": a required step is a tone";
            }
        }
        // Bit 0 is set beforehand because the steps leave the root out.
        int stepSet = 1;
        for (int s : steps)
            stepSet |= 1 << s;
        // A type without steps has nothing to compare and is passed over. Type 6 is exempt from
        // the equality, though its required steps have been checked above.
        if (!steps.empty() && t != 6) {
            EXPECT_EQ(stepSet, tones) << t << ": every tone is matched";
        }
        int rows = 0;
        for (const auto& row : r.voicings) {
            if (row[0] == 0)
                break;
            ++rows;
            int n = 0;
            for (int j = 0; j < 7 && row[j]; ++j, ++n) {
                EXPECT_TRUE(tones >> (row[j] % 12) & 1) << t << ": voicings play chord tones";
                if (j > 0) {
                    EXPECT_GT(row[j], row[j - 1]) << t;
                }
            }
            EXPECT_LE(n, 6) << t;
        }
        EXPECT_GE(rows, 1) << t << ": every type can be voiced";
    }
}

// Held keys must never read as two types at once, or the type shown would depend on the
// order the table is searched in.
TEST(ChordTypeTable, NoTwoTypesAcceptTheSameKeys)
{
    std::map<int, int> acceptedBy;
    for (int t = 0; t <= 66; ++t) {
        const ChordTypeT& r = gChordTable[t];
        const std::vector<int> steps = Steps(r);
        std::vector<int> optional;
        int required = 0;
        for (size_t k = 0; k < steps.size(); ++k) {
            if (r.optional[k])
                optional.push_back(steps[k]);
            else
                required |= 1 << steps[k];
        }
        if (steps.empty())
            continue;
        // Each bit of pick stands for one optional step, so the loop runs through their subsets.
        // Two optional steps give pick 0 to 3, and pick 2 adds the second step alone.
        for (int pick = 0; pick < 1 << optional.size(); ++pick) {
            int set = required;
            for (size_t i = 0; i < optional.size(); ++i)
                if (pick >> i & 1)
                    set |= 1 << optional[i];
            if (set == 0)
                continue;
            // emplace keeps the earlier entry on a clash, so the message can name both types.
            const auto [it, fresh] = acceptedBy.emplace(set, t);
            EXPECT_TRUE(fresh) << "types " << it->second << " and " << t << " accept the same keys";
        }
    }
}

TEST(ChordTypeTable, ThePackedImageReadsBackAsTheRecords)
{
    // The conversion works in place, so it is given a copy and the packed bytes stay as they are.
    std::vector<uint8_t> image(gChordTableBytes.bytes, gChordTableBytes.bytes + sizeof gChordTableBytes.bytes);
    // Little-endian fields: the first tone of type 0 is the root, 12.
    EXPECT_EQ(image[32], 12);
    EXPECT_EQ(image[33], 0);
    convertUnpackedChordTable(image.data(), kChordTableLen);
    for (int t = 0; t < kChordTableLen; ++t) {
        ChordTypeT r;
        // The record is copied out because reading a byte buffer through a ChordTypeT pointer
        // would be undefined.
        std::memcpy(&r, image.data() + t * sizeof(ChordTypeT), sizeof r);
        EXPECT_EQ(std::memcmp(&r, &gChordTable[t], sizeof r), 0) << t;
    }
}

TEST(ChordTypeTable, KnownTypesAreRecognisableAndTheLookupHoldsEachOnItsOwnRoot)
{
    const uint16_t* lookup = prepareKnownChordsLookup();
    EXPECT_EQ(lookup, prepareKnownChordsLookup());
    for (int16_t t : gKnownChordsIdx) {
        const ChordTypeT& r = gChordTable[t];
        ASSERT_NE(r.steps[0], 0) << t;
        // An entry holds the type in its high byte. A low byte of 1 means the set is read on its
        // own root, so type 0 gives entry 1 and stays apart from 0, which means no chord.
        const int entry = lookup[ToneSet(r)];
        // A symmetric set, or one a type earlier in the list took, keeps that reading.
        if ((entry >> 8) == t) {
            EXPECT_EQ(entry & 0xFF, 1) << t;
        }
    }
    EXPECT_EQ(lookup[0], 0);
    EXPECT_EQ(lookup[1], 0) << "one key alone";
}

TEST(ChordTypeTable, EveryKnobTheConstructorReadsIsInTheKnobTable)
{
    // Null pointers are enough here, since the test asks only for knob types and a maximum.
    CGuitarKnobs knobs(nullptr, nullptr);
    for (long id : {ck::kKbdLeft, ck::kKbdRight, ck::kChordMode, ck::kMelodyPitch, ck::kMelodyWindow,
             ck::kMelodyLow, ck::kBassLowest, ck::kChordBass, ck::kChordPosition, ck::kChordPositionBase,
             ck::kFixedShape, ck::kLegato, ck::kCheckSpan, ck::kCheckSpread, ck::kCheckThree, ck::kBaritone,
             ck::kHarmonyMemory, ck::kAutoChordOn, ck::kJoystickMode, ck::kPlayMode, ck::kIntervalMode,
             ck::kBassMode, ck::kBassDown, ck::kBassLegato, ck::kLegatoOctaves, ck::kLegatoBass, ck::kTwoKeys,
             ck::kAddVoices, ck::kAddRules, ck::kExtraDrops, ck::kBassRange, ck::kBassAdd, ck::kRange,
             ck::kAlteredFifth, ck::kCrossRelease, ck::kCrossInterval, ck::kAutoInvLow, ck::kAutoInvHigh,
             ck::kSeventhForFifth, ck::kSeventhDoubling, ck::kFifthReading, ck::kCloseThird, ck::kAlwaysBass,
             ck::kAutoChordCount, ck::kAutoChordNote1, ck::kAutoChordNote1 + 5})
        EXPECT_NE(knobs.GetKnobType(id), nullptr) << id;
    // The automatic chord position counts up to three positions from the chord zone.
    EXPECT_EQ(knobs.GetMaxKnobValue(ck::kChordPositionBase), 3);
}

} // namespace
