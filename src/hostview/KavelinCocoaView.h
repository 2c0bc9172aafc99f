#pragma once
// The host-view entry: what a host that embeds views (rather than attaching a root pane)
// gets from the view library's export CreateCocoaGuitarView. A KavelinCocoaView is a view
// over an X11RootView, a child window of the host's; the host hands it the engine's query
// interface, and it builds a pane view that owns a root pane and an editor root, connects
// the root to the engine and builds or takes down the editor's pane tree as the view
// enters or leaves a window (setParentWindow).
//
// States: unconnected (no interface, no pane view) -> connected without a pane view ->
// a pane view without its tree (initializeWithPlugin(host)) -> open (the tree built,
// PluginViewCreated set). Leaving the window tears the pane view down and keeps the flag,
// so entering a window again rebuilds it at the editor's initial size; only
// disconnectFromPlugin clears the flag. The view holds at most one pane view, connected
// once: making the pane view, and building its tree, happen only when there is none.
//
// The view subscribes to the engine's going-away notification ("Zorvanta::INotificationSink")
// while connected. The engine sends it from the thread that destroys it; the view's
// delegate then runs disconnectFromPlugin on the UI thread (Toolkit::RunSync) and returns
// when it is done, so the pane tree never goes down on an engine thread and the engine
// goes on only once the view holds none of its pointers.
//
// A host calls from its own threads: every public operation runs on the toolkit's UI
// thread and waits for it. The host's operations are virtual, so that a host holding the
// object across the library boundary calls the library's code.
//
// Thread roles: [any] for the public operations; the rest [ui].
#include "base/Delegate.h"
#include "base/Object.h"
#include "base/SoftSynth.h"
#include "ui/Geometry.h"

#include <memory>
#include <utility>

namespace zorvanta::x11 {
class RootViewPeer;
class X11RootView;
} // namespace zorvanta::x11

namespace Zorvanta {
class PluginView;
} // namespace Zorvanta

namespace zorvanta::macosx::cocoa {

using CocoaRootViewPeer = zorvanta::x11::RootViewPeer;

// The pane-view object: the root pane and the editor root of one showing of the editor.
// Its slots keep this order.
class CocoaPaneView {
public:
    virtual ~CocoaPaneView() = default;
    // Makes the root pane and the editor root and connects the root to host; false when
    // any of them is missing or the connection fails (what was made stays, for the
    // destructor).
    virtual bool Construct(IZorvantaHost* host) = 0;
    // (0, 0, the editor root's width and height).
    virtual Zorvanta::Rect GetInitialSize() = 0;
    // The root pane's facet a view attaches; null without a root pane.
    virtual CocoaRootViewPeer* GetPeer() = 0;
    // Builds the editor root on the root pane with bounds r and repaints it; true.
    virtual bool CreateView(Zorvanta::Rect r) = 0;
    // Takes the editor's pane tree down.
    virtual void DestroyView() = 0;
    // Disconnects the editor root and deletes the pane view; it must have an editor root.
    virtual void Destruct() = 0;
    // The editor root (tests); null before Construct.
    virtual Zorvanta::PluginView* EditorRoot() const = 0;
};

// An empty pane view (nothing made yet).
CocoaPaneView* CreateCocoaRootPane();
// A pane view constructed for host; null, with nothing left, when Construct fails.
CocoaPaneView* CreateRootPaneForPlugin(IZorvantaHost* host);

} // namespace zorvanta::macosx::cocoa

namespace hostview {

class KavelinCocoaView;

// The going-away listener: equal to another for the same view. It reaches its view through
// the view's own cell, which the view empties on the UI thread as it goes, so an engine
// that calls a delegate it took before the view unsubscribed finds nobody.
class MyDelegate final : public Zorvanta::Delegate, public Zorvanta::Object {
public:
    using ViewCell = std::shared_ptr<KavelinCocoaView*>;
    explicit MyDelegate(ViewCell view) : mView(std::move(view)) {}
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override;
    // [any] disconnectFromPlugin of the view, on the UI thread; returns when it is done.
    void operator()() override;

private:
    ViewCell mView; // the view is not retained; the cell is [ui]
};

class KavelinCocoaView {
public:
    // A zero frame, no window, no engine.
    KavelinCocoaView();
    KavelinCocoaView(const KavelinCocoaView&) = delete;
    KavelinCocoaView& operator=(const KavelinCocoaView&) = delete;

    // --- The host's ------------------------------------------------------------------
    // Connects and builds the tree at the editor's own size (the size given is not used).
    virtual KavelinCocoaView* initializeWithPlugin(IZorvantaHost* host, double width, double height);
    // Connects and prepares the pane view; openViewWithSize builds the tree.
    virtual KavelinCocoaView* initializeWithPlugin(IZorvantaHost* host);
    // Sets the frame and builds the tree at that size, truncated toward zero.
    virtual KavelinCocoaView* openViewWithSize(double width, double height);
    // The editor's initial size; 0 x 0 without a pane view.
    virtual void getInitialSize(int& width, int& height);
    // The view's window becomes a child of the native window parent (entering a window:
    // the pane view is built); 0 takes it out of its window (the pane view goes).
    virtual void setParentWindow(unsigned long parent);
    // Disconnects and deletes the view.
    virtual void release();
    // Exchanges the engine and the going-away subscription; the held one does nothing.
    virtual void connectToPlugin(IZorvantaHost* host);
    // Tears the pane view down and drops the engine.
    virtual void disconnectFromPlugin();

    // --- The view's own [ui] ---------------------------------------------------------
    bool createPluginView();
    void destroyPluginView();

    // [ui] What the tests look at.
    IZorvantaHost* Plugin() const { return _plugin; }
    zorvanta::macosx::cocoa::CocoaPaneView* PaneView() const { return _pluginView; }
    bool PluginViewCreated() const { return _pluginViewCreated; }
    zorvanta::x11::X11RootView* RootView() const { return mRootView.get(); }
    Zorvanta::Size Frame() const { return mFrame; }

protected:
    // release() deletes.
    virtual ~KavelinCocoaView();

private:
    void setFrameSize(int width, int height);
    // setPeer of the root view: attaches a root pane (none detaches), now or when the
    // view gets its window.
    void setPeer(zorvanta::x11::RootViewPeer* peer);
    void connect(IZorvantaHost* host);
    void disconnect();
    // Builds the pane view's tree at r; a failure tears the pane view down.
    void createView(const Zorvanta::Rect& r);

    IZorvantaHost* _plugin = nullptr;
    zorvanta::macosx::cocoa::CocoaPaneView* _pluginView = nullptr;
    bool _pluginViewCreated = false;
    bool mTreeBuilt = false; // the current pane view's tree
    Zorvanta::Size mFrame;
    zorvanta::x11::RootViewPeer* mPeer = nullptr;
    unsigned long mParentWindow = 0;
    std::unique_ptr<zorvanta::x11::X11RootView> mRootView;
    MyDelegate::ViewCell mSelf = std::make_shared<KavelinCocoaView*>(this);
};

} // namespace hostview

// The view library's export CreateCocoaGuitarView: a new view, not connected.
using CreateCocoaGuitarViewFn = hostview::KavelinCocoaView* (*)();
