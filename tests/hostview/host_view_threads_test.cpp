/*
 * Races one worker's steady stream of repaint requests against the host destroying the window they
 * are meant for, then checks that no request stays pending and no X error is added.
 */
#include "HostFixture.h"

#include <thread>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::WaitFor;

namespace {

struct HostViewThreads : kvtest::HostView {};

} // namespace

TEST_F(HostViewThreads, TheHostDestroyingItsWindowWhileAWorkerAsksForRepaintsCrashesNothing)
{
    std::atomic<bool> stop {false};
    std::atomic<int> asked {0};
    std::thread worker([&] {
        for (int i = 0; !stop; ++i) {
            // The remainders keep each rectangle inside the 400 by 300 child: at most 379 + 20
            // across and 279 + 20 down.
            root->peerInvalidate(Rect((i * 7) % 380, (i * 3) % 280, 20, 20));
            ++asked;
            if (i % 50 == 0)
                std::this_thread::yield();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return asked > 200; }));
    ASSERT_TRUE(DestroyHostWindow());
    // From now on requests are dropped and nothing reaches the dead window.
    const unsigned long errors = X11WindowSystem::DeadWindowErrors();
    const int seen = asked;
    // 500 further requests prove that the worker went on asking after the window was gone.
    ASSERT_TRUE(WaitFor([&] { return asked > seen + 500; }));
    Toolkit::RunSync([] {});
    Toolkit::RunSync([&] { EXPECT_TRUE(view->PendingRegion().IsEmpty()); });
    EXPECT_EQ(X11WindowSystem::DeadWindowErrors(), errors);
    stop = true;
    worker.join();
    pane->Detach();
    EXPECT_EQ(X11WindowSystem::DeadWindowErrors(), errors);
}
