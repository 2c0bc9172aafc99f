/*
 * Fires chords from a synth double on the audio thread at a connected chord view, and checks that
 * this neither allocates, frees nor blocks there. The view keeps its starting chord until the root
 * pane ticks, then shows the last chord posted. Destroying the view has to take its listeners off
 * the synth.
 */
#include "AllocCounter.h"
#include "LockCounter.h"

#include "base/RealTime.h"
#include "editor/UcmFakes.h"
#include "editor/UcmView.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Zorvanta;

// The engine calls the bank editor's chord listeners on the audio thread when it
// recognises a chord from MIDI: they may only post.
TEST(UcmViewEngineChordsThreads, ChordsFromTheAudioThreadAllocateNothingWaitForNothingAndTheLatestArrivesAtTheTick)
{
    kvtest::UcmEngineDoubles doubles;
    kvtest::FakeGuitarSynth& synth = doubles.synth;
    synth.stdChord = Kord(9, 36, -1, 1, 0, 0);
    UcmView view(ucm::Kavel::description);
    kvtest::TestRootPane root {Rect(0, 0, UcmView::kWidth, UcmView::kHeight)};
    ASSERT_TRUE(view.Connect(&doubles.host));
    view.Create(&root, Rect(0, 0, UcmView::kWidth, UcmView::kHeight));

    const auto [allocations, frees, locks] = kvtest::CountsOnAudioThread([&] {
        for (int i = 0; i < 1000; ++i) {
            synth.FireRecognised(Kord(i % 12, 0, -1, 1 + i % 4, 0, 0));
            synth.FireJoystick(Kord(i % 12, 36, -1, 1, 0, 0));
        }
        // The loop ends at i = 999 with 999 % 12 = 3, so a chord starting with 7 can't be a
        // leftover of its last round.
        synth.FireRecognised(Kord(7, 0, -1, 2, 0, 0));
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    if (kvtest::CountsBlockingLocks()) {
        EXPECT_EQ(locks, 0u);
    }
    // Still the chord the synth held before Connect: posting alone must not touch the view.
    EXPECT_EQ(view.CurrentChord(), StdChord(9, 36, -1, 1));
    root.Tick();
    EXPECT_EQ(view.CurrentChord(), StdChord(7, 0, -1, 2)) << "the latest chord wins";
    EXPECT_EQ(synth.log.back(), "OnMidiEventSafe 0x005AB996");

    view.Destroy();
    EXPECT_EQ(synth.Listeners(), 0);
}
