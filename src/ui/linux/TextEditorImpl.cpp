/*
 * Opens an EditField over the pane being edited by climbing from that pane to its root and asking
 * the root's view to show the field. The view holds only a plain pointer, so the field is closed
 * there before it is destroyed. mField outlives CloseField, which lets FieldText still answer with
 * the typed text.
 */
#include "ui/linux/TextEditorImpl.h"

#include "platform/x11/WindowSystem.h"
#include "ui/Pane.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

using namespace Zorvanta;

namespace zorvanta::x11 {

TextEditor* TextEditorImpl::Make(TextEditorHost* host) { return new TextEditorImpl(host); }

TextEditorImpl::~TextEditorImpl()
{
    if (mField && mView)
        mView->CloseField(mField.get());
}

void TextEditorImpl::OpenField(const Rect& worldRect, const String& text)
{
    // Without a view no field opens, and FieldText then hands back this text unchanged.
    mOpenedWith = text;
    Pane* pane = GetPane();
    auto* root = pane ? dynamic_cast<X11RootPane*>(pane->GetTopmostAncestor()) : nullptr;
    mView = root ? dynamic_cast<X11RootView*>(root->Peer()) : nullptr;
    if (!mView)
        return;
    EditField::Host& fieldHost = *this;
    mField = std::make_unique<EditField>(fieldHost, worldRect, std::string(text.c_str()), TextEditorBase::Host() ? TextEditorBase::Host()->GetFont() : nullptr);
    mView->OpenField(mField.get());
}

String TextEditorImpl::FieldText() { return mField ? String(mField->Text().c_str()) : mOpenedWith; }

void TextEditorImpl::CloseField()
{
    if (mField && mView)
        mView->CloseField(mField.get());
    mView = nullptr;
}

void TextEditorImpl::FieldReturn()
{
    if (!mCancelling)
        doOK();
}

void TextEditorImpl::FieldEscape()
{
    if (mCancelling || !GetPane())
        return;
    // Blocks a Return, or a second Escape, that comes before the deferred doBack runs.
    mCancelling = true;
    GetPane()->DeferTask(this, &TextEditorImpl::doBack);
}

void TextEditorImpl::FieldChanged()
{
    if (mField && mView)
        mView->Invalidate(mField->Frame());
}

bool TextEditorImpl::GetClipboard(std::string& text) { return mView && mView->GetClipboardText(text); }

void TextEditorImpl::SetClipboard(const std::string& text)
{
    if (mView)
        mView->SetClipboardText(text);
}

} // namespace zorvanta::x11
