/*
 * Runs an in-place text editor against a host pane that logs the calls it receives. The editor
 * takes its starting text from the host, and on Return or doOK it ends the edit before handing the
 * text back, while Escape cancels without setting anything. A scripted editor stands in for the
 * window layer and supplies the typing.
 */
#include "ui/ScriptedTextEditor.h"
#include "ui/TestRootPane.h"
#include "ui/TextEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::ScriptedTextEditor;
using kvtest::TestRootPane;

namespace {

struct Field : Pane, TextEditorHost {
    std::string text = "old";
    std::vector<std::string> log;
    String GetEditorText() override { return String(text.c_str()); }
    void SetEditorText(String t) override
    {
        log.push_back(std::string("set ") + t.c_str());
        text = t.c_str();
    }
    void EndEdit() override { log.push_back("end"); }
    void CancelEdit() override { log.push_back("cancel"); }
};

} // namespace

TEST(TextEditor, ReturnEndsTheEditBeforeTheTextIsSetAndEscapeLeavesTheTextAlone)
{
    Field field;
    TestRootPane root;
    field.Create(&root, Rect(100, 50, 80, 20));
    root.Press(110, 55); // the field captures the mouse until the editor opens
    ASSERT_TRUE(root.CaptureMouse());

    TextEditor* editor = TextEditor::NewEditor(&field);
    editor->CreateEditor(&field, Rect(1, 1, 78, 18));
    ScriptedTextEditor* open = ScriptedTextEditor::Open();
    ASSERT_EQ(open, editor);
    // The rectangle is given relative to the field at (100, 50), so (1, 1) becomes (101, 51) on
    // the root.
    EXPECT_EQ(open->openedAt, Rect(101, 51, 78, 18));
    EXPECT_EQ(open->openedWith, "old");
    EXPECT_EQ(editor->GetPane(), &field);
    EXPECT_FALSE(root.CaptureMouse());
    open->Type("new");
    open->PressReturn();
    EXPECT_EQ(field.log, (std::vector<std::string> {"end", "set new"}));
    EXPECT_EQ(ScriptedTextEditor::Open(), nullptr); // it destroyed itself

    field.log.clear();
    // Return destroyed the first editor, so the old pointer is stale and another edit needs a new
    // one.
    editor = TextEditor::NewEditor(&field);
    editor->CreateEditor(&field, Rect(1, 1, 78, 18));
    ScriptedTextEditor::Open()->Type("discarded");
    ScriptedTextEditor::Open()->PressEscape();
    EXPECT_EQ(field.log, (std::vector<std::string> {"cancel"}));
    EXPECT_EQ(field.text, "new");
}

TEST(TextEditor, WithoutAWindowLayerTheEditorOpensNothingAndKeepsTheText)
{
    Field field;
    TextEditor::SetFactory(nullptr);
    TextEditor* editor = TextEditor::NewEditor(&field);
    editor->CreateEditor(&field, Rect(0, 0, 10, 10));
    // With no factory the edit still takes its usual course and sets back the text it started
    // with.
    editor->doOK();
    EXPECT_EQ(field.log, (std::vector<std::string> {"end", "set old"}));
}
