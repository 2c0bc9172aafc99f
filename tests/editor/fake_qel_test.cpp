/*
 * Fixes the rules of the fake engine: how it clamps parameters, which changes it reports to
 * listeners, how it fills a caller's buffer and which slots it accepts. Listeners write into a
 * shared log, so the expected lists also prove what was not reported.
 */
#include "editor/FakeQel.h"
#include "editor/ListenerProbes.h"

#include <gtest/gtest.h>

#include <cstring>

using kvtest::FakeQel;
using Log = std::vector<std::string>;
using Zorvanta::Ref;

// The double later editor tests lean on: its rules are pinned here.
TEST(FakeQelDouble, ClampsToTheEnginesTableAndNotifiesChangesOnlyExceptThePublishedChord)
{
    FakeQel engine;
    kvtest::ProbeLog log;
    Ref<kvtest::ParProbe> par(new kvtest::ParProbe(&log));
    engine.AddParChangedDelegate(par);
    // Store sets the value silently. The clamp from 5 to 20 then gives the one entry "par 1", and
    // setting 20 again gives none. Parameter 39 is the exception and reports the repeated value
    // too, while 122 keeps its 0 without a report.
    engine.Store(kQelStrumTime, 100);
    engine.SetPar(kQelStrumTime, 5); // 20..200
    EXPECT_EQ(engine.GetPar(kQelStrumTime), 20);
    engine.SetPar(kQelStrumTime, 20);
    engine.SetPar(EQelPars(39), 1);
    engine.SetPar(EQelPars(39), 1);
    engine.SetPar(EQelPars(122), 1);
    EXPECT_EQ(engine.GetPar(EQelPars(122)), 0);
    EXPECT_EQ(log, (Log {"par 1", "par 39", "par 39"}));
    engine.RemoveParChangedDelegate(par);
    EXPECT_EQ(engine.AllListeners(), 0);
}

TEST(FakeQelDouble, PresetNamesFollowTheEnginesBufferRules)
{
    FakeQel engine;
    engine.AddPreset(1, "Crunch");
    // The cases share this buffer and run in order, so "old" must survive the first two. The six
    // letters of Crunch need seven bytes with the terminator: size 6 returns 0 and empties the
    // buffer, size 7 succeeds, and a null buffer just asks for the length.
    char buffer[8] = "old";
    struct Case {
        int kind;
        char* buffer;
        int size;
        int answer;
        const char* text;
    } cases[] = {
        {2, buffer, 8, -1, "old"},
        {1, nullptr, 0, 6, "old"},
        {1, buffer, 6, 0, ""},
        {1, buffer, 7, 6, "Crunch"},
        {3, buffer, 8, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.GetPreset(c.kind, c.buffer, c.size), c.answer) << c.kind << " " << c.size;
        EXPECT_STREQ(buffer, c.text) << c.kind << " " << c.size;
    }
}

TEST(FakeQelDouble, SlotsAndManualEffectsNotifyEachNewValueAndKeepTheIndicatorReadOnly)
{
    FakeQel engine;
    kvtest::ProbeLog log;
    Ref<kvtest::FxProbe> fx(new kvtest::FxProbe(&log));
    engine.AddFxListener(fx);
    engine.FxControl_SetFx(36, 9);
    engine.FxControl_SetFx(36, 9);
    // This write must leave no log entry. The single "fx 2 1 0" comes from SetIndicator, the
    // engine's own way to change the value.
    engine.FxControl_SetAttr(2, 3, 1); // read-only through IQel
    engine.SetIndicator(2, 1);
    engine.FxManual_SetValue(41, 2, 5);
    EXPECT_FALSE(engine.FxManual_SetValue(42, 0, 1));
    // Slot 36 is accepted but 37 is not: it logs nothing and reads back as -1.
    engine.FxControl_SetFx(37, 1);
    EXPECT_EQ(engine.FxControl_Fx(37), -1);
    EXPECT_EQ(engine.FxControl_Attr(2, 3), 1);
    EXPECT_EQ(log, (Log {"fx 36 1 1", "fx 2 1 0", "fx 41 0 0"}));
    engine.RemoveFxListener(fx);
}
