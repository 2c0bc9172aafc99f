#pragma once
// The in-place text editor: a text field that a combo, a label or a list row opens over
// itself to edit its text.
//
// TextEditorHost is the widget side. TextEditor is the field, made by the window layer
// through the factory it installs (TextEditor::SetFactory); tests install a scripted one.
// TextEditorBase carries the protocol every field shares, so a window layer only shows,
// reads and closes its field:
//   - Return (doOK): the host's EndEdit(), then SetEditorText(the typed text), then the
//     editor destroys itself;
//   - Escape (doBack): the host's CancelEdit(), then the editor destroys itself.
// After EndEdit or CancelEdit the host must not use the editor again.
//
// Thread roles: UI thread only.

#include "base/String.h"
#include "ui/Geometry.h"

namespace Zorvanta {

class Font;
class Pane;

class TextEditorHost {
public:
    virtual String GetEditorText() = 0;
    virtual void SetEditorText(String text) = 0;
    virtual void EndEdit() = 0;
    virtual void CancelEdit() = 0;
    // The font to edit in; none means the field's default.
    virtual Font* GetFont() { return nullptr; }

protected:
    ~TextEditorHost() = default;
};

class TextEditor {
public:
    using Factory = TextEditor* (*)(TextEditorHost* host);

    virtual ~TextEditor() = default;
    // Opens the field over r, given in pane's coordinates.
    virtual void CreateEditor(Pane* pane, const Rect& r) = 0;
    virtual void doOK() = 0;
    virtual void doBack() = 0;
    // Closes the field and deletes the editor.
    virtual void Destroy() = 0;
    virtual Pane* GetPane() = 0;

    // A new editor for host, owned by the caller until it destroys itself. Without an
    // installed factory the editor opens no field, and Return keeps the host's text.
    static TextEditor* NewEditor(TextEditorHost* host);
    // Installs the window layer's factory; null restores the default.
    static void SetFactory(Factory factory);
};

class TextEditorBase : public TextEditor {
public:
    explicit TextEditorBase(TextEditorHost* host) : mHost(host) {}

    // Remembers the pane, opens the field over r moved into root coordinates with the
    // host's text, and ends the pane's mouse capture so that the field gets the mouse.
    void CreateEditor(Pane* pane, const Rect& r) override;
    void doOK() override;
    void doBack() override;
    void Destroy() override;
    Pane* GetPane() override { return mPane; }

protected:
    // The window layer's field: shown over worldRect holding text, its current text,
    // and closing it.
    virtual void OpenField(const Rect& worldRect, const String& text);
    virtual String FieldText();
    virtual void CloseField();

    TextEditorHost* Host() const { return mHost; }

private:
    TextEditorHost* mHost;
    Pane* mPane = nullptr;
    String mOpenedWith;
};

} // namespace Zorvanta
