#include "AllocCounter.h"

#include "base/RealTime.h"
#include "ui/TooltipViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;

// The engine plays strokes on the audio thread and the status line's ring takes each name:
// short, long, cut in a character, and more than the ring holds.
TEST(StrokeNamesRealtime, PostingNamesFromTheAudioThreadAllocatesNothing)
{
    Ref<StrokeNameRing> ring(new StrokeNameRing);
    std::vector<std::string> names {"Am", "C/G", std::string(200, 'x')};
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "\xC3\xA9";
    names.push_back(accents);
    kvtest::ResetAudioThreadAllocations();
    std::thread audio([&] {
        AudioThreadScope scope;
        for (int round = 0; round < 100; ++round) {
            for (const std::string& name : names)
                (*ring)(name.c_str());
        }
    });
    audio.join();
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(ring->Dropped(), 0u); // the ring filled up and dropped the rest
}
