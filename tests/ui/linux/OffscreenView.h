/*
 * Gives a test a 400 by 300 window without a display, and short calls to send it mouse and key
 * events. SetUp starts the toolkit on the off-screen system, joins view and root pane and shows
 * the window; TearDown undoes this in reverse. Events sent through the helpers are pumped at once,
 * while the Popup steps are stored in a script and run later, inside a modal loop.
 */
#pragma once
// A root view on the off-screen window system with a root pane attached: the window
// code of the toolkit, driven by events the test delivers.

#include "platform/x11/OffscreenWindowSystem.h"
#include "ui/Bitmap.h"
#include "ui/UiResources.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

struct OffscreenView : ::testing::Test {
    zorvanta::x11::OffscreenWindowSystem system;
    zorvanta::x11::X11RootPane root;
    std::unique_ptr<zorvanta::x11::X11RootView> view;
    zorvanta::x11::WindowId window = 0;

    void SetUp() override
    {
        zorvanta::x11::Toolkit::StartWith(system);
        Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        view = std::make_unique<zorvanta::x11::X11RootView>(system, 0, 400, 300, "test");
        window = view->Window();
        view->setPeer(root.GetPeer());
        view->Show();
        // Handles what showing the window queued, so a test starts from a settled view.
        system.Pump();
    }
    void TearDown() override
    {
        // The view lets go of the root pane before it is destroyed, and both steps come before the
        // toolkit stops.
        view->setPeer(nullptr);
        view.reset();
        zorvanta::x11::Toolkit::Stop();
        Zorvanta::UiResources::SetFolder(nullptr);
        Zorvanta::ClearBitmapCache();
    }

    void Mouse(int type, int x, int y, int button = 0, unsigned modifiers = 0)
    {
        system.Mouse(window, type, x, y, button, modifiers);
        system.Pump();
    }
    void Click(int x, int y, int button = 1)
    {
        Mouse(Zorvanta::kMouseDown, x, y, button);
        Mouse(Zorvanta::kMouseUp, x, y, button);
    }
    void Key(int key, const std::string& text = "", unsigned modifiers = 0)
    {
        system.Key(window, Zorvanta::kKeyDown, key, text, modifiers);
        // The text belongs to the press alone; the release carries none.
        system.Key(window, Zorvanta::kKeyUp, key, "", modifiers);
        system.Pump();
    }
    // A script step that delivers a mouse event to the newest pop-up window.
    static zorvanta::x11::OffscreenWindowSystem::Step PopupMouse(int type, int x, int y, int button = 1)
    {
        // The window is looked up when the step runs, because the pop-up does not exist yet when
        // the test builds its script.
        return [=](zorvanta::x11::OffscreenWindowSystem& s) {
            s.Mouse(s.Newest(zorvanta::x11::WindowKind::Popup), type, x, y, button);
        };
    }
    static zorvanta::x11::OffscreenWindowSystem::Step PopupKey(int key)
    {
        return [=](zorvanta::x11::OffscreenWindowSystem& s) {
            s.Key(s.Newest(zorvanta::x11::WindowKind::Popup), Zorvanta::kKeyDown, key);
        };
    }
};

} // namespace kvtest
