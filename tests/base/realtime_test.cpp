/*
 * Checks that the audio-thread mark belongs to one thread and outlasts inner scopes, clearing when
 * the outermost one ends.
 */
#include "base/RealTime.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Zorvanta;

TEST(AudioThreadScope, MarksOnlyTheCallingThreadAndNests)
{
    EXPECT_FALSE(IsAudioThread());
    {
        AudioThreadScope outer;
        {
            AudioThreadScope inner;
            EXPECT_TRUE(IsAudioThread());
        }
        EXPECT_TRUE(IsAudioThread());
        bool other = true;
        std::thread([&] { other = IsAudioThread(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(IsAudioThread());
}
