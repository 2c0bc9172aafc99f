// The editor root's song view over the fake engine host with the editor's own song
// controllers: the wiring on the first showing of Song (the song's own panes, not the
// embedded looper view's), the library pop-up kept by knob 16, and the save/export and
// track-settings pop-ups.
#include "editor/EditorPictures.h"
#include "editor/FakeEngineHost.h"
#include "editor/FakePlayers.h"
#include "editor/GuitarView.h"
#include "editor/PaneSearch.h"
#include "editor/GuitarViewSongControllers.h"
#include "editor/HumanizerPanel.h"
#include "editor/LooperController.h"
#include "editor/MacromodeButtons.h"
#include "editor/PaneIds.h"
#include "editor/PatternController.h"
#include "editor/PatternLibraryController.h"
#include "editor/ScriptedFiles.h"
#include "ui/NumEditor.h"
#include "ui/Popup.h"
#include "ui/TestRootPane.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestRootPane;
namespace Id = Layouts::PaneId;

namespace {

// Lets the tests name an engine parameter by its plain number, which is also its index in
// host.qel.mPars.
constexpr EQelPars P(int id) { return static_cast<EQelPars>(id); }
constexpr int kDropBass = 49, kSongVelo = 105;
// These are numbers of host.knobs, a store separate from the engine parameters above: knob 49 and
// parameter 49 would be different things.
constexpr int kLibraryKnob = 16, kMarkersKnob = 17, kAuditionVelocityKnob = 10;

using kvtest::FindAll;

// In root coordinates, as Click and MoveTo take them, with halves rounded down: a 33 by 27 button
// at (100, 430) gives (116, 443).
Point Centre(Pane* p)
{
    const Rect r = p->BoundsInWorld();
    return Point(r.x + r.width / 2, r.y + r.height / 2);
}

// The tests share one host and one root pane. The order is Open, then ShowSong, because the song
// controllers are wired when Song is first shown and not when the editor is created.
class SongView : public testing::Test {
protected:
    void SetUp() override
    {
        // The part, the controller factory and the file chooser are all in place before Open, so
        // that they are there when the editor connects and builds.
        part.Join(host);
        view.SetSongControllerFactory(&EditorSongControllers::Instance());
        view.SetFileChooser(&files);
    }
    void Open()
    {
        // A test may close the editor and call Open again without disconnecting; connecting is
        // then repeated only if the root no longer counts as connected.
        if (!view.Connected()) {
            ASSERT_TRUE(view.connectToPlugin(&host));
        }
        view.Create(&root, Rect(0, 0, 800, 588));
        root.Tick();
    }
    void ShowSong()
    {
        // Goes through the mode button's own handler, as a press would. The tick then lets the
        // deferred work run before a test looks at the result.
        view.MacromodeGroup()->OnMacromodeButton(view.MacromodeGroup()->ButtonAt(GuitarView::kSong));
        root.Tick();
    }
    void TearDown() override
    {
        // The button goes before the holder it lies in. Both come off the root here, while the
        // root pane still exists.
        for (Pane* p : {static_cast<Pane*>(&button), &holder})
            if (p->Parent())
                p->Destroy();
        // A test may have closed the editor already, so Destroy runs only while it still has a
        // parent; disconnecting again does no harm.
        if (view.Parent())
            view.Destroy();
        view.disconnectFromPlugin();
    }
    Pane* Area() { return view.SongArea(); }
    Pane* LooperView() { return Area()->FindById(Id::kSongLooper); }
    // The embedded looper view uses some of the same ids, such as kVelocity and kTempo. Its
    // subtree is left out, so the pane found is the song's and not the looper's.
    Pane* Own(int id) { return FindByIdOutside(Area(), id, LooperView()); }
    // The open pop-up that holds a pane with that id (the pane itself).
    Pane* InPopup(int id)
    {
        // Pop-ups are looked for below the root pane and not below the editor. The first one that
        // contains the id wins, and null means that none is open with it.
        for (Pane* p : FindAll(&root, [](Pane* p) { return dynamic_cast<BasicPopupPane*>(p) != nullptr; }))
            if (Pane* hit = p->FindById(id))
                return hit;
        return nullptr;
    }
    // Gives the pop-up itself, for closing it or reading its content frame. The static_cast holds
    // because the search has already filtered by type.
    BasicPopupPane* PopupHolding(int id)
    {
        for (Pane* p : FindAll(&root, [](Pane* p) { return dynamic_cast<BasicPopupPane*>(p) != nullptr; }))
            if (p->FindById(id))
                return static_cast<BasicPopupPane*>(p);
        return nullptr;
    }
    // A button in a parent of the given width inside the root, for the pop-ups placed
    // above their button.
    Button* PlaceButton(int parentWidth, int x)
    {
        // Clears the previous placement first, button before holder, so one test can place the
        // button several times.
        for (Pane* p : {static_cast<Pane*>(&button), &holder})
            if (p->Parent())
                p->Destroy();
        // The holder starts at (100, 400) and the button lies 30 below its top, so the button's
        // top edge is at 430 in the root. The expected pop-up frames are counted from these
        // numbers.
        holder.Create(&root, Rect(100, 400, parentWidth, 60));
        button.Create(&holder, Rect(x, 30, 33, 27));
        return &button;
    }
    void Hover(Pane* p)
    {
        // Leaving first makes the following move a fresh entry into the pane, even if the pointer
        // was there before.
        root.LeaveView(0, 0);
        const Point c = Centre(p);
        root.MoveTo(c.x, c.y);
    }
    // Copied into a std::string so that it compares by content with the literals in the tests.
    std::string Status() { return view.Viewer().Text().c_str(); }

    // The library's favourites live in the user's data folder: a fresh one of the test's
    // own, not one that other tests and earlier runs share.
    kvtest::XdgFolders xdg;
    kvtest::GeneratedImages images;
    FakeEngineHost host;
    kvtest::FakeMidiPart part;
    kvtest::ScriptedFiles files;
    GuitarView view;
    Pane holder;
    Button button;
    // Declared last and so destroyed first: the editor, the button and the holder have to be off
    // it by then, which TearDown sees to.
    TestRootPane root {Rect(0, 0, 800, 588)};
};

} // namespace

TEST_F(SongView, TheFirstShowingOfSongWiresEveryPaneWithTheSongsOwnVelocityTempoAndSettings)
{
    Open();
    // Opening the editor alone must not wire the song view; the first showing does.
    EXPECT_FALSE(view.SongViewWired());
    ShowSong();
    ASSERT_TRUE(view.SongViewWired());
    ASSERT_NE(LooperView(), nullptr);
    kvtest::WriteEditorPicture(root.Paint(), "song-wired");

    // The track pane goes to the song-track editor, the looper view to the song looper.
    PatternController* track = AsPatternController(view.PatternController());
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->TrackPane(), nullptr);
    // The track pane ends up inside the timeline pane of the area, not directly in the area.
    EXPECT_EQ(track->TrackPane()->Parent(), Area()->FindById(Id::kTimeline));
    LooperController* looper = AsLooperController(view.SongLooper());
    ASSERT_NE(looper, nullptr);
    EXPECT_EQ(looper->Page(), LooperView());
    EXPECT_EQ(looper->Player(), &part.preview);
    PatternLibraryController* library = AsLibraryController(view.LibraryController());
    ASSERT_NE(library, nullptr);
    // The library works on the song area itself as long as its pop-up is closed; the pop-up test
    // follows the change of page.
    EXPECT_EQ(library->Page(), Area());
    EXPECT_EQ(library->SongController(), track);
    EXPECT_NE(track->LibraryController(), nullptr);

    // SongVelo on the song's own velocity box; the looper's box keeps the player's.
    auto* songVelocity = dynamic_cast<NumEditor*>(Own(Id::kVelocity));
    auto* looperVelocity = dynamic_cast<NumEditor*>(LooperView()->FindById(Id::kVelocity));
    // Both boxes carry the same id, so the checks below mean something only if they are two
    // different objects.
    ASSERT_TRUE(songVelocity && looperVelocity && songVelocity != looperVelocity);
    EXPECT_EQ(songVelocity->Minimum(), -100);
    EXPECT_EQ(songVelocity->Maximum(), 100);
    // Engine to box: after the tick the song's box shows -37, while the looper's box must not
    // follow, as it does not belong to this parameter.
    host.qel.SetPar(P(kSongVelo), -37);
    root.Tick();
    EXPECT_EQ(songVelocity->GetValue(), -37);
    EXPECT_NE(looperVelocity->GetValue(), -37);
    host.qel.Take();
    // Box to engine: SetValue changes the box, and the call after it delivers the spinner's notice
    // by hand, as a user's change would, which must write parameter 105.
    songVelocity->SetValue(25);
    (*songVelocity)(&songVelocity->Spinner());
    EXPECT_EQ(host.qel.mPars[kSongVelo], 25);

    // The humaniser fills pane 155.
    auto* slot = dynamic_cast<PaneControllingSubpanes<Pane>*>(Own(Id::kHumaniserSlot));
    ASSERT_NE(slot, nullptr);
    // Exactly one owned pane; the last lines of the test look at this count again to notice a
    // second wiring.
    EXPECT_EQ(slot->OwnedCount(), 1);
    EXPECT_EQ(FindAll(slot, [](Pane* p) { return dynamic_cast<HumanizerMini*>(p) != nullptr; }).size(), 1u);

    // The status-line texts are the song's, on the song's own panes.
    struct Tip {
        int id;
        const char* text;
    } tips[] = {{Id::kTempo, "Pattern tempo multiplier"}, {Id::kVelocity, "Add/Reduce velocity"},
        {Id::kLibraryButton, "Open pattern library"}, {Id::kLoadSong, "Load song track"}, {Id::kSongStop, "Stop playback"},
        {Id::kSongPlay, "Play song"}};
    for (const Tip& t : tips) {
        SCOPED_TRACE(t.id);
        // Emptied before each hover, so a text left from the previous pane cannot pass for this
        // one.
        view.Viewer().SetText("");
        Hover(Own(t.id));
        EXPECT_EQ(Status(), t.text);
    }
    view.Viewer().SetText("");
    // The looper's tempo box has the same id as the song's, and must not have been given the
    // song's text.
    Hover(LooperView()->FindById(Id::kTempo));
    EXPECT_NE(Status(), "Pattern tempo multiplier");

    // Both settings buttons open the track settings.
    const auto settings = FindAll(Area(), [this](Pane* p) {
        for (Pane* up = p; up; up = up->Parent())
            if (up == LooperView())
                return false;
        return p->Id() == Id::kTrackSettings;
    });
    ASSERT_EQ(settings.size(), 2u);
    for (Pane* b : settings) {
        static_cast<Button*>(b)->DoCommand();
        // The upper-string field identifies the track settings among the open pop-ups. It must be
        // gone again before the other button is tried, or the old pop-up could be taken for the
        // new one.
        BasicPopupPane* popup = PopupHolding(Id::kUpperString);
        ASSERT_NE(popup, nullptr);
        popup->Destroy();
        root.Tick();
        EXPECT_EQ(PopupHolding(Id::kUpperString), nullptr);
    }

    // Shown again: wired once.
    view.OnMacromodeSelection(GuitarView::kPattern);
    root.Tick();
    ShowSong();
    EXPECT_TRUE(view.SongViewWired());
    EXPECT_EQ(slot->OwnedCount(), 1);
}

TEST_F(SongView, TheLibraryPopUpFollowsKnobSixteenThroughModeChangesAndARebuild)
{
    Open();
    ShowSong();
    auto* library = dynamic_cast<ToggleButton*>(Own(Id::kLibraryButton));
    ASSERT_NE(library, nullptr);
    // Both frames are read before the pop-up opens, as its expected place is computed from them.
    const Rect b = library->BoundsInWorld();
    const Rect s = Area()->PaddedBounds();
    library->DoCommand();
    LibraryPane* popup = view.SongLibraryPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(host.knobs.Par(kLibraryKnob), 1);
    EXPECT_TRUE(library->isSelected());
    EXPECT_FALSE(popup->DropsShadow());
    // The height b.y - 32 from a top of 26 puts the lower edge at b.y - 6, so the pop-up ends 6
    // pixels above the button that opens it and leaves it clickable.
    EXPECT_EQ(popup->ContentPane()->BoundsInWorld(), Rect(8, 26, s.width, b.y - 32));
    EXPECT_NE(popup->FindById(Id::kPatternList), nullptr);
    PatternLibraryController* controller = AsLibraryController(view.LibraryController());
    ASSERT_NE(controller, nullptr);
    // While the pop-up is open the library controller works on it; after closing, its page must be
    // the song area again and not a deleted pane.
    EXPECT_EQ(controller->Page(), popup);
    kvtest::WriteEditorPicture(root.Paint(), "song-library");

    // Another mode and back: still open.
    view.OnMacromodeSelection(GuitarView::kPattern);
    root.Tick();
    ShowSong();
    // The same object as before, so the change of mode neither closed nor rebuilt it.
    EXPECT_EQ(view.SongLibraryPopup(), popup);

    library->DoCommand();
    EXPECT_EQ(view.SongLibraryPopup(), nullptr);
    EXPECT_EQ(controller->Page(), Area());
    library->DoCommand();
    ASSERT_NE(view.SongLibraryPopup(), nullptr);

    // Closing the editor keeps the knob; the next editor opens it again.
    view.Destroy();
    view.disconnectFromPlugin();
    EXPECT_EQ(host.knobs.Par(kLibraryKnob), 1);
    EXPECT_TRUE(FindAll(&root, [](Pane* p) { return dynamic_cast<LibraryPane*>(p) != nullptr; }).empty());
    // A second editor on the same host and root: what it knows about the pop-up can only come from
    // the knob. It needs its own controller factory, since the fixture set up only the first
    // editor.
    GuitarView next;
    next.SetSongControllerFactory(&EditorSongControllers::Instance());
    ASSERT_TRUE(next.connectToPlugin(&host));
    next.Create(&root, Rect(0, 0, 800, 588));
    root.Tick();
    next.MacromodeGroup()->OnMacromodeButton(next.MacromodeGroup()->ButtonAt(GuitarView::kSong));
    root.Tick();
    ASSERT_NE(next.SongLibraryPopup(), nullptr);
    Pane* area = next.SongArea();
    auto* again = dynamic_cast<ToggleButton*>(FindByIdOutside(area, Id::kLibraryButton, area->FindById(Id::kSongLooper)));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isSelected());

    // Closed by its button, then opened by the knob alone (a host loading a state).
    const Point c = Centre(again);
    // A real click at the button's place, so the pop-up must not cover the button.
    root.Click(c.x, c.y);
    EXPECT_EQ(next.SongLibraryPopup(), nullptr);
    EXPECT_FALSE(again->isSelected());
    EXPECT_EQ(host.knobs.Par(kLibraryKnob), 0);
    host.knobs.SetPar(kLibraryKnob, 1);
    // Setting the knob opens nothing by itself. The editor notices the new value at its next tick,
    // and closing works the same way.
    EXPECT_EQ(next.SongLibraryPopup(), nullptr);
    root.Tick();
    EXPECT_NE(next.SongLibraryPopup(), nullptr);
    host.knobs.SetPar(kLibraryKnob, 0);
    root.Tick();
    EXPECT_EQ(next.SongLibraryPopup(), nullptr);
    // TearDown knows only the fixture's own view, so this one has to be taken down before it goes
    // out of scope.
    next.Destroy();
    next.disconnectFromPlugin();
}

TEST_F(SongView, TheSaveExportPopUpSitsAboveItsButtonInsideItsParentAndSavesOrExportsThePathGiven)
{
    Open();
    struct Case {
        int parentWidth, buttonX, x;
    } cases[] = {
        {600, 10, 10},
        {600, 500, 600 - 230}, // ends at the parent's right edge
        {100, 0, -4}, // never further left than -4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonX);
        // The pop-up is 230 wide and starts at the button's x unless it would leave the parent on
        // the right. At 500 in a parent of 600 it would end at 730, so it moves to 370. In a
        // parent of 100 that rule would give -130, and the limit of -4 applies.
        view.showSongExport(PlaceButton(c.parentWidth, c.buttonX));
        BasicPopupPane* popup = PopupHolding(Id::kSaveSongFile);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->Id(), Id::kSaveExportPopup);
        const Rect r = popup->ContentPane()->BoundsInWorld();
        // The holder's 100 is added to x. The lower edge is at 430, the button's top, whatever
        // height the pop-up has.
        EXPECT_EQ(r, Rect(100 + c.x, 430 - r.height, 230, r.height));
        popup->Destroy();
    }
    kvtest::WriteEditorPicture(root.Paint(), "song-export");

    // An empty answer plays a cancelled chooser and must send the engine nothing. The quotes and
    // the $(x) in the paths must reach the engine unchanged, with no quoting or expansion on the
    // way.
    struct Action {
        int id;
        const char* answer;
        const char* title;
        const char* extension;
        std::vector<std::string> engine;
    } actions[] = {
        {Id::kSaveSongFile, "/t/my \"song\".wvtrack", "Guitar Track", "wvtrack", {"SaveTrack /t/my \"song\".wvtrack"}},
        {Id::kSaveSongFile, "", "Guitar Track", "wvtrack", {}},
        {Id::kExportMidi, "/t/$(x).mid", "MIDI File", "mid", {"ExportTrackToMidi /t/$(x).mid"}},
        {Id::kExportMidi, "", "MIDI File", "mid", {}},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.answer);
        files.asked.clear();
        // Queued before the click, because the chooser is asked and answered while the click is
        // being handled.
        files.answers.push_back(a.answer);
        host.qel.Take();
        view.showSongExport(PlaceButton(600, 10));
        Pane* b = InPopup(a.id);
        ASSERT_NE(b, nullptr);
        const Point at = Centre(b);
        root.Click(at.x, at.y);
        ASSERT_EQ(files.asked.size(), 1u);
        EXPECT_FALSE(files.asked[0].open);
        EXPECT_EQ(files.asked[0].title, a.title);
        EXPECT_EQ(files.asked[0].extension, a.extension);
        // The filter leaves only the two file commands, so other engine calls made along the way
        // do not disturb the comparison.
        EXPECT_EQ(host.qel.Take({"SaveTrack", "ExportTrackToMidi"}), a.engine);
        root.Tick();
        // The pop-up closes after a cancelled chooser as well as after a save.
        EXPECT_EQ(PopupHolding(Id::kSaveSongFile), nullptr);
    }

    // The editor closing takes an open pop-up with it: it calls back into the editor.
    view.showSongExport(PlaceButton(600, 10));
    ASSERT_NE(PopupHolding(Id::kSaveSongFile), nullptr);
    view.Destroy();
    EXPECT_EQ(PopupHolding(Id::kSaveSongFile), nullptr);
}

TEST_F(SongView, ChordNamesToMarkersShowsTheSameKnobInBothPopUps)
{
    Open();
    // An assertion that fails in here leaves only the lambda; the checks after the call still run
    // and report.
    auto click = [this](int id) {
        Pane* box = InPopup(id);
        ASSERT_NE(box, nullptr);
        const Point at = Centre(box);
        root.Click(at.x, at.y);
    };
    // A box that is not there counts as unchecked too, so the clicks on the same id are what prove
    // that the box exists.
    auto checked = [this](int id) {
        auto* box = dynamic_cast<ToggleButton*>(InPopup(id));
        return box && box->isSelected();
    };
    auto close = [this](int id) {
        if (BasicPopupPane* p = PopupHolding(id))
            p->Destroy();
        root.Tick();
    };
    view.showSongExport(PlaceButton(600, 300));
    EXPECT_FALSE(checked(Id::kExportMarkers));
    click(Id::kExportMarkers);
    EXPECT_EQ(host.knobs.Par(kMarkersKnob), 1);
    EXPECT_TRUE(checked(Id::kExportMarkers));
    close(Id::kExportMarkers);

    // This pop-up is built after the knob changed, so it has to read the knob when it opens and
    // not wait for the next notice.
    view.showTrackSettings(PlaceButton(600, 300));
    EXPECT_TRUE(checked(Id::kMarkersRow));
    click(Id::kMarkersRow);
    EXPECT_EQ(host.knobs.Par(kMarkersKnob), 0);
    EXPECT_FALSE(checked(Id::kMarkersRow));
    close(Id::kMarkersRow);

    // Opened again after the other pop-up switched the knob off, to show the value going the other
    // way.
    view.showSongExport(PlaceButton(600, 300));
    EXPECT_FALSE(checked(Id::kExportMarkers));
}

TEST_F(SongView, TheTrackSettingsBindTheirFieldsWithTheirRangesAndNeverWriteDropBass)
{
    // Stored before the editor opens, so that the velocity field has a value to show from the
    // start, checked below as 90.
    host.knobs.Store(kAuditionVelocityKnob, 90);
    Open();
    // Empties the engine's call list, so the look for drop-bass writes at the end covers what
    // happens from the opening of the pop-up on.
    host.qel.Take();
    view.showTrackSettings(PlaceButton(600, 300));
    kvtest::WriteEditorPicture(root.Paint(), "song-track-settings");
    struct Field {
        int id, parameter, minimum, maximum, value;
    } fields[] = {
        {Id::kUpperString, 108, 1, 6, 4},
        {Id::kLowerString, 107, 1, 6, 2},
        {Id::kBassChordStrings, 109, 2, 5, 3},
        {Id::kAuditionStrumTime, 104, 45, 300, 120},
        {Id::kVelocityCurve, 110, 0, 3, 2},
    };
    // Both directions for each field: the engine's value must reach the editor, then the editor's
    // minimum must reach the engine. No value in the table equals its minimum, so the second step
    // is a real change, such as 4 to 1 for the upper string.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        auto* editor = dynamic_cast<NumEditor*>(InPopup(f.id));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Minimum(), f.minimum);
        EXPECT_EQ(editor->Maximum(), f.maximum);
        host.qel.SetPar(P(f.parameter), f.value);
        root.Tick();
        EXPECT_EQ(editor->GetValue(), f.value);
        editor->SetValue(f.minimum);
        (*editor)(&editor->Spinner());
        EXPECT_EQ(host.qel.mPars[f.parameter], f.minimum);
    }
    // Not in the table above because it is bound to a knob and not to an engine parameter, so it
    // is written to host.knobs.
    auto* velocity = dynamic_cast<NumEditor*>(InPopup(Id::kAuditionVelocity));
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->Minimum(), 1);
    EXPECT_EQ(velocity->Maximum(), 127);
    EXPECT_EQ(velocity->GetValue(), 90);
    velocity->SetValue(64);
    (*velocity)(&velocity->Spinner());
    EXPECT_EQ(host.knobs.Par(kAuditionVelocityKnob), 64);

    // The song player's switches.
    struct Switch {
        int id;
        // A pointer to the getter, so one loop can read either switch from the player.
        bool (PatternPlayParameters::*get)() const;
    } switches[] = {{Id::kVelocityViaPitchBend, &PatternPlayParameters::isPitchWheelUsed},
        {Id::kLegato, &PatternPlayParameters::isLegato}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.id);
        // Compared with the state before the click, so the test does not depend on how the player
        // starts. The box must agree with the player afterwards.
        const bool before = (part.preview.*s.get)();
        const Point at = Centre(InPopup(s.id));
        root.Click(at.x, at.y);
        EXPECT_NE((part.preview.*s.get)(), before);
        EXPECT_EQ(dynamic_cast<ToggleButton*>(InPopup(s.id))->isSelected(), (part.preview.*s.get)());
    }
    EXPECT_EQ(InPopup(Id::kDropBass), nullptr);
    // rfind with position 0 is a starts-with test. The space after the number keeps "SetPar 49 "
    // from matching a longer number that begins with 49.
    for (const std::string& call : host.qel.Take({"SetPar"}))
        EXPECT_NE(call.rfind("SetPar " + std::to_string(kDropBass) + " ", 0), 0u) << call;

    // Closing drops the pop-up's binders: the fields go with it.
    PopupHolding(Id::kUpperString)->Destroy();
    root.Tick();
    host.qel.SetPar(P(108), 5);
    root.Tick();
    EXPECT_EQ(PopupHolding(Id::kUpperString), nullptr);
}

TEST_F(SongView, WithoutTheSongsPlayerTheTrackSettingsSwitchesStayUnwired)
{
    // Taken away before Open, so the editor finds no such player when it builds.
    part.Set("PreviewLooper", nullptr);
    Open();
    view.showTrackSettings(PlaceButton(600, 300));
    // The switch is present but bound to nothing: a click must change neither the player nor the
    // box's own state.
    const bool before = part.preview.isLegato();
    const Point at = Centre(InPopup(Id::kLegato));
    root.Click(at.x, at.y);
    EXPECT_EQ(part.preview.isLegato(), before);
    EXPECT_FALSE(dynamic_cast<ToggleButton*>(InPopup(Id::kLegato))->isSelected());
    EXPECT_EQ(host.knobs.Par(kMarkersKnob), 0);
}


TEST_F(SongView, AnEditorBuiltAgainOnTheSameRootUnwiresItsSongViewAtEveryClose)
{
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        Open();
        ShowSong();
        ASSERT_TRUE(view.SongViewWired());
        // The editor is only closed, not disconnected, so the second round builds on the same root
        // object.
        view.Destroy();
        EXPECT_FALSE(view.SongViewWired());
        // The looper controller outlives the panes and must let go of its page, or it would keep a
        // pointer to a deleted one.
        EXPECT_EQ(AsLooperController(view.SongLooper())->Page(), nullptr);
    }
}
