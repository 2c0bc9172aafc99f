/*
 * Exercises the combo boxes: the item list and its selection, the popup menu, painting, and the
 * variant with an editable text. ComboLog records the combo's events together with the selection
 * at that moment. Menus do not really open: the root pane records each one and answers it from
 * menuAnswers, an absent answer meaning a cancel. Typing goes through the ScriptedTextEditor that
 * the combo opened.
 */
#include "ui/ColorTable.h"
#include "ui/Combo.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/ScriptedTextEditor.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::ScriptedTextEditor;
using kvtest::TestRootPane;

namespace {

// Logs the combo's events with the selection each one sees.
struct ComboLog {
    // Events read the combo's current selection rather than one saved earlier, so an entry such as
    // "chosen 2 at 2" shows that the selection was made before the event.
    EventLog log;
    Combo* combo = nullptr;
    void chosen(int i) { log.push_back("chosen " + std::to_string(i) + " at " + std::to_string(combo->GetSelection())); }
    void changed(Combo* c) { log.push_back("changed at " + std::to_string(c->GetSelection())); }
    void opening(Combo*) { log.push_back("opening"); }
    void cancelled(Combo*) { log.push_back("cancelled"); }
    void textChanged() { log.push_back("text " + std::string(combo->DefaultText().c_str())); }
    void Attach(Combo& c)
    {
        // Set before the delegates are added, since chosen() reads the combo through it.
        combo = &c;
        c.mItemChosen.Add(MemberDelegate(this, &ComboLog::chosen).get());
        c.mSelectionChanged.Add(MemberDelegate(this, &ComboLog::changed).get());
        c.mMenuOpening.Add(MemberDelegate(this, &ComboLog::opening).get());
        c.mMenuCancelled.Add(MemberDelegate(this, &ComboLog::cancelled).get());
    }
};

} // namespace

TEST(Combos, SelectionsOutsideTheItemsSelectNothingAndProgrammaticChangesFireNothing)
{
    ComboLog events;
    Combo combo;
    events.Attach(combo);
    EXPECT_EQ(combo.PopulateCombo(""), 0);
    // Items are separated by zero bytes. The literal's own closing zero follows the last separator
    // and makes the empty item that ends the list.
    EXPECT_EQ(combo.PopulateCombo("4th\0"
                                  "4T\0"
                                  "8th\0"),
        3);
    combo.setDefaultText("none");
    // Three items have indexes 0 to 2, so 5 selects nothing and the default text shows instead.
    EXPECT_EQ(combo.SetSelection(5), -1);
    EXPECT_EQ(combo.GetSelectionText(), "none");
    EXPECT_EQ(combo.SetSelection(1), 1);
    // A selection overwrites the default text with the item's, so "none" is gone.
    EXPECT_EQ(combo.DefaultText(), "4T");
    EXPECT_TRUE(combo.Items()[1].IsChecked());
    EXPECT_EQ(combo.SelectString("8th"), 2);
    EXPECT_FALSE(combo.Items()[1].IsChecked());
    // The search respects case. A failed search leaves the selection at 2, which the deletion
    // below relies on.
    EXPECT_EQ(combo.SelectString("8TH"), -1);
    EXPECT_TRUE(events.log.empty());

    // Deleting before the selection keeps the item; deleting it keeps only its text.
    EXPECT_EQ(combo.DeleteString(0), 2);
    // The selection moves from 2 to 1 to stay on "8th".
    EXPECT_EQ(combo.GetSelection(), 1);
    EXPECT_EQ(combo.DeleteString(7), -1);
    // The result is the number of items left, not an index.
    EXPECT_EQ(combo.DeleteString(1), 1);
    EXPECT_EQ(combo.GetSelection(), -1);
    EXPECT_EQ(combo.GetSelectionText(), "8th");
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    // Emptying the list does not clear the shown text either.
    EXPECT_EQ(combo.GetSelectionText(), "8th");

    addStepsFrom12to8th(&combo);
    EXPECT_EQ(combo.GetCount(), 15);
    EXPECT_EQ(combo.GetItemText(14), "1/8");
    combo.ResetContent();
    addIntervals(&combo);
    EXPECT_EQ(combo.GetItemText(5), "5'''");
    combo.ResetContent();
    addPositions(&combo);
    EXPECT_EQ(combo.GetItemText(11), "12");
    EXPECT_STREQ(GetLocalizedString("Wah: Modulation"), "Wah: Modulation");
    EXPECT_STREQ(GetLocalizedString("anything"), "anything");
    EXPECT_EQ(GetLocalizedString(nullptr), nullptr);
}

TEST(Combos, AMenuChoiceSelectsBeforeItsEventsAndACancelOnlySaysSo)
{
    ComboLog events;
    Combo combo;
    TestRootPane root(Rect(0, 0, 200, 100));
    combo.Create(&root, Rect(20, 30, 80, 18));
    // The list is variadic and ends at a null, which is cast so that a pointer and not an integer
    // is passed.
    combo.AddStrings("a", "b", "c", static_cast<const char*>(nullptr));
    events.Attach(combo);

    root.menuAnswers = {2};
    root.Click(40, 35);
    // The choice is announced before the change, and both already see the new selection.
    EXPECT_EQ(events.log, (EventLog {"opening", "chosen 2 at 2", "changed at 2"}));
    ASSERT_EQ(root.menus.size(), 1u);
    // The menu is given the combo's whole frame, not the point clicked.
    EXPECT_EQ(root.menus[0].rect, Rect(20, 30, 80, 18));
    EXPECT_EQ(root.menus[0].items.size(), 3u);

    events.log.clear();
    root.Click(40, 35); // no scripted answer: the menu closes without a choice
    EXPECT_EQ(events.log, (EventLog {"opening", "cancelled"}));
    EXPECT_EQ(combo.GetSelection(), 2);
    EXPECT_TRUE(root.menus[1].items[2].IsChecked());

    root.Click(40, 35, MouseButtons::Right);
    // The right click opened nothing, so the count is still 2.
    EXPECT_EQ(root.menus.size(), 2u);
}

TEST(Combos, TheChevronTextAndFrameFollowTheArrowWidthAndTheState)
{
    Combo combo;
    TestRootPane root(Rect(0, 0, 200, 100));
    combo.Create(&root, Rect(0, 0, 80, 20));
    combo.AddString("only");
    combo.SetSelection(0);
    auto paint = [&] {
        auto gc = std::make_unique<RecordingGraphicsContext>();
        root.PaintInto(*gc);
        return gc;
    };
    {
        auto gc = paint();
        // aw 14 without a border: p0 = (80 − 7 + 3, 10 − 2).
        const auto chevron = gc->Of(DrawCall::kPolyline);
        ASSERT_EQ(chevron.size(), 1u);
        EXPECT_EQ(chevron[0].points, (std::vector<Point> {{76, 8}, {73, 11}, {70, 8}, {73, 11}}));
        EXPECT_EQ(chevron[0].color, colorTable.get_color(6)); // one item: greyed
        const auto text = gc->Of(DrawCall::kString);
        ASSERT_EQ(text.size(), 1u);
        // Without a border the inset is 1: the width is 80 - 14 - 2 = 64 and the height 20 - 2 =
        // 18.
        EXPECT_EQ(text[0].rect, Rect(1, 1, 64, 18));
        EXPECT_EQ(text[0].flags, 20);
        EXPECT_EQ(text[0].color, colorTable.get_color(5));
        EXPECT_TRUE(gc->Of(DrawCall::kFrameRect).empty());
    }
    combo.AddString("two");
    combo.ShowBorder(true);
    {
        auto gc = paint();
        EXPECT_EQ(gc->Of(DrawCall::kPolyline)[0].color, colorTable.get_color(5));
        // The border widens the inset to 2 and the arrow to 16: 80 - 16 - 4 = 60 by 20 - 4 = 16.
        EXPECT_EQ(gc->Of(DrawCall::kString)[0].rect, Rect(2, 2, 60, 16)); // aw 16, d 2
        EXPECT_EQ(gc->Of(DrawCall::kFrameRect).at(0).color, colorTable.get_color(1));
    }
    // The disabled state lasts to the end of this test, including the triangle image below.
    combo.SetEnabled(false);
    combo.setEmbossedTextColor(Color::White);
    {
        auto gc = paint();
        const auto text = gc->Of(DrawCall::kString);
        ASSERT_EQ(text.size(), 2u);
        EXPECT_EQ(text[0].rect, Rect(1, 1, 60, 16)); // a disabled shadow goes up and left
        EXPECT_EQ(text[1].color, colorTable.get_color(6));
        EXPECT_EQ(gc->Of(DrawCall::kFrameRect).at(0).color, colorTable.get_color(2));
    }

    kvtest::ImageFolder images;
    Ref<Bitmap> triangle = images.Put("triangle.png", 17, 8);
    combo.setTriangle(triangle);
    // The image holds two frames of 17 / 2 = 8 columns, and the arrow takes 8 more than one frame.
    EXPECT_EQ(combo.ArrowWidth(), 16);
    auto gc = paint();
    // The second frame, at x 8, goes to 80 - 16 = 64 and is centred vertically at (20 - 8) / 2 =
    // 6.
    EXPECT_EQ(kvtest::Blits(*gc), (std::vector<kvtest::Blit> {{{8, 0, 8, 8}, {64, 6, 8, 8}}}));
    EXPECT_TRUE(gc->Of(DrawCall::kPolyline).empty());
}

TEST(EditCombos, ATypedTextReplacesTheSelectionAndTheArrowZoneStillOpensTheMenu)
{
    ComboLog events;
    EditCombo combo;
    // Gives a click somewhere to land that takes the focus away from the combo.
    Pane elsewhere;
    TestRootPane root(Rect(0, 0, 200, 100));
    combo.Create(&root, Rect(10, 10, 100, 20));
    elsewhere.Create(&root, Rect(0, 60, 50, 20));
    combo.AddStrings("Capo 1", "Capo 2", static_cast<const char*>(nullptr));
    combo.SetSelection(1);
    events.Attach(combo);
    // Only the editable combo is hooked for this event here, so Attach does not add it.
    combo.mTextChanged.Add(&events, &ComboLog::textChanged);

    // Left of the arrow zone, which begins at x 89, so the editor opens and no menu does.
    root.Click(30, 20);
    ScriptedTextEditor* editor = ScriptedTextEditor::Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->openedWith, "Capo 2");
    EXPECT_EQ(editor->openedAt, Rect(11, 11, 100 - 21 - 2, 18)); // left of 1.5 arrow widths
    EXPECT_TRUE(root.menus.empty());
    editor->Type("Capo 7");
    editor->PressReturn();
    // "Capo 7" is not an item, so the index is -1 while the text is still kept.
    EXPECT_EQ(combo.GetSelection(), -1);
    EXPECT_EQ(combo.GetSelectionText(), "Capo 7");
    // Typing reports only the text, without a chosen or changed event.
    EXPECT_EQ(events.log, (EventLog {"text Capo 7"}));

    // The text the editor starts with may come from a listener.
    struct Query {
        void fill(String& s) { s = "asked"; }
    } query;
    // The query takes the string by reference, and what it writes replaces the current text when
    // the editor opens.
    combo.mTextQuery.Add(MemberDelegate(&query, &Query::fill).get());
    root.Click(30, 20);
    ASSERT_NE(ScriptedTextEditor::Open(), nullptr);
    EXPECT_EQ(ScriptedTextEditor::Open()->openedWith, "asked");
    ScriptedTextEditor::Open()->PressEscape();
    EXPECT_FALSE(combo.IsEditing());

    // Losing the focus closes an open editor.
    root.Click(30, 20);
    // This point lies in the other pane, which covers y 60 to 80.
    root.Click(10, 70);
    EXPECT_FALSE(combo.IsEditing());

    events.log.clear();
    root.menuAnswers = {0};
    root.Click(105, 20);
    EXPECT_EQ(events.log, (EventLog {"opening", "chosen 0 at 0", "changed at 0"}));

    // The fill, the frame and the zone's line.
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_EQ(gc.Of(DrawCall::kFillRect).at(0).color, colorTable.get_color(3));
    // The zone is 1.5 arrow widths: 110 - 21 = 89, and its line runs the full height of the combo.
    EXPECT_EQ(gc.Of(DrawCall::kLine).at(0).points, (std::vector<Point> {{89, 10}, {89, 30}}));
}

TEST(BCombos, TheIntegerSideOnlyChecksTheSelectionAndAReleaseBuildIgnoresAMismatch)
{
    ACombo combo;
    combo.AddStrings("x", "y", static_cast<const char*>(nullptr));
    combo.SetSelection(1);
    combo(1);
    // In a debug build the call runs in a child process that must die; in a release build it
    // simply runs here. Either way this combo's selection has to be unchanged afterwards.
    EXPECT_DEBUG_DEATH(combo(0), "GetSelection");
    EXPECT_EQ(combo.GetSelection(), 1);

    kvtest::ImageFolder images;
    // Put in place before the combo that draws it is created.
    images.Put("glass.png", 40, 20);
    ACombo glassy;
    TestRootPane root(Rect(0, 0, 200, 100));
    glassy.Create(&root, Rect(0, 0, 60, 20));
    glassy.AddString("centred");
    glassy.SetSelection(0);
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    EXPECT_FALSE(gc.Of(DrawCall::kBitmap).empty());
    // The caption is centred, flags 5, where the plain combo above used 20.
    EXPECT_EQ(gc.Of(DrawCall::kString).at(0).flags, 5);
}
