#pragma once
// The interfaces between the sampler and the bank database. The sampler sees banks only
// through these reference-counted interfaces: one process-wide storage factory, one
// storage per use of a bank (listing, or one channel's selected program), byte containers
// holding chunk lists, and the block-streaming service of one opened sample.
//
// Slot orders are part of the contract: implementations live in the engine library and
// are driven through these pointers.

#include "base/IData.h" // byte containers holding chunk lists
#include "base/StreamBuffer.h" // IRefCounter

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// Status word of a streamed block: a reader number (0-3) while queued or being read.
constexpr uint32_t kBlockReady = 0x80000000u;
constexpr uint32_t kBlockFailed = 0xFFFFFFFFu;

// Size of one streamed block, and of a sample that always stays whole in memory.
constexpr uint32_t kStreamBlockBytes = 24576;

// Streaming protocol of one opened sample, used by the oscillators.
class IDiskService {
public:
    // [audio] Asks for block `block` ahead of time. Returns a handle, or null when the block
    // is out of range, no cache cell is free, the reader's queue is full or the cache is
    // busy at this instant (never waits, never allocates): the caller treats all alike, as
    // a loss. *ready (may be null) is 1 when the data is already in memory, 0 when it is
    // still being read.
    virtual void* OrderBuffer(unsigned int block, int* ready) = 0;
    // [audio] The block's data and its status word: the data may be used once the word
    // reads kBlockReady (load it with acquire); a number below 4 means it is still being
    // read. When the read has failed the result is null and the order is over: the handle
    // is then neither released nor refused. A non-null result is released once, also when
    // the word turns kBlockFailed later.
    virtual const uint8_t* AcquireBuffer(void* handle, const std::atomic<uint32_t>** status) = 0;
    // [audio] Ends the use of an acquired block.
    virtual void ReleaseBuffer(void* handle) = 0;
    // [audio] Cancels an order that will not be acquired.
    virtual void RefuseBuffer(void* handle) = 0;

protected:
    ~IDiskService() = default;
};

// {identifier, start frame, end frame, play count}, 16 bytes as stored.
struct LayerLoop {
    uint32_t identifier;
    uint32_t start;
    uint32_t end;
    uint32_t playCount;
};

// A closed range of a record field, and the nearest value inside it.
template<typename T> struct FieldRange {
    T low;
    T high;
    constexpr T Hold(T v) const noexcept { return v < low ? low : (v > high ? high : v); }
    constexpr bool Holds(T v) const noexcept { return low <= v && v <= high; }
};

// The ranges of the bank fields that reach the voices. The record readers hold every value
// to them as it is read, so the voice path needs no checks of its own: a value outside
// goes to the nearest end where that plays the same or a neighbour value is harmless, and
// a record that no value mends is refused (its region is then left out).
// Layer pan, 64 = centre; the pan law takes 0..127 only.
inline constexpr FieldRange<uint32_t> kLayerPanRange {0, 127};
// Installed sample channels: the wave's layout depends on it, so others are refused.
inline constexpr FieldRange<uint32_t> kSampleChannelRange {1, 2};
// Sample fine tune and program detune ("PIDT"), in cents: the span of the voices' pitch
// tables (96 semitones each way). The voices hold their fine pitch to that span anyway,
// so a tune beyond it plays at its end.
inline constexpr FieldRange<int32_t> kTuneCentsRange {-9600, 9600};
// The region's string number "RIST": 1..6, 0 = none; other values are none.
inline constexpr FieldRange<uint32_t> kStringNumberRange {0, 6};

// One layer of a region as the storage hands it to the voices. Owned by the storage's
// region table; valid while the caller holds the PlayMe's holder reference.
struct _Layer {
    uint32_t sampleRate; // hertz
    uint32_t format; // low 31 bits: bits per sample (16, 24, 32); bit 31: IEEE float
    uint32_t channels; // 1 or 2
    uint32_t frames;
    uint32_t rootKey; // 0 disables key tracking
    uint32_t flags; // bit 0: key tracking
    uint32_t pan; // 0..127, 64 = centre
    int32_t fineTune; // cents
    double gain; // linear factor
    uint32_t timeFrames; // the layer's time value in frames
    uint32_t blockBytes; // whole wave size when held whole, else kStreamBlockBytes
    uint8_t* envelope; // copy of the envelope blob, or null
    uint32_t stringNumber; // "RIST": 1..6, 0 = none
    uint32_t rif1; // "RIF1"
    uint32_t rif2; // "RIF2"
    uint32_t sampleParamsLength;
    uint8_t* sampleParams;
    uint32_t regionParamsLength;
    uint8_t* regionParams;
    IDiskService* sample; // streams or holds the wave
    uint32_t loopCount;
    LayerLoop* loops;
};

class ISamplerStorage;

// What a note lookup returns: up to four layers and the storage that holds them. The
// caller owns one reference on `holder` and releases it when the layers are no longer
// needed.
struct PlayMe {
    uint32_t numLayers; // 1..4
    ISamplerStorage* holder;
    _Layer layers[4];
};

// Kinds of EnumItems.
enum : int {
    kEnumPresets = 1,
    kEnumBanks = 2,
    kEnumPrograms = 3,
    kEnumKeys = 4,
};

// One use of one bank. Every operation is [control] except QueryNote [audio] and
// AddRef, Release and GetUser [any]: note holders count the storage on the audio thread,
// and a last release there only hands the storage over to be destroyed elsewhere.
class ISamplerStorage : public IRefCounter {
public:
    // Opens the bank at `path` (tag "WVEU" for installed banks); *info, when given,
    // receives null or a new bank information container.
    virtual bool OpenDataBase(const char* path, unsigned int tag, IData** info) = 0;
    virtual void CloseDataBase() = 0;
    // Requests the load of one program; its end is reported by callback 6.
    virtual bool LoadProgram(unsigned int programId, unsigned int flags) = 0;
    virtual bool LoadProgram(int bankNumber, int programNumber, unsigned int flags) = 0;
    // Item count; *items receives a container (one reference for the caller) or null.
    virtual int EnumItems(int kind, unsigned int parentId, IData** items) = 0;
    virtual unsigned int GetItemID(int kind) = 0;
    virtual bool GetItemData(unsigned int id, IData** data) = 0;
    virtual bool SetItemData(unsigned int id, unsigned int size, void* data) = 0;
    // [audio] Lock-free and allocation-free. On success one reference on the storage
    // goes to the caller through PlayMe::holder.
    virtual PlayMe* QueryNote(unsigned int key, unsigned int velocity) = 0;
    // [any]
    virtual void* GetUser() = 0;

protected:
    ~ISamplerStorage() = default;
};

// Status callback: code, the storage concerned (or null), two values.
using SamplerStorageCallback = void (*)(int code, ISamplerStorage* storage, unsigned int a, unsigned int b);

// Factory parameter ids.
enum : int {
    kStgMemoryLimitMB = 0,
    kStgCacheMemoryMB = 1,
    kStgOpenedWaveMB = 2,
    kStgOpenedSamples = 3,
    kStgOpenedBanks = 4,
    kStgFullMemoryMode = 7,
    kStgLoadingPause = 8,
    kStgTimeToLiveSeconds = 9,
    kStgDiskReaders = 10,
};

// The process-wide factory of storages. Every operation is [control]; AddRef and Release
// are [any].
class ISamplerStorageFactory : public IRefCounter {
public:
    virtual bool Init(const char* path) = 0;
    virtual unsigned int GetParameter(int id) = 0;
    // True when accepted.
    virtual bool SetParameter(int id, unsigned int value) = 0;
    // A new storage with one reference for the caller, or null before Init.
    virtual ISamplerStorage* QuerySamplerStorage(void* user) = 0;
    virtual void SetCallback(SamplerStorageCallback callback) = 0;

protected:
    ~ISamplerStorageFactory() = default;
};

} // namespace Zorvanta
