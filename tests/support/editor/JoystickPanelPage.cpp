/*
 * Sets up the fakes behind a Joystick panel in the constructor, then builds the real view over
 * them in Create. The chosen Show value decides the stored parameters, the kind of guitar and what
 * is opened once the view exists. Play runs later as a deferred task and sends the guitar's input.
 */
#include "editor/JoystickPanelPage.h"

using namespace Zorvanta;

namespace kvtest {

namespace {
const int kStarPower[] = {13, 15, 26};
const int kStarPowerHold[] = {15, 26};
const int kDirPad[] = {20, 21};
} // namespace

JoystickPanelPage::JoystickPanelPage(Show show) : mShow(show)
{
    host.Answer("IZuruvove", static_cast<::Zuruvove::IZuruvove*>(&mode));
    host.Answer("GuitarUI::Knobs", static_cast<GuitarUI::Knobs*>(&knobs));
    host.Answer("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
    // Seven chords round the circle of fifths, every third minor.
    FakeChordMap tab("Campfire");
    // For i from 0 to 6 the second argument runs 0, 7, 2, 9, 4, 11, 6; i = 2 and i = 5 get 36 as
    // the third, the others 0.
    for (int i = 0; i < 7; ++i)
        tab.Set(static_cast<size_t>(ChordMapViewBase::i2b[i]), (i * 7) % 12, i % 3 == 2 ? 36 : 0);
    tabs.add(tab);
    mode.pars.chordMaps = &tabs;
    mode.Store(tab);
    qel.mElectric = show != kAcousticSettings;
    qel.Store(static_cast<EQelPars>(80), 1);
    qel.mSlotState[31] = {15, true, {}, {3, 2, 0}};
    mode.pars.patterns.mNames = {"Arpeggio Up", "Travis Picking"};
    // 1 for kSmartStrums, 5 for kSmartStrings, 2 for the other pages.
    mode.pars.Store(1, show == kSmartStrums ? 1 : show == kSmartStrings ? 5 : 2);
    mode.pars.Store(6, 2);
    guitars[0] = new FakeGameController("Guitar Hero X-plorer");
    guitars[1] = new FakeGameController("Rock Band Stratocaster");
    mode.manager.Attach(guitars[0]);
    mode.manager.Attach(guitars[1]);
    mode.current = guitars[1];
    mode.portAbsent = show == kPortAlert;
}

// The view works on pointers to the page's own fakes, so it has to come down here, before the
// members are destroyed.
JoystickPanelPage::~JoystickPanelPage() { Destroy(); }

void JoystickPanelPage::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    SetBackgroundColor(Color(40, 40, 40));
    view = std::make_unique<ZuruvoveView>(&mode.pars, &host, &qel, this);
    view->SetupFxStarPower(kStarPower, std::size(kStarPower));
    view->SetupFxStarPowerHold(kStarPowerHold, std::size(kStarPowerHold));
    view->SetupFxDirPad(kDirPad, std::size(kDirPad));
    view->SetPortProbe(&probe);
    view->Create(this, Rect(0, 0, r.width, r.height));
    // The panel follows the guitar in use from the next tick on; the guitar plays after.
    DeferTask(this, &JoystickPanelPage::Play);
    if (mShow == kSettings || mShow == kAcousticSettings)
        view->showSettings(true);
    // The help button's way: no preference is read.
    if (mShow == kPortAlert)
        view->OnTarnelButton(nullptr);
}

void JoystickPanelPage::Play()
{
    // The press is never followed by a release, so the button stays held in the picture.
    guitars[1]->Send(::Zuruvove::Event::ButtonEvent(2, true));
    guitars[1]->Send(::Zuruvove::Event::Of(::Zuruvove::Event::kTilt, 80));
}

void JoystickPanelPage::Destroy()
{
    // Both checks let Destroy run twice, as when the owner calls it and the destructor follows.
    if (view) {
        view->Destroy();
        view.reset();
    }
    if (Parent())
        Pane::Destroy();
}

} // namespace kvtest
