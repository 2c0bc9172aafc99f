#include "base/RealTime.h"
#include "base/UsageLog.h"

#include "AllocCounter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ZV_Logging::Event;
using ZV_Logging::Logger;

namespace {

size_t StoredCount(Logger& logger)
{
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    logger.database().get(events, ids, 0);
    return events.size();
}

} // namespace

// Queuing from the audio thread allocates nothing, whether the ring has room, is full,
// or the texts must be cut.
TEST(UsageLogRealtime, QueuingFromTheAudioThreadAllocatesNothing)
{
    kvtest::TempDir dir;
    Logger logger;
    logger.setWorkingFolder(dir.path());
    logger.Stop(); // nothing drains the ring behind the test's back
    const std::string longPar(500, 'p');
    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int i = 0; i < 40; ++i)
            logger.log_rt(i % 2 ? "Mode" : "a very long action name that does not fit",
                i % 3 ? nullptr : longPar.c_str());
        logger.log_rt(nullptr, nullptr);
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    logger.log("flush");
    EXPECT_EQ(StoredCount(logger), Logger::kQueueSize + 1);
}

// While the flusher and log callers store events on other threads, the audio thread
// still queues without allocating.
TEST(UsageLogRealtime, QueuingWhileOtherThreadsStoreAllocatesNothing)
{
    kvtest::TempDir dir;
    Logger logger;
    logger.setWorkingFolder(dir.path());
    std::atomic<bool> done {false};
    std::thread writer([&] {
        do
            logger.log("Instrument", "Steel::Strum");
        while (!done);
    });
    kvtest::ResetAudioThreadAllocations();
    std::thread audio([&] {
        Zorvanta::AudioThreadScope scope;
        for (int i = 0; i < 20000; ++i)
            logger.log_rt("buffer", "128");
    });
    audio.join();
    done = true;
    writer.join();
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    logger.log("end");
    EXPECT_GT(StoredCount(logger), 1u);
}
