/*
 * Runs the sampler proxy, the guitar proxy and the sampler controller against engine doubles that
 * log what reaches them. Writes go down through a proxy, which may reorder or mirror them; engine
 * changes come back up to the proxy's site, and the site decides when the proxy's own listeners
 * hear of them. The controller passes changes on to sinks first and to per-parameter delegates
 * after them. Several tests share one log between the parties, so the order of entries is checked
 * along with their content. The last test joins the whole path to a slider on a root pane.
 */
#include "editor/FakeSampler.h"
#include "editor/ListenerProbes.h"
#include "editor/SamplerController.h"
#include "editor/TestProxySite.h"
#include "editor/ZVGuitar.h"
#include "editor/ZVSampler.h"
#include "ui/ControlAdapters.h"
#include "ui/ImageFolder.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Zorvanta;
using kvtest::FakeSampler;
using kvtest::ProbeLog;
using Log = std::vector<std::string>;

namespace {

// Members are declared in order of dependence: the proxy comes last and so is destroyed first,
// while the engine, the site and the log it reaches still exist.
struct Sampler : ::testing::Test {
    ProbeLog log;
    kvtest::RecordingProxySite site {&log};
    FakeSampler engine;
    ZVSampler proxy {&site};

    void SetUp() override
    {
        engine.ResetToDefaults();
        engine.recordWrites = true;
        proxy.Init(&engine);
    }
};

// A sink that logs what the controller asks of it.
struct LoggingSink : SamplerUI {
    explicit LoggingSink(ProbeLog* l) : log(l) {}
    void Setup(ControlSite* site) override { log->push_back(site ? "setup" : "setup none"); }
    void SetViewer(TooltipHandler&) override {}
    void UpdateParameter(int id) override { log->push_back("update " + std::to_string(id)); }
    void UpdateAllParameters() override { log->push_back("update all"); }
    ProbeLog* log;
};

// Equality is identity, so removing one Counted takes out entries holding that very object, and
// two with the same name stay distinct.
struct Counted : Object_<Delegate> {
    explicit Counted(ProbeLog* l, std::string n) : log(l), name(std::move(n)) {}
    bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
    void operator()() override { log->push_back(name); }
    ProbeLog* log;
    std::string name;
};

} // namespace

TEST_F(Sampler, VelocityThresholdsStayOrderedByMovingTheOtherOneFirst)
{
    // Parameter 5 is the lower threshold and 6 the upper. Raising 5 to 120 over an upper of 100
    // moves 6 to 120 first, so the engine at no point holds 5 above 6. Lowering 6 to 40 under a
    // lower of 60 pulls 5 down first for the same reason. Equal values are allowed: 6 may drop to
    // 60 with 5 at 60, and one write is enough.
    struct Case {
        int low, high; // before
        int id, value;
        Log writes;
    } cases[] = {
        {50, 100, 5, 120, {"set 6 120", "set 5 120"}},
        {50, 100, 5, 90, {"set 5 90"}},
        {60, 125, 6, 40, {"set 5 40", "set 6 40"}},
        {60, 125, 6, 60, {"set 6 60"}},
    };
    for (const Case& c : cases) {
        engine.pars[5] = c.low;
        engine.pars[6] = c.high;
        // Empties the write log, so that the comparison below sees the writes of this case's
        // SetPar alone.
        engine.TakeWrites();
        proxy.SetPar(c.id, c.value);
        EXPECT_EQ(engine.TakeWrites(), c.writes) << c.id << " = " << c.value;
    }
}

TEST_F(Sampler, TheSampleOffsetIsShownInvertedWithItsDefault)
{
    // Parameter 13 is mirrored around 100: 30 goes to the engine as 100 - 30 = 70, and reading
    // gives 100 - 70 = 30 again.
    proxy.SetPar(13, 30);
    EXPECT_EQ(engine.TakeWrites(), Log {"set 13 70"});
    EXPECT_EQ(engine.pars[13], 70);
    EXPECT_EQ(proxy.GetPar(13), 30);
    tagSamplerParamInfo info {};
    ASSERT_TRUE(proxy.GetParInfo(13, &info, sizeof info));
    // The default is mirrored as well, the engine's 80 becoming 20, while the range 0 to 100 maps
    // onto itself.
    EXPECT_EQ(info.defValue, 20);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 100);
    ASSERT_TRUE(proxy.GetParInfo(5, &info, sizeof info));
    EXPECT_EQ(info.defValue, 110);
    // The size argument is checked: 39 is refused although the same call with sizeof info has just
    // succeeded.
    EXPECT_FALSE(proxy.GetParInfo(5, &info, 39));
}

TEST_F(Sampler, AnUnboundProxyReadsZeroForEveryParameterAndForwardsNothing)
{
    proxy.Init(nullptr);
    EXPECT_EQ(engine.ParListeners(), 0);
    EXPECT_EQ(engine.AllParsListeners(), 0);
    // 13 is the telling id: without an engine its mirroring must not turn the 0 into 100 - 0 =
    // 100.
    for (int id : {0, 5, 6, 13, 73, 256})
        EXPECT_EQ(proxy.GetPar(id), 0) << id;
    tagSamplerParamInfo info {};
    EXPECT_FALSE(proxy.GetParInfo(13, &info, sizeof info));
    EXPECT_FALSE(proxy.IsCheckBox(7));
    EXPECT_FALSE(proxy.GetState(7));
    proxy.SetPar(13, 30);
    proxy.SetState(7, true);
    proxy.SetParCapture(7, true);
    proxy.Reset();
    EXPECT_EQ(engine.TakeWrites(), Log {});
    EXPECT_TRUE(engine.captures.empty());
    EXPECT_EQ(engine.resets, 0);
}

TEST_F(Sampler, EngineCallbacksGoToTheSiteAndTheSiteFiresTheProxysOwnListeners)
{
    Ref<kvtest::SamplerParProbe> par(new kvtest::SamplerParProbe(&log));
    Ref<kvtest::AllParsProbe> all(new kvtest::AllParsProbe(&log));
    proxy.AddParChangedDelegate(par);
    proxy.AddAllParsChangedDelegate(all);
    // Both engine changes reach the site and stop there. The probes added above stay silent until
    // the Fire calls below, which leaves the moment of delivery to the site.
    engine.SetPar(7, 3);
    engine.Reset();
    EXPECT_EQ(log, (Log {"site sampler 7", "site sampler all"}));
    proxy.FireParameterChanged(7);
    proxy.FireAllParametersChanged();
    EXPECT_EQ(log, (Log {"site sampler 7", "site sampler all", "sampler 7", "all"}));
    // Listeners stay on the proxy, not on the engine.
    EXPECT_EQ(engine.ParListeners(), 1);
    proxy.SetParCapture(7, true);
    EXPECT_EQ(engine.captures, Log {"capture 7 on"});
}

TEST(Guitar, ForwardsWhileBoundAndAnswersEmptyWhileUnbound)
{
    ProbeLog log;
    kvtest::RecordingProxySite site(&log);
    kvtest::FakeGuitar engine({"Kavel::Nylon", "Kavel::Steel"});
    ZVGuitar guitar(&site);
    SInstrumentInfo info {};
    // Filled with stale contents first, to show that an unbound proxy clears the struct instead of
    // leaving it untouched.
    info.status = 7;
    std::strcpy(info.name, "stale");
    guitar.GetInstrumentInfo(0, info);
    EXPECT_EQ(info.status, 0u);
    EXPECT_STREQ(info.name, "");
    EXPECT_EQ(guitar.GetNumInstruments(), 0);
    EXPECT_EQ(guitar.GetCurrentInstrument(), 0);
    EXPECT_EQ(guitar.SetCurrentInstrument(1), 0);
    EXPECT_FALSE(guitar.CanLocateBanks());

    guitar.Init(&engine);
    EXPECT_EQ(engine.InstrumentListeners(), 1);
    EXPECT_EQ(guitar.GetNumInstruments(), 2);
    guitar.GetInstrumentInfo(1, info);
    EXPECT_STREQ(info.name, "Kavel::Steel");
    Ref<kvtest::AllParsProbe> changed(new kvtest::AllParsProbe(&log, "instrument"));
    guitar.AddCurInstrChangedDelegate(changed);
    // The request goes down to the engine and its notice comes back to the site; the delegate
    // added above hears nothing until FireInstrumentChanged.
    guitar.SetCurrentInstrument(1);
    EXPECT_EQ(engine.requested, std::vector<int> {1});
    EXPECT_EQ(log, Log {"site instrument"});
    guitar.FireInstrumentChanged();
    EXPECT_EQ(log, (Log {"site instrument", "instrument all"}));
    guitar.Init(nullptr);
    EXPECT_EQ(engine.InstrumentListeners(), 0);
}

TEST(SamplerControllerSite, DescribesKnownParametersAndZerosForTheRest)
{
    FakeSampler engine;
    SamplerController controller;
    ParameterInfoType info;
    controller.GetParameterInfo(5, &info);
    EXPECT_EQ(info.kind, 0) << "no sampler yet";
    controller.setup(&engine);
    controller.GetParameterInfo(5, nullptr); // ignored
    controller.GetParameterInfo(5, &info);
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 127);
    EXPECT_EQ(info.defaultValue, 110);
    EXPECT_EQ(info.extra, 1) << "scale 1, reserved 0";
    controller.GetParameterInfo(0, &info);
    EXPECT_EQ(info.minimum, -300) << "sign-extended";
    // info still holds parameter 0's values, such as the minimum of -300, so the zeros below show
    // that an unknown id clears the struct.
    controller.GetParameterInfo(74, &info);
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 0);
    EXPECT_EQ(info.defaultValue, 0);
    controller.SetParameter(7, 4);
    EXPECT_EQ(controller.GetParameter(7), 4);
    controller.SetParameterBegin(7);
    controller.SetParameterEnd(7);
    EXPECT_EQ(engine.captures, (Log {"capture 7 on", "capture 7 off"}));
    // Releasing the sampler also ends reading: parameter 7 answers 0 from here on, although it
    // gave 4 a moment ago.
    controller.setup(nullptr);
    EXPECT_EQ(engine.ParListeners(), 0);
    EXPECT_EQ(controller.GetParameter(7), 0);
}

TEST(SamplerControllerSite, SinksAreUpdatedAtOnceAndOncePerAttachmentThenTheParameterDelegates)
{
    ProbeLog log;
    FakeSampler engine;
    SamplerController controller;
    controller.setup(&engine);
    LoggingSink a(&log), b(&log);
    controller.AddSink(&a);
    // Adding a sink is enough to bring it up to date: it gets its site and then a full update, in
    // that order, before AddSink returns.
    EXPECT_EQ(log, (Log {"setup", "update all"}));
    controller.AddSink(&b);
    // Sinks are not deduplicated, so b now has two attachments and gets every update twice. The
    // null that follows is ignored.
    controller.AddSink(&b);
    controller.AddSink(nullptr);
    Ref<Counted> d(new Counted(&log, "d 7"));
    Ref<Counted> other(new Counted(&log, "d 9"));
    controller.OnParamAdd(7, d);
    controller.OnParamAdd(7, d);
    controller.OnParamAdd(9, other);
    log.clear();

    engine.SetPar(7, 5);
    // One update for a, two for b, then d twice because it was added twice. The delegate for 9
    // stays silent.
    EXPECT_EQ(log, (Log {"update 7", "update 7", "update 7", "d 7", "d 7"}));
    log.clear();
    engine.Reset();
    // A change of everything runs the delegates of both parameters, again after the sinks.
    EXPECT_EQ(log, (Log {"update all", "update all", "update all", "d 7", "d 7", "d 9"}));

    // One removal takes both entries of a delegate added twice; a sink needs one each.
    log.clear();
    controller.OnParamRemove(7, d);
    LoggingSink stranger(&log);
    // This sink was never added, so its removal must leave the attached ones alone.
    controller.RemoveSink(&stranger);
    controller.RemoveSink(&b);
    engine.SetPar(7, 6);
    // The two updates are a's and that of b's remaining attachment; d no longer fires.
    EXPECT_EQ(log, (Log {"setup none", "update 7", "update 7"}));
    controller.RemoveSink(&b);
    controller.RemoveSink(&a);
    EXPECT_EQ(controller.SinkCount(), 0);
}

TEST(SamplerControllerSite, ASliderOnTheShellsSamplerFollowsTheSamplerBothWays)
{
    kvtest::ImageFolder images; // no thumb image: a 5-pixel thumb, so 100 pixels of track
    kvtest::TestProxySite site;
    HSlider slider;
    ControlAdapterHost panel;
    FakeSampler engine;
    kvtest::TestRootPane root {Rect(0, 0, 300, 100)};
    engine.ResetToDefaults();
    site.Create(&root, Rect(0, 0, 300, 100));
    // 105 pixels less the 5-pixel thumb leave 100 for the values 0 to 100, so one pixel of drag is
    // one unit.
    slider.Create(&site, Rect(0, 0, 105, 20));
    slider.SetId(40);
    // Pairs the slider's id 40 with sampler parameter 13, the mirrored one.
    static const ControlDescrT kOffset[] = {{40, 13, "Offset", nullptr, ControlDescrT::kSlider, 0}};
    panel.AddControls(&site, 1, kOffset);
    site.Connect(nullptr, &engine, &engine);
    site.controller.AddSink(&panel);
    EXPECT_EQ(slider.GetValue(), 20) << "the editor sees 100 - 80";
    EXPECT_EQ(slider.DefaultValue(), 20);

    // The user drags: the sampler gets the inverted values, bracketed.
    engine.recordWrites = true;
    // At value 20 the thumb starts at pixel 20, so the press lands on it. Ten pixels to the right
    // make 30, and the engine gets 100 - 30 = 70. The release at the same spot adds no second
    // write.
    root.Press(20, 10);
    root.DragTo(30, 10);
    root.Release(30, 10);
    EXPECT_EQ(engine.TakeWrites(), Log {"set 13 70"});
    EXPECT_EQ(engine.captures, (Log {"capture 13 on", "capture 13 off"}));
    EXPECT_EQ(engine.pars[13], 70);

    // The engine changes it on another thread: the slider follows at the next tick.
    std::thread audio([&] { engine.SetPar(13, 45); });
    audio.join();
    // The audio thread has finished, yet the slider keeps 30: the change waits for the tick, which
    // then shows 100 - 45 = 55.
    EXPECT_EQ(slider.GetValue(), 30);
    root.Tick();
    EXPECT_EQ(slider.GetValue(), 55);

    // Taking the panel off clears its site pointer, so it holds none to the site destroyed next.
    site.controller.RemoveSink(&panel);
    EXPECT_EQ(panel.Site(), nullptr);
    site.Destroy();
}
