/*
 * Exercises the synth's host parameters, the change events the host receives, and the knobs that
 * delegates and the Joystick mode depend on. Tests build a HostParamsRig and stop if its status is
 * not 0, so nothing carries over from one test to the next. Values go in through SetParam as
 * fractions from 0 to 1 and are checked at the editor, sampler or effect behind them. Changes made
 * on those sides come back in rig.events as pairs of host index and kind: 0 begins a gesture, 1
 * reports a value, 2 ends it. The last tests follow knob changes to registered delegates and
 * across the link between Joystick parameters and knobs.
 */
#include "HostParamsKit.h"

#include "plugin/HostParams.h"
#include "sampler/SamplerPars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

using kvtest::HostEvent;
using kvtest::HostParamsRig;
using plugin::gPars;
using plugin::HostParRecord;

namespace {

constexpr int kCount = plugin::config::kHostParams;
constexpr int kFretPosition = 14; // editor parameter

// The steps of a record's range as the host sees it: 1 for a switch, else the span of its
// integer range (the sampler's raw one for scaled values).
int Steps(HostParamsRig& rig, int i)
{
    IZVSSExParamInfo::Info info;
    EXPECT_TRUE(rig.synth->getInfo(i, &info)) << i;
    if (info.type != IZVSSExParamInfo::Info::kReal)
        return static_cast<int>(info.max - info.min);
    // For a real-valued parameter the limits come from the sampler's description of the record's
    // target. The record's own min or max replaces one only where its override bit is set, so the
    // two ends may come from different sources.
    const HostParRecord& r = gPars[i];
    Zorvanta::tagSamplerParamInfo s {};
    EXPECT_TRUE(rig.synth->GetISampler()->GetParInfo(r.target, &s, sizeof s));
    const int min = (r.overrides & plugin::kOverrideMin) ? r.min : s.minimum;
    const int max = (r.overrides & plugin::kOverrideMax) ? r.max : s.maximum;
    return max - min;
}

bool Terminated(const char* text, size_t size)
{
    // Searching a bounded range is what makes this usable on a buffer with no terminator, where
    // strlen would run past the end.
    return std::memchr(text, 0, size) != nullptr;
}

} // namespace

TEST(HostParameters, EveryValueReadsBackAtEveryStepAndEveryTextFitsItsBuffer)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    ASSERT_EQ(s.GetParamNum(), kCount);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const int steps = Steps(rig, i);
        // The step count is the divisor below, so a range of zero has to stop the test here.
        ASSERT_GT(steps, 0);
        // The fret position is the guitar engine's to move (its own test follows).
        for (int k = 0; k <= steps && i != plugin::HostLookups().byQelPar[kFretPosition]; ++k) {
            // The comparison is exact, not approximate: with 5 steps, step 2 sends 2/5, and
            // GetParam must return the very same float. A getter that divides or rounds
            // differently fails here.
            const float v = static_cast<float>(k) / static_cast<float>(steps);
            s.SetParam(i, v);
            ASSERT_EQ(s.GetParam(i), v) << "step " << k << " of " << steps;
        }
        char name[12];
        // Filling the buffer first means that a terminator found later was written by the call and
        // was not there by chance.
        std::memset(name, 'x', sizeof name);
        s.GetParamName(i, name, sizeof name);
        EXPECT_TRUE(Terminated(name, sizeof name));
        EXPECT_GT(std::strlen(name), 0u);
        char label[32];
        char display[32];
        std::memset(label, 'x', sizeof label);
        std::memset(display, 'x', sizeof display);
        s.GetParamLabel(i, label, sizeof label);
        s.GetParamDisplay(i, display, sizeof display);
        EXPECT_TRUE(Terminated(label, sizeof label));
        EXPECT_TRUE(Terminated(display, sizeof display));
        // Three bytes hold two characters and the terminator, so a longer display text has to be
        // cut short.
        char tiny[3];
        s.GetParamDisplay(i, tiny, sizeof tiny);
        EXPECT_TRUE(Terminated(tiny, sizeof tiny));
        char ext[IZVSSExParamInfo::kExtNameSize];
        EXPECT_TRUE(s.getExtName(i, ext));
        // The search covers 32 bytes whatever the buffer's declared size, so kExtNameSize must not
        // drop below 32.
        EXPECT_TRUE(Terminated(ext, 32));
        IZVSSExParamInfo::Info info;
        ASSERT_TRUE(s.getInfo(i, &info));
        EXPECT_TRUE(Terminated(info.name, sizeof info.name));
        EXPECT_EQ(info.group, gPars[i].group);
        // The loop goes one value past each end of the range; a switch from 0 to 1 is asked for
        // -1, 0, 1 and 2. A refusal is accepted, but a text that is given must be terminated.
        for (int value = static_cast<int>(info.min) - 1; value <= static_cast<int>(info.max) + 1; ++value) {
            char text[IZVSSExParamInfo::kEnumTextSize];
            std::memset(text, 'x', sizeof text);
            if (s.getEnumText(i, value, text)) {
                EXPECT_TRUE(Terminated(text, sizeof text));
            }
        }
    }
}

// The guitar engine keeps the hand where the solo layout's strings can play: every step up
// to the layout's highest position reads back, and every step above it reads that one.
TEST(HostParameters, TheFretPositionReadsBackUpToTheSoloLayoutsHighestPosition)
{
    constexpr long kSoloLayoutKnob = 1303;
    constexpr long kElectricModelKnob = 318;
    struct Case {
        long layout;
        long model;
        int highest;
    };
    // Highest positions are counted in steps of the host range. With 19 steps, a limit of 12 makes
    // step 15 read back as 12/19, a limit of 18 affects step 19 alone, and a limit of 20 lies
    // beyond the range, so that case reads back every step unchanged.
    const Case cases[] = {{0, 0, 12}, {2, 0, 18}, {1, 2, 20}};
    const int host = plugin::HostLookups().byQelPar[kFretPosition];
    ASSERT_GE(host, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout * 10 + c.model);
        // A new rig for each case keeps the previous layout, model and hand position from
        // affecting this one.
        HostParamsRig rig;
        ASSERT_EQ(rig.status, 0);
        auto& s = *rig.synth;
        s.SetKnobValue(kElectricModelKnob, c.model);
        s.SetKnobValue(kSoloLayoutKnob, c.layout);
        const int steps = Steps(rig, host);
        ASSERT_EQ(steps, 19);
        for (int k = 0; k <= steps; ++k) {
            s.SetParam(host, static_cast<float>(k) / static_cast<float>(steps));
            EXPECT_EQ(s.GetParam(host), static_cast<float>(std::min(k, c.highest)) / static_cast<float>(steps))
                << "step " << k;
        }
    }
}

TEST(HostParameters, TheTablesEdgeCasesHold)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    const auto enumText = [&](int i, int value) {
        char text[IZVSSExParamInfo::kEnumTextSize] = {};
        return s.getEnumText(i, value, text) ? std::string(text) : std::string("<none>");
    };
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    // The checks run in this order on one shared rig, so each sees the state the earlier ones
    // left. A check that changes something the later ones need must put it back.
    const Case cases[] = {
        {"SetParam(21, 1.0) selects mode 6", [&] {
             s.SetParam(21, 1.0f);
             EXPECT_EQ(s.GetPar(kQelMode), 6);
         }},
        {"a Joystick mode reports the mode to return to", [&] {
             s.SetKnobValue(plugin::config::kKnobModeReturn, 3);
             s.SetPar(kQelMode, 7);
             // The range has five steps and 1.0 selects mode 6, so it starts at mode 1. The return
             // mode 3 therefore reads as (3 - 1) / 5 = 2/5, although the current mode is 7.
             EXPECT_EQ(s.GetParam(21), 2.0f / 5.0f);
         }},
        {"aftertouch host 0 is mode 1, named Off", [&] {
             // Moving away from the bottom first makes the step to 0.0 a real change, whatever the
             // starting value was.
             s.SetParam(36, 0.5f);
             s.SetParam(36, 0.0f);
             EXPECT_EQ(s.GetPar(static_cast<EQelPars>(11)), 1);
             // Enum values count from 0 here while the engine's parameter counts from 1, so text 0
             // belongs to engine value 1.
             EXPECT_EQ(enumText(36, 0), "Off");
         }},
        {"the bass zone's lower key", [&] {
             EXPECT_EQ(enumText(64, 1), "D1");
             char effect[32] = {};
             const bool has = s.GetParamTextValue(86, 3, effect, sizeof effect);
             // The two sources must agree in either outcome: the same text, or a refusal from
             // both.
             EXPECT_EQ(enumText(64, 3), has ? std::string(effect) : std::string("<none>"));
         }},
        {"the walk starts at the range's minimum", [&] {
             EXPECT_EQ(enumText(30, -1), "As up");
             // The leading space is part of the expected text.
             EXPECT_EQ(enumText(30, 0), " Off");
         }},
        {"names of their own", [&] {
             char name[12];
             s.GetParamName(63, name, sizeof name);
             EXPECT_STREQ(name, "BassRngUp");
             s.GetParamName(64, name, sizeof name);
             EXPECT_STREQ(name, "BassRngDn");
             s.GetParamName(9, name, sizeof name);
             EXPECT_STREQ(name, "MxFx");
             s.GetParamName(0, name, sizeof name);
             EXPECT_STREQ(name, "Volume");
         }},
        {"groups", [&] {
             char text[IZVSSExParamInfo::kClumpNameSize];
             std::memset(text, 'x', sizeof text);
             EXPECT_FALSE(s.getClumpName(9, text));
             ASSERT_TRUE(s.getClumpName(3, text));
             EXPECT_STREQ(text, "Audio FX");
             // The whole rest of the buffer must be zeroed, not just the byte after the text; the
             // fill with 'x' above exposes any byte left unwritten.
             for (size_t k = std::strlen("Audio FX"); k < sizeof text; ++k)
                 ASSERT_EQ(text[k], 0) << k;
         }},
        {"SetParam(16, 0.5) turns the wah-wah on", [&] {
             s.SetParam(16, 0.5f);
             EXPECT_TRUE(s.FxManual_IsOn(plugin::config::kWahSlot));
             char text[8];
             s.GetParamDisplay(16, text, sizeof text);
             EXPECT_STREQ(text, "on");
         }},
        {"the wah-wah mode's texts", [&] {
             EXPECT_EQ(enumText(17, 0), "MidiCC");
             EXPECT_EQ(enumText(17, 3), "Modulation");
             EXPECT_EQ(enumText(17, 4), "<none>");
             // Four modes, 0 to 3, make three steps, so 2/3 lands on mode 2.
             s.SetParam(17, 2.0f / 3.0f);
             EXPECT_EQ(s.FxManual_Value(plugin::config::kWahSlot, 0), 2);
         }},
        {"a sampler switch record", [&] {
             s.SetParam(10, 1.0f);
             EXPECT_TRUE(rig.Sampler().GetState(10));
             IZVSSExParamInfo::Info info;
             ASSERT_TRUE(s.getInfo(10, &info));
             EXPECT_EQ(info.type, IZVSSExParamInfo::Info::kSwitch);
         }},
        {"a sampler without descriptions leaves values at 0 and texts empty", [&] {
             rig.Sampler().describes = false;
             // The seeded text shows that GetParamName leaves the buffer alone when the sampler
             // gives no description. An index outside the table behaves differently and yields an
             // empty string.
             char name[12] = "kept";
             s.GetParamName(0, name, sizeof name);
             EXPECT_STREQ(name, "kept");
             EXPECT_EQ(s.GetParam(0), 0.0f);
             IZVSSExParamInfo::Info info;
             EXPECT_FALSE(s.getInfo(0, &info));
             // Restored because the rig is shared with the checks that follow.
             rig.Sampler().describes = true;
         }},
        {"the extension numbers", [&] {
             EXPECT_EQ(s.QueryExtendedInterface(static_cast<IZVSSExID>(4098)), nullptr);
             // The expected pointer is cast to the interface before comparing, since with several
             // base classes a subobject's address can differ from the object's own.
             EXPECT_EQ(s.QueryExtendedInterface(ZVSSEx_Enum), static_cast<IZVSSExEnum*>(&s));
             EXPECT_EQ(s.QueryExtendedInterface(ZVSSEx_ParamInfo), static_cast<IZVSSExParamInfo*>(&s));
             EXPECT_EQ(s.QueryExtendedInterface(ZVSSEx_Durnhelm), static_cast<IZVSSExDurnhelm*>(&s));
             EXPECT_EQ(s.QueryExtendedInterface(ZVSSEx_Zuruvove), static_cast<Zuruvove::IZuruvove*>(&s.Joystick()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST(HostParameters, IndexesOutsideTheTableReadZeroChangeNothingAndGiveEmptyTexts)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    // A snapshot of every valid parameter, compared at the end to show that no SetParam with a bad
    // index reached a real one.
    std::vector<float> before;
    for (int i = 0; i < kCount; ++i)
        before.push_back(s.GetParam(i));
    // A parameter message's byte read as a signed char gives negative numbers.
    for (int bad : {-1, -128, kCount, 200, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(s.GetParam(bad), 0.0f);
        s.SetParam(bad, 1.0f);
        char text[16];
        std::memset(text, 'x', sizeof text);
        s.GetParamName(bad, text, sizeof text);
        EXPECT_STREQ(text, "");
        std::memset(text, 'x', sizeof text);
        s.GetParamLabel(bad, text, sizeof text);
        EXPECT_STREQ(text, "");
        std::memset(text, 'x', sizeof text);
        s.GetParamDisplay(bad, text, sizeof text);
        EXPECT_STREQ(text, "");
        IZVSSExParamInfo::Info info;
        EXPECT_FALSE(s.getInfo(bad, &info));
        char big[IZVSSExParamInfo::kExtNameSize];
        EXPECT_FALSE(s.getEnumText(bad, 0, big));
        EXPECT_FALSE(s.getExtName(bad, big));
        EXPECT_EQ(s.Ctrl2Par(bad), -1);
    }
    // A null buffer must be tolerated, and a size of 0 must write nothing, not even a terminator.
    s.GetParamName(0, nullptr, 12);
    char untouched = 'x';
    s.GetParamName(0, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(s.GetParam(i), before[static_cast<size_t>(i)]) << i;
}

TEST(HostParameters, ControllersMapToTheirParametersExceptTheWahWahsAndTheEditorsLaterRecordWins)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    EXPECT_EQ(s.Ctrl2Par(7), 0);
    EXPECT_EQ(s.Ctrl2Par(41), 63);
    // MIDI controller numbers end at 127, so 128 is the first one out of range; -1 means that no
    // parameter is mapped.
    EXPECT_EQ(s.Ctrl2Par(128), -1);
    EXPECT_EQ(s.Ctrl2Par(2), -1);
    EXPECT_EQ(s.Controller2Param(122), 71);
    // These lookups run backwards, from an editor or sampler parameter number to the host index.
    EXPECT_EQ(plugin::HostLookups().byQelPar[81], 70);
    EXPECT_EQ(plugin::HostLookups().bySamplerPar[10], 10);
}

TEST(HostNotifications, AnEditorDragGivesOneBeginValuesOnlyAndOneEnd)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    const EQelPars strum = kQelStrumTime; // host parameter 24
    // Capture marks the start and end of a drag: the begin event comes from switching it on and
    // the end event from switching it off, so the three sets between them report values only.
    s.SetParCapture(strum, true);
    s.SetPar(strum, s.GetParMinVal(strum) + 1);
    s.SetPar(strum, s.GetParMinVal(strum) + 2);
    s.SetPar(strum, s.GetParMinVal(strum) + 3);
    s.SetParCapture(strum, false);
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{24, 0}, {24, 1}, {24, 1}, {24, 1}, {24, 2}}));

    rig.events.clear();
    // Without capture, a single set is wrapped in its own begin and end. The value differs from
    // the last one, so it counts as a change.
    s.SetPar(strum, s.GetParMinVal(strum) + 4);
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{24, 0}, {24, 1}, {24, 2}}));
}

TEST(HostNotifications, SamplerSwitchesReportTheirLevelRecordAndCaptureLeavesValuesOnly)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    ISampler* sampler = rig.synth->GetISampler();
    sampler->SetState(10, true);
    // Record 11's value is reported inside record 10's gesture, without a begin or end of its own.
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{10, 0}, {10, 1}, {11, 1}, {10, 2}}));

    rig.events.clear();
    sampler->SetParCapture(10, true);
    sampler->SetPar(10, 20);
    sampler->SetParCapture(10, false);
    // Capturing sampler parameter 10 opens the gesture on host record 11, not 10. Record 10 still
    // reports its value within it.
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{11, 0}, {10, 1}, {11, 1}, {11, 2}}));

    rig.events.clear();
    rig.synth->FxManual_SetOn(plugin::config::kWahSlot, true);
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{16, 0}, {16, 1}, {16, 2}}));
}

TEST(HostNotifications, TheAccentThresholdsStayInOrderWithoutFeedback)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    ISampler* sampler = rig.synth->GetISampler();
    // Parameter 6 is raised before 5 is set, leaving 40 below 60. The later jump of 5 to 90 is
    // then what breaks the order and pulls 6 along.
    sampler->SetPar(6, 60);
    sampler->SetPar(5, 40);
    rig.events.clear();
    sampler->SetPar(5, 90);
    EXPECT_EQ(sampler->GetPar(6), 90);
    // 5 told once, 6 pulled up and told once: two value events, nothing more.
    EXPECT_EQ(rig.events, (std::vector<HostEvent> {{20, 1}, {19, 1}}));
    // The same rule in the other direction: lowering 6 to 30 must bring 5 down from 90.
    sampler->SetPar(6, 30);
    EXPECT_EQ(sampler->GetPar(5), 30);
}

namespace {

// Both bases take part in reference counting, so the overrides send the calls to Object's count.
// The calls vector is not owned: it must be set before the first notification and outlive the
// registration.
struct KnobRecorder : Zorvanta::Delegate2<long, long, void>, Zorvanta::Object {
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(long knob, long value) override { calls->push_back({knob, value}); }
    std::vector<std::pair<long, long>>* calls = nullptr;
};

} // namespace

TEST(KnobRegistry, DelegatesHearTheirKnobsAndRemovingDropsEveryEqualEntry)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    std::vector<std::pair<long, long>> calls;
    Zorvanta::Ref<KnobRecorder> a(new KnobRecorder);
    Zorvanta::Ref<KnobRecorder> b(new KnobRecorder);
    a->calls = b->calls = &calls;
    const long knobs[] = {1134, 1135};
    s.AddKnobChangedDelegate(a.get(), knobs, 2);
    // IQel's overload takes one knob number instead of an array and a count. Knob 1135 now has two
    // listeners, which is why its change appears twice below, while 1136 has none.
    s.IQel::AddKnobChangedDelegate(b.get(), 1135);
    s.SetKnobValue(1134, 5);
    s.SetKnobValue(1135, 1);
    s.SetKnobValue(1136, 1);
    EXPECT_EQ(calls, (std::vector<std::pair<long, long>> {{1134, 5}, {1135, 1}, {1135, 1}}));

    calls.clear();
    s.RemoveKnobChangedDelegate(a.get()); // b is of the same class, so equal too
    // Both values differ from the ones set earlier, so a delegate still registered would have been
    // called.
    s.SetKnobValue(1134, 8);
    s.SetKnobValue(1135, 0);
    EXPECT_TRUE(calls.empty());
}

TEST(JoystickMirror, SwitchingTheModeSavesAndRestoresTheKnobsAndTheMirrorFollowsBothWaysWithoutEcho)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& s = *rig.synth;
    auto& pars = rig.JoyPars();
    constexpr long kFirst = plugin::config::kCtrlFirstKnob;
    constexpr long kLast = plugin::config::kCtrlLastKnob;
    // Guitar values unlike the defaults, in and out of the mirrored range.
    s.SetKnobValue(1134, 1);
    s.SetKnobValue(920, 1);
    std::vector<long> guitar;
    // Saved values are indexed by knob number minus kFirst, which the comparisons after the mode
    // is switched off rely on.
    for (long k = kFirst; k <= kLast; ++k)
        guitar.push_back(s.KnobValue(k));
    pars.SetPar(95, 1);

    // Parameter 0 switches the mode. A mirrored parameter p pairs with knob p + 1040, so 95 goes
    // with 1135 and 94 with 1134; knob 920 has no partner and falls back to its default.
    pars.SetPar(0, 1);
    EXPECT_EQ(s.KnobValue(1135), pars.GetPar(95));
    EXPECT_EQ(s.KnobValue(1134), pars.GetPar(94));
    EXPECT_EQ(s.KnobValue(920), s.GetGuitarKnobs()->GetDefKnobValue(920));
    EXPECT_EQ(s.KnobValue(plugin::config::kKnobModeSwitching), 0);

    std::vector<std::pair<long, long>> calls;
    Zorvanta::Ref<KnobRecorder> r(new KnobRecorder);
    r->calls = &calls;
    s.IQel::AddKnobChangedDelegate(r.get(), 1140);
    pars.SetPar(100, 1);
    EXPECT_EQ(s.KnobValue(1140), 1);
    // Exactly one call shows that the knob change did not travel back to the parameter and set the
    // knob again.
    EXPECT_EQ(calls.size(), 1u);
    s.SetKnobValue(1141, 1);
    EXPECT_EQ(pars.GetPar(101), 1);

    // Switching off must bring back the guitar's values, including knobs 1140 and 1141, which were
    // changed while the mode was on.
    pars.SetPar(0, 0);
    for (long k = kFirst; k <= kLast; ++k)
        ASSERT_EQ(s.KnobValue(k), guitar[static_cast<size_t>(k - kFirst)]) << k;
    // Off, the two no longer follow each other.
    pars.SetPar(102, 1);
    EXPECT_EQ(s.KnobValue(1142), guitar[1142 - kFirst]);
    // The calls vector is destroyed before the rig, so the recorder is removed while its pointer
    // is still valid.
    s.RemoveKnobChangedDelegate(r.get());
}

TEST(JoystickMirror, ResetKeepsTheModesSwitchAndParameterOne)
{
    HostParamsRig rig;
    ASSERT_EQ(rig.status, 0);
    auto& pars = rig.JoyPars();
    pars.SetPar(0, 1);
    // Read after the mode is on, so the value compared is the one in force just before the reset.
    const int one = pars.GetPar(1);
    pars.SetPar(100, 1);
    rig.synth->ResetPars();
    EXPECT_EQ(pars.GetPar(0), 1);
    EXPECT_EQ(pars.GetPar(1), one);
    // Comparing the two sides with each other, not with a fixed default, checks that the mirror
    // still holds after the reset.
    EXPECT_EQ(rig.synth->KnobValue(1140), pars.GetPar(100));
}
