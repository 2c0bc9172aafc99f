#include "AllocCounter.h"
#include "JoyKit.h"
#include "StrumKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace joykit;

// A busy performance: host notes, controllers, bends and resets every block, a controller
// playing from its own thread, the editor changing parameters, tabs and chords, and the
// echo to the port: the audio thread allocates nothing in a few hundred blocks.
TEST(JoystickAudioPath, ABusyPerformanceRendersWithoutAllocating)
{
    RecordingTransport port;
    TransportScope installed(&port);
    Mode m;
    constexpr size_t kRoom = 1 << 18;
    m.strumLog.Reserve(kRoom);
    m.soloLog.Reserve(kRoom);
    m.synth.Reserve(kRoom);
    m.synth.knobs[321] = 0;
    m.soloist->tonalities.reserve(kRoom);
    m.mode->Init(true, nullptr);
    m.SetPar(Zuruvove::par::kOn, 1);
    ASSERT_TRUE(m.mode->holdsDriver());
    auto pad = Zorvanta::Ref<FakeController>(new FakeController);
    m.mode->SetController(pad);

    // More changes than the hand-over ring holds: the first block re-applies everything.
    for (int i = 0; i < Zuruvove::config::kReactionRingSize + 50; ++i)
        m.mode->parameters().SetPar(43, i % 2);

    // Bounded streams, so that what the recording engine keeps stays within the room
    // reserved above however the threads are scheduled.
    std::atomic<bool> stop {false};
    std::thread device([&] {
        for (int i = 0; !stop && i < 20000; ++i) {
            pad->Press(i % 7);
            pad->Put(Event::Of(Event::kTilt, 1 + i % 127));
            pad->Release(i % 7);
            if (i % 8 == 0)
                std::this_thread::yield();
        }
    });
    std::thread editor([&] {
        Zuruvove::ChordMap tab;
        for (int i = 0; !stop && i < 2000; ++i) {
            tab[i % 32] = Kord(i % 12, 0, -1, 1, 0, 0);
            m.mode->SetCurrentChordMap(tab);
            m.mode->SetChord(Kord(i % 12, 0, -1, 1, 0, 0));
            m.mode->AuditChord();
            m.mode->SetTonality(static_cast<char>(i % 12), Zuruvove::kMinor);
            m.mode->parameters().SetPar(Zuruvove::par::kPlayMode, i % 2 ? 2 : 5);
            m.mode->parameters().SetPar(44, -(i % 100));
            std::this_thread::yield();
        }
    });

    kvtest::ResetAudioThreadAllocations();
    for (int block = 0; block < 400; ++block) {
        const int key = 112 + block % 16;
        m.Midi(0x90, key, 1 + block % 127, block % 200);
        m.Midi(0x80, key, 0, 200 + block % 50);
        m.Midi(0xE0, block % 128, block % 128, 100);
        m.Midi(0xB0, 93, block % 128, 120);
        m.Midi(0xB0, 91, block % 128, 0);
        if (block % 25 == 0)
            m.Midi(0xB0, 123, 0, 0);
        m.Render(256);
    }
    stop = true;
    device.join();
    editor.join();
    m.Render(256);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(m.strumLog.events.size() + m.soloLog.events.size(), 400u);
    m.mode->SetController(nullptr);
}


// Every stroke, layer, slide and velocity path of the stroke player, with the humaniser
// on and the controller moving: nothing is allocated on the audio thread.
TEST(JoystickAudioPath, StrokesLayersAndVelocitiesPlayWithoutAllocating)
{
    TestStrummer o;
    o.plus = true;
    o.easyButtons = true;
    o.root = 4;
    o.synth.Reserve(1 << 16);
    o.synth.knobs[322] = o.synth.knobs[323] = o.synth.knobs[324] = 0;
    kvtest::ResetAudioThreadAllocations();
    {
        Zorvanta::AudioThreadScope audio;
        for (int i = 0; i < 3000; ++i) {
            o.now += 37;
            o.mode = i % 3 == 0 ? 2 : 0;
            o.accent = i % 5 == 0;
            o.first = i % 7 == 0;
            if (i % 11 == 0)
                o.easy.position = 1 + i % 4;
            o.OnEvent(Event::Of(Event::kTilt, 1 + i % 127));
            o.OnEvent(Event::Of(Event::kWhammy, i % 128));
            o.OnEvent(Event::ButtonEvent(i % 5, i % 2 == 0));
            o.easyVelo.update(o.state());
            const int stroke = (i % 34) | (i % 4 == 0 ? 0x80000 : 0);
            o.player._PlayPickingPatternStrokes(stroke, i % 9 != 0, 1 + i % 7);
            if (i % 13 == 0)
                o.player.playSlide(true, -1, i % 12);
            if (i % 50 == 0)
                o.player._StopPlayingStrokes(true);
            if (i % 97 == 0)
                o.player.resetStringLayers();
            o.tilt2velo(i % 128, i % 34);
            o.tilt2zone(i % 128);
        }
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(o.synth.packets.size(), 3000u);
}

// The real strummer through the front object: every strum mode, frets, the strum bar,
// back button, whammy, direction pad and touch strip, picking patterns, chords from
// outside and new tabs from the editor; a few hundred blocks allocate nothing.
TEST(JoystickAudioPath, StrummingInEveryModeAllocatesNothing)
{
    strumkit::StrumMode m;
    m.synth.Reserve(1 << 18);
    m.soloLog.Reserve(1 << 18);
    for (int knob : {122, 124, 322, 323, 324})
        m.synth.knobs[knob] = 0;
    const char* patterns = "1+2+3-4 {One}\nb1-1+2-b2-3+4 {Two}\n";
    m.mode->parameters().patterns().readText(patterns, std::strlen(patterns));
    m.mode->SetCurrentChordMap(strumkit::Tab({{1, 7, 0, -1, 1}, {2, 0, 0, -1, 2}, {3, 4, 36, -1, 1}}));
    m.SetPar(57, 1);
    m.SetPar(14, 1);
    m.Render(0);

    std::atomic<bool> stop {false};
    std::thread editor([&] {
        Zuruvove::ChordMap tab;
        for (int i = 0; !stop; ++i) {
            tab[1 + i % 31] = Kord(i % 12, i % 2 ? 36 : 0, -1, 1 + i % 4, 0, 0);
            m.mode->SetCurrentChordMap(tab);
            m.mode->SetChord(Kord(i % 12, 0, -1, 1, 0, 0));
            m.mode->parameters().SetPar(Zuruvove::par::kStrumMode, i % 5);
            m.mode->parameters().SetPar(8, i % 9);
            m.mode->parameters().SetPar(11, i % 11);
            std::this_thread::yield();
        }
    });

    kvtest::ResetAudioThreadAllocations();
    for (int block = 0; block < 400; ++block) {
        const int fret = block % 5;
        m.Fret(fret, true, 0);
        if (block % 3 == 0)
            m.Fret((fret + 1) % 5, true, 2);
        m.Strum(block % 2 == 0, 10);
        m.Back(block % 7 == 0, 30);
        m.Midi(0xE0, block % 128, block % 128, 40);
        m.Midi(0xB0, 93, 1 + block % 127, 50);
        m.Midi(block % 4 ? 0x80 : 0x90, 112 + block % 5, 80, 60);
        m.Midi(0x90, block % 2 ? 117 : 118, 70, 70);
        m.Midi(0x80, block % 2 ? 117 : 118, 0, 80);
        m.Fret(fret, false, 90);
        m.Fret((fret + 1) % 5, false, 92);
        if (block % 50 == 0)
            m.Midi(0xB0, 123, 0, 100);
        m.Render(256);
    }
    stop = true;
    editor.join();
    m.Render(256);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_GT(m.synth.packets.size(), 400u);
}
