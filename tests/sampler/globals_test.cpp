/*
 * Checks that parameter values set on an engine globals object arrive as the numbers the sampler
 * works with: gains, sample counts, channel flags, effect settings, storage parameters and stored
 * preferences. Most tests build the object through GlobalsAt, which applies the defaults at a
 * chosen sample rate, then change a row and read the result back. The settings tests instead use a
 * bare object, a recording factory and a temporary config folder, so that stored keys and factory
 * calls can be compared exactly. The last two tests run an audio and a control thread against
 * shared objects.
 */
#include "sampler/Globals.h"

#include "EventListeners.h"
#include "TempDir.h"
#include "bankdb/SamplerStorage.h"
#include "base/Module.h"
#include "base/Preferences.h"
#include "base/RealTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Zorvanta;
using kvtest::IdRecorder;

namespace {

// Records what the engine hands to the storage factory; accepts what the real one does.
class FakeFactory : public ISamplerStorageFactory {
public:
    // The count is constant because the tests keep the factory on the stack; releasing it must not
    // delete it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    bool Init(const char*) override { return true; }
    // The count check keeps a query from inserting an entry through operator[]; an id that was
    // never set reads as 0.
    unsigned int GetParameter(int id) override { return last.count(id) ? last[id] : 0; }
    bool SetParameter(int id, unsigned int value) override
    {
        // The call is recorded before the result is decided, so ids 5, 6 and 12 appear in both
        // containers although they are refused.
        calls.emplace_back(id, value);
        last[id] = value;
        return id != 5 && id != 6 && id != 12;
    }
    ISamplerStorage* QuerySamplerStorage(void*) override { return nullptr; }
    void SetCallback(SamplerStorageCallback) override { }

    // Keeps order and repeats, which the tests compare; the map below holds just the latest value
    // for each id.
    std::vector<std::pair<int, unsigned>> calls;
    std::map<int, unsigned> last;
};

// Engine globals at a given rate with every value applied, the way the sampler leaves
// them after a rate change.
struct GlobalsAt {
    _Globals g;
    // Kind 0 is the acoustic engine and 1 the electric one; they differ in defaults and velocity
    // layers.
    explicit GlobalsAt(int kind, float rate = 44100.0f)
        : g(0, kind)
    {
        g.SetSampleRate(rate);
        g.SetUpOutputBuses();
        g.Par2Smpl();
        g.Stat2Smpl();
        g.Par2Glob();
    }
    // The Lfo rate is static and so outlives the object. Putting it back keeps a 48000 Hz test
    // from changing the increments that later code computes.
    ~GlobalsAt() { Lfo::SetSampleRate(44100); }
};

// The preference domain of a test module in a private config folder.
class EngineSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer from getenv may become invalid once setenv runs, so the text is copied into
        // a string first.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old)
            saved = old;
        // Kept apart from the string because a variable that was set but empty must be restored as
        // empty, not unset.
        hadOld = old != nullptr;
        // Must come before Module::Init, so that the module's profile is set up with the temporary
        // folder in place and not the user's own.
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        Module::Init("KavelinParamsTest", "1");
    }
    void TearDown() override
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    kvtest::TempDir dir;
    std::string saved;
    bool hadOld = false;
};

} // namespace

TEST(EngineGlobals, ValuesMapToWorkingUnits)
{
    GlobalsAt a(1);
    _Globals& g = a.g;
    // Gains are in tenths of a decibel, so the factor is 10^(value / 200): -300 is -30 dB, or
    // 10^-1.5.
    g.SetSmplPar(kRowVolume, -300);
    EXPECT_NEAR(g.mixer.GetEffectSettings(0).outputGain, std::pow(10.0, -1.5), 1e-7);
    g.SetSmplPar(kRowVolume, 100);
    EXPECT_NEAR(g.mixer.GetEffectSettings(0).outputGain, std::pow(10.0, 0.5), 1e-6);

    g.SetSmplState(kRowAtckTime, 1);
    g.SetSmplPar(kRowAtckTime, 1000);
    // 1000 ms at 44100 Hz is 44100 samples. The mask rounds down to a multiple of four, which this
    // number already is.
    EXPECT_EQ(g.Work().attackLength.load(), 44100 & ~3);
    EXPECT_NEAR(g.Work().attackGain.load(), std::pow(10.0, 100.0 / 200.0), 1e-12); // AttcVol 100 (electric)
    g.SetSmplState(kRowAtckTime, 0);
    EXPECT_EQ(g.Work().attackLength.load(), 0);
    EXPECT_EQ(g.Work().attackGain.load(), 1.0);

    g.SetSmplPar(kRowSmplOff, 80);
    // The row is a percentage: 80 percent of an offset of 150 is 120.
    EXPECT_EQ(g.EffectiveOffset(150), 120);

    // Class gain of each mixing row.
    const std::pair<int, int> classes[]
        = {{kRowMxMuted, kClassMuted}, {kRowMxKeyFx, kClassKeyFx}, {kRowMxFxFdbk, kClassFxFeedback},
            {kRowMxFrtNse, kClassFretNoise}, {kRowMxRelNse, kClassRelNoise}, {kRowMxPckBdy, kClassPickBody}};
    for (auto [row, cls] : classes) {
        g.SetSmplPar(row, -60);
        EXPECT_NEAR(g.GetClassGain(cls), std::pow(10.0, -0.3), 1e-12) << row;
    }

    g.SetSmplPar(kRowPtDetune, 10);
    g.SetSmplPar(kRowPtBRange, 12);
    g.SetSmplPar(kRowSpBRange, 3);
    // Ranges are held in 1/128 steps with the detune added: 12 * 128 + 10 = 1546. The scale
    // checked below uses the sum of both ranges, 12 + 3 = 15, without the detune.
    EXPECT_EQ(g.Work().pitchBendRange.load(), 12 * 128 + 10);
    EXPECT_EQ(g.Work().stringBendRange.load(), 3 * 128 + 10);
    EXPECT_EQ(g.Work().bendScale.load(), 15 * 409600.0f);

    g.SetSmplPar(kRowFrcBnce, 1);
    EXPECT_EQ(g.EngineFlags() & _Globals::kFlagForceBounce, _Globals::kFlagForceBounce);
    g.SetSmplPar(kRowFrcBnce, 0);
    EXPECT_EQ(g.EngineFlags(), 0u);

    // This equals 360 * 745654, where 745654 is the whole part of 2^28 / 360; the result is
    // therefore 16 short of 2^28.
    EXPECT_EQ(WahWah::StartPhaseFor(360), 268435440u);
}

TEST(EngineGlobals, DampingAndChorusDelayFollowTheSampleRate)
{
    GlobalsAt a(0, 48000.0f);
    _Globals& g = a.g;
    g.SetSmplState(kRowDampDcy, 1);
    // The decay row is logarithmic, in tenths of a power of ten: 20 means 10^2 = 100 ms, which is
    // 4800 samples at 48000 Hz.
    g.SetSmplPar(kRowDampDcy, 20);
    EXPECT_EQ(g.Work().dampingLength.load(), 4800);
    g.SetSmplPar(kRowDampDcy, 16); // 10^1.6 = 39.8: 39 ms
    EXPECT_EQ(g.Work().dampingLength.load(), (39 * 48) & ~3);
    g.SetSmplState(kRowDampDcy, 0);
    EXPECT_EQ(g.Work().dampingLength.load(), 0);

    g.SetSmplPar(kRowChDelay, 45); // 4.5 ms
    EXPECT_EQ(g.mixer.GetEffectSettings(0).chorusDelay, 216);
}

TEST(EngineGlobals, TempoSynchronisedRatesFollowTheNoteValue)
{
    GlobalsAt a(1);
    _Globals& g = a.g;
    g.SetSmplPar(kRowTempo, 120);
    g.SetSmplState(kRowTremNoteDur, 1);
    g.SetSmplPar(kRowTremNoteDur, 2); // entry 4: one cycle a beat
    EXPECT_EQ(g.mixer.GetEffectSettings(0).tremoloIncrement, Lfo::IncrementFor(2.0));
    // The rate is tempo / 60 * entry / 4. Entry 8 at tempo 120 gives 2 * 2 = 4 cycles a second,
    // and halving the tempo below brings it to 2.
    g.SetSmplPar(kRowTremNoteDur, 4); // entry 8
    EXPECT_EQ(g.mixer.GetEffectSettings(0).tremoloIncrement, Lfo::IncrementFor(4.0));
    g.SetSmplPar(kRowTempo, 60);
    EXPECT_EQ(g.mixer.GetEffectSettings(0).tremoloIncrement, Lfo::IncrementFor(2.0));
    g.SetSmplPar(kRowTremFreq, 70); // ignored while synchronised
    EXPECT_EQ(g.mixer.GetEffectSettings(0).tremoloIncrement, Lfo::IncrementFor(2.0));
    // The frequency set while synchronised was stored all the same. Leaving synchronisation brings
    // it into effect: 70 tenths, or 7 Hz.
    g.SetSmplState(kRowTremNoteDur, 0);
    EXPECT_EQ(g.mixer.GetEffectSettings(0).tremoloIncrement, Lfo::IncrementFor(7.0));

    g.SetSmplState(kRowModNoteDur, 1);
    g.SetSmplPar(kRowModNoteDur, 8); // entry 32 at tempo 60
    EXPECT_FLOAT_EQ(g.Work().modulationRate.load(), 8.0f);
    g.SetSmplState(kRowModNoteDur, 0);
    EXPECT_FLOAT_EQ(g.Work().modulationRate.load(), 5.0f); // "ModFreq" 50
}

TEST(EngineGlobals, EffectSettingsReachEveryOutputBus)
{
    // With several output pairs, a bus left at its initial gain of 0 is silent.
    GlobalsAt a(0);
    _Globals& g = a.g;
    g.SetSmplPar(kRowVolume, -60);
    g.SetSmplState(kRowChLevel, 1);
    g.SetSmplPar(kRowChLevel, 50);
    g.SetSmplPar(kRowChDepth2, 15);
    for (int bus = 0; bus < config::kMaxBuses; ++bus) {
        const EffectSettings s = g.mixer.GetEffectSettings(bus);
        EXPECT_NEAR(s.outputGain, std::pow(10.0, -0.3), 1e-6) << bus;
        // Both chorus results fit value * 128 / 100 in whole numbers: 50 gives 64, and 15 gives
        // 19, which the depth then shifts right by two to 4.
        EXPECT_EQ(s.chorusLevel, 64) << bus;
        EXPECT_FALSE(s.chorusOff) << bus;
        EXPECT_EQ(s.chorusDepth2, 19 >> 2) << bus;
        EXPECT_TRUE(s.tremoloOff) << bus; // "TremDpth" is off by default
    }
}

TEST(EngineGlobals, LayeredVelocityByKind)
{
    struct Case {
        int kind, velocity, layer;
    };
    // The cases sit on the layer borders. Electric has three layers, starting at 1, 110 and 120;
    // acoustic has two, and its upper one starts at 111.
    const Case cases[] = {{1, 109, 1}, {1, 110, 110}, {1, 119, 110}, {1, 120, 127}, {0, 110, 1},
        {0, 111, 127}, {0, 127, 127}, {0, 1, 1}};
    GlobalsAt acoustic(0), electric(1);
    for (const Case& c : cases) {
        const _Globals& g = c.kind ? electric.g : acoustic.g;
        EXPECT_EQ(g.GetLayeredVelocity(c.velocity), c.layer) << c.kind << "/" << c.velocity;
    }
}

TEST(EngineGlobals, NoiseAndGroupSwitchesStopNewNotesButKeepTheGains)
{
    GlobalsAt a(1);
    _Globals& g = a.g;
    g.SetSmplPar(kRowMxFrtNse, -20);
    g.SetSmplState(kRowMxFrtNse, 0);
    for (int ch = 0; ch < _Globals::kChannels; ++ch)
        EXPECT_EQ(g.ChannelFlags(ch), ch >= 60 ? kChannelNoiseOff : 0u) << ch;
    EXPECT_NEAR(g.GetClassGain(kClassFretNoise), std::pow(10.0, -0.1), 1e-12);
    g.SetSmplState(kRowMxFrtNse, 1);
    EXPECT_EQ(g.ChannelFlags(61), 0u);

    g.SetSmplState(kRowMxPckBdy, 0);
    g.globPars.SetOn(kGlobGrp2Gain, false);
    // SetOn on globPars just stores the state, so it has to be applied explicitly, whereas
    // SetSmplState above applies its row by itself.
    g.Stat2Glob();
    EXPECT_EQ(g.ChannelFlags(37), kChannelPickBodyOff);
    EXPECT_EQ(g.ChannelFlags(41), 0u);
    EXPECT_EQ(g.ChannelFlags(2), kChannelGroupOff);
    // Channel 3 belongs to both switched-off sets, so the flags combine. In the channels checked
    // here, the group follows bit 1 of the channel number: 2, 3 and 62 are in group 2, while 4, 37
    // and 41 are in group 1.
    EXPECT_EQ(g.ChannelFlags(3), kChannelPickBodyOff | kChannelGroupOff);
    EXPECT_EQ(g.ChannelFlags(4), 0u);
    EXPECT_EQ(g.ChannelFlags(62), kChannelGroupOff);
}

TEST(EngineGlobals, ChannelClassListsFollowTheChannelRanges)
{
    struct Case {
        int channel;
        std::vector<int> classes;
    };
    const Case cases[] = {{0, {kClassGroup1}}, {3, {kClassGroup2, kClassPickBody}},
        {9, {kClassGroup1, kClassPickBody, kClassMuted}},
        {29, {kClassGroup1, kClassPickBody, kClassKeyFx, kClassFxBridge}},
        {38, {kClassGroup2, kClassKeyFx, kClassFxHarmonic}},
        {39, {kClassGroup2, kClassKeyFx, kClassFxHarmonic}}, {50, {kClassGroup2, kClassKeyFx, kClassFxPunch}},
        {63, {kClassGroup2, kClassFretNoise}}, {21, {kClassGroup1, kClassPickBody}}};
    for (const Case& c : cases) {
        // Room for four classes, which channel 29 fills completely. The returned count says how
        // many entries are valid.
        int out[4] = {};
        const int n = _Globals::ChannelClasses(c.channel, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.classes) << c.channel;
    }
}

TEST(EngineGlobals, GlobalValuesMapToWorkingUnits)
{
    GlobalsAt a(0, 48000.0f);
    _Globals& g = a.g;
    g.globPars.SetPar(kGlobDelay, 10);
    g.globPars.SetPar(kGlobGlsLowGn, -120);
    g.globPars.SetPar(kGlobVolumeD, -50);
    g.globPars.SetPar(kGlobGrp1Gain, 100);
    // Applies the four stored values in one pass; until then the working values still reflect the
    // earlier ones.
    g.Par2Glob();
    EXPECT_EQ(g.Work().globalDelay.load(), 480);
    EXPECT_NEAR(g.Work().glissandoLowGain.load(), std::pow(10.0, -0.6), 1e-12);
    EXPECT_NEAR(g.Work().volumeOffset.load(), -50.0 / 127.0, 1e-12);
    EXPECT_NEAR(g.GetClassGain(kClassGroup1), std::pow(10.0, 0.5), 1e-12);

    // The attack gain needs "AtckTime" on and both values non-zero.
    g.SetSmplPar(kRowAtckTime, 500);
    g.Par2Glob(kGlobAttcVol, 120);
    EXPECT_EQ(g.Work().attackGain.load(), 1.0); // acoustic: "AtckTime" off
    g.SetSmplState(kRowAtckTime, 1);
    g.Par2Glob(kGlobAttcVol, 120);
    // The attack volume is scaled by the attack time in seconds: 120 * 500 / 1000 = 60, hence
    // 10^(60 / 200). The electric case in the first test has 100 at 1000 ms, so the full 100
    // counts.
    EXPECT_NEAR(g.Work().attackGain.load(), std::pow(10.0, 60.0 / 200.0), 1e-12);
    g.Par2Glob(kGlobAttcVol, 0);
    EXPECT_EQ(g.Work().attackGain.load(), 1.0);
}

TEST(EngineGlobals, ControllerRowsSetOnTheAudioThreadNotifyLater)
{
    GlobalsAt a(1);
    _Globals& g = a.g;
    Ref<IdRecorder> rec(new IdRecorder);
    g.parChanged.Add(rec);
    {
        AudioThreadScope audio;
        g.SetSmplState(kRowAtckTime, 1);
        // Controller position 64 mapped onto 300 to 2000 ms: 64 * 1700 / 127 is 856 in whole
        // numbers, giving 1156.
        g.SetSmplPar(kRowAtckTime, 300 + 64 * 1700 / 127);
        g.SetSmplPar(kRowDampDcy, 16 + 24 * 127 / 127);
        g.SetSmplPar(kRowWahMode, 95 / 32);
        g.SetSmplState(kRowWahMode, 1);
    }
    EXPECT_TRUE(rec->ids.empty());
    EXPECT_EQ(g.smplPars.GetPar(kRowAtckTime), 1156);
    EXPECT_EQ(g.Work().attackLength.load(), g.Samples(1156));
    EXPECT_EQ(g.buses[0].wah.GetMode(), 2);
    EXPECT_TRUE(g.buses[0].wah.IsOn());
    // Five calls touched three rows, and each row is announced once. The working values were
    // already in place before this delivery; just the listeners had to wait.
    EXPECT_EQ(g.parChanged.DeliverPending(), 3);
    EXPECT_EQ(rec->ids, (std::vector<int> {14, 45, 59}));
    g.parChanged.Remove(rec);
}

TEST_F(EngineSettings, SettingARowWritesItsKeyUnderTheDomainAndReachesTheFactory)
{
    // Declared before the globals so that it is destroyed after them, since they hold a plain
    // pointer to it.
    FakeFactory factory;
    _Globals g(0, 1);
    g.SetStorageFactory(&factory);
    g.SetSmplPar(kRowDsMemLim, 60);
    // An exact match also shows that attaching the factory sends nothing by itself.
    EXPECT_EQ(factory.calls, (std::vector<std::pair<int, unsigned>> {{0, 60}}));
    Preferences prefs(Module::GetProfileRoot());
    EXPECT_EQ(prefs.GetProfileInt("MemoryLimit", Preferences::kCurrentUser, -1), 60);
    // The default of -1 shows that the key is absent here: it is stored directly under the domain,
    // not in a subsection.
    EXPECT_EQ(prefs.GetProfileInt("SamplerEngine/MemoryLimit", Preferences::kCurrentUser, -1), -1);

    // The row allows 8 readers; the cache runs 4 at most.
    g.SetSmplPar(kRowDsRdrs, 8);
    EXPECT_EQ(factory.last[10], 4u);
    // The limit of 4 applies just to what the factory receives; the preference keeps the 8 that
    // was asked for.
    EXPECT_EQ(prefs.GetProfileInt("PrefetchWorkers", Preferences::kCurrentUser, -1), 8);
    g.SetSmplPar(kRowPreftch, 3); // no factory parameter
    EXPECT_EQ(factory.calls.size(), 2u);
    EXPECT_EQ(prefs.GetProfileInt("PrefetchDepth", Preferences::kCurrentUser, -1), 3);
}

TEST_F(EngineSettings, ABuiltSamplerReadsTheStoredSettingsClampedAndHandsThemOn)
{
    Module::WriteProfileInt("", "MemoryLimit", 500);
    Module::WriteProfileInt("", "TimeToLive", 30);
    Module::WriteProfileInt("", "WahAtten", -60);
    FakeFactory factory;
    _Globals g(0, 0);
    g.SetStorageFactory(&factory);
    // The stored values must be written and the factory attached before this call, which reads the
    // first and passes them to the second.
    g.LoadEngineSettings();
    EXPECT_EQ(g.smplPars.GetPar(kRowDsMemLim), 120);
    EXPECT_EQ(g.smplPars.GetPar(kRowDsBlkLT), 30);
    EXPECT_EQ(g.smplPars.GetPar(kRowTstNoise), 0); // acoustic default
    // The order is part of the check. The factory refuses 12, yet 6 and 5 still follow, so a
    // refusal does not stop the hand-over.
    const std::vector<std::pair<int, unsigned>> expected
        = {{7, 0}, {10, 4}, {9, 30}, {0, 120}, {12, 0}, {6, 0}, {5, 3}};
    EXPECT_EQ(factory.calls, expected);
    float frames[8] = {};
    // Runs one block of four interleaved stereo frames before the filter's gain is read; the
    // stored -60 must appear there as 10^-0.3.
    g.buses[0].wah.mmx_flow(frames, 4);
    EXPECT_NEAR(g.buses[0].wah.Filter().outputGain, std::pow(10.0, -0.3), 1e-6);
}

TEST(EngineGlobalsThreads, AudioAndControlThreadsApplyParametersSideBySide)
{
    GlobalsAt a(1);
    _Globals& g = a.g;
    g.SetSmplPar(kRowWahQual, 100);
    g.SetSmplPar(kRowEqHigh, 60);
    std::atomic<bool> done {false};
    std::atomic<int> bad {0};

    std::thread audio([&] {
        AudioThreadScope scope;
        std::vector<float> bus(2 * 256);
        for (int block = 0; block < 2000; ++block) {
            // Refilled for each block with a square wave of 32 frames, so the filters always get a
            // fresh, bounded input and a bad sample cannot carry over through the buffer.
            for (int i = 0; i < 256; ++i)
                bus[2 * i] = bus[2 * i + 1] = (i % 32 < 16) ? 0.25f : -0.25f;
            // The two threads set different rows, but these meet in the same wah, band and
            // working-value objects. Toggling the state moves the attack gain between 1 and its
            // computed value, so it must stay above zero.
            g.SetSmplState(kRowAtckTime, block & 1);
            g.SetSmplPar(kRowAtckTime, 300 + block % 1700);
            g.SetSmplPar(kRowDampDcy, 16 + block % 24);
            g.SetSmplState(kRowWahMode, 1);
            g.SetSmplPar(kRowWahMode, block % 4);
            g.buses[0].lowBand.Flown(bus.data(), 256);
            g.buses[0].highBand.Flown(bus.data(), 256);
            g.buses[0].wah.mmx_flow(bus.data(), 256);
            for (float s : bus)
                bad += !std::isfinite(s);
            bad += g.Work().attackGain.load() <= 0.0;
        }
        done = true;
    });
    // The control thread meanwhile re-applies coefficient sets and effect settings and
    // delivers what the audio thread posted.
    Ref<IdRecorder> rec(new IdRecorder);
    int round = 0;
    while (!done) {
        g.SetSmplPar(kRowEqHigh, (round % 200) - 100);
        g.SetSmplPar(kRowEqLow, 100 - (round % 200));
        g.SetSmplPar(kRowWahQual, 10 + round % 110);
        g.SetSmplPar(kRowWahCCOf, 70 + round % 50);
        g.SetSmplPar(kRowVolume, -(round % 300));
        g.SetSmplPar(kRowTremFreq, 2 + round % 100);
        // The listener is attached for eight rounds and detached for the next eight, so deliveries
        // happen both with and without one while the audio thread keeps posting.
        if (round % 16 == 0)
            g.parChanged.Add(rec);
        g.parChanged.DeliverPending();
        if (round % 16 == 8)
            g.parChanged.Remove(rec);
        ++round;
    }
    audio.join();
    g.parChanged.DeliverPending();
    // Failures are counted in an atomic and checked here, after the join, so no assertion runs on
    // the audio thread.
    EXPECT_EQ(bad.load(), 0);
}

TEST(EngineGlobalsThreads, AValueAndAStateSetOnTwoThreadsAreBothKept)
{
    // A controller switches the state on the audio thread while the editor keeps setting
    // the value: the value writes must not undo the state writes, nor the other way.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SamplerPars pars;
        std::atomic<bool> go {false}, audioDone {false};
        std::thread audio([&] {
            AudioThreadScope scope;
            // Holds the thread back until the main thread is about to start writing, so that the
            // two loops overlap.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 20000; ++i)
                pars.SetOn(kRowAtckTime, (i & 1) != 0);
            // Fixes the expected final state. If a value write put back an older state it had
            // read, this could end up as on.
            pars.SetOn(kRowAtckTime, false);
            audioDone = true;
        });
        go = true;
        int last = 0;
        // Writing goes on until the audio thread has finished, so its last state write also meets
        // competing value writes. The lower bound of 100 guarantees some writes even if that
        // thread ends first.
        for (int i = 0; !audioDone || i < 100; ++i)
            pars.SetPar(kRowAtckTime, last = 300 + i % 1000);
        audio.join();
        EXPECT_FALSE(pars.GetState(kRowAtckTime)) << attempt;
        EXPECT_EQ(pars.GetPar(kRowAtckTime), last) << attempt;
    }
}
