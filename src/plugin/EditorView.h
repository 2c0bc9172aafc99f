#pragma once
// Loading the editor. The editor lives in the view library (config::kViewBundleName),
// found in the folder that holds the engine bundle (Zorvanta::Module::GetFolderPath).
// The engine library forwards two exports into it, ZvCreateGuitarView and CreateRootPane
// (src/engine/ViewExports.cpp), so a host finds them next to the plug-in factories; the
// soft-synth object opens and closes its editor through a GuitarView.
//
// A view library that is missing, cannot be loaded or lacks the export gives no object,
// and nothing is shown: the editor's size is then 0 x 0 and opening it creates nothing.
//
// Thread roles: [ui] the host's user-interface thread, for everything here. Only the
// process's load counter is atomic, so that two first calls never both load the library.
#include "base/DynamicLibrary.h"
#include "editor/ZVGuitarView.h"
#include "hostview/WVRootPane.h"
#include "plugin/SoftSynthParts.h"

#include <string>

namespace plugin {

// Where the view library is looked for.
std::string ViewLibraryPath();

// ZvCreateGuitarView: the first call in the process loads the view library into the
// process's module; when that fails the next call tries again. Then the library's own
// ZvCreateGuitarView makes the object. Null without the library or its export.
ZVGuitarView* CreateGuitarView();

// CreateRootPane: a RootPaneProxy over the library's root pane, or null, with nothing
// left allocated.
WVRootPane* CreateRootPane();

// The root-pane object the engine hands out: a load of the view library of its own and
// the library's root-pane object, to which every call goes.
class RootPaneProxy final : public WVRootPane {
public:
    // Null when the library, its export or its root-pane object is missing.
    static RootPaneProxy* Create();
    // Deletes the library's root-pane object, then forgets the library.
    ~RootPaneProxy() override;
    RootPaneProxy(const RootPaneProxy&) = delete;
    RootPaneProxy& operator=(const RootPaneProxy&) = delete;

    void Attach(NativeWindow window, int width, int height) override;
    void Detach() override;
    Zorvanta::Pane* PanePtr() override;

private:
    RootPaneProxy() = default;

    Zorvanta::DynamicLibrary mModule;
    WVRootPane* mPane = nullptr;
};

// The soft-synth object's editor. It goes from empty (no view object) to sized (the view
// object made by GetSize or Create) to created (the editor's panes on the host's parent)
// and back to empty with Destroy.
class GuitarView final : public IEditorView {
public:
    // factory makes the view object; the view library's by default.
    explicit GuitarView(ZvCreateGuitarViewFn factory = &CreateGuitarView);
    // Destroy.
    ~GuitarView() override;
    GuitarView(const GuitarView&) = delete;
    GuitarView& operator=(const GuitarView&) = delete;

    // Makes the view object when there is none, then asks it; 0 x 0 without one.
    void GetSize(int& width, int& height) override;
    // Makes the view object if needed and creates the editor on parent; nothing without
    // a view object.
    void Create(void* parent, IZorvantaHost* host) override;
    // When created: the editor's panes, then the parent's, are taken down. The view
    // object is released in any case.
    void Destroy() override;

    bool HasViewObject() const { return mView != nullptr; }
    bool IsCreated() const { return mCreated; }

private:
    ZvCreateGuitarViewFn mFactory;
    void* mParent = nullptr;
    ZVGuitarView* mView = nullptr;
    bool mCreated = false;
};

} // namespace plugin
