#pragma once
// Every adjustable setting of the sampler is a 16-bit integer described by one row of a
// static table (range, default, display scale, on/off state, names). A Parameters block
// holds the current values of one table as value pairs: the low 16 bits are the signed
// value, the high 16 bits the state word, whose bit 15 set means "off" (the other state
// bits are kept as loaded and mean nothing).
//
// Values are always inside the row's range: setting or loading a value clamps it to
// [minimum, maximum], since values outside it make later stages fail (a silent pitch
// shifter, a division by zero in the velocity curve, a refused cache setting).
//
// Two stored forms: items of a chunk list (one 32-bit item per row that has an item id)
// and flat 12-byte chunks in a stream (one per row, named by the row's short name).
//
// Threads. Each pair is one atomic word, so any thread may read a value while another
// sets it and never sees half of a pair; setting a value or a state is lock-free and
// allocation-free [any]. Resetting and loading a whole block run on the control thread
// while no other thread sets values of the same block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvanta {

class InputChunkData;
class OutputChunkData;
class InputRandomAccessStream;
class OutputRandomAccessStream;
class String;

// Unit texts the rows point to.
inline constexpr char pUnitBlank[] = "";
inline constexpr char pUnit_Scnd[] = "s";
inline constexpr char pUnit_kHrz[] = "kHz";
inline constexpr char pUnit_Herz[] = "Hz";
inline constexpr char pUnit_Chan[] = "ch";
inline constexpr char pUnit_PerC[] = "%";
inline constexpr char pUnit_MidU[] = "mu";
inline constexpr char pUnit_SemT[] = "st";
inline constexpr char pUnit_decB[] = "dB";
inline constexpr char pUnit_msec[] = "ms";
inline constexpr char pUnit_pchc[] = "pc";
inline constexpr char pUnit_Mbyt[] = "MB";

// How a row's integer maps to its unit.
enum ParamScale : std::uint8_t {
    kScaleUnit = 1, // the integer is the value
    kScaleTenths = 10, // the integer is ten times the value
    kScaleLogMs = 2, // 10^(integer / 10) milliseconds, shown in seconds
    kScaleLogHz = 3, // 2^(integer / 10) hertz, shown in kilohertz
};

// A four-character identifier as a 32-bit value whose least significant byte is the
// first character (the order in files).
constexpr std::uint32_t FourCC(const char* s)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// One table row, 40 bytes; the editor receives copies of whole rows, so fields, order
// and widths are fixed.
struct tagSamplerParamInfo {
    std::int16_t minimum;
    std::int16_t maximum;
    std::int16_t defValue;
    std::uint8_t scale;
    std::uint8_t reserved;
    std::uint8_t switchable; // 1: the on/off state is applied by the engine
    std::uint8_t defState; // 1: on by default
    char name[9]; // display name
    char shortName[5]; // stream-form chunk id
    const char* unit;
    char itemId[4]; // chunk-list item id in file order; all zero: not stored there

    constexpr std::uint32_t ItemId() const { return FourCC(itemId); }
    constexpr std::uint32_t ShortId() const { return FourCC(shortName); }
};
static_assert(sizeof(tagSamplerParamInfo) == 40, "rows are copied whole into the editor's buffers");

// Builds a row from its table columns. `item` may be null (not stored in the chunk list).
constexpr tagSamplerParamInfo ParamRow(const char* name, const char* shortName, const char* item,
    const char* unit, int minimum, int maximum, int defValue, int scale, int switchable, int defState)
{
    tagSamplerParamInfo r {};
    r.minimum = static_cast<std::int16_t>(minimum);
    r.maximum = static_cast<std::int16_t>(maximum);
    r.defValue = static_cast<std::int16_t>(defValue);
    r.scale = static_cast<std::uint8_t>(scale);
    r.reserved = 0;
    r.switchable = static_cast<std::uint8_t>(switchable);
    r.defState = static_cast<std::uint8_t>(defState);
    for (int i = 0; i < 8 && name[i]; ++i)
        r.name[i] = name[i];
    for (int i = 0; i < 4 && shortName[i]; ++i)
        r.shortName[i] = shortName[i];
    r.unit = unit;
    for (int i = 0; item && i < 4 && item[i]; ++i)
        r.itemId[i] = item[i];
    return r;
}

// A value pair of a default set: the state word is 1 for on and 0 for off.
constexpr std::int32_t DefaultPair(int value, bool on)
{
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(value) | (on ? 0x10000u : 0u));
}

class Parameters {
public:
    // Bit 15 of the state word, in the pair.
    static constexpr std::uint32_t kStateOff = 0x80000000u;
    // Bytes of one stored parameter in the stream form: id, length 4, pair.
    static constexpr unsigned kStreamItemBytes = 12;

    static constexpr std::int32_t ValueOf(std::int32_t pair)
    {
        return static_cast<std::int16_t>(pair & 0xFFFF);
    }
    static constexpr bool IsOnPair(std::int32_t pair)
    {
        return (static_cast<std::uint32_t>(pair) & kStateOff) == 0;
    }

    // `values` holds `count` pairs and lives in the object that embeds the block;
    // `defaultSets` holds `defaultSetCount` arrays of `count` pairs (or is null). The
    // values are not initialised here: the embedding object calls init(1).
    Parameters(std::atomic<std::int32_t>* values, int count, const tagSamplerParamInfo* rows,
        const std::int32_t* const* defaultSets, int defaultSetCount) noexcept;
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    // [any]
    int Count() const noexcept { return mCount; }
    int Kind() const noexcept { return mKind; }
    bool IsRow(int row) const noexcept { return row >= 0 && row < mCount; }
    const tagSamplerParamInfo& Info(int row) const noexcept { return mRows[row]; }
    const tagSamplerParamInfo* Rows() const noexcept { return mRows; }
    // [control] Which default set applies: -1 none, 0 acoustic, 1 electric.
    void SetKind(int kind) noexcept
    {
        mKind = kind;
        Touch();
    }
    // [any] Grows with every store of a value, a state or the kind (the same value too).
    std::uint32_t Changes() const noexcept { return mChanges.load(std::memory_order_relaxed); }

    // [any] Default value and state under the block's kind: those of the kind's default
    // set when there is one, otherwise the table's.
    int GetDefPar(int row) const noexcept;
    bool GetDefState(int row) const noexcept;
    // [any] A copy of the row with the default value and state of the block's kind.
    tagSamplerParamInfo InfoForKind(int row) const noexcept;
    // [any] `value` clamped to the row's range.
    int Clamp(int row, int value) const noexcept;

    // [control] Every row (all non-zero) or only the rows with an item id back to their
    // defaults; the state bits other than "off" stay.
    void init(int all) noexcept;

    // [any] Reads; 0 and on for a row outside the table. Inline: the voices read a few
    // rows every block.
    int GetPar(int row) const noexcept
    {
        return IsRow(row) ? ValueOf(mValues[row].load(std::memory_order_relaxed)) : 0;
    }
    bool GetState(int row) const noexcept
    {
        return IsRow(row) ? IsOnPair(mValues[row].load(std::memory_order_relaxed)) : true;
    }
    std::int32_t GetPair(int row) const noexcept
    {
        return IsRow(row) ? mValues[row].load(std::memory_order_relaxed) : 0;
    }
    // [any] Stores the value clamped to the row's range, keeping the state word. No
    // notification. Rows outside the table are ignored.
    void SetPar(int row, int value) noexcept;
    // [any] Clears (on) or sets (off) the state's off bit. No notification.
    void SetOn(int row, bool on) noexcept;
    // [any] Replaces the whole pair, the value clamped.
    void SetPair(int row, std::int32_t pair) noexcept;

    // Stored forms [control]. See the class comment.
    // Sets the kind, resets the stored rows (init(0)) and takes every 32-bit item whose id
    // is a row's item id from the current list. True.
    bool load(InputChunkData& in, int kind);
    // The value load(in, kind) would give one row, with only that row's item read;
    // nothing is stored.
    int PeekPar(InputChunkData& in, int kind, int row) const;
    // One 32-bit item per row with an item id, in row order, into the current list.
    void save(OutputChunkData& out) const;
    // Reads `size` bytes of stream chunks into the block (kind set, init(0) first);
    // chunks may come in any order and unknown ones are skipped. True.
    bool load(InputRandomAccessStream& in, unsigned long size, int kind);
    // One chunk per row, in row order: the short name, length 4, the pair.
    void save(OutputRandomAccessStream& out) const;
    // Reads the next chunk; when its id is `id` and it holds at least a length word,
    // reads `text` as a stored string. The stream is left after the chunk. Returns text.
    static String loadString(InputRandomAccessStream& in, String& text, const char* id);
    // A chunk `id` holding the stored string.
    static void saveString(OutputRandomAccessStream& out, String& text, const char* id);

protected:
    // The whole-block forms the block classes share [control]: a chunk `id` whose body is
    // the stream form; reading the next chunk and taking it when its id is `id`, leaving
    // the stream after it; a list of type `listType` holding the items.
    void saveChunk(OutputRandomAccessStream& out, const char* id) const;
    bool loadChunk(InputRandomAccessStream& in, const char* id, int kind);
    static bool skipChunk(InputRandomAccessStream& in);
    bool saveList(OutputChunkData& out, const char* listType) const;
    bool loadList(InputChunkData& in, const char* listType, int kind);

private:
    const std::int32_t* DefaultSet() const noexcept;
    void Touch() noexcept { mChanges.fetch_add(1, std::memory_order_relaxed); }

    std::atomic<std::uint32_t> mChanges {0};

    std::atomic<std::int32_t>* mValues;
    int mKind = -1;
    int mCount;
    int mDefaultSetCount;
    const tagSamplerParamInfo* mRows;
    const std::int32_t* const* mDefaultSets;
};

// [control] The stored pairs and the kind of a block, kept to be put back whole.
class ParameterCopy {
public:
    void Keep(const Parameters& block);
    // Puts them back; true when any of them differed. The block kept, found unchanged
    // since it was kept or last found equal, is not compared again.
    bool Restore(Parameters& block) const noexcept;

private:
    int mKind = -1;
    std::vector<std::int32_t> mPairs;
    mutable const Parameters* mBlock = nullptr;
    mutable std::uint32_t mSeen = 0; // the block's Changes() when it held these values
};

} // namespace Zorvanta
