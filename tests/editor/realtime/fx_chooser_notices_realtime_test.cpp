/*
 * Fires effect notices at a full set of choosers from an audio thread and checks that they
 * allocate nothing and change nothing on screen until the UI thread ticks. The fake engine's state
 * is changed directly first and the notices follow; the choosers mark their hand-offs and show the
 * new state at the tick.
 */
#include "AllocCounter.h"

#include "base/RealTime.h"
#include "editor/FakeQel.h"
#include "editor/FxControl.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeQel;

TEST(EffectChooserAudioThreadNotices, ANoticeOnTheAudioThreadOnlyPostsAndTheChooserChangesAtTheNextTick)
{
    FakeQel qel;
    qel.Store(static_cast<EQelPars>(80), 1);
    kvtest::TestRootPane root(Rect(0, 0, 400, 1000));
    const int ids[] = {15, 40, 28};
    // As many listening choosers as the editor shows at most: 33 key-switch slots and five
    // manual-effect choosers.
    std::vector<std::unique_ptr<FxControl>> slots;
    for (int slot = 3; slot <= 35; ++slot) {
        qel.mSlotState[static_cast<size_t>(slot)].fx = 15;
        slots.push_back(std::make_unique<FxControl>(&qel, slot));
        slots.back()->SetEffects(3, ids, -1);
        // Rows are 22 high, so slot 35 ends at 726 and the manual choosers, from 800 to 910, do
        // not overlap them inside the 1000-high root.
        slots.back()->Create(&root, Rect(0, 22 * (slot - 3), 360, 22));
    }
    std::vector<std::unique_ptr<FxManual>> manuals;
    for (int i = 0; i < 5; ++i) {
        manuals.push_back(std::make_unique<FxManual>(&qel));
        manuals.back()->SetEffects(3, ids, -1);
        manuals.back()->Create(&root, Rect(0, 800 + 22 * i, 360, 22));
    }
    ASSERT_EQ(manuals.front()->Current(), 15);
    // Empties the fake's record of calls made during set-up, so the check at the end sees only
    // what the notices and the tick caused.
    qel.Take();

    // The engine changes what the performance plays, then tells its listeners.
    for (int slot = 3; slot <= 35; ++slot)
        qel.mSlotState[static_cast<size_t>(slot)].fx = 40;
    qel.mManualState[15].values[1] = 9; // the duration of "Trill"
    const size_t allocations = kvtest::AllocationsOnAudioThread([&] {
        for (int round = 0; round < 100; ++round) {
            for (int slot = 0; slot < FakeQel::kSlots; ++slot)
                qel.FireFx({slot, 1, 1});
            qel.FireFx({15, 0, 0});
            qel.SetIndicator(7, round % 2 ? 1 : -1);
            qel.FireFx({SoloFx::kAllFx, 0, 1});
        }
    });
    EXPECT_EQ(allocations, 0u);
    for (auto& fx : slots) {
        EXPECT_EQ(fx->EffectCombo().GetSelectionText(), "Trill") << "nothing changes before the UI thread's tick";
        // The old name together with a pending mark shows that the notice was received and held
        // back, rather than lost.
        EXPECT_NE(fx->HandOff().Pending(), 0u);
    }
    EXPECT_EQ(manuals.front()->ValueCombo(2).GetSelection(), 0);

    root.Tick();
    for (auto& fx : slots) {
        EXPECT_EQ(fx->EffectCombo().GetSelectionText(), "Transpose") << fx->Slot();
        EXPECT_EQ(fx->HandOff().Pending(), 0u);
    }
    EXPECT_EQ(manuals.front()->ValueCombo(2).GetSelectionText(), "64T");
    // Showing the engine's state wrote nothing back.
    EXPECT_EQ(qel.Take({"FxControl_SetFx", "FxControl_SetOn", "FxControl_SetParam", "FxManual_SetOn",
                  "FxManual_SetValue"}),
        std::vector<std::string> {});
    for (auto& fx : slots)
        fx->Destroy();
    for (auto& fx : manuals)
        fx->Destroy();
}
