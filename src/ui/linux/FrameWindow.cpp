/*
 * Ties a top-level window, held as an X11RootView, to a content root pane and manages how the two
 * come and go. Either may be made first: CreateFrame attaches a pane that already exists, and
 * ContentPane attaches a new pane to a window that is already open. Teardown runs through
 * DestroyFrame, whose listeners may call back into the frame or delete it, so the code checks an
 * alive token before touching members again.
 */
#include "ui/linux/FrameWindow.h"

#include "base/Assert.h"
#include "ui/Pane.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

namespace Zorvanta {

FrameWindow::FrameWindow() = default;

FrameWindow::~FrameWindow()
{
    ZV_CHECK_OR(!mView, DestroyFrame());
    // Without a window the content pane may still exist.
    mContent.reset();
}

// A pane whose peer the view holds is detached through the view; one that was never attached is
// destroyed directly. DestroyFrame calls this while mView still exists, because the test needs it.
void FrameWindow::deleteContents()
{
    if (!mContent)
        return;
    if (mView && mView->peer() == mContent->GetPeer())
        mView->setPeer(nullptr);
    else
        mContent->Destroy();
    mContent.reset();
}

bool FrameWindow::CreateFrame(const char* title, void* parent, int width, int height, unsigned style)
{
    mTitle = title ? title : "";
    return CreateFrame(parent, width, height, style);
}

bool FrameWindow::CreateFrame(void* parent, int width, int height, unsigned)
{
    // A second call leaves the existing window alone and answers true; without a window system the
    // answer is false.
    if (mView || !zorvanta::x11::Toolkit::System())
        return IsFrameCreated();
    mView = std::make_unique<zorvanta::x11::X11RootView>(0, width, height, mTitle.c_str());
    if (!mView->Window()) {
        mView.reset();
        return false;
    }
    // The cast is unchecked, so parent must be an X11RootView or null. A 640 × 480 frame on a 1920
    // × 1080 screen at (0, 0) is placed at (640, 300).
    if (auto* over = static_cast<zorvanta::x11::X11RootView*>(parent); over && !over->WindowGone()) {
        zorvanta::x11::WindowSystem& system = mView->System();
        system.SetTransientFor(mView->Window(), over->NativeWindow());
        const zorvanta::x11::WinRect screen = system.ScreenBounds();
        system.SetGeometry(mView->Window(), zorvanta::x11::WinRect {screen.x + (screen.width - width) / 2,
                                                screen.y + (screen.height - height) / 2, width, height});
    }
    // The frame may be deleted between the close request and the posted call, so the closure holds
    // the token and asks it before using this.
    Ref<AliveFlag> alive = AliveToken();
    mView->onCloseRequest = [this, alive] {
        // Not from inside the view's own handler: the view goes with the frame.
        zorvanta::x11::Toolkit::System()->Post([this, alive] {
            if (alive->IsAlive())
                DestroyFrame();
        });
    };
    if (mContent)
        mView->setPeer(mContent->GetPeer());
    mView->Show();
    mFrameEvent(this, 1);
    return true;
}

bool FrameWindow::IsFrameCreated() const { return mView != nullptr; }

void FrameWindow::SetTitle(String title)
{
    // Kept even without a window, so that a later CreateFrame can use it.
    mTitle = title;
    if (mView)
        mView->System().SetTitle(mView->Window(), mTitle.c_str());
}

void FrameWindow::SetBounds(const Rect& r)
{
    if (mView)
        mView->SetSize(r.width, r.height);
}

Rect FrameWindow::Frame() const
{
    ZV_CHECK_OR(IsFrameCreated(), return Rect());
    const zorvanta::x11::WinRect g = mView->System().Geometry(mView->Window());
    return Rect(g.x, g.y, g.width, g.height);
}

Rect FrameWindow::ContentBounds() const { return mView ? mView->Bounds() : Rect(); }

void FrameWindow::SetFrame(const Rect& r)
{
    ZV_CHECK_OR(IsFrameCreated(), return);
    mView->System().SetGeometry(mView->Window(), zorvanta::x11::WinRect {r.x, r.y, r.width, r.height});
    mView->SetSize(r.width, r.height);
}

void FrameWindow::BringToFront()
{
    if (!mView)
        return;
    mView->Show();
}

zorvanta::x11::X11RootPane* FrameWindow::ContentPane()
{
    if (!mContent) {
        mContent = std::make_unique<zorvanta::x11::X11RootPane>();
        if (mView)
            mView->setPeer(mContent->GetPeer());
    }
    return mContent.get();
}

void FrameWindow::SetContents(Pane* p, const Rect& r)
{
    SetBounds(r);
    if (p)
        p->Create(ContentPane(), r);
}

// The order matters: listeners hear 0 while the window and contents still stand, then the contents
// go, then the closed event fires, and the view goes last. mDestroying makes a nested call from a
// listener return at once. It is cleared at the end so that the frame can be created and destroyed
// again.
void FrameWindow::DestroyFrame()
{
    if (!mView || mDestroying)
        return;
    mDestroying = true;
    Ref<AliveFlag> alive = AliveToken();
    mFrameEvent(this, 0);
    if (!alive->IsAlive())
        return; // a listener deleted the frame, which took its window down
    deleteContents();
    mClosedEvent(this);
    if (!alive->IsAlive())
        return;
    mView.reset();
    mDestroying = false;
}

} // namespace Zorvanta
