/*
 * Builds the process-wide knob table and the fixed preset types on first use, and implements the
 * per-instance knob set and presets master that work over them. A notified change runs through
 * OnKnobChanging while the old value is still stored, then the store, then OnKnobChanged, which
 * reports to the owner before it adjusts the controller slot whose effect type changed. SetCounter
 * takes that path in short form, and ShowValue stores without notifying. Both keep tallies that
 * the settings change counts subtract from the total. FormatFX stands apart and reads only a
 * constant text table.
 */
#include "guitar/GuitarKnobs.h"

#include "base/MXEffect.h"
#include "guitar/KnobIds.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace guitar::config;

// --- The preset types ------------------------------------------------------------------

namespace {

// The defaults a slot's hold (D) and key-plays (K) knobs take when the slot gets an effect
// type; every other type gives 0 and 0.
struct SlotDefaults {
    int hold;
    int keyPlays;
};
constexpr SlotDefaults kNoSlotDefaults {0, 0};
// Bound for the types OnKnobChanged acts on: from 44 up it leaves the slot alone. It is larger
// than kEffects, so types 42 and 43 still set the key-plays knob but have no entry in the slot-0
// hold memory.
constexpr int kFxDefaultCount = 44;

constexpr SlotDefaults FxDefaults(int type)
{
    switch (type) {
    case 1:
    case 2:
        return {0, 1};
    case 3:
    case 4:
    case 10:
    case 25:
        return {1, 0};
    case 6:
        return {1, 1};
    default:
        return kNoSlotDefaults;
    }
}

// Effect types whose hold knob a slot other than 0 keeps when it gets them.
bool KeepsHold(int type)
{
    // Slot 5 getting type 13 keeps its hold value and only has key-plays set to 0. Slot 0 never
    // asks this, as it restores its own remembered hold.
    return type == 13 || type == 14 || type == 15 || type == 16 || type == 23;
}

// Both ends are included, so Range(85, 93) gives nine numbers; first above last gives an empty
// list.
std::vector<long> Range(long first, long last)
{
    std::vector<long> v;
    for (long n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

void Append(std::vector<long>& v, std::initializer_list<long> numbers)
{
    v.insert(v.end(), numbers);
}

void Append(std::vector<long>& v, const std::vector<long>& more)
{
    v.insert(v.end(), more.begin(), more.end());
}

// The array reference accepts only four-character literals plus their terminator, so an id of the
// wrong length fails to compile.
MXPresetsType& MakeType(const char (&id)[5], const std::vector<long>& members)
{
    // Lives as long as the process, like the table it is over.
    return *new MXPresetsType(MXFourCC(id), &GuitarKnobsType(), members.data(), members.size());
}

// The members of the user or master group: the knobs with the flag, preset names left out.
std::vector<long> GroupMembers(uint32_t flag)
{
    // A preset-name knob applies its preset whenever it is set, so having one as a member would
    // let the loading of one preset start another.
    std::vector<long> members;
    for (long i = 0; i < guitarKnobsArrSize; ++i) {
        const MXKnobType& t = guitarKnobsArr[i];
        if ((t.mFlags & flag) && t.mType != MXKNOB_PRESET)
            members.push_back(static_cast<long>(t.mIndex));
    }
    return members;
}

} // namespace

MXKnobsType& GuitarKnobsType()
{
    // Initialised once even when several threads arrive together, and never deleted, so preset
    // types that refer to it cannot outlive it.
    static MXKnobsType* table = new MXKnobsType(guitarKnobsArr, guitarKnobsArrSize);
    return *table;
}

MXPresetsType& ChartPresetsType()
{
    static MXPresetsType& type = MakeType("CHRT", Range(85, 93));
    return type;
}

MXPresetsType& KeyboardPresetsType()
{
    static MXPresetsType& type = MakeType("KBRD", {76, 77, 337, 79, 80, 82, 83});
    return type;
}

MXPresetsType& FullKeyboardPresetsType()
{
    static MXPresetsType& type = []() -> MXPresetsType& {
        // 337 and 341 are placed here by hand, which is why the ranges below break around them:
        // together they cover 325..357 with no number twice. Keep that when adding members.
        std::vector<long> m {76, 77, 337, 79, 80, 82, 341, 78};
        Append(m, Range(325, 336));
        Append(m, Range(338, 340));
        Append(m, Range(342, 357));
        Append(m, {453, 399, 455, 454, 456, 458, 457, 459});
        return MakeType("FKBD", m);
    }();
    return type;
}

MXPresetsType& ControllersPresetsType()
{
    static MXPresetsType& type = []() -> MXPresetsType& {
        std::vector<long> m;
        // Slots 0 to 2 are left out, so loading a controllers preset does not list their knobs.
        for (int s = 3; s <= 35; ++s)
            for (int f = 0; f < gk::kSlotKnobs; ++f)
                if (f != gk::kSlotState)
                    m.push_back(gk::SlotKnob(s, f));
        return MakeType("CTRL", m);
    }();
    return type;
}

MXPresetsType& HumaniserPresetsType()
{
    static MXPresetsType& type = []() -> MXPresetsType& {
        std::vector<long> m = Range(1254, 1256);
        // The gaps between the ranges are deliberate to keep: 1283, for one, is the display knob
        // countTime has humanize_stime write, a shown result and not a setting to save.
        for (auto [a, b] : {std::pair {1258L, 1261L}, {1263L, 1265L}, {1267L, 1270L}, {1272L, 1274L},
                 {1276L, 1278L}, {1280L, 1282L}, {1284L, 1286L}})
            Append(m, Range(a, b));
        Append(m, {1288, 1297, 1289, 1290});
        Append(m, Range(1292, 1294));
        Append(m, {1296, 1298, 1299});
        return MakeType("HUMN", m);
    }();
    return type;
}

// --- The knob set ----------------------------------------------------------------------

CGuitarKnobs::CGuitarKnobs(MXPresetsMaster* presets, MXEffect* owner)
    : MXKnobs(&GuitarKnobsType(), presets)
    , mOwner(owner)
{
    // The hold array has no initialiser of its own, and OnKnobChanged copies from it into slot 0's
    // hold knob, so it must be filled before any effect change.
    ForgetHolds();
}

void CGuitarKnobs::ForgetHolds()
{
    std::fill(std::begin(mSlot0Hold), std::end(mSlot0Hold), 0);
    for (int type : guitar::knobs::kHoldingEffects)
        mSlot0Hold[type] = 1;
}

void CGuitarKnobs::Renew()
{
    MXKnobs::Renew();
    // Comes after the base class's part, so that a hold remembered by any hook run there is wiped
    // as well.
    ForgetHolds();
    mShownChanges = 0;
}

CGuitarKnobs::~CGuitarKnobs() = default;

void CGuitarKnobs::SetCounter(long id, long value)
{
    ZV_ASSERT(gk::IsPublishedCounter(id));
    const long pos = guitar::config::GuitarKnobPos(id);
    // A reference into the stored values: the assignment below writes the knob itself.
    long& slot = ValueAt(pos);
    if (slot == value)
        return;
    // Called before the store, so the owner can still read the old value.
    if (mOwner)
        mOwner->OnKnobChanging(id);
    const MXKnobType& type = GetKnobsType()->GetType(pos);
    slot = type.Validate(value);
    CountChange(type);
    // The owner is called directly here, bypassing this class's OnKnobChanged where notified
    // counter changes are otherwise tallied, so the tally is kept by hand. Without it
    // GetOwnSettingsChangeCount would move with every counter.
    ++mCounterChanges;
    if (mOwner)
        mOwner->OnKnobChanged(id);
}

void CGuitarKnobs::ShowValue(long id, long value)
{
    // The humanisers show mostly the same offset again.
    if (Get(id) == value)
        return;
    // The difference is taken instead of adding a fixed 1, so the tally matches whatever the store
    // really counted. If the count goes from 10 to 11, the shown tally grows by 1 and
    // GetSettingsChangeCount stays where it was.
    const int64_t before = GetChangeCount();
    p_dontnotify(id, value, false);
    mShownChanges += GetChangeCount() - before;
}

void CGuitarKnobs::OnKnobChanging(long id)
{
    if (id == gk::SlotKnob(0, gk::kSlotEffect)) {
        // Still the outgoing type, as the new one is not stored yet. If slot 0 leaves type 3 with
        // hold 0, entry 3 becomes 0, and a later return to type 3 restores 0 instead of the
        // initial 1.
        const long type = p(id);
        if (type >= 0 && type < kEffects)
            mSlot0Hold[type] = static_cast<int>(p(gk::SlotKnob(0, gk::kSlotHold)));
    }
    if (mOwner)
        mOwner->OnKnobChanging(id);
}

void CGuitarKnobs::OnKnobChanged(long id)
{
    // Every notified change was counted once just before.
    if (gk::IsPublishedCounter(id))
        ++mCounterChanges;
    if (mOwner)
        mOwner->OnKnobChanged(id);
    const long offset = id - gk::kSlotFirst;
    // Only a slot's effect knob passes. The hold and key-plays writes below re-enter this method
    // through their own notifications and stop here, which ends the nesting.
    if (offset < 0 || offset >= kCtrlSlots * gk::kSlotKnobs || offset % gk::kSlotKnobs != gk::kSlotEffect)
        return;
    const int slot = static_cast<int>(offset / gk::kSlotKnobs);
    const long type = p(id);
    if (type < 0 || type >= kFxDefaultCount)
        return;
    const SlotDefaults defaults = FxDefaults(static_cast<int>(type));
    if (slot == 0) {
        if (type < kEffects)
            p(gk::SlotKnob(0, gk::kSlotHold), mSlot0Hold[type], true, true);
    } else if (!KeepsHold(static_cast<int>(type))) {
        p(gk::SlotKnob(slot, gk::kSlotHold), defaults.hold, true, true);
    }
    p(gk::SlotKnob(slot, gk::kSlotKeyPlays), defaults.keyPlays, true, true);
}

void CGuitarKnobs::ResetToDefaults()
{
    const MXKnobsType& table = *GetKnobsType();
    for (long i = 0; i < table.GetCount(); ++i) {
        // SetKnobValue2Def takes the knob's number, not its position i in the table.
        const long index = static_cast<long>(table.GetType(i).mIndex);
        if (index != gk::kElectricModel)
            SetKnobValue2Def(index);
    }
}

// --- Effect display texts --------------------------------------------------------------

namespace {

constexpr const char* kNoteValues[] = {"4th", "4T", "8th", "8T", "16th", "16T", "32nd", "32T", "64th", "64T"};
constexpr const char* kSensitivity[] = {"off", "1", "2", "3"};
constexpr const char* kIntervals[]
    = {"mono", "4th down", "5th up", "Octave", "Power", "Power2", "2 Octaves", "Pwr Oct", "Pwr 2 Oct"};
constexpr const char* kFrets[] = {"D#5 ... C6", "Open", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18"};
constexpr const char* kWah[] = {"MIDI Control", "Auto Positive", "Auto Negative", "Modulation"};
constexpr const char* kFeedback[] = {"8", "5'", "8'", "5''", "8''", "5'''"};
constexpr const char* kStrings[] = {"1", "2", "3", "4", "5", "6", "auto"};
constexpr const char* kModes[] = {"Chords", "BassNChord", "BassNPick"};

struct Names {
    const char* const* names = nullptr;
    int first = 0;
    int count = 0;

    // With first -1 and 20 names, -1..18 are accepted and 0 picks the second name, "Open".
    // Anything else gives "?" instead of reading outside the array.
    const char* Of(int v) const { return v >= first && v < first + count ? names[v - first] : "?"; }
};

template<size_t N> constexpr Names List(const char* const (&names)[N], int first = 0)
{
    return Names {names, first, static_cast<int>(N)};
}

struct FxText {
    int kind; // 0 no value, 1 the first, 2 both
    const char* format;
    Names a; // a name list for the first value (kind 1), or none
    Names b; // a name list for the second value (kind 2), or none
};

// Indexed by effect type, so the row order is fixed. The kind and name lists must agree with the
// placeholders: a named value needs %s, a plain one %d. A missing row would be zero-filled and
// leave a null format.
const FxText kFxTexts[kEffects] = {
    {0, "KS: Tapping", {}, {}},
    {0, "KS: Mute", {}, {}},
    {2, "KS: Bridge Mute (%d, sens %s)", {}, List(kSensitivity)},
    {0, "KS: Harmonics", {}, {}},
    {0, "KS: Pinch Harmonics", {}, {}},
    {0, "KS: Slap", {}, {}},
    {0, "KS: Scrapes", {}, {}},
    {1, "KS: HammerOn Legato (%d st)", {}, {}},
    {2, "KS: Slide Legato (%d st, %d ms)", {}, {}},
    {0, "KS: Slide Down NoteOff", {}, {}},
    {0, "KS: Repeat NoteOff", {}, {}},
    {0, "KS: Chucka Full", {}, {}},
    {0, "KS: Chucka Mute Keys", {}, {}},
    {1, "KS: Tremolo (%s)", List(kNoteValues), {}},
    {1, "KS: Tremolo 1 beat (%s)", List(kNoteValues), {}},
    {2, "KS: Trill (%d st, %s)", {}, List(kNoteValues)},
    {2, "KS: Trill 1 shot (%d st, %s)", {}, List(kNoteValues)},
    {2, "KS: SlideUp (%d st, %d ms)", {}, {}},
    {2, "KS: SlideUp Trigger (%d st, %d ms)", {}, {}},
    {2, "KS: SlideDown (%d st, %d ms)", {}, {}},
    {2, "KS: SlideDown Trigger (%d st, %d ms)", {}, {}},
    {2, "KS: Bend (%d st, %d ms)", {}, {}},
    {2, "KS: Reverse Bend (%d st, %d ms)", {}, {}},
    {2, "KS: Unison Bend (%d st, %d ms)", {}, {}},
    {2, "KS: Unison Bend Trigger (%d st, %d ms)", {}, {}},
    {0, "KS: Hold", {}, {}},
    {0, "KS: Modulation", {}, {}},
    {0, "KS: Sustainer Trigger", {}, {}},
    {1, "KS: Violining (%d ms)", {}, {}},
    {1, "KS: Interval (%s)", List(kIntervals), {}},
    {1, "KS: Fret Position (%s)", List(kFrets, -1), {}},
    {1, "KS: Pick Position (%+d)", {}, {}},
    {1, "KS: Wah-Wah (%s)", List(kWah), {}},
    {1, "KS: FeedBack Trigger (%s)", List(kFeedback), {}},
    {0, "KS: Chucka VeloLayer", {}, {}},
    {1, "KS: Velo Mute (%d velo)", {}, {}},
    {0, "KS: Legato", {}, {}},
    {1, "KS: String Select (%s)", List(kStrings), {}},
    {1, "KS: Mode Toggle (%s)", List(kModes), {}},
    {0, "KS: Fret Noise", {}, {}},
    {2, "KS: Transpose (%d oct %d st)", {}, {}},
    {2, "KS: Transpose (%d oct %d st)", {}, {}},
};

} // namespace

// The row's kind decides how many values are printed, and a name list turns a value into text: fx
// 15 with a 2 and b 4 gives "KS: Trill (2 st, 16th)".
int FormatFX(int fx, bool, int a, int b, char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    // Done before the range check, so an unknown effect leaves an empty string and not old buffer
    // contents.
    out[0] = '\0';
    if (fx < 0 || fx >= kEffects)
        return 0;
    const FxText& t = kFxTexts[fx];
    int n = 0;
    // The formats are fixed above; each kind matches its placeholders.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (t.kind == 0)
        n = std::snprintf(out, size, "%s", t.format);
    else if (t.kind == 1 && t.a.names)
        n = std::snprintf(out, size, t.format, t.a.Of(a));
    else if (t.kind == 1)
        n = std::snprintf(out, size, t.format, a);
    else if (t.b.names)
        n = std::snprintf(out, size, t.format, a, t.b.Of(b));
    else
        n = std::snprintf(out, size, t.format, a, b);
#pragma GCC diagnostic pop
    // snprintf returns the length the full text needs, not what fitted. "KS: Mute" in a buffer of
    // 8 returns 8 but stores 7 characters, so the result is capped at 7.
    return n < 0 ? 0 : std::min(n, static_cast<int>(size) - 1);
}

// --- The presets master ----------------------------------------------------------------

guitar::detail::OwnedPresetTypes::OwnedPresetTypes()
{
    // Made anew for each presets master, unlike the shared types above.
    const std::vector<long> user = GroupMembers(MXKNOB_F_USER);
    const std::vector<long> master = GroupMembers(MXKNOB_F_MASTER);
    mUser = std::make_unique<MXPresetsType>(MXFourCC("USER"), &GuitarKnobsType(), user.data(), user.size());
    mMaster
        = std::make_unique<MXPresetsType>(MXFourCC("MSTR"), &GuitarKnobsType(), master.data(), master.size());
}

guitar::detail::OwnedPresetTypes::~OwnedPresetTypes() = default;

CGuitarPresetsMaster::CGuitarPresetsMaster(MXApp* app)
    : MXPresetsMaster(app)
{
    AddPresets(&ChartPresetsType());
    AddPresets(&KeyboardPresetsType());
    AddPresets(&ControllersPresetsType());
    AddPresets(&HumaniserPresetsType());
    // Valid already, because the base class owning both types is constructed before
    // MXPresetsMaster.
    AddPresets(mUser.get());
    AddPresets(mMaster.get());
}

CGuitarPresetsMaster::~CGuitarPresetsMaster() = default;
