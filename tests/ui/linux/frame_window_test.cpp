/*
 * Follows a top-level frame window from creation to destruction on the off-screen window system.
 * The fixture writes the frame event and the closed event into one log, so the tests can check
 * their order as well as their number. A close request from the window system takes effect only
 * when the loop is pumped. The last test handles wrong use, which ends in an assertion in a debug
 * build and is tolerated in a release build.
 */
#include "platform/x11/OffscreenWindowSystem.h"
#include "ui/ProbePane.h"
#include "ui/linux/FrameWindow.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using namespace zorvanta::x11;

namespace {

struct Frames : ::testing::Test {
    OffscreenWindowSystem system;
    std::vector<std::string> log;
    FrameWindow frame;

    void SetUp() override
    {
        Toolkit::StartWith(system);
        frame.mFrameEvent.Add(makeDelegate(this, &Frames::OnFrame));
        frame.mClosedEvent.Add(MemberDelegate(this, &Frames::OnClosed));
    }
    void TearDown() override
    {
        // Must come before the toolkit stops. It does nothing for a frame that was never created
        // or is already gone.
        frame.DestroyFrame();
        Toolkit::Stop();
    }
    bool OnFrame(FrameWindow*, int state)
    {
        log.push_back("frame " + std::to_string(state));
        return true;
    }
    void OnClosed(FrameWindow*) { log.push_back("closed"); }
};

} // namespace

TEST_F(Frames, ANeverCreatedFrameHasNoContentBounds)
{
    EXPECT_FALSE(frame.IsFrameCreated());
    EXPECT_EQ(frame.ContentBounds(), Rect());
    frame.DestroyFrame();
    EXPECT_TRUE(log.empty());
}

TEST_F(Frames, CreatingShowsATitledWindowWithItsOwnRootAndDestroyingFiresZeroThenClosedOnce)
{
    kvtest::ProbePane content("content");
    ASSERT_TRUE(frame.CreateFrame("Chords", nullptr, 300, 200, 0));
    const WindowId w = system.Newest(WindowKind::TopLevel);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(system.Find(w)->title, "Chords");
    EXPECT_TRUE(system.Find(w)->shown);
    EXPECT_EQ(frame.ContentBounds(), Rect(0, 0, 300, 200));
    frame.SetContents(&content, Rect(0, 0, 300, 200));
    EXPECT_EQ(content.Parent(), frame.ContentPane());
    EXPECT_EQ(log, (std::vector<std::string> {"frame 1"}));
    frame.DestroyFrame();
    // The second call must add nothing to the log.
    frame.DestroyFrame();
    EXPECT_EQ(log, (std::vector<std::string> {"frame 1", "frame 0", "closed"}));
    // The content lives on the test's stack: the frame has to let go of it, not delete it.
    EXPECT_EQ(content.Parent(), nullptr);
    EXPECT_EQ(system.Find(w), nullptr);
}

TEST_F(Frames, ClosingTheWindowDestroysTheFrameAtTheNextTurnOfTheLoop)
{
    ASSERT_TRUE(frame.CreateFrame("Keys", nullptr, 100, 100, 0));
    WindowEvent close;
    close.kind = WindowEvent::kCloseRequest;
    system.Deliver(system.Newest(WindowKind::TopLevel), close);
    // Delivering the request alone leaves the frame standing; the Pump below destroys it.
    EXPECT_TRUE(frame.IsFrameCreated());
    system.Pump();
    EXPECT_FALSE(frame.IsFrameCreated());
    EXPECT_EQ(log.back(), "closed");
}

TEST(FrameMisuse, WithoutAWindowFrameIsZeroAndAForgottenDestroyIsDoneByTheDestructor)
{
    OffscreenWindowSystem system;
    Toolkit::StartWith(system);
#ifdef NDEBUG
    {
        // With NDEBUG the assertions are compiled out, so these calls have to return harmlessly.
        FrameWindow frame;
        EXPECT_EQ(frame.Frame(), Rect());
        frame.SetFrame(Rect(1, 2, 3, 4));
        struct Counter {
            int closed = 0;
            void OnClosed(FrameWindow*) { ++closed; }
        } counter;
        auto* f = new FrameWindow();
        // The counter is declared before the frame is made and outlives it, so the destructor can
        // still fire the event into it.
        f->mClosedEvent.Add(MemberDelegate(&counter, &Counter::OnClosed));
        ASSERT_TRUE(f->CreateFrame("x", nullptr, 10, 10, 0));
        delete f;
        EXPECT_EQ(counter.closed, 1);
        EXPECT_EQ(system.Newest(WindowKind::TopLevel), 0u);
    }
#else
    EXPECT_DEATH(FrameWindow().Frame(), "IsFrameCreated");
    // The statement runs in a child process, so the abort and the window left open there do not
    // touch this one.
    EXPECT_DEATH(
        {
            FrameWindow f;
            f.CreateFrame("x", nullptr, 10, 10, 0);
        },
        "!mView");
#endif
    Toolkit::Stop();
}
