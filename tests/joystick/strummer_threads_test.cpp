// The strummer between threads: the editor replaces the chord tab while the audio thread
// strums, and every chord the engine gets is an entry of one tab or the other, whole.
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace strumkit;

TEST(StrummerThreads, EveryChordSentWhileTheTabIsReplacedComesWholeFromTheOldTabOrTheNew)
{
    // Tab A: major chords without a bass; tab B: minor chords over their fifth. A chord
    // put together from both would be major with a bass, or minor over another note.
    constexpr int kMinor = 36;
    Zuruvove::ChordMap a;
    Zuruvove::ChordMap b;
    for (int c = 1; c < 32; ++c) {
        a[static_cast<size_t>(c)] = Kord(c % 12, 0, -1, 1, 0, 0);
        b[static_cast<size_t>(c)] = Kord((c + 5) % 12, kMinor, (c + 12) % 12, 1, 0, 0);
    }
    StrumMode m;
    m.synth.Reserve(1 << 16);
    m.mode->SetCurrentChordMap(a);
    m.Render(0);

    std::atomic<bool> stop {false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            m.mode->SetCurrentChordMap(i % 2 ? a : b);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 600; ++i) {
        const int fret = i % 5;
        m.Fret(fret, true, 0);
        m.Strum(i % 2 == 0, 8);
        m.Fret(fret, false, 40);
        m.Render(64);
    }
    stop = true;
    editor.join();

    ASSERT_GT(m.synth.chords.size(), 100u);
    for (const Kord& k : m.synth.chords) {
        ASSERT_TRUE(k.isRegularKord());
        const bool fromA = k.type() == 0 && k.bass() == -1;
        const bool fromB = k.type() == kMinor && k.bass() == (k.root() + 7) % 12;
        EXPECT_TRUE(fromA || fromB) << k.root() << " " << k.type() << " " << k.bass();
    }
}
