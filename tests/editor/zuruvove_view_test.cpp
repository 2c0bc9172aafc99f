// The Joystick panel over the fakes of the Joystick mode, its devices and the engine.
#include "editor/ZuruvoveView.h"

#include "GuitarSynthDouble.h"
#include "XdgFolders.h"
#include "base/Module.h"
#include "editor/EditorPictures.h"
#include "editor/FakeHost.h"
#include "editor/FakeJoystickMode.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/JoystickPanelPage.h"
#include "editor/KeySwitchWindow.h"
#include "editor/PaneTreeDump.h"
#include "ui/Popup.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"
#include "ui/Tooltips.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;
using kvtest::FakeGameController;
using kvtest::FakeMidiPortProbe;
using platform::MidiPortState;

namespace {

// The same rectangle sizes the root pane and is handed to Create, so expected frames can be
// checked against it: page 0 at (1, 30, 899, 390) ends at x 900 and y 420.
constexpr Rect kPanel(0, 0, 900, 420);
// Open passes each of these arrays with a literal count, so a changed length needs the matching 3
// or 2 changed there too.
const int kStarPower[3] = {13, 15, 26};
const int kStarPowerHold[2] = {15, 26};
const int kDirPad[2] = {20, 21};

// Walks the tree with an explicit stack and returns matches in depth-first order, parents before
// children and siblings by index. The root itself is tested too. Callers depend on this order when
// they take front() or index 3 of the result.
template <class T>
std::vector<T*> FindAll(Pane& root)
{
    std::vector<T*> found;
    std::vector<Pane*> todo {&root};
    while (!todo.empty()) {
        Pane* p = todo.back();
        todo.pop_back();
        // The cast also accepts classes derived from T, so a search for a base class includes its
        // specialised controls and shifts the indexes accordingly.
        if (auto* t = dynamic_cast<T*>(p))
            found.push_back(t);
        // Children are pushed last to first because the stack pops the newest entry. With children
        // A and B, B is pushed before A, so A and its whole subtree come out before B.
        for (int i = p->SubpaneCount() - 1; i >= 0; --i)
            todo.push_back(p->SubpaneAt(i));
    }
    return found;
}

// Returns the first exact caption match in tree order, or null. The acoustic test uses the null as
// its evidence that the check was not built.
zv::CheckRadioButton* FindCheck(Pane& root, const char* caption)
{
    for (auto* b : FindAll<zv::CheckRadioButton>(root)) {
        if (b->Label().Text() == caption)
            return b;
    }
    return nullptr;
}

[[maybe_unused]] Button* FindButton(Pane& root, const char* caption)
{
    for (Button* b : FindAll<Button>(root)) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Members are destroyed in reverse order of declaration, so the view stands last: the fakes and
// the root pane it points to must outlive it. The pars pointer likewise has to follow mode, whose
// address it takes.
class JoystickPanel : public ::testing::Test {
protected:
    JoystickPanel()
    {
        Module::Init("Kavelin", nullptr);
        // The offer flag belongs to the class and survives each view. Without this reset, a test
        // that had shown the alert would keep a later one in the same process from getting its
        // own.
        ZuruvoveView::ResetPortOffer();
        // Each cast selects the interface's own base part of the fake before the pointer is handed
        // over under that name. The layout test checks that the view asks for these three names in
        // this order.
        host.Answer("IZuruvove", static_cast<::Zuruvove::IZuruvove*>(&mode));
        host.Answer("GuitarUI::Knobs", static_cast<GuitarUI::Knobs*>(&knobs));
        host.Answer("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
        // Parameter 1 is the play mode. Value 2 makes page 0 the visible one, which is the
        // starting state the tests assume.
        mode.pars.Store(1, 2);
        qel.mElectric = true;
    }
    ~JoystickPanel() override { Close(); }

    // Builds the view with its effect lists and probe in place before Create runs. Passing false
    // leaves it uncreated, for tests that must act before Create or delete the view without it.
    // Call Close before opening again: the assignment constructs the new view before deleting the
    // old one.
    ZuruvoveView& Open(bool create = true)
    {
        // The parameters come through the pars pointer instead of mode.pars directly, so a test
        // can substitute its own object before calling Open.
        view = std::make_unique<ZuruvoveView>(pars, &host, &qel, &root);
        view->SetupFxStarPower(kStarPower, 3);
        view->SetupFxStarPowerHold(kStarPowerHold, 2);
        view->SetupFxDirPad(kDirPad, 2);
        view->SetPortProbe(&probe);
        if (create)
            view->Create(&root, kPanel);
        return *view;
    }
    // Destroy has to run while the view object still exists, so it precedes the deletion. The
    // pointer is null afterwards, which makes the fixture destructor's later call harmless when a
    // test has already closed the panel.
    void Close()
    {
        if (view) {
            view->Destroy();
            view.reset();
        }
    }
    // Shows the panel (running the port check) and answers what it wrote to standard error.
    std::string Show()
    {
        ::testing::internal::CaptureStderr();
        view->SetVisible(true);
        return ::testing::internal::GetCapturedStderr();
    }
    // Indexes 0 to 2 are the pages for play modes 2, 1 and 5 in that order; index 3 is the
    // settings page, which can be visible beside one of them.
    std::vector<bool> PagesShown() const
    {
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(view->Page(i)->IsVisible());
        return shown;
    }
    std::vector<bool> TabsSelected() const
    {
        std::vector<bool> selected;
        for (int i = 0; i < 4; ++i)
            selected.push_back(view->PageButton(i)->isSelected());
        return selected;
    }
    Combo* DeviceCombo() const
    {
        // The settings' "Controller: " combo, the first of the settings content.
        return FindAll<Combo>(*view->SettingsContent()).front();
    }

    kvtest::XdgFolders folders;
    kvtest::FakeQel qel;
    kvtest::FakeJoystickMode mode;
    kvtest::FakeZuruvovePars* pars = &mode.pars;
    kvtest::FakeKnobs knobs;
    kvtest::GuitarSynthDouble synth;
    kvtest::FakeHost host;
    // The probe's answer matters once the mode reports its port absent. With mode.portAbsent left
    // false, PortMissing here produces neither a warning nor a help button.
    FakeMidiPortProbe probe {MidiPortState::PortMissing};
    kvtest::TestRootPane root {kPanel};
    std::unique_ptr<ZuruvoveView> view;
};

} // namespace

// Tabs 0 to 2 abut: 1 + 130 = 131 and 131 + 130 = 261. The settings page ends at the right edge,
// 340 + 560 = 900. The chord tab view is placed relative to page 0 and fills it to the bottom, 98
// + 292 = 390.
TEST_F(JoystickPanel, TheShellsOrderGivesTheTabsPagesAndSettingsTheirRectangles)
{
    ZuruvoveView& v = Open();
    EXPECT_EQ(host.asked, (std::vector<std::string> {"IZuruvove", "GuitarUI::Knobs", "IGuitarSynth"}));
    EXPECT_EQ(v.PageButton(0)->Frame(), Rect(1, 1, 130, 30));
    EXPECT_EQ(v.PageButton(1)->Frame(), Rect(131, 1, 130, 30));
    EXPECT_EQ(v.PageButton(2)->Frame(), Rect(261, 1, 130, 30));
    EXPECT_EQ(v.PageButton(3)->Frame(), Rect(870, 1, 29, 33));
    EXPECT_EQ(v.Page(0)->Frame(), Rect(1, 30, 899, 390));
    EXPECT_EQ(v.Page(1)->Frame(), Rect(1, 30, 899, 164));
    EXPECT_EQ(v.Page(2)->Frame(), Rect(1, 30, 899, 164));
    EXPECT_EQ(v.Page(3)->Frame(), Rect(340, 30, 560, 216));
    EXPECT_EQ(v.ChordTabView()->Frame(), Rect(0, 98, 899, 292));
    // Play mode 2 shows "Color Tabs".
    EXPECT_EQ(PagesShown(), (std::vector<bool> {true, false, false, false}));
    EXPECT_EQ(v.Strips().size(), 3u);
    EXPECT_EQ(static_cast<Pane*>(v.Strips()[0])->Frame(), Rect(408, 5, 83, 23));

    // No play mode shows all four pages together, so they are made visible by hand before the
    // whole tree is compared with the stored dump.
    for (int page = 0; page < 4; ++page)
        v.Page(page)->SetVisible(true);
    EXPECT_TRUE(kvtest::MatchesDump(kvtest::DumpPaneTree(v), "joystick_panel_electric"));
}

// The instrument kind is set before Open because the settings content is built from it. Closing at
// the end of each pass makes the next one build afresh.
TEST_F(JoystickPanel, AnAcousticInstrumentShowsTheHarmonicsCheckInsteadOfTheStrumbarCombo)
{
    for (bool electric : {true, false}) {
        qel.mElectric = electric;
        ZuruvoveView& v = Open();
        Pane& settings = *v.SettingsContent();
        zv::CheckRadioButton* check = FindCheck(settings, "Harmonics on Strumbar Hold");
        bool comboLabel = false;
        for (ALabel* l : FindAll<ALabel>(settings))
            comboLabel |= l->Text() == "Strumbar Hold: ";
        EXPECT_EQ(check != nullptr, !electric);
        EXPECT_EQ(comboLabel, electric);
        if (check) {
            EXPECT_EQ(check->Frame(), Rect(10, 160, 228, 23));
            mode.pars.Take();
            check->DoCommand();
            EXPECT_EQ(mode.pars.GetPar(52), 1);
        }
        Close();
    }
}

// Modes 2, 1 and 5 map to pages 0, 1 and 2, while 3, 4, 6 and 7 show no page and select no tab.
// The expectations follow SetPar without a tick, so the panel must react within the notification
// itself.
TEST_F(JoystickPanel, ThePlayModeChoosesThePageAndATabClickWritesItWithoutShowingIt)
{
    ZuruvoveView& v = Open();
    using Shown = std::vector<bool>;
    struct Case {
        int mode;
        Shown pages;
    };
    for (const Case& c : {Case {1, {false, true, false, false}}, Case {2, {true, false, false, false}}, Case {5, {false, false, true, false}},
             Case {3, Shown(4, false)}, Case {4, Shown(4, false)}, Case {6, Shown(4, false)}, Case {7, Shown(4, false)}}) {
        mode.pars.SetPar(1, c.mode);
        EXPECT_EQ(PagesShown(), c.pages) << c.mode;
        EXPECT_EQ(TabsSelected(), c.pages) << c.mode;
    }

    // A click on another tab asks for its mode; the page follows what the mode reports.
    mode.pars.SetPar(1, 2);
    // Recorded calls are discarded here and read back below through Take, so a check covers what
    // happened since the previous Take.
    mode.pars.Take();
    v.PageButton(2)->DoCommand();
    EXPECT_EQ(mode.pars.GetPar(1), 5);
    EXPECT_EQ(PagesShown(), (Shown {false, false, true, false}));

    // Settings open; a click on the selected tab closes them and keeps the page.
    v.PageButton(3)->DoCommand();
    EXPECT_EQ(PagesShown(), (Shown {false, false, true, true}));
    EXPECT_TRUE(v.PageButton(3)->isSelected());
    mode.pars.Take();
    v.PageButton(2)->DoCommand();
    EXPECT_EQ(PagesShown(), (Shown {false, false, true, false}));
    EXPECT_EQ(TabsSelected(), (Shown {false, false, true, false}));
    // rfind with start position 0 matches solely at the beginning of the string, so npos means the
    // call is not a SetPar. Closing the settings must not write the play mode again.
    for (const std::string& call : mode.pars.Take())
        EXPECT_EQ(call.rfind("SetPar", 0), std::string::npos) << call;
}

// Separates the request from the result. With a parameter object that merely records the write,
// page and tab must stay on mode 2 until the change is reported back.
TEST_F(JoystickPanel, ATabClickChangesNothingUntilTheModeReportsIt)
{
    // A mode that takes its time: a write is only remembered until the test passes it on.
    struct SlowPars : kvtest::FakeZuruvovePars {
        void SetPar(::Zuruvove::ParId id, int value) override { asked.emplace_back(id, value); }
        std::vector<std::pair<int, int>> asked;
    } slow;
    slow.Store(1, 2);
    // The redirection must come before Open, which hands this pointer to the view's constructor.
    pars = &slow;
    ZuruvoveView& v = Open();
    v.PageButton(1)->DoCommand();
    EXPECT_EQ(slow.asked, (std::vector<std::pair<int, int>> {{1, 1}}));
    EXPECT_EQ(PagesShown(), (std::vector<bool> {true, false, false, false}));
    EXPECT_EQ(TabsSelected(), (std::vector<bool> {true, false, false, false}));
    // The qualified call bypasses the override above and runs the base fake's SetPar, which stores
    // the value and notifies the panel as a real change would.
    slow.FakeZuruvovePars::SetPar(1, 1);
    EXPECT_EQ(PagesShown(), (std::vector<bool> {false, true, false, false}));
    EXPECT_EQ(TabsSelected(), (std::vector<bool> {false, true, false, false}));
    // The local slow object dies at the end of this body, before the fixture destructor runs, so
    // the view that refers to it has to be closed here.
    Close();
}

TEST_F(JoystickPanel, HidingAndShowingRestoresThePageAndAnEngineChangeWhileHiddenReachesNoControl)
{
    ZuruvoveView& v = Open();
    mode.pars.SetPar(1, 1);
    // Index 3 depends on the order in which the settings are built. The frame assertion below
    // stops the test if another number editor has moved into that position.
    auto* velo = FindAll<NumberEditor>(*v.SettingsContent())[3]; // "Velo Curve:" on engine 13
    ASSERT_EQ(velo->Frame(), Rect(97, 4, 46, 23));
    v.SetVisible(false);
    EXPECT_EQ(PagesShown(), std::vector<bool>(4, false));
    EXPECT_EQ(TabsSelected(), std::vector<bool>(4, false));
    // While hidden, the editor must keep its old 0. Showing the panel then reads the engine's
    // current 2, so changes missed in between are not lost.
    qel.SetPar(static_cast<EQelPars>(13), 2);
    EXPECT_EQ(velo->GetValue(), 0);
    v.SetVisible(true);
    EXPECT_EQ(velo->GetValue(), 2);
    EXPECT_EQ(PagesShown(), (std::vector<bool> {false, true, false, false}));
    // Shown, an engine change reaches it at once on the UI thread.
    qel.SetPar(static_cast<EQelPars>(13), 3);
    EXPECT_EQ(velo->GetValue(), 3);
}

TEST_F(JoystickPanel, IdsOfOtherKindsReadZeroAndThreeEngineParametersAreDescribedByThePanel)
{
    ZuruvoveView& v = Open();
    // Clears the calls made during set-up, so the later emptiness check speaks for just the write,
    // read and description of foreign ids.
    qel.Take();
    v.SetPar(0x2000 + 5, 9);
    EXPECT_EQ(v.GetPar(0x2000 + 5), 0);
    EXPECT_FALSE(v.CopyParameterInfo(0x3000));
    EXPECT_TRUE(qel.Take().empty());
    // 120 lies inside the 45 to 300 range expected for parameter 47, and the loop compares the
    // described default with the engine's own value instead of a fixed number.
    qel.SetDefault(static_cast<EQelPars>(47), 120);
    struct Case {
        int id;
        long min, max;
    };
    for (const Case& c : {Case {13, 0, 3}, Case {47, 45, 300}, Case {96, 40, 200}}) {
        Ref<::Zuruvove::IZuruvoveParInfo> info = v.CopyParameterInfo(zv::Par(zv::kEditorPars, c.id));
        ASSERT_TRUE(info) << c.id;
        EXPECT_EQ(info->MinimumValue(), c.min);
        EXPECT_EQ(info->MaximumValue(), c.max);
        EXPECT_EQ(info->DefaultValue(), qel.GetDefVal(static_cast<EQelPars>(c.id)));
    }
    // Parameter 14 is of the editor kind but has no description from the panel, so a null result
    // is expected for it.
    EXPECT_FALSE(v.CopyParameterInfo(zv::Par(zv::kEditorPars, 14)));
}

TEST_F(JoystickPanel, TheChooserFollowsTheModesDevicesAcrossThreads)
{
    Ref<FakeGameController> first(new FakeGameController("Guitar One"));
    Ref<FakeGameController> second(new FakeGameController("Guitar Two"));
    mode.manager.Attach(first);
    mode.manager.Attach(second);
    // The current device is deliberately not the first attached, so selection 1 proves that the
    // combo follows the mode and does not simply pick item 0.
    mode.current = second;
    ZuruvoveView& v = Open();
    // The chooser is filled by deferred work, so the combo is read after a tick.
    root.Tick();
    Combo* combo = DeviceCombo();
    ASSERT_EQ(combo->Frame(), Rect(83, 10, 346, 23));
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetItemText(0), "Guitar One");
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(v.CurrentDevice(), second.get());

    // Tilt and buttons come on the device's thread and show after the tick.
    second->SendOnThread(::Zuruvove::Event::Of(::Zuruvove::Event::kTilt, 0xF0));
    second->SendOnThread(::Zuruvove::Event::ButtonEvent(2, true));
    // The tilt display still holds its initial 64 because the event waits for the UI thread. After
    // the tick, 0xF0 is read as a signed byte: 240 - 256 = -16.
    EXPECT_EQ(v.DeviceBox()->TiltValue(), 64);
    root.Tick();
    EXPECT_EQ(v.DeviceBox()->TiltValue(), -16);
    // Buttons are kept as a bit mask, so button 2 gives 1 << 2 = 4, and each strip must show the
    // same mask.
    for (ButtonsView* strip : v.Strips())
        EXPECT_EQ(strip->Buttons(), 1u << 2);
    second->Send(::Zuruvove::Event::ButtonEvent(2, false));
    root.Tick();
    EXPECT_EQ(v.Strips()[0]->Buttons(), 0u);

    // "Set" beside "   Max: " writes what the tilt display shows.
    second->Send(::Zuruvove::Event::Of(::Zuruvove::Event::kTilt, 100));
    root.Tick();
    // The first Set button copies the displayed tilt, 100, into parameter 65. The tick above is
    // needed first, since the display would otherwise still hold -16.
    v.SetButtons()[0]->DoCommand();
    EXPECT_EQ(mode.pars.GetPar(65), 100);

    v.LearnButton()->DoCommand();
    EXPECT_EQ(second->learns, 1);
    EXPECT_EQ(first->learns, 0);

    // A refused choice shows the mode's own after the deferred update.
    mode.acceptChoices = false;
    // The user's pick of item 0 reaches the mode by name. As the mode refuses it, the combo has to
    // fall back to item 1, the device still current.
    combo->OnMenu(0);
    EXPECT_EQ(mode.choices, (std::vector<std::string> {"Guitar One"}));
    root.Tick();
    EXPECT_EQ(combo->GetSelection(), 1);

    // Unplugged on the device thread: one item left, and nothing selected.
    mode.current = nullptr;
    mode.manager.DetachOnThread(second.get());
    EXPECT_EQ(combo->GetCount(), 2);
    root.Tick(2);
    EXPECT_EQ(combo->GetCount(), 1);
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(combo->DefaultText(), "< Select controller >");
    EXPECT_EQ(v.CurrentDevice(), nullptr);
    // With no current device the click must reach nobody; the learn count stays at the 1 from the
    // earlier click.
    v.LearnButton()->DoCommand();
    EXPECT_EQ(second->learns, 1);
}

TEST_F(JoystickPanel, TheDeviceComboSaysWhenThereIsNoControllerAndArrivalsAfterADestroyAreDropped)
{
    Open();
    root.Tick();
    Combo* combo = DeviceCombo();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->DefaultText(), "< No controller found >");
    Ref<FakeGameController> pad(new FakeGameController("Pad"));
    mode.manager.AttachOnThread(pad);
    root.Tick(2);
    EXPECT_EQ(combo->GetCount(), 1);
    // No tick follows before Close, so this arrival is still queued when the panel is destroyed.
    mode.manager.AttachOnThread(Ref<FakeGameController>(new FakeGameController("Late")));
    Close();
    root.Tick(2); // the queued arrival finds its box gone
    EXPECT_EQ(mode.manager.AddedListeners(), 0);
    EXPECT_EQ(mode.manager.RemovedListeners(), 0);
}

namespace {

std::vector<AlertPopupPane*> OpenAlerts(kvtest::TestRootPane& root) { return FindAll<AlertPopupPane>(root); }

// The alert's lines joined again: the breaks it was given to fit stand for blanks.
std::string AlertText(const AlertPopupPane& alert)
{
    std::string text;
    for (const String& line : alert.Lines())
        text += std::string(line.c_str()) + (line == alert.Lines().back() ? "" : " ");
    return text;
}

} // namespace

// The warning is printed on every show, but the alert is offered once per process until
// ResetPortOffer, so two shows leave two warnings and a single alert pane.
TEST_F(JoystickPanel, TwoShowsWithThePortMissingWarnTwiceAndOfferTheAlertOnce)
{
    mode.portAbsent = true;
    ZuruvoveView& v = Open();
    const std::string first = Show();
    v.SetVisible(false);
    EXPECT_EQ(first + Show(), "WARNING: Kavelin Joystick MIDI port is not open!\nWARNING: Kavelin Joystick MIDI port is not open!\n");
    std::vector<AlertPopupPane*> alerts = OpenAlerts(root);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(v.AlertOpen());
    EXPECT_FALSE(ZuruvoveView::PortOfferPending());
    // The alert is centred across the panel: (900 - 600) / 2 = 150.
    EXPECT_EQ(alerts[0]->contentFrame(), Rect(150, 100, 600, 120));
    EXPECT_EQ(AlertText(*alerts[0]),
        "Guitar Controller events are recorded onto a DAW's MIDI track through the ALSA sequencer port \"Kavelin Joystick\". "
        "The port could not be created. Refer to Kavelin User Manual, Joystick section for details.");
    for (const String& line : alerts[0]->Lines())
        EXPECT_LE(line.GetLength(), 96) << line.c_str();

    // "OK" leaves the preference alone; the help button shows the alert again.
    alerts[0]->onButton(FindButton(*alerts[0], "OK"));
    root.Tick();
    EXPECT_FALSE(v.AlertOpen());
    // The fallback -5 coming back shows that the key was not written at all; a stored 0 would be
    // told apart from it.
    EXPECT_EQ(Module::GetProfileInt("", ZuruvoveView::kPortPreference, -5), -5);
    ASSERT_TRUE(v.PortHelpButton());
    EXPECT_EQ(v.PortHelpButton()->text(), "MIDI PORT HELP");
    EXPECT_EQ(v.PortHelpButton()->Frame(), Rect(400, 162, 149, 27));
    v.PortHelpButton()->DoCommand();
    v.PortHelpButton()->DoCommand(); // one open at a time
    alerts = OpenAlerts(root);
    ASSERT_EQ(alerts.size(), 1u);
    // "Don't ask again" writes the preference.
    alerts[0]->onButton(FindButton(*alerts[0], "Don't ask again"));
    root.Tick();
    EXPECT_EQ(Module::GetProfileInt("", ZuruvoveView::kPortPreference, 0), 1);
    EXPECT_TRUE(OpenAlerts(root).empty());
}

// The preference stops the check before it probes or uses up the offer, which therefore stays
// pending. The single counted probe belongs to the settings page.
TEST_F(JoystickPanel, WithThePreferenceSetTheCheckOnlyWarns)
{
    mode.portAbsent = true;
    Module::WriteProfileInt("", ZuruvoveView::kPortPreference, 1);
    Open();
    EXPECT_EQ(Show(),
        "WARNING: Kavelin Joystick MIDI port is not open!\nWARNING: Kavelin Joystick MIDI port warning disabled.\n");
    EXPECT_TRUE(OpenAlerts(root).empty());
    EXPECT_TRUE(ZuruvoveView::PortOfferPending());
    EXPECT_EQ(probe.probes, 1); // only the settings asked, for the help button
}

TEST_F(JoystickPanel, TheAlertFollowsTheProbesDiagnosisAndAPresentPortShowsNone)
{
    struct Case {
        MidiPortState state;
        const char* last;
    };
    for (const Case& c : {Case {MidiPortState::SequencerMissing,
                              "The ALSA sequencer is not loaded: run \"sudo modprobe snd-seq\" (add snd-seq to /etc/modules to keep it), then "
                              "restart Kavelin."},
             Case {MidiPortState::SequencerDenied, "/dev/snd/seq cannot be opened: add your user to the \"audio\" group and log in again."},
             Case {MidiPortState::PortMissing, "The port could not be created. Refer to Kavelin User Manual, Joystick section for details."}}) {
        // Each pass needs the offer restored, because the alert shown in the pass before has used
        // it up.
        ZuruvoveView::ResetPortOffer();
        mode.portAbsent = true;
        probe.state = c.state;
        ZuruvoveView& v = Open();
        Show();
        std::vector<AlertPopupPane*> alerts = OpenAlerts(root);
        ASSERT_EQ(alerts.size(), 1u);
        const std::string text = AlertText(*alerts[0]);
        EXPECT_EQ(text.substr(text.size() - std::string(c.last).size()), c.last);
        // PortMessage separates its two sentences with a line break, whereas AlertText above
        // joined the displayed lines with blanks; that is why only the tail is compared there.
        EXPECT_EQ(std::string(ZuruvoveView::PortMessage(c.state).c_str()),
            "Guitar Controller events are recorded onto a DAW's MIDI track through the ALSA sequencer port \"Kavelin Joystick\".\n"
                + std::string(c.last));
        EXPECT_TRUE(v.PortHelpButton());
        // OK closes the alert without storing the preference. "Don't ask again" would suppress the
        // alert in the following pass.
        alerts[0]->onButton(FindButton(*alerts[0], "OK"));
        root.Tick();
        Close();
    }

    ZuruvoveView::ResetPortOffer();
    // Here the mode reports its port absent while the probe finds it. The panel still warns, but
    // has nothing to advise, so it shows no alert or help button and keeps the offer pending.
    probe.state = MidiPortState::PortPresent;
    ZuruvoveView& v = Open();
    EXPECT_EQ(Show(),
        "WARNING: Kavelin Joystick MIDI port is not open!\nWARNING: Kavelin Joystick MIDI port found; nothing to advise.\n");
    EXPECT_TRUE(OpenAlerts(root).empty());
    EXPECT_TRUE(ZuruvoveView::PortOfferPending());
    EXPECT_FALSE(v.PortHelpButton());
    Close();

    // A port reported open: no warning, no button.
    mode.portAbsent = false;
    probe.state = MidiPortState::PortMissing;
    ZuruvoveView& open = Open();
    EXPECT_EQ(Show(), "");
    EXPECT_FALSE(open.PortHelpButton());
}

// Panel and window both listen to slot 31. If either answered a notice with a write, that write
// would raise another notice for the other, and the two could keep changing the sound between
// them.
TEST_F(JoystickPanel, ThePanelAndTheKeySwitchWindowOnOneSlotNeverAnswerANoticeWithAWrite)
{
    // Slot 31 holds an effect neither offers.
    qel.Store(static_cast<EQelPars>(80), 1);
    // Effect 40 is in neither the panel's lists nor the window's {15, 28}, so a control that
    // forced its selection to a known entry would visibly alter the slot.
    qel.mSlotState[31].fx = 40;
    qel.mSlotState[31].on = true;
    mode.pars.Store(50, 0);
    ZuruvoveView& v = Open();
    v.SetVisible(false);
    v.SetVisible(true);
    root.Tick(2);
    EXPECT_EQ(qel.mSlotState[31].fx, 40) << "showing the panel changes no sound";
    const int keySwitchEffects[] = {15, 28};
    KeySwitchWindow window(&qel, 2, keySwitchEffects);
    window.Create(&root, Rect(0, 0, KeySwitchWindow::kWidth, KeySwitchWindow::kHeight));
    root.Tick();
    // Drops whatever the window wrote while being set up, so the final check counts writes caused
    // by the notices and the hiding and showing alone.
    qel.Take();
    const int chosen = qel.mSlotState[31].fx; // the window's own set-up may choose
    for (int round = 0; round < 3; ++round) {
        qel.FireFx({31, 0, 1});
        qel.FireFx({SoloFx::kAllFx, 0, 1});
        v.SetVisible(false);
        v.SetVisible(true);
        root.Tick(2);
    }
    // Take is given the names of the three effect-writing calls, so reads made while refreshing do
    // not fail the test.
    EXPECT_EQ(qel.Take({"FxControl_SetFx", "FxControl_SetOn", "FxControl_SetParam"}), std::vector<std::string> {});
    EXPECT_EQ(qel.mSlotState[31].fx, chosen);
    window.Destroy();
}

// Runs without the fixture, so it sets up its own folders and module before anything is drawn.
// Each picture gets a new root pane, which keeps panes of one page out of the next image.
TEST(JoystickPanelPictures, EachPageTheSettingsAndThePortAlertAreDrawn)
{
    kvtest::XdgFolders folders;
    Module::Init("Kavelin", nullptr);
    kvtest::GeneratedImages images;
    using Page = kvtest::JoystickPanelPage;
    const std::pair<Page::Show, const char*> shows[] = {{Page::kColorTabs, "joystick-panel-color-tabs"},
        {Page::kSmartStrums, "joystick-panel-smart-strums"}, {Page::kSmartStrings, "joystick-panel-smart-strings"},
        {Page::kSettings, "joystick-panel-settings"}, {Page::kAcousticSettings, "joystick-panel-settings-acoustic"},
        {Page::kPortAlert, "joystick-panel-port-alert"}};
    for (const auto& [show, name] : shows) {
        kvtest::TestRootPane root(Rect(0, 0, Page::kWidth, Page::kHeight));
        Page page(show);
        page.Create(&root, Rect(0, 0, Page::kWidth, Page::kHeight));
        root.Tick(2);
        // Confirms that the simulated press of button 2 has arrived, mask 1 << 2 = 4, before the
        // picture is taken.
        EXPECT_EQ(page.view->Strips()[0]->Buttons(), 1u << 2);
        EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), name)) << name;
        page.Destroy();
        root.Tick();
    }
}

TEST_F(JoystickPanel, AnAlertLeftOpenWhenThePanelGoesAnswersNobody)
{
    mode.portAbsent = true;
    Open();
    Show();
    std::vector<AlertPopupPane*> alerts = OpenAlerts(root);
    ASSERT_EQ(alerts.size(), 1u);
    // The alert hangs in the root pane's tree and outlives the panel, so its pointer is still
    // usable for the click. The same button stored 1 with the panel alive; here the preference
    // must remain unset.
    Close();
    alerts[0]->onButton(FindButton(*alerts[0], "Don't ask again"));
    root.Tick();
    EXPECT_EQ(Module::GetProfileInt("", ZuruvoveView::kPortPreference, 0), 0);
}

TEST_F(JoystickPanel, AProxyUnbindingWhileThePanelIsDeletedCallsNothingOfThePanel)
{
    // Never created: the proxy is still bound when the panel goes, and its unbinding
    // reports to a site whose destructor has begun.
    Open(false);
    EXPECT_EQ(qel.ParListeners(), 1);
    // Deletes the view directly because Close would call Destroy first and unbind the proxy early,
    // missing the case under test. The listener count shows that construction alone binds it.
    view.reset();
    EXPECT_EQ(qel.ParListeners(), 0);

    // Created and destroyed as the shell does: unbound in Destroy, nothing left behind.
    ZuruvoveView& v = Open();
    v.Destroy();
    EXPECT_EQ(qel.ParListeners(), 0);
    EXPECT_EQ(mode.pars.Listeners(), 0);
    EXPECT_EQ(mode.manager.AddedListeners(), 0);
    view.reset();
}

TEST_F(JoystickPanel, EveryToggleTooltipGoesToTheShellsHandlerWhichDropsThemAtDestroy)
{
    // The handler takes ownership of each notifier through unique_ptr, so clearing the list
    // deletes them. Counting removals shows that Destroy asks for this exactly once.
    struct Handler : TooltipHandler {
        void AddTooltipNotifier(TooltipNotifier* n) override { held.emplace_back(n); }
        void RemoveAllTooltipNotifiers() override
        {
            ++removals;
            held.clear();
        }
        std::vector<std::unique_ptr<TooltipNotifier>> held;
        int removals = 0;
    } handler;
    ZuruvoveView& v = Open(false);
    // The handler has to be set before Create, during which the toggles register their notifiers;
    // hence Open(false) above.
    v.SetTooltipHandler(&handler);
    v.Create(&root, kPanel);
    std::vector<std::string> names;
    for (const auto& n : handler.held) {
        const std::string line = n->generateTooltip().c_str(); // "caption: On"
        // Cuts at the last ": " to drop the state, so "caption: On" becomes "caption" and the
        // comparison does not depend on which toggles are on.
        names.push_back(line.substr(0, line.rfind(": ")));
    }
    EXPECT_EQ(names, (std::vector<std::string> {"Scrapes on Star Power kick", "Change position with Star Power stroke",
                         "Modulation on Tilt/Hold", "Hammer-On on Strum Bar hold"}));
    // The handler is local to this test, so the panel is closed while it still exists and can
    // receive the removal.
    Close();
    EXPECT_EQ(handler.removals, 1);
    EXPECT_TRUE(handler.held.empty());
}
