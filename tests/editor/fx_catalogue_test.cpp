/*
 * Pins down the effect catalogue through its free functions: which value list a combo kind gets,
 * how list items turn into values and back, which name an effect id shows, and which parameter
 * kinds may stand first or second. The instrument kind, 0 to 2 here, can change the fret list, the
 * string list and some names. No engine or window is involved, so the tests share no state.
 */
#include "editor/FxCatalogue.h"
#include "ui/EffectDescriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace {

// A list is a run of NUL-terminated strings closed by an empty one. Each step skips a string and
// its terminator, and a null list gives an empty vector.
std::vector<std::string> Texts(const char* list)
{
    std::vector<std::string> out;
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

} // namespace

TEST(FxCatalogue, EachComboKindHasItsListAndFretsAndStringsFollowTheInstrumentKind)
{
    struct Case {
        int kind;
        int instrumentKind;
        std::vector<std::string> texts;
    };
    const std::vector<std::string> electricFrets = {"D#5 ... C6", "Open", "Fret 1", "Fret 2", "Fret 3   *", "Fret 4",
        "Fret 5   *", "Fret 6", "Fret 7   *", "Fret 8", "Fret 9   *", "Fret 10", "Fret 11", "Fret 12 * *", "Fret 13",
        "Fret 14", "Fret 15  *", "Fret 16", "Fret 17  *", "Fret 18"};
    // Takes the first 15 items, which end at "Fret 13" because fret n is item n + 1. Item 0 then
    // needs its own range text.
    std::vector<std::string> acousticFrets(electricFrets.begin(), electricFrets.begin() + 15);
    acousticFrets[0] = "D#5 ... G#5";
    const std::vector<std::string> strings = {"1", "2", "3", "4", "5", "6", "auto"};
    const Case cases[] = {
        {2, 1, {"4th", "4T", "8th", "8T", "16th", "16T", "32nd", "32T", "64th", "64T"}},
        {3, 0, {"mono", "4th down", "5th up", "Octave", "Power", "Power2", "2 Octaves", "Pwr Oct", "Pwr 2 Oct",
                   "4th up", "b5 up", "Pwr b5+Oct"}},
        {4, 0, acousticFrets},
        {4, 1, electricFrets},
        {4, 2, electricFrets},
        {5, 1, {"MIDI Control", "Auto Positive", "Auto Negative", "Modulation"}},
        {6, 1, {"8", "5'", "8'", "5''", "8''", "5'''"}},
        {7, 0, strings},
        {7, 1, strings},
        {7, 2, {"1", "2", "3", "4", "5", "6", "7", "8", "auto"}},
        {8, 2, {"Chords", "Bass'n'Chord", "Bass'n'Pick"}},
        {9, 0, {"off", "1", "2", "3"}},
        {10, 1, {"+3 octaves", "+2 octaves", "+1 octave", "0", "-1 octave", "-2 octaves", "-3 octaves"}},
        {11, 1, {"+1 octave", "unison"}},
    };
    for (const Case& c : cases) {
        const char* list = FxValueList(c.kind, c.instrumentKind);
        EXPECT_EQ(Texts(list), c.texts) << "kind " << c.kind << " instrument " << c.instrumentKind;
        EXPECT_EQ(FxValueListCount(list), static_cast<int>(c.texts.size()));
    }
    // Kinds 0 and 1 have no list, as the chooser shows them with a slider and a number field; -1
    // and 12 lie just outside the known kinds.
    for (int kind : {-1, 0, 1, 12})
        EXPECT_EQ(FxValueList(kind, 1), nullptr) << kind;
}

TEST(FxCatalogue, ItemsAndValuesMapOneToOneWithFretsOffByOneAndTransposeReversed)
{
    // Item 0 stands for -1, so item 13, "Fret 12 * *", gives 12. Kind 10 counts down from the top,
    // value = 3 - item, so item 6 gives -3.
    EXPECT_EQ(FxValueOfItem(4, 0), -1);
    EXPECT_EQ(FxValueOfItem(4, 1), 0);
    EXPECT_EQ(FxValueOfItem(4, 13), 12);
    EXPECT_EQ(FxValueOfItem(10, 0), 3);
    EXPECT_EQ(FxValueOfItem(10, 6), -3);
    EXPECT_EQ(FxValueOfItem(2, 4), 4);
    for (int kind = 2; kind <= 11; ++kind) {
        for (int item = 0; item < FxValueListCount(FxValueList(kind, 1)); ++item)
            EXPECT_EQ(FxItemOfValue(kind, FxValueOfItem(kind, item)), item) << kind;
    }
}

TEST(FxCatalogue, EveryRecordIsNamedByItsTableAndUnknownIdsByTheStub)
{
    // The expected name comes from the record found for the instrument kind, not from d.name,
    // because one id can have two names, as 10 does below.
    for (int kind : {0, 1, 2}) {
        for (const FxDescriptor& d : __Fxs_common)
            EXPECT_STREQ(FxName(d.id, kind), __Fxs(d.id, kind)->name) << d.id;
    }
    for (const FxDescriptor& d : __Fxs_acoustic)
        EXPECT_STREQ(FxName(d.id, 0), d.name);
    EXPECT_STREQ(FxName(37, 2), __Fxs_guitar8[0].name);
    EXPECT_STREQ(FxName(10, 0), "Tremolo(NoteOff)");
    EXPECT_STREQ(FxName(10, 1), "Repeat(NoteOff)");
    EXPECT_STREQ(FxName(6, 2), "Scrapes");
    // The last id is the smallest int, written as a subtraction because 2147483648 does not fit an
    // int.
    for (int id : {42, -6, 1000, -2147483647 - 1}) {
        for (int kind : {0, 1, 2})
            EXPECT_STREQ(FxName(id, kind), "(unknown effect)") << id;
    }
    // The pseudo-effects have names and nothing to edit.
    for (int id : {-1, -2, -3, -4, -5, -100}) {
        EXPECT_STRNE(FxName(id, 1), "(unknown effect)");
        EXPECT_EQ(__Fxs(id, 1)->parameterCount, 0);
    }
}

TEST(FxCatalogue, TheLandedTablesKeepThePlacementRuleTheChoosersBindBy)
{
    auto check = [](const FxDescriptor* table, int count) {
        for (int i = 0; i < count; ++i) {
            const FxDescriptor& d = table[i];
            if (d.parameterCount >= 1) {
                EXPECT_TRUE(FxKindFitsFirst(d.parameter1.kind)) << d.name;
            }
            if (d.parameterCount >= 2) {
                EXPECT_TRUE(FxKindFitsSecond(d.parameter2.kind)) << d.name;
            }
        }
    };
    check(__Fxs_common, kFxCommonCount);
    check(__Fxs_acoustic, kFxAcousticCount);
    check(__Fxs_guitar8, kFxGuitar8Count);
    // These kinds may stand first but not second, while 9 is the reverse, so a table entry that
    // swaps them would fail the check above.
    for (int kind : {5, 6, 7, 8, 10, 11}) {
        EXPECT_TRUE(FxKindFitsFirst(kind));
        EXPECT_FALSE(FxKindFitsSecond(kind));
    }
    EXPECT_FALSE(FxKindFitsFirst(9));
    EXPECT_TRUE(FxKindFitsSecond(9));
}
