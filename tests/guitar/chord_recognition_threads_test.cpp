// Engines make their first chords at the same moment: the known-chord lookup must be
// finished for every one of them (it is a compile-time table, so no first use builds it).
#include "ChordKit.h"

#include "guitar/ChordConstructor.h"
#include "guitar/ChordTypes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The reading of every pitch-class set as three keys of one octave can hold it.
std::vector<int> ReadEverySet()
{
    std::vector<int> readings(4096, 0);
    for (int set = 1; set < 4096; ++set) {
        std::vector<int> keys;
        for (int pc = 11; pc >= 0; --pc)
            if (set >> pc & 1)
                keys.push_back(60 + pc);
        std::vector<VoiceT> v = kvtest::Voices(keys);
        short type = -1, root = -1;
        if (CChordConstructor::findSmartChordType(static_cast<short>(v.size()), v.data(), type, root))
            readings[set] = type << 8 | (root + 1);
    }
    return readings;
}

TEST(ChordRecognitionThreads, EnginesRecognisingTheirFirstChordsAtOnceReadTheFinishedLookup)
{
    std::vector<std::vector<int>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r] { r = ReadEverySet(); });
    for (auto& t : threads)
        t.join();
    const std::vector<int> reference = ReadEverySet();
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
    EXPECT_NE(reference[0b10010001], 0) << "C major is known";
}

} // namespace
