/*
 * Opens a titled frame whose parent is a pane embedded in the host's window, then closes it with a
 * client message from the test's own connection. The frame's listeners append to one log, compared
 * whole at the end, so a missing, repeated or misordered notice fails the test. Frame calls run
 * inside RunSync, while X queries use the test's connection.
 */
#include "HostFixture.h"

#include "ui/linux/FrameWindow.h"

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::HostView;
using kvtest::WaitFor;

namespace {

struct FrameOverParent : HostView {
    FrameWindow* frame = nullptr;
    std::vector<std::string> log;
    bool OnFrame(FrameWindow*, int state)
    {
        log.push_back("frame " + std::to_string(state));
        return true;
    }
    void OnClosed(FrameWindow* f)
    {
        log.push_back("closed");
        f->DestroyFrame(); // a listener that destroys it again
    }
};

} // namespace

TEST_F(FrameOverParent, ATitledFrameIsTransientForTheHostCentredAndClosesOnce)
{
    Window frameWindow = 0;
    Toolkit::RunSync([&] {
        frame = new FrameWindow();
        // Both listeners go on before CreateFrame, or the log would miss "frame 1".
        frame->mFrameEvent.Add(makeDelegate(this, &FrameOverParent::OnFrame));
        frame->mClosedEvent.Add(MemberDelegate(this, &FrameOverParent::OnClosed));
        // A failed ASSERT only leaves the lambda; frameWindow then stays 0 and the check after
        // RunSync ends the test.
        ASSERT_TRUE(frame->CreateFrame("Key Switches", probe->systemWindow(), 240, 160, 0));
        frameWindow = frame->ContentPane() ? static_cast<X11RootView*>(frame->ContentPane()->systemWindow())->NativeWindow()
                                           : 0;
    });
    ASSERT_NE(frameWindow, 0u);
    Display* d = input->Connection();
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(d, frameWindow, &transientFor));
    // The hint names the host's top-level window, not the child window that holds the probe.
    EXPECT_EQ(transientFor, host);
    ASSERT_TRUE(WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(d, frameWindow, &a) && a.map_state == IsViewable;
    }));
    int x = 0, y = 0;
    input->Origin(frameWindow, x, y);
    const Screen* screen = DefaultScreenOfDisplay(d);
    // Centred on the screen, not over the host: on a screen 1280 wide, x is (1280 - 240) / 2 =
    // 520.
    EXPECT_EQ(x, (WidthOfScreen(screen) - 240) / 2);
    EXPECT_EQ(y, (HeightOfScreen(screen) - 160) / 2);

    // The user closes it.
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = frameWindow;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the toolkit.
    XSendEvent(d, frameWindow, False, NoEventMask, &close);
    input->Sync();
    ASSERT_TRUE(WaitFor([&] {
        bool created = true;
        Toolkit::RunSync([&] { created = frame->IsFrameCreated(); });
        return !created;
    }));
    Toolkit::RunSync([&] {
        // Destroying the closed frame once more must add nothing to the log.
        frame->DestroyFrame();
        delete frame;
    });
    EXPECT_EQ(log, (std::vector<std::string> {"frame 1", "frame 0", "closed"}));
}
