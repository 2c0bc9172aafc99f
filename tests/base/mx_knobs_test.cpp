/*
 * Checks a set of knob values against the table that describes it: lookup by id and index,
 * clamping, change hooks, change counters, defaults, and saving and loading. Fixture tests start
 * from a fresh table, a type built over it and a RecordingKnobs, which logs a knob's index in
 * changing and changed when its hooks run. The tests write through p, p1 or Load, then compare
 * values, logs and counters. Defaults live in the type, so sets built on one type share them.
 * Hand-made streams hold a version, a count, then entries of id, type byte and value.
 */
#include "base/FileBytes.h"
#include "base/MXKnobs.h"
#include "base/StreamBuffer.h"

#include "MXTestKnobs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using mxtest::ByteInput;
using mxtest::Bytes;
using mxtest::RecordingKnobs;
using mxtest::Text;
using mxtest::TextOf;

namespace {

class KnobsTest : public ::testing::Test {
protected:
    // The order of these members matters: type takes a pointer into table and knobs takes a
    // pointer to type, and C++ constructs members in the order of declaration.
    std::vector<MXKnobType> table = mxtest::MakeTable();
    MXKnobsType type {table.data(), static_cast<long>(table.size())};
    RecordingKnobs knobs {&type, nullptr};

    // Forgets the hook calls made while a test sets up its state, so that later checks see only
    // the step under test. Values and counters stay as they are.
    void ClearHooks()
    {
        knobs.changing.clear();
        knobs.changed.clear();
    }
};

TEST_F(KnobsTest, TheTableMapsIdsAndIndexesAndLeavesGapsUnused)
{
    EXPECT_EQ(type.ID2Idx(MXFourCC("VOLU")), 9);
    // Index and position differ once the table has gaps: knobs 9, 10 and 12 sit at positions 0, 1
    // and 2, so GLOB has index 12 but position 2.
    EXPECT_EQ(type.ID2Idx(MXFourCC("GLOB")), 12);
    EXPECT_EQ(type.ID2Idx(MXFourCC("NONE")), -1);
    EXPECT_EQ(type.ID2Pos(MXFourCC("GLOB")), 2);
    EXPECT_EQ(type.ID2Pos(MXFourCC("NONE")), -1);
    EXPECT_EQ(type.Idx2Pos(12), 2);
    // Index 11 lies inside the range of the table but belongs to no knob. FindPos and GetKnobType
    // answer that softly, with -1 and null, while Idx2Pos treats it as a broken precondition and
    // stops the program.
    EXPECT_EQ(type.FindPos(11), -1);
    EXPECT_EQ(knobs.GetKnobType(11), nullptr);
    EXPECT_EQ(knobs.GetKnobType(99), nullptr);
    EXPECT_DEATH(type.Idx2Pos(11), "ret > -1");
    EXPECT_DEATH(type.Idx2Pos(8), "mMinIdx <= idx && idx <= mMaxIdx");
}

// Ids clustered and repeated the way hand-made four-character codes are, in tables of
// every size up to a few thousand: each id finds the first knob that has it, any other
// id finds none.
TEST(KnobTableIds, EveryIdFindsItsFirstKnobAndOthersFindNone)
{
    std::mt19937 rng(7);
    for (long count : {0L, 1L, 2L, 3L, 17L, 64L, 65L, 1500L, 4000L}) {
        std::vector<MXKnobType> table(static_cast<size_t>(count));
        std::map<uint32_t, long> first;
        // Every fifth entry, from i = 4 on, repeats the id of a random earlier one, so the modulo
        // never divides by zero. The shifted form also repeats by itself: the shift drops the high
        // bits, so i = 0 and i = 256 both give 0x00414243.
        for (long i = 0; i < count; ++i) {
            // Neighbouring codes, a stride of 1 << 24 (the first character), and repeats.
            const uint32_t id = i % 5 == 4 ? table[static_cast<size_t>(rng() % i)].ID()
                : i % 2 ? MXFourCC("Ka00") + static_cast<uint32_t>(i)
                        : static_cast<uint32_t>(i) << 24 | 0x414243u;
            // The index is 3 * i + 1 so that it can't be mistaken for the position: entry 4 has
            // index 13, and (13 - 1) / 3 leads back to 4.
            table[static_cast<size_t>(i)] = MXKnobType {MXKNOB_NUMBER, id, 3 * i + 1, 0, 1, 0, 0, 0, 0, nullptr, 0};
            // emplace leaves an existing key alone, so for a repeated id the map keeps the index
            // of the earliest knob, which is the one the lookup must return.
            first.emplace(id, 3 * i + 1);
        }
        const MXKnobsType type(table.data(), count);
        for (const auto& [id, index] : first) {
            EXPECT_EQ(type.ID2Idx(id), index) << count;
            EXPECT_EQ(type.ID2Pos(id), (index - 1) / 3) << count;
        }
        for (int k = 0; k < 2000; ++k) {
            const uint32_t id = rng();
            // A random number may happen to be an id in the table, so the map decides what to
            // expect. The count check comes first because operator[] would insert a missing id.
            EXPECT_EQ(type.ID2Idx(id), first.count(id) ? first[id] : -1) << count;
        }
        if (count > 0) { // only the low 32 bits of an id count
            // Entry 0 has index 1, and no earlier entry can share its id, so 1 is the right answer
            // even when the id is repeated later.
            EXPECT_EQ(type.ID2Idx(0x1'0000'0000ul | table[0].ID()), 1);
        }
    }
}

TEST_F(KnobsTest, ValuesStartAtTheirDefaults)
{
    EXPECT_EQ(knobs.p(9), 4);
    EXPECT_EQ(knobs.p(12), 500);
    EXPECT_EQ(knobs.p(20), 0);
    EXPECT_EQ(knobs.p1(9), 0);
    EXPECT_EQ(knobs.GetChangeCount(), 0);
}

// In p, the third argument asks for the hooks and the fourth limits them to real changes. The
// value is clamped before it is compared, so what counts as unchanged is the stored value, not the
// one passed in.
TEST_F(KnobsTest, SettingClampsAndAnUnchangedValueCallsNoHookAndCountsNothing)
{
    knobs.p(9, 40, true, true);
    EXPECT_EQ(knobs.p(9), 16);
    EXPECT_EQ(knobs.changing, std::vector<long> {9});
    EXPECT_EQ(knobs.changed, std::vector<long> {9});
    EXPECT_EQ(knobs.GetChangeCount(), 1);
    EXPECT_EQ(knobs.GetLayoutChangeCount(), 1); // flags hold the layout class

    knobs.p(9, 16, true, true);
    EXPECT_EQ(knobs.changed.size(), 1u);
    EXPECT_EQ(knobs.GetChangeCount(), 1);

    knobs.p(9, 16, true, false); // display knobs notify on every write
    EXPECT_EQ(knobs.changed.size(), 2u);
    EXPECT_EQ(knobs.GetChangeCount(), 2);

    knobs.p(10, -50, true, true);
    EXPECT_EQ(knobs.p(10), -5);
    // The 2 comes from the two counted writes to knob 9: the clamped 40 and the repeated 16. The
    // write to knob 10 raises only the general counter.
    EXPECT_EQ(knobs.GetLayoutChangeCount(), 2); // knob 10 is no layout knob
}

// Leaving the hooks out doesn't hide a change from the counter: the quiet write of 2000, clamped
// to 1000, counts as one. Of the two equal p1 writes only the first calls the hook and counts,
// which makes two.
TEST_F(KnobsTest, QuietSetsCountWithoutHooksAndSecondaryValuesNotifyOnlyOnChange)
{
    knobs.p_dontnotify(12, 2000, false);
    EXPECT_EQ(knobs.p(12), 1000);
    EXPECT_TRUE(knobs.changed.empty());
    EXPECT_EQ(knobs.GetChangeCount(), 1);

    knobs.p1(12, 7);
    knobs.p1(12, 7);
    EXPECT_EQ(knobs.p1(12), 7);
    EXPECT_EQ(knobs.changed, std::vector<long> {12});
    EXPECT_EQ(knobs.GetChangeCount(), 2);
}

TEST_F(KnobsTest, TextKnobsHoldTheirOwnCopies)
{
    std::string name = "Intro";
    knobs.p(20, Text(name.c_str()), true, true);
    // Changing the source after the write shows that the knob doesn't point into the caller's
    // buffer.
    name[0] = 'X';
    EXPECT_STREQ(TextOf(knobs.p(20)), "Intro");
    knobs.p(20, Text("Intro"), true, true); // equal text: nothing happens
    EXPECT_EQ(knobs.changed.size(), 1u);
    // For a text knob 0 means no text. Going from a text to none is a real change, so the hook
    // runs a second time.
    knobs.p(20, 0, true, true);
    EXPECT_EQ(knobs.p(20), 0);
    EXPECT_EQ(knobs.changed.size(), 2u);
}

TEST_F(KnobsTest, ResetAndDefaultsAreSharedThroughTheTable)
{
    knobs.p(9, 10, true, true);
    knobs.p(20, Text("verse"), true, true);
    // Copies the current values into the shared type. That is why a set created afterwards on the
    // same type starts with 10 and "verse".
    knobs.SetAsDefaults();
    RecordingKnobs other(&type, nullptr);
    EXPECT_EQ(other.p(9), 10);
    EXPECT_STREQ(TextOf(other.p(20)), "verse");

    knobs.SetDefKnobValue(9, 99); // clamped like a value
    EXPECT_EQ(knobs.GetDefKnobValue(9), 16);
    knobs.ResetToDefaults();
    EXPECT_EQ(knobs.p(9), 16);
}

// Dirties a set in several ways first (a changed default, numbers, a text, a secondary value and a
// load), then compares it knob by knob with one built from the same type. The new default "verse"
// must survive, since it belongs to the type and not to the set.
TEST_F(KnobsTest, RenewingLeavesTheSetAsANewOneAndCallsNoHook)
{
    knobs.SetDefKnobValue(20, Text("verse"));
    knobs.p(9, 11, true, true);
    knobs.p(20, Text("chorus"), true, true);
    knobs.p1(12, 7);
    ByteInput in(Bytes().i32(1).i32(1).i32(static_cast<int32_t>(MXFourCC("MODE"))).i8(MXKNOB_ENUM).i32(-3).s);
    ASSERT_TRUE(knobs.Load(in, MXKNOB_F_USER));
    // The writes and the load above have filled the logs; without clearing them, the empty checks
    // below would fail whatever Renew does.
    ClearHooks();

    knobs.Renew();
    const RecordingKnobs fresh(&type, nullptr);
    EXPECT_TRUE(knobs.changing.empty());
    EXPECT_TRUE(knobs.changed.empty());
    for (const MXKnobType& t : table) {
        const long n = static_cast<long>(t.mIndex);
        // CompareKnobValue is needed here because a text value is a pointer: two sets with equal
        // texts hold different pointers, and a plain comparison would call them different.
        EXPECT_EQ(knobs.CompareKnobValue(n, fresh.p(n)), 0) << n;
        EXPECT_EQ(knobs.p1(n), fresh.p1(n)) << n;
    }
    EXPECT_STREQ(TextOf(knobs.p(20)), "verse");
    EXPECT_NE(knobs.p(20), knobs.GetDefKnobValue(20)) << "its own copy";
    EXPECT_EQ(knobs.GetChangeCount(), 0);
    EXPECT_EQ(knobs.GetLayoutChangeCount(), 0);

    // 11 differs from the renewed default of 4, so this counts as a change even though the knob
    // held 11 before Renew.
    knobs.p(9, 11, true, true); // and it works on as a new set does
    EXPECT_EQ(knobs.changed, std::vector<long> {9});
    EXPECT_EQ(knobs.GetLayoutChangeCount(), 1);
}

TEST_F(KnobsTest, AConstTableRefusesChangesToItsDescriptions)
{
    // data() of a const vector yields a pointer to const, so the type gets a table it may not
    // write to. The value 1 is within the range of knob 9, so a default that is still 4 shows a
    // refusal and not clamping.
    const std::vector<MXKnobType> constant = mxtest::MakeTable();
    MXKnobsType fixed(constant.data(), static_cast<long>(constant.size()));
    RecordingKnobs k(&fixed, nullptr);
    k.SetDefKnobValue(9, 1);
    EXPECT_EQ(k.GetDefKnobValue(9), 4);
}

TEST_F(KnobsTest, SavingWritesOnlyTheKnobsTheMaskSelects)
{
    struct Case {
        long mask;
        std::vector<uint32_t> ids;
    };
    // The expected ids stand in the order in which they are written, which is table order. A user
    // save leaves CHRT out until the preset name mask is added, and GLOB appears only under the
    // master mask.
    for (const Case& c : {Case {MXKNOB_F_LAYOUT, {MXFourCC("VOLU")}},
             Case {MXKNOB_F_USER, {MXFourCC("VOLU"), MXFourCC("MODE"), MXFourCC("NAME")}},
             Case {MXKNOB_F_USER | MXKNOB_MASK_PRESETNAMES,
                 {MXFourCC("VOLU"), MXFourCC("MODE"), MXFourCC("NAME"), MXFourCC("CHRT")}},
             Case {MXKNOB_F_MASTER, {MXFourCC("GLOB")}}}) {
        SCOPED_TRACE(c.mask);
        std::string bytes;
        Zorvanta::StringOutputStream out(bytes);
        ASSERT_TRUE(knobs.Save(out, c.mask));
        ByteInput in(bytes);
        EXPECT_EQ(in.ReadInt32(), 1);
        // This has to be an assertion that ends the test: with a wrong count the loop below would
        // read entries that aren't there.
        ASSERT_EQ(in.ReadInt32(), static_cast<int32_t>(c.ids.size()));
        for (uint32_t id : c.ids) {
            EXPECT_EQ(in.ReadUInt32(), id);
            // The type byte tells how long the value is, so it must be read before the value can
            // be stepped over. The check for zero remaining bytes then proves that nothing extra
            // was written.
            EXPECT_TRUE(MXSkipKnobValue(in, in.ReadInt8()));
        }
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST_F(KnobsTest, LoadingSkipsUnknownIdsExactlyAndKeepsReadingInStep)
{
    // The unknown entries come first, one number and one text. If either were skipped by the wrong
    // length, the ids of VOLU and NAME would be read from the wrong place and both values would be
    // lost.
    const std::string bytes = Bytes()
                                  .i32(1)
                                  .i32(4)
                                  .i32(static_cast<int32_t>(MXFourCC("XXXX")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(123)
                                  .i32(static_cast<int32_t>(MXFourCC("YYYY")))
                                  .i8(MXKNOB_TEXT)
                                  .text("hello")
                                  .i32(static_cast<int32_t>(MXFourCC("VOLU")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(300) // above the maximum
                                  .i32(static_cast<int32_t>(MXFourCC("NAME")))
                                  .i8(MXKNOB_TEXT)
                                  .text("chorus")
                                  .s;
    ByteInput in(bytes);
    ASSERT_TRUE(knobs.Load(in, MXKNOB_F_USER));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(knobs.p(9), 16);
    EXPECT_STREQ(TextOf(knobs.p(20)), "chorus");
    EXPECT_EQ(knobs.changed, (std::vector<long> {9, 20}));
    EXPECT_EQ(knobs.GetChangeCount(), 2);
}

// The stream sets VOLU to 4, which it already holds, and its hook still runs. GLOB isn't selected
// by the user mask, so its 7 is read past and the knob stays at 500.
TEST_F(KnobsTest, LoadingNotifiesEvenWhenTheValueIsUnchangedAndSkipsWhatTheMaskLeavesOut)
{
    const std::string bytes = Bytes()
                                  .i32(1)
                                  .i32(2)
                                  .i32(static_cast<int32_t>(MXFourCC("VOLU")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(4)
                                  .i32(static_cast<int32_t>(MXFourCC("GLOB")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(7)
                                  .s;
    ByteInput in(bytes);
    ASSERT_TRUE(knobs.Load(in, MXKNOB_F_USER));
    EXPECT_EQ(knobs.changed, std::vector<long> {9});
    EXPECT_EQ(knobs.p(12), 500);
}

TEST_F(KnobsTest, EntriesWhoseRecordedTypeIsOfTheOtherFormAreSkipped)
{
    // A text recorded for a number knob, and a number recorded for a text knob: reading
    // either into the slot would later free a number as a text.
    const std::string bytes = Bytes()
                                  .i32(1)
                                  .i32(3)
                                  .i32(static_cast<int32_t>(MXFourCC("VOLU")))
                                  .i8(MXKNOB_TEXT)
                                  .text("abcde")
                                  .i32(static_cast<int32_t>(MXFourCC("NAME")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(0x1234)
                                  .i32(static_cast<int32_t>(MXFourCC("MODE")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(3)
                                  .s;
    ByteInput in(bytes);
    ASSERT_TRUE(knobs.Load(in, MXKNOB_F_USER));
    EXPECT_EQ(knobs.p(9), 4);
    EXPECT_EQ(knobs.p(20), 0);
    // MODE is an enum recorded here as a number. Both are stored as plain integers, so the entry
    // is accepted; only a mix of text and number is skipped.
    EXPECT_EQ(knobs.p(10), 3);
    EXPECT_EQ(knobs.changed, std::vector<long> {10});
}

TEST_F(KnobsTest, DamagedTextLengthsStopTheLoad)
{
    // A negative length, one above the limit, and one that is allowed but longer than the three
    // bytes that follow. Each must fail the load and leave the knob without text.
    for (int32_t length : {-1, MXKnobType::kMaxTextLength + 1, 1000}) {
        SCOPED_TRACE(length);
        const std::string bytes
            = Bytes().i32(1).i32(1).i32(static_cast<int32_t>(MXFourCC("NAME"))).i8(MXKNOB_TEXT).i32(length).s
            + "abc";
        ByteInput in(bytes);
        EXPECT_FALSE(knobs.Load(in, MXKNOB_F_USER));
        EXPECT_EQ(knobs.p(20), 0);
    }
}

TEST_F(KnobsTest, FilesRoundTripAndReplaceTheOldFileWhole)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.qbk");
    // Puts another file at the target path first, so that the save has to replace it. Leftover
    // bytes of the old contents must not get into the load below.
    kvtest::WriteFileBytes(path, "old contents");
    knobs.p(9, 7, true, true);
    knobs.p(10, -3, true, true);
    knobs.p(20, Text("bridge"), true, true);
    ASSERT_TRUE(knobs.Save(path.c_str(), MXKNOB_F_USER));

    RecordingKnobs loaded(&type, nullptr);
    ASSERT_TRUE(loaded.Load(path.c_str(), MXKNOB_F_USER));
    EXPECT_EQ(loaded.p(9), 7);
    EXPECT_EQ(loaded.p(10), -3);
    EXPECT_STREQ(TextOf(loaded.p(20)), "bridge");

    EXPECT_FALSE(loaded.Load(dir.file("missing.qbk").c_str(), MXKNOB_F_USER));
    EXPECT_FALSE(knobs.Save(dir.file("no/such/folder.qbk").c_str(), MXKNOB_F_USER));
}

TEST_F(KnobsTest, TruncatedAndScrambledStreamsAreRefusedWithoutHarm)
{
    knobs.p(20, Text("a longer text value"), true, true);
    std::string good;
    Zorvanta::StringOutputStream out(good);
    ASSERT_TRUE(knobs.Save(out, MXKNOB_F_USER | MXKNOB_F_MASTER));

    // Tries every proper prefix, from no bytes up to all but the last one. The entry count stands
    // at the front, so a cut anywhere leaves entries missing and can't pass for a shorter valid
    // stream.
    for (size_t n = 0; n < good.size(); ++n) {
        RecordingKnobs k(&type, nullptr);
        ByteInput in(good.substr(0, n));
        EXPECT_FALSE(k.Load(in, MXKNOB_F_USER | MXKNOB_F_MASTER)) << n;

        // A memory stream raises on reading past the end instead.
        Zorvanta::StreamBuffer buffer(good.data(), n);
        Zorvanta::MemoryStream mem(buffer);
        EXPECT_THROW(k.Load(mem, MXKNOB_F_USER | MXKNOB_F_MASTER), Zorvanta::StreamBufferException) << n;
    }

    // The fixed seed gives the same damaged streams on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        std::string bad = good;
        for (int flips = 0; flips < 3; ++flips)
            bad[rng() % bad.size()] = static_cast<char>(rng());
        RecordingKnobs k(&type, nullptr);
        ByteInput in(bad);
        // The result is ignored because a changed byte may still leave a readable stream, for
        // example with another number in it. What must hold either way is that knob 9 stays within
        // 0 to 16.
        k.Load(in, MXKNOB_F_USER | MXKNOB_F_MASTER);
        EXPECT_GE(k.p(9), 0);
        EXPECT_LE(k.p(9), 16);
    }
}

} // namespace
