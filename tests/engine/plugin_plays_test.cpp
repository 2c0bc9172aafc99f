// The instrument as a host plays it: the engine library loaded with dlopen, the plug-in
// created through its export over a bank of a 220 Hz tone on key 60 (one per sample
// rate), host MIDI sent with ProcessEvent and every processing call rendering. A chord
// held in the chord zone (C E G) and a stroke key strum the open C chord, whose five
// pitches must sound through the sampler and end after the keys are let go.
#include "EngineLibraryKit.h"
#include "NameList.h"

#include "base/Delegate.h"
#include "plugin/IQel.h"
#include "plugin/PluginCreate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using kvtest::EngineLibrary;
using kvtest::NameList;

namespace {

enum class Call { kReplacing, kAdding, kDouble };

// The tone at the host's rate, in a bank named for that rate.
void WriteBank(const std::string& folder, uint32_t rate)
{
    kvtest::FixBankFile bank = kvtest::BankWithWave(kvtest::Wave16(2 * rate, [rate](uint32_t i) {
        return 0.5 * std::sin(2 * std::numbers::pi * 220.0 * i / rate);
    }));
    bank.rate = rate;
    bank.samples[0].rate = rate;
    bank.identity[2] = rate;
    char name[32];
    std::snprintf(name, sizeof name, "Kavel4_%05X.zvn", rate);
    kvtest::WriteFileBytes(folder + name, kvtest::WriteBank(bank));
}

// The amplitude of the frequency hz in v[from, to), through a Hann window.
double Amplitude(const std::vector<float>& v, size_t from, size_t to, double hz, double rate)
{
    double re = 0, im = 0, weight = 0;
    const size_t n = to - from;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double phase = 2 * std::numbers::pi * hz * i / rate;
        re += w * v[from + i] * std::cos(phase);
        im += w * v[from + i] * std::sin(phase);
        weight += w;
    }
    return 2 * std::sqrt(re * re + im * im) / weight;
}

// The names a preset list hands out.
double KeyHz(int key)
{
    return 220.0 * std::pow(2.0, (key - 60) / 12.0);
}

class HostedPlugin {
public:
    // In its own fresh home, or in `home` when given (to start again where another ran).
    HostedPlugin(int layout, float rate, int block, kvtest::XdgFolders* home = nullptr)
        : ownHome(home ? nullptr : std::make_unique<kvtest::XdgFolders>())
        , xdg(home ? *home : *ownHome)
        , rate(rate)
        , block(block)
    {
        folder = xdg.dir.file("banks") + "/";
        std::filesystem::create_directories(folder);
        WriteBank(folder, static_cast<uint32_t>(rate));
        auto create = reinterpret_cast<SoftSynthCreatePluginWithPathFn>(
            EngineLibrary::Get().Symbol("SoftSynthCreatePluginWithPath"));
        if (!create)
            return;
        record.productName = "Kavelin";
        record.samplerCount = 32;
        record.outputLayout = static_cast<int16_t>(layout);
        if (create(&record, folder.c_str()) != 0 || !record.plugin)
            return;
        synth = record.plugin;
        channels = layout == 0 ? 2 : 4;
        synth->SetSampleRate(rate);
        synth->SetBlockSize(block);
        synth->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        synth->Resume();
        sampler = static_cast<IZorvantaSamplerEngine*>(record.queryInterface->get_interface("Sampler1"));
        qel = static_cast<IQel*>(record.queryInterface->get_interface("IQel"));
    }
    ~HostedPlugin()
    {
        if (synth) {
            synth->Suspend();
            synth->Destroy();
        }
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    void Send(int status, int key, int velocity, int frame = 0)
    {
        const char m[4] = {static_cast<char>(status), static_cast<char>(key), static_cast<char>(velocity), 0};
        synth->ProcessEvent(m, frame);
    }
    // Renders frames in host calls of `size` frames through the chosen processing call;
    // channel 0 of the whole run.
    std::vector<float> Render(int frames, int size, Call call)
    {
        std::vector<float> out;
        std::vector<std::vector<float>> f(channels, std::vector<float>(static_cast<size_t>(size)));
        std::vector<std::vector<double>> d(channels, std::vector<double>(static_cast<size_t>(size)));
        std::vector<float*> fp;
        std::vector<double*> dp;
        for (int c = 0; c < channels; ++c) {
            fp.push_back(f[c].data());
            dp.push_back(d[c].data());
        }
        for (int done = 0; done < frames; done += size) {
            for (int c = 0; c < channels; ++c) {
                std::fill(f[c].begin(), f[c].end(), 0.0f);
                std::fill(d[c].begin(), d[c].end(), 0.0);
            }
            switch (call) {
            case Call::kReplacing:
                synth->ProcessReplacing(fp.data(), size);
                break;
            case Call::kAdding:
                synth->Process(fp.data(), size);
                break;
            case Call::kDouble:
                synth->Process64BitReplacing(dp.data(), size);
                break;
            }
            for (int i = 0; i < size; ++i)
                out.push_back(call == Call::kDouble ? static_cast<float>(d[0][i]) : f[0][i]);
        }
        return out;
    }

    std::unique_ptr<kvtest::XdgFolders> ownHome;
    kvtest::XdgFolders& xdg;
    std::string folder;
    SoftSynthCreateStruct record;
    IZorvantaSoftSynth* synth = nullptr;
    IZorvantaSamplerEngine* sampler = nullptr;
    IQel* qel = nullptr;
    float rate;
    int block;
    int channels = 2;
};

} // namespace

TEST(PluginPlays, HeldChordKeysAndAStrokeKeyStrumTheVoicedPitchesThroughTheSamplerAndTheyEndWhenLetGo)
{
    struct Case {
        int layout;
        float rate;
        int block;
        int call; // frames a host call asks for: longer than the block in some rows
        Call kind;
    };
    const Case cases[] = {
        {0, 44100.0f, 512, 512, Call::kReplacing},
        {0, 48000.0f, 64, 64, Call::kAdding},
        {0, 96000.0f, 2048, 2048, Call::kDouble},
        {0, 44100.0f, 128, 300, Call::kAdding},
        {4, 44100.0f, 256, 1000, Call::kReplacing},
        {4, 48000.0f, 1024, 1024, Call::kDouble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " at " << c.rate << " blocks of " << c.block
                                        << " calls of " << c.call << " kind " << static_cast<int>(c.kind));
        HostedPlugin host(c.layout, c.rate, c.block);
        ASSERT_NE(host.synth, nullptr);
        ASSERT_NE(host.qel, nullptr);
        if (c.kind == Call::kDouble) {
            host.synth->Suspend(); // the precision is set while suspended
            ASSERT_TRUE(host.synth->SetProcessPrecision(ZVSS_PCSN_64));
            host.synth->Resume();
        }
        ASSERT_TRUE(kvtest::WaitUntilPlayable(*host.sampler, [&] { host.Render(c.call, c.call, c.kind); }));
        // Chord keys as a keyboard player means them; the engine takes the new chord mode
        // at a timer step (every 2 ms), which drops any chord keys held before it.
        const int second = static_cast<int>(c.rate);
        host.qel->SetKnobValue(99, 2);
        host.Render(second / 20, c.call, c.kind);

        for (int key : {60, 64, 67})
            host.Send(0x90, key, 90);
        const std::vector<float> held = host.Render(second / 10, c.call, c.kind);
        EXPECT_LT(kvtest::Peak(held), 1e-3) << "the chord keys alone play nothing";

        host.Send(0x90, 80, 100, 10);
        const std::vector<float> strum = host.Render(second / 2, c.call, c.kind);
        const size_t from = static_cast<size_t>(second / 10);
        const size_t to = static_cast<size_t>(second * 4 / 10);
        double weakest = 1.0;
        for (int key : {48, 52, 55, 60, 64}) {
            const double a = Amplitude(strum, from, to, KeyHz(key), c.rate);
            EXPECT_GT(a, 0.01) << key;
            weakest = std::min(weakest, a);
        }
        for (int key : {50, 57, 62}) { // D, A and D: none of the chord's
            EXPECT_LT(Amplitude(strum, from, to, KeyHz(key), c.rate), weakest / 3) << key;
        }

        host.Send(0x80, 80, 0);
        for (int key : {60, 64, 67})
            host.Send(0x80, key, 0);
        const std::vector<float> after = host.Render(2 * second, c.call, c.kind);
        EXPECT_LT(kvtest::Peak(after, after.size() - static_cast<size_t>(second / 4)), 1e-4);
        EXPECT_EQ(host.sampler->GetISampler()->GetPar(ISampler::kStatusVoices), 0);
    }
}

// A newcomer's first launch: no folder of the user's holds a defaults file, so the
// engine bundle's own must make held keys a chord that a stroke key strums.
TEST(PluginPlays, WithNoFilesOfTheUsersTheShippedDefaultsMakeAHeldChordAndAStrokeKeyPlayIt)
{
    const float rate = 44100.0f;
    HostedPlugin host(0, rate, 512);
    ASSERT_NE(host.synth, nullptr);
    ASSERT_NE(host.qel, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.xdg.dir.path()))
        EXPECT_NE(entry.path().filename(), "Defaults.qbk") << entry.path();
    EXPECT_EQ(host.qel->KnobValue(99), 4) << "keyboard chords, the easy way";
    ASSERT_TRUE(kvtest::WaitUntilPlayable(*host.sampler, [&] { host.Render(512, 512, Call::kReplacing); }));

    const int second = static_cast<int>(rate);
    for (int key : {60, 64, 67})
        host.Send(0x90, key, 90);
    host.Render(second / 10, 512, Call::kReplacing);
    host.Send(0x90, 80, 100, 10);
    const std::vector<float> strum = host.Render(second / 2, 512, Call::kReplacing);
    const size_t from = static_cast<size_t>(second / 10);
    const size_t to = static_cast<size_t>(second * 4 / 10);
    double weakest = 1.0;
    for (int key : {48, 52, 55, 60, 67}) { // the easy mode's C major: C E G C G
        const double a = Amplitude(strum, from, to, KeyHz(key), rate);
        EXPECT_GT(a, 0.01) << key;
        weakest = std::min(weakest, a);
    }
    for (int key : {50, 57, 62})
        EXPECT_LT(Amplitude(strum, from, to, KeyHz(key), rate), weakest / 3) << key;
}

// The user's save-as-default is read instead of the shipped file, as the defaults too,
// and the shipped file is back once the user's is gone.
TEST(PluginPlays, TheUsersSavedDefaultsWinOverTheShippedOnesUntilTheUsersFileIsRemoved)
{
    kvtest::XdgFolders home;
    const std::filesystem::path saved = home.userData() + "/Zorvanta/Kavelin/4/Defaults.qbk";
    {
        HostedPlugin host(0, 44100.0f, 512, &home);
        ASSERT_NE(host.qel, nullptr);
        host.qel->SetKnobValue(99, 2);
        ASSERT_TRUE(host.qel->SaveGuitarDefault());
    }
    ASSERT_TRUE(std::filesystem::exists(saved));
    {
        HostedPlugin host(0, 44100.0f, 512, &home);
        ASSERT_NE(host.qel, nullptr);
        EXPECT_EQ(host.qel->KnobValue(99), 2) << "the user's chord mode";
        host.qel->SetKnobValue(99, 0);
        host.qel->ResetPars();
        EXPECT_EQ(host.qel->KnobValue(99), 2) << "and the user's default";
    }
    std::filesystem::remove(saved);
    HostedPlugin host(0, 44100.0f, 512, &home);
    ASSERT_NE(host.qel, nullptr);
    EXPECT_EQ(host.qel->KnobValue(99), 4) << "the shipped chord mode again";
}

// A newcomer's preset lists hold the shipped presets, and choosing one by its name sets
// the knobs its name speaks of.
TEST(PluginPlays, AFreshHomesPresetListsHoldTheShippedPresetsAndChoosingOneSetsItsKnobs)
{
    HostedPlugin host(0, 44100.0f, 512);
    ASSERT_NE(host.qel, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.xdg.dir.path()))
        EXPECT_NE(entry.path().filename(), "Presets.qbp") << entry.path();
    for (int kind : {IQel::kPresetCtrl, IQel::kPresetHuman}) {
        Zorvanta::Ref<NameList> list(new NameList);
        host.qel->EnumPresets(kind, *list);
        EXPECT_GE(list->names.size(), 2u) << "kind " << kind;
    }

    struct Case {
        long presetKnob; // the list's preset-name knob
        const char* name;
        long knob;
        long value;
    };
    const Case cases[] = {
        {75, "61 Keys (C2-C7)", 76, 36}, // the keyboard's lowest key
        {75, "61 Keys (C2-C7)", 77, 96}, // and its highest
        {75, "88 Keys (A0-C8)", 76, 21},
        {75, "49 Keys (C2-C6)", 79, 2}, // the strum direction stays "Right": up strokes
        {75, "76 Keys (E1-G7)", 79, 2},
        {75, "61 Keys (C2-C7)", 79, 2},
        {75, "88 Keys (A0-C8)", 79, 2},
        {1253, "No Humanising", 1258, 0}, // the stroke velocity humaniser off
        {1253, "Natural Player", 1258, 1}, // and on again, as shipped
        {84, "Slow Chart Strum", 85, 260}, // the chart's strum time
        {915, "Solo Articulations", 1089, 1}, // the top range's lowest key switch: Mute
        {915, "Solo Articulations", 1090, 1}, // and on
        {915, "Slides And Bends", 1089, 17}, // SlideUp
        {1253, "Loose Player", 1267, 1}, // random string mutes on
        {1253, "Subtle Player", 1267, 0}, // off again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.qel->SetKnobValue(c.presetKnob, reinterpret_cast<long>(c.name));
        const char* chosen = reinterpret_cast<const char*>(host.qel->KnobValue(c.presetKnob));
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen, c.name);
        EXPECT_EQ(host.qel->KnobValue(c.knob), c.value) << c.knob;
    }
}

// The shipped key switches sit at the top of the range and act in the solo play mode: the
// lowest of them switches its slot on while it is held.
TEST(PluginPlays, InTheSoloModeAShippedKeySwitchAtTheTopOfTheRangeSwitchesItsSlotWhileHeld)
{
    HostedPlugin host(0, 44100.0f, 512);
    ASSERT_NE(host.qel, nullptr);
    ASSERT_TRUE(kvtest::WaitUntilPlayable(*host.sampler, [&] { host.Render(512, 512, Call::kReplacing); }));
    host.qel->SetKnobValue(364, 1); // the solo play mode
    host.qel->SetKnobValue(915, reinterpret_cast<long>("Solo Articulations"));
    host.Render(4096, 512, Call::kReplacing);
    const long shown = 920 + 9 * 19; // the slot's state as the editor shows it
    EXPECT_EQ(host.qel->KnobValue(shown), -1);
    const int key = 108 - 9; // the default range's highest key, less nine
    host.Send(0x90, key, 100);
    host.Render(4096, 512, Call::kReplacing);
    EXPECT_EQ(host.qel->KnobValue(shown), 1);
    host.Send(0x80, key, 0);
    host.Render(4096, 512, Call::kReplacing);
    EXPECT_EQ(host.qel->KnobValue(shown), -1);
}
