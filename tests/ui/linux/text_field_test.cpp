/*
 * Runs in-place text editing in an off-screen window, then the edit field on its own. A pane that
 * is also the editor's host opens the field over itself; keys, clicks and ticks go in through the
 * simulated system, and the host's answers come back through the pane's log, from which Edits()
 * picks the editing events. The later tests call EditField directly with a stub host that holds
 * the clipboard text. The fixture has to focus the pane before it opens the editor, because one
 * test checks that focus while the field is open and after it closes.
 */
#include "OffscreenView.h"
#include "ui/ProbePane.h"
#include "ui/TextEditor.h"
#include "ui/linux/EditField.h"
#include "ui/linux/TextEditorImpl.h"

using namespace Zorvanta;
using namespace zorvanta::x11;

namespace {

using Log = std::vector<std::string>;

// An editable pane at (40, 40, 120, 24): it opens the field over itself.
struct EditablePane : kvtest::ProbePane, TextEditorHost {
    std::string text = "old";
    EditablePane() : ProbePane("edit") {}
    String GetEditorText() override { return String(text.c_str()); }
    void SetEditorText(String t) override
    {
        Note("set " + std::string(t.c_str()));
        text = t.c_str();
    }
    void EndEdit() override { Note("end"); }
    void CancelEdit() override { Note("cancel"); }
};

struct InPlaceEditor : kvtest::OffscreenView {
    EditablePane pane;
    TextEditor* editor = nullptr;

    void SetUp() override
    {
        OffscreenView::SetUp();
        root.CreateChild(&pane, Rect(40, 40, 120, 24));
        Click(50, 50); // the pane has the focus
        pane.Take();
        editor = TextEditor::NewEditor(&pane);
        editor->CreateEditor(&pane, Rect(0, 0, 120, 24));
    }
    void TearDown() override
    {
        // Tests that confirm or cancel have closed the field by now, so the editor is destroyed
        // here only while a field is still open.
        if (view->OpenFieldNow())
            editor->Destroy();
        view->setPeer(nullptr);
        OffscreenView::TearDown();
    }
    Log Edits()
    {
        Log edits;
        // Position 0 makes rfind a prefix test, so "set " with an empty text after it counts too.
        for (const std::string& line : pane.Take())
            if (line == "end" || line == "cancel" || line.rfind("set ", 0) == 0)
                edits.push_back(line);
        return edits;
    }
};

} // namespace

TEST_F(InPlaceEditor, TypingAndReturnEndTheEditThenSetTheText)
{
    ASSERT_NE(view->OpenFieldNow(), nullptr);
    EXPECT_EQ(view->OpenFieldNow()->Frame(), Rect(40, 40, 120, 24));
    system.Key(window, kKeyDown, 0, "a");
    system.Key(window, kKeyDown, 11, "b");
    system.Key(window, kKeyDown, 8, "c");
    system.Key(window, kKeyDown, 36);
    // The host hears the end before it gets the text, so EndEdit() can't rely on the new text.
    EXPECT_EQ(Edits(), (Log {"end", "set abc"}));
    EXPECT_EQ(view->OpenFieldNow(), nullptr);
}

TEST_F(InPlaceEditor, ReturnInAnEmptiedFieldConfirmsTheEmptyText)
{
    for (int i = 0; i < 3; ++i)
        system.Key(window, kKeyDown, 51); // Backspace over "old"
    system.Key(window, kKeyDown, 36);
    EXPECT_EQ(Edits(), (Log {"end", "set "}));
    EXPECT_EQ(view->OpenFieldNow(), nullptr);
}

TEST_F(InPlaceEditor, EscapeCancelsOnTheNextTickAndLeavesTheText)
{
    system.Key(window, kKeyDown, 0, "x");
    system.Key(window, kKeyDown, 53);
    EXPECT_EQ(Edits(), Log {}) << "not before the tick";
    // The Return falls between Escape and the tick; had it counted, the log would hold "set x".
    system.Key(window, kKeyDown, 36); // too late for a Return
    system.Tick();
    EXPECT_EQ(Edits(), (Log {"cancel"}));
    EXPECT_EQ(pane.text, "old");
    EXPECT_EQ(view->OpenFieldNow(), nullptr);
}

TEST_F(InPlaceEditor, AClickInsideTheFieldNeverReachesTheTreeAndOneOutsideDoes)
{
    Click(60, 50);
    EXPECT_FALSE(pane.Saw("edit down"));
    Click(300, 200);
    EXPECT_TRUE(pane.Saw("edit leave")) << "the tree got the click outside";
}

TEST_F(InPlaceEditor, TheEditedPaneKeepsItsFocusWhileTheFieldHasTheKeys)
{
    // The field takes the focus away from the root without an unfocus event to the pane; closing
    // it gives the focus back with a focus event.
    EXPECT_EQ(root.GetFocusOwner(), nullptr);
    EXPECT_FALSE(pane.Saw("edit unfocus"));
    system.Key(window, kKeyDown, 36);
    EXPECT_EQ(root.GetFocusOwner(), &pane);
    EXPECT_TRUE(pane.Saw("edit focus"));
}

TEST_F(InPlaceEditor, TheFieldIsDrawnWhiteOnBlackAboveTheTree)
{
    pane.SetBackgroundColor(Color(0xFF, 0, 0));
    pane.Invalidate();
    system.Pump();
    // x 150 is inside the field, which ends at 160, but well right of the short text, so the pixel
    // shows the field's background.
    EXPECT_EQ(system.Pixel(window, 150, 60) & 0xFFFFFF, 0u) << "black field over the red pane";
    bool white = false;
    // Where the glyphs fall depends on the font, so the scan accepts one white pixel anywhere in
    // the left part of the field.
    for (int x = 42; x < 80 && !white; ++x)
        for (int y = 42; y < 62 && !white; ++y)
            white = (system.Pixel(window, x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white);
}

namespace {

struct Clipboard : EditField::Host {
    std::string clip;
    bool has = false;
    int returns = 0, escapes = 0;
    void FieldReturn() override { ++returns; }
    void FieldEscape() override { ++escapes; }
    void FieldChanged() override {}
    bool GetClipboard(std::string& text) override
    {
        text = clip;
        return has;
    }
    void SetClipboard(const std::string& text) override
    {
        clip = text;
        has = true;
    }
};

} // namespace

TEST(EditField, EditsTheTextAtTheCaretAndTheSelection)
{
    struct Step {
        int key;
        const char* typed;
        unsigned modifiers;
    };
    struct Case {
        const char* start;
        std::vector<Step> steps;
        const char* text;
        const char* selected;
    };
    const unsigned shift = 1, ctrl = 2;
    // The fourth row goes Home to 0, then right to 1, and two shifted moves select 1 to 3, "bc".
    // In the next row two shifted moves from 0 take three bytes, since the accented letter is one
    // character of two bytes in UTF-8.
    const Case cases[] = {
        {"old", {{0, "x", 0}}, "x", ""}, // opening selects all: typing replaces
        {"abc", {{124, "", 0}, {51, "", 0}}, "ab", ""}, // End of selection, Backspace
        {"abc", {{115, "", 0}, {117, "", 0}}, "bc", ""}, // Home, Delete
        {"abcd", {{115, "", 0}, {124, "", 0}, {124, "", shift}, {124, "", shift}}, "abcd", "bc"},
        {"h\xC3\xA9llo", {{115, "", 0}, {124, "", shift}, {124, "", shift}}, "h\xC3\xA9llo", "h\xC3\xA9"},
        {"h\xC3\xA9", {{124, "", 0}, {51, "", 0}}, "h", ""}, // a character, not a byte
        {"abc", {{0, "", ctrl}, {8, "", ctrl}, {124, "", 0}, {9, "", ctrl}}, "abcabc", ""}, // copy, paste
        {"abc", {{7, "", ctrl}}, "", ""}, // cut all
        {"ab", {{124, "", 0}, {0, "\n", 0}}, "ab", ""}, // one line only
    };
    for (const Case& c : cases) {
        Clipboard host;
        EditField field(host, Rect(0, 0, 200, 20), c.start, nullptr);
        for (const Step& s : c.steps)
            field.Key(kKeyDown, s.key, s.typed, s.modifiers);
        EXPECT_EQ(field.Text(), c.text) << c.start;
        EXPECT_EQ(field.SelectedText(), c.selected) << c.start;
    }
}

TEST(EditField, ReturnAndEscapeGoToTheHostAndClicksPlaceTheCaret)
{
    Clipboard host;
    EditField field(host, Rect(10, 10, 200, 20), "abcdef", nullptr);
    field.Key(kKeyDown, 36, "", 0);
    field.Key(kKeyDown, 53, "", 0);
    EXPECT_EQ(host.returns, 1);
    EXPECT_EQ(host.escapes, 1);
    EXPECT_TRUE(field.Mouse(kMouseDown, Point(11, 15), 0, 1));
    EXPECT_EQ(field.Caret(), 0u);
    // The field ends at x 210, yet a drag that began inside is still taken at 300 and selects to
    // the end. After the release, a press at that same point is refused.
    EXPECT_TRUE(field.Mouse(kMouseDrag, Point(300, 15), 0, 0));
    EXPECT_EQ(field.SelectedText(), "abcdef");
    EXPECT_TRUE(field.Mouse(kMouseUp, Point(300, 15), 0, 0));
    EXPECT_FALSE(field.Mouse(kMouseDown, Point(300, 15), 0, 1)) << "outside the frame";
}
