/*
 * Exercises a streaming sample cache against real temporary files, checking data, counters and
 * reports to its owner. A sample is opened through a pool, which reads its first blocks at once; a
 * later block is ordered, read by a disk reader, acquired under a status word and then released,
 * or refused if it will not be used. Cells are carved from clusters whose number follows a memory
 * limit, and samples held whole take their memory out of that same limit. Aging, limit and reserve
 * passes give cells and clusters back or add them; most tests call these passes by hand so that
 * results do not depend on timing. The last tests run orders, opens, reader changes and passes on
 * several threads together.
 */
#include "CacheKit.h"
#include "TempDir.h"

#include "bankdb/SmplCash.h"
#include "bankdb/SmplPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::WaveShape;

namespace {

constexpr uint64_t kMB = 1024 * 1024;

// Shared set-up for the tests that need a wave file. Nothing exists until a test calls Start,
// because the shapes, limit and reader count differ from test to test.
class SmplCashFile : public ::testing::Test {
protected:
    // Builds the chain from the bottom up: file, source over the file, cache, then the pool that
    // points at both source and cache. A second Start in one test must come after pool and cache
    // are gone, because the old source is replaced first. An ASSERT failing here leaves this
    // helper but not the calling test.
    void Start(const std::vector<WaveShape>& shapes, uint64_t limit, int ttl = 10, int readers = 4,
        bool swapped = false, bool idleThread = false)
    {
        file = std::make_unique<kvtest::WaveFile>(dir.file("waves.bin"), shapes);
        source = std::make_unique<kvtest::FileSource>(file->path, swapped);
        // With idleThread false nothing ages or resizes in the background, so a test can count
        // cells exactly and run the passes itself.
        cache = std::make_unique<CSmplCash>(idleThread);
        ASSERT_TRUE(cache->Init(&owner, limit, ttl, readers));
        pool = std::make_unique<CSmplPool>(source.get(), cache.get());
    }
    // The pool holds a pointer to the cache, so it goes first. Resetting an empty pointer does
    // nothing, so tests may call this or reset the members themselves beforehand.
    void TearDown() override
    {
        pool.reset();
        cache.reset();
    }
    // Sample i of the file has record id i + 1, so it is read by reader (i + 1) % readers.
    OpenedSmpl* Open(size_t i, bool whole = false)
    {
        return pool->OpenSample(source.get(), static_cast<uint32_t>(i + 1), whole, file->descs[i]);
    }
    // Gives the bytes a reader should deliver, taken from the wave kept in memory. A whole sample
    // is asked for as block 0 with its full size as the byte count.
    std::string Expected(size_t i, uint32_t block, uint32_t bytes, bool swapped = false) const
    {
        std::string s = file->waves[i].substr(static_cast<size_t>(block) * kStreamBlockBytes, bytes);
        // The file holds the words in the other byte order, so the expected copy gets the same
        // conversion that the cache applies while reading.
        if (swapped)
            normalize_block(reinterpret_cast<uint8_t*>(s.data()), bytes, file->descs[i].format, true);
        return s;
    }
    // Orders block k, waits for its read and acquires it. The data, or null when the order
    // failed; the handle stays acquired for the caller to release.
    const uint8_t* Fetch(OpenedSmpl* s, uint32_t k, void** handle)
    {
        *handle = s->OrderBuffer(k, nullptr);
        if (!*handle)
            return nullptr;
        // AcquireBuffer can hand out the data pointer while the read is still under way, so the
        // pointer alone proves nothing: the bytes count only once the status has settled on ready.
        // A null result has already ended the order, and there is nothing to release.
        const std::atomic<uint32_t>* status = nullptr;
        const uint8_t* data = s->AcquireBuffer(*handle, &status);
        if (!data)
            return nullptr;
        if (kvtest::SettledStatus(status) != kBlockReady) {
            // A failed block was still acquired, so it has to be released here or its cell would
            // stay locked.
            s->ReleaseBuffer(*handle);
            return nullptr;
        }
        return data;
    }
    // Probes with a real order and takes it back. The same handle with ready set means that the
    // block never left its cell; a block that was dropped and read again could show up under
    // another handle. A miss starts a new read, so probing can itself bring the block back.
    bool InMemory(OpenedSmpl* s, uint32_t k, void* expectedHandle)
    {
        int ready = -1;
        void* h = s->OrderBuffer(k, &ready);
        // Ends the probe's order; left open, it would keep the cell from aging.
        if (h)
            s->RefuseBuffer(h);
        return h == expectedHandle && ready == 1;
    }

    // Members are destroyed in reverse order, so the pool goes before the cache, and the cache
    // before the owner it reports to and the files it reads.
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::WaveFile> file;
    std::unique_ptr<kvtest::FileSource> source;
    kvtest::RecordingOwner owner;
    std::unique_ptr<CSmplCash> cache;
    std::unique_ptr<CSmplPool> pool;
};

// True for an empty range as well, so callers must pass the real zone size.
bool AllZero(const uint8_t* p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

} // namespace

// The target is the limit less the whole samples and the extra bytes, divided by the cluster size
// and rounded up, and it stops at 0 when nothing is left.
TEST(SmplCash, ClusterTargetCountsWholeClustersBesideWholeSamples)
{
    // A cluster is 1,638,400 bytes. 100 MB is exactly 64 of them, 40 MB is 25.6 and gives 26, and
    // 10 MB less 4 MB less 1,024 bytes is 3.84 and gives 4. Whole samples above the limit, 11 MB
    // against 10, must give 0 and not wrap round in the unsigned subtraction.
    struct Case {
        uint64_t limit, whole, extra;
        int clusters;
    } cases[] = {
        {100 * kMB, 0, 0, 64},
        {kMB, 0, 0, 1},
        {40 * kMB, 0, 0, 26},
        {kClusterBytes, 0, 0, 1},
        {kClusterBytes + 1, 0, 0, 2},
        {10 * kMB, 10 * kMB, 0, 0},
        {10 * kMB, 11 * kMB, 0, 0},
        {10 * kMB, 4 * kMB, 6 * kMB, 0},
        {10 * kMB, 4 * kMB, 1024, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSmplCash::ClusterTarget(c.limit, c.whole, c.extra), c.clusters)
            << c.limit << " " << c.whole;
}

// The limit is kept as a whole number of clusters, so the value read back can exceed the one asked
// for: 1 MB becomes one cluster of 1,638,400 bytes.
TEST(SmplCash, StartAllocatesEveryClusterAndRoundsTheLimitUp)
{
    kvtest::RecordingOwner owner;
    CSmplCash cache(false);
    ASSERT_TRUE(cache.Init(&owner, kMB, 10, 2));
    EXPECT_TRUE(cache.IsRunning());
    EXPECT_EQ(cache.GetNumClusters(), 1);
    EXPECT_EQ(cache.GetMemLimit(), kClusterBytes);
    EXPECT_EQ(cache.GetNumDiskReaders(), 2);
    EXPECT_TRUE(cache.Init(&owner, 50 * kMB, 10, 2)) << "a second start changes nothing";
    EXPECT_EQ(cache.GetNumClusters(), 1);

    // A refused limit must change nothing and report nothing, which the count of three reports
    // below confirms.
    EXPECT_FALSE(cache.ChangeMemLimit(kMinMemLimit - 1));
    ASSERT_TRUE(cache.ChangeMemLimit(100 * kMB));
    EXPECT_EQ(cache.GetNumClusters(), 64);
    EXPECT_EQ(cache.GetMemLimit(), 100 * kMB);
    // Shrinking takes effect within the call when the cells are free: no pass is run before the
    // count is read.
    ASSERT_TRUE(cache.ChangeMemLimit(40 * kMB));
    EXPECT_EQ(cache.GetNumClusters(), 26);
    EXPECT_EQ(cache.GetMemLimit(), 26ull * kClusterBytes);

    // Each report carries the new and the previous limit in megabytes, rounded up: one cluster is
    // 1.56 MB and shows as 2, 26 clusters are 40.6 MB and show as 41. The second Init reported
    // nothing.
    auto limits = owner.ReportsOf(kCacheLimit);
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[0], std::make_tuple(kCacheLimit, 2u, 0u));
    EXPECT_EQ(limits[1], std::make_tuple(kCacheLimit, 100u, 2u));
    EXPECT_EQ(limits[2], std::make_tuple(kCacheLimit, 41u, 100u));

    // Both ends of the permitted range are tried from outside; the refused calls must leave the
    // count at 2, as the old value in the last report shows.
    EXPECT_FALSE(cache.ChangeNumDiskReaders(0));
    EXPECT_FALSE(cache.ChangeNumDiskReaders(kReadersMax + 1));
    EXPECT_TRUE(cache.ChangeNumDiskReaders(3));
    EXPECT_EQ(cache.GetNumDiskReaders(), 3);
    EXPECT_EQ(owner.ReportsOf(kCacheReaders).back(), std::make_tuple(kCacheReaders, 3u, 2u));
}

// A limit of 0 gives a target of no clusters, and Init then fails. The cache must still answer
// calls, handing out null, and a null owner is accepted.
TEST(SmplCash, ALimitWithoutRoomForOneClusterDoesNotStart)
{
    CSmplCash cache(false);
    EXPECT_FALSE(cache.Init(nullptr, 0, 10, 4));
    EXPECT_FALSE(cache.IsRunning());
    EXPECT_EQ(cache.GetNumClusters(), 0);
    EXPECT_EQ(cache.AllocateWhole(100), nullptr);
}

// The protected count is a quarter second of sound rounded up to blocks, capped by the blocks the
// sample has. 16-bit stereo at 44.1 kHz needs 44,100 bytes and takes 2 blocks; 32-bit stereo at 96
// kHz needs 192,000 and takes 8.
TEST_F(SmplCashFile, ProtectedBlocksHoldTheFirstQuarterSecond)
{
    struct Case {
        WaveShape shape;
        uint32_t protectedBlocks;
    } cases[] = {
        {{40 * kStreamBlockBytes, 16, 2, 44100}, 2}, // 176,400 bytes a second
        {{40 * kStreamBlockBytes, 24, 2, 44100}, 3},
        {{40 * kStreamBlockBytes, 32, 2, 96000}, 8},
        {{40 * kStreamBlockBytes, 8, 1, 8000}, 1},
        {{kStreamBlockBytes, 24, 2, 44100}, 1}, // no more than the sample has
        {{2 * kStreamBlockBytes + 1, 32, 2, 96000}, 3},
    };
    std::vector<WaveShape> shapes;
    for (const Case& c : cases)
        shapes.push_back(c.shape);
    Start(shapes, 8 * kMB);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Measured as a difference around the open. A cell counts at its full size even when the
        // block in it is short, as with the last case, whose third block holds one byte.
        uint64_t before = cache->GetStreamedBytes();
        OpenedSmpl* s = Open(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetProtectedCount(), cases[i].protectedBlocks) << i;
        EXPECT_EQ(cache->GetStreamedBytes() - before, uint64_t(cases[i].protectedBlocks) * kCellBytes) << i;
        // Protected blocks are in memory at once, read and zoned.
        for (uint32_t k = 0; k < cases[i].protectedBlocks; ++k) {
            // Starts at a value that is neither yes nor no, so an order that fails to write the
            // flag is noticed.
            int ready = -1;
            void* h = s->OrderBuffer(k, &ready);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(ready, 1);
            const std::atomic<uint32_t>* status = nullptr;
            const uint8_t* data = s->AcquireBuffer(h, &status);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(status->load(), kBlockReady);
            uint32_t bytes = s->GetBlockBytes(k);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), bytes), Expected(i, k, bytes));
            EXPECT_TRUE(AllZero(data - kCellZoneBytes, kCellZoneBytes));
            // The zeros begin right after the last valid byte, not at the end of the cell, so a
            // short last block is followed by silence too.
            EXPECT_TRUE(AllZero(data + bytes, kCellZoneBytes));
            s->ReleaseBuffer(h);
        }
        s->Release();
    }
    // Closing a streamed sample returns its protected cells at once; no pass has run in this test.
    EXPECT_EQ(cache->GetStreamedBytes(), 0u);
    EXPECT_EQ(pool->GetNumSamples(), 0);
}

// A sample that fills its blocks exactly must not get an empty extra block, and one byte more must
// add one.
TEST_F(SmplCashFile, BlockCountsEndWithThePartialLastBlock)
{
    struct Case {
        uint32_t size, blocks, lastBytes;
    } cases[] = {
        {1, 1, 1},
        {kStreamBlockBytes, 1, kStreamBlockBytes},
        {kStreamBlockBytes + 1, 2, 1},
        {3 * kStreamBlockBytes - 2, 3, kStreamBlockBytes - 2},
    };
    std::vector<WaveShape> shapes;
    // 8-bit mono makes a frame one byte long, so sizes such as 1 or a block plus 1 still hold
    // complete frames.
    for (const Case& c : cases)
        shapes.push_back({c.size, 8, 1, 8000});
    Start(shapes, 4 * kMB);
    for (size_t i = 0; i < std::size(cases); ++i) {
        OpenedSmpl* s = Open(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetBlockCount(), cases[i].blocks);
        EXPECT_EQ(s->GetBlockBytes(cases[i].blocks - 1), cases[i].lastBytes);
        // One past the end is a legal question with the answer 0, while ordering that block is
        // refused.
        EXPECT_EQ(s->GetBlockBytes(cases[i].blocks), 0u);
        EXPECT_EQ(s->OrderBuffer(cases[i].blocks, nullptr), nullptr) << "past the last block";
        s->Release();
    }
}

// A whole sample is one block however long it is, and two opens of the same record share one
// object. The bank is in the swapped byte order, so the conversion on the whole path is covered as
// well.
TEST_F(SmplCashFile, WholeSampleIsHeldWithZeroedGuardZonesAndShared)
{
    Start({{100000, 16, 2}, {3000, 24, 2}}, 4 * kMB, 10, 4, true);
    OpenedSmpl* a = Open(0, true);
    OpenedSmpl* b = Open(0, true);
    OpenedSmpl* c = Open(1, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(pool->GetNumSamples(), 2);
    EXPECT_EQ(pool->GetWaveBytes(), 103000u);
    // Each whole sample carries a 512-byte guard zone on either side, hence 1,024 bytes beyond its
    // wave. The pool's figure above counts the wave bytes alone.
    EXPECT_EQ(cache->GetWholeBytes(), 100000u + 1024 + 3000 + 1024);
    EXPECT_EQ(a->GetBlockCount(), 1u);

    for (auto [s, i] : {std::pair {a, size_t(0)}, std::pair {c, size_t(1)}}) {
        int ready = -1;
        void* h = s->OrderBuffer(0, &ready);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(s->OrderBuffer(1, nullptr), nullptr);
        const std::atomic<uint32_t>* status = nullptr;
        const uint8_t* data = s->AcquireBuffer(h, &status);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(status->load(), kBlockReady);
        uint32_t size = file->descs[i].waveSize;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), Expected(i, 0, size, true))
            << "words are swapped for a big-endian bank";
        EXPECT_TRUE(AllZero(data - kWholeZoneBytes, kWholeZoneBytes));
        EXPECT_TRUE(AllZero(data + size, kWholeZoneBytes));
        s->ReleaseBuffer(h);
        s->RefuseBuffer(h); // nothing for a whole sample
    }

    // a and b are the same object with two references, so the sample stays open after the first
    // release and closes on the second.
    a->Release();
    EXPECT_EQ(pool->GetNumSamples(), 2);
    a->Release();
    c->Release();
    EXPECT_EQ(pool->GetNumSamples(), 0);
    EXPECT_EQ(pool->GetWaveBytes(), 0u);
    EXPECT_EQ(cache->GetWholeBytes(), 0u); // closed and unplayed: freed at once
}

// A closed bank's whole samples give their memory back when they close, not at the idle
// thread's next pass; one still played from goes after its last user, at that pass.
TEST_F(SmplCashFile, AWholeCellIsFreedWhenItsOpenerFreesItUnlessItIsStillInUse)
{
    Start({{3000, 16, 2}}, 4 * kMB);
    // The cells come straight from the cache without a pool, so opener and player can be acted out
    // one after the other.
    WholeSmplCashCell* idle = cache->AllocateWhole(1000);
    WholeSmplCashCell* played = cache->AllocateWhole(2000);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(played, nullptr);
    // Acquiring marks the cell as in use. The status pointer may be null for a whole cell.
    ASSERT_NE(cache->AcquireWhole(played, nullptr), nullptr);
    EXPECT_EQ(cache->GetWholeBytes(), 1000u + 2000 + 4 * kWholeZoneBytes);

    cache->FreeWhole(idle);
    EXPECT_EQ(cache->GetWholeBytes(), 2000u + 2 * kWholeZoneBytes);
    // The opener's free comes while the cell is acquired, so it can only be noted: the byte count
    // has to stay until the last user is gone and a pass has run.
    cache->FreeWhole(played);
    EXPECT_EQ(cache->GetWholeBytes(), 2000u + 2 * kWholeZoneBytes);
    cache->ReleaseWhole(played); // the last user, maybe the audio thread: it frees nothing
    EXPECT_EQ(cache->GetWholeBytes(), 2000u + 2 * kWholeZoneBytes);
    cache->DeleteWholes(); // the idle pass it asked for
    EXPECT_EQ(cache->GetWholeBytes(), 0u);
}

// A NaN or infinity in a float wave would stay in the bus filters' histories for the
// rest of the session: every block reaches the voices with them replaced by 0, whichever
// way it was read (protected, by a reader, whole) and whatever the bank's byte order.
TEST_F(SmplCashFile, NonFiniteFloatSamplesAreReadAsZeroInEveryBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Three blocks of four-byte floats. A quarter second is 8,000 bytes here, which fits in block
    // 0, so blocks 1 and 2 have to come through a reader.
    const uint32_t words = 3 * kStreamBlockBytes / 4; // mono at 8 kHz: only block 0 is protected
    std::vector<float> values(words);
    for (uint32_t i = 0; i < words; ++i)
        values[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    // Two bad values lie in block 0, one in block 1 and two in block 2, the very last word among
    // them, so each block and the end of the loop over it are tested.
    const uint32_t bad[] = {3, 100, kStreamBlockBytes / 4 + 7, 2 * kStreamBlockBytes / 4 + 11, words - 1};
    values[bad[0]] = nan;
    values[bad[1]] = inf;
    values[bad[2]] = -inf;
    values[bad[3]] = -nan;
    uint32_t signalling = 0x7F800001u;
    // Copied as bits, because passing a signalling NaN through a float assignment can turn it into
    // a quiet one on some processors.
    std::memcpy(&values[bad[4]], &signalling, 4);
    values[200] = std::numeric_limits<float>::denorm_min(); // finite: kept
    values[201] = std::numeric_limits<float>::max();

    std::vector<float> want = values;
    // The comparison below is by bytes, so the replacement must be positive zero and the finite
    // extremes must come through bit for bit.
    for (uint32_t i : bad)
        want[i] = 0.0f;
    for (bool swapped : {false, true}) {
        std::string bytes(reinterpret_cast<const char*>(values.data()), words * 4);
        // Swapping is its own inverse, so running it over native words yields the bytes that a
        // big-endian bank would hold.
        if (swapped)
            normalize_block(reinterpret_cast<uint8_t*>(bytes.data()), words * 4, 32, true);
        // The pool and cache of the previous round must go before Start replaces the source they
        // read from.
        pool.reset();
        cache.reset();
        Start({{words * 4, 32, 1, 8000, true, bytes}}, 4 * kMB, 10, 1, swapped);
        OpenedSmpl* streamed = Open(0);
        OpenedSmpl* whole = Open(0, true);
        ASSERT_NE(streamed, nullptr);
        ASSERT_NE(whole, nullptr);
        // Guards the premise of the test: with more protected blocks, fewer would be read by the
        // reader and that path might go unchecked.
        ASSERT_EQ(streamed->GetProtectedCount(), 1u);
        for (uint32_t k = 0; k < 3; ++k) {
            void* h = nullptr;
            const uint8_t* data = Fetch(streamed, k, &h);
            ASSERT_NE(data, nullptr) << k;
            EXPECT_EQ(std::memcmp(data, want.data() + k * kStreamBlockBytes / 4, kStreamBlockBytes), 0)
                << "block " << k << (swapped ? " swapped" : "");
            streamed->ReleaseBuffer(h);
        }
        void* h = nullptr;
        const uint8_t* data = Fetch(whole, 0, &h);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::memcmp(data, want.data(), words * 4), 0) << "whole" << (swapped ? " swapped" : "");
        whole->ReleaseBuffer(h);
        streamed->Release();
        whole->Release();
    }
}

// The 5 MB wave alone exceeds the two clusters' worth of limit, so the target falls to 0. Opening
// still succeeds: whole samples win over the streaming clusters.
TEST_F(SmplCashFile, WholeSamplesAboveTheLimitLeaveNoClusters)
{
    Start({{5 * 1024 * 1024, 16, 2}}, 2 * kMB); // limit 2 clusters, 3,276,800 bytes
    ASSERT_EQ(cache->GetNumClusters(), 2);
    OpenedSmpl* s = Open(0, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cache->CalcNumClasters(cache->GetMemLimit(), 0), 0);
    EXPECT_EQ(cache->GetNumClusters(), 0);
    // A further pass must not bring clusters back while the whole sample still fills the limit.
    cache->LimitPass();
    EXPECT_EQ(cache->GetNumClusters(), 0);
    auto shortReports = owner.ReportsOf(kCacheShortOfMemory);
    ASSERT_FALSE(shortReports.empty());
    EXPECT_EQ(std::get<1>(shortReports.back()), 2u);
    s->Release();
    cache->DeleteWholes();
    // The limit pass works in both directions; here it allocates up to the target again.
    cache->LimitPass();
    EXPECT_EQ(cache->GetNumClusters(), 2) << "the clusters come back once the memory is free";
}

// The same record opened streamed and whole gives two separate samples, since the two keep their
// data in different kinds of memory. Opens with the same flag share one.
TEST_F(SmplCashFile, SamplesShareByRecordIdAndWholeFlag)
{
    Start({{5 * kStreamBlockBytes, 16, 2}}, 4 * kMB);
    OpenedSmpl* streamed = Open(0, false);
    OpenedSmpl* again = Open(0, false);
    OpenedSmpl* whole = Open(0, true);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(streamed, again);
    EXPECT_NE(streamed, whole);
    EXPECT_EQ(pool->GetNumSamples(), 2);
    EXPECT_EQ(streamed->Retain(), streamed);
    // Two opens and one Retain, so three releases are needed before it closes.
    EXPECT_EQ(streamed->GetRefCount(), 3);
    for (int i = 0; i < 3; ++i)
        streamed->Release();
    whole->Release();
    EXPECT_EQ(pool->GetNumSamples(), 0);
    // Closing null has to be harmless.
    pool->CloseSample(nullptr);
}

// Opening reads data straight away, so a wave that cannot be read has to fail the open and not
// some later block.
TEST_F(SmplCashFile, ASampleWhoseFirstBlocksCannotBeReadDoesNotOpen)
{
    Start({{5 * kStreamBlockBytes, 16, 2}}, 4 * kMB);
    SampleWave beyond = file->descs[0];
    // 1 MB further on lies well beyond the end of a file of five blocks. The record ids 7, 8 and 9
    // are all new, so no open can be answered by a sample that is already there.
    beyond.wavePos += 1 << 20;
    EXPECT_EQ(pool->OpenSample(source.get(), 7, false, beyond), nullptr);
    EXPECT_EQ(pool->OpenSample(source.get(), 8, true, beyond), nullptr);
    SampleWave empty = file->descs[0];
    empty.waveSize = 0;
    EXPECT_EQ(pool->OpenSample(source.get(), 9, false, empty), nullptr);
    EXPECT_EQ(pool->GetNumSamples(), 0);
    EXPECT_EQ(cache->GetStreamedBytes(), 0u) << "cells taken for it were given back";
    // Clears whole cells that may have been left for a pass, so that the zero below covers both
    // ways of freeing.
    cache->DeleteWholes();
    EXPECT_EQ(cache->GetWholeBytes(), 0u);
}

// One cluster (64 cells): below 80 % nothing ages; above it only idle normal cells do.
TEST_F(SmplCashFile, AgingStartsAt80PercentAndSparesLockedOrderedAndProtectedCells)
{
    Start({{70 * kStreamBlockBytes, 16, 2}}, kMB, 3);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    std::vector<void*> handles(70, nullptr);

    // Eight blocks plus the two protected ones make 10 of 64 cells, about 16 % of the limit.
    for (uint32_t k = 2; k < 10; ++k) {
        ASSERT_NE(Fetch(s, k, &handles[k]), nullptr);
        s->ReleaseBuffer(handles[k]);
    }
    // Far more passes than the time to live of 3, so a cell that survives does so because of the
    // threshold and not because it is still young.
    for (int pass = 0; pass < 200; ++pass)
        cache->AgingPass();
    EXPECT_EQ(cache->GetStreamedBytes(), 10ull * kCellBytes) << "10 of 64 cells: nothing ages";
    for (uint32_t k = 2; k < 10; ++k)
        EXPECT_TRUE(InMemory(s, k, handles[k])) << k;

    // Blocks 4 to 54 acquired and kept, 55 to 59 ordered only, 2 and 3 released: 60 of
    // the 64 cells in use.
    for (uint32_t k = 10; k < 55; ++k)
        ASSERT_NE(Fetch(s, k, &handles[k]), nullptr) << k;
    for (uint32_t k = 55; k < 60; ++k) {
        handles[k] = s->OrderBuffer(k, nullptr);
        ASSERT_NE(handles[k], nullptr);
        // The handle of a streamed block is its cell. Watching the status there waits for the read
        // without acquiring, so that these cells are held by their order alone.
        ASSERT_EQ(kvtest::SettledStatus(&static_cast<DSSmplCashCell*>(handles[k])->status), kBlockReady);
    }
    for (uint32_t k = 4; k < 10; ++k) // blocks 2 and 3 stay released
        ASSERT_NE(Fetch(s, k, &handles[k]), nullptr);
    // 60 of 64 cells is 93.75 %, above the 80 % mark, so the passes below do age cells.
    EXPECT_GE(cache->GetMemUsed() * 100, cache->GetMemLimit() * 80);
    for (int pass = 0; pass < 200; ++pass)
        cache->AgingPass();
    // Each probe orders the missing block again. Six cells are free by now, so these orders do not
    // push out the blocks checked further down.
    EXPECT_FALSE(InMemory(s, 2, handles[2]));
    EXPECT_FALSE(InMemory(s, 3, handles[3]));
    for (uint32_t k = 0; k < 2; ++k) {
        int ready = 0;
        void* h = s->OrderBuffer(k, &ready);
        EXPECT_EQ(ready, 1) << "protected blocks never age";
        s->RefuseBuffer(h);
    }
    for (uint32_t k = 4; k < 60; ++k)
        EXPECT_TRUE(InMemory(s, k, handles[k])) << k;

    // An order ends in one of two ways: acquired and then released, or refused. Blocks 55 to 59
    // were never acquired, so they must be refused.
    for (uint32_t k = 4; k < 55; ++k)
        s->ReleaseBuffer(handles[k]);
    for (uint32_t k = 55; k < 60; ++k)
        s->RefuseBuffer(handles[k]);
    s->Release();
}

// The orders come from the test thread standing in for the audio thread.
TEST_F(SmplCashFile, OrderingWithEveryCellBusyFailsAndTheIdleThreadAddsTheReserve)
{
    Start({{200 * kStreamBlockBytes, 16, 2}}, kMB, 1);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    std::vector<void*> held;
    // Orders from where the last round stopped: block 2 plus the number held, so no block is
    // ordered twice. It stops at the first refusal, when no cell is free.
    auto orderAll = [&] {
        for (uint32_t k = 2 + static_cast<uint32_t>(held.size()); k < 200; ++k) {
            void* h = s->OrderBuffer(k, nullptr);
            if (!h)
                return;
            held.push_back(h);
        }
    };
    orderAll();
    EXPECT_EQ(held.size(), 62u) << "64 cells less the 2 protected ones";
    EXPECT_EQ(cache->GetNumClusters(), 1) << "the order did not add a cluster";
    // Block 100 is not in memory, since the orders got as far as block 63, so it would need a new
    // cell.
    EXPECT_EQ(s->OrderBuffer(100, nullptr), nullptr);

    // The order itself must not allocate, since it stands for the audio thread; this pass adds the
    // cluster instead, and the next 64 orders fit.
    cache->KeepReserve();
    EXPECT_EQ(cache->GetNumClusters(), 2);
    orderAll();
    EXPECT_EQ(held.size(), 62u + 64u);
    cache->KeepReserve();
    EXPECT_EQ(cache->GetNumClusters(), 2) << "at most one cluster beyond the limit";

    // Every order is acquired, waited for and released, which leaves the cells idle and able to
    // age.
    for (void* h : held) {
        const std::atomic<uint32_t>* status = nullptr;
        s->AcquireBuffer(h, &status);
        kvtest::SettledStatus(status);
        s->ReleaseBuffer(h);
    }
    cache->AgingPass();
    cache->LimitPass();
    EXPECT_EQ(cache->GetNumClusters(), 1) << "the extra cluster goes once its cells are free";
    // What remains are the two protected cells. They were taken while there was one cluster, so
    // the added one can be emptied and freed.
    EXPECT_EQ(cache->GetStreamedBytes(), 2ull * kCellBytes);
    s->Release();
}

// A failed block must not stay in the cache as if it were loaded: after the file is back, a new
// order has to start a new read.
TEST_F(SmplCashFile, AFailedReadGivesTheBlockUpAndTheNextOrderReadsItAgain)
{
    Start({{10 * kStreamBlockBytes, 16, 2}}, 4 * kMB);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    // Reader 1 serves record id 1; without its file every read fails.
    source->m_readers[1].Close();
    void* h = s->OrderBuffer(5, nullptr);
    ASSERT_NE(h, nullptr);
    const std::atomic<uint32_t>* status = nullptr;
    // Two outcomes are right, depending on whether the reader has failed already. Either way the
    // status pointer is set; a null result has ended the order, while data has to be released.
    const uint8_t* data = s->AcquireBuffer(h, &status);
    if (data) {
        // The read was still under way: the status tells the outcome.
        EXPECT_EQ(kvtest::SettledStatus(status), kBlockFailed);
        s->ReleaseBuffer(h);
    } else {
        EXPECT_EQ(status->load(), kBlockFailed);
    }
    // The reader needs its file back before the next order, or that read would fail too.
    ASSERT_TRUE(source->m_readers[1].Open(file->path.c_str(), 0));
    void* again = nullptr;
    const uint8_t* fresh = Fetch(s, 5, &again);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh), kStreamBlockBytes),
        Expected(0, 5, kStreamBlockBytes));
    s->ReleaseBuffer(again);
    s->Release();
}

TEST_F(SmplCashFile, AStoppedCacheHandsOutNothing)
{
    Start({{10 * kStreamBlockBytes, 16, 2}}, 4 * kMB);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    void* h = s->OrderBuffer(0, nullptr);
    ASSERT_NE(h, nullptr);
    s->RefuseBuffer(h);
    s->Release();
    // Sample, pool and cache are taken down in that order, and the cells are counted while the
    // cache still exists. TearDown then finds both pointers empty.
    pool.reset();
    EXPECT_EQ(cache->GetStreamedBytes(), 0u);
    cache.reset();
}

// An order acquired after the cache stopped ends there, as a failed read does, so its
// cell is free of orders when the cache frees its clusters.
TEST_F(SmplCashFile, AnOrderAcquiredAfterTheCacheStoppedEndsWithNothingOutstanding)
{
    Start({{10 * kStreamBlockBytes, 16, 2}}, 4 * kMB);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    // One block that needs a reader and one already in memory: after the stop both must be refused
    // on acquiring, even though the protected block's data is there.
    void* streamed = s->OrderBuffer(5, nullptr);
    void* kept = s->OrderBuffer(0, nullptr); // a protected block
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(kept, nullptr);
    cache->StopThreads();
    for (void* h : {streamed, kept}) {
        const std::atomic<uint32_t>* status = nullptr;
        EXPECT_EQ(s->AcquireBuffer(h, &status), nullptr);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->load(), kBlockFailed);
        // The failed acquire has to take back its order and leave no lock behind, so the caller
        // must not release it.
        EXPECT_EQ(static_cast<DSSmplCashCell*>(h)->orderCount.load(), 0);
        EXPECT_EQ(static_cast<DSSmplCashCell*>(h)->lockCount.load(), 0);
    }
    s->Release();
}

// Threaded behaviour: the readers, the idle thread and the lock discipline.

namespace {
// Adds nothing to the fixture; the separate suite name lets the threaded tests be selected on
// their own.
class SmplCashThreads : public SmplCashFile { };
} // namespace

// Compares block after block with the file, including the short last one. The extra 3 * 3 * 2
// bytes are three frames of 24-bit stereo, so the partial block ends on a frame.
TEST_F(SmplCashThreads, AStreamedSampleReadBlockByBlockThroughTheReadersEqualsTheFileBytes)
{
    struct Case {
        WaveShape shape;
        bool swapped;
    } cases[] = {
        {{12 * kStreamBlockBytes + 1000, 16, 2}, false},
        {{7 * kStreamBlockBytes + 3 * 3 * 2, 24, 2}, true},
        {{5 * kStreamBlockBytes, 16, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.size);
        // Two samples of the same shape have record ids 1 and 2, so two different readers take
        // part.
        Start({c.shape, c.shape}, 8 * kMB, 10, 4, c.swapped);
        for (size_t i = 0; i < 2; ++i) {
            OpenedSmpl* s = Open(i);
            ASSERT_NE(s, nullptr);
            for (uint32_t k = 0; k < s->GetBlockCount(); ++k) {
                void* h = nullptr;
                const uint8_t* data = Fetch(s, k, &h);
                ASSERT_NE(data, nullptr) << k;
                uint32_t bytes = s->GetBlockBytes(k);
                ASSERT_EQ(
                    std::string(reinterpret_cast<const char*>(data), bytes), Expected(i, k, bytes, c.swapped))
                    << "block " << k;
                EXPECT_TRUE(AllZero(data - kCellZoneBytes, kCellZoneBytes)) << k;
                EXPECT_TRUE(AllZero(data + bytes, kCellZoneBytes)) << k;
                s->ReleaseBuffer(h);
            }
            s->Release();
        }
        // The next Start replaces the source while the old pool and cache would still point at it,
        // so they are taken down here first.
        TearDown();
    }
}

// A reader that goes away while requests wait for it must not leave their cells in a
// reader state, and the cache lock stays free while the reader is joined.
TEST_F(SmplCashThreads, ShrinkingTheReadersFailsTheirQueuedRequestsWithoutHoldingTheLock)
{
    Start({{20 * kStreamBlockBytes, 16, 2}, {20 * kStreamBlockBytes, 16, 2}, {20 * kStreamBlockBytes, 16, 2},
              {20 * kStreamBlockBytes, 16, 2}},
        8 * kMB);
    OpenedSmpl* a = Open(0); // record id 1: reader 1
    OpenedSmpl* b = Open(3); // record id 4: reader 0
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // Reader 1 gets stuck on its file until the test lets it go.
    source->m_readers[1].Lock();
    std::vector<void*> handles;
    for (uint32_t k = 2; k < 10; ++k) {
        // Eight requests pile up on reader 1, which can have at most one of them in hand.
        handles.push_back(a->OrderBuffer(k, nullptr));
        ASSERT_NE(handles.back(), nullptr);
    }
    std::thread shrink([&] { EXPECT_TRUE(cache->ChangeNumDiskReaders(1)); });
    // The new count is visible before the leaving reader has been joined, which is what lets the
    // test act in between.
    ASSERT_TRUE(kvtest::Eventually([&] { return cache->GetNumDiskReaders() == 1; }));
    // The shrinking thread now waits for reader 1; orders still get the lock.
    void* hb = nullptr;
    // Record id 4 belongs to reader 0, which stays. A lock held during the join would leave this
    // order stuck behind the blocked reader.
    const uint8_t* data = Fetch(b, 4, &hb);
    EXPECT_NE(data, nullptr) << "the cache lock is not held while a reader is joined";
    if (data)
        b->ReleaseBuffer(hb);
    source->m_readers[1].Unlock();
    shrink.join();

    int failed = 0;
    for (void* h : handles) {
        // No waiting here: once the shrink has returned, each request must already be ready or
        // failed. Any other state would have no reader left to finish it.
        uint32_t status = static_cast<DSSmplCashCell*>(h)->status.load(std::memory_order_acquire);
        EXPECT_TRUE(status == kBlockReady || status == kBlockFailed) << status;
        failed += status == kBlockFailed;
    }
    EXPECT_GE(failed, 7) << "at most the read under way finished";
    // Failed orders are still open and must be ended too; acquiring one returns null and closes
    // it, so it is not released.
    for (void* h : handles) {
        const std::atomic<uint32_t>* status = nullptr;
        if (a->AcquireBuffer(h, &status))
            a->ReleaseBuffer(h);
    }
    // The remaining reader reads them again.
    for (uint32_t k = 2; k < 10; ++k) {
        void* h = nullptr;
        const uint8_t* again = Fetch(a, k, &h);
        ASSERT_NE(again, nullptr) << k;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), kStreamBlockBytes),
            Expected(0, k, kStreamBlockBytes));
        a->ReleaseBuffer(h);
    }
    // The report names the new count of 1 and the old count of 4.
    EXPECT_EQ(owner.ReportsOf(kCacheReaders).back(), std::make_tuple(kCacheReaders, 1u, 4u));
    a->Release();
    b->Release();
}

// Opening a streamed sample reads its first blocks with the cache lock free.
TEST_F(SmplCashThreads, OpeningASampleReadsItsFirstBlocksOutsideTheCacheLock)
{
    Start({{20 * kStreamBlockBytes, 16, 2}, {20 * kStreamBlockBytes, 24, 2}}, 8 * kMB);
    OpenedSmpl* playing = Open(0);
    ASSERT_NE(playing, nullptr);
    const uint64_t before = cache->GetStreamedBytes();

    // Opening reads through the source's bank file and not through the readers' files, so this
    // lock stops the opener alone.
    source->m_bank.Lock(); // the opener's reads wait here
    std::atomic<OpenedSmpl*> opened {nullptr};
    std::thread loader([&] { opened = Open(1); });
    ASSERT_TRUE(kvtest::Eventually([&] { return cache->GetStreamedBytes() == before + 3ull * kCellBytes; }))
        << "its three protected cells are taken first";
    void* h = nullptr;
    const uint8_t* data = Fetch(playing, 6, &h);
    EXPECT_NE(data, nullptr) << "orders get the lock while the opener reads";
    if (data)
        playing->ReleaseBuffer(h);
    // The open must not return before its first blocks are read, even though its cells are already
    // counted.
    EXPECT_EQ(opened.load(), nullptr);
    source->m_bank.Unlock();
    loader.join();
    ASSERT_NE(opened.load(), nullptr);
    void* h0 = nullptr;
    // Block 2 is the last of the three protected blocks, so it shows that the opener finished them
    // all.
    const uint8_t* first = Fetch(opened, 2, &h0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), kStreamBlockBytes),
        Expected(1, 2, kStreamBlockBytes));
    opened.load()->ReleaseBuffer(h0);
    opened.load()->Release();
    playing->Release();
}

TEST_F(SmplCashThreads, TheIdleThreadReportsMemoryInUseAndOrderedBlocks)
{
    Start({{20 * kStreamBlockBytes, 16, 2}}, 8 * kMB, 10, 4, false, true);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    for (uint32_t k = 2; k < 5; ++k) {
        void* h = nullptr;
        ASSERT_NE(Fetch(s, k, &h), nullptr);
        s->ReleaseBuffer(h);
    }
    // Each report carries the blocks since the one before, so they are summed. The two protected
    // blocks read at opening are not part of it.
    EXPECT_TRUE(kvtest::Eventually([&] {
        unsigned int sum = 0;
        for (auto& r : owner.ReportsOf(kCacheOrdered))
            sum += std::get<1>(r);
        return sum == 3;
    })) << "three blocks were read from disk";
    // 128,000 bytes is about an eighth of a megabyte and is reported as 1, so the figure is
    // rounded up.
    EXPECT_TRUE(kvtest::Eventually([&] {
        auto r = owner.ReportsOf(kCacheMemoryInUse);
        return !r.empty() && std::get<1>(r.back()) == 1u; // five cells, 128,000 bytes
    }));
    s->Release();
}

// Many samples ordered round after round from one thread while another runs the idle
// passes: clusters stay within one of the limit's target and the memory in use within the
// limit plus that cluster; aging gives cells back for later orders.
TEST_F(SmplCashThreads, TheCacheStaysInsideItsLimitUnderManySamples)
{
    std::vector<WaveShape> shapes(40, WaveShape {10 * kStreamBlockBytes, 16, 1, 22050});
    Start(shapes, 4 * kMB, 1);
    const int target = cache->GetNumClusters();
    // 4 MB is 2.56 clusters, rounded up to 3, which is 192 cells, or 256 with the one extra
    // cluster.
    ASSERT_EQ(target, 3);
    std::vector<OpenedSmpl*> samples;
    for (size_t i = 0; i < shapes.size(); ++i) {
        samples.push_back(Open(i));
        ASSERT_NE(samples.back(), nullptr);
    }
    std::atomic<bool> done {false};
    std::atomic<int> maxClusters {0};
    std::atomic<uint64_t> maxUsed {0};
    std::thread idle([&] {
        while (!done) {
            cache->Idle();
            maxClusters = std::max(maxClusters.load(), cache->GetNumClusters());
            maxUsed = std::max(maxUsed.load(), cache->GetMemUsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int served = 0;
    for (int round = 0; round < 8; ++round) {
        for (size_t i = 0; i < samples.size(); ++i) {
            // Block 0 is protected, so the rounds start at 1. Nine blocks of 40 samples are 360
            // different blocks, more than the cache can hold, which forces cells to be reused.
            for (uint32_t k = 1; k < 10; ++k) {
                void* h = nullptr;
                // Null is normal here: with no free cell the order is refused, and a later round
                // tries the block again.
                const uint8_t* data = Fetch(samples[i], k, &h);
                if (!data)
                    continue;
                ++served;
                EXPECT_EQ(std::memcmp(
                              data, file->waves[i].data() + size_t(k) * kStreamBlockBytes, kStreamBlockBytes),
                    0);
                samples[i]->ReleaseBuffer(h);
            }
        }
        maxUsed = std::max(maxUsed.load(), cache->GetMemUsed());
    }
    done = true;
    idle.join();
    // More blocks were served than the 256 cells hold, so aging gave cells back. Whether
    // some order also found the cache full depends on how fast the idle thread ran.
    EXPECT_GT(served, 1000);
    EXPECT_LE(maxClusters.load(), target + 1);
    EXPECT_LE(maxUsed.load(), cache->GetMemLimit() + kClusterBytes);
    for (OpenedSmpl* s : samples)
        s->Release();
    // With the samples closed and the idle thread joined, one pass has to bring the count back to
    // the target exactly.
    cache->LimitPass();
    EXPECT_EQ(cache->GetNumClusters(), target);
}

// The idle passes let the cache lock go between clusters; clusters added and freed in
// those gaps (a new limit) must neither be walked after they are gone nor upset the
// counts.
TEST_F(SmplCashThreads, IdlePassesKeepTheCountsWhileClustersComeAndGoBetweenTheirSteps)
{
    Start({{120 * kStreamBlockBytes, 16, 2}}, 6 * kMB, 1);
    OpenedSmpl* s = Open(0);
    ASSERT_NE(s, nullptr);
    std::atomic<bool> done {false};
    std::thread audio([&] {
        // A fixed seed repeats the sequence of random numbers; the interleaving of the threads
        // still varies from run to run.
        std::mt19937 rng(3);
        std::vector<void*> held;
        while (!done) {
            void* h = s->OrderBuffer(rng() % s->GetBlockCount(), nullptr);
            if (h)
                held.push_back(h);
            if (held.size() > 20 || (!held.empty() && rng() % 2)) {
                const std::atomic<uint32_t>* status = nullptr;
                // A null result has already ended the order, so the handle is dropped without a
                // release.
                if (s->AcquireBuffer(held.back(), &status)) {
                    kvtest::SettledStatus(status);
                    s->ReleaseBuffer(held.back());
                }
                held.pop_back();
            }
        }
        // Orders still held would keep their cells from being freed, so they are refused before
        // the thread ends.
        for (void* h : held)
            s->RefuseBuffer(h);
    });
    std::thread idle([&] {
        while (!done) {
            cache->AgingPass();
            cache->LimitPass();
            cache->KeepReserve();
        }
    });
    for (int round = 0; round < 40; ++round) {
        // Swings between 8 MB, 6 clusters, and 2 MB, 2 clusters, so clusters appear and disappear
        // while the passes are walking them.
        EXPECT_TRUE(cache->ChangeMemLimit((round % 2 ? 2 : 8) * kMB));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    audio.join();
    idle.join();
    // Each cell is either in use or free, so the two counts must add up to the clusters times 64.
    // Checked after the joins, because the three figures are read one by one.
    EXPECT_EQ(cache->GetStreamedBytes() / kCellBytes + uint64_t(cache->GetFreeCells()),
        uint64_t(cache->GetNumClusters()) * kCellsPerCluster);
    s->Release();
    pool.reset();
    EXPECT_EQ(cache->GetStreamedBytes(), 0u);
}

// Opening and closing on loading threads, streaming on an "audio" thread, readers coming
// and going and idle passes, all at once. Closing samples whose last references belong to
// disk requests makes readers close them; the race checker watches the lock order.
TEST_F(SmplCashThreads, OpeningStreamingAndReaderChangesRunTogether)
{
    std::vector<WaveShape> shapes;
    for (int i = 0; i < 12; ++i)
        shapes.push_back({static_cast<uint32_t>((6 + i) * kStreamBlockBytes + 100 * i), 16, 2});
    // Waves of 6 to 17 blocks, all but the first ending in a partial block, with a time to live of
    // 1 so that cells are reused quickly.
    Start(shapes, 6 * kMB, 1);
    // Opened before the threads start and never touched by the loaders, so the audio thread can
    // use these pointers without a lock.
    std::vector<OpenedSmpl*> playing;
    for (size_t i = 0; i < 4; ++i)
        playing.push_back(Open(i));
    std::atomic<bool> done {false};
    std::atomic<int> mismatches {0};

    std::thread audio([&] {
        std::mt19937 rng(7);
        while (!done) {
            size_t i = rng() % playing.size();
            OpenedSmpl* s = playing[i];
            uint32_t k = rng() % s->GetBlockCount();
            void* h = s->OrderBuffer(k, nullptr);
            if (!h)
                continue;
            // A quarter of the orders are dropped unused, so that refusing competes with reads
            // that are still queued.
            if (rng() % 4 == 0) {
                s->RefuseBuffer(h);
                continue;
            }
            const std::atomic<uint32_t>* status = nullptr;
            const uint8_t* data = s->AcquireBuffer(h, &status);
            if (!data)
                continue;
            uint32_t st;
            // Failed has to end the wait as well: a reader taken away fails its queued requests,
            // and waiting for ready alone would never finish. Such a block is released but not
            // compared.
            while ((st = status->load(std::memory_order_acquire)) != kBlockReady && st != kBlockFailed)
                std::this_thread::yield();
            if (st == kBlockReady
                && std::memcmp(
                       data, file->waves[i].data() + size_t(k) * kStreamBlockBytes, s->GetBlockBytes(k))
                    != 0)
                ++mismatches;
            s->ReleaseBuffer(h);
        }
    });
    auto loaderBody = [&](int seed) {
        std::mt19937 rng(seed);
        while (!done) {
            // Picks samples 4 to 11, away from the four being played. Both loaders may choose the
            // same one and then share, open and close it in competition.
            size_t i = 4 + rng() % (shapes.size() - 4);
            bool whole = rng() % 3 == 0;
            OpenedSmpl* s = Open(i, whole);
            if (!s)
                continue;
            // Refusing straight after ordering leaves reads queued for a sample that is about to
            // be released.
            for (int n = 0; n < 3; ++n) {
                void* h = s->OrderBuffer(rng() % s->GetBlockCount(), nullptr);
                if (h)
                    s->RefuseBuffer(h);
            }
            s->Release(); // queued reads may hold the last references
        }
    };
    std::thread loader1(loaderBody, 1), loader2(loaderBody, 2);
    std::thread idle([&] {
        while (!done) {
            cache->Idle();
            cache->DeleteWholes();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Goes down and up by turns, so requests are failed by leaving readers and later served by new
    // ones.
    for (int n : {1, 3, 2, 4, 1, 4}) {
        EXPECT_TRUE(cache->ChangeNumDiskReaders(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    done = true;
    audio.join();
    loader1.join();
    loader2.join();
    idle.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (OpenedSmpl* s : playing)
        s->Release();
    pool.reset();
    EXPECT_EQ(cache->GetStreamedBytes(), 0u);
}
