#pragma once
// Presets: a preset type names a subset of the knobs of one knob table; a preset is a set
// of values for exactly those knobs; MXPresets is the name-sorted list of presets of one
// type; MXPresetsMaster holds the lists over one knob table, finds them by the preset
// type's four-character id, tells the application object when a list changes, and reads
// and writes all lists as one preset file ("Presets.qbp", "PresetsG.qb").
//
// Preset file, integers in the machine's byte order:
//   Int32 version (1); then per list Int32 preset-type id (non-zero) and its block; Int32 0.
// Block: Int32 version (1), Int32 k, k times (Int32 knob id, Int8 knob type), Int32 p,
//   p times (Int32 name length, name bytes, k values coded by the block's knob types as
//   in knob-value streams).
// Readers skip blocks of unknown types, knobs that are unknown or not members, and values
// whose recorded type is a text where the member holds a number (or the reverse).
//
// Thread roles: [control]. Preset lists are used by one thread at a time (the user
// interface and the engine's loading code serialise their calls).

#include "base/Delegate.h"
#include "base/MXKnobs.h"
#include "base/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MXApp;
class MXPresetsMaster;

class MXPresetsType {
public:
    // The member indexes must be knobs of the table; they are copied.
    MXPresetsType(unsigned long id, MXKnobsType* knobs, const long* members, unsigned long count);
    MXPresetsType(const MXPresetsType&) = delete;
    MXPresetsType& operator=(const MXPresetsType&) = delete;
    virtual ~MXPresetsType();

    uint32_t GetID() const { return mID; }
    MXKnobsType* GetKnobsType() const { return mKnobs; }
    long GetCount() const { return static_cast<long>(mMembers.size()); }
    // The knob index of member i.
    long GetMember(long i) const { return mMembers[static_cast<size_t>(i)]; }
    const MXKnobType& GetMemberType(long i) const;
    // The member position of a knob index, or -1 when it is no member.
    long MemberPos(long knobIndex) const;

private:
    uint32_t mID;
    MXKnobsType* mKnobs;
    std::vector<long> mMembers;
    std::vector<long> mMemberPos; // by knob index - the table's minimum index
};

// One preset's values, in member order; texts are owned copies.
class MXPreset {
public:
    explicit MXPreset(const MXPresetsType* type);
    MXPreset(const MXPreset& other);
    MXPreset& operator=(const MXPreset& other);
    MXPreset(MXPreset&& other) noexcept;
    MXPreset& operator=(MXPreset&& other) noexcept;
    ~MXPreset();

    const MXPresetsType* GetType() const { return mType; }

    // Copies the set's current values of the member knobs (texts copied, numbers clamped).
    void GetKnobsVal(const MXKnobs& knobs);
    // Sets each member knob with p(index, value, true, true), so hooks run and nested
    // preset-name knobs apply their presets.
    void SetKnobsVal(MXKnobs& knobs) const;
    // Sets each member knob of type to its default.
    static void SetDefKnobsVal(MXKnobs& knobs, const MXPresetsType* type);
    // The values become the member knobs' defaults.
    void GetDefKnobsVal();
    // The first non-zero CompareKnobValue over the members, 0 when all are equal.
    long Compare(const MXKnobs& knobs) const;

    long GetValue(long member) const;
    // Stores a copy of value (texts copied, numbers as given).
    void SetValue(long member, long value);
    // Stores value, taking ownership of a text.
    void TakeValue(long member, long value);

private:
    void NewMVal() const;
    void DeleteMVal();

    const MXPresetsType* mType;
    mutable std::vector<long> mValues; // empty until first needed
};

class MXPresets {
public:
    MXPresets(MXPresetsType* type, MXPresetsMaster* master);
    MXPresets(const MXPresets&) = delete;
    MXPresets& operator=(const MXPresets&) = delete;
    virtual ~MXPresets();

    // Names longer than this are refused (and refused on reading).
    static constexpr int32_t kMaxNameLength = 4096;

    MXPresetsType* GetType() const { return mType; }
    MXPresetsMaster* GetMaster() const { return mMaster; }
    int64_t GetChangeCount() const { return mChanges; }
    size_t GetCount() const { return mPresets.size(); }
    const std::string& GetName(size_t i) const { return mPresets[i].first; }

    // Replaces a preset of exactly that name, or inserts one at its place in byte-wise
    // name order, holding the set's current values of the member knobs; counts and
    // notifies the master once. False only for a null or overlong name.
    bool AddPreset(const char* name, const MXKnobs& knobs);
    // True when a preset of exactly that name was removed (counted and notified);
    // false, with nothing counted, when there was none.
    bool DeletePreset(const char* name);
    const MXPreset* GetPresetByName(const char* name) const;
    // True when the named preset exists and was applied to the set.
    bool SetKnobsVal(const char* name, MXKnobs& knobs) const;
    // MXPreset::Compare of the named preset; 0 also when there is none.
    long CompareKnobsVal(const char* name, const MXKnobs& knobs) const;
    // Sets the type's member knobs of the set to their defaults.
    void SetDefKnobsVal(MXKnobs& knobs) const;
    // Calls d with each preset's name, in list order; d may change the list.
    void Iterate(Zorvanta::Ref<Zorvanta::Delegate1<const char*>> d) const;
    // Counts a change in the list and the master, without notification.
    void SetLastModified();

    // One preset-list block.
    bool Save(Zorvanta::OutputStream& out) const;
    // Reads one block. With a type and a list, each preset is inserted at the first
    // place whose name is not less than its own (a loaded name that exists already goes
    // before the existing preset; both stay); members the block does not list keep
    // their defaults; values are not clamped. Without them the block is read and dropped.
    // False when the data ends early or is damaged; presets read until then stay.
    static bool Load(Zorvanta::InputStream& in, const MXPresetsType* type, MXPresets* list);

private:
    using Entry = std::pair<std::string, MXPreset>;
    std::vector<Entry>::const_iterator Find(const char* name) const;
    void Changed();

    std::vector<Entry> mPresets;
    MXPresetsType* mType;
    MXPresetsMaster* mMaster;
    int64_t mChanges = 0;
};

class MXPresetsMaster {
public:
    explicit MXPresetsMaster(MXApp* app);
    MXPresetsMaster(const MXPresetsMaster&) = delete;
    MXPresetsMaster& operator=(const MXPresetsMaster&) = delete;
    // Destroys the lists it holds.
    virtual ~MXPresetsMaster();

    // Takes a list into the master, which destroys it; returns it.
    MXPresets* AddPresets(std::unique_ptr<MXPresets> list);
    // A new list of that type, held by the master.
    MXPresets* AddPresets(MXPresetsType* type);
    size_t GetListCount() const { return mLists.size(); }
    MXPresets* GetList(size_t i) const { return mLists[i].get(); }

    // The first list whose preset type has that id, or null.
    MXPresets* GetPresetByID(unsigned long id) const;
    // Calls the application object's OnPresetChanged, when there is one.
    void OnPresetChanged(long id) const;

    MXApp* GetApp() const { return mApp; }
    int64_t GetChangeCount() const { return mChanges; }
    void CountChange() { ++mChanges; }

    // The whole preset file.
    bool Save(Zorvanta::OutputStream& out) const;
    // Adds the presets of a preset file to the existing lists; presets already there
    // stay. False when the data ends early or is damaged; what was read until then stays.
    bool Load(Zorvanta::InputStream& in);
    // The file forms. Save writes a new file and renames it over the old one, so a
    // failed or interrupted save leaves the old file whole. Load returns false when the
    // file cannot be read or is damaged.
    bool Save(const char* path) const;
    bool Load(const char* path);

private:
    MXApp* mApp;
    std::vector<std::unique_ptr<MXPresets>> mLists;
    int64_t mChanges = 0;
};
