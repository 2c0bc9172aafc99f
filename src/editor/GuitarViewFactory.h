#pragma once
// GuitarViewFactory: the view object the view library hands out (ZVGuitarView). It holds
// one editor root, made with it and deleted with it, and takes it through one cycle at a
// time: made (not connected) -> Create (connected and built on the host's parent pane) ->
// Destroy (torn down and disconnected; Create may follow again) -> release (deleted).
//
// A host calls from its own thread; every operation runs on the editor's UI thread through
// the runner given at creation (the view library gives Toolkit::RunSync), so a host's
// thread never touches a pane. Without a runner the operation runs at once.
//
// An editor root that cannot connect (no host, or a host without the engine's interfaces)
// stays unbuilt: Destroy then only makes sure it is disconnected, and release is safe.
//
// Thread roles: [any] for the ZVGuitarView operations (each runs on the UI thread and
// waits); Root() [ui].
#include "base/Object.h"
#include "editor/BaseGuitarView.h"
#include "editor/ZVGuitarView.h"

#include <functional>

namespace Zorvanta {

class GuitarViewFactory final : public ZVGuitarView, public Object {
public:
    // Runs the function on the editor's UI thread and returns when it has run.
    using UiRunner = void (*)(const std::function<void()>& fn);
    // Makes the editor root.
    using RootMaker = PluginView* (*)();

    // A new factory (through the base allocator) with the root of make; null when make
    // gives none.
    static GuitarViewFactory* New(UiRunner runner = nullptr, RootMaker make = &PluginView::NewInstance);

    GuitarViewFactory(const GuitarViewFactory&) = delete;
    GuitarViewFactory& operator=(const GuitarViewFactory&) = delete;

    // Destroy when built, then deletes the factory and its root.
    void release() override;
    // 800 x 588, whatever the parent.
    void GetSize(int& width, int& height) override;
    // Connects the root to the engine through host; when that works, builds it on parent
    // (a Pane, or null) at (0, 0, 800, 588) and repaints the parent, or the root itself
    // without one. A second Create while built does nothing.
    void Create(void* parent, IZorvantaHost* host) override;
    // BeforeDestroy, Pane::Destroy, disconnectFromPlugin on the built root; only the
    // disconnect on one that is not built.
    void Destroy() override;

    // [ui] The editor root, and whether Create built it.
    PluginView* Root() const { return mRoot; }
    bool Built() const { return mBuilt; }

private:
    GuitarViewFactory(UiRunner runner, PluginView* root) : mRunner(runner), mRoot(root) {}
    ~GuitarViewFactory() override;

    void OnUi(const std::function<void()>& fn) const;
    void DestroyOnUi();

    UiRunner mRunner;
    PluginView* mRoot;
    bool mBuilt = false;
};

} // namespace Zorvanta
