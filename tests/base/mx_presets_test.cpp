/*
 * Checks named presets, which are snapshots of chosen knobs kept in one sorted list per preset
 * type, and the master that holds the lists. AddPreset copies the member knobs out of a knob set,
 * and SetKnobsVal puts them back. Writing or loading a preset name knob does the same by looking
 * the name up through the master the set was built with. Adding and deleting raise the counters of
 * list and master and notify the app. Other tests cover the preset file, damaged input and the
 * watcher that reports changed member values.
 */
#include "base/Delegate.h"
#include "base/FileBytes.h"
#include "base/MXEffect.h"
#include "base/MXKnobs.h"
#include "base/MXPresets.h"
#include "base/StreamBuffer.h"

#include "MXTestKnobs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using mxtest::ByteInput;
using mxtest::Bytes;
using mxtest::RecordingKnobs;
using mxtest::Text;
using mxtest::TextOf;

namespace {

// Stands in for the application: it logs the type id of each preset notification, while the
// settings calls store nothing and hand back the given default, so no test depends on saved
// settings.
class CountingApp : public MXApp {
public:
    void OnPresetChanged(long id) override { notified.push_back(id); }
    int GetInt(const char*, const char*, int def) override { return def; }
    int WriteInt(const char*, const char*, int) override { return 0; }
    Zorvanta::String GetPath() const override { return ""; }

    std::vector<long> notified;
};

const uint32_t kChart = MXFourCC("CHRT");
const uint32_t kBoard = MXFourCC("KBRD");

// The members build on each other from top to bottom: the preset types point to type and to the
// member arrays, the master to app, the lists come from the master, and knobs gets the master so
// that its name knobs can find presets. Moving a declaration up can hand out a pointer to
// something not yet constructed.
class PresetsTest : public ::testing::Test {
protected:
    std::vector<MXKnobType> table = mxtest::MakeTable();
    MXKnobsType type {table.data(), static_cast<long>(table.size())};
    // The chart presets hold VOLU and NAME; the keyboard presets hold MODE.
    const long chartMembers[2] = {9, 20};
    const long boardMembers[1] = {10};
    MXPresetsType chartType {kChart, &type, chartMembers, 2};
    MXPresetsType boardType {kBoard, &type, boardMembers, 1};
    CountingApp app;
    MXPresetsMaster master {&app};
    MXPresets* chart = master.AddPresets(&chartType);
    MXPresets* board = master.AddPresets(&boardType);
    RecordingKnobs knobs {&type, &master};

    // Stores the current state of knobs under a name after setting the volume, so NAME is saved
    // with whatever text it holds at the time. A failed assertion in here ends only this helper,
    // not the calling test.
    void Add(MXPresets* list, const char* name, long volume)
    {
        knobs.p(9, volume, true, true);
        ASSERT_TRUE(list->AddPreset(name, knobs));
    }
    std::vector<std::string> Names(const MXPresets* list) const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < list->GetCount(); ++i)
            names.push_back(list->GetName(i));
        return names;
    }
};

TEST_F(PresetsTest, PresetsKeepByteWiseNameOrderAndAddingAnExistingNameReplacesIt)
{
    Add(chart, "b", 1);
    Add(chart, "a", 2);
    Add(chart, "c", 3);
    Add(chart, "Z", 4);
    // Names compare by byte value, not alphabetically: 'Z' is 0x5A and 'a' is 0x61, so "Z" comes
    // first.
    EXPECT_EQ(Names(chart), (std::vector<std::string> {"Z", "a", "b", "c"}));
    EXPECT_EQ(app.notified.size(), 4u);

    Add(chart, "b", 9);
    EXPECT_EQ(Names(chart), (std::vector<std::string> {"Z", "a", "b", "c"}));
    EXPECT_EQ(chart->GetPresetByName("b")->GetValue(0), 9);
    // Four additions and one replacement make five notifications with the chart's id. A
    // replacement counts just like an addition, though the number of presets stays at four.
    EXPECT_EQ(app.notified, (std::vector<long>(5, kChart)));
    EXPECT_EQ(chart->GetChangeCount(), 5);
    EXPECT_EQ(master.GetChangeCount(), 5);
}

TEST_F(PresetsTest, DeletingAMissingNameChangesNothing)
{
    Add(chart, "a", 1);
    EXPECT_FALSE(chart->DeletePreset("missing"));
    // The 1 is left over from adding "a"; the failed deletion must raise neither counter and must
    // not notify the app.
    EXPECT_EQ(chart->GetChangeCount(), 1);
    EXPECT_EQ(master.GetChangeCount(), 1);
    EXPECT_EQ(app.notified.size(), 1u);
    EXPECT_TRUE(chart->DeletePreset("a"));
    EXPECT_EQ(chart->GetCount(), 0u);
    EXPECT_EQ(app.notified.size(), 2u);
}

TEST_F(PresetsTest, ApplyingAndComparingPresets)
{
    knobs.p(20, Text("verse text"), true, true);
    Add(chart, "verse", 12);
    knobs.p(9, 1, true, true);
    EXPECT_NE(chart->CompareKnobsVal("verse", knobs), 0);
    // A missing preset compares as equal, so 0 alone doesn't tell that the preset exists.
    // SetKnobsVal does tell, by returning false.
    EXPECT_EQ(chart->CompareKnobsVal("missing", knobs), 0);
    EXPECT_FALSE(chart->SetKnobsVal("missing", knobs));
    ASSERT_TRUE(chart->SetKnobsVal("verse", knobs));
    EXPECT_EQ(knobs.p(9), 12);
    EXPECT_EQ(chart->CompareKnobsVal("verse", knobs), 0);
}

// Knob 21 holds the name of a chart preset. Writing it with notification applies that preset to
// the member knobs, so the test follows VOLU: 2 becomes 15 through "loud", and no name brings back
// the default of 4.
TEST_F(PresetsTest, SettingAPresetNameKnobAppliesThePresetOrTheDefaults)
{
    Add(chart, "loud", 15);
    knobs.p(9, 2, true, true);
    knobs.p(21, Text("loud"), true, true);
    EXPECT_EQ(knobs.p(9), 15);
    knobs.p(9, 3, true, true);
    // The fourth argument asks for hooks on change only, and the name is the same as before. The
    // preset must be applied all the same, because VOLU has moved away to 3.
    knobs.p(21, Text("loud"), true, true); // unchanged name: the preset still applies
    EXPECT_EQ(knobs.p(9), 15);
    knobs.p(21, 0, true, true);
    EXPECT_EQ(knobs.p(9), 4); // the default
    // With notification off the name is stored but the preset isn't applied, so VOLU keeps its 4
    // and doesn't go to 15.
    knobs.p(21, Text("loud"), false, true);
    EXPECT_EQ(knobs.p(9), 4);
}

TEST_F(PresetsTest, LoadingAPresetNameKnobAppliesThePresetOrTheDefaultsForAnEmptyName)
{
    Add(chart, "soft", 1);
    knobs.p(9, 8, true, true);
    // The order matters: "soft" first moves VOLU to 1, so the 4 after the empty name can only come
    // from resetting to the defaults.
    for (const std::string& name : {std::string("soft"), std::string()}) {
        const std::string bytes
            = Bytes().i32(1).i32(1).i32(static_cast<int32_t>(kChart)).i8(MXKNOB_PRESET).text(name).s;
        ByteInput in(bytes);
        ASSERT_TRUE(knobs.Load(in, MXKNOB_F_USER | MXKNOB_MASK_PRESETNAMES));
        EXPECT_EQ(knobs.p(9), name.empty() ? 4 : 1);
    }
}

// The preset contains the knob that names it, so applying it writes that name again, which would
// apply it again without end. The log must show a single change of knob 9.
TEST_F(PresetsTest, APresetThatHoldsItsOwnNameKnobAppliesOnce)
{
    const long selfMembers[2] = {9, 21};
    MXPresetsType selfType(kChart, &type, selfMembers, 2);
    MXPresetsMaster selfMaster(nullptr);
    MXPresets* self = selfMaster.AddPresets(&selfType);
    RecordingKnobs k(&type, &selfMaster);
    k.p(9, 5, true, true);
    // Sets the name quietly, since no such preset exists yet. The snapshot taken next then
    // contains its own name.
    k.p_dontnotify(21, Text("self"), false);
    ASSERT_TRUE(self->AddPreset("self", k));

    k.p(9, 0, true, true);
    k.changed.clear();
    k.p(21, Text("self"), true, true);
    EXPECT_EQ(k.p(9), 5);
    // Knob 21 isn't in the log because it already held "self"; only VOLU went from 0 to 5.
    EXPECT_EQ(k.changed, std::vector<long> {9});
}

// Preset "x" holds VOLU 6 and the name "y"; preset "y" holds MODE 9 and the name "x". Setting "x"
// must apply both, so VOLU becomes 6 and MODE becomes 9, and must stop when "y" leads back to "x".
TEST_F(PresetsTest, TwoPresetTypesThatHoldEachOthersNameKnobsDoNotRecurse)
{
    const long chartWithBoard[2] = {9, 22};
    const long boardWithChart[2] = {10, 21};
    MXPresetsType a(kChart, &type, chartWithBoard, 2);
    MXPresetsType b(kBoard, &type, boardWithChart, 2);
    MXPresetsMaster m(nullptr);
    MXPresets* la = m.AddPresets(&a);
    MXPresets* lb = m.AddPresets(&b);
    RecordingKnobs k(&type, &m);
    k.p(9, 6, false, true);
    k.p(22, Text("y"), false, true);
    ASSERT_TRUE(la->AddPreset("x", k));
    k.p(10, 9, false, true);
    k.p(21, Text("x"), false, true);
    ASSERT_TRUE(lb->AddPreset("y", k));

    // Both numbers are cleared without touching the name knobs, so 6 and 9 can come back only
    // through the presets.
    k.p(9, 0, false, true);
    k.p(10, 0, false, true);
    k.p(21, Text("x"), true, false);
    EXPECT_EQ(k.p(9), 6);
    EXPECT_EQ(k.p(10), 9);
}

TEST_F(PresetsTest, ThePresetFileRoundTripsAndLoadingAddsToTheLists)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("Presets.qbp");
    knobs.p(20, Text("intro words"), true, true);
    Add(chart, "one", 3);
    Add(chart, "two", 11);
    knobs.p(10, 42, true, true);
    ASSERT_TRUE(board->AddPreset("keys", knobs));
    ASSERT_TRUE(master.Save(path.c_str()));

    MXPresetsMaster loaded(nullptr);
    // The lists have to be registered before loading, because a block in the file is matched to a
    // list by its type id and a block without a list is skipped.
    MXPresets* lc = loaded.AddPresets(&chartType);
    MXPresets* lb = loaded.AddPresets(&boardType);
    RecordingKnobs scratch(&type, nullptr);
    // A preset that isn't in the file; it must still be there afterwards, sorted in behind "one"
    // and "two".
    ASSERT_TRUE(lc->AddPreset("zzz", scratch));
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(Names(lc), (std::vector<std::string> {"one", "two", "zzz"}));
    EXPECT_EQ(lc->GetPresetByName("two")->GetValue(0), 11);
    EXPECT_STREQ(TextOf(lc->GetPresetByName("one")->GetValue(1)), "intro words");
    EXPECT_EQ(Names(lb), std::vector<std::string> {"keys"});
    EXPECT_EQ(lb->GetPresetByName("keys")->GetValue(0), 42);

    EXPECT_FALSE(loaded.Load(dir.file("missing.qbp").c_str()));
}

// The stream has no block lengths, so an unknown block can be passed only by walking it: read the
// types of its knobs, then step over each name and value by those types. A mistake in that walk
// would misplace the start of the keyboard block, which is why a known block follows.
TEST_F(PresetsTest, AnUnknownBlockBetweenTwoKnownOnesIsSkippedWhole)
{
    const std::string bytes = Bytes()
                                  .i32(1)
                                  // chart: VOLU and NAME, one preset
                                  .i32(static_cast<int32_t>(kChart))
                                  .i32(1)
                                  .i32(2)
                                  .i32(static_cast<int32_t>(MXFourCC("VOLU")))
                                  .i8(MXKNOB_NUMBER)
                                  .i32(static_cast<int32_t>(MXFourCC("NAME")))
                                  .i8(MXKNOB_TEXT)
                                  .i32(1)
                                  .text("c1")
                                  .i32(13)
                                  .text("words")
                                  // a type nobody knows, with a text value
                                  .i32(static_cast<int32_t>(MXFourCC("QQQQ")))
                                  .i32(1)
                                  .i32(1)
                                  .i32(static_cast<int32_t>(MXFourCC("QTXT")))
                                  .i8(MXKNOB_TEXT)
                                  .i32(2)
                                  .text("q1")
                                  .text("long unknown text")
                                  .text("q2")
                                  .text("")
                                  // keyboard: MODE, one preset
                                  .i32(static_cast<int32_t>(kBoard))
                                  .i32(1)
                                  .i32(1)
                                  .i32(static_cast<int32_t>(MXFourCC("MODE")))
                                  .i8(MXKNOB_ENUM)
                                  .i32(1)
                                  .text("k1")
                                  .i32(-2)
                                  .i32(0)
                                  .s;
    ByteInput in(bytes);
    ASSERT_TRUE(master.Load(in));
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_NE(chart->GetPresetByName("c1"), nullptr);
    EXPECT_EQ(chart->GetPresetByName("c1")->GetValue(0), 13);
    ASSERT_NE(board->GetPresetByName("k1"), nullptr);
    EXPECT_EQ(board->GetPresetByName("k1")->GetValue(0), -2);
    // Loading fills the lists without notifying the app, unlike AddPreset.
    EXPECT_TRUE(app.notified.empty());
}

// Calls the loader for a single block directly, so the stream starts behind the type id, which the
// caller passes as chartType, and has no end marker. Values whose knobs don't fit must still be
// read and dropped to reach the end.
TEST_F(PresetsTest, KnobsThatAreNoMembersOrOfTheOtherFormAreSkippedAndMissingMembersKeepDefaults)
{
    const std::string bytes = Bytes()
                                  .i32(1)
                                  .i32(3)
                                  .i32(static_cast<int32_t>(MXFourCC("GLOB"))) // no member
                                  .i8(MXKNOB_NUMBER)
                                  .i32(static_cast<int32_t>(MXFourCC("NAME"))) // a number for a text
                                  .i8(MXKNOB_NUMBER)
                                  .i32(static_cast<int32_t>(MXFourCC("XXXX"))) // unknown
                                  .i8(MXKNOB_TEXT)
                                  .i32(1)
                                  .text("p")
                                  .i32(777)
                                  .i32(0x5555)
                                  .text("dropped")
                                  .s;
    ByteInput in(bytes);
    ASSERT_TRUE(MXPresets::Load(in, &chartType, chart));
    EXPECT_EQ(in.Remaining(), 0u);
    const MXPreset* p = chart->GetPresetByName("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValue(0), 4); // VOLU's default
    // The recorded 0x5555 must not land here: a text value is a pointer, and a number in its place
    // would be used as an address.
    EXPECT_EQ(p->GetValue(1), 0); // NAME stays without text
}

TEST_F(PresetsTest, AFileWithOnlyTheVersionAndTheEndLoadsNothing)
{
    Add(chart, "kept", 2);
    // After the version, the 0 stands where the type id of the next block would be and ends the
    // file. Presets already in the list are kept.
    ByteInput in(Bytes().i32(1).i32(0).s);
    ASSERT_TRUE(master.Load(in));
    EXPECT_EQ(Names(chart), std::vector<std::string> {"kept"});
}

TEST_F(PresetsTest, TruncatedAndScrambledPresetFilesAreRefusedWithoutHarm)
{
    knobs.p(20, Text("some words"), true, true);
    Add(chart, "first", 3);
    Add(chart, "second", 5);
    ASSERT_TRUE(board->AddPreset("keys", knobs));
    std::string good;
    Zorvanta::StringOutputStream out(good);
    ASSERT_TRUE(master.Save(out));

    // Even the prefixes that lack only part of the end marker must be refused, so a file counts as
    // complete only when that marker has been read.
    for (size_t n = 0; n < good.size(); ++n) {
        MXPresetsMaster m(nullptr);
        m.AddPresets(&chartType);
        m.AddPresets(&boardType);
        ByteInput in(good.substr(0, n));
        EXPECT_FALSE(m.Load(in)) << n;
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string bad = good;
        for (int flips = 0; flips < 3; ++flips)
            bad[rng() % bad.size()] = static_cast<char>(rng());
        MXPresetsMaster m(nullptr);
        // Only the chart list is registered here, so the keyboard block goes through the skipping
        // of unknown types with damaged bytes as well. The result isn't checked, since some
        // changes leave a readable file; the load just has to come back.
        m.AddPresets(&chartType);
        ByteInput in(bad);
        m.Load(in);
    }
}

struct NameCollector : Zorvanta::Object {
    // Copies the name into a string, so the collected names don't depend on how long the pointer
    // stays valid.
    void Take(const char* name) { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(PresetsTest, IterateHandsEveryNameInOrder)
{
    Add(chart, "b", 1);
    Add(chart, "a", 1);
    NameCollector collector;
    chart->Iterate(Zorvanta::MemberDelegate(&collector, &NameCollector::Take));
    EXPECT_EQ(collector.names, (std::vector<std::string> {"a", "b"}));
}

TEST_F(PresetsTest, TheWatcherReportsRealChangesOnly)
{
    MXKnobsWatcher watcher(&chartType, &knobs);
    // The first check reports a change although nothing was written since the watcher was made; it
    // sets the state that later checks compare with.
    EXPECT_TRUE(watcher.CheckState());
    EXPECT_FALSE(watcher.CheckState());
    knobs.p(12, 1, true, true); // no member of the chart type
    EXPECT_FALSE(watcher.CheckState());
    knobs.p(9, 10, true, true);
    EXPECT_TRUE(watcher.CheckState());
    knobs.p(9, 11, true, true);
    knobs.p(9, 10, true, true); // back where it was
    // The watcher compares values and not counters: two writes happened since the last check, but
    // VOLU is 10 again, so there is nothing to report.
    EXPECT_FALSE(watcher.CheckState());
}

} // namespace
