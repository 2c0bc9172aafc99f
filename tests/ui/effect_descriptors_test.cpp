/*
 * Checks the effect descriptor tables and the lookup over them. The lookup takes an id and a kind,
 * and falls from the rows of that kind to the common rows and then to a shared stub, so the same
 * id can give different names or ranges. The second test checks the layout of the tables directly.
 */
#include "ui/EffectDescriptors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace Zorvanta;

TEST(EffectDescriptors, TheLookupPrefersTheKindsOwnRowsThenTheCommonOnesThenTheStub)
{
    struct Case {
        int id;
        int kind;
        const char* name;
        int count;
        FxParameter first;
    };
    // Id 37 shows the preference: kind 2 gets 8 as its third number where kinds 0 and 1 get 6. Ids
    // 42 and -6 are in no table and give the stub's name.
    const Case cases[] = {
        {2, 0, "PalmMute", 0, {0, 0, 0, 0}},
        {2, 1, "BridgeMute", 2, {0, 0, 128, 128}},
        {2, 2, "BridgeMute", 2, {0, 0, 128, 128}},
        {37, 2, "String Select", 1, {7, 0, 8, 0}},
        {37, 0, "String Select", 1, {7, 0, 6, 0}},
        {37, 1, "String Select", 1, {7, 0, 6, 0}},
        {30, 0, "FretPosition", 1, {4, -1, 13, 0}},
        {30, 1, "FretPosition", 1, {4, -1, 18, 0}},
        {30, 2, "FretPosition", 1, {4, -1, 18, 0}},
        {6, 0, "Smacks", 0, {0, 0, 0, 0}},
        {6, 3, "Scrapes", 0, {0, 0, 0, 0}},
        {42, 1, "(unknown effect)", 0, {0, 0, 0, 0}},
        {42, 0, "(unknown effect)", 0, {0, 0, 0, 0}},
        {-1, 1, "velo<", 0, {0, 0, 0, 0}},
        {-2, 2, "velo>", 0, {0, 0, 0, 0}},
        {-3, 0, "to Bass'n'Pick", 0, {0, 0, 0, 0}},
        {-4, 1, "to Bass'n'Chord", 0, {0, 0, 0, 0}},
        {-5, 1, "to Chords", 0, {0, 0, 0, 0}},
        {-100, 1, "Slow Strum", 0, {0, 0, 0, 0}},
        {-6, 1, "(unknown effect)", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const FxDescriptor* d = __Fxs(c.id, c.kind);
        // An unknown id gives the stub rather than null, so a caller can read the result without a
        // check; the assertion guards the reads below.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, c.name) << c.id << " kind " << c.kind;
        EXPECT_EQ(d->parameterCount, c.count) << c.id;
        EXPECT_EQ(d->parameter1.kind, c.first.kind) << c.id;
        EXPECT_EQ(d->parameter1.minimum, c.first.minimum) << c.id;
        EXPECT_EQ(d->parameter1.maximum, c.first.maximum) << c.id;
        EXPECT_EQ(d->parameter1.defaultValue, c.first.defaultValue) << c.id;
    }
    // Compares addresses: a miss returns the one shared stub, whose id is INT_MIN.
    EXPECT_EQ(__Fxs(42, 1), &__Fx_stub);
    EXPECT_EQ(__Fx_stub.id, INT_MIN);
}

TEST(EffectDescriptors, TheCommonRowsRunFromZeroToFortyOneThenTheSpecialIds)
{
    // For ids 0 to 41 the row number equals the id, so a row put in between would break this.
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(__Fxs_common[i].id, i);
    // The special ids fill rows 42 to 47 in this order, which is not sorted.
    const int specials[] = {-2, -1, -5, -4, -3, -100};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(__Fxs_common[42 + i].id, specials[i]);
    // Parameters beyond the count are zero, in every table.
    for (const FxDescriptor* table : {__Fxs_common, __Fxs_acoustic, __Fxs_guitar8}) {
        const int n = table == __Fxs_common ? kFxCommonCount : table == __Fxs_acoustic ? kFxAcousticCount : 1;
        for (int i = 0; i < n; ++i) {
            const FxDescriptor& d = table[i];
            const FxParameter zero {0, 0, 0, 0};
            // A row with one parameter has just its second checked, a row with none has both, and
            // a row with two is skipped.
            if (d.parameterCount < 2) {
                EXPECT_EQ(std::memcmp(&d.parameter2, &zero, sizeof zero), 0) << d.name;
            }
            if (d.parameterCount < 1) {
                EXPECT_EQ(std::memcmp(&d.parameter1, &zero, sizeof zero), 0) << d.name;
            }
        }
    }
}
