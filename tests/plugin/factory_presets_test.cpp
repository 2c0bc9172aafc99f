// The presets file the engine bundle ships, as the build wrote it: every list a player
// chooses from holds presets, and each one applies and sets something.
#include "guitar/GuitarKnobs.h"

#include <gtest/gtest.h>

#include <string>

TEST(FactoryPresets, EveryListHoldsPresetsThatApplyAndDifferFromTheDefaults)
{
    CGuitarPresetsMaster master(nullptr);
    ASSERT_TRUE(master.Load(KAVELIN_FACTORY_PRESETS));
    for (const MXPresetsType* type :
        {&KeyboardPresetsType(), &ChartPresetsType(), &ControllersPresetsType(), &HumaniserPresetsType()}) {
        const MXPresets* list = master.GetPresetByID(type->GetID());
        ASSERT_NE(list, nullptr);
        SCOPED_TRACE(testing::Message() << "preset type " << std::hex << type->GetID());
        EXPECT_GE(list->GetCount(), 2u);
        const CGuitarKnobs defaults(&master, nullptr);
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const std::string name = list->GetName(i);
            SCOPED_TRACE(name);
            CGuitarKnobs knobs(&master, nullptr);
            ASSERT_TRUE(list->SetKnobsVal(name.c_str(), knobs));
            EXPECT_EQ(list->CompareKnobsVal(name.c_str(), knobs), 0) << "every value taken as stored";
            EXPECT_NE(list->CompareKnobsVal(name.c_str(), defaults), 0) << "a preset that changes nothing";
        }
    }
}
