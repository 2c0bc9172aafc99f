#pragma once
// The in-place editor of the UI tests: it opens no window, remembers where it was
// opened and with which text, and the test types into it and presses Return or Escape.

#include "ui/TextEditor.h"

#include <string>

namespace kvtest {

class ScriptedTextEditor : public Zorvanta::TextEditorBase {
public:
    explicit ScriptedTextEditor(Zorvanta::TextEditorHost* host);
    ~ScriptedTextEditor() override;

    // Makes TextEditor::NewEditor give scripted editors.
    static void Install();
    // The editor opened last, while it is open; else none.
    static ScriptedTextEditor* Open();

    void Type(const std::string& text) { mText = text; }
    void PressReturn() { doOK(); }
    void PressEscape() { doBack(); }

    // Root coordinates of the field and the text it opened with.
    Zorvanta::Rect openedAt;
    std::string openedWith;
    bool opened = false;

protected:
    void OpenField(const Zorvanta::Rect& worldRect, const Zorvanta::String& text) override;
    Zorvanta::String FieldText() override { return Zorvanta::String(mText.c_str()); }

private:
    std::string mText;
};

} // namespace kvtest
