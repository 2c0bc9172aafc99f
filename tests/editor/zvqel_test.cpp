/*
 * Tests the proxy that stands between the editor and an engine which can be bound, swapped or
 * taken away by Init. Calls go down to the bound engine, while notices come up: effect, playback
 * and preset notices go to the proxy's own listeners, and parameter and stroke notices go to its
 * site, which can fire them back through the proxy. The fake engine records the calls it gets, and
 * the site and probes mostly write to one shared log, so the tests can compare exact order. A last
 * test covers the multicaster that passes a playback event to two listeners.
 */
#include "editor/FakeQel.h"
#include "editor/ListenerProbes.h"
#include "editor/PlaybackEventMulticaster.h"
#include "editor/ZVQel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Zorvanta;
using kvtest::FakeQel;
using kvtest::ProbeLog;
using Log = std::vector<std::string>;

namespace {

// Does nothing when called. The rows need only a valid delegate to add and remove.
struct KnobProbe : Object_<Delegate2<long, long, void>> {
    void operator()(long, long) override {}
};

// What every row can call: a preset-name sink and a knob delegate.
struct Names : Object_<Delegate1<const char*>> {
    // Copies the name into a string, so the list stays valid after the enumeration has ended.
    void operator()(const char* n) override { seen.push_back(n); }
    std::vector<std::string> seen;
};

// Pairs an operation with the engine's record of it. The call takes the common interface, so the
// same row can run on the proxy and directly on the engine. Results are widened to long, and
// operations without a result return 0.
struct Row {
    const char* expected; // the one call the engine must see
    std::function<long(IQel&)> call;
};

// The rows hold knob and names as plain pointers, so both must outlive the returned vector; the
// fixture's references see to that.
std::vector<Row> ForwardedRows(KnobProbe* knob, Names* names)
{
    // Static storage lets the lambda below use the array without capturing it, and keeps it alive
    // after this function has returned.
    static const long kKnobs[] = {900, 901};
    // KnobType and GetParInfo add a field of the filled structure to their result, so a proxy that
    // forwards the call but loses the output is noticed as well.
    return {
        {"SetParCapture 3 on", [](IQel& q) { q.SetParCapture(EQelPars(3), true); return 0L; }},
        {"SetPar 3 50", [](IQel& q) { q.SetPar(EQelPars(3), 50); return 0L; }},
        {"GetPar 3", [](IQel& q) { return long(q.GetPar(EQelPars(3))); }},
        {"GetDefVal 1", [](IQel& q) { return long(q.GetDefVal(EQelPars(1))); }},
        {"ResetPars", [](IQel& q) { q.ResetPars(); return 0L; }},
        {"AuditionNeck 1 2 3 100", [](IQel& q) { return long(q.AuditionNeck({1, 2, 3, 100})); }},
        {"OnKey 1 60", [](IQel& q) { q.OnKey(true, 60); return 0L; }},
        {"GetKeyType 60", [](IQel& q) { return long(q.GetKeyType(60)); }},
        {"FxControl_Fx 4", [](IQel& q) { return long(q.FxControl_Fx(4)); }},
        {"FxControl_SetFx 4 7", [](IQel& q) { q.FxControl_SetFx(4, 7); return 0L; }},
        {"FxControl_IsOn 4", [](IQel& q) { return long(q.FxControl_IsOn(4)); }},
        {"FxControl_SetOn 4 1", [](IQel& q) { q.FxControl_SetOn(4, true); return 0L; }},
        {"FxControl_Param 4 1", [](IQel& q) { return long(q.FxControl_Param(4, 1)); }},
        {"FxControl_SetParam 4 1 9", [](IQel& q) { q.FxControl_SetParam(4, 1, 9); return 0L; }},
        {"FxControl_HasAttr 4 2", [](IQel& q) { return long(q.FxControl_HasAttr(4, 2)); }},
        {"FxControl_Attr 4 2", [](IQel& q) { return long(q.FxControl_Attr(4, 2)); }},
        {"FxControl_SetAttr 4 2 1", [](IQel& q) { q.FxControl_SetAttr(4, 2, 1); return 0L; }},
        {"FxManual_IsOn 41", [](IQel& q) { return long(q.FxManual_IsOn(41)); }},
        {"FxManual_SetOn 41 1", [](IQel& q) { q.FxManual_SetOn(41, true); return 0L; }},
        {"FxManual_Value 5 0", [](IQel& q) { return long(q.FxManual_Value(5, 0)); }},
        {"FxManual_SetValue 5 0 3", [](IQel& q) { return long(q.FxManual_SetValue(5, 0, 3)); }},
        {"EnumPresets 1", [names](IQel& q) { q.EnumPresets(1, *names); return 0L; }},
        {"GetPreset 1 32", [](IQel& q) { char b[32] = "x"; return long(q.GetPreset(1, b, 32)); }},
        {"SetPreset 1 Lead", [](IQel& q) { q.SetPreset(1, "Lead"); return 0L; }},
        {"AddPreset 3 Soft", [](IQel& q) { return long(q.AddPreset(3, "Soft")); }},
        {"RemovePreset 3 Soft", [](IQel& q) { return long(q.RemovePreset(3, "Soft")); }},
        {"OutputParameter 2", [](IQel& q) { return long(q.OutputParameter(2)); }},
        {"SetOutputParameter 2 5", [](IQel& q) { q.SetOutputParameter(2, 5); return 0L; }},
        {"AddOutputEventListener", [](IQel& q) { return long(q.AddOutputEventListener(nullptr, nullptr)); }},
        {"RemoveOutputEventListener", [](IQel& q) { return long(q.RemoveOutputEventListener(nullptr, nullptr)); }},
        {"Save /s", [](IQel& q) { return long(q.Save("/s")); }},
        {"Load /l", [](IQel& q) { return long(q.Load("/l")); }},
        {"SaveAsDefault", [](IQel& q) { return long(q.SaveAsDefault()); }},
        {"SaveGuitarDefault", [](IQel& q) { return long(q.SaveGuitarDefault()); }},
        {"SaveZuruvoveDefault", [](IQel& q) { return long(q.SaveZuruvoveDefault()); }},
        {"IsElectric", [](IQel& q) { return long(q.IsElectric()); }},
        {"Fret2Pitch 5 3", [](IQel& q) { return long(q.Fret2Pitch(5, 3)); }},
        {"KnobType 900", [](IQel& q) { MXKnobType t {}; return long(q.KnobType(900, t)) + t.mMax; }},
        {"KnobValue 900", [](IQel& q) { return q.KnobValue(900); }},
        {"SetKnobValue 900 4", [](IQel& q) { q.SetKnobValue(900, 4); return 0L; }},
        // The one-knob form reaches the engine's own one-knob form.
        {"AddKnobChangedDelegate 900", [knob](IQel& q) { q.AddKnobChangedDelegate(knob, 900); return 0L; }},
        {"AddKnobChangedDelegate [900,901]",
            [knob](IQel& q) { q.AddKnobChangedDelegate(knob, kKnobs, 2); return 0L; }},
        {"RemoveKnobChangedDelegate", [knob](IQel& q) { q.RemoveKnobChangedDelegate(knob); return 0L; }},
        {"GetParInfo 3",
            [](IQel& q) { IZVSSExParamInfo::Info i; return long(q.GetParInfo(EQelPars(3), &i)) + long(i.max); }},
        {"SaveTrack /t", [](IQel& q) { return long(q.SaveTrack("/t")); }},
        {"LoadTrack /t", [](IQel& q) { return long(q.LoadTrack("/t")); }},
        {"ExportTrackToMidi /m", [](IQel& q) { return long(q.ExportTrackToMidi("/m")); }},
    };
}

// The site and the probes of a test share this log, which makes the order between them visible. A
// proxy created in a test body is destroyed before these members, so the site and engine still
// exist while it unbinds.
struct Proxy : ::testing::Test {
    ProbeLog log;
    kvtest::RecordingProxySite site {&log};
    FakeQel engine;
    Ref<KnobProbe> knob {new KnobProbe};
    Ref<Names> names {new Names};

    void SetUp() override
    {
        engine.DefineKnob(900, 0, 10, 2);
        // Two preset names let the enumeration show that every name comes through, and a current
        // one gives GetPreset something to answer.
        engine.mPresets[1].names = {"Lead", "Rhythm"};
        engine.mPresets[1].current = "Lead";
    }
};

} // namespace

TEST_F(Proxy, ABoundProxyForwardsEveryEngineOperationOnceAndAnswersWhatTheEngineAnswers)
{
    ZVQel qel(&site);
    qel.Init(&engine);
    for (const Row& row : ForwardedRows(knob.get(), names.get())) {
        // Discards what binding, or the direct call at the end of the previous round, left in the
        // engine's record. Without this the comparison below would see more than the one call made
        // through the proxy.
        engine.Take();
        const long viaProxy = row.call(qel);
        // Take is given the names of all forwarded operations, so a proxy that calls a second one
        // of them, or the wrong one, fails here, while listener traffic outside the list does not
        // matter.
        EXPECT_EQ(engine.Take({"SetParCapture", "SetPar", "GetPar", "GetDefVal", "ResetPars", "AuditionNeck", "OnKey",
                      "GetKeyType", "FxControl_Fx", "FxControl_SetFx", "FxControl_IsOn", "FxControl_SetOn",
                      "FxControl_Param", "FxControl_SetParam", "FxControl_HasAttr", "FxControl_Attr",
                      "FxControl_SetAttr", "FxManual_IsOn", "FxManual_SetOn", "FxManual_Value", "FxManual_SetValue",
                      "EnumPresets", "GetPreset", "SetPreset", "AddPreset", "RemovePreset", "OutputParameter",
                      "SetOutputParameter", "AddOutputEventListener", "RemoveOutputEventListener", "Save", "Load",
                      "SaveAsDefault", "SaveGuitarDefault", "SaveZuruvoveDefault", "IsElectric", "Fret2Pitch",
                      "KnobType", "KnobValue", "SetKnobValue", "AddKnobChangedDelegate", "RemoveKnobChangedDelegate",
                      "GetParInfo", "SaveTrack", "LoadTrack", "ExportTrackToMidi"}),
            Log {row.expected})
            << row.expected;
        // Runs the same row straight on the engine for the reference answer. This comes after the
        // record was read, so it cannot be mistaken for a forwarded call.
        EXPECT_EQ(viaProxy, row.call(engine)) << row.expected;
    }
    // The enumeration ran twice, once through the proxy and once directly, and each run delivered
    // both names.
    EXPECT_EQ(names->seen, (std::vector<std::string> {"Lead", "Rhythm", "Lead", "Rhythm"}));
    qel.Init(nullptr);
}

TEST_F(Proxy, AnUnboundProxyGivesTheFixedAnswersAndIgnoresEverySetter)
{
    ZVQel qel(&site);
    char buffer[16] = "kept";
    // The two getters differ when nothing is bound: GetPreset returns -1 and leaves the buffer
    // alone, while GetFxPreset returns 0 and empties it. The latter also has to accept a null
    // buffer of size 0.
    EXPECT_EQ(qel.GetPreset(1, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(qel.GetFxPreset(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(qel.GetFxPreset(nullptr, 0), 0);
    EXPECT_EQ(qel.FxControl_Fx(0), -1);
    EXPECT_EQ(qel.OutputParameter(1), 1);
    EXPECT_EQ(qel.OutputParameter(2), 0);
    EXPECT_FALSE(qel.IsElectric());
    EXPECT_FALSE(qel.Load("/l"));
    EXPECT_FALSE(qel.SaveAsDefault());
    EXPECT_FALSE(qel.AddFxPreset("x"));
    EXPECT_FALSE(qel.RemoveFxPreset("x"));
    qel.SetFxPreset("x");
    qel.EnumFxPresets(*names);
    // Every other forwarded operation answers 0 or false, setters included.
    for (const Row& row : ForwardedRows(knob.get(), names.get())) {
        // Takes the operation's name up to the first space. For a row without a space, such as
        // ResetPars, find returns npos and substr keeps the whole text.
        const std::string op = std::string(row.expected).substr(0, std::string(row.expected).find(' '));
        // Skipped are the operations that can answer something other than 0, which are checked
        // above, and those that need a bound engine and would end the program.
        if (op == "FxControl_Fx" || op == "GetPreset" || op == "OutputParameter" || op == "Fret2Pitch"
            || op.rfind("AddKnobChanged", 0) == 0 || op == "RemoveKnobChangedDelegate")
            continue;
        EXPECT_EQ(row.call(qel), 0) << row.expected;
    }
    EXPECT_TRUE(names->seen.empty());
    EXPECT_TRUE(log.empty()) << "an unbound proxy told its site something";
    // Bound afterwards, the engine saw none of it.
    qel.Init(&engine);
    // The setters were dropped and not saved up: the row that set parameter 3 to 50 has left no
    // trace after the binding.
    EXPECT_EQ(engine.mPars[3], 0);
    EXPECT_EQ(engine.Take({"SetPar", "SetPreset", "AddPreset", "SetKnobValue", "OnKey"}), Log {});
    qel.Init(nullptr);
}

TEST_F(Proxy, WahWahNeverReachesTheEngine)
{
    ZVQel qel(&site);
    qel.Init(&engine);
    engine.Take();
    // The proxy is bound here, so the answers false and 0 are its own and do not come from a
    // missing engine.
    EXPECT_FALSE(qel.WahWahIsOn(true));
    EXPECT_EQ(qel.WahWahMode(), 0);
    qel.WahWahSetOn(true);
    qel.WahWahSetMode(3);
    EXPECT_EQ(engine.Take({"WahWahIsOn", "WahWahMode", "WahWahSetOn", "WahWahSetMode"}), Log {});
    qel.Init(nullptr);
}

TEST_F(Proxy, FretPitchAndKnobDelegatesRequireABoundEngine)
{
    ZVQel qel(&site);
    // Each death check runs its statement in a child process, so the proxy in this process is
    // still intact for the next one. The text must contain the name of the missing engine pointer.
    EXPECT_DEATH(qel.Fret2Pitch(0, 0), "qel");
    EXPECT_DEATH(qel.AddKnobChangedDelegate(knob.get(), 900), "qel");
    const long ids[] = {900};
    EXPECT_DEATH(qel.AddKnobChangedDelegate(knob.get(), ids, 1), "qel");
    EXPECT_DEATH(qel.RemoveKnobChangedDelegate(knob.get()), "qel");
}

TEST_F(Proxy, InitRegistersInOrderThenBroadcastsTheEffectsThenTellsTheSiteThenThePresetRelays)
{
    ZVQel qel(&site);
    Ref<kvtest::FxProbe> fx(new kvtest::FxProbe(&log));
    Ref<kvtest::PresetProbe> humaniser(new kvtest::PresetProbe(&log, "3"));
    Ref<kvtest::PresetProbe> effects(new kvtest::PresetProbe(&log, "1"));
    qel.AddFxListener(fx);
    // Kind 3 is added before kind 1 on purpose. The relays are registered and told in order of
    // kind, so 1 still comes first below.
    qel.AddPresetListener(3, humaniser);
    qel.AddPresetListener(1, effects);

    qel.Init(&engine);
    EXPECT_EQ(engine.Take({"AddParChangedDelegate", "AddAllParsChangedDelegate", "AddPlaybackEventListener",
                  "AddStrokeNameListener", "AddFxListener", "AddPresetListener"}),
        (Log {"AddParChangedDelegate", "AddAllParsChangedDelegate", "AddPlaybackEventListener", "AddStrokeNameListener",
            "AddFxListener", "AddPresetListener 1", "AddPresetListener 3"}));
    // The effect broadcast carries 2147483647, the largest int, in place of a slot number. It
    // comes before the site hears of the new engine, and the preset relays come last.
    EXPECT_EQ(log, (Log {"fx 2147483647 0 1", "site all", "1 preset all", "3 preset all"}));

    // Binding the same engine again goes through all of it again.
    log.clear();
    // Init takes no shortcut for an engine that is already bound: it removes every registration
    // first and then adds it again.
    qel.Init(&engine);
    EXPECT_EQ(engine.Take({"RemoveParChangedDelegate", "RemoveAllParsChangedDelegate", "RemovePlaybackEventListener",
                  "RemoveStrokeNameListener", "RemoveFxListener", "RemovePresetListener", "AddFxListener"}),
        (Log {"RemoveParChangedDelegate", "RemoveAllParsChangedDelegate", "RemovePlaybackEventListener",
            "RemoveStrokeNameListener", "RemoveFxListener", "RemovePresetListener 1", "RemovePresetListener 3",
            "AddFxListener"}));
    EXPECT_EQ(log, (Log {"fx 2147483647 0 1", "site all", "1 preset all", "3 preset all"}));
    // Five fixed registrations and two preset relays make 7. Registering again without removing
    // would give 14.
    EXPECT_EQ(engine.AllListeners(), 7);

    // Unbinding tells the site and the relays, without a broadcast.
    log.clear();
    qel.Init(nullptr);
    EXPECT_EQ(engine.AllListeners(), 0);
    EXPECT_EQ(log, (Log {"site all", "1 preset all", "3 preset all"}));
}

TEST_F(Proxy, ListenersAndRelaysSurviveRebindingAndHearOnlyTheBoundEngine)
{
    FakeQel other;
    ZVQel qel(&site);
    Ref<kvtest::FxProbe> fx(new kvtest::FxProbe(&log));
    Ref<kvtest::PlaybackProbe> playback(new kvtest::PlaybackProbe(&log));
    Ref<kvtest::PresetProbe> preset(new kvtest::PresetProbe(&log));
    qel.AddFxListener(fx);
    qel.AddPlaybackEventListener(playback);
    qel.AddPresetListener(1, preset);
    qel.Init(&engine);
    // Binds a second engine without unbinding the first in between; Init itself has to withdraw
    // from the old one.
    qel.Init(&other);
    EXPECT_EQ(engine.AllListeners(), 0);
    log.clear();

    // The first three events come from the engine that was left and must not be heard. The same
    // three from the new engine then show that the listeners, added before any binding, moved
    // along.
    engine.FireFx({3, 1, 0});
    engine.FirePlayback({1, 2, 3, 4});
    engine.FirePresetChanged(1);
    EXPECT_TRUE(log.empty());
    other.FireFx({3, 1, 0});
    other.FirePlayback({1, 2, 3, 4});
    other.FirePresetChanged(1);
    other.FireParChanged(EQelPars(7));
    other.FireAllParsChanged();
    other.FireStroke("Am");
    // Effect, playback and preset notices arrive at the proxy's listeners, whereas parameter and
    // stroke notices go to the site.
    EXPECT_EQ(log, (Log {"fx 3 1 0", "playback 1 2 3 4", "preset changed", "site par 7", "site all", "site stroke Am"}));

    // The events the site fires reach the proxy's own listeners.
    log.clear();
    Ref<kvtest::ParProbe> par(new kvtest::ParProbe(&log));
    Ref<kvtest::AllParsProbe> all(new kvtest::AllParsProbe(&log));
    Ref<kvtest::StrokeProbe> stroke(new kvtest::StrokeProbe(&log));
    qel.AddParChangedDelegate(par);
    qel.AddAllParsChangedDelegate(all);
    qel.AddStrokeNameListener(stroke);
    qel.FireParameterChanged(EQelPars(7));
    qel.FireAllParametersChanged();
    qel.onStrokeName("Am");
    qel.RemoveParChangedDelegate(par);
    qel.RemoveAllParsChangedDelegate(all);
    qel.RemoveStrokeNameListener(stroke);
    // Fired once more after the removals: the log must still hold a single entry for parameter 7.
    qel.FireParameterChanged(EQelPars(7));
    EXPECT_EQ(log, (Log {"par 7", "all", "stroke Am"}));
    qel.Init(nullptr);
}

TEST_F(Proxy, APresetListenerAddedTwiceIsCalledTwiceAndOneRemovalLeavesOne)
{
    ZVQel qel(&site);
    Ref<kvtest::PresetProbe> preset(new kvtest::PresetProbe(&log));
    qel.RemovePresetListener(3, preset); // a kind never used: nothing
    qel.AddPresetListener(1, preset);
    qel.AddPresetListener(1, preset);
    qel.Init(&engine);
    // The proxy registers one relay for a kind, however many listeners stand behind it. The relay
    // then calls its list entry by entry, which is why a listener added twice hears each change
    // twice.
    EXPECT_EQ(engine.PresetListeners(1), 1) << "one relay per kind";
    log.clear();
    engine.SetPreset(1, "Rhythm");
    EXPECT_EQ(log, (Log {"preset changed", "preset changed"}));
    qel.RemovePresetListener(1, preset);
    log.clear();
    // A change to the list of presets arrives as a notice for all, unlike the choice of another
    // preset above. One entry is left, so it comes once.
    engine.AddPreset(1, "New");
    EXPECT_EQ(log, (Log {"preset all"}));
    qel.RemovePresetListener(1, preset);
    EXPECT_EQ(engine.PresetListeners(1), 1) << "the empty relay stays registered";
    // A kind added while bound is registered at once.
    qel.AddPresetListener(3, preset);
    EXPECT_EQ(engine.PresetListeners(3), 1);
    qel.Init(nullptr);
}

TEST_F(Proxy, SuspendedEffectNoticesAreDroppedAndNothingComesOnResumption)
{
    ZVQel qel(&site);
    Ref<kvtest::FxProbe> fx(new kvtest::FxProbe(&log));
    qel.AddFxListener(fx);
    // Suspending before Init also covers the broadcast that Init makes, so only the site's entry
    // is left of the binding.
    qel.SuspendFxNotifications();
    qel.Init(&engine);
    engine.FxControl_SetOn(2, true);
    engine.FxManual_SetOn(40, true);
    qel.ResumeFxNotifications();
    EXPECT_EQ(log, (Log {"site all"}));
    // Only this change, made after resumption, is heard. The earlier ones for 2 and 40 were not
    // queued.
    engine.FxManual_SetOn(41, true);
    EXPECT_EQ(log, (Log {"site all", "fx 41 0 0"}));
    qel.Init(nullptr);
}

TEST_F(Proxy, ADestroyedBoundProxyLeavesTheEngineWithoutListenersAndTellsTheSiteOnce)
{
    Ref<kvtest::PresetProbe> preset(new kvtest::PresetProbe(&log));
    {
        ZVQel qel(&site);
        qel.AddPresetListener(1, preset);
        qel.AddPresetListener(3, preset);
        qel.Init(&engine);
        // Clears the entries made by binding, so that what follows comes from the destructor at
        // the end of this block.
        log.clear();
    }
    EXPECT_EQ(engine.AllListeners(), 0);
    // The destructor of a bound proxy unbinds like Init(nullptr): the site is told first and then
    // the relays for kinds 1 and 3. The same probe serves both kinds, so its two entries look
    // alike.
    EXPECT_EQ(log, (Log {"site all", "preset all", "preset all"}));
}

TEST_F(Proxy, CapturesStillOpenWhenTheProxyLeavesAnEngineAreClosedThereAndOnlyThose)
{
    FakeQel other;
    {
        ZVQel qel(&site);
        qel.Init(&engine);
        qel.SetParCapture(EQelPars(3), true);
        qel.SetParCapture(EQelPars(7), true);
        // Parameter 7 is opened and closed again, so only parameter 3 is still open when the proxy
        // leaves. A second closing of 7 would show up in the record.
        qel.SetParCapture(EQelPars(7), false);
        engine.Take();
        // A page that unbinds before its controls go: the release after it reaches nothing.
        qel.Init(&other);
        EXPECT_FALSE(engine.mCaptured[3]);
        EXPECT_EQ(engine.Take({"SetParCapture"}), Log {"SetParCapture 3 off"});
        // Left open on purpose: this time the destructor, and not another Init, has to close the
        // capture.
        qel.SetParCapture(EQelPars(5), true);
    }
    EXPECT_FALSE(other.mCaptured[5]);
}

// An owner that is its proxy's site unbinds in its own teardown; the proxy's destructor
// then must not call into what is left of it.
TEST_F(Proxy, AnUnboundProxyDestroyedByItsSiteDoesNotCallIntoTheHalfDestroyedSite)
{
    struct Owner : kvtest::RecordingProxySite {
        explicit Owner(ProbeLog* log) : RecordingProxySite(log), qel(this) {}
        // The body of the destructor runs while the owner is still whole, so the site can take the
        // notice here. The member qel is destroyed after the body and before the base class, and
        // by then it has no engine left to leave.
        ~Owner() override { qel.Init(nullptr); }
        ZVQel qel;
    };
    {
        Owner owner(&log);
        owner.qel.Init(&engine);
        log.clear();
    }
    EXPECT_EQ(log, (Log {"site all"})) << "only the owner's own unbinding";
    EXPECT_EQ(engine.AllListeners(), 0);
}

TEST(PlaybackEventMulticaster, CallsTheFirstThenTheSecondForEveryEvent)
{
    ProbeLog log;
    Ref<kvtest::PlaybackProbe> first(new kvtest::PlaybackProbe(&log, "first"));
    Ref<kvtest::PlaybackProbe> second(new kvtest::PlaybackProbe(&log, "second"));
    // The order of the two constructor arguments is the order of the calls. Each event reaches
    // both listeners before the next one is sent.
    Ref<PlaybackEventMulticaster> both(new PlaybackEventMulticaster(first, second));
    (*both)({1, 2, 3, 4});
    (*both)({0, 2, 3, 0});
    EXPECT_EQ(log, (Log {"first playback 1 2 3 4", "second playback 1 2 3 4", "first playback 0 2 3 0",
                       "second playback 0 2 3 0"}));
}
