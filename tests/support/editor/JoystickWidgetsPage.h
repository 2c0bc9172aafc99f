#pragma once
// A page of the Joystick panel's widgets bound to the fakes, for the gallery and the
// widget pictures: a mode page with the strum-mode group (strum combo, string editors,
// pattern combo, alternate bass), the hand radio pair, a number-and-slider pair, the
// star-power group with its brackets, a slot's effect chooser led by "Slow Strum" and
// the settings button. The page owns its fakes,
// master, widgets and controllers and takes them down with itself.
//
// Thread roles: [ui].
#include "editor/FakeQel.h"
#include "editor/FakeZuruvove.h"
#include "editor/ZuruvoveFx.h"
#include "editor/ZuruvoveWidgets.h"

#include <memory>

namespace kvtest {

class JoystickWidgetsPage : public Zorvanta::Pane {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 250;
    // The effect slot of the chooser.
    static constexpr int kStarPowerSlot = 30;

    JoystickWidgetsPage();
    ~JoystickWidgetsPage() override;
    // Builds the page at r and shows strum mode 2 ("Picking 1").
    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& r) override;

    FakeZuruvovePars pars;
    FakeQel qel;
    TestZuruvoveMaster master {&pars, &qel};
    Zorvanta::Zuruvove::WidgetKeeper keeper {&master};

    Zorvanta::Zuruvove::ModePage* page = nullptr;
    Zorvanta::Combo* strum = nullptr;
    Zorvanta::Combo* pattern = nullptr;
    Zorvanta::NumberEditor* firstString = nullptr;
    Zorvanta::NumberEditor* lastString = nullptr;
    Zorvanta::Zuruvove::CheckRadioButton* altBass = nullptr;
    Zorvanta::Zuruvove::CheckRadioButton* hands[2] = {};
    Zorvanta::Zuruvove::SettingsButton* settings = nullptr;
    Zorvanta::Zuruvove::ZuruvoveFx* starPowerFx = nullptr;
};

} // namespace kvtest
