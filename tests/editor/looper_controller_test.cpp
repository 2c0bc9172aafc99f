/*
 * Runs a LooperController over a fake player and real panes in a test window, and checks the
 * looper panel's popups, toggles, editors, cursor, drag, tooltips and thread handling. The
 * LooperPanel fixture builds page, view and controller; AfterCreatePane attaches the controller to
 * the event view and makes it a listener, and initButtons binds the controls. Clicks go into the
 * root pane at window coordinates, and posted work and timers run when the root is ticked, so a
 * test raises an event, ticks, and then looks. Popups are reached through the controller.
 */
#include "editor/EditorPictures.h"
#include "editor/FakePlayers.h"
#include "editor/FakeQel.h"
#include "editor/PatternFiles.h"
#include "TempDir.h"
#include "ui/TestRootPane.h"

#include "editor/Layouts.h"
#include "editor/LooperController.h"
#include "looper/PatternNames.h"
#include "looper/PatternTree.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/NumEditor.h"
#include "ui/Popup.h"
#include "ui/TreeView.h"
#include "ui/Tooltips.h"
#include "ui/TooltipViewer.h"
#include "plugin/QelPars.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace Zorvanta;
namespace Id = Layouts::PaneId;
namespace fs = std::filesystem;

namespace {

// A null bitmap and one that is not an ImageBitmap both give (none), as the cast yields null for
// either.
std::string ImageName(Bitmap* bitmap)
{
    auto* image = dynamic_cast<ImageBitmap*>(bitmap);
    return image ? image->Name().c_str() : "(none)";
}

// A Pattern-mode page: the looper view (500 wide unless asked) on a plain page at the
// bottom of an 800 × 588 window, a controller over a fake player attached and bound.
class LooperPanel : public ::testing::Test {
protected:
    void SetUp() override { Build(500, true); }

    // Also called a second time by a test that wants other settings, after TearDown has taken the
    // first set down. The view must be created before AfterCreatePane, which looks for the event
    // view inside the page.
    void Build(int width, bool withLooperId)
    {
        page.Create(&root, Rect(0, 300, 800, 288));
        view = Layouts::loadLooperView(0);
        // With the id gone, FindById no longer finds the looper view and the popup has to fall
        // back on its own width.
        if (!withLooperId)
            view->SetId(-1);
        view->measure(0, 0);
        view->Create(&page, Rect(40, 100, width, 140));
        controller = std::make_unique<LooperController>(&player, nullptr, nullptr, nullptr);
        controller->AfterCreatePane(&page);
        controller->initButtons(&page, nullptr);
    }

    void TearDown() override
    {
        // The controller goes first, while the panes it is attached to still exist. The view was
        // made by loadLooperView and is deleted here after Destroy.
        controller.reset();
        view->Destroy();
        delete view;
        page.Destroy();
    }

    // Null when the id is missing or the pane is of another type. The popups reuse ids of the
    // panel, so their controls are looked up in the popup and not here.
    template <class T = Pane>
    T* Page(int id)
    {
        return dynamic_cast<T*>(page.FindById(id));
    }
    static Point Centre(Pane* p)
    {
        const Rect r = p->BoundsInWorld();
        return Point(r.x + r.width / 2, r.y + r.height / 2);
    }
    void Click(Pane* p)
    {
        const Point c = Centre(p);
        root.Click(c.x, c.y);
        // Lets work that the click posted run before the test looks at the result.
        root.Tick();
    }
    // The event view's inner rectangle in window coordinates.
    Rect Inner()
    {
        const Rect w = Page(Id::kEvents)->BoundsInWorld();
        return Rect(w.x + 1, w.y + 1, w.width - 2, w.height - 2);
    }
    // The cursor's repaint area: three wide, from one left of the offset to one right of it, over
    // the inner height.
    Rect Strip(int offset)
    {
        const Rect in = Inner();
        return Rect(in.x + offset - 1, in.y, 3, in.height);
    }
    // The invalidations since the last call that touch the event view.
    std::vector<Rect> Invalidated()
    {
        std::vector<Rect> out;
        const Rect events = Page(Id::kEvents)->BoundsInWorld();
        for (const Rect& r : root.invalidated) {
            if (Rect::Intersection(r, events).width > 0)
                out.push_back(r);
        }
        // Emptying the list makes a bare call useful for dropping what earlier steps left behind.
        root.invalidated.clear();
        return out;
    }
    // n cursor periods.
    void Periods(int n = 1) { root.Tick(4 * n); }
    // Runs f on another thread, so the listener calls arrive as they would from audio processing
    // and not on the UI thread.
    static void OnAudio(const std::function<void()>& f) { kvtest::FakeEngineHost::OnEngineThread(f, "audio"); }

    kvtest::GeneratedImages images;
    kvtest::FakePatternPlayer player;
    Pane page;
    LinearLayout* view = nullptr;
    kvtest::TestRootPane root {Rect(0, 0, 800, 588)};
    std::unique_ptr<LooperController> controller;
};

} // namespace

TEST_F(LooperPanel, TheLibraryPopupTakesTheLooperViewsWidthWithItsBottomAtTheButtonsAndTurnsTheArrow)
{
    auto* button = Page<SelectableButton>(Id::kLibraryButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ImageName(button->normalImage()), "sm-btn-up-normal");
    Click(button);
    ModalPopupPane* popup = controller->LibraryPopup();
    ASSERT_NE(popup, nullptr);
    const Rect b = button->BoundsInWorld();
    // The bottom edges meet, so the popup covers the button itself; the second click below, at the
    // same place, falls inside the popup.
    EXPECT_EQ(popup->ContentPane()->BoundsInWorld(), Rect(b.x - 2, b.Bottom() - 240, 500, 240));
    EXPECT_EQ(ImageName(button->normalImage()), "sm-btn-dn-normal");
    EXPECT_EQ(ImageName(button->selectedImage()), "sm-btn-dn-pressed");
    EXPECT_NE(popup->FindById(Id::kStyleTree), nullptr);

    Click(button);
    EXPECT_EQ(controller->LibraryPopup(), nullptr);
    EXPECT_EQ(ImageName(button->normalImage()), "sm-btn-up-normal");
    EXPECT_EQ(ImageName(button->selectedImage()), "sm-btn-up-pressed");
}

TEST_F(LooperPanel, ThePopupsOwnHideButtonsCloseItAndTurnTheArrowBack)
{
    // The popup has its own button with the same id as the panel's, besides a close button; either
    // must bring the panel's arrow back.
    for (int hide : {Id::kLibraryButton, Id::kLibraryClose}) {
        Click(Page(Id::kLibraryButton));
        ModalPopupPane* popup = controller->LibraryPopup();
        ASSERT_NE(popup, nullptr);
        Click(popup->FindById(hide));
        EXPECT_EQ(controller->LibraryPopup(), nullptr) << hide;
        EXPECT_EQ(ImageName(Page<SelectableButton>(Id::kLibraryButton)->normalImage()), "sm-btn-up-normal");
    }
}

TEST_F(LooperPanel, WithoutALooperViewOrTrackAreaThePopupIs554Wide)
{
    // SetUp has already built a panel with the id, so it is taken down and built again without it;
    // the framework's TearDown then clears the second one.
    TearDown();
    Build(500, false);
    ASSERT_EQ(page.FindById(Id::kLooperRoot), nullptr);
    Click(Page(Id::kLibraryButton));
    ASSERT_NE(controller->LibraryPopup(), nullptr);
    EXPECT_EQ(controller->LibraryPopup()->ContentPane()->Width(), 554);
    EXPECT_EQ(controller->LibraryPopup()->ContentPane()->Height(), 240);
}

TEST_F(LooperPanel, OpeningTheLibraryRevealsThePlayersStyleAndPattern)
{
    kvtest::TempDir dir;
    const std::string lib = dir.path() + "/Pattern Library/";
    fs::create_directories(lib + "Funk_Style");
    kvtest::WriteFileBytes(lib + "Funk_Style/Funk_One.mid", kvtest::PatternOfBars(2));
    kvtest::WriteFileBytes(lib + "Funk_Style/Funk_Two.mid", kvtest::PatternOfBars(1));
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    player.SetPatternTree(&tree);
    // The tree is scanned and set before this, so that the popup can find the loaded pattern in
    // it.
    player.LoadBars(1, "Pattern Library\\Funk_Style", "Funk_Two.mid");

    Click(Page(Id::kLibraryButton));
    ModalPopupPane* popup = controller->LibraryPopup();
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<ListView*>(popup->FindById(Id::kPatternList));
    auto* label = dynamic_cast<ALabel*>(popup->FindById(Id::kPatternName));
    ASSERT_TRUE(list && label);
    EXPECT_EQ(label->Text(), String("Pattern Library/Funk_Style/Funk_Two"));
    EXPECT_EQ(Page<ALabel>(Id::kPatternName)->Text(), label->Text());
    // Funk_One comes before Funk_Two in the list, so the loaded pattern is row 1.
    EXPECT_EQ(list->GetSelection(), 1);

    // Choosing another pattern in the list asks the player for it.
    list->SelectItem(0);
    controller->PatternList().onSelectionChanged(0);
    EXPECT_EQ(player.TakeChanges(), (std::vector<std::string> {"Pattern Library\\Funk_Style|Funk_One.mid"}));
    // Closes the popup while the tree, a local of this test, still exists.
    Click(popup->FindById(Id::kLibraryClose));
}

TEST_F(LooperPanel, TogglesSetTheOppositeOfWhatTheyShowAndShowWhatThePlayerReports)
{
    for (const LooperController::Toggle& t : LooperController::toggles) {
        auto* button = Page<ToggleButton>(t.id);
        ASSERT_NE(button, nullptr) << t.tooltip;
        // The table holds pointers to the player's getters, so one loop covers the toggles and a
        // new table entry is tested without further code.
        const bool before = (player.*t.get)();
        EXPECT_EQ(button->isSelected(), before) << t.tooltip;
        Click(button);
        EXPECT_EQ((player.*t.get)(), !before) << t.tooltip;
        EXPECT_EQ(button->isSelected(), !before) << t.tooltip;
    }
}

TEST_F(LooperPanel, TheAdditionalSettingsOpenAboveTheButtonAndTheirRandomToggleMirrorsThePanels)
{
    Pane* more = Page(Id::kMoreSettings);
    Click(more);
    BasicPopupPane* popup = controller->SettingsPopup();
    ASSERT_NE(popup, nullptr);
    const Rect content = popup->ContentPane()->BoundsInWorld();
    const Rect b = more->BoundsInWorld();
    EXPECT_EQ(content.Right(), b.Right());
    EXPECT_EQ(content.Bottom(), b.y);

    auto* mirrored = dynamic_cast<ToggleButton*>(popup->FindById(Id::kRandomVelocity));
    auto* panel = Page<ToggleButton>(Id::kRandomVelocity);
    ASSERT_TRUE(mirrored && panel);
    const bool before = player.isRandomVelo();
    EXPECT_EQ(mirrored->isSelected(), before);
    // The click goes to the player, and both toggles then show what the player reports, so neither
    // can drift from the other.
    Click(mirrored);
    EXPECT_EQ(player.isRandomVelo(), !before);
    EXPECT_EQ(mirrored->isSelected(), !before);
    EXPECT_EQ(panel->isSelected(), !before);

    struct Row {
        int id;
        PatternPlayParameters::Range range;
    };
    player.setRandomVeloMin(-15);
    player.setRandomVeloMax(10);
    player.setRandomVeloStrength(90);
    player.setDnDRepeat(4);
    // The values changed behind the open popup; opening it again makes its editors read them
    // afresh.
    popup->Destroy();
    Click(more);
    popup = controller->SettingsPopup();
    // Minimum, maximum and value for each editor. The random minimum stays at or below 0 and the
    // maximum at or above 0, so -15 and 10 cannot cross.
    for (const Row& row : {Row {Id::kRandomMinimum, {-127, 0, -15}}, Row {Id::kRandomMaximum, {0, 127, 10}},
             Row {Id::kRandomStrength, {0, 100, 90}}, Row {Id::kDropRepeat, {1, 999, 4}}}) {
        auto* editor = dynamic_cast<NumEditor*>(popup->FindById(row.id));
        ASSERT_NE(editor, nullptr) << row.id;
        EXPECT_EQ(PatternPlayParameters::Range({editor->Minimum(), editor->Maximum(), editor->GetValue()}), row.range)
            << row.id;
    }
    // A step up on the strength editor's spinner reaches the player.
    auto* strength = dynamic_cast<NumEditor*>(popup->FindById(Id::kRandomStrength));
    const Rect s = strength->BoundsInWorld();
    // Eight in from the right edge and four down hits the upper half of the spinner, which steps
    // 90 to 91.
    root.Click(s.Right() - 8, s.y + 4);
    EXPECT_EQ(player.getRandomVeloStrength().value, 91);
    controller->SettingsPopup()->Destroy();
}

TEST_F(LooperPanel, TheVeloAddEditorShowsAndSetsThePlayersOffset)
{
    auto* editor = Page<NumEditor>(Id::kVelocity);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(PatternPlayParameters::Range({editor->Minimum(), editor->Maximum(), editor->GetValue()}),
        player.getVeloPlus());
    const Rect s = editor->BoundsInWorld();
    const int before = player.getVeloPlus().value;
    root.Click(s.Right() - 8, s.y + 4);
    EXPECT_EQ(player.getVeloPlus().value, before + 1);
}

TEST_F(LooperPanel, TheTempoComboShowsThePlayersTempoTypeAndSetsTheChosenOne)
{
    player.TempoType(1);
    // Binding again makes the combo take up the tempo type set just before.
    controller->initButtons(&page, nullptr);
    auto* combo = Page<Combo>(Id::kTempo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetSelectionText(), String("Tempo 1:1"));
    // Has to be queued before the click, because the click opens the menu and takes the answer
    // there and then; entry 2 is Double-tempo.
    root.menuAnswers.push_back(2);
    Click(combo);
    EXPECT_EQ(combo->GetSelectionText(), String("Double-tempo"));
    EXPECT_EQ(player.TempoType(), 2);
}

TEST_F(LooperPanel, TheCursorMovesOnTheTasksTicksOnlyInvalidatingTheTwoStripsOfAChangedOffset)
{
    player.SetLoopLength(3840);
    player.SetLoopTick(960);
    const int w = Inner().width;
    Invalidated();

    OnAudio([&] { player.RaiseStartPlaying(); });
    EXPECT_EQ(controller->CursorOffset(), -1); // nothing on the audio thread
    Periods();
    EXPECT_TRUE(controller->IsPlaying());
    // The offset is tick times width over loop length in integers: 960 of 3840 is a quarter, so an
    // inner width of 498 gives 124.
    const int first = 960 * w / 3840;
    EXPECT_EQ(controller->CursorOffset(), first);
    // No cursor was drawn before, so there is a single strip; later moves invalidate the old place
    // and the new one.
    EXPECT_EQ(Invalidated(), (std::vector<Rect> {Strip(first)}));

    // A position while the task runs moves nothing by itself; the next tick does.
    player.SetLoopTick(1920);
    OnAudio([&] { player.RaisePlayingAt(1920); });
    EXPECT_EQ(controller->CursorOffset(), first);
    EXPECT_TRUE(Invalidated().empty());
    Periods();
    const int second = 1920 * w / 3840;
    EXPECT_EQ(controller->CursorOffset(), second);
    EXPECT_EQ(Invalidated(), (std::vector<Rect> {Strip(first), Strip(second)}));
    Periods(3);
    EXPECT_TRUE(Invalidated().empty()); // an unchanged offset invalidates nothing

    // Stopping draws the last position once; the cursor stays there.
    player.SetLoopTick(2880);
    OnAudio([&] { player.RaiseStopPlaying(); });
    Periods();
    const int last = 2880 * w / 3840;
    EXPECT_EQ(controller->CursorOffset(), last);
    EXPECT_FALSE(controller->IsPlaying());
    // A task still running would read this tick and pull the cursor back to 0.
    player.SetLoopTick(0);
    Periods(2);
    EXPECT_EQ(controller->CursorOffset(), last);

    // A position while stopped starts the cursor at that position.
    OnAudio([&] { player.RaisePlayingAt(480); });
    Periods();
    EXPECT_TRUE(controller->IsPlaying());
    // The player's own tick is still 0, so an offset of one eighth of the width can only come from
    // the position in the notification.
    EXPECT_EQ(controller->CursorOffset(), 480 * w / 3840);
}

TEST_F(LooperPanel, ALoopLengthOfZeroLeavesTheCursorWhereItIs)
{
    player.SetLoopLength(3840);
    player.SetLoopTick(1920);
    OnAudio([&] { player.RaiseStartPlaying(); });
    Periods();
    const int at = controller->CursorOffset();
    ASSERT_GT(at, 0);
    Invalidated();
    // The offset divides by the length, so 0 and negative lengths must be caught before the
    // division and the old cursor kept.
    for (long length : {0L, -5L}) {
        player.SetLoopLength(length);
        player.SetLoopTick(960);
        OnAudio([&] { player.RaisePlayingAt(960); });
        Periods(2);
        EXPECT_EQ(controller->CursorOffset(), at) << length;
        EXPECT_TRUE(Invalidated().empty()) << length;
    }
    (void)root.Paint(); // and the view still draws
}

TEST_F(LooperPanel, AfterDisconnectNoListenerOrCursorOperationDoesAnything)
{
    player.SetLoopLength(3840);
    player.LoadBars(2);
    EXPECT_EQ(player.ListenerCount(), 1);
    // After this the controller has no player; the calls below go straight to its listener and
    // command methods, and none may touch the player or the view.
    player.RaiseDisconnect();
    EXPECT_EQ(controller->Player(), nullptr);
    // Runs what the disconnect posted, so that its repaints are dropped on the next line and not
    // counted later.
    root.Tick();
    Invalidated();
    const bool random = player.isRandomVelo();
    const int velocity = player.getVeloPlus().value;

    controller->startPlaying();
    controller->playingAt(960);
    controller->programChange(2);
    controller->stopPlaying();
    Periods(3);
    EXPECT_EQ(controller->CursorOffset(), -1);
    EXPECT_FALSE(controller->IsPlaying());
    Click(Page(Id::kRandomVelocity));
    Click(Page(Id::kMoreSettings));
    const Rect s = Page(Id::kVelocity)->BoundsInWorld();
    root.Click(s.Right() - 8, s.y + 4);
    controller->DoPatternDrag();
    controller->selectStyleAndPattern("Rock", "Strum_1.mid");
    EXPECT_EQ(player.isRandomVelo(), random);
    EXPECT_EQ(player.getVeloPlus().value, velocity);
    EXPECT_TRUE(root.draggedFiles.empty());
    EXPECT_TRUE(player.TakeChanges().empty());
    EXPECT_EQ(player.TempFileRequests(), 0);
    // The click may or may not have opened the settings popup without a player; if it did, it is
    // closed before painting.
    if (controller->SettingsPopup())
        controller->SettingsPopup()->Destroy();

    // Only the background and frames are left: one colour inside the inner frame.
    const kvtest::TestImage image = root.Paint();
    const Rect in = Inner();
    const uint32_t background = image.Argb(in.x + 1, in.y + 1);
    // Samples every seventh pixel along the middle row; a note or cursor there would show as
    // another colour.
    for (int x = in.x + 1; x < in.Right() - 1; x += 7)
        EXPECT_EQ(image.Argb(x, in.y + in.height / 2), background) << x;
}

TEST_F(LooperPanel, DraggingOverTheEventViewDragsOnlyThePlayersFileFromItsPrivateFolder)
{
    player.LoadBars(2, "Rock", "Strum_1.mid");
    const Rect events = Page(Id::kEvents)->BoundsInWorld();
    root.Press(events.x + 20, events.y + 20);
    root.DragTo(events.x + 60, events.y + 20);
    root.Release(events.x + 60, events.y + 20);
    ASSERT_EQ(root.draggedFiles.size(), 1u);
    const fs::path dragged = root.draggedFiles[0];
    EXPECT_EQ(dragged.filename(), "Strum_1.mid");
    const fs::path folder = looper::PrivateTempFolder().c_str();
    EXPECT_EQ(dragged.parent_path(), folder);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link in place of the folder or file would
    // fail the type checks.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_EQ(lstat(dragged.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 0077 covers group and others; the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    std::ifstream in(dragged, std::ios::binary);
    std::string magic(4, '\0');
    in.read(magic.data(), 4);
    // A standard MIDI file begins with the chunk name MThd.
    EXPECT_EQ(magic, "MThd");
    EXPECT_TRUE(root.drags.empty()); // a file, no private payload

    // A player that cannot write its file: nothing is dragged.
    root.draggedFiles.clear();
    player.SetTempFileAnswer(std::string());
    controller->DoPatternDrag();
    EXPECT_TRUE(root.draggedFiles.empty());
}

TEST_F(LooperPanel, NotificationsFromOtherThreadsRefreshTheTitleOnTheUiThread)
{
    OnAudio([&] {
        player.LoadBars(1, "Blues", "Shuffle.mid");
        player.RaiseLoaded();
    });
    // Still the old title: the notification only posts the refresh, and the next tick runs it on
    // the UI thread.
    EXPECT_EQ(Page<ALabel>(Id::kPatternName)->Text(), String(""));
    root.Tick();
    EXPECT_EQ(Page<ALabel>(Id::kPatternName)->Text(), String("Blues/Shuffle"));

    player.LoadBars(1, "Blues", "Slow.mid");
    player.RaiseUpdate(); // on the UI thread: at once
    EXPECT_EQ(Page<ALabel>(Id::kPatternName)->Text(), String("Blues/Slow"));
}

TEST_F(LooperPanel, ListensToThePlayerExactlyWhileAnEventViewIsAttached)
{
    EXPECT_EQ(player.ListenerCount(), 1);
    controller->AfterCreatePane(&page); // the same view: nothing changes
    EXPECT_EQ(player.ListenerCount(), 1);
    controller->BeforeDestroyPane();
    EXPECT_EQ(player.ListenerCount(), 0);
    Pane empty;
    empty.Create(&root, Rect(0, 0, 10, 10));
    controller->AfterCreatePane(&empty); // no pane 94: stays detached
    EXPECT_EQ(player.ListenerCount(), 0);
    EXPECT_EQ(controller->EventView(), nullptr);
    controller->AfterCreatePane(&page);
    EXPECT_EQ(player.ListenerCount(), 1);
    controller->BeforeDestroyPane();
    empty.Destroy();
    controller->AfterCreatePane(&page);
}

namespace {

// Collects the notifiers in the order the controls were bound and owns them, so they live until
// removed or until the handler goes.
class RecordingTooltips : public TooltipHandler {
public:
    void AddTooltipNotifier(TooltipNotifier* notifier) override { notifiers.emplace_back(notifier); }
    void RemoveAllTooltipNotifiers() override
    {
        while (!notifiers.empty())
            notifiers.pop_back();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (auto& n : notifiers)
            out.push_back(n->generateTooltip().c_str());
        return out;
    }
    std::vector<std::unique_ptr<TooltipNotifier>> notifiers;
};

std::string OnOff(bool on) { return on ? ": On" : ": Off"; }

} // namespace

TEST_F(LooperPanel, TooltipsComeWithAHandlerAndABoundAgainToggleStillFlipsOncePerClick)
{
    RecordingTooltips tips;
    player.TempoType(1);
    // SetUp has bound the same page already. A click handler added twice would flip the toggle on
    // and off again, and the value after the click would equal before.
    controller->initButtons(&page, tips);
    EXPECT_EQ(tips.Texts(), (std::vector<std::string> {"Velocity via chord" + OnOff(player.isVelocityUsed()),
                                "Velocity via pitch-bender wheel" + OnOff(player.isPitchWheelUsed()),
                                "Randomize velocity" + OnOff(player.isRandomVelo()), "Show Pattern Library",
                                "Show additional settings", "Pattern tempo: Tempo 1:1"}));
    const bool before = player.isPitchWheelUsed();
    Click(Page(Id::kVelocityViaPitchBend));
    EXPECT_EQ(player.isPitchWheelUsed(), !before);
    tips.RemoveAllTooltipNotifiers();
}

TEST(LooperSongViewPanel, FadesTheNotesUnlessTheEnginePreviewsTheLibraryAndThePatternModePanelNever)
{
    const uint32_t fill = colorEvent[key_color_index(3)][0]; // the fixture's one note
    struct Case {
        const char* name;
        bool withQel;
        int patternMode;
        bool faded;
    };
    // Without a qel the notes keep their colour; with one, the stored pattern mode decides.
    for (const Case& c : {Case {"pattern-mode panel", false, 0, false}, Case {"song view, not previewing", true, 0, true},
             Case {"song view, library", true, LooperLibraryController::kLibraryPatternMode, false}}) {
        kvtest::FakePatternPlayer player("PreviewLooper");
        player.LoadBars(1);
        player.Enable();
        kvtest::FakeQel qel;
        qel.Store(kQelPatternMode, c.patternMode);
        Pane page;
        LinearLayout* view = Layouts::loadLooperMiniView();
        {
            // The inner block ends the controller and the root before the page and view outside
            // it, once both have been destroyed as panes.
            kvtest::TestRootPane root {Rect(0, 0, 300, 90)};
            page.Create(&root, Rect(0, 0, 300, 90));
            view->measure(0, 0);
            view->Create(&page, Rect(0, 0, 300, 90));
            LooperController controller(&player, nullptr, nullptr, c.withQel ? &qel : nullptr);
            controller.AfterCreatePane(&page);
            const kvtest::TestImage image = root.Paint();
            // Drops the alpha byte and looks for the exact colour; a faded note is drawn in
            // another one, so a count of 0 means faded.
            const int unfaded = image.Count([fill](uint32_t p) { return (p & 0xFFFFFF) == fill; });
            EXPECT_EQ(unfaded == 0, c.faded) << c.name;
            controller.BeforeDestroyPane();
            view->Destroy();
            page.Destroy();
        }
        delete view;
    }
}

TEST_F(LooperPanel, AddingThePatternFromThePopupListsItAndEndsTheUpdateASecondLaterOnTheEventView)
{
    kvtest::TempDir dir;
    const std::string style = dir.path() + "/Pattern Library/Funk_Style/";
    fs::create_directories(style);
    kvtest::WriteFileBytes(style + "Funk_One.mid", kvtest::PatternOfBars(2));
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    player.SetPatternTree(&tree);
    player.LoadBars(1, "Pattern Library\\Funk_Style", "Funk_One.mid");
    Click(Page(Id::kLibraryButton));
    ModalPopupPane* popup = controller->LibraryPopup();
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<ListView*>(popup->FindById(Id::kPatternList));

    // Funk_One.mid is taken, so the copy gets the name Funk_One 2.mid.
    Click(popup->FindById(Id::kAddPattern));
    EXPECT_TRUE(fs::is_regular_file(style + "Funk_One 2.mid"));
    ASSERT_EQ(controller->PatternList().NumberOfRows(list), 2);
    EXPECT_EQ(controller->PatternList().GetSelectedLeaf()->Name(), String("Funk_One 2.mid"));
    EXPECT_TRUE(controller->IsUpdating());
    root.Tick(97); // 980 ms after the click
    EXPECT_TRUE(controller->IsUpdating());
    // Click ticked once, so with 97 and 3 more this is the 101st tick; at 10 ms a tick that is
    // 1010 ms, just past the second.
    root.Tick(3);
    EXPECT_FALSE(controller->IsUpdating());

    // Delete takes the selected pattern away again.
    Click(popup->FindById(Id::kDeletePattern));
    // Deleting removes the file from the disk, not just the row from the list.
    EXPECT_FALSE(fs::exists(style + "Funk_One 2.mid"));
    EXPECT_EQ(controller->PatternList().NumberOfRows(list), 1);
    Click(popup->FindById(Id::kLibraryClose));
    controller->BeforeDestroyPane(); // a pending end of the update ends with the view
    EXPECT_FALSE(controller->IsUpdating());
}
