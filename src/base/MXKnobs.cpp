/*
 * Holds a set of knob values described by a table of knob types, and saves, loads and watches
 * them. A value is a long that carries either a number or a pointer to heap text, and MXKnobType
 * decides which, so copying, comparing and freeing go through it. MXKnobsType finds a description
 * by index or by id; MXKnobs keeps the values at the same positions. A change runs the changing
 * hook, stores, counts and runs the changed hook, and a preset knob can then set further knobs
 * through its preset list. MXKnobsWatcher uses the change count to avoid needless comparisons.
 */
#include "base/MXKnobs.h"

#include "base/Assert.h"
#include "base/Coverage.h"
#include "base/FileBytes.h"
#include "base/MXPresets.h"
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

using Zorvanta::InputStream;
using Zorvanta::OutputStream;

namespace {

// Knob-value files are small; anything far larger is not one.
constexpr size_t kMaxKnobFileSize = 64u << 20;
constexpr int32_t kStreamVersion = 1;

// Text knobs keep a char pointer in the long itself, with 0 for no text, so the value must not be
// used as text before the knob's type has been checked.
char* TextOf(long value)
{
    return reinterpret_cast<char*>(value);
}
long ValueOf(const char* text)
{
    return reinterpret_cast<long>(text);
}

// The text comes from new[], to match the delete[] in MXKnobType::Delete; the caller owns it.
long NewText(const char* s, size_t n)
{
    char* t = new char[n + 1];
    std::memcpy(t, s, n);
    t[n] = '\0';
    return ValueOf(t);
}

// Clears a flag when the scope ends, however it ends.
class FlagScope {
public:
    explicit FlagScope(uint8_t& flag)
        : mFlag(flag)
    {
        mFlag = 1;
    }
    ~FlagScope() { mFlag = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    uint8_t& mFlag;
};

} // namespace

// ---- Description

void MXKnobType::Delete(long value) const
{
    if (IsText())
        delete[] TextOf(value);
}

// A number or a null text is returned as it is; other text gets a new allocation that the receiver
// must free through Delete.
long MXKnobType::Copy(long value) const
{
    if (!IsText() || value == 0)
        return value;
    const char* s = TextOf(value);
    return NewText(s, std::strlen(s));
}

long MXKnobType::Validate(long value) const
{
    if (IsText())
        return value;
    // std::clamp needs its lower bound not above its upper one. With mMin 10 and mMax 5 the upper
    // bound becomes 10, so the result is 10 for any input.
    return std::clamp<long>(value, mMin, std::max<long>(mMin, mMax));
}

void MXKnobType::Assign(long& slot, long value) const
{
    if (IsText()) {
        // The slot's own pointer may be passed back in; freeing it would destroy the value being
        // assigned.
        if (slot == value)
            return;
        // The copy is made before the old text is freed, because value may point into that text.
        long copy = Copy(value);
        Delete(slot);
        slot = copy;
    } else {
        slot = Validate(value);
    }
}

long MXKnobType::Compare(long a, long b) const
{
    // Null is kept apart from an empty text: when either side is 0 the raw values are compared, so
    // null and "" are unequal.
    if (IsText() && a != 0 && b != 0)
        return std::strcmp(TextOf(a), TextOf(b));
    // The sign of the difference, without overflowing on extreme values.
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool MXKnobType::Write(OutputStream& out, long value) const
{
    if (IsText()) {
        const char* s = TextOf(value);
        size_t n = s ? std::strlen(s) : 0;
        // Text is written as a 32-bit length and its bytes, without a terminator, and cut to the
        // length that MXReadKnobValue accepts. Null and "" both become length 0 and are read back
        // as null.
        n = std::min<size_t>(n, kMaxTextLength);
        if (!out.WriteInt32(static_cast<int32_t>(n)))
            return false;
        return n == 0 || out.Write(s, n) == n;
    }
    return out.WriteInt32(static_cast<int32_t>(value));
}

// Reads what MXKnobType::Write produced, going by the type recorded in the stream and not by the
// knob's present type. On success a text value belongs to the caller.
bool MXReadKnobValue(InputStream& in, int recordedType, long& value)
{
    int32_t v = 0;
    if (!in.Read(v))
        return false;
    if (!MXKnobType::IsTextType(recordedType)) {
        value = v;
        return true;
    }
    // The length comes from the stream, so it is checked before it sizes an allocation.
    if (v < 0 || v > MXKnobType::kMaxTextLength || !in.CheckLength(static_cast<size_t>(v)))
        return false;
    if (v == 0) {
        value = 0;
        return true;
    }
    // Owned here until the read has succeeded, so a short read or an exception frees it.
    std::unique_ptr<char[]> text(new char[static_cast<size_t>(v) + 1]);
    if (in.Read(text.get(), static_cast<size_t>(v)) != static_cast<size_t>(v))
        return false;
    text[static_cast<size_t>(v)] = '\0';
    value = ValueOf(text.release());
    return true;
}

// The length of an entry depends on its content, so skipping reads the value in full and frees any
// text.
bool MXSkipKnobValue(InputStream& in, int recordedType)
{
    long value = 0;
    if (!MXReadKnobValue(in, recordedType, value))
        return false;
    if (MXKnobType::IsTextType(recordedType))
        delete[] TextOf(value);
    return true;
}

// ---- Table

MXKnobsType::MXKnobsType(MXKnobType* types, long count)
    : mTypes(types)
    , mCount(count)
    , mReadOnly(false)
{
    Build();
}

MXKnobsType::MXKnobsType(const MXKnobType* types, long count)
    : mTypes(const_cast<MXKnobType*>(types))
    , mCount(count)
    , mReadOnly(true)
{
    Build();
}

MXKnobsType::~MXKnobsType() = default;

// Builds the two look-ups: mPos maps an index to a position, mIdSlots is an open-addressing hash
// from id to both. They are filled only here, so later changes to an index or id in the table
// would not be found.
void MXKnobsType::Build()
{
    if (!mTypes || mCount < 0)
        mCount = 0;
    long lo = std::numeric_limits<int32_t>::max();
    long hi = std::numeric_limits<int32_t>::min();
    for (long i = 0; i < mCount; ++i) {
        lo = std::min<long>(lo, mTypes[i].mIndex);
        hi = std::max<long>(hi, mTypes[i].mIndex);
    }
    // An empty table gets the range 0 to -1: mPos has no entries and FindPos rejects every index.
    if (mCount == 0) {
        lo = 0;
        hi = -1;
    }
    mMinIdx = lo;
    mMaxIdx = hi;
    // One entry for each index in the range, with -1 for gaps: indices 3, 4 and 7 give five
    // entries, of which 5 and 6 stay -1.
    mPos.assign(static_cast<size_t>(hi - lo + 1), -1);
    unsigned bits = 1;
    // Picks the smallest power of two that is at least twice the count: 5 knobs need 10 slots, so
    // bits is 4, giving 16 slots and a shift of 28. At least half the slots stay free, which is
    // what ends the probe in FindId.
    while ((size_t {1} << bits) < static_cast<size_t>(mCount) * 2)
        ++bits;
    mIdShift = 32 - bits;
    mIdSlots.assign(size_t {1} << bits, IdSlot {});
    const size_t mask = mIdSlots.size() - 1;
    for (long i = 0; i < mCount; ++i) {
        const uint32_t id = mTypes[i].ID();
        size_t slot = IdHome(id);
        // Linear probing wraps at the end through the mask, and stops at a free slot or at the
        // same id.
        while (mIdSlots[slot].used && mIdSlots[slot].id != id)
            slot = (slot + 1) & mask;
        if (!mIdSlots[slot].used) // the first of an id wins
            mIdSlots[slot] = IdSlot {id, true, static_cast<long>(mTypes[i].mIndex), i};
        mPos[static_cast<size_t>(mTypes[i].mIndex - lo)] = i;
    }
    mOwnedDefaults.resize(static_cast<size_t>(mCount));
}

// Follows the same probe sequence as Build. The first unused slot proves that the id is absent;
// nothing is ever removed, so no gap can hide a later entry.
const MXKnobsType::IdSlot* MXKnobsType::FindId(uint32_t id) const
{
    const size_t mask = mIdSlots.size() - 1;
    for (size_t slot = IdHome(id);; slot = (slot + 1) & mask) {
        const IdSlot& s = mIdSlots[slot];
        if (!s.used)
            return nullptr;
        if (s.id == id)
            return &s;
    }
}

long MXKnobsType::ID2Idx(unsigned long id) const
{
    const IdSlot* s = FindId(static_cast<uint32_t>(id));
    return s ? s->index : -1;
}

long MXKnobsType::ID2Pos(unsigned long id) const
{
    const IdSlot* s = FindId(static_cast<uint32_t>(id));
    return s ? s->pos : -1;
}

long MXKnobsType::FindPos(long index) const
{
    if (index < mMinIdx || index > mMaxIdx)
        return -1;
    return mPos[static_cast<size_t>(index - mMinIdx)];
}

// Replaces a default in the table shared by the knob sets built on it. A number is clamped; a text
// is copied, and mOwnedDefaults keeps the copy alive while mDef points at it.
void MXKnobsType::SetDefault(long pos, long value)
{
    ZV_SAFE_ASSERT_RETURN(!mReadOnly && pos >= 0 && pos < mCount, );
    MXKnobType& t = mTypes[pos];
    if (!t.IsText()) {
        t.mDef = t.Validate(value);
        return;
    }
    auto& owned = mOwnedDefaults[static_cast<size_t>(pos)];
    if (value == t.mDef)
        return;
    // Copied before the old default is released, since value may point into it. The move below
    // frees only a copy made here earlier; a text that came with the table is never deleted.
    std::unique_ptr<char[]> copy;
    if (value != 0) {
        const char* s = TextOf(value);
        const size_t n = std::strlen(s);
        copy.reset(new char[n + 1]);
        std::memcpy(copy.get(), s, n + 1);
    }
    t.mDef = ValueOf(copy.get());
    owned = std::move(copy);
}

// Only the table changes: values already held by a knob set are not clamped again until their next
// assignment.
void MXKnobsType::SetMin(long pos, long value)
{
    ZV_SAFE_ASSERT_RETURN(!mReadOnly && pos >= 0 && pos < mCount, );
    mTypes[pos].mMin = value;
}

void MXKnobsType::SetMax(long pos, long value)
{
    ZV_SAFE_ASSERT_RETURN(!mReadOnly && pos >= 0 && pos < mCount, );
    mTypes[pos].mMax = value;
}

// ---- Knob set

MXKnobs::MXKnobs(MXKnobsType* type, MXPresetsMaster* presets)
    : mType(type)
    , mPresets(presets)
{
    ZV_ASSERT(type != nullptr);
    const long n = mType->GetCount();
    mValues.resize(static_cast<size_t>(n));
    mValues1.assign(static_cast<size_t>(n), 0);
    mApplying.assign(static_cast<size_t>(n), 0);
    for (long i = 0; i < n; ++i) {
        const MXKnobType& t = mType->GetType(i);
        // Each set owns its texts, so the default is copied and not shared with the table.
        mValues[static_cast<size_t>(i)] = t.Copy(t.mDef);
    }
}

// Puts a used set back to its freshly constructed state without new allocations for texts that
// already match. Unlike ResetToDefaults it runs no hooks, applies no presets and clears the
// counters.
ZV_NO_COVERAGE void MXKnobs::Renew()
{
    const MXKnobType* types = mType->GetTypes();
    long* values = mValues.data();
    const long n = mType->GetCount();
    for (long i = 0; i < n; ++i) {
        const MXKnobType& t = types[i];
        if (!t.IsText()) {
            values[i] = t.mDef;
        } else if (t.Compare(values[i], t.mDef) != 0 || (values[i] == 0) != (t.mDef == 0)) {
            // An equal text stays: a new set's own copy would read the same.
            t.Delete(values[i]);
            values[i] = t.Copy(t.mDef);
        }
    }
    std::fill(mValues1.begin(), mValues1.end(), 0);
    std::fill(mApplying.begin(), mApplying.end(), 0);
    mChanges = 0;
    mLayoutChanges = 0;
}

MXKnobs::~MXKnobs()
{
    // The type decides whether a value is a text to free, so the table must outlive the set.
    for (long i = 0; i < mType->GetCount(); ++i)
        mType->GetType(i).Delete(mValues[static_cast<size_t>(i)]);
}

// Works through p, so hooks run and a preset knob applies its preset. What a preset sets on knobs
// earlier in the table stays, as those are not visited again.
void MXKnobs::ResetToDefaults()
{
    for (long i = 0; i < mType->GetCount(); ++i)
        SetKnobValue2Def(mType->GetType(i).mIndex);
}

void MXKnobs::Count(const MXKnobType& type)
{
    ++mChanges;
    if (type.mFlags & (MXKNOB_F_LAYOUT | MXKNOB_F_LAYOUT2))
        ++mLayoutChanges;
}

// The changing hook still sees the old value; the changed hook sees the new value and the new
// count. The comparison uses the value before clamping: with a range of 0 to 127 and 127 stored,
// 200 still counts as a change.
void MXKnobs::p(long index, long value, bool applyPreset, bool onlyIfChanged)
{
    const long pos = mType->Idx2Pos(index);
    const MXKnobType& t = mType->GetType(pos);
    if (!onlyIfChanged || t.Compare(value, mValues[pos]) != 0) {
        OnKnobChanging(index);
        t.Assign(mValues[pos], value);
        Count(t);
        OnKnobChanged(index);
    }
    // Outside the comparison on purpose: choosing the same preset again applies it again, even
    // with onlyIfChanged.
    if (t.mType == MXKNOB_PRESET && applyPreset)
        ApplyPreset(index);
}

// Like p with onlyIfChanged, but without the two hooks for this knob; the change is still counted,
// so a watcher notices it.
void MXKnobs::p_dontnotify(long index, long value, bool applyPreset)
{
    const long pos = mType->Idx2Pos(index);
    const MXKnobType& t = mType->GetType(pos);
    if (t.Compare(value, mValues[pos]) != 0) {
        t.Assign(mValues[pos], value);
        Count(t);
    }
    if (t.mType == MXKNOB_PRESET && applyPreset)
        ApplyPreset(index);
}

// Sets the knob's second value, which is stored as given: not clamped, not copied as text and not
// written by Save. It shares the hooks and the change count with the first.
void MXKnobs::p1(long index, long value)
{
    const long pos = mType->Idx2Pos(index);
    if (mValues1[pos] == value)
        return;
    OnKnobChanging(index);
    mValues1[pos] = value;
    Count(mType->GetType(pos));
    OnKnobChanged(index);
}

void MXKnobs::ApplyPreset(long index)
{
    const long pos = mType->Idx2Pos(index);
    // A preset may set the very knob that selected it, which leads back here; the flag stops that
    // recursion for this position only.
    if (!mPresets || mApplying[pos])
        return;
    const MXKnobType& t = mType->GetType(pos);
    MXPresets* list = mPresets->GetPresetByID(t.ID());
    if (!list)
        return;
    FlagScope applying(mApplying[pos]);
    // A copy: hooks run while the preset applies and may change the knob itself.
    const long name = mValues[pos];
    if (name != 0) {
        // Copied because a hook may replace the knob's text and free the one that name points to.
        std::string copy(TextOf(name));
        list->SetKnobsVal(copy.c_str(), *this);
    } else {
        list->SetDefKnobsVal(*this);
    }
}

void MXKnobs::SetKnobValue2Def(long index)
{
    const MXKnobType& t = mType->GetType(mType->Idx2Pos(index));
    p(index, t.mDef, true, true);
}

// Const for this set, but it writes to the shared table: other sets on the same MXKnobsType get
// these defaults at their next reset.
void MXKnobs::SetAsDefaults() const
{
    for (long i = 0; i < mType->GetCount(); ++i)
        mType->SetDefault(i, mValues[static_cast<size_t>(i)]);
}

// Answers null for an unknown index, so it can serve to test one.
const MXKnobType* MXKnobs::GetKnobType(long index) const
{
    const long pos = mType->FindPos(index);
    return pos < 0 ? nullptr : &mType->GetType(pos);
}

long MXKnobs::GetDefKnobValue(long index) const
{
    return mType->GetType(mType->Idx2Pos(index)).mDef;
}
long MXKnobs::GetMinKnobValue(long index) const
{
    return mType->GetType(mType->Idx2Pos(index)).mMin;
}
long MXKnobs::GetMaxKnobValue(long index) const
{
    return mType->GetType(mType->Idx2Pos(index)).mMax;
}
void MXKnobs::SetDefKnobValue(long index, long value)
{
    mType->SetDefault(mType->Idx2Pos(index), value);
}
void MXKnobs::SetMinKnobValue(long index, long value)
{
    mType->SetMin(mType->Idx2Pos(index), value);
}
void MXKnobs::SetMaxKnobValue(long index, long value)
{
    mType->SetMax(mType->Idx2Pos(index), value);
}

long MXKnobs::CompareKnobValue(long index, long value) const
{
    const long pos = mType->Idx2Pos(index);
    return mType->GetType(pos).Compare(value, mValues[pos]);
}

// A preset knob needs both a matching flag and MXKNOB_MASK_PRESETNAMES in the mask, so knob values
// can be stored without the preset's name.
bool MXKnobs::IsSelected(const MXKnobType& type, long mask)
{
    if ((static_cast<long>(type.mFlags) & mask) == 0)
        return false;
    return type.mType != MXKNOB_PRESET || (mask & MXKNOB_MASK_PRESETNAMES) != 0;
}

bool MXKnobs::Save(OutputStream& out, long mask) const
{
    // The count precedes the entries in the stream, so a first pass has to find it with the same
    // test as the second.
    int32_t count = 0;
    for (long i = 0; i < mType->GetCount(); ++i)
        count += IsSelected(mType->GetType(i), mask) ? 1 : 0;
    bool ok = out.WriteInt32(kStreamVersion) && out.WriteInt32(count);
    for (long i = 0; ok && i < mType->GetCount(); ++i) {
        const MXKnobType& t = mType->GetType(i);
        if (!IsSelected(t, mask))
            continue;
        // An entry is a 4-byte id, a type byte and the value: 9 bytes for a number, 12 for the
        // text "abc".
        ok = out.WriteInt32(static_cast<int32_t>(t.ID())) && out.WriteInt8(static_cast<int8_t>(t.mType))
            && t.Write(out, mValues[static_cast<size_t>(i)]);
    }
    return ok;
}

// Applies each entry as it is read, so a failure part way leaves the earlier ones in place.
// Entries are matched by id, which lets the table's order differ from the stream's.
bool MXKnobs::Load(InputStream& in, long mask)
{
    int32_t version = 0;
    int32_t count = 0;
    if (!in.Read(version) || !in.Read(count) || count < 0)
        return false;
    for (int32_t e = 0; e < count; ++e) {
        unsigned int id = 0;
        signed char recorded = 0;
        if (!in.Read(id) || !in.Read(recorded))
            return false;
        // One look-up per entry: the position, and the index from its description.
        const long pos = mType->ID2Pos(id);
        const MXKnobType* t = pos < 0 ? nullptr : &mType->GetType(pos);
        const long index = t ? static_cast<long>(t->mIndex) : -1;
        // A text where the knob holds a number (or the reverse) cannot go into its slot.
        if (!t || !IsSelected(*t, mask) || t->IsText() != MXKnobType::IsTextType(recorded)) {
            // The value must still be read past, or the next entry would start at the wrong byte.
            if (!MXSkipKnobValue(in, recorded))
                return false;
            continue;
        }
        long value = 0;
        if (!MXReadKnobValue(in, recorded, value))
            return false;
        OnKnobChanging(index);
        long& slot = mValues[pos];
        // The text just read is already a private allocation, so the slot takes it over without a
        // further copy.
        if (t->IsText()) {
            t->Delete(slot);
            slot = value;
        } else {
            slot = t->Validate(value);
        }
        // Applied before the following entries are read, so values stored after the preset name
        // override what the preset sets.
        if (t->mType == MXKNOB_PRESET)
            ApplyPreset(index);
        Count(*t);
        OnKnobChanged(index);
    }
    return true;
}

// Moves the stream past one saved set without changing any knob.
bool MXKnobs::Skip(InputStream& in)
{
    int32_t version = 0;
    int32_t count = 0;
    // Each entry holds at least an id, a type byte and a 32-bit value.
    if (!in.Read(version) || !in.Read(count) || count < 0 || !in.CheckLength(static_cast<size_t>(count) * 9))
        return false;
    for (int32_t e = 0; e < count; ++e) {
        unsigned int id = 0;
        signed char recorded = 0;
        if (!in.Read(id) || !in.Read(recorded) || !MXSkipKnobValue(in, recorded))
            return false;
    }
    return true;
}

bool MXKnobs::Save(const char* path, long mask) const
{
    std::string bytes;
    Zorvanta::StringOutputStream out(bytes);
    // The set is encoded in memory first, so a failed encoding never touches the existing file.
    return Save(out, mask) && Zorvanta::ReplaceFileBytes(path, bytes);
}

bool MXKnobs::Load(const char* path, long mask)
{
    std::string bytes;
    if (!Zorvanta::ReadFileBytes(path, bytes, kMaxKnobFileSize))
        return false;
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream in(buffer);
    try {
        // The stream can throw on bad data; this form reports it as false. Entries applied before
        // the exception stay.
        return Load(in, mask);
    } catch (const Zorvanta::StreamBufferException&) {
        return false;
    }
}

// ---- Watcher

MXKnobsWatcher::MXKnobsWatcher(const MXPresetsType* type, const MXKnobs* knobs)
    : mSnapshot(new MXPreset(type))
    , mKnobs(knobs)
{
}

MXKnobsWatcher::~MXKnobsWatcher() = default;

// Answers true when the knobs differ from the last snapshot, and then takes a new one. The count
// is the cheap test; only when it has moved are the values compared.
bool MXKnobsWatcher::CheckState()
{
    const int64_t now = mKnobs->GetChangeCount();
    if (now == mSeen)
        return false;
    // Stored even when the values prove equal, so the same count is not compared twice. A knob
    // going 5, 6, 5 adds two to the count, yet the comparison finds no difference.
    mSeen = now;
    if (mTaken && mSnapshot->Compare(*mKnobs) == 0)
        return false;
    mSnapshot->GetKnobsVal(*mKnobs);
    mTaken = true;
    return true;
}
