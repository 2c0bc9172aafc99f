/*
 * Keeps named snapshots of chosen knobs and stores them as binary blocks. A preset type picks
 * knobs out of a table and fixes their order; a preset holds one value per picked knob in that
 * order, and a list keeps presets sorted by name. Values go from a knob set into a preset by
 * GetKnobsVal and back by SetKnobsVal, where the knob set runs its hooks. Adding or deleting a
 * preset counts a change in the list and in its master, which then tells the application. Text
 * values are owned copies, so slots are filled, replaced and freed through the knob descriptions.
 */
#include "base/MXPresets.h"

#include "base/Assert.h"
#include "base/FileBytes.h"
#include "base/MXEffect.h"
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstring>

using Zorvanta::InputStream;
using Zorvanta::OutputStream;

namespace {

// Written at the head of a list's block and at the head of the master's stream, so the two forms
// share one number.
constexpr int32_t kVersion = 1;
constexpr size_t kMaxPresetFileSize = 64u << 20;
// More knobs than any table has; a larger count is damage.
constexpr int32_t kMaxBlockKnobs = 1 << 16;

} // namespace

// ---- Preset type

MXPresetsType::MXPresetsType(unsigned long id, MXKnobsType* knobs, const long* members, unsigned long count)
    : mID(static_cast<uint32_t>(id))
    , mKnobs(knobs)
{
    // Builds a reverse map from knob index to member position. With table indexes 10 to 14 and
    // members {12, 10}, mMemberPos becomes {1, -1, 0, -1, -1}. An empty table has bounds 0 and -1,
    // which gives an empty map.
    ZV_ASSERT(knobs != nullptr);
    ZV_ASSERT(members != nullptr || count == 0);
    const long lo = knobs->GetMinIdx();
    const long hi = knobs->GetMaxIdx();
    mMemberPos.assign(static_cast<size_t>(hi >= lo ? hi - lo + 1 : 0), -1);
    mMembers.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        // Must come before the store below, which would write outside mMemberPos for an index
        // beyond the table's bounds.
        ZV_ASSERT(knobs->FindPos(members[i]) >= 0);
        mMemberPos[static_cast<size_t>(members[i] - lo)] = static_cast<long>(mMembers.size());
        mMembers.push_back(members[i]);
    }
}

MXPresetsType::~MXPresetsType() = default;

const MXKnobType& MXPresetsType::GetMemberType(long i) const
{
    return mKnobs->GetType(mKnobs->Idx2Pos(GetMember(i)));
}

// Returns -1 both for an index outside the table's bounds and for a knob that is not a member; the
// bounds test keeps the lookup inside mMemberPos.
long MXPresetsType::MemberPos(long knobIndex) const
{
    const long lo = mKnobs->GetMinIdx();
    if (knobIndex < lo || knobIndex > mKnobs->GetMaxIdx())
        return -1;
    return mMemberPos[static_cast<size_t>(knobIndex - lo)];
}

// ---- Preset

MXPreset::MXPreset(const MXPresetsType* type)
    : mType(type)
{
    ZV_ASSERT(type != nullptr);
}

MXPreset::MXPreset(const MXPreset& other)
    : mType(other.mType)
{
    // An unfilled source gives an unfilled copy, which takes its defaults when it is first used.
    if (other.mValues.empty())
        return;
    mValues.resize(other.mValues.size());
    for (long i = 0; i < mType->GetCount(); ++i)
        mValues[static_cast<size_t>(i)] = mType->GetMemberType(i).Copy(other.mValues[static_cast<size_t>(i)]);
}

MXPreset& MXPreset::operator=(const MXPreset& other)
{
    if (this != &other) {
        // The copy is complete before the old values are freed, so running out of memory while
        // copying leaves this preset as it was.
        MXPreset copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MXPreset::MXPreset(MXPreset&& other) noexcept
    : mType(other.mType)
    , mValues(std::move(other.mValues))
{
    // An empty source has nothing to free, which leaves each text with one owner.
    other.mValues.clear();
}

MXPreset& MXPreset::operator=(MXPreset&& other) noexcept
{
    if (this != &other) {
        // Must run before mType changes, because the old type tells which slots are texts to free.
        DeleteMVal();
        mType = other.mType;
        mValues = std::move(other.mValues);
        other.mValues.clear();
    }
    return *this;
}

MXPreset::~MXPreset()
{
    DeleteMVal();
}

// Fills the slots on first use with copies of the defaults as they stand at that moment. An empty
// vector means "not filled yet", so members that read or write slots call this first; it is const
// because reads trigger it too.
void MXPreset::NewMVal() const
{
    if (!mValues.empty() || mType->GetCount() == 0)
        return;
    mValues.resize(static_cast<size_t>(mType->GetCount()));
    for (long i = 0; i < mType->GetCount(); ++i) {
        const MXKnobType& t = mType->GetMemberType(i);
        mValues[static_cast<size_t>(i)] = t.Copy(t.mDef);
    }
}

void MXPreset::DeleteMVal()
{
    for (size_t i = 0; i < mValues.size(); ++i)
        mType->GetMemberType(static_cast<long>(i)).Delete(mValues[i]);
    mValues.clear();
}

// The member is a position in the type's order, not a knob index, and must lie in [0, GetCount()).
// A returned text still belongs to the preset.
long MXPreset::GetValue(long member) const
{
    NewMVal();
    return mValues[static_cast<size_t>(member)];
}

void MXPreset::SetValue(long member, long value)
{
    const MXKnobType& t = mType->GetMemberType(member);
    // The copy is made before TakeValue frees the old text, so passing the preset's own current
    // value works.
    TakeValue(member, t.Copy(value));
}

// Takes over the value without copying it: a text passed in is freed by this preset from now on.
// Numbers are stored unclamped; the knob set clamps them when they are applied.
void MXPreset::TakeValue(long member, long value)
{
    NewMVal();
    long& slot = mValues[static_cast<size_t>(member)];
    const MXKnobType& t = mType->GetMemberType(member);
    // Storing the address already held must not free it, or the slot would point at freed memory.
    if (slot != value)
        t.Delete(slot);
    slot = value;
}

void MXPreset::GetKnobsVal(const MXKnobs& knobs)
{
    // Assign frees what the slot held, so the slots need valid contents first.
    NewMVal();
    for (long i = 0; i < mType->GetCount(); ++i)
        mType->GetMemberType(i).Assign(mValues[static_cast<size_t>(i)], knobs.p(mType->GetMember(i)));
}

void MXPreset::SetKnobsVal(MXKnobs& knobs) const
{
    NewMVal();
    // Equal values run no hooks, but a preset-name member applies its named preset even when
    // unchanged. Member order therefore matters: members after it override what that nested preset
    // set.
    for (long i = 0; i < mType->GetCount(); ++i)
        knobs.p(mType->GetMember(i), mValues[static_cast<size_t>(i)], true, true);
}

void MXPreset::SetDefKnobsVal(MXKnobs& knobs, const MXPresetsType* type)
{
    for (long i = 0; i < type->GetCount(); ++i)
        knobs.SetKnobValue2Def(type->GetMember(i));
}

void MXPreset::GetDefKnobsVal()
{
    // Dropping the values first makes NewMVal read the descriptions again, so defaults changed
    // since the last fill are picked up.
    DeleteMVal();
    NewMVal();
}

// Returns the first non-zero difference in member order, positive when the preset's number is the
// larger one, and 0 when the members match.
long MXPreset::Compare(const MXKnobs& knobs) const
{
    NewMVal();
    for (long i = 0; i < mType->GetCount(); ++i) {
        const long c = knobs.CompareKnobValue(mType->GetMember(i), mValues[static_cast<size_t>(i)]);
        if (c != 0)
            return c;
    }
    return 0;
}

// ---- Preset list

MXPresets::MXPresets(MXPresetsType* type, MXPresetsMaster* master)
    : mType(type)
    , mMaster(master)
{
    ZV_ASSERT(type != nullptr);
}

MXPresets::~MXPresets() = default;

namespace {

struct NameLess {
    bool operator()(const std::pair<std::string, MXPreset>& a, const std::string& b) const
    {
        return a.first < b;
    }
    bool operator()(const std::string& a, const std::pair<std::string, MXPreset>& b) const
    {
        return a < b.first;
    }
};

} // namespace

// Binary search, which relies on mPresets staying sorted by name. Among equal names it yields the
// first; a null or unknown name gives end().
std::vector<MXPresets::Entry>::const_iterator MXPresets::Find(const char* name) const
{
    if (!name)
        return mPresets.end();
    const std::string key(name);
    auto it = std::lower_bound(mPresets.begin(), mPresets.end(), key, NameLess());
    return (it != mPresets.end() && it->first == key) ? it : mPresets.end();
}

void MXPresets::Changed()
{
    ++mChanges;
    if (mMaster) {
        mMaster->CountChange();
        mMaster->OnPresetChanged(mType->GetID());
    }
}

bool MXPresets::AddPreset(const char* name, const MXKnobs& knobs)
{
    ZV_SAFE_ASSERT_RETURN(name != nullptr, false);
    // Copied up front because the name may point into the entry erased below.
    const std::string key(name);
    // The same limit Load enforces, so a name accepted here can be read back.
    ZV_SAFE_ASSERT_RETURN(key.size() <= static_cast<size_t>(kMaxNameLength), false);
    MXPreset preset(mType);
    preset.GetKnobsVal(knobs);
    // Replaces whatever holds this name, duplicates included; erase returns the position that
    // keeps the list sorted.
    auto range = std::equal_range(mPresets.begin(), mPresets.end(), key, NameLess());
    auto at = mPresets.erase(range.first, range.second);
    mPresets.emplace(at, key, std::move(preset));
    Changed();
    return true;
}

bool MXPresets::DeletePreset(const char* name)
{
    if (!name)
        return false;
    const std::string key(name);
    auto range = std::equal_range(mPresets.begin(), mPresets.end(), key, NameLess());
    if (range.first == range.second)
        return false;
    mPresets.erase(range.first, range.second);
    Changed();
    return true;
}

const MXPreset* MXPresets::GetPresetByName(const char* name) const
{
    auto it = Find(name);
    return it == mPresets.end() ? nullptr : &it->second;
}

bool MXPresets::SetKnobsVal(const char* name, MXKnobs& knobs) const
{
    const MXPreset* found = GetPresetByName(name);
    if (!found)
        return false;
    // Hooks run while the values are set and may change this list.
    const MXPreset copy(*found);
    copy.SetKnobsVal(knobs);
    return true;
}

// An unknown name also gives 0, the same as a match; use GetPresetByName to tell them apart.
long MXPresets::CompareKnobsVal(const char* name, const MXKnobs& knobs) const
{
    const MXPreset* found = GetPresetByName(name);
    return found ? found->Compare(knobs) : 0;
}

void MXPresets::SetDefKnobsVal(MXKnobs& knobs) const
{
    MXPreset::SetDefKnobsVal(knobs, mType);
}

void MXPresets::Iterate(Zorvanta::Ref<Zorvanta::Delegate1<const char*>> d) const
{
    if (!d)
        return;
    // The names are copied so that the delegate may add or delete presets. A preset deleted
    // meanwhile is still reported, and one added is not.
    std::vector<std::string> names;
    names.reserve(mPresets.size());
    for (const auto& e : mPresets)
        names.push_back(e.first);
    for (const auto& n : names)
        (*d)(n.c_str());
}

// Counts like Changed but does not notify the application.
void MXPresets::SetLastModified()
{
    ++mChanges;
    if (mMaster)
        mMaster->CountChange();
}

// Ids and types are written once as columns, and the presets then hold bare values in that order.
// With two number members the header takes 4 + 4 + 2 * 5 + 4 = 22 bytes, and a preset named "Pad"
// takes 4 + 3 + 2 * 4 = 15.
bool MXPresets::Save(OutputStream& out) const
{
    const long k = mType->GetCount();
    bool ok = out.WriteInt32(kVersion) && out.WriteInt32(static_cast<int32_t>(k));
    for (long i = 0; ok && i < k; ++i) {
        const MXKnobType& t = mType->GetMemberType(i);
        ok = out.WriteInt32(static_cast<int32_t>(t.ID())) && out.WriteInt8(static_cast<int8_t>(t.mType));
    }
    ok = ok && out.WriteInt32(static_cast<int32_t>(mPresets.size()));
    for (const auto& e : mPresets) {
        if (!ok)
            break;
        ok = out.WriteInt32(static_cast<int32_t>(e.first.size()))
            && (e.first.empty() || out.Write(e.first.data(), e.first.size()) == e.first.size());
        for (long i = 0; ok && i < k; ++i)
            ok = mType->GetMemberType(i).Write(out, e.second.GetValue(i));
    }
    return ok;
}

// Adds to what the list already holds, without counting or notifying. With no type or no list it
// reads past the block and stores nothing. On failure, presets completed before the damage stay in
// the list.
bool MXPresets::Load(InputStream& in, const MXPresetsType* type, MXPresets* list)
{
    if (!type || !list)
        type = nullptr, list = nullptr;
    int32_t version = 0;
    int32_t k = 0;
    // A column takes 5 bytes, an Int32 id and an Int8 type, so a count the stream cannot hold is
    // refused before the vectors are allocated.
    if (!in.Read(version) || !in.Read(k) || k < 0 || k > kMaxBlockKnobs
        || !in.CheckLength(static_cast<size_t>(k) * 5))
        return false;
    std::vector<int> recorded(static_cast<size_t>(k));
    std::vector<long> member(static_cast<size_t>(k), -1);
    for (int32_t j = 0; j < k; ++j) {
        unsigned int id = 0;
        signed char rt = 0;
        if (!in.Read(id) || !in.Read(rt))
            return false;
        recorded[static_cast<size_t>(j)] = rt;
        if (!type)
            continue;
        // Maps the recorded column to today's member position, so members may have been reordered,
        // added or removed since the save. Columns left at -1 are skipped.
        const long index = type->GetKnobsType()->ID2Idx(id);
        const long m = index < 0 ? -1 : type->MemberPos(index);
        // A text where the member holds a number (or the reverse) cannot go into its slot.
        if (m >= 0 && type->GetMemberType(m).IsText() == MXKnobType::IsTextType(rt))
            member[static_cast<size_t>(j)] = m;
    }
    int32_t p = 0;
    if (!in.Read(p) || p < 0)
        return false;
    for (int32_t n = 0; n < p; ++n) {
        int32_t length = 0;
        if (!in.Read(length) || length < 0 || length > kMaxNameLength
            || !in.CheckLength(static_cast<size_t>(length)))
            return false;
        std::string name(static_cast<size_t>(length), '\0');
        if (length > 0 && in.Read(name.data(), name.size()) != name.size())
            return false;
        if (!list) {
            for (int32_t j = 0; j < k; ++j) {
                if (!MXSkipKnobValue(in, recorded[static_cast<size_t>(j)]))
                    return false;
            }
            continue;
        }
        // Members without a matching column keep their defaults.
        MXPreset preset(type);
        for (int32_t j = 0; j < k; ++j) {
            const long m = member[static_cast<size_t>(j)];
            if (m < 0) {
                // The value still has to be read by its recorded type, since nothing separates it
                // from the next one.
                if (!MXSkipKnobValue(in, recorded[static_cast<size_t>(j)]))
                    return false;
                continue;
            }
            long value = 0;
            if (!MXReadKnobValue(in, recorded[static_cast<size_t>(j)], value))
                return false;
            // Hands a text over to the preset; if two columns map to one member, the later value
            // replaces and frees the earlier.
            preset.TakeValue(m, value);
        }
        // Inserts ahead of equal names, so after loading duplicates a lookup finds the one read
        // last.
        auto at = std::lower_bound(list->mPresets.begin(), list->mPresets.end(), name, NameLess());
        list->mPresets.emplace(at, std::move(name), std::move(preset));
    }
    return true;
}

// ---- Master

MXPresetsMaster::MXPresetsMaster(MXApp* app)
    : mApp(app)
{
}

MXPresetsMaster::~MXPresetsMaster() = default;

MXPresets* MXPresetsMaster::AddPresets(std::unique_ptr<MXPresets> list)
{
    ZV_SAFE_ASSERT_RETURN(list != nullptr, nullptr);
    // The master owns the list. The returned pointer survives growth of mLists, which moves the
    // owning pointers and not the lists.
    mLists.push_back(std::move(list));
    return mLists.back().get();
}

MXPresets* MXPresetsMaster::AddPresets(MXPresetsType* type)
{
    return AddPresets(std::make_unique<MXPresets>(type, this));
}

MXPresets* MXPresetsMaster::GetPresetByID(unsigned long id) const
{
    // Compares the low 32 bits, as ids are held; the first list added with that id wins.
    const uint32_t key = static_cast<uint32_t>(id);
    for (const auto& l : mLists) {
        if (l->GetType()->GetID() == key)
            return l.get();
    }
    return nullptr;
}

void MXPresetsMaster::OnPresetChanged(long id) const
{
    if (mApp)
        mApp->OnPresetChanged(id);
}

bool MXPresetsMaster::Save(OutputStream& out) const
{
    bool ok = out.WriteInt32(kVersion);
    for (const auto& l : mLists) {
        if (!ok)
            break;
        ok = out.WriteInt32(static_cast<int32_t>(l->GetType()->GetID())) && l->Save(out);
    }
    // Id 0 ends the stream, so a list's type id must not be 0 or Load would stop there.
    return ok && out.WriteInt32(0);
}

bool MXPresetsMaster::Load(InputStream& in)
{
    int32_t version = 0;
    if (!in.Read(version))
        return false;
    for (;;) {
        unsigned int id = 0;
        if (!in.Read(id))
            return false;
        if (id == 0)
            return true;
        // A block with an unknown id is still parsed, with null arguments, to reach the next id.
        MXPresets* list = GetPresetByID(id);
        if (!MXPresets::Load(in, list ? list->GetType() : nullptr, list))
            return false;
    }
}

bool MXPresetsMaster::Save(const char* path) const
{
    std::string bytes;
    Zorvanta::StringOutputStream out(bytes);
    // The whole state is encoded in memory first, so a failed encoding never touches the file.
    return Save(out) && Zorvanta::ReplaceFileBytes(path, bytes);
}

bool MXPresetsMaster::Load(const char* path)
{
    std::string bytes;
    if (!Zorvanta::ReadFileBytes(path, bytes, kMaxPresetFileSize))
        return false;
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream in(buffer);
    // A memory stream raises when read past its end; here that becomes false, while the stream
    // form of Load lets it through. Presets read before that point remain in their lists.
    try {
        return Load(in);
    } catch (const Zorvanta::StreamBufferException&) {
        return false;
    }
}
