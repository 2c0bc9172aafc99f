/*
 * Checks how a status line shows, aligns and clears its text, and how stroke names played on
 * another thread get there. A stroke goes from the engine into the notifier's ring, waits there
 * until the root's next tick, and then reaches the listeners and the viewer on the UI thread. The
 * viewer owns the notifiers added to it, and removing them has to cut the link to the engine and
 * the timers as well. The ring is also tested by itself for overflow and long names.
 */
#include "ui/ColorTable.h"
#include "ui/FakeTextBackend.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/StrokeEngineDouble.h"
#include "ui/TestRootPane.h"
#include "ui/TooltipViewer.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Zorvanta;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::StrokeEngineDouble;
using kvtest::TestRootPane;

namespace {

// A status line of 300 × 20 at the root's bottom.
struct StatusLine : ::testing::Test {
    TooltipViewer viewer;
    TestRootPane root {Rect(0, 0, 300, 100)};
    void SetUp() override { viewer.Create(&root, Rect(0, 80, 300, 20)); }
    // Returns the first string painted. Without one it returns a default DrawCall, whose kind is
    // kLine, and the check after do_clear_tooltip relies on that.
    DrawCall Drawn()
    {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const auto texts = gc.Of(DrawCall::kString);
        return texts.empty() ? DrawCall {} : texts[0];
    }
};

// Logs its own destruction.
struct Dying : TooltipNotifier {
    EventLog* log;
    Dying(const char* name, EventLog* l) : TooltipNotifier(nullptr, String(name)), log(l) {}
    ~Dying() override { log->push_back("deleted " + std::string(Name().c_str())); }
};

std::string Str(const String& s) { return s.c_str(); }

} // namespace

TEST_F(StatusLine, ATimedTextClearsAfterItsTimeUnlessAnotherTextCameFirst)
{
    viewer.SetTextWithTimeout("Saved", 2000);
    // A tick stands for 10 ms, so 2000 ms are 200 ticks: 199 leave the text, and one more clears
    // it and drops its timer.
    root.Tick(199);
    EXPECT_EQ(Str(viewer.Text()), "Saved");
    root.Tick(1);
    EXPECT_EQ(Str(viewer.Text()), "");
    EXPECT_EQ(root.Timers().size(), 0u);

    viewer.SetTextWithTimeout("Saved", 2000);
    root.Tick(100);
    // The new text cancels the pending clearing: 100 + 300 ticks are well past the 200 at which
    // the first text would have gone.
    viewer.SetText("Loaded");
    root.Tick(300);
    EXPECT_EQ(Str(viewer.Text()), "Loaded");

    // A time of zero or less sets nothing, so the earlier text stays.
    viewer.SetTextWithTimeout("ignored", 0);
    viewer.SetTextWithTimeout("ignored", -5);
    EXPECT_EQ(Str(viewer.Text()), "Loaded");
}

TEST_F(StatusLine, WarningsAreRedAndTheFirstCharacterChoosesTheAlignment)
{
    viewer.do_warning("No bank for 96 kHz");
    EXPECT_EQ(Drawn().color, Color::Red);
    // 9 is 1 for horizontal centring plus 8 for the bottom edge. A leading tab leaves just the 8,
    // which puts the text at the left, and a leading return gives 0x21, the two-line flag 0x20
    // with centring. The leading character itself is not drawn.
    EXPECT_EQ(Drawn().flags, 9);
    viewer.SetText("\tAm7");
    EXPECT_EQ(Drawn().color, colorTable.get_color(8));
    EXPECT_EQ(Drawn().text, "Am7");
    EXPECT_EQ(Drawn().flags, 8);
    viewer.SetText("\rTwo lines of help for the control");
    EXPECT_EQ(Drawn().text, "Two lines of help for the control");
    EXPECT_EQ(Drawn().flags, 0x21);
    viewer.do_clear_tooltip();
    EXPECT_EQ(Drawn().kind, DrawCall::kLine); // nothing drawn

    // On the real context a carriage-return text becomes two lines, split at the first
    // space from the middle on.
    kvtest::FakeTextBackend text;
    kvtest::DefaultTextBackend use(text);
    // Without its return the text has 33 characters, so the search starts at index 16 and finds
    // the space at 17, after "help".
    viewer.SetText("\rTwo lines of help for the control");
    root.Paint();
    ASSERT_EQ(text.drawn.size(), 2u);
    EXPECT_EQ(text.drawn[0].text, "Two lines of help");
    EXPECT_EQ(text.drawn[1].text, "for the control");
    EXPECT_LT(text.drawn[0].y, text.drawn[1].y);
}

TEST_F(StatusLine, TheViewerShowsItsNotifiersTextsAndDeletesThemLastFirst)
{
    EventLog log;
    auto* first = new Dying("first", &log);
    auto* second = new Dying("second", &log);
    // From here the viewer owns the notifier. The raw pointers can be used until
    // RemoveAllTooltipNotifiers deletes their objects.
    viewer.AddTooltipNotifier(first);
    viewer.AddTooltipNotifier(second);
    viewer.AddTooltipNotifier(nullptr);
    EXPECT_EQ(viewer.NotifierCount(), 2);
    second->notifyTooltipListeners("Capo: 3");
    EXPECT_EQ(Str(viewer.Text()), "Capo: 3");
    first->notifyWarningListeners("Too many voices");
    EXPECT_TRUE(viewer.IsWarning());
    viewer.RemoveAllTooltipNotifiers();
    EXPECT_EQ(log, (EventLog {"deleted second", "deleted first"}));
}

TEST_F(StatusLine, StrokeNamesReachTheLineAtTheNextTickInOrderAndNoneAfterTheNotifierIsGone)
{
    StrokeEngineDouble engine;
    auto* strokes = new StrokeNotifier(&viewer, &engine);
    viewer.AddTooltipNotifier(strokes);
    EXPECT_EQ(engine.adds, 1);
    EventLog shown;
    struct Shown {
        EventLog* log;
        void on(String s) { log->push_back(s.c_str()); }
    } shownLog {&shown};
    strokes->AddTooltipListener(MemberDelegate(&shownLog, &Shown::on).get());

    // The names wait for the tick instead of reaching the listener at once. The tab put before
    // each makes the line draw it at the left.
    engine.Stroke("Am");
    engine.Stroke("C/G");
    EXPECT_TRUE(shown.empty());
    root.Tick();
    EXPECT_EQ(shown, (EventLog {"\tAm", "\tC/G"}));
    EXPECT_EQ(Str(viewer.Text()), "\tC/G");
    EXPECT_EQ(Str(strokes->generateTooltip()), "\tC/G");
    root.MoveTo(100, 90); // hovering shows and clears nothing
    root.MoveTo(100, 10);
    EXPECT_EQ(Str(viewer.Text()), "\tC/G");

    // This stroke is still waiting when its notifier goes. It must not surface later, and no
    // engine listener or timer may stay behind to call into the deleted object.
    engine.Stroke("Dm");
    viewer.RemoveAllTooltipNotifiers();
    EXPECT_EQ(engine.removes, 1);
    EXPECT_EQ(engine.Listeners(), 0u);
    root.Tick(5);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST(StrokeNameRings, AFullRingDropsAndLongNamesAreCutAtACharacterBoundary)
{
    Ref<StrokeNameRing> ring(new StrokeNameRing);
    // With three names too many the ring keeps the oldest and drops the newcomers, so Take gives
    // back 0 up to kSlots − 1.
    for (std::size_t i = 0; i < StrokeNameRing::kSlots + 3; ++i)
        ring->Post(std::to_string(i).c_str());
    EXPECT_EQ(ring->Dropped(), 3u);
    String name;
    for (std::size_t i = 0; i < StrokeNameRing::kSlots; ++i) {
        ASSERT_TRUE(ring->Take(name));
        EXPECT_EQ(Str(name), std::to_string(i));
    }
    EXPECT_FALSE(ring->Take(name));

    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "\xC3\xA9"; // é, two bytes each
    ring->Post(accents.c_str());
    ring->Post(std::string(100, 'x').c_str());
    // Null still takes a slot and comes out as an empty name.
    ring->Post(nullptr);
    ASSERT_TRUE(ring->Take(name));
    EXPECT_EQ(std::strlen(name), 62u); // 31 whole characters within 63 bytes
    ASSERT_TRUE(ring->Take(name));
    EXPECT_EQ(std::strlen(name), StrokeNameRing::kBytes - 1);
    ASSERT_TRUE(ring->Take(name));
    EXPECT_EQ(Str(name), "");
}

// An "audio" thread plays strokes while the UI thread ticks; every name shows, in order.
// The notifier is then destroyed while the thread keeps playing into its ring.
TEST(StrokeNamesThreads, NamesFromAnAudioThreadShowInOrderAndStopWithTheNotifier)
{
    TooltipViewer viewer;
    TestRootPane root(Rect(0, 0, 300, 100));
    viewer.Create(&root, Rect(0, 80, 300, 20));
    StrokeEngineDouble engine;
    auto* strokes = new StrokeNotifier(&viewer, &engine);
    viewer.AddTooltipNotifier(strokes);
    std::vector<std::string> shown;
    struct Shown {
        std::vector<std::string>* out;
        void on(String s) { out->push_back(s.c_str()); }
    } shownLog {&shown};
    strokes->AddTooltipListener(MemberDelegate(&shownLog, &Shown::on).get());

    constexpr int kNames = 500;
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "s" + std::to_string(i);
            // The test waits for room; the engine itself would drop the name.
            while (strokes && !strokes->Ring().Post(name.c_str()))
                std::this_thread::yield();
        }
        while (!stop.load())
            engine.Stroke("late");
    });
    // The listener runs inside Tick, on this thread, so shown needs no lock.
    while (shown.size() < static_cast<std::size_t>(kNames))
        root.Tick();
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(shown[static_cast<std::size_t>(i)], "\ts" + std::to_string(i));
    viewer.RemoveAllTooltipNotifiers(); // while "late" strokes keep coming
    // Some late strokes may have shown before the removal, so the size is read here and not
    // assumed to be 500.
    const std::size_t count = shown.size();
    root.Tick(10);
    // The thread plays on until this is set, so a join before it would never return.
    stop = true;
    audio.join();
    EXPECT_EQ(shown.size(), count);
}
