/*
 * Test samples are built in three steps: MakeWave turns a function into packed sample bytes,
 * FakeDisk cuts those bytes into blocks, and MakeLayer describes both to a voice. The voice orders
 * a block, acquires the handle it got and releases it when done; an order it never acquired ends
 * with a refusal instead. Cells count their open orders and locks, so a balanced run brings
 * Outstanding and Locked back to 0. CellsUntouched then shows whether anything wrote over the
 * bytes.
 */
#pragma once
// A stand-in for the sample cache's streaming service of one sample: every block lives in
// a cell of its own with junk on both sides, shared by every voice that orders it, with a
// status word the test controls and counts of every call.
#include "bankdb/SamplerStorage.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kvtest {

// Handles are raw Cell pointers and status addresses point into the cells, so the disk must
// outlive its users. Only the status word is atomic; the counts are plain ints and need calls from
// one thread at a time.
class FakeDisk final : public Zorvanta::IDiskService {
public:
    static constexpr std::size_t kRoom = 512;
    static constexpr std::uint8_t kJunk = 0x5A;

    FakeDisk(const std::vector<std::uint8_t>& wave, std::uint32_t blockBytes)
        : mBlockBytes(blockBytes)
    {
        // Rounds up so that a partial tail gets a block: 1000 bytes in blocks of 400 give (1000 +
        // 399) / 400 = 3. blockBytes must be above 0.
        const std::size_t count = (wave.size() + blockBytes - 1) / blockBytes;
        for (std::size_t b = 0; b < count; ++b) {
            auto cell = std::make_unique<Cell>();
            cell->bytes.assign(kRoom + blockBytes + kRoom, kJunk);
            // The last block may be short: block 2 of 1000 bytes in 400s copies min(400, 1000 -
            // 800) = 200, and the rest of the cell stays junk, not silence.
            const std::size_t n = std::min<std::size_t>(blockBytes, wave.size() - b * blockBytes);
            std::memcpy(cell->bytes.data() + kRoom, wave.data() + b * blockBytes, n);
            cell->index = static_cast<unsigned>(b);
            mCells.push_back(std::move(cell));
        }
    }

    void* OrderBuffer(unsigned int block, int* ready) override
    {
        // Refused orders are counted here too, but leave orderCount alone, so a null handle needs
        // no release.
        ++orders;
        if (block >= mCells.size() || mCells[block]->refuseOrders)
            return nullptr;
        Cell& c = *mCells[block];
        ++c.orderCount;
        if (ready)
            *ready = c.status.load() == Zorvanta::kBlockReady ? 1 : 0;
        return &c;
    }
    const std::uint8_t* AcquireBuffer(void* handle, const std::atomic<std::uint32_t>** status) override
    {
        ++acquires;
        Cell& c = *static_cast<Cell*>(handle);
        *status = &c.status;
        // A failed block drops the orders of all its users, not just the caller's, and takes no
        // lock; a release or refusal after that would push the counts below 0. With any other
        // status, ready or not, the data is locked and returned, so the caller has to check the
        // status word itself.
        if (c.status.load() == Zorvanta::kBlockFailed) {
            c.orderCount = 0; // given up
            return nullptr;
        }
        ++c.lockCount;
        return c.bytes.data() + kRoom;
    }
    // Ends the order and the lock together, so it pairs with an acquire that returned data.
    void ReleaseBuffer(void* handle) override
    {
        ++releases;
        Cell& c = *static_cast<Cell*>(handle);
        --c.orderCount;
        --c.lockCount;
    }
    // For an order that was never acquired: the lock count stays as it is.
    void RefuseBuffer(void* handle) override
    {
        ++refuses;
        --static_cast<Cell*>(handle)->orderCount;
    }

    std::size_t Blocks() const { return mCells.size(); }
    void SetStatus(unsigned block, std::uint32_t status) { mCells[block]->status.store(status); }
    void SetRefuseOrders(unsigned block, bool refuse) { mCells[block]->refuseOrders = refuse; }
    // Orders not yet released or refused, and blocks acquired but not released.
    int Outstanding() const
    {
        int n = 0;
        for (const auto& c : mCells)
            n += c->orderCount;
        return n;
    }
    int Locked() const
    {
        int n = 0;
        for (const auto& c : mCells)
            n += c->lockCount;
        return n;
    }
    int OrderCount(unsigned block) const { return mCells[block]->orderCount; }
    // True when every cell still holds exactly what it was made with.
    bool CellsUntouched(const std::vector<std::uint8_t>& wave) const
    {
        for (const auto& c : mCells) {
            // Needs the same wave the disk was built from, since the expected bytes are worked out
            // from it again.
            const std::size_t start = static_cast<std::size_t>(c->index) * mBlockBytes;
            const std::size_t n = std::min<std::size_t>(mBlockBytes, wave.size() - start);
            for (std::size_t i = 0; i < c->bytes.size(); ++i) {
                const bool inData = i >= kRoom && i < kRoom + n;
                const std::uint8_t want = inData ? wave[start + i - kRoom] : kJunk;
                if (c->bytes[i] != want)
                    return false;
            }
        }
        return true;
    }

    int orders = 0;
    int acquires = 0;
    int releases = 0;
    int refuses = 0;

private:
    struct Cell {
        std::vector<std::uint8_t> bytes;
        std::atomic<std::uint32_t> status {Zorvanta::kBlockReady};
        int orderCount = 0;
        int lockCount = 0;
        bool refuseOrders = false;
        unsigned index = 0;
    };
    std::uint32_t mBlockBytes;
    // A Cell holds an atomic and so cannot be moved; the pointers let the vector grow.
    std::vector<std::unique_ptr<Cell>> mCells;
};

// Sample formats as the layers carry them.
struct WaveFormat {
    int bits; // 16, 24, 32
    bool isFloat; // 32-bit floats
    int channels; // 1, 2
    int FrameBytes() const { return bits / 8 * channels; }
    // The bit depth sits in the low bits and bit 31 marks floats: 32-bit floats give 0x80000020.
    std::uint32_t Word() const { return static_cast<std::uint32_t>(bits) | (isFloat ? 0x80000000u : 0u); }
};

// A wave of `frames` frames whose sample at (frame, channel) is fn(frame, channel) in
// -1..1, stored in the format.
inline std::vector<std::uint8_t> MakeWave(
    const WaveFormat& f, int frames, const std::function<double(int, int)>& fn)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * f.FrameBytes());
    std::uint8_t* p = out.data();
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < f.channels; ++c) {
            const double v = fn(i, c);
            // This branch writes 4 bytes whatever bits says, so a float format must have bits at
            // 32 to match the size from FrameBytes.
            if (f.isFloat) {
                const float x = static_cast<float>(v);
                std::memcpy(p, &x, 4);
                p += 4;
            } else if (f.bits == 16) {
                // Scaling by 32767 keeps both -1.0 and 1.0 in range; 0.5 gives 16383.5, which
                // rounds to 16384.
                const auto x = static_cast<std::int16_t>(std::lround(v * 32767.0));
                std::memcpy(p, &x, 2);
                p += 2;
            } else if (f.bits == 24) {
                const auto x = static_cast<std::int32_t>(std::lround(v * 8388607.0));
                // Lowest byte first: -1.0 becomes -8388607, stored as 01 00 80.
                p[0] = static_cast<std::uint8_t>(x & 0xFF);
                p[1] = static_cast<std::uint8_t>((x >> 8) & 0xFF);
                p[2] = static_cast<std::uint8_t>((x >> 16) & 0xFF);
                p += 3;
            } else {
                const auto x = static_cast<std::int32_t>(std::llround(v * 2147483647.0));
                std::memcpy(p, &x, 4);
                p += 4;
            }
        }
    }
    return out;
}

// A layer over `disk` with the wave's shape.
inline Zorvanta::_Layer MakeLayer(const WaveFormat& f, int frames, Zorvanta::IDiskService* disk,
    std::uint32_t blockBytes, std::uint32_t rate = 44100)
{
    Zorvanta::_Layer l {};
    l.sampleRate = rate;
    l.format = f.Word();
    l.channels = static_cast<std::uint32_t>(f.channels);
    l.frames = static_cast<std::uint32_t>(frames);
    l.pan = 64;
    l.gain = 1.0;
    l.blockBytes = blockBytes;
    // The layer only borrows the disk, and blockBytes has to be the size the disk was cut with.
    l.sample = disk;
    return l;
}

} // namespace kvtest
