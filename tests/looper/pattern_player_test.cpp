/*
 * Checks the player's listener list and its lookup of interfaces by name. Notifications go to the
 * listeners in the list, and the same one may be entered more than once. The later tests cover the
 * hard cases: removal on one thread while another is notifying, and removal from inside a
 * notification. Together they demand that a removed listener hears nothing once the removal has
 * returned, without the player blocking itself.
 */
#include "LooperKit.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Zorvanta;

using lkit::BarePlayer;

TEST(PatternPlayerListeners, DuplicatesHearTwiceAndOneRemovalDropsOneEntry)
{
    BarePlayer player;
    lkit::RecordingListener a, b;
    player.AddLooperListener(&a);
    player.AddLooperListener(&b);
    player.AddLooperListener(&a);
    player.loaded();
    EXPECT_EQ(a.seen().size(), 2u);
    EXPECT_EQ(b.seen().size(), 1u);

    // One call takes out one of the two entries for a, so a is still told once, and it takes a
    // second call to drop it completely.
    EXPECT_TRUE(player.RemoveLooperListener(&a));
    a.forget();
    player.loaded();
    EXPECT_EQ(a.seen().size(), 1u);
    lkit::RecordingListener stranger;
    EXPECT_FALSE(player.RemoveLooperListener(&stranger));
    EXPECT_TRUE(player.RemoveLooperListener(&a));
    EXPECT_FALSE(player.RemoveLooperListener(&a));
}

TEST(PatternPlayerListeners, LoopIsStopThenStartAndDisconnectEmptiesTheList)
{
    BarePlayer player;
    lkit::RecordingListener l;
    player.AddLooperListener(&l);
    player.processLoop(0, 7679);
    EXPECT_EQ(l.seen(), (std::vector<std::string>{"stop", "start"}));
    player.Terminate();
    EXPECT_EQ(l.seen().back(), "disconnect");
    EXPECT_FALSE(player.hasListeners());
}

TEST(PatternPlayerFacets, AnswerExactNamesOnly)
{
    BarePlayer player;
    // Base classes can lie at different addresses within one object, so the expected pointer is
    // converted to the base first and to void afterwards.
    EXPECT_EQ(player.get_interface("BasicPatternPlayer"), static_cast<void*>(static_cast<BasicPatternPlayer*>(&player)));
    EXPECT_EQ(player.get_interface("AbstractPatternPlayer"), static_cast<void*>(static_cast<AbstractPatternPlayer*>(&player)));
    EXPECT_EQ(player.get_interface("PatternPlayerNotifier"), static_cast<void*>(static_cast<PatternPlayerNotifier*>(&player)));
    EXPECT_EQ(player.get_interface("basicpatternplayer"), nullptr);
    EXPECT_EQ(player.get_interface("BasicPatternPlayer "), nullptr);
    EXPECT_EQ(player.get_interface(nullptr), nullptr);
}

namespace {

// A listener that marks itself dead when removed; hearing anything afterwards is the fault.
class GuardedListener : public PatternPlayerNotifier::Listener {
public:
    void playingAt(int) override
    {
        // The flags are atomic because this runs on the audio thread while the test thread sets
        // and reads them.
        if (dead.load())
            heardAfterRemoval.store(true);
    }
    std::atomic<bool> dead{false};
    std::atomic<bool> heardAfterRemoval{false};
};

class SelfRemover : public PatternPlayerNotifier::Listener {
public:
    explicit SelfRemover(BarePlayer& p) : player(p) {}
    // Removes itself from within the call, on the notifying thread; a removal that waited for the
    // running notification to end would wait for itself.
    void loaded() override { removed = player.RemoveLooperListener(this); }
    BarePlayer& player;
    bool removed = false;
};

} // namespace

TEST(PatternPlayerListenersThreads, TheAudioThreadNotifiesWhileTheEditorAddsAndRemoves)
{
    BarePlayer player;
    lkit::VectorQueue q;
    std::atomic<bool> stop{false};
    // Notifies in a tight loop, so additions and removals land at different points of a
    // notification.
    std::thread audio([&] {
        while (!stop.load())
            player.process(0, 10, q);
    });
    for (int round = 0; round < 300; ++round) {
        auto listener = std::make_unique<GuardedListener>();
        player.AddLooperListener(listener.get());
        std::this_thread::yield();
        ASSERT_TRUE(player.RemoveLooperListener(listener.get()));
        // Set only after the removal has returned. The listener is freed at the end of the round,
        // so a call arriving later would reach a destroyed object.
        listener->dead.store(true);
        std::this_thread::yield();
        EXPECT_FALSE(listener->heardAfterRemoval.load()) << "round " << round;
    }
    stop.store(true);
    audio.join();
}

TEST(PatternPlayerListeners, AListenerMayRemoveItselfWhileBeingNotified)
{
    BarePlayer player;
    SelfRemover self(player);
    lkit::RecordingListener after;
    player.AddLooperListener(&self);
    player.AddLooperListener(&after);
    player.loaded();
    EXPECT_TRUE(self.removed);
    EXPECT_EQ(after.seen(), (std::vector<std::string>{"loaded"})) << "the walk under way still reaches the rest";
    player.loaded();
    EXPECT_EQ(after.seen().size(), 2u);
}
