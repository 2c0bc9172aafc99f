/*
 * Plays small generated banks through the loaded engine library and measures level, pitch, voice
 * count and agreement between ways of rendering. The sound tests build an EngineRig, wait until
 * the program loading on another thread can sound, send raw MIDI bytes and render, so levels and
 * pitches are taken after that wait. The rig renders offline, where streamed data is waited for;
 * the reselection test alone goes over to realtime. The folder test and the two-thread creation
 * test make engines without a rig and so destroy them themselves.
 */
#include "EngineLibraryKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using kvtest::EngineLibrary;
using kvtest::EngineRig;

namespace {

// Layer pan x channel gain x channel pan of the defaults, per side.
constexpr double kDefaultLevel = 0.485708;

kvtest::FixBankFile FullScaleBank()
{
    return kvtest::MinimalBank(44100, 0x7FFF);
}

// The tests hear this tone back at its own frequency on key 60; other keys are judged by their
// distance from 60.
kvtest::FixBankFile ToneBank(double hz = 220.0)
{
    return kvtest::BankWithWave(kvtest::SineWave(hz, 88200));
}

} // namespace

TEST(EngineLibrary, TheFactoriesAreFoundByTheirPlainNamesAndNothingElseIs)
{
    EngineLibrary& lib = EngineLibrary::Get();
    // This must stop the test: Symbol() gives null for a null handle, so the checks for absent
    // names below would pass with no library at all. Symbol() also skips dlsym then, so dlerror()
    // still holds the reason dlopen failed.
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    EXPECT_NE(lib.createEngine, nullptr);
    EXPECT_NE(lib.createEngineWithPath, nullptr);
    EXPECT_NE(lib.createEngineWithParams, nullptr);
    for (const char* name : {"CreateMainObjects", "QuerySamplerStorageFactory", "DestroyMainObjects"})
        EXPECT_NE(lib.Symbol(name), nullptr) << name;
    // An unmangled internal name, a C++ mangled one and a generic one must all stay out of the
    // library's dynamic symbols.
    for (const char* name : {"create_sampler", "_ZN8Zorvanta14create_samplerEiPKcbiS1_", "initModule"})
        EXPECT_EQ(lib.Symbol(name), nullptr) << name;
}

TEST(EngineLibrary, ANoteOfAFullScaleSampleHasTheDefaultLevelAndReleasesAfterItsNoteOff)
{
    EngineRig rig(FullScaleBank());
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_EQ(rig.guitar->GetNumInstruments(), 1);
    EXPECT_EQ(rig.guitar->GetCurrentInstrument(), 0);
    ASSERT_TRUE(rig.WaitUntilPlayable());

    rig.Send(0x90, 60, 127);
    std::vector<float> right;
    const std::vector<float> on = rig.Render(4096, 0, &right);
    EXPECT_LT(on[20], kDefaultLevel * 0.9); // the 44-sample attack
    // Frame 44 is the first one past the attack; the later frames show that the level then holds
    // steady on both sides.
    for (size_t i : {44u, 100u, 1000u, 4000u}) {
        EXPECT_NEAR(on[i], kDefaultLevel, 2e-4) << i;
        EXPECT_NEAR(right[i], kDefaultLevel, 2e-4) << i;
    }
    // The note off goes to frame 0 of the next render, so indices into `off` count from the start
    // of the release.
    rig.Send(0x80, 60, 0);
    const std::vector<float> off = rig.Render(4096);
    // A linear release of 40 ms: half way down after 882 frames, silent after 1764.
    EXPECT_NEAR(off[882], kDefaultLevel / 2, 0.02);
    // Frame 1800 lies 36 frames past the end of the 1764-frame release.
    EXPECT_LT(std::abs(off[1800]), 1e-6);
    // Silence is not enough: the voice must also have been given back.
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
}

TEST(EngineLibrary, ANoteHasItsKeysPitchAndFollowsThePitchBend)
{
    EngineRig rig(ToneBank());
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.Send(0x90, 60, 127);
    auto out = rig.Render(8192);
    EXPECT_NEAR(kvtest::CrossingHz(out, 1024, out.size()), 220.0, 1.0);
    rig.Send(0x80, 60, 0);
    // Lets the release run out, so that the old 220 Hz note does not disturb the crossings counted
    // for the next one.
    rig.Render(8192);

    rig.Send(0x90, 67, 127); // a fifth up
    out = rig.Render(8192);
    // Seven semitones above 220 Hz is about 329.6 Hz.
    EXPECT_NEAR(kvtest::CrossingHz(out, 1024, out.size()), 220.0 * std::pow(2.0, 7.0 / 12.0), 1.5);

    // Key 67 is still held, so the bends below act on a sounding note: 7 - 2 = 5 semitones above
    // 220 Hz is about 293.7 Hz.
    rig.sampler->SetPar(Zorvanta::SamplerPars::NumberOf(Zorvanta::kRowPtBRange), 2);
    rig.Send(0xE0, 0x00, 0x00); // full bend down: two semitones
    out = rig.Render(8192);
    EXPECT_NEAR(kvtest::CrossingHz(out, 512, out.size()), 220.0 * std::pow(2.0, 5.0 / 12.0), 1.5);
    // The low seven bits come first: 0x00, 0x40 is 64 * 128 = 8192, the middle of the 14-bit
    // range.
    rig.Send(0xE0, 0x00, 0x40); // back to the middle
    out = rig.Render(8192);
    EXPECT_NEAR(kvtest::CrossingHz(out, 512, out.size()), 220.0 * std::pow(2.0, 7.0 / 12.0), 1.5);
}

TEST(EngineLibrary, ABankWhoseLayerPanIsFarOutOfRangePlaysAtTheRightEnd)
{
    // The pan 0x80000000 once reached the pan law, which computed 127 - pan in int.
    kvtest::FixBankFile bank = ToneBank();
    bank.banks[0].programs[0].regions[0].layers[0].pan = 0x80000000u;
    bank.banks[0].programs[0].regions[0].params = kvtest::RegionStringParams(1000, 0, 0);
    EngineRig rig(bank);
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.Send(0x90, 60, 127);
    std::vector<float> right;
    const std::vector<float> left = rig.Render(8192, 0, &right);
    EXPECT_GT(kvtest::Peak(right, 1024), 0.1);
    // The left side is measured against the right, so the check does not depend on the absolute
    // level: a right peak of 0.4 allows at most 0.004 on the left.
    EXPECT_LT(kvtest::Peak(left, 1024), kvtest::Peak(right, 1024) * 0.01); // as pan 127 plays
}

TEST(EngineLibrary, ABankWhoseTunesAreFarOutOfRangePlaysWithThemHeld)
{
    // A program detune and a sample tune of INT_MAX once overflowed the fine pitch's sum.
    kvtest::FixBankFile bank = ToneBank();
    bank.banks[0].programs[0].detune = std::numeric_limits<int32_t>::max();
    bank.samples[0].fineTune = std::numeric_limits<int32_t>::max();
    EngineRig rig(bank);
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.Send(0x90, 60, 127);
    const std::vector<float> out = rig.Render(512);
    // Only the start is examined, because a sample raised this far is read through much faster
    // than at its own pitch.
    EXPECT_GT(kvtest::Peak(out, 0, 256), 0.01); // at the top of the pitch range, briefly
}

TEST(EngineLibrary, FloatDoubleAndAddingCallsOnOneToFourBusesAgree)
{
    // Three engines with the same bank, note and block size differ only in the call that renders
    // them; the float one is the reference for the other two.
    for (int buses = 1; buses <= 4; ++buses) {
        EngineRig f(ToneBank(), 256, 2 * buses, false);
        EngineRig d(ToneBank(), 256, 2 * buses, true);
        EngineRig a(ToneBank(), 256, 2 * buses, false);
        ASSERT_TRUE(f.engine && d.engine && a.engine);
        ASSERT_TRUE(f.WaitUntilPlayable() && d.WaitUntilPlayable() && a.WaitUntilPlayable());
        for (EngineRig* r : {&f, &d, &a})
            r->Send(0x90, 64, 120);
        for (int block = 0; block < 6; ++block) {
            // The fill values tell the calls apart: a replacing call must wipe out the 5.0, while
            // the adding call must leave its result on top of the 0.5.
            std::vector<std::vector<float>> fo(8, std::vector<float>(256, 5.0f));
            std::vector<std::vector<double>> dout(8, std::vector<double>(256, 5.0));
            std::vector<std::vector<float>> ao(8, std::vector<float>(256, 0.5f));
            float* fp[8];
            double* dp[8];
            float* ap[8];
            for (int k = 0; k < 8; ++k) {
                fp[k] = fo[static_cast<size_t>(k)].data();
                dp[k] = dout[static_cast<size_t>(k)].data();
                ap[k] = ao[static_cast<size_t>(k)].data();
            }
            f.engine->ProcessReplacing(fp, 256);
            d.engine->Process64BitReplacing(dp, 256);
            a.engine->Process(ap, 256);
            for (int k = 0; k < 2 * buses; ++k) {
                for (size_t i = 0; i < 256; ++i) {
                    const float v = fo[static_cast<size_t>(k)][i];
                    ASSERT_NEAR(dout[static_cast<size_t>(k)][i], v, 1e-6) << buses << " " << k << " " << i;
                    ASSERT_NEAR(ao[static_cast<size_t>(k)][i], v + 0.5f, 1e-6)
                        << buses << " " << k << " " << i;
                    if (k >= 2) {
                        ASSERT_EQ(v, 0.0f); // every channel plays on bus 0
                    }
                }
            }
            // Eight pointers are passed for every layout, but channels past the configured outputs
            // must not be written: with one bus, channels 2 to 7 keep their 5.0.
            for (int k = 2 * buses; k < 8; ++k)
                EXPECT_EQ(fo[static_cast<size_t>(k)][0], 5.0f);
        }
    }
}

TEST(EngineLibrary, CallsOfAnyLengthUpToAndBeyondTheBlockSizeRenderTheSameSound)
{
    // Each take gets a fresh engine, so all start from the same state and only the call length
    // differs. The wait is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto take = [](int call) {
        EngineRig rig(ToneBank(330.0), 256);
        EXPECT_TRUE(rig.WaitUntilPlayable());
        rig.Send(0x90, 62, 110);
        return rig.Render(3000, call);
    };
    const std::vector<float> want = take(256);
    // Two silent takes would agree perfectly, so the reference must be shown to sound late in the
    // render.
    EXPECT_GT(kvtest::Peak(want, 2000), 0.05);
    // The block size is 256: 255 drifts against the block edges, 1 calls once per frame, and 1000
    // and 3000 force the engine to split a single host call.
    for (int call : {1, 5, 64, 200, 255, 1000, 3000}) {
        const std::vector<float> got = take(call);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5) << "call " << call << " frame " << i;
    }
}

TEST(EngineLibrary, AHostCallLongerThanTheBlockLeavesNoStaleSamples)
{
    EngineRig rig(FullScaleBank(), 128);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    rig.Send(0x90, 60, 127);
    // A frame the engine fails to write stays NaN, and NaN fails every ASSERT_NEAR.
    std::vector<float> l(1000, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> r(1000, std::numeric_limits<float>::quiet_NaN());
    float* outs[2] = {l.data(), r.data()};
    // 1000 frames are seven blocks of 128 and a rest of 104, so a short last piece is covered too.
    rig.engine->ProcessReplacing(outs, 1000);
    // Starts well past the 44-sample attack, where the level is steady.
    for (size_t i = 100; i < l.size(); ++i) {
        ASSERT_NEAR(l[i], kDefaultLevel, 2e-4) << i;
        ASSERT_NEAR(r[i], kDefaultLevel, 2e-4) << i;
    }
}

TEST(EngineLibrary, WithoutAFolderTheSamplerUsesTheApplicationFolderAndTheKindGiven)
{
    kvtest::XdgFolders xdg;
    // The all-users product folder is searched too, whatever the sampler's folder.
    const std::string shared = xdg.systemData() + "/Zorvanta/Kavelin/";
    std::filesystem::create_directories(shared);
    kvtest::WriteFileBytes(shared + EngineRig::kBankFile,
        kvtest::WriteBank(kvtest::BankWithWave(kvtest::SineWave(200, 1000), "Nylon Test")));
    IZorvantaSamplerEngine* engine = EngineLibrary::Get().createEngineWithParams(nullptr, false, 8, 0);
    ASSERT_NE(engine, nullptr);
    engine->Resume();
    IGuitar* guitar = engine->GetIGuitar();
    ASSERT_EQ(guitar->GetNumInstruments(), 1);
    // A bank name without a known prefix takes the default kind given: acoustic.
    EXPECT_EQ(guitar->SetCurrentInstrument(0), 0);
    Zorvanta::tagSamplerParamInfo info {};
    ASSERT_TRUE(engine->GetISampler()->GetParInfo(0, &info, sizeof info));
    engine->Destroy();
}

TEST(EngineLibraryThreads, SamplersMadeOnTwoThreadsAtOnceBothGetBanks)
{
    kvtest::XdgFolders xdg;
    const std::string folder = xdg.dir.file("banks") + "/";
    std::filesystem::create_directories(folder);
    kvtest::WriteFileBytes(folder + EngineRig::kBankFile, kvtest::WriteBank(ToneBank()));
    for (int round = 0; round < 5; ++round) {
        IZorvantaSamplerEngine* made[2] = {};
        std::atomic<int> ready {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
            // `t` is captured by value because the loop changes it while the threads run. Each
            // thread writes its own slot of `made`, and join() makes both visible below.
            threads.emplace_back([&, t] {
                ++ready;
                // Spins until both threads have arrived, so that the two creations overlap as
                // closely as possible.
                while (ready.load() < 2) { }
                made[t] = EngineLibrary::Get().createEngineWithParams(folder.c_str(), false, 4, 1);
            });
        }
        for (auto& th : threads)
            th.join();
        // Both engines are alive while either lists its banks; they are destroyed only after both
        // were checked.
        for (IZorvantaSamplerEngine* e : made) {
            ASSERT_NE(e, nullptr);
            e->Resume();
            EXPECT_EQ(e->GetIGuitar()->GetNumInstruments(), 1);
        }
        for (IZorvantaSamplerEngine* e : made)
            e->Destroy();
    }
}

TEST(EngineLibraryThreads, ReselectingTheInstrumentWhileNotesRingNeitherRacesNorFreesWhatPlays)
{
    EngineRig rig(ToneBank(), 128, 2, false, 32);
    ASSERT_NE(rig.engine, nullptr);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    // From here streamed blocks are no longer waited for, as in live playing.
    rig.engine->SetCurrentProcessLevel(ZVSS_CPL_Realtime);
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        std::vector<float> l(128), r(128);
        float* outs[2] = {l.data(), r.data()};
        int n = 0;
        while (!stop.load()) {
            // Runs through keys 48 to 71, one new note in each block.
            rig.Send(0x90, 48 + n % 24, 100, 8);
            rig.engine->ProcessReplacing(outs, 128);
            // Only every third round ends a note, the one half the key range away: round 12 ends
            // key 48, begun in round 0. Most notes therefore keep ringing while the instrument is
            // replaced.
            if (n % 3 == 0)
                rig.Send(0x80, 48 + (n + 12) % 24, 0, 16);
            ++n;
        }
    });
    // Of twelve rounds, four reset the sampler (i = 2, 5, 8, 11) and eight reselect the
    // instrument, each followed by a parameter change, all without stopping the audio thread.
    for (int i = 0; i < 12; ++i) {
        if (i % 3 == 2)
            rig.sampler->Reset();
        else
            rig.guitar->SetCurrentInstrument(0);
        rig.sampler->SetPar(0, i % 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The audio thread uses the rig, so it must have ended before this thread sends and renders
    // again.
    stop = true;
    audio.join();
    // Controller 123 is all notes off. A second of rendering then lets the releases finish, and a
    // voice that was lost on a reselection would still be counted.
    rig.Send(0xB0, 123, 0);
    rig.Render(44100);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
}
