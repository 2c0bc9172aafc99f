// The editor as a host meets it: the engine library's ZvCreateGuitarView and CreateRootPane,
// and the soft-synth object's editor slots, with the fake view library (or none) beside
// the engine bundle. Each test loads its own copy of the engine, so the process's load
// of the view library starts afresh.
#include "BundleLayout.h"
#include "XdgFolders.h"
#include "bundles/FakeViewLog.h"

#include "editor/ZVGuitarView.h"
#include "hostview/WVRootPane.h"
#include "plugin/PluginCreate.h"
#include "ui/Pane.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

// A pane of the host's window that counts how often it is taken down.
class HostPane : public Zorvanta::Pane {
public:
    void Destroy() override
    {
        ++destroys;
        Pane::Destroy();
    }
    int destroys = 0;
};

// A folder holding a copy of the engine bundle, and the fake view library when asked.
struct Layout {
    explicit Layout(bool withView)
    {
        engine = kvtest::CopyBundle(KAVELIN_ENGINE_BUNDLE, xdg.dir.file("install"));
        if (withView)
            AddView();
        handle = dlopen(kvtest::BundleExecutable(engine).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void AddView() { view = kvtest::CopyBundle(KAVELIN_FAKE_VIEW_BUNDLE, xdg.dir.file("install")); }

    template<class Fn> Fn Export(const char* name) const { return reinterpret_cast<Fn>(dlsym(handle, name)); }

    // The record of the view library the engine loaded (the same file, so the same copy).
    FakeViewRecord* Record() const
    {
        void* lib = dlopen(kvtest::BundleExecutable(view).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        auto log = lib ? reinterpret_cast<FakeViewLogFn>(dlsym(lib, "FakeViewLog")) : nullptr;
        return log ? log() : nullptr;
    }

    // A plug-in made through the copy's creation export; null when none.
    IZorvantaSoftSynth* MakePlugin()
    {
        auto create = Export<SoftSynthCreatePluginFn>("SoftSynthCreatePlugin");
        if (!create)
            return nullptr;
        record.productName = "Kavelin";
        record.samplerCount = 16;
        return create(&record) == 0 ? record.plugin : nullptr;
    }

    kvtest::XdgFolders xdg;
    std::string engine;
    std::string view;
    void* handle = nullptr;
    SoftSynthCreateStruct record;
};

} // namespace

TEST(EditorView, OpensOnTheHostsPaneClosesWithItAndMakesAFreshViewObjectEachTime)
{
    Layout layout(true);
    ASSERT_NE(layout.handle, nullptr) << dlerror();
    IZorvantaSoftSynth* synth = layout.MakePlugin();
    ASSERT_NE(synth, nullptr);

    int width = 0, height = 0;
    synth->GetEditorSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 588);
    FakeViewRecord* r = layout.Record();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->viewsMade, 1);

    HostPane pane;
    EXPECT_TRUE(synth->OpenEditor(&pane));
    EXPECT_EQ(r->viewsMade, 1) << "the sized view object is the one created";
    EXPECT_EQ(r->creates, 1);
    EXPECT_EQ(r->lastParent, &pane);
    EXPECT_TRUE(r->hostAnsweredIQel) << "the editor reaches the engine by name";
    EXPECT_TRUE(synth->CloseEditor());
    EXPECT_EQ(r->destroys, 1);
    EXPECT_EQ(pane.destroys, 1) << "the host's pane is taken down with the editor";
    EXPECT_EQ(r->viewsReleased, 1);

    // Closing what was only sized releases the view object and takes nothing down.
    synth->GetEditorSize(width, height);
    EXPECT_EQ(r->viewsMade, 2);
    EXPECT_TRUE(synth->CloseEditor());
    EXPECT_EQ(r->destroys, 1);
    EXPECT_EQ(pane.destroys, 1);
    EXPECT_EQ(r->viewsReleased, 2);

    EXPECT_TRUE(synth->OpenEditor(&pane));
    EXPECT_EQ(r->viewsMade, 3) << "a second opening makes a new view object";
    EXPECT_EQ(r->creates, 2);
    // Destroying the plug-in with its editor open closes the editor first.
    synth->Suspend();
    synth->Destroy();
    EXPECT_EQ(r->destroys, 2);
    EXPECT_EQ(r->viewsReleased, 3);
}

TEST(EditorView, WithoutTheViewLibraryNothingIsMadeTheEditorStillOpensAndALaterCallTriesAgain)
{
    Layout layout(false);
    ASSERT_NE(layout.handle, nullptr) << dlerror();
    auto createView = layout.Export<ZvCreateGuitarViewFn>("ZvCreateGuitarView");
    auto createRoot = layout.Export<CreateRootPaneFn>("CreateRootPane");
    ASSERT_NE(createView, nullptr);
    ASSERT_NE(createRoot, nullptr);
    // The leak checker of the sanitizer tree sees whether a null answer left anything.
    EXPECT_EQ(createRoot(), nullptr);
    EXPECT_EQ(createView(), nullptr);

    IZorvantaSoftSynth* synth = layout.MakePlugin();
    ASSERT_NE(synth, nullptr);
    int width = -1, height = -1;
    synth->GetEditorSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    HostPane pane;
    EXPECT_TRUE(synth->OpenEditor(&pane));
    EXPECT_TRUE(synth->CloseEditor());
    EXPECT_EQ(pane.destroys, 0) << "nothing was created on it";

    // A library that is no library is as good as none.
    std::filesystem::create_directories(
        std::filesystem::path(layout.xdg.dir.file("install/KavelinCarbonView.bundle/Contents/Linux")));
    kvtest::WriteFileBytes(
        layout.xdg.dir.file("install/KavelinCarbonView.bundle/Contents/Linux/KavelinCarbonView.so"),
        "not a library");
    EXPECT_EQ(createView(), nullptr);
    EXPECT_EQ(createRoot(), nullptr);

    // The library installed later is loaded by the next call.
    layout.AddView();
    ZVGuitarView* view = createView();
    ASSERT_NE(view, nullptr);
    view->release();
    WVRootPane* root = createRoot();
    ASSERT_NE(root, nullptr);
    FakeViewRecord* r = layout.Record();
    ASSERT_NE(r, nullptr);
    root->Attach(0x2a00001, 800, 588);
    EXPECT_EQ(r->attaches, 1);
    EXPECT_EQ(r->lastWindow, 0x2a00001ul);
    EXPECT_EQ(r->lastWidth, 800);
    EXPECT_EQ(r->lastHeight, 588);
    EXPECT_NE(root->PanePtr(), nullptr);
    root->Detach();
    EXPECT_EQ(r->detaches, 1);
    delete root;
    EXPECT_EQ(r->rootPanesDeleted, 1) << "the proxy deletes the library's object";

    synth->Suspend();
    synth->Destroy();
}
