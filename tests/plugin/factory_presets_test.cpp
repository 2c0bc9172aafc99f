// The presets file the engine bundle ships, as the build wrote it: every list a player
// chooses from holds presets, and each one applies and sets something, against the knob
// table's defaults or against the shipped ones.
#include "guitar/GuitarKnobs.h"
#include "plugin/Config.h"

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
        CGuitarKnobs shipped(&master, nullptr);
        ASSERT_TRUE(shipped.Load(KAVELIN_FACTORY_DEFAULTS, plugin::config::kDefaultsMask));
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const std::string name = list->GetName(i);
            SCOPED_TRACE(name);
            CGuitarKnobs knobs(&master, nullptr);
            ASSERT_TRUE(list->SetKnobsVal(name.c_str(), knobs));
            EXPECT_EQ(list->CompareKnobsVal(name.c_str(), knobs), 0) << "every value taken as stored";
            // "No Humanising" is the table's humanising, "Natural Player" the shipped one.
            EXPECT_TRUE(list->CompareKnobsVal(name.c_str(), defaults) != 0
                || list->CompareKnobsVal(name.c_str(), shipped) != 0)
                << "a preset that changes nothing";
        }
    }
}
