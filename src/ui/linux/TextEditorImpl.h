#pragma once
// Zorvanta::TextEditor on X11: the in-place field that combos, labels and rows open over
// themselves. The field is drawn by the root view above the pane tree (it is not a
// pane) and takes the keys, and the mouse inside its frame, while it is open; the tree
// is told meanwhile that the view lost the focus, so the edited pane keeps its
// remembered focus without hearing OnFocusChanged(false).
//
// Return: the host's EndEdit(), SetEditorText(text), then the editor is gone. Escape: on
// the next tick the host's CancelEdit(), then the editor is gone.
//
// Thread roles: UI thread only.

#include "ui/LifeTracked.h"
#include "ui/TextEditor.h"
#include "ui/linux/EditField.h"

#include <memory>

namespace zorvanta::x11 {

class X11RootView;

class TextEditorImpl : public Zorvanta::TextEditorBase, public Zorvanta::LifeTracked, private EditField::Host {
public:
    // The factory TextEditor::NewEditor uses while the toolkit runs.
    static Zorvanta::TextEditor* Make(Zorvanta::TextEditorHost* host);

    explicit TextEditorImpl(Zorvanta::TextEditorHost* host) : TextEditorBase(host) {}
    ~TextEditorImpl() override;

    // The open field, none before CreateEditor or without a view.
    EditField* Field() const { return mField.get(); }

protected:
    void OpenField(const Zorvanta::Rect& worldRect, const Zorvanta::String& text) override;
    Zorvanta::String FieldText() override;
    void CloseField() override;

private:
    void FieldReturn() override;
    void FieldEscape() override;
    void FieldChanged() override;
    bool GetClipboard(std::string& text) override;
    void SetClipboard(const std::string& text) override;

    X11RootView* mView = nullptr;
    std::unique_ptr<EditField> mField;
    Zorvanta::String mOpenedWith;
    bool mCancelling = false;
};

} // namespace zorvanta::x11
