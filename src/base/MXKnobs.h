#pragma once
// Knobs: the typed settings of the MIDI-effect framework. A knob table (MXKnobsType)
// describes a fixed set of knobs, each with a four-character id and an index; a knob set
// (MXKnobs) holds the current values of one table, calls hooks around every change,
// counts changes, resets to defaults, and reads and writes chosen subsets of its values
// as knob-value streams and files.
//
// A value is a 64-bit slot. Numbers (types 0 and 1) are stored in it; texts (types 2 and
// 3) are owned NUL-terminated copies whose address is stored in it (0 for none), so a
// text knob is read as reinterpret_cast<const char*>(knobs.p(index)) and set by passing
// a text's address the same way.
//
// Knob-value stream, integers in the stream's byte order:
//   Int32 version (1), Int32 count, then per entry Int32 id, Int8 type and the value:
//   Int32 length + bytes for types 2 and 3, Int32 number for the others.
// Readers skip entries whose id is unknown, which the mask does not select, or whose
// recorded type is a text where the knob holds a number (or the reverse).
//
// Thread roles: [control]. A knob set takes no lock; owners that touch one from several
// threads serialise the calls. Hooks run on the thread that changes the value. The knob
// descriptions are shared by every set over the same table.

#include "base/Assert.h"
#include "base/Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

class MXPreset;
class MXPresetsMaster;
class MXPresetsType;

// A four-character code with its first character in the most significant byte
// ("USER" is 0x55534552), as knob and preset-type ids are held.
constexpr uint32_t MXFourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24
        | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 | static_cast<uint8_t>(code[3]);
}

enum MXKnobTypeIDT : int32_t {
    MXKNOB_NUMBER = 0,
    MXKNOB_ENUM = 1, // a number whose values have names
    MXKNOB_PRESET = 2, // the name of a preset of the preset type whose id is the knob's id
    MXKNOB_TEXT = 3,
};

// Storage classes tested against the masks of Load and Save.
enum : uint32_t {
    MXKNOB_F_USER = 1,
    MXKNOB_F_LAYOUT = 2,
    MXKNOB_F_LAYOUT2 = 4,
    MXKNOB_F_MASTER = 8,
};
// Save and Load handle preset-name knobs only when the mask also holds this bit.
constexpr long MXKNOB_MASK_PRESETNAMES = 0x100;

// One knob's description; tables of them are static data of their owners.
struct MXKnobType {
    MXKnobTypeIDT mType;
    uint64_t mID; // low 32 bits used
    int64_t mIndex; // unique in its table, not necessarily contiguous
    int64_t mMin;
    int64_t mMax;
    int64_t mDef; // for texts: a text's address, or 0
    uint32_t mAttributes; // the owner's; not read here
    uint32_t mFlags; // storage classes
    uint64_t mAttributes2; // the owner's; not read here
    const char* mValueNames; // names of a type-1 knob's values from its minimum up
    uint64_t mReserved;

    // Texts longer than this are refused on reading and cut to it on writing.
    static constexpr int32_t kMaxTextLength = 1 << 20;

    static bool IsTextType(int type) { return type == MXKNOB_PRESET || type == MXKNOB_TEXT; }
    bool IsText() const { return IsTextType(mType); }
    uint32_t ID() const { return static_cast<uint32_t>(mID); }

    // Frees a text value; nothing for numbers.
    void Delete(long value) const;
    // A new copy of a text (0 stays 0); numbers unchanged.
    long Copy(long value) const;
    // Numbers clamped into [mMin, mMax]; texts unchanged.
    long Validate(long value) const;
    // Frees the slot's old text and stores a copy of the new one, or stores the clamped
    // number.
    void Assign(long& slot, long value) const;
    // strcmp of two set texts; otherwise the sign of the difference of the raw values.
    long Compare(long a, long b) const;
    // Writes the value in this knob's form.
    bool Write(Zorvanta::OutputStream& out, long value) const;
};

static_assert(sizeof(MXKnobType) == 80);

// Reads one value coded by recordedType. A text comes back as a new copy the caller owns
// (0 for length 0). False when the stream ends or a text length is damaged (negative,
// above the limit, or beyond what the stream holds).
bool MXReadKnobValue(Zorvanta::InputStream& in, int recordedType, long& value);
// Reads one value coded by recordedType and drops it.
bool MXSkipKnobValue(Zorvanta::InputStream& in, int recordedType);

class MXKnobsType {
public:
    // The descriptions are not owned and must outlive the table. Over a const table the
    // shared-description writers (SetDefault and the like) are refused.
    MXKnobsType(MXKnobType* types, long count);
    MXKnobsType(const MXKnobType* types, long count);
    MXKnobsType(const MXKnobsType&) = delete;
    MXKnobsType& operator=(const MXKnobsType&) = delete;
    virtual ~MXKnobsType();

    // The index of the knob with that id (low 32 bits), or -1.
    long ID2Idx(unsigned long id) const;
    // Its position in the descriptions, or -1.
    long ID2Pos(unsigned long id) const;
    // The position of an index in the descriptions; an index the table does not hold
    // stops the program.
    long Idx2Pos(long idx) const
    {
        // Read on every key event: inline, the checks only compares.
        ZV_ASSERT(mMinIdx <= idx && idx <= mMaxIdx);
        const long ret = mPos[static_cast<size_t>(idx - mMinIdx)];
        ZV_ASSERT(ret > -1);
        return ret;
    }
    // The same, but -1 for an index the table does not hold.
    long FindPos(long index) const;

    long GetCount() const { return mCount; }
    long GetMinIdx() const { return mMinIdx; }
    long GetMaxIdx() const { return mMaxIdx; }
    const MXKnobType& GetType(long pos) const { return mTypes[pos]; }
    const MXKnobType* GetTypes() const { return mTypes; }

    // Writers of the shared descriptions. A text default is copied into storage the
    // table owns, so a table's own static default text is never freed.
    void SetDefault(long pos, long value);
    void SetMin(long pos, long value);
    void SetMax(long pos, long value);

    static bool less_idx(const MXKnobType& a, const MXKnobType& b) { return a.mIndex < b.mIndex; }

private:
    void Build();

    MXKnobType* mTypes;
    long mCount;
    bool mReadOnly;
    // Ids to indexes, open addressing over a power-of-two table at most half full: a
    // state load looks up every entry it reads, so a probe or two, not a tree walk.
    struct IdSlot {
        uint32_t id = 0;
        bool used = false;
        long index = -1;
        long pos = -1;
    };
    const IdSlot* FindId(uint32_t id) const;
    size_t IdHome(uint32_t id) const { return (id * 0x9E3779B1u) >> mIdShift; }
    std::vector<IdSlot> mIdSlots;
    unsigned mIdShift = 31;
    std::vector<long> mPos; // by index - mMinIdx
    long mMinIdx = 0;
    long mMaxIdx = -1;
    std::vector<std::unique_ptr<char[]>> mOwnedDefaults; // by position
};

class MXKnobs {
public:
    // Values start at their defaults (texts copied), secondary values at 0. The presets
    // master, used for preset-name knobs, may be null.
    MXKnobs(MXKnobsType* type, MXPresetsMaster* presets);
    MXKnobs(const MXKnobs&) = delete;
    MXKnobs& operator=(const MXKnobs&) = delete;

    // Slot order is fixed: the two hooks, the destructor pair, ResetToDefaults; later
    // slots only after them.
    virtual void OnKnobChanged(long index) = 0;
    virtual void OnKnobChanging(long index) = 0;
    virtual ~MXKnobs();
    // Every knob to its default, in table order, with notification.
    virtual void ResetToDefaults();
    // Back to what a new set over the same table and presets master holds: values at their
    // defaults (texts copied), secondary values, counters and preset marks at 0. No hook
    // runs and nothing is counted, so a set can be reused as if made again. Owners that
    // keep state of their own put it back too.
    virtual void Renew();

    // Reads; an index the table does not hold stops the program.
    long p(long index) const { return mValues[static_cast<size_t>(mType->Idx2Pos(index))]; }
    long p1(long index) const { return mValues1[static_cast<size_t>(mType->Idx2Pos(index))]; }
    int int_p(long index) const { return static_cast<int>(p(index)); }
    long long_p(long index) const { return p(index); }

    // Sets a knob. With onlyIfChanged and an equal value nothing is stored, no hook runs
    // and nothing is counted. Otherwise OnKnobChanging, the value is assigned (numbers
    // clamped, texts copied), the counters advance, OnKnobChanged. Then, for a
    // preset-name knob with applyPreset, the named preset is applied (the preset type's
    // defaults for no name), even when the value did not change. A preset-name knob
    // whose preset is already being applied further up the call chain is not applied
    // again, so a preset type that holds its own name knob cannot recurse.
    void p(long index, long value, bool applyPreset, bool onlyIfChanged);
    long long_p(long index, long value)
    {
        p(index, value, true, true);
        return value;
    }
    int int_p(long index, int value)
    {
        p(index, value, true, true);
        return value;
    }
    // Like p with onlyIfChanged, but calls no hook; the counters still count.
    void p_dontnotify(long index, long value, bool applyPreset);
    // Sets the secondary value when it differs: hooks and counters as for p, no clamping.
    void p1(long index, long value);

    void SetKnobValue2Def(long index);
    // The current values become the descriptions' defaults, for every set of the table.
    void SetAsDefaults() const;

    // Null for an index the table does not hold.
    const MXKnobType* GetKnobType(long index) const;
    long GetDefKnobValue(long index) const;
    long GetMinKnobValue(long index) const;
    long GetMaxKnobValue(long index) const;
    void SetDefKnobValue(long index, long value);
    void SetMinKnobValue(long index, long value);
    void SetMaxKnobValue(long index, long value);
    // Compare(value, current value) of the knob's description.
    long CompareKnobValue(long index, long value) const;

    // True when a knob of that description takes part in a save or load with mask.
    static bool IsSelected(const MXKnobType& type, long mask);

    // The knob-value stream of the knobs the mask selects, in table order.
    bool Save(Zorvanta::OutputStream& out, long mask) const;
    // Reads a knob-value stream. Every value taken runs OnKnobChanging, is stored
    // (numbers clamped), applies its preset (preset-name knobs), counts and runs
    // OnKnobChanged, even when it equals the old value. Returns false when the data ends
    // early or is damaged; the values taken until then stay. A stream that raises on
    // reading past its end (a memory stream) raises instead.
    bool Load(Zorvanta::InputStream& in, long mask);
    // Reads past a knob-value stream without storing anything, for readers that check a
    // whole state before applying it. False when the data ends early or is damaged.
    static bool Skip(Zorvanta::InputStream& in);
    // The file forms, in the machine's byte order. Save writes a new file and renames it
    // over the old one, so a failed or interrupted save leaves the old file whole. Load
    // returns false when the file cannot be read or is damaged.
    bool Save(const char* path, long mask) const;
    bool Load(const char* path, long mask);

    MXKnobsType* GetKnobsType() const { return mType; }
    MXPresetsMaster* GetPresetsMaster() const { return mPresets; }
    // Counts every change of a current or secondary value and every value loaded.
    int64_t GetChangeCount() const { return mChanges; }
    // The same, for knobs whose flags hold MXKNOB_F_LAYOUT or MXKNOB_F_LAYOUT2.
    int64_t GetLayoutChangeCount() const { return mLayoutChanges; }
    // The values by table position, for a set whose owner knows its table's layout and
    // reads a knob with one indexed load. [any]
    const long* Values() const { return mValues.data(); }

protected:
    // For a set whose owner knows its table's layout: the value at a table position and
    // the count of a change, as p keeps them.
    long& ValueAt(long pos) { return mValues[static_cast<size_t>(pos)]; }
    void CountChange(const MXKnobType& type) { Count(type); }

private:
    long& Slot(long index) { return mValues[mType->Idx2Pos(index)]; }
    void Count(const MXKnobType& type);
    void ApplyPreset(long index);

    MXKnobsType* mType;
    std::vector<long> mValues; // by table position
    std::vector<long> mValues1;
    int64_t mChanges = 0;
    int64_t mLayoutChanges = 0;
    MXPresetsMaster* mPresets;
    std::vector<uint8_t> mApplying; // by position: its preset is being applied
};

// Tells whether the knobs of one preset type changed since the last check.
class MXKnobsWatcher {
public:
    MXKnobsWatcher(const MXPresetsType* type, const MXKnobs* knobs);
    ~MXKnobsWatcher();
    MXKnobsWatcher(const MXKnobsWatcher&) = delete;
    MXKnobsWatcher& operator=(const MXKnobsWatcher&) = delete;

    // True on the first call and whenever the watched knobs hold other values than at
    // the last true result; false while the set's change counter has not moved.
    bool CheckState();

private:
    std::unique_ptr<MXPreset> mSnapshot;
    const MXKnobs* mKnobs;
    int64_t mSeen = -1;
    bool mTaken = false;
};
