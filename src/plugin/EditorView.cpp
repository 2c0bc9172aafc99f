#include "plugin/EditorView.h"

#include "base/Module.h"
#include "plugin/Config.h"
#include "ui/Pane.h"

#include <atomic>

namespace plugin {

namespace {

// The process's load of the view library: kept until the engine library goes, which is
// never (code is not unloaded).
struct ViewModule {
    Zorvanta::DynamicLibrary module;
    std::atomic<int> loads {0};
    std::atomic<bool> loaded {false};
};

ViewModule& Process()
{
    static ViewModule view;
    return view;
}

} // namespace

std::string ViewLibraryPath()
{
    const Zorvanta::String folder = Zorvanta::Module::GetFolderPath();
    if (folder.IsEmpty())
        return {};
    return std::string(folder.c_str()) + config::kViewBundleName;
}

ZVGuitarView* CreateGuitarView()
{
    ViewModule& view = Process();
    int none = 0;
    if (view.loads.compare_exchange_strong(none, 1)) {
        const std::string path = ViewLibraryPath();
        if (!path.empty() && view.module.Load(path.c_str()))
            view.loaded.store(true, std::memory_order_release);
        else
            view.loads.store(0); // a later call tries again
    }
    if (!view.loaded.load(std::memory_order_acquire))
        return nullptr;
    const auto make
        = reinterpret_cast<ZvCreateGuitarViewFn>(view.module.GetProcAddress("ZvCreateGuitarView"));
    return make ? make() : nullptr;
}

WVRootPane* CreateRootPane()
{
    return RootPaneProxy::Create();
}

// --- RootPaneProxy -----------------------------------------------------------------------

RootPaneProxy* RootPaneProxy::Create()
{
    auto* proxy = new RootPaneProxy;
    const std::string path = ViewLibraryPath();
    if (!path.empty() && proxy->mModule.Load(path.c_str())) {
        if (const auto make
            = reinterpret_cast<CreateRootPaneFn>(proxy->mModule.GetProcAddress("CreateRootPane")))
            proxy->mPane = make();
    }
    if (!proxy->mPane) {
        delete proxy;
        return nullptr;
    }
    return proxy;
}

RootPaneProxy::~RootPaneProxy()
{
    delete mPane;
    mModule.Free();
}

void RootPaneProxy::Attach(NativeWindow window, int width, int height)
{
    mPane->Attach(window, width, height);
}

void RootPaneProxy::Detach()
{
    mPane->Detach();
}

Zorvanta::Pane* RootPaneProxy::PanePtr()
{
    return mPane->PanePtr();
}

// --- GuitarView --------------------------------------------------------------------------

namespace {

// The parent is a pane of the host's window; its own vtable takes its subpanes down, so
// no toolkit code is linked for this. The type check of the undefined-behaviour sanitizer
// would need the toolkit's type information, which lives in the view library only.
__attribute__((no_sanitize("vptr"))) void DestroyParentPane(void* parent)
{
    static_cast<Zorvanta::Pane*>(parent)->Destroy();
}

} // namespace

GuitarView::GuitarView(ZvCreateGuitarViewFn factory)
    : mFactory(factory)
{
}

GuitarView::~GuitarView()
{
    Destroy();
}

void GuitarView::GetSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (!mView && mFactory)
        mView = mFactory();
    if (mView)
        mView->GetSize(width, height);
}

void GuitarView::Create(void* parent, IZorvantaHost* host)
{
    int width, height;
    GetSize(width, height);
    if (!mView)
        return;
    mParent = parent;
    mView->Create(parent, host);
    mCreated = true;
}

void GuitarView::Destroy()
{
    if (mCreated) {
        mView->Destroy();
        if (mParent)
            DestroyParentPane(mParent);
        mCreated = false;
    }
    mParent = nullptr;
    if (mView) {
        mView->release();
        mView = nullptr;
    }
}

} // namespace plugin
