/*
 * Pins the static key and shift tables and the way KeyLayout uses them to turn a played key into a
 * sample key. A layout may bring a key table, in which 255 means silence, and the layout kind
 * picks the shift table, which keeps a note inside its zone. The table tests compare the data with
 * hand-written ranges and with shiftOneNote. The fixture tests drive LayoutNote with a
 * LayoutContext and read back the sample key and the shift.
 */
#include "sampler/KeyLayout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace {

// A key range and where its first key lands; -1: silent.
struct Range {
    int lo, hi, to;
};

// Expands the ranges into one wanted value a key and compares the whole table with it. A range
// counts up from its first target, so {12, 32, 36} wants 36 at key 12 and 56 at key 32. The -2
// fill marks keys that no range covers; those fail, so a case list must cover 0 to size - 1.
void ExpectMapping(const char* name, const std::uint8_t* table, int size, std::initializer_list<Range> ranges)
{
    std::vector<int> want(static_cast<std::size_t>(size), -2);
    for (const Range& r : ranges)
        for (int k = r.lo; k <= r.hi; ++k)
            want[static_cast<std::size_t>(k)] = r.to < 0 ? 255 : r.to + k - r.lo;
    for (int k = 0; k < size; ++k) {
        ASSERT_NE(want[static_cast<std::size_t>(k)], -2) << name << ": the case list misses key " << k;
        ASSERT_EQ(table[k], want[static_cast<std::size_t>(k)]) << name << " key " << k;
    }
}

// Zone of a key under a rule set of borders (255 standing for -1): how many borders lie
// below it.
int Zone(int key, const std::uint8_t* rules)
{
    // rules[0] holds the number of borders and the borders follow it. The comparison is strict, so
    // a border is the last key of the lower zone: with a border at 32, key 32 still belongs below
    // it and key 33 above.
    int z = 0;
    for (int i = 1; i <= rules[0]; ++i)
        if (key > (rules[i] == 255 ? -1 : rules[i]))
            ++z;
    return z;
}

} // namespace

TEST(KeyTables, EveryTableMapsItsRangesAndSilencesTheRest)
{
    ExpectMapping("06SxPo", xLat06SxPo, 147,
        {{0, 11, -1}, {12, 32, 36}, {33, 49, 45}, {50, 66, 50}, {67, 82, 55}, {83, 99, 59}, {100, 120, 64},
            {121, 146, -1}});
    ExpectMapping("12S_Po", xLat12S_Po, 147, {{0, 58, 12}, {59, 146, 59}});
    ExpectMapping("12SxPo", xLat12SxPo, 147,
        {{0, 13, 48}, {14, 30, 50}, {31, 46, 55}, {47, 63, 59}, {64, 84, 64}, {85, 85, -1}, {86, 99, 62},
            {100, 120, 64}, {121, 146, -1}});
    ExpectMapping("06S_Px", xLat06S_Px, 147,
        {{0, 35, -1}, {36, 44, 12}, {45, 49, 33}, {50, 54, 50}, {55, 58, 67}, {59, 63, 83}, {64, 84, 100},
            {85, 146, -1}});
    ExpectMapping("12S_Px", xLat12S_Px, 147,
        {{0, 23, -1}, {24, 32, 12}, {33, 37, 33}, {38, 42, 50}, {43, 46, 67}, {47, 51, 83}, {52, 58, 100},
            {59, 63, 83}, {64, 84, 100}, {85, 146, -1}});
    ExpectMapping("12SxPx", xLat12SxPx, 147,
        {{0, 13, 24}, {14, 30, 50}, {31, 32, 79}, {33, 46, 69}, {47, 49, 95}, {50, 63, 86}, {64, 66, 112},
            {67, 82, 103}, {83, 146, 83}});
    ExpectMapping("06S_El", xLat06S_El, 147,
        {{0, 35, -1}, {36, 44, 0}, {45, 49, 22}, {50, 54, 40}, {55, 58, 59}, {59, 63, 82}, {64, 86, 105},
            {87, 146, -1}});
    ExpectMapping("06S_Sp", xLat06S_Sp, 147, {{0, 51, -1}, {52, 81, 52}, {82, 146, -1}});
    ExpectMapping(
        "06S_Qn", xLat06S_Qn, 147, {{0, 39, -1}, {40, 51, 40}, {52, 81, -1}, {82, 87, 82}, {88, 146, -1}});
    ExpectMapping("Elc_Po", xLatElc_Po, 147,
        {{0, 26, 36}, {27, 49, 45}, {50, 72, 50}, {73, 95, 55}, {96, 118, 59}, {119, 141, 64},
            {142, 146, -1}});
    ExpectMapping("E12_Po", xLatE12_Po, 147,
        {{0, 1, 30}, {2, 24, 50}, {25, 26, 91}, {27, 47, 75}, {48, 49, 115}, {50, 69, 99}, {70, 72, 137},
            {73, 95, 122}, {96, 141, 96}, {142, 146, -1}});
    ExpectMapping("E12a_Po", xLatE12a_Po, 147,
        {{0, 1, 30}, {2, 24, 50}, {25, 26, 91}, {27, 47, 75}, {48, 49, 115}, {50, 65, 80}, {66, 69, 115},
            {70, 72, 137}, {73, 87, 104}, {88, 95, 137}, {96, 141, 96}, {142, 146, -1}});
    ExpectMapping("ElWide", xLatElWide, 320,
        {{0, 35, -1}, {36, 62, 0}, {63, 68, -1}, {69, 91, 27}, {92, 97, -1}, {98, 120, 50}, {121, 126, -1},
            {127, 149, 73}, {150, 154, -1}, {155, 177, 96}, {178, 183, -1}, {184, 206, 119}, {207, 319, -1}});
    ExpectMapping("ElTune", xLatElTune, 320,
        {{0, 35, -1}, {36, 56, 0}, {57, 73, 27}, {74, 90, 50}, {91, 106, 73}, {107, 123, 96}, {124, 146, 119},
            {147, 319, -1}});
}

TEST(KeyShiftTables, ShiftsStopAtTheBordersOfTheirZones)
{
    struct Case {
        const char* name;
        const KeyShiftRow* table;
        const std::uint8_t* rules;
        int firstKey; // keys below are pushed into the first zone
    };
    for (const Case& c : {Case {"GX", xLatShiftGX, kGXShiftRules, 16},
             Case {"EG", xLatShiftEG, kEGShiftRules, 0}, Case {"QN", xLatShiftQN, kQNShiftRules, 29}}) {
        for (int key = 0; key < 147; ++key) {
            for (int s = -14; s <= 14; ++s) {
                // Column 14 is the unshifted note, so shifts -14 to 14 use columns 0 to 28. The
                // stored table must agree with the function that computes a single shift.
                const int got = c.table[key][s + 14];
                ASSERT_EQ(got, shiftOneNote(s, key, c.rules));
                if (key < c.firstKey) {
                    ASSERT_EQ(got, c.firstKey) << c.name << " key " << key;
                    continue;
                }
                ASSERT_EQ(Zone(got, c.rules), Zone(key, c.rules))
                    << c.name << " key " << key << " shift " << s;
                // Inside the zone the note moves as far as it can toward the target.
                const int beyond = s > 0 ? got + 1 : got - 1;
                // Passes if no shift was asked, if the whole shift was made, or if one more step
                // would cross a border. This catches a table that stays in the zone but stops
                // short of its end.
                ASSERT_TRUE(s == 0 || got == key + s || Zone(beyond, c.rules) != Zone(key, c.rules))
                    << c.name << " " << key << " " << s;
            }
        }
    }
    EXPECT_EQ(xLatShiftGX[30][14 + 5], 32);
    EXPECT_EQ(xLatShiftGX[34][14 - 5], 33);
    EXPECT_EQ(xLatShiftEG[20][14 - 14], 6);
    // QN's zones 29-39 and 40-51 are narrower than a full shift: from 40 down by 14 the
    // note stops at 40, not at 29 beyond the border just below it.
    EXPECT_EQ(xLatShiftQN[40][14 - 14], 40);
    EXPECT_EQ(xLatShiftQN[38][14 + 14], 39);
    // Without rules notes shift freely inside 38..83 and stop at its ends.
    EXPECT_EQ(xLatShiftYB[60][14 + 7], 67);
    EXPECT_EQ(xLatShiftYB[80][14 + 7], 83);
    EXPECT_EQ(xLatShiftYB[40][14 - 7], 38);
}

TEST(KeyShiftTables, RangeRulesHoldNotesInsideTheirRange)
{
    // In this rule form the numbers after the first are a pair of lowest and highest key, both
    // included: 58 + 5 stops at 60 and 42 - 5 at 40, while 50 + 3 fits.
    const std::uint8_t one[3] = {2, 40, 60};
    EXPECT_EQ(shiftOneNote(5, 58, one), 60);
    EXPECT_EQ(shiftOneNote(-5, 42, one), 40);
    EXPECT_EQ(shiftOneNote(3, 50, one), 53);
    std::uint8_t nine[19] = {8, 10, 20, 30, 40};
    for (int i = 5; i < 19; ++i)
        nine[i] = 250;
    // 18 lies in the range 10 to 20 and 32 in the range 30 to 40, so each stops at the end of its
    // own range.
    EXPECT_EQ(shiftOneNote(5, 18, nine), 20);
    EXPECT_EQ(shiftOneNote(-5, 32, nine), 30);
    EXPECT_EQ(shiftOneNote(5, 25, nine), 25) << "a key between ranges stays where it is";
    EXPECT_EQ(shiftOneNote(5, 252, nine), 255) << "beyond every range: the target";
}

namespace {

// Holds the layout and the context it reads. The context points at the fixture's words and index,
// so a test can change either one and the next Play sees it. The words are computed rather than
// drawn, which makes the alternates repeatable.
struct LayoutFixture : ::testing::Test {
    KeyLayout layout;
    std::uint16_t words[256] = {};
    std::uint8_t index = 0;
    LayoutContext ctx;

    LayoutFixture()
    {
        for (int i = 0; i < 256; ++i)
            words[i] = static_cast<std::uint16_t>((i * 7919 + 13) & 0xFFFF);
        ctx.randomWords = words;
        ctx.randomIndex = &index;
        ctx.alternateRange = 2;
    }
    ExtNote Note(int key)
    {
        ExtNote n;
        n.key = key;
        n.sampleKey = key;
        n.velocity = 100;
        return n;
    }
    // Lays out one fresh note and checks that the returned key is also the one stored in the note;
    // out gives the caller the shift as well.
    int Play(int key, ExtNote* out = nullptr)
    {
        ExtNote n = Note(key);
        const int r = layout.LayoutNote(n, ctx);
        EXPECT_EQ(r, n.sampleKey);
        if (out)
            *out = n;
        return r;
    }
};

} // namespace

TEST_F(LayoutFixture, LayoutsPickTheirKeyAndShiftTablesByLayoutKind)
{
    struct Case {
        int layout, kind;
        const std::uint8_t* keys;
        const KeyShiftRow* shifts;
    };
    // The shift table follows the kind alone: 1 gives GX, 2 EG, 3 QN, and both 0 and 4 give YB.
    // The key table needs a fitting pair of layout and kind and is null otherwise, as for layout 1
    // with kind 0.
    const Case cases[] = {
        {0, 0, nullptr, xLatShiftYB},
        {0, 1, nullptr, xLatShiftGX},
        {0, 2, nullptr, xLatShiftEG},
        {1, 1, xLat06S_Px, xLatShiftGX},
        {1, 2, xLat06S_El, xLatShiftEG},
        {1, 0, nullptr, xLatShiftYB},
        {2, 1, nullptr, xLatShiftGX},
        {2, 0, xLat06SxPo, xLatShiftYB},
        {8, 1, xLat12S_Px, xLatShiftGX},
        {8, 4, xLat12S_Po, xLatShiftYB},
        {10, 1, xLat12SxPx, xLatShiftGX},
        {10, 2, xLat12SxPo, xLatShiftEG},
        {16, 2, nullptr, xLatShiftEG},
        {16, 0, xLatElc_Po, xLatShiftYB},
        {17, 2, xLatE12_Po, xLatShiftEG},
        {17, 1, nullptr, xLatShiftGX},
        {18, 2, xLatE12a_Po, xLatShiftEG},
        {32, 1, xLatElWide, xLatShiftGX},
        {64, 0, xLatElTune, xLatShiftYB},
        {128, 3, xLat06S_Sp, xLatShiftQN},
        {128, 2, nullptr, xLatShiftEG},
        {129, 3, xLat06S_Qn, xLatShiftQN},
        {129, 1, nullptr, xLatShiftGX},
        {77, 2, nullptr, xLatShiftEG},
    };
    for (const Case& c : cases) {
        layout.SetLayoutKind(c.kind);
        layout.SetLayout(c.layout);
        EXPECT_EQ(layout.KeyTable(), c.keys) << c.layout << "/" << c.kind;
        EXPECT_EQ(layout.ShiftTable(), c.shifts) << c.layout << "/" << c.kind;
        EXPECT_EQ(layout.IsWindowed(), c.layout == 32 || c.layout == 64);
    }
}

TEST_F(LayoutFixture, PositionsMoveTheWindowOfWindowedTables)
{
    layout.SetLayout(32);
    layout.SetLayoutPos(3);
    EXPECT_EQ(layout.KeyTable(), xLatElWide + 84);
    // Position 3 moves the window by 84, so key 40 reads entry 124, which lies in the silent range
    // 121 to 126 of the wide table.
    EXPECT_EQ(Play(40), xLatElWide[40 + 84]);
    layout.SetLayoutPos(7);
    layout.SetLayoutPos(0);
    EXPECT_EQ(layout.KeyTable(), xLatElWide + 84) << "positions outside 1..6 change nothing";
    layout.SetLayout(64);
    layout.SetLayoutPos(3);
    EXPECT_EQ(layout.KeyTable(), xLatElTune + 36);
    layout.SetLayoutPos(1);
    // Going from position 3 to 1 raises the start from 36 to 60, so in this table a lower position
    // means a later window.
    EXPECT_EQ(layout.KeyTable(), xLatElTune + 60);
    layout.SetLayout(8);
    layout.SetLayoutPos(2);
    EXPECT_EQ(layout.KeyTable(), xLat12S_Po) << "only windowed tables move";
}

TEST_F(LayoutFixture, SilentKeysStaySilent)
{
    layout.SetLayout(2); // keys 0-11 silent
    // A shift is set to show that 255 is not transposed like a key.
    ctx.channelShift = 3;
    ExtNote n;
    EXPECT_EQ(Play(5, &n), 255);
    EXPECT_EQ(n.sampleKey, 255);
    layout.SetLayout(0);
    EXPECT_EQ(Play(200), 255) << "not a MIDI key";
}

TEST_F(LayoutFixture, PlainKindsTransposeByTheRawShiftClampedToTheKeyRange)
{
    for (int kind : {0, 3}) {
        layout.SetLayoutKind(kind);
        layout.SetLayout(0);
        ctx.channelShift = 7;
        ExtNote n;
        // The move shows in the sample key only, and shift stays 0 for these kinds. Further down,
        // 3 - 7 would be -4 and is held at 0.
        EXPECT_EQ(Play(60, &n), 67);
        EXPECT_EQ(n.shift, 0);
        ctx.channelShift = -7;
        EXPECT_EQ(Play(3), 0);
    }
}

TEST_F(LayoutFixture, ZonedKindsShiftThroughTheirTable)
{
    layout.SetLayoutKind(1);
    layout.SetLayout(0);
    ctx.channelShift = 5;
    ExtNote n;
    EXPECT_EQ(Play(30, &n), 32) << "stops at the GX border 32";
    EXPECT_EQ(n.shift, 2);
    EXPECT_EQ(Play(40, &n), 45);
    EXPECT_EQ(n.shift, 5);
    // Humanised shifts include the global shift and the transpose, clamped to 14.
    ctx.human = true;
    ctx.globalShift = 7;
    ctx.transpose = 10;
    // 5 + 7 + 10 is 22, held at 14. Key 84 lies beyond the zone's border, so the note stops at 82
    // with a shift of 12.
    EXPECT_EQ(Play(70, &n), 82);
    EXPECT_EQ(n.shift, 12);
}

TEST_F(LayoutFixture, AlternatesStayInsideTheShiftRangeAndTheZone)
{
    layout.SetLayoutKind(1);
    layout.SetLayout(0);
    ctx.human = true;
    ctx.humanRepeat = true;
    ctx.humanBreak = 0; // every note takes an alternate
    ctx.alternateRange = 5;
    ctx.channelShift = 12;
    for (int round = 0; round < 300; ++round) {
        // Keys run from 16 to 115, since the GX table sends keys below 16 to 16 whatever the
        // shift. A channel shift of 12 plus an alternate of up to 5 could reach 17, past the
        // table's last column.
        const int key = 16 + round % 100;
        ExtNote n;
        Play(key, &n);
        ASSERT_GE(n.shift, -14);
        ASSERT_LE(n.shift, 14);
        ASSERT_EQ(n.sampleKey, key + n.shift);
        ASSERT_EQ(Zone(n.sampleKey, kGXShiftRules), Zone(key, kGXShiftRules)) << key;
        index = static_cast<std::uint8_t>(index + 1); // the engine advances it every block
    }
}

TEST_F(LayoutFixture, AKeyOlderThanTheBreakPlaysDirectAndIsStamped)
{
    layout.SetLayoutKind(2);
    layout.SetLayout(0);
    ctx.human = true;
    ctx.humanRepeat = true;
    ctx.humanBreak = 3;
    ctx.alternateRange = 2;
    for (int i = 0; i < 256; ++i)
        words[i] = 4; // 4 mod 5 - 2: an alternate always shifts by +2
    ctx.now = 100;
    ExtNote n;
    Play(60, &n);
    EXPECT_EQ(n.shift, 0) << "first seen at 100, 100 s after time 0: direct";
    EXPECT_EQ(layout.LastTime(60), 100u);
    ctx.now = 102;
    Play(60, &n);
    EXPECT_EQ(n.shift, 2) << "repeated within the break: an alternate";
    // Eight seconds after the latest note, and ten after the direct one, both exceed the break of
    // 3.
    ctx.now = 110;
    Play(60, &n);
    EXPECT_EQ(n.shift, 0);
    EXPECT_EQ(layout.LastTime(60), 110u);
    ctx.humanRepeat = false;
    ctx.now = 111;
    Play(60, &n);
    EXPECT_EQ(n.shift, 0) << "HumanRpt off: direct";
    layout.ResetTimes();
    EXPECT_EQ(layout.LastTime(60), 0u);
}
