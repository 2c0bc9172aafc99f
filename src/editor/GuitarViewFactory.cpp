/*
 * Takes one editor root through connecting, building, teardown and deletion, running each step
 * that touches it through OnUi. mBuilt, set by Create and cleared by DestroyOnUi, keeps a second
 * Create from building twice and an unbuilt root from being torn down. Destroy and release share
 * DestroyOnUi; release must be the last call, since it deletes the factory.
 */
#include "editor/GuitarViewFactory.h"

namespace Zorvanta {

GuitarViewFactory* GuitarViewFactory::New(UiRunner runner, RootMaker make)
{
    PluginView* root = nullptr;
    // Captures locals by reference, so the runner must have run it before returning.
    const auto makeRoot = [&] { root = make ? make() : nullptr; };
    if (runner)
        runner(makeRoot);
    else
        makeRoot();
    if (!root)
        return nullptr;
    return new GuitarViewFactory(runner, root);
}

GuitarViewFactory::~GuitarViewFactory() = default;

void GuitarViewFactory::OnUi(const std::function<void()>& fn) const
{
    if (mRunner)
        mRunner(fn);
    else
        fn();
}

void GuitarViewFactory::release()
{
    OnUi([this] {
        // Not Destroy, which would enter the runner again from inside it.
        DestroyOnUi();
        // The root's panes are gone and it holds no engine pointer: it goes with its
        // factory, on the thread its panes belong to.
        delete mRoot;
        mRoot = nullptr;
    });
    delete this;
}

void GuitarViewFactory::GetSize(int& width, int& height)
{
    width = kWidth;
    height = kHeight;
}

void GuitarViewFactory::Create(void* parent, IZorvantaHost* host)
{
    OnUi([&] {
        if (mBuilt || !mRoot->connectToPlugin(host))
            return;
        Pane* const parentPane = static_cast<Pane*>(parent);
        mRoot->Create(parentPane, Rect(0, 0, kWidth, kHeight));
        mBuilt = true;
        if (parentPane)
            parentPane->Invalidate();
        else
            mRoot->Invalidate();
    });
}

void GuitarViewFactory::Destroy()
{
    OnUi([this] { DestroyOnUi(); });
}

void GuitarViewFactory::DestroyOnUi()
{
    if (mBuilt) {
        mBuilt = false;
        mRoot->BeforeDestroy();
        mRoot->Pane::Destroy();
    }
    // Done for an unbuilt root too, after any teardown of its panes.
    mRoot->disconnectFromPlugin();
}

} // namespace Zorvanta
