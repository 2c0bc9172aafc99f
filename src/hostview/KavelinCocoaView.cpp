/*
 * Shows the editor inside a host's native window and ties its lifetime to the engine's. Public
 * calls run on the UI thread through Toolkit::RunSync and share a few private steps: connect swaps
 * the engine and its subscription, createPluginView makes the pane view, createView builds the
 * tree, and destroyPluginView undoes both. The frame and the peer are stored, so a window that
 * arrives later can still take them. mTreeBuilt describes the current pane view, while
 * _pluginViewCreated outlives it and decides whether entering a window again rebuilds the tree.
 */
#include "hostview/KavelinCocoaView.h"

#include "base/Assert.h"
#include "editor/BaseGuitarView.h"
#include "hostview/EditorRoot.h"
#include "plugin/NotificationSink.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using zorvanta::x11::Toolkit;
using zorvanta::x11::X11RootPane;
using zorvanta::x11::X11RootView;

namespace zorvanta::macosx::cocoa {

namespace {

// GetInitialSize, CreateView and DestroyView use the editor root unchecked, so they need a
// Construct that succeeded; CreateRootPaneForPlugin hands out no other kind.
class CocoaPaneViewImpl final : public CocoaPaneView {
public:
    ~CocoaPaneViewImpl() override
    {
        // The editor root goes before the root pane it was created on; either may still be null
        // after a failed Construct.
        delete _guitarView;
        delete mRootPane;
    }

    bool Construct(IZorvantaHost* host) override
    {
        mHost = host;
        mRootPane = new X11RootPane();
        _guitarView = hostview::NewEditorRoot();
        if (!mRootPane || !mHost || !_guitarView)
            return false;
        return _guitarView->connectToPlugin(mHost);
    }
    Zorvanta::Rect GetInitialSize() override
    {
        return Zorvanta::Rect(0, 0, _guitarView->getWidth(), _guitarView->getHeight());
    }
    CocoaRootViewPeer* GetPeer() override { return mRootPane ? mRootPane->GetPeer() : nullptr; }
    bool CreateView(Zorvanta::Rect r) override
    {
        _guitarView->Create(mRootPane, r);
        _guitarView->Invalidate();
        return true;
    }
    void DestroyView() override { _guitarView->Destroy(); }
    void Destruct() override
    {
        ZV_ASSERT(_guitarView != 0);
        _guitarView->disconnectFromPlugin();
        delete this;
    }
    Zorvanta::PluginView* EditorRoot() const override { return _guitarView; }

private:
    IZorvantaHost* mHost = nullptr;
    Zorvanta::PluginView* _guitarView = nullptr;
    X11RootPane* mRootPane = nullptr;
};

} // namespace

CocoaPaneView* CreateCocoaRootPane() { return new CocoaPaneViewImpl(); }

CocoaPaneView* CreateRootPaneForPlugin(IZorvantaHost* host)
{
    CocoaPaneView* view = CreateCocoaRootPane();
    if (!view->Construct(host)) {
        // Plain delete, because Destruct asserts an editor root and disconnects it, and a failed
        // Construct may have left neither a root nor a connection.
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace zorvanta::macosx::cocoa

namespace hostview {

namespace {

constexpr const char* kSinkName = "Zorvanta::INotificationSink";
// A host's size in points, as pixels: truncated toward zero, within what a window takes.
int Pixels(double points)
{
    // Infinity and NaN give 0 rather than the upper limit; otherwise 640.9 becomes 640 and 40000
    // becomes 32767.
    if (!std::isfinite(points) || points <= 0)
        return 0;
    return static_cast<int>(std::min(points, 32767.0));
}

Zorvanta::INotificationSink* SinkOf(IZorvantaHost* host)
{
    return host ? static_cast<Zorvanta::INotificationSink*>(host->get_interface(kSinkName)) : nullptr;
}

} // namespace

// --- MyDelegate ----------------------------------------------------------------------------

bool MyDelegate::equals_to(const Zorvanta::AbstractDelegate& other) const
{
    // Delegates are equal when they share a cell, not when they are the same object, so connect
    // can unsubscribe with a freshly made one.
    return AbstractDelegate::equals_to(other) && static_cast<const MyDelegate&>(other).mView == mView;
}

void MyDelegate::operator()()
{
    // The cell is read inside the call, on the thread where release empties it, so the view cannot
    // go between the test and the disconnect.
    Toolkit::RunSync([this] {
        if (KavelinCocoaView* view = *mView)
            view->disconnectFromPlugin();
    });
}

// --- KavelinCocoaView ----------------------------------------------------------------------

KavelinCocoaView::KavelinCocoaView() = default;

KavelinCocoaView::~KavelinCocoaView() = default;

KavelinCocoaView* KavelinCocoaView::initializeWithPlugin(IZorvantaHost* host, double, double)
{
    Toolkit::RunSync([&] {
        connect(host);
        // createPluginView also succeeds for a pane view that already exists, and may have built
        // the tree itself, hence the second test.
        if (createPluginView() && !mTreeBuilt) {
            const Zorvanta::Rect r = _pluginView->GetInitialSize();
            setFrameSize(r.width, r.height);
            setPeer(_pluginView->GetPeer());
            createView(r);
        }
    });
    return this;
}

KavelinCocoaView* KavelinCocoaView::initializeWithPlugin(IZorvantaHost* host)
{
    Toolkit::RunSync([&] {
        connect(host);
        if (createPluginView())
            setPeer(_pluginView->GetPeer());
    });
    return this;
}

KavelinCocoaView* KavelinCocoaView::openViewWithSize(double width, double height)
{
    Toolkit::RunSync([&] {
        const Zorvanta::Rect r(0, 0, Pixels(width), Pixels(height));
        // The frame is kept even with no pane view or window yet; setParentWindow sizes its new
        // window from it.
        setFrameSize(r.width, r.height);
        // A built tree follows the frame; it is not built twice.
        if (_pluginView && !mTreeBuilt)
            createView(r);
    });
    return this;
}

void KavelinCocoaView::getInitialSize(int& width, int& height)
{
    Toolkit::RunSync([&] {
        const Zorvanta::Rect r = _pluginView ? _pluginView->GetInitialSize() : Zorvanta::Rect();
        width = r.width;
        height = r.height;
    });
}

void KavelinCocoaView::setParentWindow(unsigned long parent)
{
    Toolkit::RunSync([&] {
        if (parent == mParentWindow)
            return;
        if (mParentWindow) {
            // Leaving the window: the pane view goes first, then the view's window.
            destroyPluginView();
            mRootView.reset();
            mParentWindow = 0;
        }
        if (!parent)
            return;
        zorvanta::x11::WindowSystem* system = Toolkit::System();
        // Any old window is already gone here, so a bad parent leaves the view without one and
        // mParentWindow at 0; a retry with the same id is then not mistaken for a repeat.
        if (!system || !system->NativeWindowExists(parent)) {
            std::fprintf(stderr, "kavelin: host window %lu does not exist\n", parent);
            return;
        }
        // X refuses a window of zero width or height, so a frame still at 0 x 0 starts as 1 x 1.
        auto view = std::make_unique<X11RootView>(
            *system, parent, std::max(1, mFrame.width), std::max(1, mFrame.height));
        if (!view->Window()) {
            std::fprintf(stderr, "kavelin: cannot make the editor's window in host window %lu\n", parent);
            return;
        }
        mRootView = std::move(view);
        mParentWindow = parent;
        if (mPeer)
            mRootView->setPeer(mPeer);
        mRootView->Show();
        // Does nothing when a pane view was prepared before the window came; its peer was attached
        // above.
        createPluginView();
    });
}

void KavelinCocoaView::release()
{
    Toolkit::RunSync([this] {
        disconnect();
        mRootView.reset();
        mParentWindow = 0;
        *mSelf = nullptr;
    });
    // The X window was already destroyed on the UI thread, so deleting on the caller's thread
    // leaves the destructor no window to take down.
    delete this;
}

void KavelinCocoaView::connectToPlugin(IZorvantaHost* host)
{
    Toolkit::RunSync([&] { connect(host); });
}

void KavelinCocoaView::disconnectFromPlugin()
{
    Toolkit::RunSync([this] { disconnect(); });
}

void KavelinCocoaView::connect(IZorvantaHost* host)
{
    if (host == _plugin)
        return;
    if (Zorvanta::INotificationSink* sink = SinkOf(_plugin))
        sink->RemoveNotificationListener(Zorvanta::Ref<Zorvanta::Delegate>(new MyDelegate(mSelf)));
    _plugin = host;
    if (Zorvanta::INotificationSink* sink = SinkOf(_plugin))
        sink->AddNotificationListener(Zorvanta::Ref<Zorvanta::Delegate>(new MyDelegate(mSelf)));
}

void KavelinCocoaView::disconnect()
{
    // The pane view goes while _plugin is still held, since its Destruct disconnects the editor
    // root from that engine.
    destroyPluginView();
    _pluginViewCreated = false;
    connect(nullptr);
}

bool KavelinCocoaView::createPluginView()
{
    bool made = false;
    if (_plugin && !_pluginView) {
        _pluginView = zorvanta::macosx::cocoa::CreateRootPaneForPlugin(_plugin);
        made = _pluginView != nullptr;
        mTreeBuilt = false;
    }
    // Back in a window after a tree was shown: the new pane view gets one at once.
    if (made && _pluginViewCreated) {
        const Zorvanta::Rect r = _pluginView->GetInitialSize();
        setFrameSize(r.width, r.height);
        setPeer(_pluginView->GetPeer());
        createView(r);
    }
    // Tested afresh instead of returning made: an existing pane view counts, and a failed
    // createView has already torn the new one down.
    return _pluginView != nullptr;
}

void KavelinCocoaView::destroyPluginView()
{
    if (!_pluginView)
        return;
    if (mTreeBuilt)
        _pluginView->DestroyView();
    // The root view must let go of the peer before Destruct, which deletes the root pane the peer
    // came from.
    setPeer(nullptr);
    _pluginView->Destruct();
    _pluginView = nullptr;
    mTreeBuilt = false;
}

void KavelinCocoaView::createView(const Zorvanta::Rect& r)
{
    // On failure both flags are false, so destroyPluginView skips DestroyView and entering a
    // window later does not rebuild the tree.
    _pluginViewCreated = _pluginView->CreateView(r);
    mTreeBuilt = _pluginViewCreated;
    if (!_pluginViewCreated)
        destroyPluginView();
    else if (mRootView)
        mRootView->Invalidate(Zorvanta::Rect(0, 0, mFrame.width, mFrame.height));
}

void KavelinCocoaView::setFrameSize(int width, int height)
{
    // mFrame keeps the size as given, even 0; only the window is raised to at least 1.
    mFrame = Zorvanta::Size(width, height);
    if (mRootView)
        mRootView->SetSize(std::max(1, width), std::max(1, height));
}

void KavelinCocoaView::setPeer(zorvanta::x11::RootViewPeer* peer)
{
    mPeer = peer;
    if (mRootView)
        mRootView->setPeer(peer);
}

} // namespace hostview
