/*
 * Runs the order, acquire, release and refuse calls of a streamed and a whole sample inside an
 * audio thread scope and checks that they neither allocate nor free. All orders of a round are
 * placed before any handle is given back, which is what fills the cache and makes later orders
 * fail.
 */
#include "../CacheKit.h"
#include "AllocCounter.h"
#include "TempDir.h"

#include "bankdb/SmplCash.h"
#include "bankdb/SmplPool.h"
#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zorvanta;

// The oscillators' side of streaming, run as the audio thread runs it, up to a cache with
// every cell busy: orders that cannot be served fail instead of allocating a cluster.
TEST(SmplCashAudioPath, OrderAcquireReleaseAndRefuseAllocateNothingEvenWhenEveryCellIsBusy)
{
    kvtest::TempDir dir;
    kvtest::WaveFile file(dir.file("waves.bin"), {{150 * kStreamBlockBytes, 16, 2}, {30000, 16, 2}});
    kvtest::FileSource source(file.path);
    kvtest::RecordingOwner owner;
    CSmplCash cache(false);
    ASSERT_TRUE(cache.Init(&owner, 0x100000, 10, 4)); // one cluster
    CSmplPool pool(&source, &cache);
    OpenedSmpl* streamed = pool.OpenSample(&source, 1, false, file.descs[0]);
    OpenedSmpl* whole = pool.OpenSample(&source, 2, true, file.descs[1]);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(whole, nullptr);
    std::vector<void*> handles;
    // Reserved before counting starts: a round yields at most 150 handles, and clear keeps the
    // capacity, so push_back never allocates inside the scope.
    handles.reserve(200);
    const int clusters = cache.GetNumClusters();

    size_t failedOrders = 0, readBlocks = 0;
    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        for (int round = 0; round < 3; ++round) {
            for (unsigned int k = 0; k < streamed->GetBlockCount(); ++k) {
                int ready = -1;
                void* h = streamed->OrderBuffer(k, &ready);
                if (h)
                    handles.push_back(h);
                else
                    ++failedOrders;
            }
            for (size_t i = 0; i < handles.size(); ++i) {
                // Every fifth handle is given back unread, so refusing an order is exercised next
                // to the acquire and release path.
                if (i % 5 == 4) {
                    streamed->RefuseBuffer(handles[i]);
                    continue;
                }
                const std::atomic<uint32_t>* status = nullptr;
                if (!streamed->AcquireBuffer(handles[i], &status))
                    continue;
                if (kvtest::SettledStatus(status) == kBlockReady)
                    ++readBlocks;
                streamed->ReleaseBuffer(handles[i]);
            }
            handles.clear();
            void* w = whole->OrderBuffer(0, nullptr);
            const std::atomic<uint32_t>* status = nullptr;
            EXPECT_NE(whole->AcquireBuffer(w, &status), nullptr);
            whole->ReleaseBuffer(w);
            whole->RefuseBuffer(w);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(failedOrders, 0u) << "150 blocks do not fit 64 cells";
    // With all 64 cells ordered, 12 handles are refused and 52 acquired in a round, so passing 60
    // takes ready blocks from more than one round.
    EXPECT_GT(readBlocks, 60u);
    EXPECT_EQ(cache.GetNumClusters(), clusters);
    streamed->Release();
    whole->Release();
}
