/*
 * Checks the text each unit formatter makes from a control's integer, by running a table of
 * formatter, value and expected text through one helper, and that the formatters are a single
 * shared set.
 */
#include "editor/UnitFormatters.h"

#include <gtest/gtest.h>

#include <string>

using Zorvanta::RangeControlTooltip;
using Zorvanta::UnitFormatter;
using Zorvanta::UnitFormatters;

namespace {

std::string Text(UnitFormatter& f, int value)
{
    // The formatter reads its input from args and leaves its answer in args.text, which is copied
    // out before args goes.
    RangeControlTooltip::Args args {value, Zorvanta::String()};
    f(args);
    return args.text.c_str();
}

} // namespace

TEST(UnitFormatters, TurnAControlsIntegerIntoItsUnitText)
{
    auto& u = UnitFormatters();
    struct Case {
        UnitFormatter* formatter;
        int value;
        const char* text;
    };
    // The scaling can be read off the rows: unitHzExp doubles every 10 steps (100 gives 2^10 =
    // 1024), unitReverse is 100 - 30 = 70, unitReleaseTime is 100 + 20 = 120, and unitPerCents is
    // value * 100 / 120 cut toward zero, so 119 gives 99 and -119 gives -99. Only exactly 1 takes
    // the singular.
    const Case cases[] = {
        {&u.unitHzExp, 0, "1 Hz"},
        {&u.unitHzExp, 100, "1024 Hz"},
        {&u.unitHzExp, 10, "2 Hz"},
        {&u.unitHertz, 15, "1.5 Hz"},
        {&u.unitDecibel, -65, "-6.5 dB"},
        {&u.unitReverse, 30, "70%"},
        {&u.unitSemitone, 1, "1 semitone"},
        {&u.unitSemitone, 0, "0 semitones"},
        {&u.unitSemitone, 3, "3 semitones"},
        {&u.unitSemitone, -1, "-1 semitones"},
        {&u.unitCent, 1, "1 cent"},
        {&u.unitCent, 12, "12 cents"},
        {&u.unitPercent, 5, "5%"},
        {&u.unitReleaseTime, -100, "0%"},
        {&u.unitReleaseTime, 20, "120%"},
        {&u.unitDegree, 90, "90\xC2\xB0"},
        {&u.unitDegree, 1, "1\xC2\xB0"},
        {&u.unitDegree, 3, "3\xC2\xB0"},
        {&u.unitInteger, -7, "-7"},
        {&u.unitPerCents, 60, "50%"},
        {&u.unitPerCents, 119, "99%"},
        {&u.unitPerCents, -119, "-99%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(*c.formatter, c.value), c.text) << c.value;
}

TEST(UnitFormatters, AreOneSetPerProcess)
{
    EXPECT_EQ(&UnitFormatters(), &UnitFormatters());
}
