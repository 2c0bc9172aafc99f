/*
 * Keeps one global pointer to the editor opened last, through which a test reaches the editor that
 * a widget created. Install must run before the widget asks for an editor; OpenField then sets the
 * pointer.
 */
#include "ui/ScriptedTextEditor.h"

namespace kvtest {

namespace {

ScriptedTextEditor* gOpen = nullptr;

Zorvanta::TextEditor* Make(Zorvanta::TextEditorHost* host) { return new ScriptedTextEditor(host); }

} // namespace

ScriptedTextEditor::ScriptedTextEditor(Zorvanta::TextEditorHost* host) : TextEditorBase(host) {}

ScriptedTextEditor::~ScriptedTextEditor()
{
    // A newer editor may have taken gOpen, and destroying an older one must not clear it.
    if (gOpen == this)
        gOpen = nullptr;
}

void ScriptedTextEditor::Install() { Zorvanta::TextEditor::SetFactory(&Make); }

ScriptedTextEditor* ScriptedTextEditor::Open() { return gOpen; }

void ScriptedTextEditor::OpenField(const Zorvanta::Rect& worldRect, const Zorvanta::String& text)
{
    openedAt = worldRect;
    openedWith = text.c_str();
    // FieldText gives the opening text until Type replaces it.
    mText = openedWith;
    opened = true;
    gOpen = this;
}

} // namespace kvtest
