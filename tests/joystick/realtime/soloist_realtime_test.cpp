#include "AllocCounter.h"
#include "SoloKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>

// Blocking locks taken on the audio thread: pthread_mutex_lock is interposed outside the
// sanitizers (which own it), and every CriticalSection::Enter and std::mutex::lock of the
// program passes through it. TryEnter is pthread_mutex_trylock and is not counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_COUNT_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_COUNT_LOCKS 0
#endif
#endif
#ifndef KV_COUNT_LOCKS
#define KV_COUNT_LOCKS 1
#endif

namespace {
std::atomic<size_t> gAudioLocks {0};
} // namespace

#if KV_COUNT_LOCKS
// glibc's own lock under its compatibility name.
extern "C" int kv_glibc_mutex_lock(pthread_mutex_t* mutex);
__asm__(".symver kv_glibc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    if (Zorvanta::IsAudioThread())
        gAudioLocks.fetch_add(1, std::memory_order_relaxed);
    return kv_glibc_mutex_lock(mutex);
}
#endif

using namespace solokit;

// Solo playing in both solo play modes with a song: strums, hammer-ons, pull-offs,
// tapping, sensor taps, slides, star power, whammy and tilt, while the editor changes the
// sub-mode, the effect groups, the position and the chord: the audio thread allocates
// nothing and takes no blocking lock in a few hundred blocks.
TEST(SoloistAudioPath, BusySoloPlayingAllocatesNothingAndTakesNoBlockingLock)
{
#if KV_COUNT_LOCKS
    {
        Zorvanta::CriticalSection probe;
        Zorvanta::AudioThreadScope audio;
        probe.Enter();
        probe.Leave();
    }
    ASSERT_EQ(gAudioLocks.exchange(0), 1u) << "the counter sees a blocking lock";
#endif
    SoloMode m;
    constexpr size_t kRoom = 1 << 18;
    m.synth.Reserve(kRoom);
    m.strumLog.Reserve(kRoom);
    for (int k : {25, 26, 194, 229, 321})
        m.synth.knobs[k] = 0;
    FakeTransport transport;
    FakeScore song;
    for (int i = 0; i < 32; ++i)
        song.notes.push_back({static_cast<uint32_t>(i * 5000), 480, 1 << (i % 5), 60 + i % 12, 90});
    m.mode->SetSong(&transport, &song);
    m.mode->OnSongChanged();
    m.SetPar(57, 1);
    m.SetPar(56, 1);
    m.SetPar(50, 4);
    m.SetPar(55, 1);
    m.SetPar(Zuruvove::par::Slot(4, 1), 1);
    m.SetChord(Kord(4, 0, -1, 1, 0, 0));

    // A bounded stream of changes, so that what the recording engine keeps stays within
    // the room reserved for it.
    std::atomic<bool> stop {false};
    std::thread editor([&] {
        for (int i = 0; !stop && i < 2000; ++i) {
            auto& p = m.mode->parameters();
            p.SetPar(2, i % 7);
            p.SetPar(54, i % 10);
            p.SetPar(51, i % 6);
            p.SetPar(Zuruvove::par::kSoloPosition, 1 + i % 4);
            p.SetPar(Zuruvove::par::kPlayMode, i % 3 ? 5 : 6);
            m.mode->SetChord(Kord(i % 12, i % 3 ? 0 : 36, -1, 1, 0, 0));
            m.mode->SetTonality(static_cast<char>(i % 12), i % 2 ? Zuruvove::kMinor : Zuruvove::kMajor);
            std::this_thread::yield();
        }
    });

    static const Event kScript[] = {Btn(0, true), Dir(4), Btn(1, true), Btn(2, true), Btn(1, false), Tilt(100),
        Dir(0), Btn(3, true), Dir(3), Whammy(90), Touch(2), Touch(5), Btn(5, true), Tilt(20), Dir(4), Btn(5, false),
        Whammy(0), Btn(3, false), Btn(2, false), Dir(1), Btn(4, true), Btn(4, false), Dir(0), Btn(0, false),
        Touch(3), Tilt(64), Dir(3), Dir(0), Btn(5, true), Btn(5, false)};
    kvtest::ResetAudioThreadAllocations();
    gAudioLocks.store(0);
    size_t played = 0;
    for (int block = 0; block < 400; ++block) {
        for (int i = 0; i < 4; ++i)
            m.mode->onControllerEvent(kScript[(block * 4 + i) % std::size(kScript)]);
        m.synth.msecTime += 6;
        m.synth.lastOnKey = m.synth.msecTime - (block % 3) * 60;
        m.synth.tremolo = block % 50 == 0;
        transport.pos = static_cast<unsigned>(block * 256);
        m.Render(256);
        played = m.synth.packets.size();
    }
    stop = true;
    editor.join();
    m.Render(256);
    // The recording engine stayed within its room (else its growth is what was counted).
    EXPECT_LE(m.synth.packets.size(), kRoom);
    EXPECT_LE(m.synth.knobWrites.size(), kRoom);
    EXPECT_LE(m.synth.positions.size(), kRoom);
    EXPECT_LE(m.synth.chords.size(), kRoom);
    EXPECT_LE(m.synth.joystickModes.size(), kRoom);
    EXPECT_LE(m.strumLog.pars.size(), kRoom);
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    EXPECT_EQ(kvtest::AudioThreadFrees(), 0u);
    EXPECT_EQ(gAudioLocks.load(), 0u);
    EXPECT_GT(SoloPackets(m.synth.packets).size(), 400u);
    EXPECT_GT(played, 400u);
    EXPECT_FALSE(m.synth.ctrlFx.empty());
    m.mode->SetSong(nullptr, nullptr);
}
