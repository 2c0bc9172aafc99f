/*
 * Implements a block of packed value-and-state pairs: its defaults, its clamped stores and its two
 * stored forms. A load sets the kind, resets the rows that have item ids, then passes what the
 * input supplies through SetPair, so gaps fall back to the kind's defaults and stored values are
 * clamped like any other. Stores also raise a change counter, which ParameterCopy uses to skip
 * comparing a block that has not moved since it last matched. Setting one row is atomic, while a
 * whole-block reset or load is a series of separate row stores.
 */
#include "sampler/Parameters.h"

#include "base/Chunk.h"
#include "base/ChunkData.h"
#include "base/Stream.h"
#include "base/String.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr std::uint32_t kValueMask = 0x0000FFFFu;

// Swaps only the low half, so the state word survives. The mask drops the sign extension of a
// negative value: pair 0x80000005 with value -1 gives 0x8000FFFF, still off.
std::int32_t WithValue(std::int32_t pair, int value)
{
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(pair) & ~kValueMask) | (static_cast<std::uint32_t>(value) & kValueMask));
}

} // namespace

Parameters::Parameters(std::atomic<std::int32_t>* values, int count, const tagSamplerParamInfo* rows,
    const std::int32_t* const* defaultSets, int defaultSetCount) noexcept
    : mValues(values)
    , mCount(count)
    , mDefaultSetCount(defaultSets ? defaultSetCount : 0)
    , mRows(rows)
    , mDefaultSets(defaultSets)
{
}

// Null for kind -1 and for a kind beyond the supplied sets; the callers then use the row table.
const std::int32_t* Parameters::DefaultSet() const noexcept
{
    if (mKind >= 0 && mKind < mDefaultSetCount)
        return mDefaultSets[mKind];
    return nullptr;
}

int Parameters::GetDefPar(int row) const noexcept
{
    if (!IsRow(row))
        return 0;
    if (const std::int32_t* set = DefaultSet())
        return ValueOf(set[row]);
    return mRows[row].defValue;
}

bool Parameters::GetDefState(int row) const noexcept
{
    if (!IsRow(row))
        return true;
    // Default sets mark "on" with a 1 in the high half, while live pairs mark "off" with the top
    // bit, so IsOnPair would misread them.
    if (const std::int32_t* set = DefaultSet())
        return (static_cast<std::uint32_t>(set[row]) >> 16) != 0;
    return mRows[row].defState != 0;
}

tagSamplerParamInfo Parameters::InfoForKind(int row) const noexcept
{
    if (!IsRow(row))
        return tagSamplerParamInfo {};
    tagSamplerParamInfo r = mRows[row];
    r.defValue = static_cast<std::int16_t>(GetDefPar(row));
    r.defState = GetDefState(row) ? 1 : 0;
    return r;
}

int Parameters::Clamp(int row, int value) const noexcept
{
    if (!IsRow(row))
        return value;
    return std::clamp(value, static_cast<int>(mRows[row].minimum), static_cast<int>(mRows[row].maximum));
}

void Parameters::init(int all) noexcept
{
    Touch();
    for (int row = 0; row < mCount; ++row) {
        // Rows without an item id cannot come back from a chunk list, so a load leaves their
        // present values alone.
        if (!all && mRows[row].ItemId() == 0)
            continue;
        std::uint32_t pair = static_cast<std::uint32_t>(mValues[row].load(std::memory_order_relaxed));
        pair = static_cast<std::uint32_t>(
            WithValue(static_cast<std::int32_t>(pair), Clamp(row, GetDefPar(row))));
        // The default's state word is translated, not copied: default pair 0x00010040 stores value
        // 0x0040 and merely clears the off bit. A store made by another thread between the read
        // above and the write below would be lost, hence the rule that nobody else sets values
        // during a reset.
        pair = GetDefState(row) ? (pair & ~kStateOff) : (pair | kStateOff);
        mValues[row].store(static_cast<std::int32_t>(pair), std::memory_order_relaxed);
    }
}

void Parameters::SetPar(int row, int value) noexcept
{
    if (!IsRow(row))
        return;
    Touch();
    const int v = Clamp(row, value);
    // The state word may be changed by another thread meanwhile (a controller switching
    // the state on the audio thread); keep whatever it is.
    std::int32_t old = mValues[row].load(std::memory_order_relaxed);
    // A failed exchange puts the pair's present content into old, so the next try joins v to the
    // newest state word.
    while (!mValues[row].compare_exchange_weak(old, WithValue(old, v), std::memory_order_relaxed))
        ;
}

// Uses a single atomic bit operation, so a value set by another thread at the same moment is not
// lost.
void Parameters::SetOn(int row, bool on) noexcept
{
    if (!IsRow(row))
        return;
    Touch();
    if (on)
        mValues[row].fetch_and(static_cast<std::int32_t>(~kStateOff), std::memory_order_relaxed);
    else
        mValues[row].fetch_or(static_cast<std::int32_t>(kStateOff), std::memory_order_relaxed);
}

void Parameters::SetPair(int row, std::int32_t pair) noexcept
{
    if (!IsRow(row))
        return;
    Touch();
    mValues[row].store(WithValue(pair, Clamp(row, ValueOf(pair))), std::memory_order_relaxed);
}

bool Parameters::load(InputChunkData& in, int kind)
{
    SetKind(kind);
    // Must follow SetKind, because the defaults are taken from the kind.
    init(0);
    for (int row = 0; row < mCount; ++row) {
        const std::uint32_t id = mRows[row].ItemId();
        std::int32_t pair = 0;
        if (id && in.FindGetItem(id, pair))
            SetPair(row, pair);
    }
    return true;
}

int Parameters::PeekPar(InputChunkData& in, int kind, int row) const
{
    if (!IsRow(row))
        return 0;
    const std::uint32_t id = mRows[row].ItemId();
    if (id == 0)
        return GetPar(row); // init(0) leaves it
    // DefaultSet() would answer for the block's present kind, so the set is picked by the argument
    // instead.
    const std::int32_t* set = kind >= 0 && kind < mDefaultSetCount ? mDefaultSets[kind] : nullptr;
    int value = Clamp(row, set ? ValueOf(set[row]) : mRows[row].defValue);
    std::int32_t pair = 0;
    if (in.FindGetItem(id, pair))
        value = Clamp(row, ValueOf(pair));
    return value;
}

void Parameters::save(OutputChunkData& out) const
{
    for (int row = 0; row < mCount; ++row) {
        if (const std::uint32_t id = mRows[row].ItemId())
            out.PutItem(id, static_cast<std::uint32_t>(mValues[row].load(std::memory_order_relaxed)));
    }
}

bool Parameters::saveList(OutputChunkData& out, const char* listType) const
{
    if (!out.CreateList(FourCC(listType)))
        return false;
    save(out);
    out.Close();
    return true;
}

// When the list is not found, the kind and the values stay as they were.
bool Parameters::loadList(InputChunkData& in, const char* listType, int kind)
{
    if (!in.FindOpenList(FourCC(listType), true))
        return false;
    load(in, kind);
    in.Close();
    return true;
}

bool Parameters::load(InputRandomAccessStream& in, unsigned long size, int kind)
{
    SetKind(kind);
    init(0);
    // Counts whole items only: a size of 30 gives two, and the last 6 bytes are not read here.
    const unsigned long n = size / kStreamItemBytes;
    for (unsigned long i = 0; i < n; ++i) {
        // Each stored parameter is a chunk named by its row's short name.
        InputChunk chunk(in);
        size_t length = 0;
        int row = 0;
        for (; row < mCount; ++row) {
            if (chunk.OpenChunk(length, mRows[row].shortName))
                break;
            // Damage ends the load but still reports true; rows already read keep their stored
            // values.
            if (chunk.IsDamaged())
                return true;
            chunk.CloseChunk(false);
        }
        if (row == mCount) {
            // No row has this name, so the chunk is opened without one, just to be closed and
            // passed over.
            chunk.OpenChunk(length);
        } else if (length == 4) {
            int w = 0;
            in.Read(w);
            const std::uint32_t word = static_cast<std::uint32_t>(w);
            // Only the off flag (high half 8000 hex) is taken over; a high half of all
            // ones is how a negative value looks when it was written sign-extended.
            const bool off = (word >> 30) == 2u;
            SetPair(row, static_cast<std::int32_t>((word & kValueMask) | (off ? kStateOff : 0u)));
        }
        chunk.CloseChunk(true);
    }
    return true;
}

void Parameters::save(OutputRandomAccessStream& out) const
{
    // Unlike the list form, this writes rows without an item id too.
    for (int row = 0; row < mCount; ++row) {
        OutputChunk chunk(out);
        chunk.OpenChunk(mRows[row].shortName);
        out.WriteInt32(mValues[row].load(std::memory_order_relaxed));
        chunk.CloseChunk();
    }
}

void Parameters::saveChunk(OutputRandomAccessStream& out, const char* id) const
{
    OutputChunk chunk(out);
    chunk.OpenChunk(id);
    save(out);
    chunk.CloseChunk();
}

// Returns true for a chunk with another id as well; the block then keeps its kind and values.
bool Parameters::loadChunk(InputRandomAccessStream& in, const char* id, int kind)
{
    InputChunk chunk(in);
    size_t length = 0;
    if (chunk.OpenChunk(length, id))
        load(in, static_cast<unsigned long>(length), kind);
    chunk.CloseChunk(true);
    return true;
}

bool Parameters::skipChunk(InputRandomAccessStream& in)
{
    InputChunk chunk(in);
    size_t length = 0;
    chunk.OpenChunk(length);
    chunk.CloseChunk(true);
    return !chunk.IsDamaged();
}

String Parameters::loadString(InputRandomAccessStream& in, String& text, const char* id)
{
    // Emptied first, so a missing chunk or a failed read hands back an empty text.
    text.Empty();
    // Nothing left is no damage: there is simply no chunk to read.
    if (!id || in.Remaining() == 0)
        return text;
    InputChunk chunk(in);
    size_t length = 0;
    if (chunk.OpenChunk(length, id) && length >= 4) {
        // The text must lie inside its chunk; a damaged length prefix leaves it empty.
        int n = -1;
        const size_t at = in.Tell();
        // The prefix itself takes 4 bytes, so a chunk of 10 allows n up to 6. The length test
        // above keeps this unsigned subtraction from wrapping.
        if (in.Read(n) && n >= 0 && static_cast<size_t>(n) <= length - 4) {
            // Goes back to the prefix, as the string read starts from it; the local string keeps a
            // failed read out of text.
            in.Seek(at, 0);
            String read;
            if (in.Read(read))
                text = read;
        }
    }
    chunk.CloseChunk(true);
    return text;
}

void Parameters::saveString(OutputRandomAccessStream& out, String& text, const char* id)
{
    if (!id)
        return;
    OutputChunk chunk(out);
    chunk.OpenChunk(id);
    out.Write(text);
    chunk.CloseChunk();
}

void ParameterCopy::Keep(const Parameters& block)
{
    mBlock = &block;
    // Taken before the pairs, so a store during the copying leaves the block's count ahead of
    // mSeen and the next Restore compares in full.
    mSeen = block.Changes();
    mKind = block.Kind();
    mPairs.resize(static_cast<std::size_t>(block.Count()));
    for (int row = 0; row < block.Count(); ++row)
        mPairs[static_cast<std::size_t>(row)] = block.GetPair(row);
}

// Its own stores raise the block's count, so mSeen is renewed only by a call that changes nothing.
// After an edit of the kept block, the first call returns true, the second compares and records
// the count, and the third returns at once.
bool ParameterCopy::Restore(Parameters& block) const noexcept
{
    const std::uint32_t seen = block.Changes();
    if (&block == mBlock && seen == mSeen)
        return false;
    bool changed = block.Kind() != mKind;
    if (changed)
        block.SetKind(mKind);
    // With differing row counts, only the rows both sides have are put back.
    const int count = std::min(block.Count(), static_cast<int>(mPairs.size()));
    for (int row = 0; row < count; ++row) {
        const std::int32_t pair = mPairs[static_cast<std::size_t>(row)];
        if (block.GetPair(row) != pair) {
            block.SetPair(row, pair);
            changed = true;
        }
    }
    // Stores made meanwhile by another thread would have moved the count past `seen`.
    if (!changed && &block == mBlock)
        mSeen = seen;
    return changed;
}

} // namespace Zorvanta
