#include "AllocCounter.h"
#include "PadKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace padkit;

// A guitar on the HID thread playing report after report while the audio thread renders
// and resets the mode every few blocks (which brings the joystick's controls to rest from
// the audio thread): the audio thread allocates nothing.
TEST(GameControllerAudioPath, ResetsOfAPlayingGuitarRenderWithoutAllocating)
{
    ScriptedDevices devices;
    joykit::Mode m;
    constexpr size_t kRoom = 1 << 18;
    m.strumLog.Reserve(kRoom);
    m.soloLog.Reserve(kRoom);
    m.synth.Reserve(kRoom);
    m.mode->Init(false, nullptr);
    devices->Appear("event3", Ps3Guitar());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return m.mode->GetController() != nullptr; }));
    m.SetPar(Zuruvove::par::kOn, 1);

    std::atomic<bool> stop {false};
    std::thread guitar([&] {
        for (int i = 0; !stop; ++i) {
            devices->Frame("event3", {{EV_KEY, static_cast<uint16_t>(BTN_SOUTH + i % 5), 1}, {EV_ABS, ABS_RY, 388 + i % 237},
                                         {EV_ABS, ABS_HAT0X, i % 3 - 1}, {EV_ABS, ABS_Z, i % 256}, {EV_ABS, ABS_RZ, i % 256}});
            devices->Frame("event3", {{EV_KEY, static_cast<uint16_t>(BTN_SOUTH + i % 5), 0}});
            std::this_thread::yield();
        }
    });

    kvtest::ResetAudioThreadAllocations();
    // At least 300 blocks, and on until the guitar has been heard a while.
    for (int block = 0; block < 300 || (m.strumLog.events.size() < 200 && block < 200000); ++block) {
        if (block % 5 == 0)
            m.Midi(0xB0, 123, 0, 0);
        m.Render(256);
        std::this_thread::yield();
    }
    stop = true;
    guitar.join();
    m.Render(256);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GE(m.strumLog.events.size(), 200u);
    m.SetPar(Zuruvove::par::kOn, 0);
}
