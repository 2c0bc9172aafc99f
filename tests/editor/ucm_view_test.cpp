/*
 * Runs the chord editor against fakes of the engine, bank manager, knobs and host, and checks both
 * what it shows and which calls it makes. Open() sets the engine's chord and the current bank,
 * connects the editor and places it in a root pane; Close() undoes that. The fakes log calls, and
 * Take() returns a log and empties it, so tests call it just before the action they examine. Input
 * arrives as clicks, queued menu, alert and file answers, or control events fired directly. What
 * other threads send must wait for root.Tick().
 */
#include "editor/UcmView.h"

#include "editor/EditorPictures.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/UcmFakes.h"
#include "joystick/Parameters.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Zorvanta;
using kvtest::FakeGuitarSynth;
using kvtest::FakeHost;
using kvtest::FakeKnobs;
using kvtest::FakeQel;
using kvtest::FakeUserChordMapsMan;
using kvtest::kFixedVoicing;
using kvtest::TestRootPane;
using Log = std::vector<std::string>;

namespace {

constexpr EQelPars kCapo = static_cast<EQelPars>(14);
constexpr EQelPars kPosition = static_cast<EQelPars>(40);
// Frets run from the high E string to the low one, with -1 for a string that is not played.
const StdChord kAm {9, 36, -1, 1};
const UserChord kAmStored {0, 1, 2, 2, 0, -1};
const StdChord kG {7, 0, -1, 1};
const UserChord kGStored {3, 0, 0, 0, 2, 3};
const char* const kNames[] = {"IQel", "IZuruvovePars", "IUserChordMapsMan", "IGuitarSynth", "GuitarUI::Knobs"};

// Answers from a script (an empty answer cancels) and keeps what it was asked.
struct ScriptedFiles : UcmFileChooser {
    struct Request {
        bool open;
        std::string title, extension, defaultName;
    };
    std::deque<std::string> answers;
    std::vector<Request> asked;
    bool Choose(void*, bool open, const char* title, const char* extension, const char* defaultName,
        String& path) override
    {
        // A null default name is kept as an empty text, since building a std::string from null is
        // undefined.
        asked.push_back({open, title, extension, defaultName ? defaultName : ""});
        // Assigned before the pop, which destroys the string that c_str() points into.
        path = answers.empty() ? "" : answers.front().c_str();
        if (!answers.empty())
            answers.pop_front();
        return !path.IsEmpty();
    }
};

struct UcmViewTest : ::testing::Test {
    kvtest::UcmEngineDoubles doubles;
    FakeQel& qel = doubles.qel;
    FakeGuitarSynth& synth = doubles.synth;
    FakeKnobs& knobs = doubles.knobs;
    ::Zuruvove::Parameters& joy = doubles.joy;
    FakeUserChordMapsMan& man = doubles.man;
    FakeHost& host = doubles.host;
    // Members are destroyed in reverse order, so root and dialogs go before view. TearDown()
    // therefore closes the editor while the pane and the file chooser it uses still exist.
    std::unique_ptr<UcmView> view;
    TestRootPane root {Rect(0, 0, UcmView::kWidth, UcmView::kHeight)};
    ScriptedFiles dialogs;

    void SetUp() override
    {
        // G is stored in both banks with different frets, so a test can tell from the fingering
        // which bank a chord came from.
        man.Store("Rock", {{kAm, kAmStored}, {kG, kGStored}});
        man.Store("Jazz", {{kG, UserChord(3, 3, 4, 5, 5, 3)}});
    }
    void TearDown() override
    {
        Close();
    }
    void Open(const StdChord& engineChord, int bank)
    {
        // The chord and bank must be in place before Connect(), because the editor starts from
        // what the engine and the manager hold at that moment.
        synth.stdChord = Kord(engineChord.root, engineChord.type, engineChord.bass, engineChord.position, 0, 0);
        man.setCurrentMapIdx(bank);
        view = std::make_unique<UcmView>(ucm::Kavel::description);
        view->SetFileChooser(&dialogs);
        ASSERT_TRUE(view->Connect(&host));
        view->Create(&root, Rect(Point(0, 0), view->GetPreferredSize()));
        synth.Take();
        man.Take();
    }
    void Close()
    {
        if (!view)
            return;
        // An editor in a pane disconnects as part of Destroy(). One that never got a parent has to
        // be disconnected by hand. The reset lets a test call Open() again in a loop.
        if (view->Parent())
            view->Destroy();
        else
            view->Connect(nullptr);
        view.reset();
    }
    void ClickOn(Pane& pane)
    {
        const Point c = pane.BoundsInWorld().Center();
        root.Click(c.x, c.y);
    }
    void PressOn(Pane& pane)
    {
        const Point c = pane.BoundsInWorld().Center();
        root.Press(c.x, c.y);
        root.Release(c.x, c.y);
    }
    void ChooseInMenu(int index)
    {
        // Queued before the click, because the menu takes its answer as it opens. An index of -1
        // closes it without a choice.
        root.menuAnswers.push_back(index);
        ClickOn(view->MenuButton());
    }
    void ChooseBank(int index)
    {
        const Rect b = view->BankCombo().BoundsInWorld();
        root.menuAnswers.push_back(index);
        root.Click(b.x + b.width - 4, b.y + b.height / 2);
    }
    int Rock() const { return man.find("Rock"); }
    // Stands in for a click on the neck, which reports all six strings and not just the changed
    // one.
    void Fret(GuitarNeck::Fingering frets) { view->Neck().fingeringChanged(frets); }
    int BankRow(const StdChord& c)
    {
        for (long i = 0; i < view->BankList().ItemCount(); ++i)
            if (view->BankList().ItemAt(i)->chord == c)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

// --- Connecting ----------------------------------------------------------------------------

TEST_F(UcmViewTest, AnyMissingNameFailsTheConnectionAndUndoesEveryStep)
{
    for (const char* missing : kNames) {
        SCOPED_TRACE(missing);
        // Opening would turn these values into 0 and 1. Finding 5 and 7 afterwards shows that a
        // failed connection left them alone or put them back, whichever name was missing.
        qel.SetPar(kCapo, 5);
        synth.SetPar(UcmView::kSynthKnob, 7);
        host.Leave(missing);
        UcmView editor(ucm::Kavel::description);
        EXPECT_FALSE(editor.Connect(&host));
        EXPECT_EQ(qel.GetPar(kCapo), 5);
        EXPECT_EQ(joy.GetPar(UcmView::kJoyEditorOpen), 0);
        EXPECT_EQ(synth.GetPar(UcmView::kSynthKnob), 7);
        EXPECT_EQ(synth.Listeners(), 0);
        EXPECT_EQ(man.Listeners(), 0);
        EXPECT_EQ(qel.AllListeners(), 0);
    }
}

TEST_F(UcmViewTest, OpeningZeroesTheCapoAndClosingRestoresItExceptInTheJoysticksSoloModes)
{
    struct Case {
        int joyOn, playMode, capoAfter;
    } cases[] = {{0, 5, 5}, {1, 2, 5}, {1, 5, 0}, {1, 6, 0}};
    // The capo returns to 5 unless the Joystick is on and in mode 5 or 6. The first case has mode
    // 5 with the Joystick off, so the mode alone does not keep the capo at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playMode);
        qel.SetPar(kCapo, 5);
        synth.SetPar(UcmView::kSynthKnob, 7);
        joy.SetPar(::Zuruvove::par::kOn, 0);
        Open(kG, Rock());
        EXPECT_EQ(qel.GetPar(kCapo), 0);
        EXPECT_EQ(synth.GetPar(UcmView::kSynthKnob), 1);
        EXPECT_EQ(joy.GetPar(UcmView::kJoyEditorOpen), 1);
        EXPECT_EQ(view->CurrentChord(), kG) << "the engine's chord is the editor's";
        // Set after opening, so the expected capo depends on the Joystick's state at closing time.
        joy.SetPar(::Zuruvove::par::kOn, c.joyOn);
        joy.SetPar(::Zuruvove::par::kPlayMode, c.playMode);
        Close();
        EXPECT_EQ(qel.GetPar(kCapo), c.capoAfter);
        EXPECT_EQ(synth.GetPar(UcmView::kSynthKnob), 7);
        EXPECT_EQ(joy.GetPar(UcmView::kJoyEditorOpen), 0);
        EXPECT_EQ(synth.Listeners() + man.Listeners() + qel.AllListeners(), 0);
    }
}

TEST_F(UcmViewTest, DetachForgetsTheEngineWithoutCallingIt)
{
    // Created on the heap, apart from the fixture's own engine, so that it can be deleted while
    // the editor still exists.
    auto engine = std::make_unique<FakeQel>();
    host.Answer("IQel", static_cast<IQel*>(engine.get()));
    Open(kG, Rock());
    view->Detach();
    engine.reset(); // the engine is gone: a call into it would be a use after free
    view->Destroy();
    view.reset();
    EXPECT_TRUE(synth.Take().empty());
    EXPECT_TRUE(man.Take().empty());
    EXPECT_EQ(joy.GetPar(UcmView::kJoyEditorOpen), 1) << "nobody told the Joystick mode";
}

TEST_F(UcmViewTest, DestroyingThePopUpThatHoldsTheEditorDisconnectsIt)
{
    qel.SetPar(kCapo, 3);
    Pane popup;
    popup.Create(&root, Rect(0, 0, UcmView::kWidth, UcmView::kHeight));
    synth.stdChord = Kord(9, 36, -1, 1, 0, 0);
    // Repeats the steps of Open() by hand, because here the editor's parent is the pop-up and not
    // the root pane.
    view = std::make_unique<UcmView>(ucm::Kavel::description);
    ASSERT_TRUE(view->Connect(&host));
    view->Create(&popup, Rect(0, 0, UcmView::kWidth, UcmView::kHeight));
    popup.Destroy();
    EXPECT_EQ(qel.GetPar(kCapo), 3);
    EXPECT_EQ(joy.GetPar(UcmView::kJoyEditorOpen), 0);
    EXPECT_EQ(synth.Listeners() + man.Listeners() + qel.AllListeners(), 0);
}

// --- Chords, fingerings and buttons -------------------------------------------------------------

TEST_F(UcmViewTest, TheChordButtonsFollowWhetherTheChordIsInTheBank)
{
    // Am is stored in Rock, so its own frets appear and the button says Apply. D major is not, so
    // the engine's voicing appears and the button says Add.
    struct Case {
        StdChord chord;
        UserChord shown;
        const char* apply;
        bool deleteOn;
    } cases[] = {
        {kAm, kAmStored, "Apply", true},
        {StdChord(2, 0, -1, 1), kFixedVoicing, "Add", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apply);
        Open(c.chord, Rock());
        EXPECT_EQ(view->EditedFingering(), c.shown);
        EXPECT_EQ(view->ApplyButton().text(), c.apply);
        // Disabled for both chords, even the one to be added: until a fret changes there is
        // nothing to store.
        EXPECT_FALSE(view->ApplyButton().IsEnabled());
        EXPECT_EQ(view->DeleteButton().IsEnabled(), c.deleteOn);
        EXPECT_TRUE(view->PlayChordButton().IsEnabled());
        EXPECT_FALSE(view->CompareButton().IsEnabled());
        EXPECT_TRUE(view->BankList().IsActive()) << "opening makes the bank list the source";
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(view->Neck().Finger(s), c.shown[s]) << s;

        Fret({1, 1, 2, 2, 0, -1});
        EXPECT_TRUE(view->ApplyButton().IsEnabled()) << "a changed fret can be stored";
        EXPECT_TRUE(view->CompareButton().IsEnabled());
        Close();
    }
}

TEST_F(UcmViewTest, AFretClickWithCompareOnSwitchesCompareOffFirstAndFretsAreLoweredToTheString)
{
    Open(kAm, Rock());
    Fret({1, 1, 2, 2, 0, -1});
    // Compare shows the stored frets in place of the edited ones. The next fret edit ends it and
    // becomes the edited fingering, with fret 24 lowered to the highest the string has, while the
    // stored chord keeps its frets.
    ClickOn(view->CompareButton());
    EXPECT_TRUE(view->CompareButton().isSelected());
    EXPECT_EQ(view->EditedFingering(), kAmStored);
    Fret({1, 1, 2, 2, 24, -1});
    EXPECT_FALSE(view->CompareButton().isSelected());
    EXPECT_EQ(view->EditedFingering(), UserChord(1, 1, 2, 2, FakeGuitarSynth::kTopFret, -1));
    EXPECT_EQ(view->StoredFingering(), kAmStored);
}

TEST_F(UcmViewTest, AnInvalidChordLeavesTheChordAndFingeringAndReleasesEveryStringOnAFretEdit)
{
    Open(StdChord(-1, -1, -1, -1), Rock());
    EXPECT_FALSE(view->ApplyButton().IsEnabled());
    EXPECT_FALSE(view->PlayChordButton().IsEnabled());
    EXPECT_EQ(view->ApplyButton().text(), "Add");
    // These frets would be playable, but with no chord to attach them to the editor drops them and
    // sets all six strings to -1.
    Fret({0, 1, 0, 2, 3, -1});
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(view->Neck().Finger(s), -1);
    EXPECT_EQ(view->EditedFingering(), UserChord());
}

TEST_F(UcmViewTest, AddingOnTheBuiltInBankCreatesMyBankInItsUniqueFormAndMarksIt)
{
    // Takes the plain name, so the bank created by Add has to become "My Bank 1".
    man.Store("My Bank", {});
    Open(kAm, 0);
    Fret({0, 1, 2, 2, 0, -1});
    ClickOn(view->ApplyButton());
    EXPECT_EQ(man.name(man.getCurrentMapIdx()), "My Bank 1");
    // The star marks a bank with changes that are not saved.
    EXPECT_EQ(view->BankNameText(), "My Bank 1 *");
    EXPECT_EQ(view->BankList().ItemCount(), 1);
    EXPECT_EQ(view->ApplyButton().text(), "Apply");
    EXPECT_EQ(view->CurrentSource(), UcmView::kBankList);
    EXPECT_TRUE(view->SaveBankButton().IsEnabled());
    EXPECT_EQ(man.getMap(0)->size(), 0) << "the built-in bank is never written into";
    EXPECT_EQ(qel.GetPar(kPosition), 1);
}

TEST_F(UcmViewTest, ClearingTheBankEmptiesTheListAndLeavesSaveDisabled)
{
    Open(kAm, Rock());
    // Alert answer 0 is No and 1 is Yes, here and in the tests below.
    root.alertAnswers = {0};
    ChooseInMenu(0);
    EXPECT_EQ(view->BankList().ItemCount(), 2) << "No keeps the bank";
    root.alertAnswers = {1};
    ChooseInMenu(0);
    EXPECT_EQ(view->BankList().ItemCount(), 0);
    EXPECT_TRUE(man.isModified());
    // The bank counts as modified, but an empty one cannot be saved.
    EXPECT_FALSE(view->SaveBankButton().IsEnabled());
    EXPECT_EQ(view->BankNameText(), "Rock *");
}

TEST_F(UcmViewTest, ARowOfEitherListBecomesTheChordAndActivatesItsList)
{
    Open(kAm, Rock());
    // Fires the list's event directly, as a press on row 0 would. That row is the G stored in
    // Jazz, not the one in Rock.
    view->LibraryList().mSelectionChanged(0);
    EXPECT_EQ(view->CurrentChord(), kG);
    EXPECT_EQ(view->EditedFingering(), UserChord(3, 3, 4, 5, 5, 3));
    EXPECT_TRUE(view->LibraryList().IsActive());
    EXPECT_FALSE(view->BankList().IsActive());
    EXPECT_EQ(view->LibraryList().ItemAt(0)->names, "Jazz");
    // The bank list follows to its own G, although the chord came from the library.
    EXPECT_EQ(view->BankList().GetSelection(), BankRow(kG));
    view->BankList().mSelectionChanged(BankRow(kAm));
    EXPECT_EQ(view->CurrentChord(), kAm);
    EXPECT_TRUE(view->BankList().IsActive());
    view->BankList().mSelectionChanged(7);
    EXPECT_EQ(view->CurrentChord(), kAm) << "an index outside the rows is ignored";
}

// --- The bank combo and the menu -------------------------------------------------------------------

TEST_F(UcmViewTest, ChoosingTheCurrentModifiedBankAsksToSaveThenReloadsIt)
{
    Open(kAm, Rock());
    // No alert answer is queued yet, and the alert then counts as answered No.
    ClickOn(view->DeleteButton()); // No: nothing
    EXPECT_EQ(view->BankList().ItemCount(), 2);
    root.alertAnswers = {1};
    ClickOn(view->DeleteButton());
    EXPECT_EQ(view->BankNameText(), "Rock *");
    man.Take();
    root.alertAnswers = {0};
    // After No the manager sees only the bank being chosen again, with no save. That reload drops
    // the deletion, so both rows and the plain name come back.
    ChooseBank(Rock());
    EXPECT_EQ(root.alerts.back().message, "The user chord bank is not saved. Do you want to save it?");
    EXPECT_EQ(man.Take(), (Log {"setCurrentMapIdx " + std::to_string(Rock())}));
    EXPECT_EQ(view->BankNameText(), "Rock");
    EXPECT_EQ(view->BankList().ItemCount(), 2);
}

TEST_F(UcmViewTest, RenamingTheModifiedBankToItsOwnNameAsksToReplaceThenSaves)
{
    Open(kAm, Rock());
    view->BankList().mSelectionChanged(BankRow(kG));
    Fret({3, 0, 0, 0, 2, 2});
    ClickOn(view->ApplyButton());
    EXPECT_EQ(view->BankNameText(), "Rock *");
    man.Take();
    root.alertAnswers = {1};
    // Setting the text and firing the event stands for typing a name into the combo.
    view->BankCombo().setDefaultText("Rock");
    view->BankCombo().mTextChanged();
    EXPECT_EQ(root.alerts.back().message, "A user chord bank with this name already exists. Replace it?");
    EXPECT_EQ(man.Take(), (Log {"saveCurrentMap"}));
    EXPECT_EQ(view->BankNameText(), "Rock");

    // Renaming an unmodified bank to its own name does nothing.
    const size_t asked = root.alerts.size();
    view->BankCombo().setDefaultText("Rock");
    view->BankCombo().mTextChanged();
    EXPECT_EQ(root.alerts.size(), asked);
    EXPECT_TRUE(man.Take().empty());
}

TEST_F(UcmViewTest, TheFileEntriesReachTheManagerWithTheChosenPathsAndACancelDoesNothing)
{
    Open(kAm, Rock());
    dialogs.answers = {"/tmp/a.chbank", "/tmp/b.chbank", "/tmp/c.chlib", "/tmp/d.chlib"};
    // The menu and the manager use different words: Import and Export Bank, entries 2 and 3, call
    // ImportPreset and ExportPreset with chbank files, while Import and Export Lib, entries 4 and
    // 5, call ImportBank and ExportBank with chlib files. The order 3, 2, 5, 4 must match that of
    // the queued paths.
    for (int index : {3, 2, 5, 4})
        ChooseInMenu(index);
    EXPECT_EQ(man.Take(), (Log {"ExportPreset /tmp/a.chbank", "ImportPreset /tmp/b.chbank", "ExportBank /tmp/c.chlib",
                              "ImportBank /tmp/d.chlib"}));
    ASSERT_EQ(dialogs.asked.size(), 4u);
    EXPECT_EQ(dialogs.asked[0].extension, "chbank");
    EXPECT_EQ(dialogs.asked[0].defaultName, "Rock");
    EXPECT_FALSE(dialogs.asked[0].open);
    EXPECT_EQ(dialogs.asked[2].extension, "chlib");
    // The four paths are used up, so the chooser returns false.
    ChooseInMenu(3); // cancelled
    ChooseInMenu(-1); // closed without a choice
    EXPECT_TRUE(man.Take().empty());
}

TEST_F(UcmViewTest, TheMenuOffersTheOtherSpellingAndTheChoiceSwitchesEveryView)
{
    Open(StdChord(10, 0, -1, 1), Rock());
    ChooseInMenu(-1);
    // Refers into root.menus, so it is read before the next menu opens. Empty texts are separators
    // and count as entries, which puts the spelling at 7 and the default at 9.
    const auto& items = root.menus.back().items;
    ASSERT_EQ(items.size(), 10u);
    const char* texts[] = {"Clear Bank", "", "Import Bank...", "Export Bank...", "Import Lib...", "Export Lib...", "",
        "Show flats (b)", "", "Set as Default"};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].Text(), texts[i]) << i;
    EXPECT_FALSE(items[9].IsChecked());

    // The choice sets the knob, and neck, lists and chord editor follow at once: on this thread no
    // Tick() is needed.
    ChooseInMenu(7);
    EXPECT_EQ(knobs.Par(UcmView::kFlatsKnob), 1);
    EXPECT_EQ(view->Neck().flats, 1);
    EXPECT_TRUE(view->BankList().Flats());
    EXPECT_TRUE(view->LibraryList().Flats());
    EXPECT_EQ(view->ChordEditor().RootNote().text(), "Bb");
    ChooseInMenu(-1);
    EXPECT_EQ(root.menus.back().items[7].Text(), "Show sharps (#)");
    ChooseInMenu(9);
    EXPECT_EQ(man.GetDefaultIdx(), Rock());
}

TEST_F(UcmViewTest, TheChordEditorOffersEveryTypeButAug)
{
    Open(kAm, Rock());
    Combo& types = view->ChordEditor().TypeCombo();
    // Fired by hand, so the types are checked as they stand when the menu opens.
    types.mMenuOpening(&types);
    ASSERT_EQ(types.GetCount(), UcmView::kChordTypes);
    EXPECT_EQ(types.GetItemText(0), "ma");
    for (int i = 0; i < types.GetCount(); ++i)
        EXPECT_NE(types.GetItemText(i), "aug");
}

// --- Sound ------------------------------------------------------------------------------------------

TEST_F(UcmViewTest, PlaySoundsOnThePressAfterAStopAndTheNextFretChangeStopsIt)
{
    Open(kAm, Rock());
    const Point c = view->PlayChordButton().BoundsInWorld().Center();
    root.Press(c.x, c.y);
    // The order matters: the first message stops what still sounds, then the engine gets the chord
    // and its frets, and only then does the last message play them.
    EXPECT_EQ(synth.Take(), (Log {"OnMidiEventSafe 0x0000B986", "SelectChord 9 36 -1 1 0 0",
                                "SetChordSafe 0 1 2 2 0 -1", "OnMidiEventSafe 0x005AB996"}));
    root.Release(c.x, c.y);
    EXPECT_TRUE(synth.Take().empty()) << "the release plays nothing";
    EXPECT_TRUE(view->Sounding());
    // Any fret edit ends the sound, and the stop has to be the first call, ahead of the new frets.
    Fret({0, 1, 2, 2, 2, -1});
    Log after = synth.Take();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "OnMidiEventSafe 0x0000B986");
    EXPECT_FALSE(view->Sounding());

    ClickOn(view->PlayChordButton());
    synth.Take();
    view->BankList().mSelectionChanged(BankRow(kG));
    after = synth.Take();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "OnMidiEventSafe 0x0000B986") << "the next chord stops it first";
}

TEST_F(UcmViewTest, AutoPlaySoundsANewlyChosenChordAndItsButtonTogglesTheKnob)
{
    Open(kAm, Rock());
    ClickOn(view->AutoPlayButton());
    EXPECT_EQ(knobs.Par(UcmView::kAutoPlayKnob), 1);
    EXPECT_TRUE(view->AutoPlayButton().isSelected());
    synth.Take();
    // Only the last call is checked, because the stop and the chord come before the message that
    // plays.
    view->BankList().mSelectionChanged(BankRow(kG));
    EXPECT_EQ(synth.Take().back(), "OnMidiEventSafe 0x005AB996");
}

// --- Engine chords and notices from other threads ------------------------------------------------------

// Run under ThreadSanitizer too.
using UcmViewThreads = UcmViewTest;

// The suite has a name of its own, so a filter on UcmViewThreads runs just these tests, for
// example under ThreadSanitizer.
TEST_F(UcmViewThreads, EngineChordsWaitForTheTickAndOnlyMidiChordsSoundWithoutAutoPlay)
{
    Open(kAm, Rock());
    // The listener runs on the audio thread and may only hand the chord over; the Tick() on this
    // thread then makes it the editor's chord.
    FakeQel::OnThread("audio", [&] { synth.FireRecognised(Kord(7, 0, -1, 1, 0, 0)); });
    EXPECT_EQ(view->CurrentChord(), kAm) << "nothing changes on the engine's thread";
    root.Tick();
    EXPECT_EQ(view->CurrentChord(), kG);
    EXPECT_EQ(view->EditedFingering(), kGStored);
    EXPECT_EQ(synth.Take().back(), "OnMidiEventSafe 0x005AB996") << "a MIDI chord is sounded";

    // Auto-play is still off, so this chord is shown without being sounded. The same kind of event
    // sounds once the knob is 1.
    FakeQel::OnThread("audio", [&] { synth.FireJoystick(Kord(9, 36, -1, 1, 0, 0)); });
    root.Tick();
    EXPECT_EQ(view->CurrentChord(), kAm);
    EXPECT_NE(synth.Take().back(), "OnMidiEventSafe 0x005AB996") << "a Joystick chord only with auto-play";

    knobs.SetPar(UcmView::kAutoPlayKnob, 1);
    FakeQel::OnThread("audio", [&] { synth.FireJoystick(Kord(7, 0, -1, 1, 0, 0)); });
    root.Tick();
    EXPECT_EQ(synth.Take().back(), "OnMidiEventSafe 0x005AB996");

    Kord fret;
    fret.setFretKord(0, 0, 0, 0, 0, 0);
    FakeQel::OnThread("audio", [&] { synth.FireJoystick(fret); });
    // Checked without a Tick(), so the fret chord is refused on arrival and not dropped later.
    EXPECT_EQ(view->HandOff().Pending(), 0u) << "only regular chords are taken";
}

TEST_F(UcmViewThreads, TheEditorsOwnChordDoesNotComeBackAsAnEngineChord)
{
    Open(kAm, Rock());
    // An echo left pending would be taken at the next Tick() for a recognised MIDI chord, and
    // those sound even without auto-play.
    ClickOn(view->PlayChordButton()); // SelectChord fires the recognised-chord listeners
    EXPECT_EQ(view->HandOff().Pending(), 0u);
}

TEST_F(UcmViewThreads, ManagerEventsAndKnobChangesFromAnotherThreadWaitForTheTick)
{
    Open(kAm, Rock());
    // The bulk update stays open until the checks are done, so the editor learns of the removal
    // from the notice raised on the other thread.
    man.getCurrentMap()->beginBulkUpdate();
    man.getCurrentMap()->remove(kG, false);
    FakeQel::OnThread("state", [&] {
        man.Raise(kUserChordMapContentChanged);
        knobs.SetPar(UcmView::kFlatsKnob, 1);
    });
    EXPECT_EQ(view->BankList().ItemCount(), 2);
    EXPECT_FALSE(view->BankList().Flats());
    root.Tick();
    EXPECT_EQ(view->BankList().ItemCount(), 1);
    EXPECT_TRUE(view->BankList().Flats());
    man.getCurrentMap()->endBulkUpdate();
}

// --- Pictures ------------------------------------------------------------------------------------------

TEST_F(UcmViewTest, PictureOfTheEditorOnABankChordInTheCompareState)
{
    kvtest::GeneratedImages images;
    Open(kAm, Rock());
    EXPECT_EQ(view->GetPreferredSize(), Size(UcmView::kWidth, UcmView::kHeight));
    // One string goes from fret 0 to 3, which gives Compare a difference to show.
    Fret({0, 1, 2, 2, 3, -1});
    ClickOn(view->CompareButton());
    ASSERT_TRUE(view->CompareButton().isSelected());
    kvtest::WriteEditorPicture(root.Paint(), "ucm-view-compare");
}

TEST_F(UcmViewTest, PictureOfTheEditorWithoutItsBackgroundDrawsTheFretboardByCode)
{
    Open(kG, Rock());
    // No GeneratedImages object exists in this test, so the editor has to draw the fretboard
    // itself.
    kvtest::WriteEditorPicture(root.Paint(), "ucm-view-no-images");
}
