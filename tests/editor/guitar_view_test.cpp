// The editor root over the fake engine host: layout and geometry, binders and their
// hand-over from engine threads, the output combos, HOLD and AUTO, an engine without its
// editor interface, rebuilding, and the six macro modes.
#include "editor/EditorPictures.h"
#include "editor/FakeEngineHost.h"
#include "GuitarSynthDouble.h"
#include "editor/ChordMapEdit.h"
#include "editor/FakeChordTabs.h"
#include "editor/FakeJoystickMode.h"
#include "editor/UcmFakes.h"
#include "editor/UcmView.h"
#include "editor/GuitarView.h"
#include "editor/PaneSearch.h"
#include "editor/MacromodeButtons.h"
#include "editor/ModePanel.h"
#include "editor/SoloPage.h"
#include "editor/TabSwitch.h"
#include "editor/ZuruvoveView.h"
#include "joystick/Parameters.h"
#include "TempDir.h"
#include "ui/ColorTable.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/Popup.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestRootPane;

namespace {

constexpr EQelPars P(int id) { return static_cast<EQelPars>(id); }

// Engine parameter numbers, used through P() for calls and directly as indexes into
// host.qel.mPars.
constexpr int kMode = 0, kStrmTime = 1, kAutoFret = 15, kHold = 31, kSlStrLSp = 47, kSlKeyHld = 58, kSilent = 62,
              kPickPos = 81, kPattrn = 99, kSusFxNtf = 101, kBassMode = 103, kBartMode = 111;
// A number of host.knobs, not of the parameters above: the play mode of the page last chosen,
// where 1 to 5 count as a page.
constexpr int kSavedModeKnob = 4;

using kvtest::FindAll;

// Counts at any depth below root, and only captions that match exactly.
int CountButtons(Pane* root, const char* caption)
{
    return static_cast<int>(FindAll(root, [caption](Pane* p) {
        auto* b = dynamic_cast<Button*>(p);
        return b && b->text() == String(caption);
    }).size());
}

// The root with its defaults menu and song-view set-up recorded.
class RecordingGuitarView : public GuitarView {
public:
    // Does not call the base class, so no menu opens; the test only needs to know that it was
    // asked for.
    void showDefaultsMenu(Pane*) override { ++menus; }
    void InitSongView(Pane* area) override
    {
        // The real set-up runs first, so the recorded entry stands for a call that has finished.
        GuitarView::InitSongView(area);
        songWirings.push_back(area != nullptr);
    }
    int menus = 0;
    std::vector<bool> songWirings;
};

class Root : public testing::Test {
public:
    // The macro mode's area that is visible, by index; -1 for none, -2 for several.
    int VisibleArea()
    {
        // The order must be that of the GuitarView mode constants, because the tests compare the
        // index found here with them. The Guitar area and the Joystick view may be null while they
        // are not built, and count as hidden.
        Pane* const areas[] = {view.ModeContainer(), view.PatternArea(), view.SongArea(), view.ZuruvoveView(),
            view.GuitarArea(), view.DirectArea()};
        int shown = -1;
        // The first visible area sets its index. A second one turns it into -2, and since -2 is
        // not -1 a third leaves it there.
        for (int i = 0; i < 6; ++i)
            if (areas[i] && areas[i]->IsVisible())
                shown = shown == -1 ? i : -2;
        return shown;
    }

protected:
    void SetUp() override
    {
        // The offer is kept statically and would otherwise carry over from one test to the next.
        ZuruvoveView::ResetPortOffer();
        view.SetPortProbe(&probe);
        // Defaults have to be known before the layout is built; the slider tests read 60, 150 and
        // 2 back from the controls.
        host.qel.SetDefault(P(kStrmTime), 60);
        host.qel.SetDefault(P(kSlStrLSp), 150);
        host.qel.SetDefault(P(kPickPos), 2);
    }
    void Open()
    {
        ASSERT_TRUE(view.connectToPlugin(&host));
        view.Create(&root, Rect(0, 0, 800, 588));
        root.Tick();
    }
    void TearDown() override
    {
        // Tests that never created the root, or closed it themselves, arrive here without a
        // parent. Disconnecting twice is accepted.
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
    }
    int Joystick() { return host.joystick.GetPar(::Zuruvove::par::kOn); }

    kvtest::GeneratedImages images;
    FakeEngineHost host;
    // Declared before the view, so it outlives the view that holds a pointer to it.
    kvtest::FakeMidiPortProbe probe {platform::MidiPortState::PortPresent};
    RecordingGuitarView view;
    TestRootPane root {Rect(0, 0, 800, 588)};
};

// A resource folder the test fills with blank images of the sizes it names.
class ImageFolder {
public:
    explicit ImageFolder(const std::vector<std::tuple<const char*, int, int>>& images)
    {
        // Files first, then the folder, then the cache: a bitmap loaded by an earlier test would
        // otherwise be used in place of the new file.
        for (auto [name, w, h] : images)
            kvtest::TestImage::Blank(w, h).WritePng(mDir.file(name));
        UiResources::SetFolder((mDir.path() + "/").c_str());
        ClearBitmapCache();
    }
    ~ImageFolder()
    {
        // The cache is emptied here as well, so the test's blank images do not reach later tests.
        // The folder itself is removed after this body, when mDir goes.
        ClearBitmapCache();
        UiResources::SetFolder(nullptr);
    }

private:
    kvtest::TempDir mDir;
};

} // namespace

// --- Layout ---------------------------------------------------------------------------

TEST_F(Root, TheRootIs800By588WhateverItsParent)
{
    TestRootPane wide(Rect(0, 0, 1200, 900));
    EXPECT_EQ(view.getWidth(), 800);
    EXPECT_EQ(view.getHeight(), 588);
    ASSERT_TRUE(view.connectToPlugin(&host));
    view.Create(&wide, Rect(0, 0, 800, 588));
    EXPECT_EQ(view.Frame(), Rect(0, 0, 800, 588));
    EXPECT_EQ(view.getWidth(), 800);
    EXPECT_EQ(view.getHeight(), 588);
    EXPECT_EQ(view.getMyName(), String("Kavelin"));
}

TEST_F(Root, TheModeBarAndTheAreasFollowThePanelAndKeyboardImagesOrTheirFallbacks)
{
    // With a panel image the bar's top is 588 - height + 6: 264 for 330 and 294 for 300. Without
    // one it is 258. The keyboard ends 5 above the bottom and is centred: one of 640 by 60 starts
    // at x = 80 and y = 523, and with no image it is 700 by 80 at x = 50.
    struct Case {
        int panelHeight; // 0: no "bkgnd-panel.png"
        int keysWidth, keysHeight; // 0: no "kbd.png"
        int barTop;
        Rect keyboard;
    } cases[] = {
        {330, 800, 80, 264, Rect(0, 503, 800, 80)},
        {0, 0, 0, 258, Rect(50, 503, 700, 80)},
        {300, 640, 60, 294, Rect(80, 523, 640, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panelHeight << ", keys " << c.keysWidth);
        // An image with size 0 in the table is simply not written, so the editor looks for it in
        // vain and uses its fallback.
        std::vector<std::tuple<const char*, int, int>> files;
        if (c.panelHeight)
            files.emplace_back("bkgnd-panel.png", 800, c.panelHeight);
        if (c.keysWidth)
            files.emplace_back("kbd.png", c.keysWidth, c.keysHeight);
        // Must exist before the view is created, as the layout takes its measures from the images
        // while it is being built.
        ImageFolder folder(files);
        RecordingGuitarView v;
        v.SetPortProbe(&probe);
        TestRootPane r {Rect(0, 0, 800, 588)};
        ASSERT_TRUE(v.connectToPlugin(&host));
        v.Create(&r, Rect(0, 0, 800, 588));

        EXPECT_EQ(v.MacromodeGroup()->Frame(), Rect(7, c.barTop, 786, 34));
        EXPECT_EQ(v.GetKeyboard().Frame(), c.keyboard);
        // The areas fill the space between the bar, 34 high, and a gap of 5 above the keyboard. In
        // the first case that is from 298 to 498, so 786 by 200.
        const Rect area = Rect::FromCorners(7, c.barTop + 34, 793, c.keyboard.y - 5);
        EXPECT_EQ(v.ModeContainer()->Frame(), area);
        EXPECT_EQ(v.PatternArea()->Frame(), area);
        EXPECT_EQ(v.DirectArea()->Frame(), area);
        // Song runs down to the root's lower edge and so covers the keyboard's strip too.
        EXPECT_EQ(v.SongArea()->Frame(), Rect::FromCorners(7, c.barTop + 34, 793, 588));
        EXPECT_EQ(v.Page(0)->Frame(), Rect(1, 30, area.width - 1, area.height - 30));

        EXPECT_EQ(v.RightTabs()->Frame(), Rect(549, 0, 253, 25));
        EXPECT_EQ(v.LeftTabs()->Frame(), Rect(0, 0, 252, 25));
        for (int k = 0; k < v.LeftTabs()->TabCount(); ++k)
            EXPECT_EQ(v.LeftTabs()->PageAt(k)->Position(), Point(-7, 24));
        for (int k = 0; k < v.RightTabs()->TabCount(); ++k)
            EXPECT_EQ(v.RightTabs()->PageAt(k)->Position(), Point(543, 24));
        EXPECT_EQ(v.DisplayWindow()->Frame(), Rect(250, 60, 300, 112));
        // This view belongs to the loop and not to the fixture, so it is closed here before its
        // parent pane goes.
        v.Destroy();
        v.disconnectFromPlugin();
    }
}

TEST_F(Root, CreatingBuildsTheWholeLayoutWithEveryBinderAndLeavesNoSubscriptionBehind)
{
    Open();
    EXPECT_EQ(view.LeftTabs()->TabCount(), 3);
    EXPECT_EQ(view.RightTabs()->TabCount(), 4);
    EXPECT_EQ(view.LeftTabs()->Selected(), 0) << "no sampler panel over the accent panel at first";
    EXPECT_EQ(view.MenuButton()->Frame(), Rect(350, 0, 100, 66));
    // The combo and the status line are both 270 wide and start at 265, which leaves 15 on either
    // side inside the display window of 300 at x = 250.
    EXPECT_EQ(view.InstrumentCombo()->BoundsInWorld(), Rect(265, 75, 270, 20));
    EXPECT_EQ(view.Viewer().BoundsInWorld(), Rect(265, 137, 270, 20));
    EXPECT_EQ(view.ChordName().BoundsInWorld(), Rect(300, 95, 200, 42));
    EXPECT_EQ(view.Neck().Frame(), Rect(0, 161, 700, 94));
    EXPECT_EQ(CountButtons(&view, "Silent Mode"), 3);
    EXPECT_EQ(CountButtons(&view, "AUTO"), 1);
    EXPECT_EQ(CountButtons(&view, "HOLD"), 1);
    // Tab k has id 79 + k and its Pattern page 84 + k, so tab 4 is 83 with page 88. The tabs stand
    // 130 apart, the last from 521 to 651.
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(view.ModeButton(k), nullptr);
        EXPECT_EQ(view.ModeButton(k)->Id(), 79 + k);
        EXPECT_EQ(view.ModeButton(k)->Frame(), Rect(1 + 130 * k, 1, 130, 30));
        EXPECT_NE(view.PatternArea()->FindById(84 + k), nullptr);
    }
    EXPECT_EQ(host.qel.OutputListeners(), 1);
    // Pick position, detect time, the P.B./M.W. switch, three Silent switches, the two
    // pattern toggles of each Pattern page, and both TIMING sliders.
    EXPECT_EQ(view.BinderCount(), 1 + 1 + 1 + 3 + 2 * 5 + 2);

    view.Destroy();
    view.disconnectFromPlugin();
    // Covers both engines: after closing and disconnecting, neither may still hold a listener that
    // points into the editor.
    EXPECT_EQ(host.qel.AllListeners(), 0);
    EXPECT_EQ(host.joystick.Listeners(), 0);
}

TEST_F(Root, DestroyThenCreateRebuildsTheSameLayoutOnTheSameRoot)
{
    Open();
    // Taken from the first build as the measure for the second, so the test needs no fixed
    // numbers.
    const int binders = view.BinderCount();
    const int panes = static_cast<int>(FindAll(&view, [](Pane*) { return true; }).size());
    view.Destroy();
    view.disconnectFromPlugin();
    EXPECT_EQ(view.BinderCount(), 0);
    Open();
    EXPECT_EQ(view.BinderCount(), binders);
    EXPECT_EQ(static_cast<int>(FindAll(&view, [](Pane*) { return true; }).size()), panes);
    // Still one listener after the second connection: the first must have been removed, not added
    // to.
    EXPECT_EQ(host.qel.OutputListeners(), 1);
}

TEST_F(Root, ARootNeverConnectedOrCreatedTearsDownSafely)
{
    // A null host is refused, and the teardown calls that follow find neither a connection nor
    // panes. TearDown then disconnects once more.
    EXPECT_FALSE(view.connectToPlugin(nullptr));
    view.BeforeDestroy();
    view.Destroy();
    view.disconnectFromPlugin();
    EXPECT_EQ(host.qel.AllListeners(), 0);
}

TEST_F(Root, WithoutTheEditorInterfaceTheLayoutIsBuiltWithoutModeTabsOrSilentSwitches)
{
    // Removed before Open, since the editor asks for the interface when it connects.
    host.Set("IQel", nullptr);
    Open();
    EXPECT_EQ(view.PageCount(), 0);
    EXPECT_EQ(CountButtons(&view, "Silent Mode"), 0);
    // Without the engine interface the logo is found by its frame, as there is no mode page to
    // look through.
    EXPECT_EQ(FindAll(&view, [](Pane* p) { return p->Frame() == Rect(310, 8, 180, 30); }).size(), 1u) << "logo";
    EXPECT_TRUE(view.LeftTabs()->Parent() && view.RightTabs()->Parent());
    EXPECT_TRUE(view.DisplayWindow()->Parent());
    EXPECT_TRUE(view.SongArea()->Parent());
    EXPECT_TRUE(view.DirectArea()->Parent());
    EXPECT_EQ(VisibleArea(), GuitarView::kMidi);
    // Painting is part of the test: no pane may rely on the missing interface while it draws.
    root.Paint();
}

TEST_F(Root, TheLibraryPopUpShowsAPlainDarkFace)
{
    Open();
    LibraryPane popup;
    popup.Create(&view, Rect(100, 100, 300, 200));
    ASSERT_NE(popup.ContentPane(), nullptr);
    EXPECT_TRUE(popup.ContentPane()->IsOpaque());
    EXPECT_EQ(popup.ContentPane()->BackgroundColor(), colorTable.get_color(9));
    // The pop-up is a local object and a child of the view, so it has to come off before the end
    // of the test body.
    popup.Destroy();
}

// --- Reactions and binders ----------------------------------------------------------------

TEST_F(Root, AParameterChangedOnAnEngineThreadReachesItsControlOnlyOnTheUiThread)
{
    Open();
    // The slider is found by its place in the layout, so moving the control means changing this
    // rectangle.
    auto* pick = dynamic_cast<HSlider*>(FindAll(&view, [](Pane* p) { return p->Frame() == Rect(691, 165, 100, 24); })[0]);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Minimum(), -7);
    EXPECT_EQ(pick->Maximum(), 7);
    EXPECT_EQ(pick->DefaultValue(), 2);
    // The value is set away from the UI thread. Until the tick the control must keep its old
    // value, because panes are touched on the UI thread alone.
    FakeEngineHost::OnEngineThread([&] { host.qel.SetPar(P(kPickPos), 5); }, "audio");
    EXPECT_NE(pick->GetValue(), 5);
    root.Tick();
    EXPECT_EQ(pick->GetValue(), 5);
}

TEST_F(Root, TheTimingSlidersTakeTheirOwnRangesAndResetToTheirOwnParametersDefaults)
{
    Open();
    struct Case {
        int id, par, minimum, maximum, def;
    } cases[] = {{0, kStrmTime, 20, 200, 60}, {1, kSlStrLSp, 45, 300, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Slider* slider = nullptr;
        // The sliders may be on any tab page, so both groups are searched in one count: k from 0
        // to 2 is a left page, and from 3 on it is right page k - 3. The 3 is the number of left
        // tabs.
        for (int k = 0; k < view.LeftTabs()->TabCount() + view.RightTabs()->TabCount() && !slider; ++k) {
            TabSwitch* tabs = k < 3 ? view.LeftTabs() : view.RightTabs();
            slider = dynamic_cast<Slider*>(tabs->PageAt(k < 3 ? k : k - 3)->FindById(c.id));
        }
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->Minimum(), c.minimum);
        EXPECT_EQ(slider->Maximum(), c.maximum);
        EXPECT_EQ(slider->DefaultValue(), c.def);
        // Set on the UI thread, so the slider follows at once and no tick is needed: 30 for the
        // first and 55 for the second.
        host.qel.SetPar(P(c.par), c.minimum + 10);
        EXPECT_EQ(slider->GetValue(), c.minimum + 10);
    }
}

TEST_F(Root, EngineNoticesRepaintSuspendEffectNoticesAndMoveTheOutputCombos)
{
    Open();
    for (int par : {kBassMode, kBartMode}) {
        // Emptied for each parameter, so that both have to ask for a repaint of the full root on
        // their own.
        root.invalidated.clear();
        host.qel.SetPar(P(par), 1);
        EXPECT_NE(std::find(root.invalidated.begin(), root.invalidated.end(), Rect(0, 0, 800, 588)), root.invalidated.end())
            << par;
    }
    // A non-zero value suspends the effect notices and 0 lets them through again; both directions
    // are tried.
    host.qel.SetPar(P(kSusFxNtf), 1);
    EXPECT_TRUE(view.QelProxy().FxNotificationsSuspended());
    host.qel.SetPar(P(kSusFxNtf), 0);
    EXPECT_FALSE(view.QelProxy().FxNotificationsSuspended());

    auto* outputs = dynamic_cast<Combo*>(view.FindById(66));
    auto* channels = dynamic_cast<Combo*>(view.FindById(67));
    ASSERT_TRUE(outputs && channels);
    EXPECT_EQ(outputs->GetCount(), 3);
    EXPECT_EQ(channels->GetCount(), 16);
    // The engine's output value is one more than the combo's index: 1 is item 0 here, and item 2
    // writes 3. The channel combo uses the index as it is, so item 4 writes 4.
    EXPECT_EQ(outputs->GetSelection(), 0) << "output parameter 1 is 1, audio";
    outputs->mItemChosen(2); // "Both"
    EXPECT_EQ(host.qel.mOutput[1], 3);
    channels->mItemChosen(4);
    EXPECT_EQ(host.qel.mOutput[2], 4);

    FakeEngineHost::OnEngineThread([&] { host.qel.FireOutputEvent(0, 2, 9); }, "audio");
    EXPECT_EQ(channels->GetSelection(), 0) << "nothing reaches a pane off the UI thread";
    root.Tick();
    EXPECT_EQ(channels->GetSelection(), 9);
    EXPECT_EQ(channels->GetItemText(9), String("ch.10"));
    // Only event 0 carries a new output value. These two arrive from an engine thread with the
    // value 3, and the channel must still be 9 after the tick.
    for (int event : {1, 7})
        FakeEngineHost::OnEngineThread([&] { host.qel.FireOutputEvent(event, 2, 3); });
    host.qel.FireOutputEvent(0, 1, 2); // on the UI thread: at once
    EXPECT_EQ(outputs->GetSelection(), 1);
    root.Tick();
    EXPECT_EQ(channels->GetSelection(), 9) << "other events are ignored";
}

TEST_F(Root, HoldTogglesTheSoloKeyHoldOnlyInSoloWithSilentOffAndAutoTogglesAutoFret)
{
    // Solo with Silent off is the one combination that sends HOLD to the solo key hold. Solo with
    // Silent on and mode 3 both go to the general one.
    struct Case {
        int mode, silent, toggled, untouched;
    } cases[] = {{1, 0, kSlKeyHld, kHold}, {1, 1, kHold, kSlKeyHld}, {3, 0, kHold, kSlKeyHld}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " silent " << c.silent);
        host.qel.SetPar(P(kMode), c.mode);
        host.qel.SetPar(P(kSilent), c.silent);
        // Both parameters start at 0, so the click shows which of the two it switched. The tick
        // lets the button learn the mode before it is pressed.
        host.qel.SetPar(P(kHold), 0);
        host.qel.SetPar(P(kSlKeyHld), 0);
        root.Tick();
        root.Click(574, 149);
        EXPECT_EQ(host.qel.mPars[static_cast<size_t>(c.toggled)], 1);
        EXPECT_EQ(host.qel.mPars[static_cast<size_t>(c.untouched)], 0);
        // A second press at the same place must take back the same parameter and not switch the
        // other.
        root.Click(574, 149);
        EXPECT_EQ(host.qel.mPars[static_cast<size_t>(c.toggled)], 0);
    }
    // The last case left mode 3, so Solo is set again before AUTO is tried.
    host.qel.SetPar(P(kMode), 1);
    root.Tick();
    root.Click(225, 149);
    EXPECT_EQ(host.qel.mPars[kAutoFret], 1);
    root.Click(225, 149);
    EXPECT_EQ(host.qel.mPars[kAutoFret], 0);
}

TEST_F(Root, TheMenuButtonOverTheLogosOpensTheDefaultsMenu)
{
    Open();
    // Lies inside the menu button, which covers x from 350 to 450 and y from 0 to 66.
    root.Click(400, 20);
    EXPECT_EQ(view.menus, 1);
}

// --- Macro modes ----------------------------------------------------------------------

TEST_F(Root, TheMacroModeFollowsTheJoystickSwitchThenThePlayModeThenThePatternState)
{
    // The rows show what outranks what. With the joystick on, mode 6 still gives Joystick; modes 6
    // and 9 win over a running pattern; for the other modes 0 is MIDI, 1 is Pattern, and 2 and 3
    // are both Song.
    struct Case {
        int joystick, mode, pattrn, macromode;
    } cases[] = {
        {0, 2, 0, GuitarView::kMidi},
        {0, 2, 1, GuitarView::kPattern},
        {0, 3, 2, GuitarView::kSong},
        {0, 3, 3, GuitarView::kSong},
        {0, 6, 1, GuitarView::kDirect},
        {0, 9, 0, GuitarView::kGuitar},
        {0, 9, 2, GuitarView::kGuitar},
        {1, 6, 1, GuitarView::kJoystick},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joystick << " " << c.mode << " " << c.pattrn);
        host.qel.Store(P(kMode), c.mode);
        host.qel.Store(P(kPattrn), c.pattrn);
        host.joystick.SetPar(::Zuruvove::par::kOn, c.joystick);
        EXPECT_EQ(view.GetMacromode(), c.macromode);
        // The values above were stored, so the editor is told to look at them here and does not
        // depend on a notice for each one.
        view.UpdateMacromode();
        EXPECT_EQ(VisibleArea(), c.macromode);
        EXPECT_EQ(view.MacromodeGroup()->GetSelection(), c.macromode);
        // The Guitar area exists while its mode is shown, and is null at other times.
        EXPECT_EQ(view.GuitarArea() != nullptr, c.macromode == GuitarView::kGuitar);
    }
    EXPECT_EQ(GuitarView::get_macromode_name(3), String("Joystick"));
    // An index without a name gives a text with the number in it and not a null or empty string.
    EXPECT_EQ(GuitarView::get_macromode_name(6), String("<macromode_6>"));
}

TEST_F(Root, EachMacroButtonWritesItsParametersAndShowsItsArea)
{
    struct Case {
        int macromode, startPattrn, mode, pattrn, joystick;
    } cases[] = {
        {GuitarView::kSong, 3, 3, 3, 0}, // the library preview is kept
        {GuitarView::kSong, 1, 3, 2, 0},
        {GuitarView::kDirect, 2, 6, 0, 0},
        {GuitarView::kGuitar, 0, 9, 0, 0},
        {GuitarView::kJoystick, 1, 4, 0, 1},
        {GuitarView::kPattern, 0, 4, 1, 0},
        {GuitarView::kMidi, 1, 4, 0, 0},
    };
    // The saved page is mode 4, which is why Joystick, Pattern and MIDI expect play mode 4, while
    // Song, Direct and Guitar bring their own 3, 6 and 9.
    host.knobs.SetPar(kSavedModeKnob, 4);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(GuitarView::get_macromode_name(c.macromode).c_str());
        // Each case starts from the same play mode and its own pattern state, so the expected
        // values do not depend on the case before.
        host.qel.SetPar(P(kMode), 4);
        host.qel.SetPar(P(kPattrn), c.startPattrn);
        root.Tick();
        view.MacromodeGroup()->OnMacromodeButton(view.MacromodeGroup()->ButtonAt(c.macromode));
        root.Tick();
        EXPECT_EQ(host.qel.mPars[kMode], c.mode);
        EXPECT_EQ(host.qel.mPars[kPattrn], c.pattrn);
        EXPECT_EQ(Joystick(), c.joystick);
        EXPECT_EQ(VisibleArea(), c.macromode);
        // The flag set during a selection must be down again, or later engine notices would be
        // taken for a part of it.
        EXPECT_FALSE(view.Selecting());
    }
    // The first recorded set-up call must have been given a real area.
    EXPECT_EQ(view.songWirings.front(), true);
}

TEST_F(Root, TheSavedPageModeTravelsFromMidiThroughSongAndBackButNotWhileASongPlays)
{
    host.knobs.SetPar(kSavedModeKnob, 1);
    Open();
    host.qel.SetPar(P(kMode), 4);
    root.Tick();
    EXPECT_EQ(host.knobs.Par(kSavedModeKnob), 4) << "a page chosen in MIDI mode is kept";
    view.OnMacromodeSelection(GuitarView::kSong);
    // Song brings its own play mode 3. This one is written by the editor and must not replace the
    // saved 4.
    EXPECT_EQ(host.qel.mPars[kMode], 3);
    EXPECT_EQ(host.knobs.Par(kSavedModeKnob), 4);
    // A mode that changes while Song is shown belongs to the track being played, not to a page the
    // user chose.
    host.qel.SetPar(P(kMode), 5);
    root.Tick();
    EXPECT_EQ(host.knobs.Par(kSavedModeKnob), 4) << "song playback leaves the saved page";
    view.OnMacromodeSelection(GuitarView::kMidi);
    root.Tick();
    // Back in MIDI the saved 4 returns and replaces the 5 that the song left behind.
    EXPECT_EQ(host.qel.mPars[kMode], 4);
    EXPECT_EQ(host.qel.mPars[kPattrn], 0);

    // 7 is no page, so Pattern keeps the play mode 2 the engine already has.
    host.knobs.SetPar(kSavedModeKnob, 7);
    host.qel.Store(P(kMode), 2);
    view.OnMacromodeSelection(GuitarView::kPattern);
    EXPECT_EQ(host.qel.mPars[kMode], 2) << "a saved value outside 1 to 5 leaves the play mode";
}

// The page shown in MIDI or Pattern mode: the MIDI page or the Pattern tab, -1 for none.
int ShownPage(RecordingGuitarView& view, int macromode)
{
    if (macromode == GuitarView::kPattern)
        return view.PatternTabs()->Selected();
    // A page counts only if it is visible and its button is selected too, so a tab and a page that
    // disagree give -1.
    for (int i = 0; i < view.PageCount(); ++i)
        if (view.Page(i)->IsVisible() && view.ModeButton(i)->isSelected())
            return i;
    return -1;
}

TEST_F(Root, MidiOrPatternChosenWithNoSavedPageOpensTheFirstPageOverDirectOrMidiGuitar)
{
    struct Case {
        int from, to;
    } cases[] = {
        {GuitarView::kDirect, GuitarView::kMidi},
        {GuitarView::kDirect, GuitarView::kPattern},
        {GuitarView::kGuitar, GuitarView::kMidi},
        {GuitarView::kGuitar, GuitarView::kPattern},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(GuitarView::get_macromode_name(c.from) + " -> " + GuitarView::get_macromode_name(c.to));
        view.OnMacromodeSelection(c.from);
        root.Tick();
        // Set after the first move and again in each case, because the page opened by one case is
        // saved and would serve the next.
        host.knobs.SetPar(kSavedModeKnob, 0); // as a fresh engine's
        view.MacromodeGroup()->OnMacromodeButton(view.MacromodeGroup()->ButtonAt(c.to));
        root.Tick();
        // Direct and MIDI Guitar leave 6 or 9 in the play mode, neither of which has a page, so
        // the editor has to choose page 0 and write mode 1 for it.
        EXPECT_EQ(host.qel.mPars[kMode], 1);
        EXPECT_EQ(VisibleArea(), c.to);
        EXPECT_EQ(ShownPage(view, c.to), 0);
    }
}

TEST_F(Root, AFreshEnginesPlayModeWithoutAPageOpensTheFirstPageAndPlaysIt)
{
    for (int pattrn : {0, 1}) {
        SCOPED_TRACE(pattrn);
        // Stored before Open, so 0 is what the editor finds when it builds. It must then write
        // mode 1, so that the page shown and the mode played agree.
        host.qel.Store(P(kMode), 0); // what a fresh engine answers
        host.qel.Store(P(kPattrn), pattrn);
        Open();
        const int macromode = pattrn ? GuitarView::kPattern : GuitarView::kMidi;
        EXPECT_EQ(VisibleArea(), macromode);
        EXPECT_EQ(host.qel.mPars[kMode], 1);
        EXPECT_EQ(ShownPage(view, macromode), 0);
        view.Destroy();
        // Disconnected as well as closed, because this fixture's Open connects each time it is
        // called.
        view.disconnectFromPlugin();
    }
}

TEST_F(Root, TheGuitarAreaIsBuiltAfreshOnEveryShowWithoutTheModeToggleEffect)
{
    Open();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        view.OnMacromodeSelection(GuitarView::kGuitar);
        root.Tick();
        ASSERT_NE(view.GuitarArea(), nullptr);
        EXPECT_EQ(view.GuitarArea()->Frame(), view.PatternArea()->Frame());
        // The Solo page in this area has id 84, like the first Pattern page, so it is looked for
        // inside the Guitar area only.
        auto* page = dynamic_cast<SoloPage*>(view.GuitarArea()->FindById(84));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsVisible());
        // Effect 38 must be missing from all six lists. The key-switch list then has 39 entries,
        // against the 40 of the MIDI page checked at the end.
        for (const std::vector<int>* list : {&page->VeloUpFx().Effects(), &page->VeloDownFx().Effects(),
                 &page->PedalFx().Effects(), &page->ModulationFx().Effects(), &page->PermanentFx().Effects(),
                 &page->KeySwitchEffects()})
            EXPECT_EQ(std::count(list->begin(), list->end(), 38), 0);
        EXPECT_EQ(page->KeySwitchEffects().size(), 39u);
        EXPECT_EQ(CountButtons(view.GuitarArea(), "Solo"), 1);
        view.OnMacromodeSelection(GuitarView::kMidi);
        root.Tick();
        EXPECT_EQ(view.GuitarArea(), nullptr);
        // The tips point at panes of the area that has just been deleted, so none may be left.
        EXPECT_EQ(view.GuitarTips().Count(), 0);
        host.qel.SetPar(P(98), 1); // a binder of the deleted page is not called
    }
    // The MIDI and Pattern Solo pages keep every effect.
    auto* midiSolo = dynamic_cast<SoloPage*>(view.Page(0));
    ASSERT_NE(midiSolo, nullptr);
    EXPECT_EQ(midiSolo->KeySwitchEffects().size(), 40u);
}

TEST_F(Root, TheJoystickSwitchedOffDuringASelectionLeavesTheAreaToTheSelection)
{
    Open();
    view.OnMacromodeSelection(GuitarView::kJoystick);
    ASSERT_EQ(VisibleArea(), GuitarView::kJoystick);
    Pane* joystickView = view.ZuruvoveView();
    ASSERT_NE(joystickView, nullptr);
    EXPECT_EQ(joystickView->Frame(), Rect::FromCorners(7, view.MacromodeGroup()->Frame().y + 34, 793, 588));

    // Notes which area is visible at the moment the joystick parameter becomes 0, which is in the
    // middle of the selection and cannot be seen from outside.
    struct Probe : Inner_delegate<::Zuruvove::ParListener> {
        Root* test;
        std::vector<int> seen;
        void operator()(::Zuruvove::ParId id, int value) override
        {
            if (id == ::Zuruvove::par::kOn && value == 0)
                seen.push_back(test->VisibleArea());
        }
    } probeListener;
    probeListener.test = this;
    host.joystick.AddParsListener(&probeListener);
    view.OnMacromodeSelection(GuitarView::kSong);
    // Removed right after the selection: it is a local object, and the two switches further down
    // are not meant for it.
    host.joystick.RemoveParsListener(&probeListener);
    // One entry, with the Joystick area still up: the notice did not change the area by itself,
    // and the selection did so afterwards.
    EXPECT_EQ(probeListener.seen, std::vector<int> {GuitarView::kJoystick});
    EXPECT_EQ(VisibleArea(), GuitarView::kSong);
    EXPECT_EQ(view.ZuruvoveView(), joystickView) << "the Joystick view is kept once made";

    // Switched off by the controller: the engine's modes decide.
    host.joystick.SetPar(::Zuruvove::par::kOn, 1);
    EXPECT_EQ(VisibleArea(), GuitarView::kJoystick);
    host.joystick.SetPar(::Zuruvove::par::kOn, 0);
    // The earlier choice of Song left mode 3 and pattern state 2 in the engine, and these decide
    // once the joystick is off.
    EXPECT_EQ(VisibleArea(), GuitarView::kSong);
}

// The engine's side of the Joystick switch, run as the engine runs it at its next block on
// its own thread: at the first entry it keeps the play mode and plays in its Joystick mode;
// switched off, it restores the kept play mode.
class EngineJoystickSwitch : public Inner_delegate<::Zuruvove::ParListener> {
public:
    static constexpr long kStoredPlayMode = 362, kJoystickMode = 363;
    // Differs from every play mode the editor writes in these tests, so a mode of 7 shows that the
    // engine's switch has run.
    static constexpr int kJoystickPlayMode = 7;

    explicit EngineJoystickSwitch(FakeEngineHost& host) : mHost(host)
    {
        // Both knobs are defined here, before Block reads or writes them. The joystick knob starts
        // at 0, which means not entered.
        host.qel.DefineKnob(kStoredPlayMode, 0, 10, 0);
        host.qel.DefineKnob(kJoystickMode, 0, 4, 0);
        host.joystick.AddParsListener(this);
    }
    ~EngineJoystickSwitch() override { mHost.joystick.RemoveParsListener(this); }
    void operator()(::Zuruvove::ParId id, int) override
    {
        // The notice only marks work as due. The delay up to Block leaves the gap in which the
        // editor has already chosen a mode and the engine has not yet restored its own.
        if (id == ::Zuruvove::par::kOn)
            mDue = true;
    }
    // onUiThread: the engine's deferred call drained by a call of the editor's own.
    void Block(bool onUiThread = false)
    {
        // Cleared as it is read, so several switches between two blocks lead to one run, which
        // sees just the last state of the joystick.
        if (!std::exchange(mDue, false))
            return;
        const auto run = [&](auto&& f) { onUiThread ? f() : FakeEngineHost::OnEngineThread(f); };
        run([this] {
            kvtest::FakeQel& qel = mHost.qel;
            const long joystick = qel.KnobValue(kJoystickMode);
            // Switched on from play mode 3: 3 is kept, the mode becomes 7 and the joystick knob 2.
            // If that knob is not 0 the engine is already in, and the kept mode must not be
            // overwritten with 7.
            if (mHost.joystick.GetPar(::Zuruvove::par::kOn) != 0) {
                if (joystick == 0) {
                    qel.SetKnobValue(kStoredPlayMode, qel.GetPar(P(kMode)));
                    qel.SetPar(P(kMode), kJoystickPlayMode);
                    qel.SetKnobValue(kJoystickMode, 2);
                }
            } else if (joystick != 0) {
                // Switched off: the kept mode, 3 in that example, is written over whatever the
                // editor has set in the meantime, and the knob goes back to 0 so the next entry
                // keeps a mode again.
                qel.SetPar(P(kMode), static_cast<int>(qel.KnobValue(kStoredPlayMode)));
                qel.SetKnobValue(kJoystickMode, 0);
            }
        });
    }

private:
    FakeEngineHost& mHost;
    bool mDue = false;
};

TEST_F(Root, TheMacroModeChosenOnLeavingTheJoystickOutlastsTheEnginesRestoredPlayMode)
{
    // mode and pattrn are what must stand after the engine has restored startMode. They belong to
    // the area chosen, so MIDI and Pattern expect the saved page 2.
    struct Case {
        int startMode, to, mode, pattrn;
    } cases[] = {
        {3, GuitarView::kGuitar, 9, 0}, // the engine restores 3, the MIDI Chords page
        {3, GuitarView::kDirect, 6, 0},
        {6, GuitarView::kMidi, 2, 0}, // the saved page, not the Direct mode kept at the entry
        {9, GuitarView::kPattern, 2, 1},
        {9, GuitarView::kSong, 3, 2},
        {9, GuitarView::kGuitar, 9, 0}, // the engine restores what was chosen
    };
    EngineJoystickSwitch engine(host);
    Open();
    auto press = [&](int macromode) {
        view.MacromodeGroup()->OnMacromodeButton(view.MacromodeGroup()->ButtonAt(macromode));
        root.Tick();
    };
    // The restore is tried from an engine thread and from the UI thread, where the notice reaches
    // the editor inside the call and not at a later tick.
    for (const bool restoreOnUiThread : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startMode << " -> " << GuitarView::get_macromode_name(c.to).c_str()
                                        << (restoreOnUiThread ? ", restored on the UI thread" : ""));
        // Starting values for each case. The play mode is set last, after the pattern state, and
        // the ticks let the editor settle in the area they call for.
        host.knobs.SetPar(kSavedModeKnob, 2);
        host.qel.SetPar(P(kPattrn), 0);
        host.qel.SetPar(P(kMode), c.startMode);
        root.Tick(2);
        press(GuitarView::kJoystick);
        engine.Block();
        root.Tick(2);
        // Confirms that the engine really entered its own mode; otherwise the later block would
        // have nothing to restore.
        ASSERT_EQ(host.qel.mPars[kMode], EngineJoystickSwitch::kJoystickPlayMode);
        ASSERT_EQ(VisibleArea(), GuitarView::kJoystick);

        press(c.to);
        EXPECT_EQ(VisibleArea(), c.to);
        // For 3 to Guitar the press has written 9 and the engine now puts 3 back. The editor must
        // notice that and write 9 again by the end of the ticks.
        engine.Block(restoreOnUiThread);
        root.Tick(2);
        EXPECT_EQ(host.qel.mPars[kMode], c.mode);
        EXPECT_EQ(host.qel.mPars[kPattrn], c.pattrn);
        EXPECT_EQ(VisibleArea(), c.to);
    }
    // Nothing is left waiting: the engine's own later changes are followed.
    FakeEngineHost::OnEngineThread([&] { host.qel.SetPar(P(kMode), 4); });
    root.Tick(2);
    EXPECT_EQ(VisibleArea(), GuitarView::kMidi);
    EXPECT_EQ(host.qel.mPars[kMode], 4);
}

TEST_F(Root, APageChosenBeforeTheEngineLeavesTheJoystickIsKeptAndAJoystickBackOnRestoresNothing)
{
    EngineJoystickSwitch engine(host);
    host.knobs.SetPar(kSavedModeKnob, 2);
    // The engine keeps 9 at the entry, while the saved page is 2. The tab clicked below gives 4,
    // so the three possible outcomes can be told apart.
    host.qel.Store(P(kMode), 9);
    Open();
    view.OnMacromodeSelection(GuitarView::kJoystick);
    engine.Block();
    root.Tick(2);
    view.OnMacromodeSelection(GuitarView::kMidi);
    root.Tick();
    Pane* tab = view.ModeButton(3);
    const Rect r = tab->BoundsInWorld();
    // The click on tab 3 sets mode 4 while the engine's restore is still due, so the newer choice
    // has to replace the waiting one.
    root.Click(r.x + r.width / 2, r.y + r.height / 2); // before the engine's next block
    root.Tick();
    EXPECT_EQ(host.qel.mPars[kMode], 4);
    engine.Block();
    root.Tick(2);
    // The block has put 9 back, and the editor answers with 4, the page clicked, and not with the
    // 2 that was saved when MIDI was chosen.
    EXPECT_EQ(host.qel.mPars[kMode], 4);
    EXPECT_EQ(view.CurrentPage(), 3);

    // Off and on again within one block: the engine never leaves, the Joystick stays.
    view.OnMacromodeSelection(GuitarView::kJoystick);
    engine.Block();
    // Guitar is chosen and left again before a block runs. The block then finds the joystick on
    // and already entered and does nothing, so the wish for Guitar has to be dropped.
    view.OnMacromodeSelection(GuitarView::kGuitar);
    view.OnMacromodeSelection(GuitarView::kJoystick);
    engine.Block();
    root.Tick(3);
    EXPECT_EQ(VisibleArea(), GuitarView::kJoystick);
    host.joystick.SetPar(::Zuruvove::par::kOn, 0); // by the controller
    engine.Block();
    root.Tick(2);
    // The engine kept 4 when the Joystick was entered. Neither the brief Guitar choice nor the 7
    // may have taken its place.
    EXPECT_EQ(host.qel.mPars[kMode], 4) << "the play mode kept at the first entry";
    EXPECT_EQ(VisibleArea(), GuitarView::kMidi);
}

TEST_F(Root, TheJoystickViewsEditButtonOpensTheChordTabEditor)
{
    kvtest::FakeJoystickMode mode;
    kvtest::FakeChordMapsLib tabs;
    kvtest::GuitarSynthDouble synth;
    kvtest::FakeChordMap tab("Campfire");
    tab.Set(6, 0, 0);
    tabs.add(tab);
    mode.pars.chordMaps = &tabs;
    mode.Store(tab);
    // Handed to the host before Open, so the editor finds them when it connects. The casts give
    // the pointer to the interface's own base part of the double.
    host.Set("IZuruvove", static_cast<::Zuruvove::IZuruvove*>(&mode));
    host.Set("IZuruvovePars", static_cast<::Zuruvove::IZuruvovePars*>(&mode.pars));
    host.Set("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
    Open();
    view.OnMacromodeSelection(GuitarView::kJoystick);
    root.Tick();
    auto* joystick = dynamic_cast<ZuruvoveView*>(view.ZuruvoveView());
    ASSERT_NE(joystick, nullptr);
    ASSERT_NE(joystick->ChordTabController(), nullptr);
    // The cell of the stored tab is selected first, because the edit button works on the selected
    // one.
    joystick->ChordTabView()->SelectCell(6);
    Button* edit = joystick->ChordTabView()->EditButton();
    edit->OnClickDoCommand(ButtonListenerArgs {edit, 1, 0});
    EXPECT_NE(dynamic_cast<ChordMapEdit*>(joystick->ChordTabController()->Editor()), nullptr);
    // The doubles are local to this test and are gone before TearDown runs, so the editor has to
    // let go of them here.
    view.Destroy();
    view.disconnectFromPlugin();
}

TEST_F(Root, AUserChordsButtonOpensTheUserChordBankEditorAndItsCloseButtonClosesIt)
{
    kvtest::ChordLibraryFolder folder;
    kvtest::FakeUserChordMapsMan man;
    kvtest::FakeGuitarSynth synth;
    host.Set("IUserChordMapsMan", static_cast<IUserChordMapsMan*>(&man));
    host.Set("IGuitarSynth", static_cast<IGuitarSynth*>(&synth));
    // Play mode 3 makes the third page the current one, which is Page(2), where the button is
    // looked for.
    host.qel.Store(P(kMode), 3);
    Open();
    auto* button = dynamic_cast<Button*>(view.Page(2)->FindById(90));
    ASSERT_NE(button, nullptr);
    button->OnClickDoCommand(ButtonListenerArgs {button, 1, 0});
    ASSERT_NE(view.UcmView(), nullptr);
    EXPECT_EQ(view.UcmView()->Frame().GetSize(), Size(UcmView::kWidth, UcmView::kHeight));
    // The bank view lies at or below the pane the editor returns, so it is searched for by type.
    // Exactly one must be there.
    const auto banks = FindAll(view.UcmView(), [](Pane* p) { return dynamic_cast<UcmView*>(p) != nullptr; });
    ASSERT_EQ(banks.size(), 1u);
    Button& close = static_cast<UcmView*>(banks[0])->CloseButton();
    close.OnClickDoCommand(ButtonListenerArgs {&close, 1, 0});
    // Looked at after the tick, when the pane whose button was pressed is no longer in the middle
    // of its own click.
    root.Tick();
    EXPECT_EQ(view.UcmView(), nullptr);
    EXPECT_EQ(view.UcmPopup(), nullptr);
}

TEST_F(Root, APatternTabSetsThePlayModeAndShowsItsPatternPage)
{
    Open();
    view.OnMacromodeSelection(GuitarView::kPattern);
    root.Tick();
    ASSERT_EQ(VisibleArea(), GuitarView::kPattern);
    // 81 is 79 + 2, the third tab. It goes with play mode 3, tab index 2 and page 84 + 2 = 86,
    // which the checks below expect.
    Pane* tab = view.PatternArea()->FindById(81);
    ASSERT_NE(tab, nullptr);
    const Rect r = tab->BoundsInWorld();
    root.Click(r.x + r.width / 2, r.y + r.height / 2);
    root.Tick();
    EXPECT_EQ(host.qel.mPars[kMode], 3);
    EXPECT_EQ(view.PatternTabs()->Selected(), 2);
    EXPECT_TRUE(view.PatternArea()->FindById(86)->IsVisible());
    EXPECT_FALSE(view.PatternArea()->FindById(84)->IsVisible());
    // A page chosen in Pattern mode is saved just like one chosen in MIDI mode.
    EXPECT_EQ(host.knobs.Par(kSavedModeKnob), 3);
}

TEST_F(Root, LeavingGuitarOnAnEngineNoticeTakesTheAreaDownOnlyAtTheNextTick)
{
    host.knobs.SetPar(kSavedModeKnob, 2);
    Open();
    view.OnMacromodeSelection(GuitarView::kGuitar);
    root.Tick();
    ASSERT_NE(view.GuitarArea(), nullptr);
    // The Solo page of the area listens to the notice being raised.
    host.qel.SetPar(P(kPattrn), 1);
    EXPECT_EQ(view.GuitarArea(), nullptr);
    EXPECT_EQ(VisibleArea(), GuitarView::kPattern);
    root.Tick();
    // The editor must still follow the engine after the old area is gone: mode 2 selects tab index
    // 1.
    host.qel.SetPar(P(kMode), 2);
    root.Tick();
    EXPECT_EQ(view.PatternTabs()->Selected(), 1);
}

TEST_F(Root, PlaybackStartedByTheEngineMovesTheEditorToItsAreaEvenWhenThePlayModeStays)
{
    host.knobs.SetPar(kSavedModeKnob, 2);
    host.qel.Store(P(kMode), 2);
    Open();
    ASSERT_EQ(VisibleArea(), GuitarView::kMidi);
    // Only the pattern state changes, so the editor has to react to it without a change of play
    // mode. Mode 2 then shows as tab index 1.
    host.qel.SetPar(P(kPattrn), 1);
    root.Tick();
    EXPECT_EQ(VisibleArea(), GuitarView::kPattern);
    EXPECT_EQ(view.PatternTabs()->Selected(), 1);
    // From an engine thread the change needs the ticks to arrive. The editor then also writes
    // Song's play mode 3.
    FakeEngineHost::OnEngineThread([&] { host.qel.SetPar(P(kPattrn), 2); });
    root.Tick(2);
    EXPECT_EQ(VisibleArea(), GuitarView::kSong);
    EXPECT_EQ(host.qel.mPars[kMode], 3);
    host.qel.SetPar(P(kPattrn), 0);
    root.Tick();
    EXPECT_EQ(VisibleArea(), GuitarView::kMidi);
}


// --- About, alerts, labels ------------------------------------------------------------

TEST_F(Root, TheAboutImageOpensCentredOverTheRoot)
{
    ImageFolder folder({{"about-kavel.png", 300, 200}});
    Open();
    view.ShowAbout();
    const auto about = FindAll(&root, [](Pane* p) { return dynamic_cast<AboutPane*>(p) != nullptr; });
    ASSERT_EQ(about.size(), 1u);
    // Centred: (800 - 300) / 2 = 250 and (588 - 200) / 2 = 194.
    EXPECT_EQ(about[0]->BoundsInWorld(), Rect(250, 194, 300, 200));
}

TEST_F(Root, AlertsFromAnyThreadOpenOnTheUiThreadWhereThePartPlacesThem)
{
    Open();
    view.updateInstrument();
    std::vector<String> buttons {"Yes", "No"};
    FakeEngineHost::OnEngineThread([&] {
        view.AsyncAlert("Bank", "No bank was found", 0);
        view.AsyncAlert("Bank", "Locate it?", 0, nullptr, buttons);
    });
    auto alerts = [&] { return FindAll(&root, [](Pane* p) { return dynamic_cast<AlertPopupPane*>(p) != nullptr; }); };
    // Asked for away from the UI thread, so nothing may be open yet. One tick then opens both, in
    // the order they were asked for.
    EXPECT_TRUE(alerts().empty());
    root.Tick();
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    auto* plain = static_cast<AlertPopupPane*>(shown[0]);
    auto* asking = static_cast<AlertPopupPane*>(shown[1]);
    EXPECT_EQ(plain->contentFrame().GetSize(), Size(320, 100));
    const Rect combo = view.InstrumentCombo()->BoundsInWorld();
    // With buttons the alert is 500 wide and centred, so it starts at 150, and its top is at half
    // the height of the instrument combo: 75 + 10 = 85. The content frame is relative to the
    // pop-up and is moved to root coordinates first.
    EXPECT_EQ(asking->contentFrame().Moved(asking->PositionInWorld()), Rect(150, combo.y + combo.height / 2, 500, 100));
}

TEST_F(Root, TheEditorHasNoPlayModeLabel)
{
    Open();
    const char* modes[] = {"Solo", "Harmony", "Chords", "Bass'n'Chord", "Bass'n'Pick", "Direct", "MIDI Guitar"};
    // The play modes that have a name in the list above, so the texts are looked for in each mode
    // that could show one.
    for (int mode : {1, 2, 3, 4, 5, 6, 9}) {
        host.qel.SetPar(P(kMode), mode);
        root.Tick();
        // Looks at labels alone, since buttons such as the Solo tab may well carry these words.
        const auto labels = FindAll(&view, [&](Pane* p) {
            auto* label = dynamic_cast<ALabel*>(p);
            return label && std::any_of(std::begin(modes), std::end(modes), [&](const char* m) { return label->Text() == String(m); });
        });
        EXPECT_TRUE(labels.empty()) << mode;
    }
}

// --- Pictures -----------------------------------------------------------------------------

TEST_F(Root, EveryMacroModeIsPaintedForPeopleToLookAt)
{
    host.sampler.names = {"Electric Test::Clean", "Electric Test::Crunch"};
    host.qel.Store(P(kMode), 3);
    Open();
    // In the order of the mode constants: the loop uses one index for the mode selected, the area
    // expected to be visible and the name of the picture.
    const char* names[] = {"midi", "pattern", "song", "joystick", "guitar", "direct"};
    for (int mode = 0; mode < 6; ++mode) {
        view.OnMacromodeSelection(mode);
        root.Tick(2);
        ASSERT_EQ(VisibleArea(), mode);
        const kvtest::TestImage picture = root.Paint();
        // More than 235200 of the 470400 pixels. A rough limit that catches an empty or half-built
        // editor without fixing the look.
        EXPECT_GT(picture.CountPainted(), 800 * 588 / 2);
        EXPECT_TRUE(kvtest::WriteEditorPicture(picture, std::string("guitar-view-") + names[mode]));
    }
}

TEST(GuitarViewDeathTest, PreparingANullPageStopsWithTheFunctionTheFileAndTheCondition)
{
    // The statement runs in a child process, so the stop does not end the test run. The pattern
    // needs the function, the file and the condition in this order in the message on stderr.
    EXPECT_DEATH(
        {
            GuitarView view;
            view.InitSequencerPage(nullptr, true, view.Viewer());
        },
        "InitSequencerPage.*GuitarView.cpp.*page != 0");
}
