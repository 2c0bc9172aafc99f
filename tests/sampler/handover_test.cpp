/*
 * Checks a triple buffer that hands the newest value from a writer to a reader, first on one
 * thread, where Acquire reports whether something new came and Front returns it, then with both
 * sides racing.
 */
#include "sampler/Handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

using namespace Zorvanta;

namespace {
struct Triple {
    std::uint64_t a = 0, b = 0, c = 0;
};
} // namespace

TEST(TripleBuffer, ReaderSeesOnlyTheLatestPublishedValue)
{
    TripleBuffer<int> tb(7);
    EXPECT_FALSE(tb.Acquire());
    EXPECT_EQ(tb.Front(), 7);
    tb.Publish(1);
    tb.Publish(2);
    EXPECT_TRUE(tb.Acquire());
    EXPECT_EQ(tb.Front(), 2);
    EXPECT_FALSE(tb.Acquire());
    EXPECT_EQ(tb.Front(), 2);
}

TEST(TripleBufferThreads, ValuesNeverTearAndNeverGoBackwards)
{
    TripleBuffer<Triple> tb;
    constexpr std::uint64_t kLast = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint64_t i = 1; i <= kLast; ++i)
            tb.Publish(Triple{i, i * 3, ~i});
        done.store(true);
    });
    std::uint64_t seen = 0;
    bool consistent = true;
    while (!done.load() || tb.Acquire()) {
        tb.Acquire();
        const Triple& t = tb.Front();
        // A zero a is the default Triple, seen before the first Publish, whose c is not ~a; later
        // values must match in all three fields.
        if (t.a != 0 && (t.b != t.a * 3 || t.c != ~t.a || t.a < seen))
            consistent = false;
        seen = t.a;
    }
    writer.join();
    tb.Acquire();
    EXPECT_TRUE(consistent);
    EXPECT_EQ(tb.Front().a, kLast);
}
