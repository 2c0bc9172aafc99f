#pragma once
// A root view embedded in a parent window of the test, on the test's own Xvfb, with a
// root pane and two probes: "probe" at (20, 20, 100, 100) and "target" at (200, 20,
// 100, 100) of the 400 × 300 view. Input comes from XTest; the UI thread is the
// toolkit's, so the tree is only touched inside Toolkit::RunSync.

#include <gtest/gtest.h>

#include "ui/ProbePane.h"
#include "ui/UiResources.h"
#include "ui/Xvfb.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <memory>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvtest {

struct X11View : ::testing::Test {
    std::unique_ptr<XInput> input;
    Window parent = 0;
    Window viewWindow = 0;
    zorvanta::x11::X11RootView* view = nullptr;
    zorvanta::x11::X11RootPane* root = nullptr;
    ProbePane* probe = nullptr;
    ProbePane* target = nullptr;
    int originX = 0, originY = 0; // the view's (0, 0) on the screen

    void SetUp() override
    {
        if (!XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << XvfbServer::Error();
        ASSERT_TRUE(zorvanta::x11::Toolkit::Start()) << zorvanta::x11::Toolkit::Error();
        input = std::make_unique<XInput>();
        ASSERT_TRUE(input->ok());
        parent = input->MakeWindow(50, 50, 500, 400);
        zorvanta::x11::Toolkit::RunSync([this] {
            Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
            view = new zorvanta::x11::X11RootView(parent, 400, 300);
            root = new zorvanta::x11::X11RootPane();
            view->setPeer(root->GetPeer());
            probe = new ProbePane("probe");
            target = new ProbePane("target");
            root->CreateChild(probe, Zorvanta::Rect(20, 20, 100, 100));
            root->CreateChild(target, Zorvanta::Rect(200, 20, 100, 100));
            view->Show();
            viewWindow = view->NativeWindow();
        });
        ASSERT_TRUE(WaitFor([this] {
            XWindowAttributes a;
            return XGetWindowAttributes(input->Connection(), viewWindow, &a) && a.map_state == IsViewable;
        }));
        input->Origin(viewWindow, originX, originY);
    }
    void TearDown() override
    {
        if (!view)
            return;
        zorvanta::x11::Toolkit::RunSync([this] {
            view->setPeer(nullptr);
            delete probe;
            delete target;
            delete root;
            delete view;
            Zorvanta::UiResources::SetFolder(nullptr);
        });
    }

    // Moves the pointer to (x, y) of the view.
    void MoveTo(int x, int y) { input->MoveTo(originX + x, originY + y); }
    void ClickAt(int x, int y, unsigned button = 1)
    {
        MoveTo(x, y);
        input->Click(button);
    }
    bool Saw(ProbePane* p, const std::string& prefix) { return WaitFor([&] { return p->Saw(prefix); }); }
    // Lines of a probe's log that start with prefix.
    static int Count(ProbePane* p, const std::string& prefix)
    {
        int n = 0;
        for (const std::string& line : p->Log())
            n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // Pop-ups of ours (a menu, an alert, the drag image), as the XInput finds them.
    Window FindPopup() { return input->FindPopup(); }
    bool KeyboardGrabbed() { return input->KeyboardGrabbed(); }
    Window WaitPopup() { return input->WaitPopup(); }
};

} // namespace kvtest
