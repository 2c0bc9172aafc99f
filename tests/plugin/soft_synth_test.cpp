/*
 * Exercises QelSoftSynth over scripted fake samplers, so that values reaching a sampler can be
 * read back exactly and a refusal can be staged. A rig builds the object for one layout and
 * instrument list; the tests then drive it through its host calls, its instrument list or its
 * two-sampler proxy and compare the fakes' fields. The fake factories keep their script and call
 * log in static state shared by the tests, so a test that scripts them itself resets them before
 * use and again afterwards. Where samplers or effects are counted, the object must be destroyed
 * before the count is read.
 */
#include "SoftSynthKit.h"

#include "plugin/PluginCreate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include <sys/wait.h>

using kvtest::FakeFactories;
using kvtest::FakeSampler;
using kvtest::SynthRig;
using Zorvanta::QelSoftSynth;

namespace {

// Reads an instrument's name through the public list.
std::string Name(IGuitar& guitar, int index)
{
    // The record starts zeroed, so an index for which GetInstrumentInfo writes nothing gives an
    // empty name instead of leftover bytes. The checks on bad indices rely on this.
    SInstrumentInfo info {};
    guitar.GetInstrumentInfo(index, info);
    return info.name;
}

} // namespace

TEST(QelSoftSynthConstruction, TheLayoutSetsOutputsChannelsAndSamplers)
{
    struct Case {
        int layout, outputs, channelsPerOutput, samplers;
    };
    // In these rows adding 16 to a layout doubles the channels per output and leaves the outputs
    // alone: 4 gives 4 x 1 = 4 channels, 20 gives 4 x 2 = 8. The second sampler comes with four
    // outputs, not with the channel count, so 18 still has one.
    for (Case c : {Case {0, 1, 2, 1}, {2, 2, 1, 1}, {4, 4, 1, 2}, {20, 4, 2, 2}, {18, 2, 2, 1}}) {
        SCOPED_TRACE(c.layout);
        SynthRig rig(c.layout);
        ASSERT_EQ(rig.status, 0);
        EXPECT_EQ(rig.synth->NumOutputs(), c.outputs);
        EXPECT_EQ(rig.synth->ChannelsPerOutput(), c.channelsPerOutput);
        EXPECT_EQ(rig.synth->NumChannels(), c.outputs * c.channelsPerOutput);
        EXPECT_EQ(rig.synth->SamplerCount(), c.samplers);
        EXPECT_EQ(rig.synth->get_interface("Sampler2") != nullptr, c.samplers == 2);
        if (c.samplers == 2) {
            // The second sampler is tied to the first as its master.
            EXPECT_EQ(rig.Sampler(1).master, &rig.Sampler(0));
        }
        // The factories get the flag, twice the count and mode 1.
        ASSERT_FALSE(FakeFactories::Calls().empty());
        EXPECT_EQ(FakeFactories::Calls()[0].factory, "withParams");
        EXPECT_EQ(FakeFactories::Calls()[0].count, 128);
        EXPECT_EQ(FakeFactories::Calls()[0].mode, 1);
    }
    // Each rig ended with its loop pass, so a sampler still counted here would have outlived its
    // object.
    EXPECT_EQ(FakeSampler::Live(), 0);
}

TEST(QelSoftSynthConstruction, FailingSamplerFactoriesGiveAStatusAndNullFacesAndLeaveNothingBehind)
{
    kvtest::PluginFolders folders;
    kvtest::TestApp app;
    // Reports success without starting a process. The objects only borrow this launcher by
    // pointer, so it is declared ahead of the loop and outlives them all.
    plugin::WorkerLauncher worker([](const std::string&, const std::vector<std::string>&) { return true; });
    struct Case {
        const char* what;
        int layout;
        // One entry is used up per factory call, in call order. In the last case the first true
        // makes sampler A, then the search for B begins again at "withParams" and fails twice; A
        // must then be released as well.
        std::vector<bool> script; // what each factory call gives: a sampler or nothing
        const char* folder;
        int32_t status;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no factory gives a sampler", 0, {false, false}, nullptr, QelSoftSynth::kConstructFailed,
            {"withParams", "plain"}},
        {"the path factory is tried with a folder", 0, {false, false, false}, "/nowhere",
            QelSoftSynth::kConstructFailed, {"withParams", "withPath", "plain"}},
        {"the last factory may give it", 0, {false, true}, nullptr, 0, {"withParams", "plain"}},
        {"four outputs need the second sampler too", 4, {true, false, false}, nullptr,
            QelSoftSynth::kConstructFailed, {"withParams", "withParams", "plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFactories::Reset();
        for (bool gives : c.script)
            FakeFactories::Script().push_back(
                gives ? std::optional<std::vector<std::string>>({"Electric Test::Clean"}) : std::nullopt);
        // Built anew for each case because CreatePlugin takes the parts by move.
        plugin::SoftSynthParts parts;
        parts.samplers = FakeFactories::Factories();
        parts.worker = &worker;
        SoftSynthCreateStruct record;
        record.outputLayout = static_cast<int16_t>(c.layout);
        record.samplerCount = 8;
        const int32_t status = plugin::CreatePlugin(&record, c.folder, "SoftSynthCreatePlugin", true, std::move(parts));
        EXPECT_EQ(status, c.status);
        std::vector<std::string> calls;
        for (const auto& call : FakeFactories::Calls())
            calls.push_back(call.factory);
        // The order of the calls matters as much as the result: "withPath" appears only in the
        // case that passes a folder, between the other two.
        EXPECT_EQ(calls, c.calls);
        if (status == 0) {
            ASSERT_NE(record.plugin, nullptr);
            auto* object = static_cast<QelSoftSynth*>(record.plugin);
            // The expected faces come from casts to each base, since with several bases a base's
            // address can differ from that of the object itself.
            EXPECT_EQ(record.connection, static_cast<IZorvantaPlugin*>(object));
            EXPECT_EQ(record.queryInterface, static_cast<IZorvantaHost*>(object));
            // The caller owns a successfully created object, and it has to go before the live
            // counts below are read.
            record.plugin->Destroy();
        } else {
            EXPECT_EQ(record.plugin, nullptr);
            EXPECT_EQ(record.connection, nullptr);
            EXPECT_EQ(record.queryInterface, nullptr);
        }
        EXPECT_EQ(FakeSampler::Live(), 0);
        EXPECT_EQ(QelEffect::LiveCount(), 0);
    }
    FakeFactories::Reset();
    // With no record to fill in, the answer is kNoObject, a status of its own apart from
    // kConstructFailed.
    SoftSynthCreateStruct* none = nullptr;
    EXPECT_EQ(plugin::CreatePlugin(none, nullptr, "SoftSynthCreatePlugin", true, {}), plugin::kNoObject);
}

TEST(QelSoftSynthProduct, TheProductStringsAnswer)
{
    SynthRig rig;
    QelSoftSynth& s = *rig.synth;
    EXPECT_STREQ(s.ProductName(), "Kavelin");
    EXPECT_EQ(s.ProductVersion(), 4000);
    EXPECT_EQ(s.ProductID(), 0x5A764B6Eu);
    EXPECT_STREQ(s.OutputName(), "KV");
    EXPECT_STREQ(s.CompanyName(), "Zorvanta");
    EXPECT_GE(s.MaxDataSize(), QelSoftSynth::kMinStateSize);
    EXPECT_EQ(s.get_interface("IQel"), s.get_interface("IQel"));
    EXPECT_EQ(s.get_interface("iqel"), nullptr);
    // The per-instance controller-effect knobs start at their defaults.
    EXPECT_EQ(s.CtrlFxKnobs()[2], s.GetGuitarKnobs()->GetDefKnobValue(920));
}

// A rate beyond any device's once overflowed the sampler's integer rates, and a rate far
// below one hertz the clock's milliseconds.
TEST(QelSoftSynthLifecycle, RatesThatWouldDivideByZeroOrOverflowAndEmptyBlockSizesAreRefused)
{
    SynthRig rig;
    QelSoftSynth& s = *rig.synth;
    s.SetSampleRate(48000.0f);
    s.SetBlockSize(256);
    // Valid values were set first, so a refused one must leave them standing. A check for rates of
    // zero or less would not be enough: NaN fails every ordered comparison, and 1e-30 and 0.5 are
    // positive.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f, 0.5f, 7.7e31f,
             std::numeric_limits<float>::infinity()})
        s.SetSampleRate(bad);
    s.SetBlockSize(0);
    s.SetBlockSize(-3);
    EXPECT_EQ(s.mSampleRate, 48000.0f);
    EXPECT_EQ(s.mBlockSize, 256);
    // The sampler and the MIDI side are read too, because a bad rate must not be passed on to them
    // even if the object keeps its own value.
    EXPECT_EQ(rig.Sampler(0).mSampleRate, 48000.0f);
    EXPECT_EQ(rig.Sampler(0).mBlockSize, 256);
    EXPECT_EQ(rig.midi->rate, 48000.0f);
    EXPECT_EQ(s.GetSampleRate(), 48000);
    EXPECT_EQ(s.GetSamplePos(), 0u);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.GetTempo(), 120);
}

TEST(QelSoftSynthLifecycle, ACallLongerThanTheBlockIsRenderedWholeThroughTheWorkBuffer)
{
    SynthRig rig(2);
    rig.synth->SetBlockSize(256);
    rig.synth->Resume();
    // The 9.0 fill makes any frame left unwritten show up.
    std::vector<float> out(1000, 9.0f), other(1000, 9.0f);
    float* outs[2] = {out.data(), other.data()};
    rig.synth->ProcessReplacing(outs, 1000);
    // With blocks of 256, 1000 frames split into three full blocks and a rest of 232. The indices
    // are both ends of the first block, the start of the second and the last frame of the rest.
    for (size_t i : {0u, 255u, 256u, 999u}) {
        EXPECT_EQ(out[i], 0.25f) << i;
        EXPECT_EQ(other[i], 0.0f) << i; // no instrument channel
    }
}

TEST(QelSoftSynthInstruments, ElectricModeAndChannelsFollowTheInstrumentsName)
{
    struct Case {
        std::vector<std::string> instruments;
        int layout;
        int electric;
        int channels;
    };
    // A name counts as electric here only with text after the "::", so "El::" and plain "Electric"
    // do not. "Double" asks for two channels, limited by the number of outputs and not of
    // channels: layout 0 has one output with two channels and still gives 1.
    const Case cases[] = {
        {{"Electric Test::Clean"}, 0, 1, 1},
        {{"El::Crunch"}, 0, 1, 1},
        {{"El::"}, 0, 0, 1},
        {{"Electric"}, 0, 0, 1},
        {{"Nylon::Soft"}, 0, 0, 1},
        {{}, 0, 1, 1}, // no instrument: electric
        {{"Steel Double::Wide"}, 2, 0, 2},
        {{"Steel Double::Wide"}, 0, 0, 1}, // never more than the outputs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruments.empty() ? "none" : c.instruments[0]);
        SynthRig rig(c.layout, c.instruments);
        ASSERT_EQ(rig.status, 0);
        EXPECT_EQ(rig.synth->GetPar(kQelElectric), c.electric);
        EXPECT_EQ(rig.synth->InstrumentChannels(), c.channels);
        // An empty list leaves the sampler with no current instrument, which is -1.
        EXPECT_EQ(rig.Sampler(0).current, c.instruments.empty() ? -1 : 0);
    }
}

// List positions and sampler indices differ once an instrument is hidden: the sampler's 0, 1, 2
// become list positions 0 and 1, so choosing position 1 must select the sampler's 2.
TEST(QelSoftSynthInstruments, TheOneSamplerListHidesQuadInstruments)
{
    SynthRig rig(0, {"Steel::A", "Quad Steel::A", "Nylon::B"});
    IGuitar& g = *rig.synth->GetIGuitar();
    ASSERT_EQ(g.GetNumInstruments(), 2);
    EXPECT_EQ(Name(g, 1), "Nylon::B");
    g.SetCurrentInstrument(1);
    EXPECT_EQ(rig.Sampler(0).current, 2);
    EXPECT_EQ(g.GetCurrentInstrument(), 1);
    for (int bad : {-1, 2, 7}) {
        g.SetCurrentInstrument(bad);
        // A bad position first requests -1, and the object then requests the first instrument
        // again. The -1 is therefore the last request but one.
        EXPECT_EQ(rig.Sampler(0).requested.at(rig.Sampler(0).requested.size() - 2), -1) << bad;
        EXPECT_EQ(Name(g, bad), "") << bad;
    }
    // With no instrument left, the object chooses the first again.
    EXPECT_EQ(rig.Sampler(0).current, 0);
    // Set behind the list's back; an instrument the list hides has no position to report.
    rig.Sampler(0).current = 1; // the hidden one
    EXPECT_EQ(g.GetCurrentInstrument(), -1);
}

// A twin is the same name with an "r" behind it, in either case. The list hides it, so three
// instruments show as two, and choosing "Steel::A" puts A on index 0 and B on index 1.
TEST(QelSoftSynthInstruments, TheFourOutputLayoutPlaysTwinsOnTheSecondSampler)
{
    SynthRig rig(4, {"Steel::A", "Steel::A r", "Nylon::B"}, {"Steel::A", "Steel::A R", "Nylon::B"});
    ASSERT_EQ(rig.status, 0);
    IGuitar& g = *rig.synth->GetIGuitar();
    ASSERT_EQ(g.GetNumInstruments(), 2);
    EXPECT_EQ(Name(g, 1), "Nylon::B");

    g.SetCurrentInstrument(0);
    EXPECT_EQ(rig.Sampler(1).current, 1);
    EXPECT_TRUE(rig.synth->DoubleSampler().UsesSecond());
    // This parameter follows whether the second sampler is in use.
    EXPECT_EQ(rig.synth->GetQBPar(1838), 1);

    g.SetCurrentInstrument(1);
    EXPECT_EQ(rig.Sampler(0).current, 2);
    EXPECT_EQ(rig.Sampler(1).current, 2); // no twin: B plays A's index
    EXPECT_FALSE(rig.synth->DoubleSampler().UsesSecond());
    EXPECT_EQ(rig.synth->GetQBPar(1838), 0);

    // A restored state reaches B through the 74 parameters.
    rig.Sampler(0).SetPar(5, 77);
    // 73 is the last index of the 74, so a copy that stopped one short would be caught.
    rig.Sampler(0).SetState(73, true);
    // The cast picks the stream overload. Even with a null stream the call ends by copying A's
    // values to B.
    rig.synth->DoubleSampler().SetState(static_cast<Zorvanta::InputRandomAccessStream*>(nullptr));
    EXPECT_EQ(rig.Sampler(1).GetPar(5), 77);
    EXPECT_TRUE(rig.Sampler(1).GetState(73));
}

TEST(QelSoftSynthInstruments, TheSecondSamplerAddsToTheFirstAtEitherPrecision)
{
    SynthRig rig(4, {"Steel::A", "Steel::A R"});
    rig.synth->GetIGuitar()->SetCurrentInstrument(0);
    ASSERT_TRUE(rig.synth->DoubleSampler().UsesSecond());
    // Both levels and their sum 0.75 are exact in binary, so the comparisons need no tolerance.
    rig.Sampler(0).level = 0.25f;
    rig.Sampler(1).level = 0.5f;
    plugin::DoubleSamplerProxy& both = rig.synth->DoubleSampler();
    // Shorter than the 100 frames asked for, so the calls run as 64 and then 36 frames and index
    // 99 falls in the second part.
    both.SetBlockSize(64);

    std::vector<float> f0(100, 9.0f), f1(100, 9.0f);
    float* fl[2] = {f0.data(), f1.data()};
    both.ProcessReplacing(fl, 100);
    EXPECT_EQ(f0[99], 0.75f);
    EXPECT_EQ(f1[0], 0.75f);
    // Process adds to what the buffer holds: the 0.75 from the call before plus another 0.75 gives
    // 1.5. The replacing calls overwrite the 9.0 instead.
    both.Process(fl, 100);
    EXPECT_EQ(f1[50], 1.5f);

    std::vector<double> d0(100, 9.0), d1(100, 9.0);
    double* dl[2] = {d0.data(), d1.data()};
    both.Process64BitReplacing(dl, 100);
    EXPECT_DOUBLE_EQ(d0[0], 0.75);
    EXPECT_DOUBLE_EQ(d1[99], 0.75);

    // Precision is asked of B only when A accepts it.
    rig.Sampler(0).acceptsPrecision = false;
    EXPECT_FALSE(both.SetProcessPrecision(ZVSS_PCSN_64));
    rig.Sampler(0).acceptsPrecision = true;
    EXPECT_TRUE(both.SetProcessPrecision(ZVSS_PCSN_64));
    EXPECT_EQ(both.SetMaxOutputs(8), 4);
}

TEST(QelSoftSynthPitchBend, TheSamplersBendRangeAndFilterFollowTheBendKnobs)
{
    struct Case {
        int electric, up, down, wheel;
        int range, filter;
    };
    // In the rows that are not electric a knob value k gives the range 2 - k, so -1 gives 3 and -5
    // gives 7, and the widest of the three knobs decides. The filter goes with the range but not
    // in proportion: 5 and 7 both give 10.
    const Case cases[] = {
        {0, 0, 0, 0, 2, -40},
        {0, -1, 0, 0, 3, -24},
        {0, -2, 0, 0, 4, -7},
        {0, 0, -3, 0, 5, 10},
        {0, 0, -11, 0, 2, -40}, // "as up" is not a range
        {0, 0, 0, -5, 7, 10},
        {1, -4, -4, -4, 12, -10},
    };
    SynthRig rig(0, {"Nylon::Soft"});
    QelSoftSynth& s = *rig.synth;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " " << c.down << " " << c.wheel << " " << c.electric);
        // Sets the electric mode by hand, over the one taken from the instrument's name.
        s.SetQBPar(318, c.electric);
        s.SetQBPar(641, c.up);
        s.SetQBPar(642, c.down);
        s.SetQBPar(634, c.wheel);
        s.Resume();
        // Parameters 28 and 29 get the same range, even when only one of the up and down knobs was
        // moved.
        EXPECT_EQ(rig.Sampler(0).GetPar(28), c.range);
        EXPECT_EQ(rig.Sampler(0).GetPar(29), c.range);
        EXPECT_EQ(rig.Sampler(0).GetPar(30), c.filter);
        EXPECT_EQ(s.GetPar(kQelPitchBendRange), c.range);
    }
}

TEST(QelSoftSynthDisplay, OfflineRenderingShowsNoDisplayEvents)
{
    SynthRig rig;
    Zorvanta::Ref<kvtest::Heard<SPlaybackEvent>> heard(new kvtest::Heard<SPlaybackEvent>);
    rig.synth->AddPlaybackEventListener(heard);
    rig.synth->SetCurrentProcessLevel(ZVSS_CPL_Offline);
    // Neither this event nor the notes-off after it may reach the listener while the level is
    // offline.
    rig.synth->OnEvent(SPlaybackEvent {11, 60, 0, 100});
    rig.synth->AllDisplayNotesOff();
    EXPECT_TRUE(heard->values.empty());
    EXPECT_EQ(rig.Sampler(0).processLevel, ZVSS_CPL_Offline);
    rig.synth->SetCurrentProcessLevel(ZVSS_CPL_Realtime);
    rig.synth->OnEvent(SPlaybackEvent {11, 60, 0, 100});
    EXPECT_EQ(heard->values.size(), 2u); // the level change clears the displays first
    rig.synth->RemovePlaybackEventListener(heard);
}

TEST(QelSoftSynthWorker, TheWorkerStartsOnceWithItsArgumentsAndOnlyWhenItExists)
{
    kvtest::PluginFolders folders;
    // The path is made from the data folders, so the temporary ones must already be in place.
    const std::string path = plugin::WorkerLauncher::WorkerPath();
    EXPECT_EQ(path, folders.xdg.dir.path() + "/Extras/Nortwick.app/Contents/Linux/NortwickWork");
    std::vector<std::vector<std::string>> started;
    // Stands in for the spawner: keeps the arguments and starts nothing.
    auto record = [&](const std::string& program, const std::vector<std::string>& argv) {
        EXPECT_EQ(program, argv.at(0));
        started.push_back(argv);
        return true;
    };
    {
        plugin::WorkerLauncher missing(record);
        missing.LaunchOnce(path);
        EXPECT_TRUE(started.empty());
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The content does not matter here, as the recorder never runs the file; it only has to exist.
    kvtest::WriteFileBytes(path, "#!");
    plugin::WorkerLauncher launcher(record);
    kvtest::TestApp app;
    // Two objects share one launcher, and the rule of starting once holds across them.
    for (int i = 0; i < 2; ++i) {
        FakeFactories::Reset();
        FakeFactories::Script().push_back(std::vector<std::string> {"Nylon::Soft"});
        plugin::SoftSynthParts parts;
        parts.samplers = FakeFactories::Factories();
        parts.worker = &launcher;
        auto* synth = new QelSoftSynth(std::move(parts));
        EXPECT_EQ(synth->Construct(false, 8, 0, nullptr), 0);
        synth->Destroy();
    }
    FakeFactories::Reset();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string> {path, "-silent", "-daily"}));

    // The process's own spawner starts the worker and reaps it; nothing is left to wait for.
    plugin::WorkerLauncher real;
    const std::string program = folders.xdg.dir.file("worker");
    kvtest::WriteFileBytes(program, "#!/bin/sh\nexit 0\n");
    // The real spawner executes this script, so the owner needs the execute permission.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    real.LaunchOnce(program);
    // Looks without reaping: no child at all once the reaper has done its work.
    auto childLeft = [] {
        siginfo_t info {};
        // With WNOHANG the call returns 0 while a child is still running as well as when one has
        // ended, and fails only when the process has no child. WNOWAIT leaves an ended child for
        // the reaper, so this look cannot do its work for it.
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    };
    // Waits at least 2500 x 2 ms = 5 s before giving up, and stops as soon as no child is left.
    for (int i = 0; i < 2500 && childLeft(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(childLeft());
}
