/*
 * Plays one soloist from three threads at once, so that device events, parameter and chord edits
 * and audio blocks overlap. The main thread strikes a key that already sounds, and the warnings
 * this causes must reach stderr by way of the control side.
 */
#include "SoloKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

using namespace solokit;

// The real soloist plays from a device thread's events while the editor changes its
// parameters, chords and tonality, and its warning lines cross to the control side.
TEST(SoloistThreads, TheSoloistPlaysWhileTheEditorChangesItAndItsWarningsArePrintedElsewhere)
{
    SoloMode m;
    m.SetChord(Kord(4, 0, -1, 1, 0, 0));
    testing::internal::CaptureStderr();
    std::atomic<int> running {2};
    std::thread device([&] {
        static const Event kScript[] = {Btn(0, true), Dir(4), Btn(1, true), Btn(1, false), Dir(0), Btn(2, true),
            Dir(3), Tilt(100), Btn(5, true), Btn(5, false), Dir(0), Btn(2, false), Btn(0, false), Tilt(30)};
        for (int i = 0; i < 600; ++i)
            m.mode->onControllerEvent(kScript[i % std::size(kScript)]);
        --running;
    });
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i) {
            m.mode->parameters().SetPar(2, i % 7);
            m.mode->parameters().SetPar(50, i % 8);
            m.mode->SetChord(Kord(i % 12, 0, -1, 1, 0, 0));
            m.mode->SetTonality(static_cast<char>(i % 12), Zuruvove::kMajor);
        }
        --running;
    });
    int blocks = 0;
    // Each thread counts down as its last step. The minimum of 20 blocks makes sure keys are
    // struck here even if both finish before the loop starts.
    while (running > 0 || blocks < 20) {
        {
            Zorvanta::AudioThreadScope audio;
            m.soloist->PlayOn(4, 60 + blocks % 12, 80);
            m.soloist->PlayOn(4, 61 + blocks % 12, 80);
        }
        m.Render(64);
        ++blocks;
    }
    device.join();
    editor.join();
    m.Render(64);
    // This wait has to come before the captured text is read, so that warnings still on their way
    // are printed first.
    ASSERT_TRUE(m.mode->WaitForControlWork());
    std::istringstream lines(testing::internal::GetCapturedStderr());
    int warnings = 0;
    for (std::string line; std::getline(lines, line);) {
        // Just the start of the line is matched, because the old and new notes change from block
        // to block.
        if (line.rfind("!*!*! Unexpected PlayOn key:4(", 0) == 0)
            ++warnings;
    }
    EXPECT_GT(warnings, 0);
}
