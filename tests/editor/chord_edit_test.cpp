/*
 * Drives the chord editor as a user would: clicks go through the root pane to a note, a type or a
 * position, and the tests check the resulting chord, the shown texts and the logged change events.
 * A note opens a chooser popup, which stays until the next Tick because its own button is still
 * handling the click. Menus are answered from root.menuAnswers, which must be filled before the
 * click. Setting a chord from code logs nothing. The layout tests need no pane and check the frame
 * arithmetic alone.
 */
#include "editor/ChordEdit.h"

#include "editor/EditorPictures.h"

#include "chords/ChordName.h"
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// The chord types of the user chord bank editor, in its menu order.
constexpr signed char kBankTypes[] = {0, 1, 12, 11, 58, 69, 7, 22, 8, 9, 2, 59, 60, 3, 4, 6, 14, 15, 13, 16,
    36, 37, 39, 53, 42, 44, 46, 41, 65, 66};
// An index into kBankTypes, not a type number: menus answer with indexes, chords store types. It
// has to move along with the table.
constexpr int kMinorIndex = 20; // type 36

bool SameChord(const Kord& k, int root, int type, int bass, int position)
{
    // The kind is tested first, so an empty or a fret chord never matches. Accidental signs are
    // not compared.
    return k.isRegularKord() && k.root() == root && k.type() == type && k.bass() == bass
        && k.position() == position;
}

// An editor at its preferred size, with room above it for the note chooser; its owner's
// settings (no clear button for the root) and a log of its change events.
struct Editor : ::testing::Test {
    // The values logged in these tests are 1 for a new root, 2 for a type or a position, 3 for a
    // root that creates the chord, and 4 for a bass set or cleared.
    std::vector<int> fired;
    // On the heap so that a test can delete the editor and still tick the root afterwards.
    std::unique_ptr<ChordEdit> edit = std::make_unique<ChordEdit>(kBankTypes, std::size(kBankTypes));
    TestRootPane root {Rect(0, 0, 400, 120)};

    void SetUp() override
    {
        edit->noRootText = "";
        edit->Create(&root, Rect(Point(20, 60), ChordEdit::PreferredSize()));
        edit->chordChanged.Add(MemberDelegate(this, &Editor::changed).get());
    }
    void TearDown() override
    {
        // Null when the test has already destroyed and deleted the editor itself.
        if (edit)
            edit->Destroy();
    }
    void changed(ChordEdit::WhatChanged what) { fired.push_back(what); }
    // Hands out the log and empties it, so a check sees just the events since the previous one.
    std::vector<int> Fired() { return std::exchange(fired, {}); }
    static void ClickOn(TestRootPane& root, Pane& pane)
    {
        // Clicking the centre in root coordinates sends the click through the root's hit testing,
        // so a disabled or covered pane behaves as it does for a user.
        const Point p = pane.BoundsInWorld().Center();
        root.Click(p.x, p.y);
    }
    void Choose(Pane& button) { ClickOn(root, button); }
};

} // namespace

TEST_F(Editor, ANewEditorShowsNoRootBassPromptNoTypeAndADisabledPosition)
{
    EXPECT_EQ(edit->RootNote().Note(), -1);
    EXPECT_EQ(edit->RootNote().text(), "");
    EXPECT_EQ(edit->BassNote().Note(), -1);
    EXPECT_EQ(edit->TypeCombo().GetCount(), 0);
    EXPECT_EQ(edit->TypeCombo().GetSelectionText(), "");
    EXPECT_FALSE(edit->PositionCombo().IsEnabled());
    EXPECT_EQ(edit->PositionCombo().GetSelection(), -1);
    // The four positions are there from the start, unlike the types, which are listed when their
    // menu opens.
    EXPECT_EQ(edit->PositionCombo().GetCount(), 4);
    EXPECT_EQ(edit->PositionCombo().GetItemText(3), "IV");

    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    std::vector<std::string> texts;
    for (const DrawCall& c : gc.Of(DrawCall::kString)) {
        // Fields without text may still record an empty string, which is of no interest here.
        if (!c.text.empty())
            texts.push_back(c.text);
    }
    EXPECT_EQ(texts, std::vector<std::string> {"/bass"});
}

TEST_F(Editor, ARootOnAnEmptyChordMakesItsMajorChordAndTheChooserClosesAtTheNextTick)
{
    ClickOn(root, edit->RootNote());
    ASSERT_NE(edit->NoteView(), nullptr);
    EXPECT_EQ(edit->NoteView()->Clear(), nullptr) << "no clear button for the root";
    // Letters count from C as 0, so 3 is F and its accidental is pitch class 6.
    Choose(*edit->NoteView()->Accidental(3)); // after F
    EXPECT_EQ(Fired(), std::vector<int> {3});
    // The missing parts are filled in: type 0, no bass and position 1.
    EXPECT_TRUE(SameChord(edit->Chord(), 6, 0, -1, 1));
    EXPECT_EQ(edit->RootNote().text(), "F#");
    EXPECT_EQ(edit->TypeCombo().GetSelectionText(), "ma");
    EXPECT_TRUE(edit->PositionCombo().IsEnabled());
    EXPECT_EQ(edit->PositionCombo().GetSelectionText(), "I");
    EXPECT_NE(edit->Popup(), nullptr) << "still open while its button's handler runs";
    root.Tick();
    EXPECT_EQ(edit->Popup(), nullptr);
    EXPECT_EQ(edit->NoteView(), nullptr);

    // A new root keeps the rest of the chord.
    edit->SetChord(Kord(6, 36, 1, 3, 0, 0));
    ClickOn(root, edit->RootNote());
    Choose(edit->NoteView()->Letter(1));
    // Now 1 and not 3, because the chord already had a type. The SetChord before it left no event
    // either.
    EXPECT_EQ(Fired(), std::vector<int> {1});
    EXPECT_TRUE(SameChord(edit->Chord(), 2, 36, 1, 3));
}

TEST_F(Editor, ABassOnAnEmptyChordMakesTheMajorChordOnThatBass)
{
    ClickOn(root, edit->BassNote());
    ASSERT_NE(edit->NoteView(), nullptr);
    ASSERT_NE(edit->NoteView()->Clear(), nullptr);
    EXPECT_EQ(edit->NoteView()->Clear()->text(), "no");
    Choose(edit->NoteView()->Letter(4)); // G
    // The root and the type are created as well, yet the event names the bass alone.
    EXPECT_EQ(Fired(), std::vector<int> {4});
    // G becomes both root and bass, 7 and 7.
    EXPECT_TRUE(SameChord(edit->Chord(), 7, 0, 7, 1));
    EXPECT_EQ(edit->BassNote().Note(), 7);

    // The clear button takes the bass away again.
    root.Tick();
    // The Tick before this removed the first chooser, so NoteView() below belongs to the new
    // popup.
    ClickOn(root, edit->BassNote());
    Choose(*edit->NoteView()->Clear());
    EXPECT_EQ(Fired(), std::vector<int> {4});
    EXPECT_TRUE(SameChord(edit->Chord(), 7, 0, -1, 1));
    root.Tick();
    EXPECT_EQ(edit->Popup(), nullptr);
}

TEST_F(Editor, TheTypeMenuIsFilledWhenItOpensAndAChoiceFiresTypeChanged)
{
    // Without a chord the menu is empty and a choice only empties the combo.
    root.menuAnswers = {0};
    ClickOn(root, edit->TypeCombo());
    ASSERT_EQ(root.menus.size(), 1u);
    // The menu does open, but without entries; answer 0 then points at nothing and must leave the
    // chord empty.
    EXPECT_TRUE(root.menus[0].items.empty());
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(edit->Chord().kind(), Kord::kEmpty);
    EXPECT_EQ(edit->TypeCombo().GetCount(), 0);

    edit->SetChord(Kord(9, 22, -1, 2, 0, 0));
    // The selection text comes from the chord and not from a list entry, so it is right even while
    // the list is empty.
    EXPECT_EQ(edit->TypeCombo().GetCount(), 0) << "filled only when it opens";
    EXPECT_EQ(edit->TypeCombo().GetSelectionText(), "maj9");
    root.menuAnswers = {kMinorIndex};
    ClickOn(root, edit->TypeCombo());
    ASSERT_EQ(root.menus.size(), 2u);
    const auto& items = root.menus[1].items;
    ASSERT_EQ(items.size(), std::size(kBankTypes));
    EXPECT_EQ(items[0].Text(), "ma");
    EXPECT_EQ(items[kMinorIndex].Text(), "m");
    // Entry 7 of kBankTypes is type 22, the one set above.
    EXPECT_TRUE(items[7].IsChecked()) << "maj9, the chord's type";
    EXPECT_EQ(Fired(), std::vector<int> {2});
    EXPECT_TRUE(SameChord(edit->Chord(), 9, 36, -1, 2));
    // The list is emptied again once the choice is made, so the next opening builds it anew.
    EXPECT_EQ(edit->TypeCombo().GetCount(), 0);
    EXPECT_EQ(edit->TypeCombo().GetSelectionText(), "m");

    // A position choice is reported as a type change too.
    root.menuAnswers = {3};
    ClickOn(root, edit->PositionCombo());
    EXPECT_EQ(Fired(), std::vector<int> {2});
    // Menu index 3 is position 4: indexes start at 0, positions at 1.
    EXPECT_EQ(edit->Chord().position(), 4);
}

TEST_F(Editor, DisablingTheBassRemovesItSilentlyAndPositionZeroReadsAsOne)
{
    edit->SetChord(Kord(0, 36, 7, 0, 0, 0));
    EXPECT_EQ(edit->PositionCombo().GetSelectionText(), "I");
    EXPECT_EQ(edit->BassNote().Note(), 7);
    edit->SetBassEnabled(false);
    // Nobody is told that the bass is gone, so an owner that keeps its own copy has to read
    // Chord() after switching the bass off.
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(edit->Chord().bass(), -1);
    EXPECT_EQ(edit->BassNote().Note(), -1);
    EXPECT_FALSE(edit->BassNote().IsEnabled());
    ClickOn(root, edit->BassNote());
    EXPECT_EQ(edit->Popup(), nullptr) << "a disabled note ignores clicks";
}

TEST_F(Editor, ChordsOutsideTheTablesShowNoNoteAndNoSuffix)
{
    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 0);
    // In turn: a fret chord, a root past 11, no root with a bass still present, and a good root
    // whose type, bass and position are all out of range.
    const Kord damaged[]
        = {fret, Kord(14, 36, -1, 1, 0, 0), Kord(-1, 36, 3, 1, 0, 0), Kord(2, 90, 13, 9, 0, 0)};
    for (const Kord& chord : damaged) {
        edit->SetChord(chord);
        EXPECT_LE(edit->BassNote().Note(), 11);
        EXPECT_TRUE(edit->TypeCombo().GetSelectionText().IsEmpty());
        // The second and third chords have the valid position 1, but without a usable root the
        // position is not shown.
        EXPECT_EQ(edit->PositionCombo().GetSelection(), -1);
        RecordingGraphicsContext gc;
        root.PaintInto(gc); // draws without reading past a table
    }
    // After the loop the last chord is still set. Its root 2 is valid and is shown, although its
    // other fields are dropped.
    EXPECT_EQ(edit->RootNote().Note(), 2);
    EXPECT_EQ(edit->BassNote().Note(), -1);
}

TEST_F(Editor, ACloseQueuedBeforeTheEditorIsDestroyedDoesNothing)
{
    ClickOn(root, edit->RootNote());
    edit->SetChord(Kord(0, 0, -1, 1, 0, 0)); // queues the chooser's close
    // The pending request was made for the root chooser. If it closed whatever popup is open, this
    // new one would vanish at the Tick.
    edit->OpenBassChooser(); // a newer chooser outlives the older request
    root.Tick();
    EXPECT_NE(edit->Popup(), nullptr);
    // Queues a second close, this time for the bass chooser, which is still pending when the
    // editor goes away.
    edit->SetChord(Kord(2, 0, -1, 1, 0, 0));
    edit->Destroy();
    // Destroy takes the popup down at once, without waiting for a Tick.
    EXPECT_EQ(edit->Popup(), nullptr);
    edit.reset();
    // The root outlives the editor, so a request still waiting here must not reach into the
    // deleted object.
    root.Tick();
}

TEST(ChordEditLayout, AtItsPreferredSizeTheFieldsAre44_81_55And37WideWithOnePixelGaps)
{
    const auto f = ChordEdit::FieldFrames(220, 23);
    // The widths 44 + 81 + 55 + 37 and three gaps of 1 add up to 220; a field starts one pixel
    // after the end of the one before, as in 45 + 81 + 1 = 127.
    EXPECT_EQ(f[0], Rect(0, 0, 44, 23));
    EXPECT_EQ(f[1], Rect(45, 0, 81, 23));
    EXPECT_EQ(f[2], Rect(127, 0, 55, 23));
    EXPECT_EQ(f[3], Rect(183, 0, 37, 23));
    EXPECT_EQ(ChordEdit::PreferredSize(), Size(220, 23));
}

TEST(ChordEditLayout, TheChooserPlacesLettersAndRaisedAccidentalsWithAndWithoutTheClearButton)
{
    struct Case {
        bool clear;
        // A step is one letter plus one accidental: 16 + 12 = 28, or 19 + 13 = 32 when the room of
        // the clear button is free.
        int step, letter, top, accidental;
    } cases[] = {{true, 28, 16, 10, 12}, {false, 32, 19, 8, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear ? "with clear" : "without clear");
        const auto l = CNoteView::LayoutFor(216, 36, c.clear);
        for (int i = 0; i < 7; ++i) {
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(l.letters[at], Rect(2 + i * c.step, c.top, c.letter, c.letter));
            // A letter without an accidental still takes a full step, so the letters stay evenly
            // spaced.
            if (CNoteView::HasAccidental(i))
                EXPECT_EQ(l.accidentals[at], Rect(2 + i * c.step + c.letter, 2, c.accidental, c.accidental));
            else
                EXPECT_TRUE(l.accidentals[at].IsEmpty());
        }
        EXPECT_EQ(l.letterFont, c.letter - 2);
        EXPECT_EQ(l.accidentalFont, c.accidental - 2);
        if (c.clear)
            EXPECT_EQ(l.clear, Rect(192, 10, 24, 16));
        else
            EXPECT_TRUE(l.clear.IsEmpty());
    }
}

TEST_F(Editor, TheChooserOpensAboveItsNoteAndItsButtonsFollowTheLayout)
{
    ClickOn(root, edit->BassNote());
    ASSERT_NE(edit->Popup(), nullptr);
    CNoteView& view = *edit->NoteView();
    // The chooser's left edge is that of the bass field, at 127 in the editor, and its foot
    // touches the editor's top at 60.
    EXPECT_EQ(view.BoundsInWorld(), Rect(20 + 127, 60 - 36, 216, 36));
    const auto l = CNoteView::LayoutFor(216, 36, true);
    EXPECT_EQ(view.Letter(6).Frame(), l.letters[6]);
    EXPECT_EQ(view.Accidental(5)->Frame(), l.accidentals[5]);
    EXPECT_EQ(view.Clear()->Frame(), l.clear);
    EXPECT_TRUE(view.HasFocus());
}

TEST_F(Editor, WithFlatsPitchClassTenIsABWithARaisedFlatAndTheChooserMarksTheButtonAfterA)
{
    edit->SetBemoles(true);
    edit->SetChord(Kord(10, 36, -1, 1, 0, 0));
    EXPECT_EQ(edit->RootNote().text(), "Bb");

    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // Recorded before the chooser is opened, so its own letters and flats cannot be found by
    // mistake.
    const auto strings = gc.Of(DrawCall::kString);
    auto find = [&](const std::string& text) {
        for (const DrawCall& c : strings) {
            if (c.text == text)
                return c;
        }
        // Reports the missing text and returns an empty call, so the checks that follow fail
        // instead of crashing.
        ADD_FAILURE() << "no \"" << text << "\" drawn";
        return DrawCall {};
    };
    const DrawCall name = find("B");
    const DrawCall flat = find("b");
    // Font sizes are given in points and recorded in pixels at 96 to the inch: 14 points are about
    // 18.67 pixels.
    EXPECT_NEAR(name.fontSize, 14.0 * 96 / 72, 1e-4);
    EXPECT_EQ(name.fontStyle, Font::kBold);
    EXPECT_NEAR(flat.fontSize, 11.0 * 96 / 72, 1e-4);
    EXPECT_EQ(flat.fontStyle, Font::kBold);
    EXPECT_EQ(name.rect.y, 60);
    EXPECT_EQ(name.rect.height, 23);
    EXPECT_EQ(flat.rect.x, name.rect.x + name.rect.width);
    // Integer arithmetic gives 15 of the 23 pixels.
    EXPECT_EQ(flat.rect.height, 23 * 2 / 3) << "raised";
    EXPECT_EQ(name.color, colorTable.get_color(1));

    ClickOn(root, edit->RootNote());
    CNoteView& view = *edit->NoteView();
    for (int i = 0; i < 7; ++i) {
        // The name starts with B, but the note belongs to the black key after A, so letter 5 and
        // its accidental are marked and letter 6 is not.
        EXPECT_EQ(view.Letter(i).isSelected(), i == 5) << i;
        if (ToggleButton* a = view.Accidental(i)) {
            EXPECT_EQ(a->isSelected(), i == 5) << i;
            EXPECT_EQ(a->text(), "b");
        }
    }
}

TEST(ChordEditNotes, TheTriangleIsOneHalfOfItsImageAndTheFrameFollowsTheState)
{
    kvtest::ImageFolder images;
    Ref<Bitmap> triangle = images.Put("tri.png", 16, 12);
    CNote note("/bass", "/");
    TestRootPane root(Rect(0, 0, 100, 40));
    note.Create(&root, Rect(10, 10, 55, 23));
    note.setTriangle(triangle.get());
    note.setFrameColor(Color(200, 0, 0), Color(0, 0, 200));
    note.setEmbossedTextColor(Color(1, 2, 3));
    for (bool enabled : {true, false}) {
        note.SetEnabled(enabled);
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const auto bitmaps = gc.Of(DrawCall::kBitmap);
        ASSERT_EQ(bitmaps.size(), 1u);
        // The image is 16 wide and holds two halves of 8, the left one for the enabled state and
        // the right one for the disabled state.
        EXPECT_EQ(bitmaps[0].source, Rect(enabled ? 0 : 8, 0, 8, 12));
        // Margin (23 - 12) / 2 = 5 from the top and the right.
        EXPECT_EQ(bitmaps[0].rect, Rect(10 + 55 - 8 - 5, 10 + 5, 8, 12));
        const auto frames = gc.Of(DrawCall::kFrameRect);
        ASSERT_FALSE(frames.empty());
        // Other frames may be drawn before it; the last one is the outline in the state's colour.
        EXPECT_EQ(frames.back().color, enabled ? Color(200, 0, 0) : Color(0, 0, 200));
        // The prompt and its shadow, centred in what the triangle leaves: 55 - 8 - 11.
        const auto texts = gc.Of(DrawCall::kString);
        ASSERT_EQ(texts.size(), 2u);
        // The shadow comes first, one pixel right and down, in the embossed colour; the text then
        // covers it. The text colour is the same in both states.
        EXPECT_EQ(texts[0].color, Color(1, 2, 3));
        EXPECT_EQ(texts[0].rect, Rect(11, 11, 36, 23));
        EXPECT_EQ(texts[1].rect, Rect(10, 10, 36, 23));
        EXPECT_EQ(texts[1].color, colorTable.get_color(2));
    }
}

TEST(ChordEditPictures, AnEditorWithTheRootChooserOpenIsWrittenToAPicture)
{
    kvtest::GeneratedImages images;
    Ref<Bitmap> triangle = CreateBitmap("ce-combo-triangle");
    ASSERT_TRUE(triangle);
    EXPECT_EQ(triangle->Width(), 16);
    EXPECT_EQ(triangle->Height(), 12);
    Pane page;
    ChordEdit edit(kBankTypes, std::size(kBankTypes));
    ChordEdit flats(kBankTypes, std::size(kBankTypes));
    TestRootPane root(Rect(0, 0, 480, 110));
    page.Create(&root, root.Bounds());
    page.SetBackgroundColor(colorTable.get_color(9));
    for (ChordEdit* e : {&edit, &flats}) {
        e->noRootText = "";
        e->setTriangle(triangle.get());
        e->setEmbossedTextColor(Color(0, 0, 0));
    }
    edit.Create(&page, Rect(10, 50, 220, 23));
    edit.SetChord(Kord(6, 37, 1, 2, 0, 0));
    flats.Create(&page, Rect(250, 50, 220, 23));
    flats.SetBemoles(true);
    flats.SetChord(Kord(10, 0, 3, 0, 0, 0));
    flats.SetBassEnabled(true);
    // The popup has to be open while painting, since both the picture and the colour check below
    // need it.
    edit.OpenRootChooser();
    const kvtest::TestImage image = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(image, "chord-editor"));
    // The chooser's face covers the area above the editor.
    EXPECT_NE(image.ColorAt(12, 20), colorTable.get_color(9));
    // The editors are children of the page and go first; the root, a local, goes last.
    edit.Destroy();
    flats.Destroy();
    page.Destroy();
}
