#pragma once
// A host's window of the test (a plain top-level window on the test's own connection)
// with the view library's root-pane object attached to it at 400 × 300, on the test's own
// Xvfb. The root holds a "colour" pane over its whole area whose colour changes without
// asking for a repaint, so pixel probes show exactly which areas were painted again, and
// a "probe" pane at (20, 20, 100, 100). The UI thread is the toolkit's: the tree is only
// touched inside Toolkit::RunSync.

#include <gtest/gtest.h>

#include "hostview/WVRootPaneImp.h"
#include "platform/x11/X11WindowSystem.h"
#include "ui/GraphicsContext.h"
#include "ui/ProbePane.h"
#include "ui/Xvfb.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvtest {

// Paints itself in a colour that may change without a repaint being asked for.
class ColourPane : public Zorvanta::Pane {
public:
    std::atomic<uint32_t> colour {0x0000FF};
    void DrawSelf(Zorvanta::GraphicsContext& gc) override
    {
        const uint32_t c = colour;
        gc.FillRect(Bounds(), Zorvanta::Color((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
};

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

struct HostView : ::testing::Test {
    std::unique_ptr<XInput> input;
    Window host = 0;
    std::unique_ptr<hostview::WVRootPaneImp> pane;
    zorvanta::x11::X11RootView* view = nullptr;
    zorvanta::x11::X11RootPane* root = nullptr;
    ColourPane* colour = nullptr;
    ProbePane* probe = nullptr;
    Window child = 0;
    int originX = 0, originY = 0; // the child's (0, 0) on the screen

    void SetUp() override
    {
        if (!XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << XvfbServer::Error();
        ASSERT_TRUE(zorvanta::x11::Toolkit::Start()) << zorvanta::x11::Toolkit::Error();
        input = std::make_unique<XInput>();
        ASSERT_TRUE(input->ok());
        host = input->MakeWindow(40, 40, 500, 400);
        // The drag image among the toolkit's images, as the view library's Resources hold it.
        pane = std::make_unique<hostview::WVRootPaneImp>(KAVELIN_UI_RESOURCES_DIR);
        Attach(400, 300);
    }
    void TearDown() override
    {
        if (!pane)
            return;
        zorvanta::x11::Toolkit::RunSync([this] {
            if (colour) {
                colour->Destroy();
                probe->Destroy();
            }
        });
        pane.reset();
        delete colour;
        delete probe;
    }

    void Attach(int width, int height)
    {
        pane->Attach(host, width, height);
        zorvanta::x11::Toolkit::RunSync([&] {
            view = pane->View();
            root = view ? static_cast<zorvanta::x11::X11RootPane*>(view->peer()) : nullptr;
            if (!root)
                return;
            colour = new ColourPane();
            probe = new ProbePane("probe");
            root->CreateChild(colour, Zorvanta::Rect(0, 0, width, height));
            root->CreateChild(probe, Zorvanta::Rect(20, 20, 100, 100));
            child = view->NativeWindow();
        });
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(WaitFor([this] {
            XWindowAttributes a;
            return XGetWindowAttributes(input->Connection(), child, &a) && a.map_state == IsViewable;
        }));
        input->Origin(child, originX, originY);
        ASSERT_TRUE(WaitForPixel(200, 150, kBlue));
    }

    // The window's pixel, as the server shows it.
    uint32_t Pixel(int x, int y)
    {
        XImage* image = XGetImage(input->Connection(), child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xFFFFFFFF;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    bool WaitForPixel(int x, int y, uint32_t expected)
    {
        return WaitFor([&] { return Pixel(x, y) == expected; });
    }
    // Lets the UI thread finish a turn of its loop (and so paint what it has).
    static void Turn()
    {
        zorvanta::x11::Toolkit::RunSync([] {});
        zorvanta::x11::Toolkit::RunSync([] {});
    }
    // [UI] Reads what the server has sent the toolkit so far into its queue.
    static void SyncToolkit()
    {
        auto* system = static_cast<zorvanta::x11::X11WindowSystem*>(zorvanta::x11::Toolkit::System());
        XSync(static_cast<Display*>(system->NativeDisplay()), False);
    }
    void MoveTo(int x, int y) { input->MoveTo(originX + x, originY + y); }
    void ClickAt(int x, int y, unsigned button = 1)
    {
        MoveTo(x, y);
        input->Click(button);
    }
    bool Saw(ProbePane* p, const std::string& prefix) { return WaitFor([&] { return p->Saw(prefix); }); }
    // Destroys the host's window, as a host closing it does; true once the view saw it go.
    bool DestroyHostWindow()
    {
        XDestroyWindow(input->Connection(), host);
        input->Sync();
        const bool seen = WaitFor([&] {
            bool gone = false;
            zorvanta::x11::Toolkit::RunSync([&] { gone = view->WindowGone(); });
            return gone;
        });
        // Errors of requests sent before the notice may still be on their way: read them.
        zorvanta::x11::Toolkit::RunSync([] { SyncToolkit(); });
        return seen;
    }
    Window WaitPopup() { return input->WaitPopup(); }
};

} // namespace kvtest
