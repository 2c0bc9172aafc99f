// The controller-state translator: controller state, parameter tables, packed chord names,
// the small value types and the text helpers.
#include "joystick/Commands.h"
#include "joystick/GTChord.h"
#include "joystick/JoyState.h"
#include "joystick/StrummerParams.h"
#include "joystick/TextHelpers.h"

#include <gtest/gtest.h>

using namespace Zuruvove;

// One state runs through all the rows in order, so the mapped and raw columns add up from row to
// row, while the reasons belong to the latest event alone. After buttons 0 and 4 the bits are 1 |
// 16 = 17, but the reason is just 16. Moving a row changes what later rows must expect.
TEST(JoyState, EachEventSetsItsReasonMappedBitsAndAngle)
{
    struct Case {
        Event event;
        uint32_t reasons;
        // Mapped and raw bits part from button 5 on: button 5 is raw 32 but mapped 64, button 6 is
        // raw 64 but mapped 128, and button 7 has a raw bit only and gives no reason.
        uint32_t mapped; // after the event
        uint32_t raw;
        // Hundredths of a degree, or -1 at the centre. Direction 9 is out of range, so it gives no
        // reason and leaves the 18000 of direction 4 standing.
        int angle;
    };
    const Case cases[] = {
        {Event::ButtonEvent(0, true), 1, 1, 1, -1},
        {Event::ButtonEvent(4, true), 16, 17, 17, -1},
        {Event::ButtonEvent(5, true), 64, 17 | 64, 17 | 32, -1},
        {Event::ButtonEvent(5, false), 64, 17, 17, -1},
        {Event::ButtonEvent(6, true), 128, 17 | 128, 17 | 64, -1},
        {Event::ButtonEvent(7, true), 0, 17 | 128, 17 | 64 | 128, -1},
        {Event::Of(Event::kDirection, 4), reason::kDown, 17 | 128, 17 | 64 | 128, 18000},
        {Event::Of(Event::kDirection, 9), 0, 17 | 128, 17 | 64 | 128, 18000},
        {Event::Of(Event::kDirection, 1), reason::kLeft, 17 | 128, 17 | 64 | 128, 27000},
        {Event::Of(Event::kDirection, 0), reason::kCentre, 17 | 128, 17 | 64 | 128, -1},
        {Event::Of(Event::kWhammy, 200), reason::kWhammy, 17 | 128, 17 | 64 | 128, -1},
        {Event::Of(Event::kTilt, 90), reason::kTilt, 17 | 128, 17 | 64 | 128, -1},
        {Event::Of(Event::kTouch, 3), reason::Zone(3), 17 | 128, 17 | 64 | 128, -1},
        {Event::Of(Event::kTouch, 5), 0, 17 | 128, 17 | 64 | 128, -1},
    };
    AJoyState s;
    s.reset();
    for (const Case& c : cases) {
        s.update(c.event);
        SCOPED_TRACE(testing::Message() << "type " << c.event.kind() << " value " << c.event.byte());
        EXPECT_EQ(s.native.reasons, c.reasons);
        EXPECT_EQ(s.native.buttons, c.mapped);
        EXPECT_EQ(s.rawButtons, c.raw);
        EXPECT_EQ(s.native.angle, c.angle);
    }
    // The whammy byte 200 is kept as a signed value: 200 - 256 = -56.
    EXPECT_EQ(s.whammy, -56);
    EXPECT_EQ(s.native.tilt, 90);
    EXPECT_EQ(s.sensor, 5);
    EXPECT_EQ(AJoyState::mapSensorsMask2Bits(reason::Zone(0) | reason::Zone(4)), 0x11u);
}

TEST(TranslateTables, FindTheModeOfAValueAndTheValueOfAModeOrMinusOne)
{
    EXPECT_EQ(_enumTranslate(_ttWhammy, 12, 8), 0);
    EXPECT_EQ(_enumTranslate(_ttWhammy, 12, 10), 105);
    EXPECT_EQ(_enumTranslate(_ttWhammy, 12, 11), -1);
    // With the last argument true the search runs the other way, from mode 103 back to parameter
    // value 7.
    EXPECT_EQ(_enumTranslate(_ttWhammy, 12, 103, true), 7);
    // No back-button function for parameter values 6 and 7; the first matching pair wins.
    EXPECT_EQ(_enumTranslate(_ttBackButton, 15, 6), -1);
    // Here -1 is a parameter value with a pair of its own, not the answer for "not found".
    EXPECT_EQ(_enumTranslate(_ttBackButton, 15, -1), 0);
    EXPECT_EQ(_enumTranslate(_ttTilt, 7, 1), 6);
    EXPECT_EQ(_enumTranslate(_ttDirPad, 6, 0), 100);
}

TEST(PackedChord, KeepsSharpsAndTranspositionAndNeverMarksAMissingBass)
{
    AGTChord c;
    c.setChord(1, 36, -1, 1);
    c.rootMod = AChord_t::kSharp;
    c.bassMod = AChord_t::kSharp;
    // From the low byte up: root, chord type, bass, flags. The missing bass -1 becomes 0xFF, and
    // its sharp leaves no flag, so the top byte holds just bit 5 for the sharp root.
    const uint32_t packed = c.getPacked();
    EXPECT_EQ(packed & 0xFF, 1u);
    EXPECT_EQ((packed >> 8) & 0xFF, 36u);
    EXPECT_EQ((packed >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(packed >> 24, 0x20u);

    AGTChord t;
    t.setChord(2, 0, 9, 1);
    // Root and bass both move and wrap at 12: 2 + 3 = 5, and 9 + 3 = 12 becomes 0.
    t.Transpose(3);
    AGTChord back;
    back.Unpack(t.getPacked());
    EXPECT_EQ(back.root, 5);
    EXPECT_EQ(back.bass, 0);
    EXPECT_EQ(back.transposition, 3);
    // Bit 5 clear: the root is written with a flat.
    EXPECT_EQ(back.rootMod, AChord_t::kFlat);
}

TEST(SmallValues, RememberPreviousValuesCountFramesAndSplitText)
{
    ASpitefull<int> v;
    EXPECT_FALSE(v.WasPrev());
    // Asked for a previous value that does not exist, it answers the current one rather
    // than throwing on the audio thread.
    EXPECT_EQ(v.GetPrev(), 0);
    // The value is assigned twice so that current and previous are both 4, which counts as
    // unchanged.
    v = 4;
    v = 4;
    EXPECT_TRUE(v.WasPrev());
    EXPECT_FALSE(v.hasChanged());
    v = 5;
    EXPECT_TRUE(v.hasChanged());
    EXPECT_EQ(v.GetPrev(), 4);

    ChorderMode_Easy_Data_t easy;
    EXPECT_EQ(easy.position.Get(), 1);
    EXPECT_FALSE(easy.position.hasChanged());
    EXPECT_EQ(easy.layer.Get(), 3);

    SandGlass glass(7);
    struct Counter {
        std::vector<unsigned> ids;
        void On(unsigned id) { ids.push_back(id); }
    } counter;
    glass.expired.Add(Zorvanta::MemberDelegate(&counter, &Counter::On).get());
    glass.Start();
    glass.Sand(1000);
    EXPECT_TRUE(counter.ids.empty()) << "a period of 0 never fires";
    // The 1000 poured in at period 0 does not count. The glass reaches 120 at the second pour,
    // fires once and restarts from 0 without keeping the extra 20, so the third pour leaves 60.
    glass.SetPeriod(100);
    glass.Sand(60);
    glass.Sand(60);
    glass.Sand(60);
    ASSERT_EQ(counter.ids.size(), 1u);
    EXPECT_EQ(counter.ids[0], 7u);
    EXPECT_EQ(glass.elapsed(), 60u);

    // A run of separators counts as one, and those at either end give no empty pieces.
    const auto pieces = tokenize("-1--2 [3]\t4-", "- []\t");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_STREQ(pieces[0], "1");
    EXPECT_STREQ(pieces[3], "4");
    EXPECT_EQ(_bitCount(0), 0);
    EXPECT_EQ(_bitCount(0xF0F0F0F1u), 17);
}

TEST(ToDoList, HoldsSixteenCommandsAndDropsMoreRatherThanGrowing)
{
    ToDoList list;
    EXPECT_EQ(list.word(0), kEmptyToDo);
    EXPECT_TRUE(list.add(nsJoyTranslator::cmdPatternStep, -1));
    EXPECT_EQ(ToDoCommand(list.word(0)), 20);
    EXPECT_EQ(ToDoArgument(list.word(0)), -1);
    // Starts at 1 because the pattern step already takes the first slot.
    for (int i = 1; i < ToDoList::capacity(); ++i)
        EXPECT_TRUE(list.add(nsJoyTranslator::cmdStrumDown, 1));
    EXPECT_FALSE(list.add(nsJoyTranslator::cmdStrumUp, 1));
    // The reset is accepted even by a full list, and slots that were filled read as empty again.
    EXPECT_TRUE(list.add(nsJoyTranslator::cmdResetToDo));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.word(15), kEmptyToDo);
    EXPECT_TRUE(nsJoyTranslator::CommandsArray_BlockInSolo.contains(0));
    EXPECT_FALSE(nsJoyTranslator::CommandsArray_BlockInSolo.contains(1));
    EXPECT_TRUE(nsJoyTranslator::CommandsArray_Sound.contains(31));
}

TEST(StrummerParams, AStrumModePastTheTableReadsTheFirstModeInsteadOfStopping)
{
    ParamsStrummer_t p;
    // Only the first mode gets whammy mode 3, so reading 3 below proves the fallback.
    p.modes[0].whammyMode = 3;
    p.strumMode = 5; // the strum-mode parameter allows 5
    EXPECT_EQ(p._wmWamyMode(), 3);
    EXPECT_EQ(p.modes[0].pattern, APickingModeDescr_t::kNoPattern);
    EXPECT_EQ(p.modes[2].patternIndex(), 0);
    EXPECT_TRUE(p.modes[4].flag(APickingModeDescr_t::kEasyFlag));
    EXPECT_FALSE(p.modes[3].flag(APickingModeDescr_t::kEasyFlag));
}
