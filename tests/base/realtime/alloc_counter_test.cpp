/*
 * Checks the allocation counter itself by making known allocator calls before, inside and after an
 * audio-thread scope.
 */
#include "base/RealTime.h"

#include "AllocCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Zorvanta;

// The counter the real-time tests rely on sees the C allocator as well as operator new,
// and only inside an audio-thread scope.
TEST(AllocCounter, CountsEveryAllocatorCallInsideAnAudioThreadScopeOnly)
{
    // volatile stops the compiler from removing an allocation whose result is otherwise unused.
    void* volatile outside = std::malloc(32);
    kvtest::ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        auto object = std::make_unique<int>(7);
        EXPECT_EQ(kvtest::AudioThreadAllocations(), 1u);
        if (!kvtest::CountsCAllocations()) {
            std::free(outside);
            GTEST_SKIP() << "the sanitizer owns malloc";
        }
        void* volatile a = std::malloc(16);
        void* volatile b = std::calloc(4, 8);
        void* volatile c = std::realloc(a, 64);
        EXPECT_EQ(kvtest::AudioThreadAllocations(), 4u) << "malloc, calloc and realloc";
        std::free(c);
        std::free(b);
        // Allocated before the scope, yet its free counts, because what matters is where the call
        // is made.
        std::free(outside);
        std::free(nullptr);
        object.reset();
        // c, b, outside and object make four; freeing null adds nothing.
        EXPECT_EQ(kvtest::AudioThreadFrees(), 4u) << "three frees and a delete";
    }
    void* volatile after = std::malloc(8);
    std::free(after);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 4u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 4u);
}
