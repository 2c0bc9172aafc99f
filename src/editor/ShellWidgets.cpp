/*
 * Passes tooltip and warning texts from many notifiers to one outgoing notifier, and implements a
 * prepared alert, the about image and a knob listener. A collected notifier calls the proxy's two
 * delegates, whose handlers repeat the text through mOut. The proxy and its outgoing notifier
 * point at each other, and whichever is destroyed first clears the other's pointer. An alert needs
 * one of its Init calls before Alert.
 */
#include "editor/ShellWidgets.h"

#include "base/Assert.h"
#include "ui/GraphicsContext.h"

namespace Zorvanta {

// --- TooltipProxy -----------------------------------------------------------------------

TooltipProxy::ProxyNotifier::~ProxyNotifier()
{
    // CreateNotifier and ClearNotifier cut a replaced notifier's mProxy, so deleting an old one
    // later leaves the new mOut alone.
    if (mProxy && mProxy->mOut == this)
        mProxy->mOut = nullptr;
}

TooltipProxy::TooltipProxy()
{
    mTooltip.mObject = this;
    mTooltip.mMethod = &TooltipProxy::do_tooltip;
    mWarning.mObject = this;
    mWarning.mMethod = &TooltipProxy::do_warning;
}

TooltipProxy::~TooltipProxy()
{
    RemoveAllTooltipNotifiers();
    if (mOut)
        mOut->mProxy = nullptr;
}

void TooltipProxy::AddTooltipNotifier(TooltipNotifier* n)
{
    if (!n)
        return;
    mNotifiers.push_back(n);
    n->AddTooltipListener(&mTooltip);
    n->AddWarningListener(&mWarning);
}

void TooltipProxy::RemoveAllTooltipNotifiers()
{
    while (!mNotifiers.empty()) {
        TooltipNotifier* n = mNotifiers.back();
        // Unlisted before the delete, so the list holds no dead pointer while the destructor runs.
        mNotifiers.pop_back();
        delete n;
    }
}

TooltipProxy::ProxyNotifier* TooltipProxy::CreateNotifier()
{
    ClearNotifier();
    mOut = new ProxyNotifier(this);
    return mOut;
}

void TooltipProxy::ClearNotifier()
{
    if (mOut)
        mOut->mProxy = nullptr;
    mOut = nullptr;
}

void TooltipProxy::do_tooltip(String text)
{
    if (mOut)
        mOut->notifyTooltipListeners(text);
}

void TooltipProxy::do_warning(String text)
{
    if (mOut)
        mOut->notifyWarningListeners(text);
}

// --- Alerter ----------------------------------------------------------------------------

Alerter::Alerter(const char* title, const char* text, long flags) : AlertPopupPane(title, text, flags) {}

void Alerter::Init(Pane* host, const Rect& r)
{
    mHost = host;
    mRect = r;
    mUseRect = true;
    SetWillBeDeletedOnDestroy(true);
}

void Alerter::Init(Pane* host, int width, int height)
{
    Init(host, Rect(0, 0, width, height));
    // The Rect overload has just set mUseRect to true, so it is cleared after that call; otherwise
    // Alert would show the pop-up at (0, 0).
    mUseRect = false;
}

void Alerter::Alert()
{
    ZV_ASSERT(mHost);
    if (!mHost)
        return;
    if (mUseRect)
        ShowAlert(mHost, mRect);
    else
        ShowAlert(mHost, mRect.width, mRect.height);
}

// --- AboutPane --------------------------------------------------------------------------

AboutPane::AboutPane(Ref<Bitmap> image, Pane* owner) : mImage(std::move(image)), mOwner(owner) {}

Rect AboutPane::GetPrefferedRect() const
{
    return mImage ? Rect(0, 0, mImage->Width(), mImage->Height()) : Rect();
}

void AboutPane::HandleMouse(MouseEvent& e)
{
    if (e.button == MouseButtons::Left && e.type == kMouseDown) {
        mStartX = e.position.x;
        mStartY = e.position.y;
        mPressed = true;
    } else if (e.type == kMouseDrag && mPressed) {
        // Both tests cancel from 4 pixels on: a press at x 10 survives x 13 and is lost at x 14.
        // Moving left or up gives negative differences and keeps the press.
        if (e.position.x - mStartX > 3 || e.position.y - mStartY >= 4)
            mPressed = false;
    } else if (e.button == MouseButtons::Left && e.type == kMouseUp) {
        if (mPressed) {
            mPressed = false;
            if (mOwner)
                DeferTask(mOwner, &Pane::Destroy);
            return;
        }
    }
    Pane::HandleMouse(e);
}

void AboutPane::DrawSelf(GraphicsContext& gc)
{
    if (mImage)
        gc.DrawBitmap(Point(0, 0), mImage.get());
}

// --- RangeControlListener_for_GuitarUI --------------------------------------------------

void RangeControlListener_for_GuitarUI::Notify(RangeControl* control)
{
    if (mKnobs && control)
        mKnobs->SetPar(mId, control->GetValue());
}

} // namespace Zorvanta
