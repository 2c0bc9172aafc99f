/*
 * Checks the guitar knob table, the preset lists built over it, the live knob set and the text
 * shown for an effect. The table tests walk the static array or look a row up by its knob number.
 * The knob tests set values through p, read them back and compare what the owner was told. Where a
 * test listens through insideChange, it attaches the listener only after the starting values are
 * in place, so the record holds just the changes under test.
 */
#include "GuitarKit.h"
#include "TempDir.h"

#include "guitar/Config.h"
#include "guitar/GuitarKnobs.h"
#include "guitar/KnobIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace guitar::config;

// A knob number is not an index into the table, so it is first turned into a position. Callers
// here pass only numbers the table holds.
const MXKnobType& Knob(long number)
{
    return GuitarKnobsType().GetType(GuitarKnobsType().Idx2Pos(number));
}

// The predicate is a plain function pointer, so only lambdas without captures can be passed.
int CountIf(bool (*pred)(const MXKnobType&))
{
    int n = 0;
    for (long i = 0; i < guitarKnobsArrSize; ++i)
        n += pred(guitarKnobsArr[i]) ? 1 : 0;
    return n;
}

// The names lie back to back, each closed by a zero, and an empty name ends the list: "a\0b\0" in
// a literal counts 2. The pointer must not be null, and an empty name in the middle would end the
// count early.
int NameCount(const char* names)
{
    int n = 0;
    for (const char* p = names; *p; p += std::strlen(p) + 1)
        ++n;
    return n;
}

// The whole table against itself: every number 9..1839 but two, unique ids, defaults in
// their ranges, value names that fit, and the group and type sizes the knob files expect.
TEST(GuitarKnobTable, HoldsEveryKnobNumberOnceWithUniqueIdsAndDefaultsInRange)
{
    // Stops here on a mismatch, since the counts further down assume the full table.
    ASSERT_EQ(guitarKnobsArrSize, kGuitarKnobs);
    std::set<long> numbers;
    std::set<uint32_t> ids;
    for (long i = 0; i < guitarKnobsArrSize; ++i) {
        const MXKnobType& t = guitarKnobsArr[i];
        EXPECT_TRUE(numbers.insert(static_cast<long>(t.mIndex)).second) << "number " << t.mIndex << " twice";
        EXPECT_TRUE(ids.insert(t.ID()).second) << "id of knob " << t.mIndex << " twice";
        // Preset knobs still take part in the two uniqueness checks above; only the range and name
        // checks leave them out.
        if (t.mType == MXKNOB_PRESET)
            continue;
        EXPECT_LE(t.mMin, t.mDef) << "knob " << t.mIndex;
        EXPECT_LE(t.mDef, t.mMax) << "knob " << t.mIndex;
        if (t.mType == MXKNOB_ENUM) {
            // This has to be an assertion that stops the test, because NameCount reads through the
            // pointer at once.
            ASSERT_NE(t.mValueNames, nullptr) << "knob " << t.mIndex;
            // Fewer names than values is allowed, more is not: knob 99 runs up to 8 with only
            // eight names.
            EXPECT_LE(NameCount(t.mValueNames), t.mMax - t.mMin + 1) << "knob " << t.mIndex;
        }
    }
    // Both gaps are checked too: 156 and 687 must be absent, so giving either number to a new knob
    // fails here.
    for (long n = kFirstGuitarKnob; n <= kLastGuitarKnob; ++n)
        EXPECT_EQ(numbers.count(n), n == 156 || n == 687 ? 0u : 1u) << "knob " << n;
    // Every knob the engine code names by constant.
    for (long n : {gk::kPosition, gk::kWahController, gk::kElectricModel, gk::kChordRecognition,
             gk::kStoredPlayMode, gk::kJoystickMode, gk::kPlayMode, gk::kShownType, gk::kShownUpdate,
             gk::kPatternMode, gk::SlotKnob(36, gk::kSlotR), gk::FxKnob(41, 3)})
        EXPECT_NE(GuitarKnobsType().FindPos(n), -1) << n;

    // The three type counts add up to 1829, which is the 1831 numbers from 9 to 1839 less the two
    // gaps. A new knob therefore changes one of these counts as well as the table size.
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return t.mType == MXKNOB_NUMBER; }), 1801);
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return t.mType == MXKNOB_ENUM; }), 22);
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return t.mType == MXKNOB_PRESET; }), 6);
    // 730, 894 and 183, with the 17 layout knobs and the five LAYOUT2 knobs below, also add up to
    // 1829. Moving a knob to another group shifts two of these numbers.
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return (t.mFlags & MXKNOB_F_USER) != 0; }), 730);
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return (t.mFlags & MXKNOB_F_MASTER) != 0; }), 894);
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return t.mFlags == 0; }), 183);
    EXPECT_EQ(
        CountIf([](const MXKnobType& t) { return (t.mAttributes & guitar::knobs::kKeyAttribute) != 0; }), 93);
    // Here the low byte as a whole must equal 1, while the key attribute above is tested as a bit.
    EXPECT_EQ(CountIf([](const MXKnobType& t) { return (t.mAttributes & 0xFF) == 1; }), 24);
    std::set<long> layout;
    // Only the layout bit is tested, and the set makes the result independent of the order of the
    // rows.
    for (long i = 0; i < guitarKnobsArrSize; ++i)
        if (guitarKnobsArr[i].mFlags & MXKNOB_F_LAYOUT)
            layout.insert(static_cast<long>(guitarKnobsArr[i].mIndex));
    EXPECT_EQ(layout, (std::set<long> {40, 76, 77, 79, 80, 82, 83, 85, 86, 87, 88, 89, 90, 91, 92, 93, 337}));
    // The whole flag word is compared, so these five may carry no other flag.
    for (long n = 94; n <= 98; ++n)
        EXPECT_EQ(Knob(n).mFlags, static_cast<uint32_t>(MXKNOB_F_LAYOUT2)) << n;
}

// The key path reads a knob at the position its number gives (Config.h), with no lookup:
// a row out of number order would have it read another knob.
TEST(GuitarKnobTable, EveryKnobLiesAtThePositionItsNumberGives)
{
    // The loop starts at 0 and runs one past the last number, so numbers outside the table and the
    // two gaps must give -1 as well. It stops at the first failure, since one row out of place
    // would shift those behind it.
    for (long n = 0; n <= kLastGuitarKnob + 1; ++n)
        ASSERT_EQ(GuitarKnobsType().FindPos(n), IsGuitarKnob(n) ? GuitarKnobPos(n) : -1) << "knob " << n;
}

TEST(GuitarKnobTable, KeepsTheValuesTheEngineIsBuiltAround)
{
    struct Row {
        long number;
        const char* id;
        long min, max, def;
    };
    // The case of the letters counts in an id: effect 8 has F08N but effect 18 has f18N. Changing
    // an id or a range here means changing what the engine and stored knobs agree on.
    const Row rows[] = {
        {364, "mdsl", 0, 10, 0},
        {318, "elmd", 0, 2, 1},
        {76, "KBdL", 0, 127, 12},
        {25, "ARrt", 0, 300, 20},
        {646, "bror", 0, 12, 2},
        {1395, "c*on", 0, 1, 1},
        {1396, "c1mi", 1, 127, 1},
        {1459, "cGMo", 1, 127, 127},
        {gk::SlotKnob(0, gk::kSlotEffect), "C00F", -5, 41, 0},
        {gk::SlotKnob(36, gk::kSlotState), "C36T", -1, 2147483647, -1},
        {gk::SlotKnob(5, gk::kSlotHold), "C05D", 0, 1, 1},
        {gk::FxKnob(8, 2), "F08N", 30, 150, 45},
        {gk::FxKnob(18, 2), "f18N", 200, 2000, 300},
        {1830, "chdt", -1, 70, -1},
        {1836, "chdu", 0, 3, 0},
        {1471, "M0pr", -1, 127, -1},
        {1680, "dbt0", -127, 127, 0},
        {1712, "acln", 0, 6, 1},
        {1837, "PtMd", 0, 3, 0},
    };
    for (const Row& r : rows) {
        const MXKnobType& t = Knob(r.number);
        // MXFourCC takes a reference to five chars, four letters and the closing zero, so the
        // pointer is cast to that. Each id in the rows must be exactly four letters long, or the
        // read would run past its end.
        EXPECT_EQ(t.ID(), MXFourCC(reinterpret_cast<const char(&)[5]>(*r.id))) << r.number;
        EXPECT_EQ(t.mMin, r.min) << r.number;
        EXPECT_EQ(t.mMax, r.max) << r.number;
        EXPECT_EQ(t.mDef, r.def) << r.number;
    }
    // Value 8 of the chord mode has no name.
    EXPECT_EQ(NameCount(Knob(99).mValueNames), 8);
    // With values from 0 to 8 and eight names, 0 to 7 are the named ones.
    EXPECT_EQ(Knob(99).mMax, 8);
}

TEST(GuitarPresetsMaster, ListsItsSixTypesWithTheirMembers)
{
    CGuitarPresetsMaster master(nullptr);
    struct Expect {
        const char* id;
        long members;
    };
    // The order matters, because the loop fetches the lists by index.
    const Expect lists[]
        = {{"CHRT", 9}, {"KBRD", 7}, {"CTRL", 264}, {"HUMN", 36}, {"USER", 726}, {"MSTR", 892}};
    // A shorter list must stop the test before GetList is asked for an index it does not have.
    ASSERT_EQ(master.GetListCount(), std::size(lists));
    for (size_t i = 0; i < std::size(lists); ++i) {
        const MXPresetsType* type = master.GetList(i)->GetType();
        EXPECT_EQ(type->GetID(), MXFourCC(reinterpret_cast<const char(&)[5]>(*lists[i].id))) << lists[i].id;
        EXPECT_EQ(type->GetCount(), lists[i].members) << lists[i].id;
    }
    // No list is registered under this id, so the full keyboard type is checked on its own below.
    EXPECT_EQ(master.GetPresetByID(MXFourCC("FKBD")), nullptr);
    EXPECT_EQ(FullKeyboardPresetsType().GetCount(), 47);
    // MemberPos gives -1 for a knob outside the list. Slot 3's state and slot 2's effect are left
    // out, while a knob of slot 35 is in.
    EXPECT_EQ(ControllersPresetsType().MemberPos(gk::SlotKnob(3, gk::kSlotState)), -1);
    EXPECT_EQ(ControllersPresetsType().MemberPos(gk::SlotKnob(2, gk::kSlotEffect)), -1);
    EXPECT_NE(ControllersPresetsType().MemberPos(gk::SlotKnob(35, gk::kSlotR)), -1);
}

TEST(GuitarKnobs, ASlotsNewEffectSetsItsHoldAndKeyDefaults)
{
    kvtest::EffectDouble effect;
    CGuitarKnobs& k = effect.knobs;
    const long d3 = gk::SlotKnob(3, gk::kSlotHold);
    const long k3 = gk::SlotKnob(3, gk::kSlotKeyPlays);
    // The hold is set to 0 first, so an effect that touched it would show. Effect 16 then clears
    // only the key knob, and effect 6 sets both to 1.
    k.p(d3, 0, true, true);
    k.p(gk::SlotKnob(3, gk::kSlotEffect), 16, true, true);
    EXPECT_EQ(k.p(k3), 0);
    EXPECT_EQ(k.p(d3), 0) << "a trill leaves the hold alone";
    k.p(gk::SlotKnob(3, gk::kSlotEffect), 6, true, true);
    EXPECT_EQ(k.p(d3), 1);
    EXPECT_EQ(k.p(k3), 1);

    // Slot 0 remembers its hold per effect type.
    const long d0 = gk::SlotKnob(0, gk::kSlotHold);
    const long f0 = gk::SlotKnob(0, gk::kSlotEffect);
    k.p(f0, 6, true, true);
    EXPECT_EQ(k.p(d0), 1) << "type 6 starts holding";
    k.p(d0, 0, true, true);
    k.p(f0, 2, true, true);
    EXPECT_EQ(k.p(d0), 0);
    // The hold is left at 0 under type 6 and at 1 under type 2. Each return must therefore flip
    // the current value, and a hold merely carried over would fail.
    k.p(d0, 1, true, true);
    k.p(f0, 6, true, true);
    EXPECT_EQ(k.p(d0), 0) << "the hold slot 0 had under type 6 comes back";
    k.p(f0, 2, true, true);
    EXPECT_EQ(k.p(d0), 1) << "and the one it had under type 2";
}

// Hears each hook with the value the knob holds at that moment.
struct HookLog : kvtest::MXEffectStub {
    // The knob set receives its owner when it is built, before the pointer back to it can be
    // filled in. A hook heard in between logs the value 0.
    void OnKnobChanging(long id) override { log.push_back({'<', id, knobs ? knobs->p(id) : 0}); }
    void OnKnobChanged(long id) override { log.push_back({'>', id, knobs ? knobs->p(id) : 0}); }
    struct Entry {
        char hook;
        long id;
        long value;
        // Lets the two logs be compared as whole vectors, order included.
        bool operator==(const Entry&) const = default;
    };
    // Not owned; the test points it at the set that reports to this log.
    const CGuitarKnobs* knobs = nullptr;
    std::vector<Entry> log;
};

TEST(GuitarKnobs, ACounterSetDirectlyActsAsTheGeneralSetDoes)
{
    // The engines publish their counters through SetCounter on every key event; the host
    // and editor must see exactly what p would have shown them.
    HookLog generalOwner, directOwner;
    // The owners are declared first, so they outlive the sets that hold pointers to them.
    CGuitarKnobs general(nullptr, &generalOwner), direct(nullptr, &directOwner);
    generalOwner.knobs = &general;
    directOwner.knobs = &direct;
    // Unchanged, changed, the same again, negative, clamped, equal once clamped.
    const long values[] = {0, 5, 5, -3, 10000, 9999, -10000, 0};
    for (long counter : {310L, 312L, 313L, 314L}) {
        for (long value : values) {
            general.p(counter, value, true, true);
            direct.SetCounter(counter, value);
            // Both sets are compared after every single value, so a difference shows at the value
            // that caused it.
            ASSERT_EQ(direct.p(counter), general.p(counter)) << counter << " " << value;
            ASSERT_EQ(direct.GetChangeCount(), general.GetChangeCount()) << counter << " " << value;
            ASSERT_EQ(direct.GetSettingsChangeCount(), general.GetSettingsChangeCount());
            ASSERT_EQ(direct.GetOwnSettingsChangeCount(), general.GetOwnSettingsChangeCount());
        }
    }
    EXPECT_EQ(directOwner.log, generalOwner.log);
    EXPECT_EQ(general.GetOwnSettingsChangeCount(), 0) << "counters are no settings the services read";
    // Starting from 0, the eight values make five real changes: to 5, to -3, to the upper limit,
    // to the lower limit and back to 0. Two hooks, five changes and four counters give 40 entries.
    EXPECT_EQ(generalOwner.log.size(), 4u * 2 * 5) << "each real change is told once, before and after";
}

TEST(GuitarKnobs, RenewingForgetsTheSlotHoldsAndShownValuesLikeANewSet)
{
    kvtest::EffectDouble effect;
    CGuitarKnobs& k = effect.knobs;
    const long d0 = gk::SlotKnob(0, gk::kSlotHold);
    const long f0 = gk::SlotKnob(0, gk::kSlotEffect);
    k.p(f0, 6, true, true);
    k.p(d0, 0, true, true);
    k.p(f0, 2, true, true); // slot 0 now remembers hold 0 under type 6
    k.p(gk::kElectricModel, 0, true, true);
    k.ShowValue(gk::kPlayMode, kModeSolo);

    k.Renew();
    // A newly built set is the yardstick, so the test needs no list of defaults of its own.
    const CGuitarKnobs fresh(nullptr, nullptr);
    for (long i = 0; i < guitarKnobsArrSize; ++i) {
        const long n = static_cast<long>(guitarKnobsArr[i].mIndex);
        ASSERT_EQ(k.CompareKnobValue(n, fresh.p(n)), 0) << n;
    }
    EXPECT_EQ(k.GetChangeCount(), 0);
    EXPECT_EQ(k.GetSettingsChangeCount(), 0);
    std::vector<long> changed;
    effect.insideChange = [&](long id) { changed.push_back(id); };
    // Had the remembered hold survived Renew, this would bring back 0 instead of the starting 1.
    k.p(f0, 6, true, true);
    EXPECT_EQ(k.p(d0), 1) << "type 6 starts holding again, as in a new set";
    EXPECT_FALSE(changed.empty()) << "the owner still hears of changes";
}

TEST(GuitarKnobs, ResetToDefaultsKeepsTheGuitarModel)
{
    kvtest::EffectDouble effect;
    effect.knobs.p(gk::kElectricModel, 0, true, true);
    effect.knobs.p(gk::kPlayMode, kModeSolo, true, true);
    std::vector<long> changed;
    // The two sets above go unrecorded. After the reset the list may hold the play mode alone, as
    // the model knob keeps its 0.
    effect.insideChange = [&](long id) { changed.push_back(id); };
    effect.knobs.ResetToDefaults();
    EXPECT_EQ(effect.knobs.p(gk::kElectricModel), 0);
    EXPECT_EQ(effect.knobs.p(gk::kPlayMode), kModeChords);
    EXPECT_EQ(changed, std::vector<long> {gk::kPlayMode}) << "only real changes are told";
}

TEST(GuitarKnobs, ValuesRoundTripThroughAKnobFileByGroup)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("Knobs.qbk");
    kvtest::EffectDouble saved;
    saved.knobs.p(gk::kPlayMode, kModeBassNPick, true, true); // playing group
    saved.knobs.p(1338, 5, true, true); // general: strum channel
    saved.knobs.p(76, 24, true, true); // layout
    saved.knobs.p(gk::kShownRoot, 4, true, true); // output, never saved
    // The playing group is written to the file as well, so its absence after loading is the work
    // of the load mask and not of a missing entry.
    ASSERT_TRUE(saved.knobs.Save(path.c_str(), MXKNOB_F_USER | MXKNOB_F_MASTER | MXKNOB_F_LAYOUT));

    // A second effect starts from the defaults, so 5 and 24 can only have come from the file.
    kvtest::EffectDouble loaded;
    ASSERT_TRUE(loaded.knobs.Load(path.c_str(), MXKNOB_F_USER | MXKNOB_F_LAYOUT));
    EXPECT_EQ(loaded.knobs.p(1338), 5);
    EXPECT_EQ(loaded.knobs.p(76), 24);
    EXPECT_EQ(loaded.knobs.p(gk::kPlayMode), kModeChords) << "the mask left the playing group out";
    EXPECT_EQ(loaded.knobs.p(gk::kShownRoot), -1);
}

TEST(GuitarKnobs, APresetAppliesThroughItsNameKnobAndTellsEachRealChangeOnce)
{
    CGuitarPresetsMaster master(nullptr);
    kvtest::EffectDouble effect(&master);
    CGuitarKnobs& k = effect.knobs;
    k.p(77, 96, true, true);
    k.p(79, 1, true, true);
    MXPresets* keyboard = master.GetPresetByID(MXFourCC("KBRD"));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->AddPreset("Short", k));
    // Both members are moved away from the stored 96 and 1, so applying the preset has something
    // to change in each.
    k.p(77, 108, true, true);
    k.p(79, 3, true, true);

    std::map<long, int> told;
    effect.insideChange = [&](long id) { ++told[id]; };
    const char name[] = "Short";
    // This knob takes the address of the name as its value, so the array must stay alive during
    // the call.
    k.p(75, reinterpret_cast<long>(name), true, true);
    EXPECT_EQ(k.p(77), 96);
    EXPECT_EQ(k.p(79), 1);
    EXPECT_EQ(told[77], 1);
    EXPECT_EQ(told[79], 1);
    // Uses count because indexing the map would itself create the entry.
    EXPECT_EQ(told.count(76), 0u) << "an unchanged member is not told";
}

TEST(FormatFX, PrintsEachEffectWithItsValuesOrTheirNames)
{
    struct Case {
        int fx, a, b;
        const char* text;
    };
    // A value without a name prints as a question mark, as with 10 for the tremolo. Effects 42 and
    // -1 give an empty text; 41 is the highest effect a slot accepts.
    const Case cases[] = {
        {0, 0, 0, "KS: Tapping"},
        {2, 5, 4, "KS: Bridge Mute (5, sens ?)"},
        {2, 128, 2, "KS: Bridge Mute (128, sens 2)"},
        {8, 5, 45, "KS: Slide Legato (5 st, 45 ms)"},
        {13, 4, 0, "KS: Tremolo (16th)"},
        {13, 10, 0, "KS: Tremolo (?)"},
        {15, 1, 9, "KS: Trill (1 st, 64T)"},
        {30, -1, 0, "KS: Fret Position (D#5 ... C6)"},
        {30, 0, 0, "KS: Fret Position (Open)"},
        {30, 18, 0, "KS: Fret Position (18)"},
        {31, 3, 0, "KS: Pick Position (+3)"},
        {37, 6, 0, "KS: String Select (auto)"},
        {38, 2, 0, "KS: Mode Toggle (BassNPick)"},
        {41, -1, 7, "KS: Transpose (-1 oct 7 st)"},
        {42, 0, 0, ""},
        {-1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        char text[64];
        FormatFX(c.fx, true, c.a, c.b, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "effect " << c.fx;
    }
    char small[8];
    // Eight bytes hold seven characters and the closing zero. The return value is the length
    // written, not the 11 characters of the full text.
    EXPECT_EQ(FormatFX(0, false, 0, 0, small, sizeof small), 7);
    EXPECT_STREQ(small, "KS: Tap");
}

} // namespace
