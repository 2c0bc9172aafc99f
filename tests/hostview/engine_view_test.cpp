// The root-pane object as a host gets it: through the engine library's CreateRootPane
// forwarder, which loads the view library from the engine bundle's folder. The folder is
// the test's own: copies of the engine bundle, the view library and the shared toolkit.
#include "BundleLayout.h"
#include "TempDir.h"
#include "ui/ProbePane.h"
#include "ui/Xvfb.h"

#include "editor/ZVGuitarView.h"
#include "hostview/WVRootPane.h"
#include "platform/x11/X11WindowSystem.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootView.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::WaitFor;

namespace {

int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace

TEST(HostViewEngine, TheEnginesForwarderAttachesTheViewLibrarysPaneOnTheProcesssOneConnectionAndThread)
{
    if (!kvtest::XvfbServer::Shared())
        GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
    ASSERT_TRUE(Toolkit::Start()) << Toolkit::Error();
    kvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const Window host = input.MakeWindow(30, 30, 320, 240);

    // The process's own view, for its connection's identity.
    X11RootView* ours = nullptr;
    Window oursWindow = 0;
    Toolkit::RunSync([&] {
        ours = new X11RootView(host, 10, 10);
        oursWindow = ours->NativeWindow();
    });

    kvtest::TempDir dir;
    const std::string folder = dir.file("install");
    const std::string engine = kvtest::CopyBundle(KAVELIN_ENGINE_BUNDLE, folder);
    kvtest::CopyBundle(KAVELIN_VIEW_BUNDLE, folder);
    std::filesystem::copy_file(KAVELIN_TOOLKIT_LIBRARY, std::filesystem::path(folder) / "libkavelin_toolkit.so");
    void* handle = dlopen(kvtest::BundleExecutable(engine).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateRootPaneFn>(dlsym(handle, "CreateRootPane"));
    ASSERT_NE(create, nullptr);

    const int threadsBefore = ThreadCount();
    WVRootPane* rootPane = create();
    ASSERT_NE(rootPane, nullptr);
    rootPane->Attach(host, 200, 120);
    Pane* pane = rootPane->PanePtr();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(ThreadCount(), threadsBefore); // no second UI thread

    // The child: 200 × 120 at (0, 0), made on the same connection as the process's own.
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(input.Connection(), host, &rootReturn, &parent, &children, &count));
    std::vector<Window> kids(children, children + count);
    if (children)
        XFree(children);
    Window child = 0;
    for (Window w : kids)
        if (w != oursWindow)
            child = w;
    ASSERT_NE(child, 0u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(input.Connection(), child, &a));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 120);
    // A client's ids share the bits above the server's per-client mask (0x1FFFFF on a
    // server of 256 clients, as Xvfb is by default).
    const XID mask = 0x1FFFFF;
    EXPECT_EQ(child & ~mask, oursWindow & ~mask) << "the view library opened a connection of its own";

    ASSERT_TRUE(WaitFor([&] {
        XWindowAttributes m;
        return XGetWindowAttributes(input.Connection(), child, &m) && m.map_state == IsViewable;
    }));
    // A pane added to the library's root reaches the screen with the UI thread's next
    // paint, which a loaded machine may run a moment later.
    kvtest::ProbePane probe("probe");
    Toolkit::RunSync([&] {
        probe.Create(nullptr, Rect(10, 10, 50, 50));
        probe.SetBackgroundColor(Color(0xFF, 0, 0));
        pane->AddPane(&probe);
    });
    unsigned long pixel = 0;
    EXPECT_TRUE(WaitFor([&] {
        XImage* image = XGetImage(input.Connection(), child, 20, 20, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel == 0xFF0000u;
    }));
    EXPECT_EQ(pixel, 0xFF0000u);

    Toolkit::RunSync([&] { probe.Destroy(); });
    rootPane->Detach();
    rootPane->Detach();
    EXPECT_EQ(rootPane->PanePtr(), nullptr);
    rootPane->Attach(host, 100, 100);
    EXPECT_NE(rootPane->PanePtr(), nullptr);
    delete rootPane;
    Toolkit::RunSync([&] { delete ours; });
    dlclose(handle);
}

// The view library's factories, by their plain names; the engine's forwarder hands out the
// library's editor-view object, which has the editor's size before it is created. (The
// whole editor on a real engine: the desktop test of the standalone program.)
TEST(HostViewEngine, TheViewLibraryExportsItsFactoriesAndTheEnginesForwarderGivesTheEditorsViewObject)
{
    if (!kvtest::XvfbServer::Shared())
        GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
    ASSERT_TRUE(Toolkit::Start()) << Toolkit::Error();
    kvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const Window host = input.MakeWindow(30, 30, 820, 600);

    kvtest::TempDir dir;
    const std::string folder = dir.file("install");
    const std::string engine = kvtest::CopyBundle(KAVELIN_ENGINE_BUNDLE, folder);
    const std::string view = kvtest::CopyBundle(KAVELIN_VIEW_BUNDLE, folder);
    std::filesystem::copy_file(KAVELIN_TOOLKIT_LIBRARY, std::filesystem::path(folder) / "libkavelin_toolkit.so");
    void* library = dlopen(kvtest::BundleExecutable(view).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"CreateRootPane", "ZvCreateGuitarView", "CreateCocoaGuitarView"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;

    void* handle = dlopen(kvtest::BundleExecutable(engine).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto createView = reinterpret_cast<ZvCreateGuitarViewFn>(dlsym(handle, "ZvCreateGuitarView"));
    auto createPane = reinterpret_cast<CreateRootPaneFn>(dlsym(handle, "CreateRootPane"));
    ASSERT_NE(createView, nullptr);
    ASSERT_NE(createPane, nullptr);
    ZVGuitarView* editor = createView();
    ASSERT_NE(editor, nullptr);
    int w = 0, h = 0;
    editor->GetSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 588);
    // Without an engine to connect to nothing is built, and the object still goes cleanly.
    WVRootPane* rootPane = createPane();
    ASSERT_NE(rootPane, nullptr);
    rootPane->Attach(host, w, h);
    Pane* pane = rootPane->PanePtr();
    ASSERT_NE(pane, nullptr);
    editor->Create(pane, nullptr);
    int built = -1;
    Toolkit::RunSync([&] { built = pane->AttachedCount(); });
    EXPECT_EQ(built, 0);
    editor->Destroy();
    editor->release();
    delete rootPane;
    dlclose(handle);
    dlclose(library);
}
