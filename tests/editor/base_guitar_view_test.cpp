/*
 * Drives the guitar editor's root view against a fake engine host and a test root pane that is
 * ticked by hand. The fixture binds the view to the host, then creates its panes; a test changes
 * the fakes or clicks a pane and reads the outcome from the panes and from the logs the fakes
 * keep. Playback events and parameter notices fired on an engine thread are expected to wait for
 * the next tick, so tests check both before and after it. Teardown goes the other way round, panes
 * first and engine binding last. The last two tests need no fixture: one checks a mode rule, the
 * other the one-dialog-at-a-time rule.
 */
#include "editor/EditorPictures.h"
#include "editor/FakeEngineHost.h"
#include "editor/TestGuitarView.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestGuitarView;
using kvtest::TestRootPane;

namespace {

// Parameters are addressed by number in these tests; the cast lets a literal or a loop counter
// stand where the enum is wanted.
constexpr EQelPars P(int id) { return static_cast<EQelPars>(id); }

// Keeps events in the order they arrive. There is no lock, so it may be called only on the thread
// that reads it, and as tests hold it on the stack they must remove its listener before they
// return.
struct PlaybackProbe {
    std::vector<SPlaybackEvent> events;
    void On(SPlaybackEvent e) { events.push_back(e); }
};

class EditorRoot : public testing::Test {
protected:
    // Two names, so a refreshed combo has two items; the first-draw test counts on that number.
    void SetUp() override { host.sampler.names = {"Electric Test::Clean", "Electric Test::Crunch"}; }
    // Binding comes before creation. A failed ASSERT here leaves only this helper, so the test
    // body would go on with a view that has no panes.
    void Open()
    {
        ASSERT_TRUE(view.connectToPlugin(&host));
        view.Create(&root, Rect(0, 0, 800, 588));
    }
    // A left click in the middle of the pane, through the root as the pointer gives it.
    void Click(Pane* pane)
    {
        const Rect r = pane->BoundsInWorld();
        root.Click(r.x + r.width / 2, r.y + r.height / 2);
    }
    // A parent shows that the panes still exist; tests that never opened the view or destroyed it
    // themselves skip that step. The disconnect runs regardless, so it has to bear being called a
    // second time.
    void TearDown() override
    {
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
    }

    // Members are destroyed in reverse order: the root first, then the view, then the host the
    // view was bound to.
    kvtest::GeneratedImages images;
    FakeEngineHost host;
    TestGuitarView view;
    TestRootPane root;
};

} // namespace

TEST_F(EditorRoot, ConnectingAsksTheEnginesNamesInOrderAndBindsTheProxies)
{
    // A null host is refused and must not be remembered as the current one.
    EXPECT_FALSE(view.connectToPlugin(nullptr));
    EXPECT_EQ(view.Host(), nullptr);
    ASSERT_TRUE(view.connectToPlugin(&host));
    // The list pins names and order alike. The first interface is asked for but stays null below,
    // so its absence does not make the connection fail.
    EXPECT_EQ(host.TakeAsked(), (std::vector<std::string> {"Zorvanta::MidiEffect", "IZuruvovePars",
                                    "IUserChordMapsMan", "GuitarUI::Knobs", "IGuitar", "ISampler", "IQel"}));
    EXPECT_EQ(view.QelProxy().Engine(), &host.qel);
    // The fake sampler stands for two interfaces. The casts pick the matching base of the one
    // object, since the two base addresses may differ.
    EXPECT_EQ(view.GuitarProxy().Guitar(), static_cast<IGuitar*>(&host.sampler));
    EXPECT_EQ(view.SamplerProxy().Sampler(), static_cast<ISampler*>(&host.sampler));
    EXPECT_EQ(view.EditorKnobs(), &host.knobs);
    EXPECT_EQ(view.GetMidiEffect(), nullptr);
    view.disconnectFromPlugin();
    EXPECT_EQ(view.QelProxy().Engine(), nullptr);
    EXPECT_EQ(view.EditorKnobs(), nullptr);
    EXPECT_EQ(host.qel.AllListeners(), 0);
}

TEST_F(EditorRoot, AnEngineWithoutInterfacesLeavesTheProxiesNeutralAndTheComboWithoutABank)
{
    // The host is emptied before connecting, and Open still requires success: absent interfaces
    // are no error, parameter reads then give 0.
    host.Clear();
    Open();
    view.updateInstrument();
    EXPECT_EQ(view.InstrumentCombo()->DefaultText(), String(BaseGuitarView::kNoBankText));
    EXPECT_EQ(view.SeqPar(P(0)), 0);
    EXPECT_EQ(view.ZuruvovePars(), nullptr);
}

TEST_F(EditorRoot, CreatingBuildsTheComboTheModeContainerThePagesAndTheSubscriptions)
{
    Open();
    ASSERT_NE(view.InstrumentCombo(), nullptr);
    ASSERT_NE(view.ModeContainer(), nullptr);
    EXPECT_TRUE(view.ModeContainer()->IsOpaque());
    ASSERT_EQ(view.PageCount(), TestGuitarView::kModes);
    for (int i = 0; i < view.PageCount(); ++i) {
        ASSERT_NE(view.Page(i), nullptr) << i;
        // Exactly the current page may be visible, so the loop also catches a second page left
        // showing.
        EXPECT_EQ(view.Page(i)->IsVisible(), i == view.CurrentPage()) << i;
    }
    EXPECT_EQ(host.joystick.Listeners(), 1);
    EXPECT_EQ(view.setup->calls, (std::vector<std::string> {"engine bound", "reset handler", "sharps 1", "sharps 1"}));
    // Knob 0 holds flats while the setup page speaks of sharps, so the value is inverted each way:
    // storing 1 reports "sharps 0", and choosing sharps stores 0.
    host.knobs.SetPar(0, 1); // flats
    EXPECT_EQ(view.setup->calls.back(), "sharps 0");
    EXPECT_EQ(view.Neck().flats, 1);
    view.setup->mSharpsChosen(true);
    EXPECT_EQ(host.knobs.Par(0), 0);
    EXPECT_EQ(view.Neck().flats, 0);

    // The two halves of teardown do different work: destroying drops the joystick listener,
    // disconnecting unbinds the setup page. The setup double is read after both, so it must
    // outlive the panes.
    view.Destroy();
    EXPECT_EQ(host.joystick.Listeners(), 0);
    view.disconnectFromPlugin();
    EXPECT_EQ(view.setup->calls.back(), "engine unbound");
}

TEST_F(EditorRoot, ABurstOfPlaybackEventsFromTheAudioThreadReachesTheDisplaysInOneDrainInOrder)
{
    Open();
    PlaybackProbe probe;
    Ref<Delegate1<SPlaybackEvent>> listener = MemberDelegate(&probe, &PlaybackProbe::On);
    view.PlaybackEvent().Add(listener.get());
    FakeEngineHost::OnEngineThread(
        [&] {
            // Key and fret together number the events: i = 999 gives key 24 + 64 = 88 and fret 11,
            // and no other i gives that pair. A lost, doubled or swapped event therefore shows up
            // in the check below.
            for (int i = 0; i < 1000; ++i)
                host.qel.FirePlayback(SPlaybackEvent {11, static_cast<uint8_t>(24 + i % 85), static_cast<uint8_t>(i / 85), 100});
        },
        "audio");
    EXPECT_TRUE(probe.events.empty()) << "nothing reaches a pane off the UI thread";
    root.Tick();
    ASSERT_EQ(probe.events.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(probe.events[static_cast<size_t>(i)].key, 24 + i % 85);
        EXPECT_EQ(probe.events[static_cast<size_t>(i)].fret, i / 85);
    }
    // All 1000 events had to fit in what the view holds between two ticks; an overflow would be
    // counted here. The further tick shows that draining also empties the queue, with no event
    // delivered twice.
    EXPECT_EQ(view.DroppedPlaybackEvents(), 0u);
    root.Tick();
    EXPECT_EQ(probe.events.size(), 1000u);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "editor-root-after-burst"));
    // The view outlives this function but the probe does not, so the listener has to go first.
    view.PlaybackEvent().Remove(listener.get());
}

TEST_F(EditorRoot, EngineNoticesOffTheUIThreadCoalesceIntoOneDrainInAscendingOrder)
{
    Open();
    struct Heard {
        std::vector<int> ids;
        void On(EQelPars p) { ids.push_back(static_cast<int>(p)); }
    } heard;
    Ref<Delegate1<EQelPars>> d = MemberDelegate(&heard, &Heard::On);
    view.QelProxy().AddParChangedDelegate(d.get());
    // The order 102, 3, 102 tests two things at once: the repeated id must be reported once, and 3
    // must come before 102 although it was fired later.
    FakeEngineHost::OnEngineThread([&] {
        host.qel.FireParChanged(P(102));
        host.qel.FireParChanged(P(3));
        host.qel.FireParChanged(P(102));
    });
    EXPECT_TRUE(heard.ids.empty());
    // Forgets the repaints caused by opening, so that a keyboard repaint found below can come only
    // from this tick.
    root.invalidated.clear();
    root.Tick();
    EXPECT_EQ(heard.ids, (std::vector<int> {3, 102}));
    bool keyboardRepainted = false;
    // The comparison is for an equal rectangle; a larger area that merely covers the keyboard
    // would not count.
    for (const Rect& r : root.invalidated)
        keyboardRepainted |= r == TestGuitarView::kKeyboardArea;
    EXPECT_TRUE(keyboardRepainted) << "the keyboard's key types refresh";
    view.QelProxy().RemoveParChangedDelegate(d.get());
}

TEST_F(EditorRoot, ALateEngineCallAfterDisconnectingReachesNothing)
{
    Open();
    PlaybackProbe probe;
    Ref<Delegate1<SPlaybackEvent>> listener = MemberDelegate(&probe, &PlaybackProbe::On);
    view.PlaybackEvent().Add(listener.get());
    view.Destroy();
    view.disconnectFromPlugin();
    // Empties the engine's log, so the check after the ticks covers only calls made since the
    // disconnect.
    host.qel.Take();
    FakeEngineHost::OnEngineThread([&] {
        // Calls the view straight through the interface its proxies use, as a late engine call
        // would. The view object is still alive, only its panes and binding are gone, and the
        // listener is still registered, so silence means the view itself dropped the calls.
        ZVProxySite& site = view;
        site.OnQelParameterChanged(P(0));
        site.OnQelAllParametersChanged();
        site.OnInstrumentChanged();
        site.OnStroke("Am");
        view.OnPlaybackEvent(SPlaybackEvent {11, 60, 0, 100});
    });
    root.Tick(5);
    EXPECT_TRUE(probe.events.empty());
    EXPECT_TRUE(host.qel.Take().empty()) << "nothing is asked of the engine";
    view.PlaybackEvent().Remove(listener.get());
}

// The order matters: the panes are destroyed while the thread is still firing, and the thread is
// joined before the disconnect. There is no value to compare, so passing means only that the run
// came to its end without a crash or hang.
TEST_F(EditorRoot, DestroyingTheEditorWhileAnEngineThreadKeepsCallingIsSafe)
{
    Open();
    std::atomic<bool> stop {false};
    std::thread engine([&] {
        // The moduli keep the ids in range: 0 to 121 for engine parameters and 0 to 73 for the
        // sampler's, the same counts the reset test expects.
        for (int i = 0; !stop.load(); ++i) {
            host.qel.FirePlayback(SPlaybackEvent {11, static_cast<uint8_t>(24 + i % 85), 0, 100});
            host.qel.FireParChanged(P(i % 122));
            host.sampler.FireParChanged(i % 74);
            host.qel.FireStroke("Am");
        }
    });
    // Ticks on both sides of the destruction let drains overlap with firing while the panes exist
    // and after they are gone.
    for (int i = 0; i < 20; ++i)
        root.Tick();
    view.Destroy();
    for (int i = 0; i < 20; ++i)
        root.Tick();
    stop.store(true);
    engine.join();
    view.disconnectFromPlugin();
    root.Tick(2);
    SUCCEED();
}

TEST_F(EditorRoot, TheInstrumentComboFollowsTheEnginesInstrumentList)
{
    Open();
    // One engine state (names, canLocate, current) followed by what the combo must show and which
    // instruments the view must ask the engine to load.
    struct Case {
        std::vector<std::string> names;
        bool canLocate;
        int current;
        const char* defaultText;
        std::vector<std::string> items;
        bool enabled;
        int selection;
        std::vector<int> requested;
    };
    // With no names the text depends on canLocate. A single name makes no list: it becomes the
    // text, the combo is disabled, and instrument 0 is requested unless it is already current.
    // With more names each becomes an item without its part up to "::", so "A::One" gives "One"
    // while "Three" stays whole, and nothing is requested when none is current.
    const Case cases[] = {
        {{}, true, -1, BaseGuitarView::kLocateBankText, {}, true, -1, {}},
        {{}, false, -1, BaseGuitarView::kNoBankText, {}, true, -1, {}},
        {{"Acoustic::Nylon"}, false, -1, "Nylon", {}, false, -1, {0}},
        {{"Acoustic::Nylon"}, false, 0, "Nylon", {}, false, -1, {}},
        {{"A::One", "B::Two", "Three"}, false, 1, "Two", {"One", "Two", "Three"}, true, 1, {}},
        {{"A::One", "B::Two"}, false, -1, BaseGuitarView::kSelectGuitarText, {"One", "Two"}, true, -1, {}},
    };
    for (const Case& c : cases) {
        host.sampler.names = c.names;
        host.sampler.canLocateBanks = c.canLocate;
        host.sampler.current = c.current;
        host.sampler.requested.clear();
        // The fake's counter keeps running across rows, so each row compares the difference: an
        // empty list costs one enumeration, a filled one none.
        const int enumerations = host.sampler.enumerations;
        view.updateInstrument();
        Combo& combo = *view.InstrumentCombo();
        EXPECT_EQ(std::string(combo.DefaultText().c_str()), c.defaultText);
        ASSERT_EQ(combo.GetCount(), static_cast<int>(c.items.size()));
        for (int i = 0; i < combo.GetCount(); ++i)
            EXPECT_EQ(std::string(combo.GetItemText(i).c_str()), c.items[static_cast<size_t>(i)]);
        EXPECT_EQ(combo.IsEnabled(), c.enabled) << c.defaultText;
        EXPECT_EQ(combo.GetSelection(), c.selection) << c.defaultText;
        EXPECT_EQ(host.sampler.requested, c.requested) << c.defaultText;
        EXPECT_EQ(host.sampler.enumerations - enumerations, c.names.empty() ? 1 : 0);
    }
    // Empty, opening it asks the engine to look again when it has a first sampler.
    host.sampler.names.clear();
    view.updateInstrument();
    view.InstrumentCombo()->mMenuOpening(view.InstrumentCombo());
    EXPECT_EQ(host.sampler.forcedEnumerations, 1);
    // Without the first sampler, opening the menu must not force another search, so the count
    // stays at 1.
    host.Set("Sampler1", nullptr);
    view.InstrumentCombo()->mMenuOpening(view.InstrumentCombo());
    EXPECT_EQ(host.sampler.forcedEnumerations, 1);
}

TEST_F(EditorRoot, TheFirstDrawInstallsTheDialogsAndRefreshesTheComboHalfASecondLater)
{
    Open();
    EXPECT_EQ(host.sampler.uiDelegate, nullptr);
    // The dialog service is handed over by the first paint, not by creation. The combo is still
    // empty then and fills within the next 50 ticks of 10 ms.
    root.Paint();
    EXPECT_EQ(host.sampler.uiDelegate, &view.DialogService());
    EXPECT_EQ(view.InstrumentCombo()->GetCount(), 0);
    root.Tick(50);
    EXPECT_EQ(view.InstrumentCombo()->GetCount(), 2);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "editor-root-combo"));
}

TEST_F(EditorRoot, TheReadoutsShowLoadProgressMemoryAndAVoicesPeakHeldOneSecond)
{
    Open();
    // The notice carries only the parameter's number, so the value has to be stored before it is
    // fired.
    auto sampler = [&](int par, int value) {
        host.sampler.SetStatus(par, value);
        host.sampler.FireParChanged(par);
    };
    struct Step {
        int par;
        int value;
        const char* status; // the status line after it
        const char* memory; // the memory label after it
    };
    // Progress counts in thousandths and is cut to whole percent: 9 gives 0 and shows nothing, 123
    // gives 12%. Memory is in MB up to 999, then in GB divided by 1024 and cut to one decimal:
    // 1000 / 1024 = 0.97 shows 0.9. Rows build on each other, as the progress text stays while
    // memory changes.
    const Step steps[] = {
        {256, 0, "", ""},
        {256, 9, "", ""},
        {256, 10, "Loading 1%", ""},
        {256, 123, "Loading 12%", ""},
        {259, 0, "Loading 12%", ""},
        {259, 999, "Loading 12%", " 999 MB"},
        {259, 1000, "Loading 12%", "0.9 GB"},
        {259, 1536, "Loading 12%", "1.5 GB"},
        {259, 2048, "Loading 12%", "2.0 GB"},
    };
    for (const Step& s : steps) {
        sampler(s.par, s.value);
        EXPECT_EQ(std::string(view.Viewer().Text().c_str()), s.status) << s.par << " " << s.value;
        EXPECT_EQ(std::string(view.MemoryLabel()->Text().c_str()), s.memory) << s.par << " " << s.value;
    }
    view.Viewer().SetText("other");
    // 129 is cut to the 12% already reported, so the text another source has put there must stay.
    sampler(256, 129); // still 12%: nothing new is shown
    EXPECT_EQ(std::string(view.Viewer().Text().c_str()), "other");
    sampler(256, 1000);
    EXPECT_EQ(std::string(view.Viewer().Text().c_str()), "Loaded");
    // The final text lasts about three seconds: still there after 299 ticks, gone after 301.
    root.Tick(299);
    EXPECT_EQ(std::string(view.Viewer().Text().c_str()), "Loaded");
    root.Tick(2);
    EXPECT_EQ(std::string(view.Viewer().Text().c_str()), "");

    auto voices = [&] { return std::string(view.VoicesLabel()->Text().c_str()); };
    EXPECT_EQ(voices(), "v:  0");
    // No notice is fired for the voice count; the view has to pick it up by itself while ticking.
    host.sampler.SetStatus(257, 12);
    root.Tick(10);
    EXPECT_EQ(voices(), "v: 12");
    host.sampler.SetStatus(257, 4);
    root.Tick(10);
    EXPECT_EQ(voices(), "v: 12") << "a falling count keeps its peak";
    // Counted from the moment 12 was stored, this reaches tick 100, where the peak still holds.
    // The 30 ticks after it pass the end of the second, and the current 4 appears.
    root.Tick(80);
    EXPECT_EQ(voices(), "v: 12");
    root.Tick(30);
    EXPECT_EQ(voices(), "v:  4");
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "editor-root-readouts"));
}

TEST_F(EditorRoot, ModeChangesShowTheirPageOnlyAfterTheDeferredUpdate)
{
    Open();
    // Mode 3 belongs to page index 2. Even when set on the UI thread, the change must leave the
    // page alone until the next tick.
    host.qel.SetPar(P(0), 3);
    EXPECT_FALSE(view.Page(2)->IsVisible());
    root.Tick();
    EXPECT_TRUE(view.Page(2)->IsVisible());
    EXPECT_EQ(view.CurrentPage(), 2);
    EXPECT_TRUE(view.ModeButton(2)->isSelected());
    EXPECT_FALSE(view.ModeButton(0)->isSelected());
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "editor-root-chords-page"));
}

TEST_F(EditorRoot, EveryModeSetsAutoFretCapoAndHoldConsistently)
{
    Open();
    struct Case {
        int mode, pattern;
        bool autoEnabled, capo;
    };
    // Auto fret depends on the mode alone and is off in mode 3. The capo also needs pattern value
    // 0, so each mode is tried with 0 and 2.
    const Case cases[] = {
        {1, 0, true, true},
        {1, 2, true, false},
        {2, 0, true, true},
        {2, 2, true, false},
        {3, 0, false, false},
        {3, 2, false, false},
        {9, 0, true, true},
        {9, 2, true, false},
    };
    for (const Case& c : cases) {
        host.qel.Store(P(99), c.pattern);
        // Both the parameter and the button start as on in each row, so that mode 3 has something
        // to turn off and the other modes show that they leave it on.
        host.qel.Store(P(15), 1);
        view.autoFret->setSelected(true);
        host.qel.Store(P(0), c.mode);
        view.updateAllButMode();
        EXPECT_EQ(view.autoFret->IsEnabled(), c.autoEnabled) << c.mode;
        EXPECT_EQ(view.autoFret->isSelected(), c.autoEnabled) << c.mode;
        EXPECT_EQ(host.qel.GetPar(P(15)), c.autoEnabled ? 1 : 0) << c.mode;
        EXPECT_EQ(view.Neck().CapoShown(), c.capo) << c.mode << " " << c.pattern;
    }
    host.qel.Store(P(0), 1);
    host.qel.Store(P(31), 1);
    host.qel.Store(P(62), 0);
    view.updateAllButMode();
    EXPECT_EQ(host.qel.GetPar(P(31)), 0) << "Solo with Hold on and Silent off turns Hold off";
    // The call before cleared Hold, so it is set again; this time parameter 62 is 1 and Hold must
    // survive.
    host.qel.Store(P(31), 1);
    host.qel.Store(P(62), 1);
    view.updateAllButMode();
    EXPECT_EQ(host.qel.GetPar(P(31)), 1);
}

TEST_F(EditorRoot, JoystickOnFromTheEngineShowsItsViewAndSelectsTheButton)
{
    Open();
    // Fired off the UI thread, so the joystick view may not exist until the tick; switching off
    // below happens on the UI thread and needs none.
    FakeEngineHost::OnEngineThread([&] { host.joystick.SetPar(0, 1); });
    EXPECT_EQ(view.ZuruvoveView(), nullptr);
    root.Tick();
    ASSERT_NE(view.ZuruvoveView(), nullptr);
    EXPECT_TRUE(view.ZuruvoveView()->IsVisible());
    EXPECT_FALSE(view.ModeContainer()->IsVisible());
    EXPECT_TRUE(view.GModeButton()->isSelected());
    host.joystick.SetPar(0, 0); // on the UI thread: at once
    EXPECT_EQ(view.ZuruvoveView(), nullptr);
    EXPECT_TRUE(view.ModeContainer()->IsVisible());
    EXPECT_FALSE(view.GModeButton()->isSelected());
    EXPECT_EQ(view.joystickViews, 1);
}

// The root's own buttons are wired for a click, not only for a command fired by hand.
TEST_F(EditorRoot, TheJoystickAndMidiGuitarButtonsAnswerAClick)
{
    Open();
    auto* midiGuitar = new SelectableTextButton("MIDI Guitar");
    midiGuitar->Create(&view, Rect(748, 450, 50, 20));
    view.SetMidiGuitarButton(midiGuitar);

    // The first click turns the joystick on and builds its view, the second turns it off and
    // removes the view, so the button works as a toggle on the engine's parameter.
    Click(view.GModeButton());
    EXPECT_EQ(host.joystick.GetPar(0), 1);
    EXPECT_TRUE(view.GModeButton()->isSelected());
    ASSERT_NE(view.ZuruvoveView(), nullptr);
    Click(view.GModeButton());
    EXPECT_EQ(host.joystick.GetPar(0), 0);
    EXPECT_EQ(view.ZuruvoveView(), nullptr);

    Click(midiGuitar);
    EXPECT_EQ(view.midiGuitarCommands, 1);
}

namespace {

// Editor and playback listener in one object, so the listener lives exactly as long as the view.
// The destructor reports through the caller's bool, which must outlive it.
class FakeUcmView : public UcmEditorView, public Inner_delegate<Delegate1<SPlaybackEvent>> {
public:
    explicit FakeUcmView(bool* deleted) : mDeleted(deleted) {}
    ~FakeUcmView() override { *mDeleted = true; }
    bool Connect(IZorvantaHost* host) override { return host != nullptr; }
    Size PreferredSize() const override { return Size(400, 200); }
    Delegate1<SPlaybackEvent>* NeckPlaybackListener() override { return this; }
    void operator()(SPlaybackEvent) override { ++events; }
    int events = 0;

private:
    bool* mDeleted;
};

} // namespace

TEST_F(EditorRoot, TheChordMapPopupOpensCentredAboveTheKeyboardAndClosesByItsButton)
{
    Open();
    Click(view.UcmButton());
    EXPECT_FALSE(view.UcmButton()->IsEnabled()) << "no chord-map editor: the button is disabled";
    // The click above disabled the button, and it would not answer the next one unless enabled
    // again.
    view.UcmButton()->SetEnabled(true);

    bool deleted = false;
    view.ucmView = new FakeUcmView(&deleted);
    Click(view.UcmButton());
    ASSERT_NE(view.UcmPopup(), nullptr);
    UcmEditorView* editor = view.UcmView();
    ASSERT_NE(editor, nullptr);
    const Rect inRoot = editor->BoundsInWorld();
    // The preferred width of 400 in a view 800 wide puts the left edge at 200, and the popup's
    // bottom edge must meet the keyboard's top.
    EXPECT_EQ(inRoot.x, (800 - 400) / 2);
    EXPECT_EQ(inRoot.y + inRoot.height, TestGuitarView::kKeyboardArea.y);
    view.NotifyOnPlaybackEvent(SPlaybackEvent {11, 60, 0, 100});
    EXPECT_EQ(static_cast<FakeUcmView*>(editor)->events, 1);
    EXPECT_TRUE(kvtest::WriteEditorPicture(root.Paint(), "editor-root-chord-map-popup"));

    // The close request comes from the editor's own callback, and deleting it there would destroy
    // the object whose callback is still running. The pointer is not to be used after the ticks
    // below.
    editor->mCloseClicked();
    EXPECT_FALSE(deleted) << "deleted one tick later";
    root.Tick(2);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(view.UcmPopup(), nullptr);
}

TEST_F(EditorRoot, ResetCapturesAndRewritesEverySamplerAndEngineParameter)
{
    Open();
    host.qel.Take();
    host.sampler.captures.clear();
    view.setup->Reset();
    EXPECT_EQ(host.sampler.resets, 1);
    ASSERT_EQ(host.sampler.captures.size(), 2u * 74);
    EXPECT_EQ(host.sampler.captures.front(), "capture 0 on");
    EXPECT_EQ(host.sampler.captures.back(), "capture 73 off");
    const auto log = host.qel.Take({"SetParCapture", "ResetPars"});
    // Each of the 122 parameters is captured on and off, and one reset follows: 2 * 122 + 1 = 245
    // entries. The reset is last, so the entry before it is the final capture's release.
    ASSERT_EQ(log.size(), 2u * 122 + 1);
    EXPECT_EQ(log.front(), "SetParCapture 0 on");
    EXPECT_EQ(log[log.size() - 2], "SetParCapture 121 off");
    EXPECT_EQ(log.back(), "ResetPars");
}

TEST(ModeHasFretPosition, IsTrueForSoloHarmonyAndMidiGuitarOnly)
{
    // Runs past both ends of the modes in use, so that unknown numbers are shown to give false.
    for (int mode = -1; mode <= 12; ++mode)
        EXPECT_EQ(mode_has_FretPosition(mode), mode == 1 || mode == 2 || mode == 9) << mode;
}

TEST(GuitarDialogs, RefuseASecondDialogWhileOneIsOpen)
{
    // Overrides the alert so that nothing is shown: the result delegate is kept until the test
    // answers. The using line keeps the base's other overloads visible, which the override would
    // otherwise hide.
    struct Root : TestGuitarView {
        Ref<Delegate1<int>> pending;
        std::vector<std::string> buttons;
        using BaseGuitarView::AsyncAlert;
        void AsyncAlert(const char*, const char*, long timeout, Delegate1<int>* result,
            const std::vector<String>& b) override
        {
            EXPECT_EQ(timeout, -1);
            pending = result;
            for (const String& s : b)
                buttons.emplace_back(s.c_str());
        }
    } view;
    struct Answer {
        int got = 0;
        void On(int i) { got = i; }
    } answer;
    Ref<Delegate1<int>> result = MemberDelegate(&answer, &Answer::On);
    IGuitarDelegate& dialogs = view.DialogService();
    EXPECT_TRUE(dialogs.ShowWithButtons("Locate the bank?", "Kavelin", result.get(), "Locate", "Cancel", nullptr));
    EXPECT_EQ(view.buttons, (std::vector<std::string> {"Locate", "Cancel"}));
    // The first dialog is still unanswered, so both kinds of request are refused. Calling the kept
    // delegate passes 2 on to the caller and ends the busy state.
    EXPECT_FALSE(dialogs.ShowWithButtons("Again?", "Kavelin", result.get(), "OK", nullptr));
    EXPECT_FALSE(dialogs.ShowYesNo("Sure?", "Kavelin"));
    (*view.pending)(2);
    EXPECT_EQ(answer.got, 2);
    EXPECT_FALSE(dialogs.Busy());
}
