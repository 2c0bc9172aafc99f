/*
 * Creates in-place editors and carries their shared life cycle: CreateEditor opens a field with
 * the host's text, and doOK or doBack reports to the host and then destroys the editor.
 */
#include "ui/TextEditor.h"

#include "ui/Pane.h"

namespace Zorvanta {

namespace {

TextEditor::Factory gFactory = nullptr;

} // namespace

TextEditor* TextEditor::NewEditor(TextEditorHost* host)
{
    if (gFactory)
        return gFactory(host);
    return new TextEditorBase(host);
}

void TextEditor::SetFactory(Factory factory) { gFactory = factory; }

void TextEditorBase::CreateEditor(Pane* pane, const Rect& r)
{
    Rect world = r;
    if (pane)
        world.Offset(pane->PositionInWorld());
    mPane = pane;
    mOpenedWith = mHost ? mHost->GetEditorText() : String();
    OpenField(world, mOpenedWith);
    if (pane)
        pane->turn_mouse_tracking_off();
}

void TextEditorBase::doOK()
{
    // Read while the field is still open, before the host hears EndEdit.
    const String text = FieldText();
    TextEditorHost* host = mHost;
    if (host) {
        host->EndEdit();
        host->SetEditorText(text);
    }
    Destroy();
}

void TextEditorBase::doBack()
{
    if (mHost)
        mHost->CancelEdit();
    Destroy();
}

void TextEditorBase::Destroy()
{
    CloseField();
    mHost = nullptr;
    // The editor must come from new, and no member may be touched after this.
    delete this;
}

void TextEditorBase::OpenField(const Rect&, const String&) {}

String TextEditorBase::FieldText() { return mOpenedWith; }

void TextEditorBase::CloseField() {}

} // namespace Zorvanta
