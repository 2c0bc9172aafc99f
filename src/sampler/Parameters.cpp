#include "sampler/Parameters.h"

#include "base/Stream.h"
#include "base/String.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace {

constexpr std::uint32_t kValueMask = 0x0000FFFFu;

std::int32_t WithValue(std::int32_t pair, int value)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(pair) & ~kValueMask)
        | (static_cast<std::uint32_t>(value) & kValueMask));
}

bool HasBytes(InputRandomAccessStream& in, size_t n)
{
    const size_t left = in.Remaining();
    return left == InputStream::kRemainingUnknown || left >= n;
}

// A flat chunk header read at the stream position.
struct FlatHeader {
    std::uint32_t id = 0;
    std::int32_t length = 0;
    size_t start = 0;
};

bool ReadHeader(InputRandomAccessStream& in, FlatHeader& h)
{
    h.start = in.Tell();
    // A clean end of the data is no damage: stop before a memory stream would throw.
    if (!HasBytes(in, 8))
        return false;
    unsigned char id[4];
    if (in.Read(id, 4) != 4)
        return false;
    h.id = FourCC(reinterpret_cast<const char*>(id));
    int length = 0;
    if (!in.Read(length))
        return false;
    h.length = length;
    return true;
}

// Moves past the chunk; false (position unchanged past the header) when its length
// cannot be right for the data that is left.
bool SkipBody(InputRandomAccessStream& in, const FlatHeader& h)
{
    if (h.length < 0)
        return false;
    const size_t end = h.start + 8 + static_cast<size_t>(h.length);
    const size_t left = in.Remaining();
    if (left != InputStream::kRemainingUnknown && end > in.Tell() + left)
        return false;
    return in.Seek(end, 0) == end;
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
    if (const std::int32_t* set = DefaultSet())
        return (static_cast<std::uint32_t>(set[row]) >> 16) != 0;
    return mRows[row].defState != 0;
}

tagSamplerParamInfo Parameters::InfoForKind(int row) const noexcept
{
    if (!IsRow(row))
        return tagSamplerParamInfo{};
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
    for (int row = 0; row < mCount; ++row) {
        if (!all && mRows[row].ItemId() == 0)
            continue;
        std::uint32_t pair = static_cast<std::uint32_t>(mValues[row].load(std::memory_order_relaxed));
        pair = static_cast<std::uint32_t>(WithValue(static_cast<std::int32_t>(pair), Clamp(row, GetDefPar(row))));
        pair = GetDefState(row) ? (pair & ~kStateOff) : (pair | kStateOff);
        mValues[row].store(static_cast<std::int32_t>(pair), std::memory_order_relaxed);
    }
}

int Parameters::GetPar(int row) const noexcept
{
    return IsRow(row) ? ValueOf(mValues[row].load(std::memory_order_relaxed)) : 0;
}

bool Parameters::GetState(int row) const noexcept
{
    return IsRow(row) ? IsOnPair(mValues[row].load(std::memory_order_relaxed)) : true;
}

std::int32_t Parameters::GetPair(int row) const noexcept
{
    return IsRow(row) ? mValues[row].load(std::memory_order_relaxed) : 0;
}

void Parameters::SetPar(int row, int value) noexcept
{
    if (!IsRow(row))
        return;
    const int v = Clamp(row, value);
    // The state word may be changed by another thread meanwhile (a controller switching
    // the state on the audio thread); keep whatever it is.
    std::int32_t old = mValues[row].load(std::memory_order_relaxed);
    while (!mValues[row].compare_exchange_weak(old, WithValue(old, v), std::memory_order_relaxed))
        ;
}

void Parameters::SetOn(int row, bool on) noexcept
{
    if (!IsRow(row))
        return;
    if (on)
        mValues[row].fetch_and(static_cast<std::int32_t>(~kStateOff), std::memory_order_relaxed);
    else
        mValues[row].fetch_or(static_cast<std::int32_t>(kStateOff), std::memory_order_relaxed);
}

void Parameters::SetPair(int row, std::int32_t pair) noexcept
{
    if (!IsRow(row))
        return;
    mValues[row].store(WithValue(pair, Clamp(row, ValueOf(pair))), std::memory_order_relaxed);
}

bool Parameters::load(InputRandomAccessStream& in, unsigned long size, int kind)
{
    SetKind(kind);
    init(0);
    const unsigned long n = size / kStreamItemBytes;
    for (unsigned long i = 0; i < n; ++i) {
        FlatHeader h;
        if (!ReadHeader(in, h))
            break;
        int row = 0;
        while (row < mCount && mRows[row].ShortId() != h.id)
            ++row;
        if (row < mCount && h.length == 4) {
            int w = 0;
            if (!HasBytes(in, 4) || !in.Read(w))
                break;
            const std::uint32_t word = static_cast<std::uint32_t>(w);
            // Only the off flag (high half 8000 hex) is taken over; a high half of all
            // ones is how a negative value looks when it was written sign-extended.
            const bool off = (word >> 30) == 2u;
            SetPair(row, static_cast<std::int32_t>((word & kValueMask) | (off ? kStateOff : 0u)));
        }
        if (!SkipBody(in, h))
            break;
    }
    return true;
}

void Parameters::save(OutputRandomAccessStream& out) const
{
    for (int row = 0; row < mCount; ++row) {
        out.Write(mRows[row].shortName, 4);
        out.WriteInt32(4);
        out.WriteInt32(mValues[row].load(std::memory_order_relaxed));
    }
}

void Parameters::saveChunk(OutputRandomAccessStream& out, const char* id) const
{
    out.Write(id, 4);
    out.WriteInt32(static_cast<std::int32_t>(mCount * kStreamItemBytes));
    save(out);
}

bool Parameters::loadChunk(InputRandomAccessStream& in, const char* id, int kind)
{
    FlatHeader h;
    if (!ReadHeader(in, h))
        return true;
    if (h.id == FourCC(id) && h.length >= 0) {
        // A damaged length must not let the block read on into the chunks that follow.
        unsigned long size = static_cast<unsigned long>(h.length);
        const size_t left = in.Remaining();
        if (left != InputStream::kRemainingUnknown && size > left)
            size = static_cast<unsigned long>(left);
        load(in, size, kind);
    }
    SkipBody(in, h);
    return true;
}

bool Parameters::skipChunk(InputRandomAccessStream& in)
{
    FlatHeader h;
    if (!ReadHeader(in, h))
        return false;
    return SkipBody(in, h);
}

String Parameters::loadString(InputRandomAccessStream& in, String& text, const char* id)
{
    text.Empty();
    FlatHeader h;
    if (!id || !ReadHeader(in, h))
        return text;
    if (h.id == FourCC(id) && h.length >= 4) {
        // The text must lie inside its chunk; a damaged length prefix leaves it empty.
        int n = -1;
        const size_t at = in.Tell();
        if (HasBytes(in, 4) && in.Read(n) && n >= 0 && n <= h.length - 4) {
            in.Seek(at, 0);
            String read;
            if (in.Read(read))
                text = read;
        }
    }
    SkipBody(in, h);
    return text;
}

void Parameters::saveString(OutputRandomAccessStream& out, String& text, const char* id)
{
    if (!id)
        return;
    out.Write(id, 4);
    out.WriteInt32(4 + text.GetLength());
    out.Write(text);
}

} // namespace Zorvanta
