/*
 * Plays a Sampler through kvtest::SamplerRig and checks the rendered frames, the returned numbers
 * and the counts of live objects. A test builds a rig around a fake bank, sends MIDI bytes,
 * renders blocks, and compares the result with a computed level, pitch or length, or with a second
 * rig given the same notes by another route. A rig built with select false starts suspended, which
 * the tests of output count and precision need, since both are refused after Resume. Output
 * buffers are often filled with NaN or an odd constant first, so that an unwritten frame shows.
 */
#include "EngineKit.h"

#include "sampler/Oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::SamplerRig;

namespace {

constexpr double kDefaultLevel = 0.485708; // per side: layer pan, channel gain, channel pan

// Rounds a level to the nearest 16-bit step. For 0.5 the product is 16383.5, lround goes away from
// zero to 16384, and the result is 0.500015, which the default level turns into about 0.24286.
double SampleValue(double v)
{
    return std::lround(v * 32767.0) / 32767.0;
}

} // namespace

// A constant wave makes the output independent of pitch and playback position, which leaves the
// attack and the gains. Frame 100 is past the attack and must match on both sides; frame 10 is
// still on the way up.
TEST(Sampler, ANoteOfAConstantSampleSoundsAtTheLevelTheDefaultsGiveAfterItsAttack)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    ASSERT_TRUE(rig.sampler->HasChannels());
    EXPECT_EQ(rig.sampler->GetCurrentInstrument(), 0);
    rig.Send(0x90, 60, 127);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 1);
    std::vector<float> right;
    const std::vector<float> left = rig.RenderLeft(256, &right);
    const double want = SampleValue(0.5) * kDefaultLevel;
    EXPECT_NEAR(left[100], want, 1e-4);
    EXPECT_NEAR(right[100], want, 1e-4);
    EXPECT_LT(std::abs(left[10]), want);
}

// Forty milliseconds at 44100 Hz are 1764 frames. The ten blocks give 2560 frames, enough to see
// the middle of the ramp at frame 882 and the silence after its end.
TEST(Sampler, ANoteOffReleasesTheVoiceOverFortyMilliseconds)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    rig.Send(0x90, 60, 127);
    rig.RenderLeft(256);
    rig.Send(0x80, 60, 0);
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
        const auto block = rig.RenderLeft(256);
        out.insert(out.end(), block.begin(), block.end());
    }
    const double want = SampleValue(0.5) * kDefaultLevel;
    // Linear from full level to silence over 1764 frames.
    EXPECT_NEAR(out[882], want / 2, 0.02);
    EXPECT_LT(std::abs(out[1800]), 1e-6);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusPeakVoices), 1);
}

TEST(Sampler, OutputsAndPrecisionChangeOnlyWhileSuspended)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, /*select*/ false);
    Sampler& s = *rig.sampler;
    // The cases run in order on one sampler, so a refusal reports what an earlier case left. An
    // odd count is rounded down to whole pairs (3 gives 2), a count over eight is held to eight (9
    // gives 8), and 1, 0 and -4 then return that 8.
    struct Case {
        int asked, got;
    };
    // Fewer than two outputs would leave no bus: refused with the count in use.
    for (const Case& c :
        {Case {2, 2}, Case {3, 2}, Case {9, 8}, Case {1, 8}, Case {0, 8}, Case {-4, 8}, Case {6, 6}})
        EXPECT_EQ(s.SetMaxOutputs(c.asked), c.got) << c.asked;
    EXPECT_TRUE(s.SetProcessPrecision(ZVSS_PCSN_64));
    EXPECT_TRUE(s.SetProcessPrecision(ZVSS_PCSN_32));
    EXPECT_FALSE(s.SetProcessPrecision(static_cast<ZVSS_PCSN>(2)));
    s.Resume();
    EXPECT_EQ(s.SetMaxOutputs(2), -1);
    // Once resumed, even the precision already in use is refused.
    EXPECT_FALSE(s.SetProcessPrecision(ZVSS_PCSN_32));
    s.Suspend();
    EXPECT_EQ(s.SetMaxOutputs(2), 2);
}

TEST(Sampler, RatesBelowOneHertzAreIgnored)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, false);
    // NaN is in the list because it compares false with everything: a test of the form rate < 1
    // would let it through.
    for (float bad : {0.0f, -44100.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        rig.sampler->SetSampleRate(bad);
        EXPECT_EQ(rig.sampler->GetSampleRate(), 44100) << bad;
    }
    rig.sampler->SetSampleRate(48000.0f);
    EXPECT_EQ(rig.sampler->GetSampleRate(), 48000);
    // Resuming below 44100 Hz takes 44100 Hz.
    rig.sampler->SetSampleRate(22050.0f);
    rig.sampler->Resume();
    EXPECT_EQ(rig.sampler->GetSampleRate(), 44100);
}

// A host call of 1000 frames with blocks of 256 amounts to 256, 256, 256 and 232 frames. The
// second rig is asked for those pieces one by one, so the two outputs can be compared frame by
// frame.
TEST(Sampler, AHostCallLongerThanTheBlockWritesEveryFrame)
{
    const auto wave = kvtest::ToneWave(330.0, 44100);
    SamplerRig one(kvtest::ToneBank(wave), 8, 256);
    SamplerRig pieces(kvtest::ToneBank(wave), 8, 256);
    one.Send(0x90, 60, 127);
    pieces.Send(0x90, 60, 127);
    // NaN compares unequal to every number, so a frame the call skipped fails the comparison
    // below.
    std::vector<float> left(1000, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> right(1000, std::numeric_limits<float>::quiet_NaN());
    float* outs[2] = {left.data(), right.data()};
    one.sampler->ProcessReplacing(outs, 1000);
    std::vector<float> want;
    for (int n : {256, 256, 256, 232}) {
        const auto part = pieces.RenderLeft(n);
        want.insert(want.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_FLOAT_EQ(left[i], want[i]) << i;
    EXPECT_GT(kvtest::Peak(left, 900), 0.05);
}

TEST(Sampler, AReplacingHostCallZeroesWhatNoBusWrites)
{
    // An idle bus (floats and doubles), then a sounding one given only its left buffer,
    // which it cannot write as a pair: every frame handed over still comes back zeroed.
    SamplerRig rig(kvtest::ToneBank(kvtest::ToneWave(330.0, 44100)), 8, 256);
    // 300 frames exceed the block size of 256, so the zeroing has to reach into a second block.
    constexpr int kFrames = 300;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN == 0 is false, so a single frame left untouched is enough to make this return false.
    auto zeroed = [](const auto& v) { return std::all_of(v.begin(), v.end(), [](auto x) { return x == 0; }); };
    std::vector<double> left64(kFrames, nan), right64(kFrames, nan);
    double* outs64[2] = {left64.data(), right64.data()};
    rig.sampler->Process64BitReplacing(outs64, kFrames);
    EXPECT_TRUE(zeroed(left64) && zeroed(right64));
    std::vector<float> left(kFrames, nan), right(kFrames, nan);
    float* outs[2] = {left.data(), right.data()};
    rig.sampler->ProcessReplacing(outs, kFrames);
    EXPECT_TRUE(zeroed(left) && zeroed(right));

    rig.Send(0x90, 60, 127);
    rig.RenderLeft(kFrames);
    std::fill(left.begin(), left.end(), nan);
    float* leftOnly[2] = {left.data(), nullptr};
    rig.sampler->ProcessReplacing(leftOnly, kFrames);
    EXPECT_TRUE(zeroed(left));
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(kFrames)), 0.05); // the note was sounding
}

TEST(Sampler, ANoteSoundsAtItsKeysPitchAndFollowsThePitchBend)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ToneWave(220.0, 88200)), 8, 256);
    rig.Send(0x90, 72, 127); // an octave above the root key
    std::vector<float> out;
    for (int i = 0; i < 20; ++i) {
        const auto b = rig.RenderLeft(256);
        out.insert(out.end(), b.begin(), b.end());
    }
    EXPECT_NEAR(kvtest::CrossingHz(out, 512, out.size()), 440.0, 2.0);

    // Full bend up with a range of two semitones.
    rig.sampler->SetPar(SamplerPars::NumberOf(kRowPtBRange), 2);
    // The pitch bend carries its low seven bits first; 0x7F and 0x7F make 16383, the top of the
    // 14-bit range whose centre is 8192.
    rig.Send(0xE0, 0x7F, 0x7F);
    out.clear();
    for (int i = 0; i < 20; ++i) {
        const auto b = rig.RenderLeft(256);
        out.insert(out.end(), b.begin(), b.end());
    }
    // Two semitones up multiply the frequency by about 1.1225, so 440 Hz becomes about 493.9 Hz.
    EXPECT_NEAR(kvtest::CrossingHz(out, 256, out.size()), 440.0 * std::pow(2.0, 2.0 / 12.0), 3.0);
}

TEST(Sampler, FloatDoubleAndAddingOutputAgree)
{
    const auto wave = kvtest::ToneWave(300.0, 44100);
    SamplerRig a(kvtest::ToneBank(wave)), b(kvtest::ToneBank(wave)), c(kvtest::ToneBank(wave));
    for (SamplerRig* r : {&a, &b, &c})
        r->Send(0x90, 64, 110);
    for (int block = 0; block < 4; ++block) {
        const auto f = a.RenderLeft(256);
        std::vector<double> dl(256, 7.0), dr(256, 7.0);
        double* douts[2] = {dl.data(), dr.data()};
        b.sampler->Process64BitReplacing(douts, 256);
        std::vector<float> al(256, 0.25f), ar(256, 0.25f);
        float* aouts[2] = {al.data(), ar.data()};
        c.sampler->Process(aouts, 256);
        for (int i = 0; i < 256; ++i) {
            ASSERT_NEAR(dl[static_cast<size_t>(i)], f[static_cast<size_t>(i)], 1e-6) << i;
            ASSERT_NEAR(al[static_cast<size_t>(i)], f[static_cast<size_t>(i)] + 0.25f, 1e-6) << i;
        }
    }
}

// With one to four stereo buses in use, channel 0 is routed to the last of them, and the others
// must be exactly silent. Bus b owns buffers 2b and 2b+1, so with three buses the target is bus 2
// and its left buffer is number 4.
TEST(Sampler, EachChannelSoundsOnItsOwnBusAndOnNoOther)
{
    for (int buses = 1; buses <= 4; ++buses) {
        // The order counts: SetMaxOutputs is refused once the sampler runs, and the instrument
        // list is empty until Resume has searched the banks.
        SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)), 8, 128, /*select*/ false);
        EXPECT_EQ(rig.sampler->SetMaxOutputs(2 * buses), 2 * buses);
        rig.sampler->Resume();
        rig.sampler->SetCurrentInstrument(0);
        const int target = buses - 1;
        rig.sampler->GetChannel(0)->SetParameter(kChDstBus, target);
        rig.Send(0x90, 60, 127);
        std::vector<std::vector<float>> out(8, std::vector<float>(128, 9.0f));
        float* outs[8];
        for (int k = 0; k < 8; ++k)
            outs[k] = out[static_cast<size_t>(k)].data();
        rig.sampler->ProcessReplacing(outs, 128);
        for (int b = 0; b < buses; ++b) {
            const double peak = kvtest::Peak(out[static_cast<size_t>(2 * b)]);
            if (b == target)
                EXPECT_NEAR(peak, SampleValue(0.5) * kDefaultLevel, 1e-3) << buses;
            else
                EXPECT_EQ(peak, 0.0) << buses << " " << b;
        }
        // Buffers beyond the buses in use are not the sampler's.
        for (int k = 2 * buses; k < 8; ++k)
            EXPECT_EQ(out[static_cast<size_t>(k)][0], 9.0f);
    }
}

TEST(Sampler, BlocksOfAnySizeUpToTheBlockSizeRenderTheSameSound)
{
    const auto wave = kvtest::ToneWave(250.0, 44100);
    SamplerRig ref(kvtest::ToneBank(wave), 8, 256);
    ref.Send(0x90, 62, 120);
    std::vector<float> want;
    for (int i = 0; i < 8; ++i) {
        const auto b = ref.RenderLeft(256);
        want.insert(want.end(), b.begin(), b.end());
    }
    for (int size : {1, 4, 7, 64, 100, 255}) {
        SamplerRig rig(kvtest::ToneBank(wave), 8, 256);
        rig.Send(0x90, 62, 120);
        std::vector<float> got;
        while (got.size() < want.size()) {
            // The last piece is shortened to what is missing: at size 100, twenty pieces give 2000
            // frames and the last has 48.
            const int n = std::min<int>(size, static_cast<int>(want.size() - got.size()));
            const auto b = rig.RenderLeft(n);
            got.insert(got.end(), b.begin(), b.end());
        }
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5) << "block " << size << " frame " << i;
    }
}

// Reset cuts the voice, puts TremDpth back to its default, leaves PtBRange alone and tells the
// listener once; Suspend then cuts a new voice.
TEST(Sampler, SuspendCutsEveryVoiceAndResetRestoresTheDefaults)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    rig.Send(0x90, 60, 127);
    rig.sampler->SetPar(SamplerPars::NumberOf(kRowPtBRange), 7);
    rig.sampler->SetPar(SamplerPars::NumberOf(kRowTremDpth), 33);
    Ref<kvtest::CallCounter> all(new kvtest::CallCounter);
    rig.sampler->AddAllParsChangedDelegate(all);
    rig.sampler->Reset();
    EXPECT_EQ(all->calls, 1);
    EXPECT_EQ(rig.sampler->GetPar(SamplerPars::NumberOf(kRowPtBRange)), 7); // kept
    EXPECT_EQ(rig.sampler->GetPar(SamplerPars::NumberOf(kRowTremDpth)),
        rig.sampler->Globals().smplPars.GetDefPar(kRowTremDpth));
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    rig.sampler->RemoveAllParsChangedDelegate(all);

    rig.Send(0x90, 60, 127);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 1);
    rig.sampler->Suspend();
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
    EXPECT_EQ(rig.sampler->GetChannel(0)->Groups(), 0);
}

// A voice cut under the structure lock may hold the last reference on a storage its
// channel has already let go of: that storage is destroyed only once the lock is free.
TEST(Sampler, AStorageLastHeldByAVoiceCutUnderTheLockIsDestroyedAfterTheLock)
{
    // The checks follow storagesAlive through the steps: one more than before while the voice
    // keeps the old storage, still one more after the cut inside the lock, and back to the start
    // once the lock is released.
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    kvtest::FakeEngineFactory* factory = rig.Factory();
    Channel* ch = rig.sampler->GetChannel(0);
    rig.Send(0x90, 60, 127);
    ASSERT_EQ(ch->Groups(), 1);
    const int before = factory->storagesAlive.load();
    {
        Sampler::StructureChange change(*rig.sampler);
        // A fresh storage for the same program at another rate: the voice alone keeps the
        // old one.
        ASSERT_EQ(ch->SelectPreset(ch->Bank(), 0, 1), 1);
    }
    EXPECT_EQ(factory->storagesAlive.load(), before + 1); // the old one, kept by the voice
    {
        Sampler::StructureChange change(*rig.sampler);
        ch->Reset();
        EXPECT_EQ(ch->Groups(), 0);
        EXPECT_EQ(factory->storagesAlive.load(), before + 1);
    }
    EXPECT_EQ(factory->storagesAlive.load(), before);

    // Suspend does the same through every channel.
    rig.Send(0x90, 60, 127);
    {
        Sampler::StructureChange change(*rig.sampler);
        ASSERT_EQ(ch->SelectPreset(ch->Bank(), 0, 0), 1);
    }
    rig.sampler->Suspend();
    EXPECT_EQ(factory->storagesAlive.load(), before);
    EXPECT_EQ(rig.sampler->GetPar(ISampler::kStatusVoices), 0);
}

// Choosing the instrument in use again neither reopens its banks nor loads its programs
// anew; the same program asked at another rate does.
TEST(Sampler, TheProgramInUseChosenAgainKeepsItsStorageUnlessAskedAtAnotherRate)
{
    // Storages are told apart by address and by the number alive: reuse changes neither, while
    // another rate gives a new address with the number unchanged, because the replaced storage has
    // no voice to keep it.
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    kvtest::FakeEngineFactory* factory = rig.Factory();
    Channel* ch = rig.sampler->GetChannel(0);
    ISamplerStorage* const held = ch->Storage();
    ASSERT_NE(held, nullptr);
    const int alive = factory->storagesAlive.load();
    rig.sampler->SetCurrentInstrument(0);
    EXPECT_EQ(ch->Storage(), held);
    EXPECT_EQ(factory->storagesAlive.load(), alive);
    EXPECT_EQ(ch->Program(), 0);
    {
        Sampler::StructureChange change(*rig.sampler);
        ASSERT_EQ(ch->SelectPreset(ch->Bank(), 0, 1), 1);
    }
    EXPECT_NE(ch->Storage(), held);
    EXPECT_EQ(factory->storagesAlive.load(), alive);
    rig.Send(0x90, 60, 127);
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(256)), 0.01);

    // A file put in the bank's place is another bank: the instrument opens it anew.
    rig.sampler->SetCurrentInstrument(0);
    ISamplerStorage* const again = ch->Storage();
    const std::string path = rig.folder + SamplerRig::kBankFile;
    {
        std::ofstream(path + ".new") << "another";
    }
    // On POSIX, rename swaps the new file in over the old name in one step, so the path stays the
    // same while the file behind it is a different one.
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    rig.sampler->SetCurrentInstrument(0);
    EXPECT_NE(ch->Storage(), again);
    EXPECT_EQ(ch->Program(), 0);
}

// The listener's count separates the events: one call from the search in Resume, none for the
// refused index -1, and a second for the instrument chosen.
TEST(Sampler, TheInstrumentListNamesBankAndProgramAndSelectsByIndex)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, /*select*/ false);
    Ref<kvtest::CallCounter> changed(new kvtest::CallCounter);
    rig.sampler->AddCurInstrChangedDelegate(changed);
    EXPECT_EQ(rig.sampler->GetNumInstruments(), 0);
    rig.sampler->Resume();
    EXPECT_EQ(changed->calls, 1); // the banks were searched
    ASSERT_EQ(rig.sampler->GetNumInstruments(), 1);
    SInstrumentInfo info;
    rig.sampler->GetInstrumentInfo(0, info);
    EXPECT_STREQ(info.name, "Electric Test::Test");
    rig.sampler->GetInstrumentInfo(5, info);
    EXPECT_STREQ(info.name, "");
    EXPECT_EQ(rig.sampler->GetCurrentInstrument(), -1);
    EXPECT_EQ(rig.sampler->SetCurrentInstrument(-1), 0);
    EXPECT_EQ(rig.sampler->SetCurrentInstrument(0), 1); // "Electric": kind 1
    EXPECT_EQ(changed->calls, 2);
    EXPECT_EQ(rig.sampler->GetCurrentInstrument(), 0);
    EXPECT_EQ(rig.sampler->GetChannel(0)->Program(), 0);
    EXPECT_EQ(rig.sampler->GetChannel(1)->Program(), -1);
    // Loading threads were paused while the preset was applied, and resumed after.
    EXPECT_EQ(rig.Factory()->pause, 0);
    rig.sampler->RemoveCurInstrChangedDelegate(changed);
}

// In these cases the kind follows from how the name begins, without regard to case. A beginning
// cut short, as in Acou, or a name that matches nothing gets the sampler's fallback, which is read
// first so that its number need not be assumed.
TEST(Sampler, BankNamesChooseTheInstrumentKind)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, false);
    struct Case {
        const char* name;
        int kind;
    };
    const int very = rig.sampler->VeryDefaults();
    for (const Case& c :
        {Case {"Acoustic Nylon", 0}, Case {"electric jazz", 1}, Case {"KAVEL bank", 1}, Case {"Tovan", 1},
            Case {"Sorel x", 1}, Case {"Acou", very}, Case {"", very}, Case {"Banjo", very}})
        EXPECT_EQ(rig.sampler->GetDefaults(c.name), c.kind) << c.name;
}

// The engine's bundle lies in /Apps/Kavelin.app/Contents/PlugIns/, and dropping PlugIns, Contents
// and Kavelin.app leaves /Apps/.
TEST(Sampler, TheApplicationFolderIsThreeLevelsAboveTheEngineFolder)
{
    const String saved = Module::GetModulePath();
    Module::SetLocation(
        "/Apps/Kavelin.app/Contents/PlugIns/KavelinEngine.bundle/Contents/Linux/KavelinEngine.so");
    EXPECT_STREQ(Sampler::GetAppFolder(), "/Apps/");
    // SetLocation is given the path of a file, so a one-letter file name is added to the saved
    // folder. The location belongs to the whole process and must be put back for the tests that
    // run afterwards.
    Module::SetLocation((std::string(saved.c_str()) + "x").c_str());
}

// A bus is watched through its tremolo phase, which moves on when the bus is run and stands still
// when it is skipped. The wave of 2000 frames ends by itself, and from then on the blocks in which
// the phase of bus 0 moves are counted.
TEST(Sampler, EachBusRunsOnForItsOwnTailAfterItsLastSoundAndSilentBusesStayIdle)
{
    // The tail is the longer of sixteen blocks and the chorus lines' delay plus 50 ms,
    // whatever the number of buses; buses that never sounded are never run.
    const int chorusDelay = 100 * 44100 / 10000; // "ChDelay" 10 ms
    // The delay is 441 frames and 50 ms are 2205, so the sum of 2647 wins over sixteen blocks of
    // 128, which make 2048.
    const int tailFrames = std::max(16 * 128, chorusDelay + 1 + 2205);
    // Rounded up to whole blocks: 2647 frames need 21 blocks, since 20 give only 2560.
    const int tailBlocks = (tailFrames + 127) / 128;
    for (int buses : {1, 2, 4}) {
        SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(2000, 0.5)), 8, 128, /*select*/ false);
        rig.sampler->SetMaxOutputs(2 * buses);
        rig.sampler->Resume();
        rig.sampler->SetCurrentInstrument(0);
        rig.sampler->SetPar(SamplerPars::NumberOf(kRowChDelay), 100);
        rig.sampler->SetPar(SamplerPars::NumberOf(kRowChDepth1), 0);
        rig.sampler->SetPar(SamplerPars::NumberOf(kRowChDepth2), 0);
        const Mixer& mixer = rig.sampler->Globals().mixer;
        auto phases = [&] {
            std::vector<std::uint32_t> p;
            for (int b = 0; b < buses; ++b)
                p.push_back(mixer.Effect(b).tremoloLeft.phase);
            return p;
        };
        std::vector<std::vector<float>> out(8, std::vector<float>(128));
        float* outs[8];
        for (int k = 0; k < 8; ++k)
            outs[k] = out[static_cast<size_t>(k)].data();
        rig.Send(0x90, 60, 127);
        auto before = phases();
        rig.sampler->ProcessReplacing(outs, 128);
        auto after = phases();
        EXPECT_NE(after[0], before[0]) << buses;
        for (int b = 1; b < buses; ++b)
            EXPECT_EQ(after[static_cast<size_t>(b)], before[static_cast<size_t>(b)]) << buses << " " << b;
        // Stops after the block in which the last voice ended, so the count below starts with the
        // tail.
        while (rig.sampler->ActiveVoices() > 0)
            rig.sampler->ProcessReplacing(outs, 128);
        int moving = 0;
        for (int block = 0; block < 60; ++block) {
            before = phases();
            rig.sampler->ProcessReplacing(outs, 128);
            after = phases();
            if (after[0] != before[0])
                ++moving;
            for (int b = 1; b < buses; ++b)
                EXPECT_EQ(after[static_cast<size_t>(b)], before[static_cast<size_t>(b)]) << buses << " " << b;
        }
        EXPECT_EQ(moving, tailBlocks) << buses;
    }
}

// A rig without chorus gives the dry sound of a note, and the chorus rig must match it for 440
// frames at both fresh starts: the note's own echo comes 441 frames later, so an earlier
// difference is sound left in the delay lines.
TEST(Sampler, AChorusTailOutlivesTheLastVoiceAndALaterNoteStartsWithoutIt)
{
    // Small blocks and a long chorus delay (441 frames): the echo lasts longer than
    // sixteen blocks.
    auto chorusRig = [](bool chorus) {
        auto rig = std::make_unique<SamplerRig>(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)), 8, 16);
        rig->sampler->SetPar(SamplerPars::NumberOf(kRowChLevel), 100);
        rig->sampler->SetState(SamplerPars::NumberOf(kRowChLevel), chorus);
        rig->sampler->SetPar(SamplerPars::NumberOf(kRowChDelay), 100);
        rig->sampler->SetPar(SamplerPars::NumberOf(kRowChDepth1), 0);
        rig->sampler->SetPar(SamplerPars::NumberOf(kRowChDepth2), 0);
        return rig;
    };
    auto render = [](SamplerRig& rig, int frames) {
        std::vector<float> out;
        // Works in whole blocks of 16, so 440 frames asked for come back as 448.
        while (static_cast<int>(out.size()) < frames) {
            const auto b = rig.RenderLeft(16);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    };
    // Until the echo of a note comes round, only the note itself is heard.
    auto dryRig = chorusRig(false);
    dryRig->Send(0x90, 60, 127);
    const auto dry = render(*dryRig, 440);
    // An ASSERT leaves only the function it stands in, so a failure here ends this lambda and the
    // test goes on.
    auto startsDry = [&](SamplerRig& rig, const char* what) {
        rig.Send(0x90, 60, 127);
        const auto start = render(rig, 440);
        for (std::size_t i = 0; i < 440; ++i)
            ASSERT_NEAR(start[i], dry[i], 1e-6) << what << " frame " << i;
    };

    auto rig = chorusRig(true);
    rig->Send(0x90, 60, 127);
    render(*rig, 4096);
    rig->Send(0x80, 60, 0);
    int frames = 0;
    while (rig->sampler->ActiveVoices() > 0) {
        render(*rig, 16);
        frames += 16;
        ASSERT_LT(frames, 44100);
    }
    // The voice has just ended; its echo, 441 frames behind it, has not.
    const auto tail = render(*rig, 8192);
    // Frames 300 to 400 repeat what the voice played roughly 141 to 41 frames before its end, the
    // faint last part of the release, hence the low limit.
    EXPECT_GT(kvtest::Peak(tail, 300, 400), 1e-4);
    // The tail of 2647 frames is over by then and an idle bus is zeroed, so the peak is exactly
    // zero.
    EXPECT_EQ(kvtest::Peak(tail, 4096), 0.0);
    startsDry(*rig, "after the tail");

    // A tail cut short by a suspension leaves nothing in the lines either.
    render(*rig, 4096);
    // The note started by the check above is still held, so the lines carry sound when the
    // suspension cuts it.
    rig->sampler->Suspend();
    rig->sampler->Resume();
    startsDry(*rig, "after a suspension");
}

// Output format 1 takes one buffer for a bus and writes frame i as left at 2i and right at 2i+1.
// The separate rig renders 128, 128, 128 and 116 frames, the pieces into which 500 frames fall
// with blocks of 128.
TEST(Sampler, InterleavedHostBuffersGetTheSameFramesAsSeparateOnes)
{
    const auto wave = kvtest::ToneWave(310.0, 44100);
    SamplerRig separate(kvtest::ToneBank(wave), 8, 128);
    SamplerRig interleaved(kvtest::ToneBank(wave), 8, 128, true, /*outputFormat*/ 1);
    separate.Send(0x90, 60, 127);
    interleaved.Send(0x90, 60, 127);
    std::vector<float> l, r;
    for (int n : {128, 128, 128, 116}) {
        std::vector<float> right;
        const auto left = separate.RenderLeft(n, &right);
        l.insert(l.end(), left.begin(), left.end());
        r.insert(r.end(), right.begin(), right.end());
    }
    // One long call into one buffer per bus, frames interleaved.
    std::vector<float> both(2 * 500, std::numeric_limits<float>::quiet_NaN());
    float* outs[2] = {both.data(), nullptr};
    interleaved.sampler->ProcessReplacing(outs, 500);
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_FLOAT_EQ(both[2 * i], l[i]) << i;
        ASSERT_FLOAT_EQ(both[2 * i + 1], r[i]) << i;
    }
    EXPECT_GT(kvtest::Peak(l, 300), 0.05);
}

TEST(SamplerInterface, NumbersOutsideTheParametersAndStatusValuesReadAsZeroAndHaveNoRow)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, false);
    Sampler& s = *rig.sampler;
    // Offline makes the status read 1, so a status that answers is told apart from the numbers
    // that read 0.
    s.SetCurrentProcessLevel(ZVSS_CPL_Offline);
    for (int par : {-1, 74, 255, 263, 300, 100000})
        EXPECT_EQ(s.GetPar(par), 0) << par;
    EXPECT_EQ(s.GetPar(ISampler::kStatusProcessLevel), 1);
    EXPECT_EQ(s.GetPar(0), 0);

    tagSamplerParamInfo info;
    // A byte pattern rather than zeros shows up even a write of zeros by a refused call.
    std::memset(&info, 0x5A, sizeof info);
    const tagSamplerParamInfo untouched = info;
    EXPECT_FALSE(s.GetParInfo(0, &info, sizeof info - 1));
    EXPECT_FALSE(s.GetParInfo(74, &info, sizeof info));
    EXPECT_FALSE(s.GetParInfo(-1, &info, sizeof info));
    EXPECT_FALSE(s.GetParInfo(0, nullptr, sizeof info));
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
    // A whole row carries the defaults of the sampler's kind (electric here).
    ASSERT_TRUE(s.GetParInfo(SamplerPars::NumberOf(kRowAtckTime), &info, sizeof info));
    EXPECT_EQ(info.defValue, 1000);
    EXPECT_STREQ(info.name, "AtckTime");
    EXPECT_FALSE(s.IsCheckBox(74));
    EXPECT_TRUE(s.IsCheckBox(SamplerPars::NumberOf(kRowPchQual)));
}

// Out-of-range values are not refused but moved to the nearest end: 5 becomes 1 for PchQual, and
// -32768 becomes -300 for Volume.
TEST(SamplerInterface, ValuesOutsideARangeAreHeldToItAndAPitchQualityOfFiveStillPlays)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ToneWave(220.0, 44100)), 8, 256);
    Sampler& s = *rig.sampler;
    s.SetPar(SamplerPars::NumberOf(kRowPchQual), 5);
    EXPECT_EQ(s.GetPar(SamplerPars::NumberOf(kRowPchQual)), 1);
    s.SetPar(SamplerPars::NumberOf(kRowVolume), -32768);
    EXPECT_EQ(s.GetPar(SamplerPars::NumberOf(kRowVolume)), -300);
    s.SetPar(SamplerPars::NumberOf(kRowVolume), 0);
    rig.Send(0x90, 60, 127);
    rig.RenderLeft(256);
    EXPECT_GT(kvtest::Peak(rig.RenderLeft(256)), 0.05);
}

// Two rules: Reset leaves four rows as they were while Volume goes back to 0, and an index without
// an instrument ends the sounding voice without changing the selection.
TEST(SamplerInterface, ResetKeepsTheFourQualityRowsAndSelectingNoInstrumentOnlySilences)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(44100, 0.5)));
    Sampler& s = *rig.sampler;
    const int kept[] = {kRowRsmplQ, kRowPtBRange, kRowPchQual, kRowMemEcon};
    const int values[] = {6, 9, 1, 1};
    for (int i = 0; i < 4; ++i)
        s.SetPar(SamplerPars::NumberOf(kept[i]), values[i]);
    s.SetPar(SamplerPars::NumberOf(kRowVolume), -100);
    s.Reset();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.GetPar(SamplerPars::NumberOf(kept[i])), values[i]) << kept[i];
    EXPECT_EQ(s.GetPar(SamplerPars::NumberOf(kRowVolume)), 0);

    rig.Send(0x90, 60, 127);
    ASSERT_EQ(s.GetPar(ISampler::kStatusVoices), 1);
    const BankItem current = s.CurrentBankItem();
    Ref<kvtest::CallCounter> changed(new kvtest::CallCounter);
    s.AddCurInstrChangedDelegate(changed);
    for (int index : {-1, 5}) {
        EXPECT_EQ(s.SetCurrentInstrument(index), 0);
        rig.RenderLeft(256);
        EXPECT_EQ(s.GetPar(ISampler::kStatusVoices), 0) << index;
        // Gives the next index a fresh note to silence; otherwise the second pass would start
        // without a voice.
        rig.Send(0x90, 60, 127);
    }
    EXPECT_EQ(changed->calls, 0); // nothing was loaded
    EXPECT_EQ(s.CurrentBankItem(), current);
    EXPECT_EQ(s.GetCurrentInstrument(), 0);
    s.RemoveCurInstrChangedDelegate(changed);
}

// Follows one wish to ask the user: it arises in Resume with nobody to ask, is remembered, and is
// acted on after the editor is set, when the instrument count reads 0 once and the next
// enumeration opens the dialog.
TEST(SamplerInterface, ADialogWantedBeforeTheEditorCameMakesTheNextEnumerationAskAgain)
{
    SamplerRig rig(kvtest::ToneBank(kvtest::ConstantWave(1000, 0.5)), 8, 256, false);
    rig.kit.InstallBaseBank();
    rig.kit.InstallManagerStub();
    Sampler& s = *rig.sampler;
    // At 48 kHz only the 44.1 kHz bank is there: the optimised bank would be offered, but
    // there is no editor to ask yet.
    s.SetSampleRate(48000.0f);
    s.Resume();
    ASSERT_EQ(s.GetNumInstruments(), 1);
    kvtest::FakeUI ui;
    s.SetUIDelegate(&ui);
    EXPECT_EQ(s.GetNumInstruments(), 0); // once
    EXPECT_EQ(s.GetNumInstruments(), 1);
    EXPECT_TRUE(ui.dialogs.empty());
    s.EnumInstruments();
    ASSERT_EQ(ui.Count("buttons"), 1u);
    EXPECT_EQ(ui.dialogs.back().buttons,
        (std::vector<std::string> {"Create Optimized Bank", "Use 44.1 bank", "Always use 44.1 bank"}));
    EXPECT_EQ(s.GetNumInstruments(), 1);
    s.EnumInstruments(); // done for this rate: not again
    EXPECT_EQ(ui.Count("buttons"), 1u);
    // ui is declared after rig and so is destroyed first; the sampler must let go of it before
    // that.
    s.SetUIDelegate(nullptr);
}
