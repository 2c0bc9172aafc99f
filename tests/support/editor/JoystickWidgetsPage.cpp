/*
 * Lays out the panel's widgets on one page and binds them to parameter ids over the fakes. The
 * constructor stores the starting values; Create builds the widgets, binds a controller to each
 * one that shows a parameter, and only then joins the master to the parameter set and updates
 * everything. From there on a changed parameter reaches the widgets through the master.
 */
#include "editor/JoystickWidgetsPage.h"

#include "editor/ZuruvoveViewControllers.h"

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;

namespace kvtest {

JoystickWidgetsPage::JoystickWidgetsPage()
{
    pars.patterns.mNames = {"Arpeggio Up", "Travis Picking", "Ballad 6/8"};
    pars.Store(zv::kStrumModePar, 2);
    pars.Store(21, 1);
    pars.Store(50, 0);
    qel.Store(static_cast<EQelPars>(80), 1);
    qel.mSlotState[kStarPowerSlot] = {15, true, {}, {3, 2, 0}};
}

// The members then go in reverse order of declaration: keeper before master, and master before
// pars, whose listener list it still has to leave. Keep that order in the class.
JoystickWidgetsPage::~JoystickWidgetsPage() { Destroy(); }

void JoystickWidgetsPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    page = keeper.Keep(zv::CreateModePage(this, Rect(0, 0, r.width, r.height - 1)));
    constexpr unsigned kRight = 2 | 4; // right-aligned, vertically centred
    constexpr unsigned kLeft = 4;

    zv::GroupBox* strumGroup = keeper.Keep(zv::CreateGroupBox(page, Rect(8, 40, 250, 116)));
    // The arguments are width, x and y: this label spans 4 to 68, where the combo of the same row
    // begins. Rows are 27 apart (2, 29, 56, 83).
    keeper.Keep(zv::CreateLabel(strumGroup, zv::FlatRect(64, 4, 2), "Mode: ", kRight));
    strum = keeper.Keep(zv::CreateCombo(strumGroup, zv::FlatRect(176, 68, 2)));
    // Entries count from 0, so the stored strum mode 2 selects "Picking 1".
    for (const char* mode : {"Strum", "Bass Strum", "Picking 1", "Picking 2", "Picking 3"})
        strum->AddString(mode);
    keeper.Keep(zv::CreateLabel(strumGroup, zv::FlatRect(64, 4, 29), "Strings: ", kRight));
    firstString = keeper.Keep(zv::CreateNumEditor(strumGroup, zv::FlatRect(44, 68, 29)));
    lastString = keeper.Keep(zv::CreateNumEditor(strumGroup, zv::FlatRect(44, 112, 29)));
    altBass = keeper.Keep(zv::CreateCheckButton("Alt.Bass", strumGroup, zv::ButtonRect(84, 160, 29)));
    keeper.Keep(zv::CreateLabel(strumGroup, zv::FlatRect(64, 4, 56), "Seq: ", kRight));
    pattern = keeper.Keep(zv::CreateCombo(strumGroup, zv::FlatRect(176, 68, 56)));
    keeper.Keep(zv::CreateLabel(strumGroup, zv::FlatRect(64, 4, 83), "Strength: ", kRight));
    // Takes the keeper itself, so its result isn't passed to Keep like the others.
    zv::CreateNumSlider(46, strumGroup, zv::FlatRect(176, 68, 83), keeper);

    zv::GroupBox* handGroup = keeper.Keep(zv::CreateGroupBox(page, Rect(8, 164, 250, 58)));
    hands[0] = keeper.Keep(zv::CreateRadioButton("Left hand", handGroup, zv::ButtonRect(110, 4, 2)));
    hands[1] = keeper.Keep(zv::CreateRadioButton("Right hand", handGroup, zv::ButtonRect(110, 4, 29)));

    auto* starPower = keeper.Keep(new zv::StarPowerFxGroup);
    starPower->Create(page, Rect(266, 40, 206, 100));
    keeper.Keep(zv::CreateLabel(starPower, Rect(4, 52, 40, 19), "on Tilt  ", kLeft));
    Combo* tiltAction = keeper.Keep(zv::CreateCombo(starPower, zv::FlatRect(140, 62, 32)));
    Combo* holdAction = keeper.Keep(zv::CreateCombo(starPower, zv::FlatRect(140, 62, 65)));

    keeper.Keep(zv::CreateLabel(page, zv::FlatRect(70, 266, 148), "Star power:", kLeft));
    starPowerFx = keeper.Keep(new zv::ZuruvoveFx(&qel, kStarPowerSlot, &pars));
    const int effects[] = {13, 15, 26};
    // The count must match the length of effects.
    starPowerFx->SetEffects(3, effects);
    starPowerFx->Create(page, zv::FlatRect(206, 266, 175));

    settings = keeper.Keep(zv::CreateSettingsButton("Settings"));
    // Placed from the right edge: at a width of 480 it covers 450 to 479, leaving one pixel free.
    settings->Create(page, Rect(r.width - 30, 1, 29, 33));

    keeper.Bind(new StaticComboController(zv::kStrumModePar, strum, 0));
    keeper.Bind(new SModeRangeController(7, firstString, 1));
    keeper.Bind(new SModeRangeController(8, lastString, 6));
    keeper.Bind(new SModePatternComboController(0, pattern, &pars, nullptr));
    keeper.Bind(new SModeButtonController(2, altBass));
    keeper.Bind(new DynamicComboController(55, tiltAction));
    keeper.Bind(new DynamicComboController(51, holdAction));
    ToggleButton* radios[] = {hands[0], hands[1]};
    keeper.Bind(new RadioController(69, 0, radios, 2));
    keeper.Bind(new RangeController(50, starPowerFx, false));
    master.Join();
    // Store told no listener about the starting values, so joining alone would not show them. This
    // comes last because the controllers must be bound by then.
    master.UpdateAll();
}

} // namespace kvtest
