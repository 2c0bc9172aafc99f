/*
 * Checks how pop-ups open over a pane, which input closes them and what they report, by driving a
 * test root with simulated clicks, keys and timer ticks. The fixture stacks a panel on a pane that
 * covers the root, and panes and delegates append to one shared log, which the tests empty and
 * compare as they go. Input that closes a pop-up takes effect at the next tick, so a test has to
 * tick before it looks for the report, while Destroy reports at once. The last test needs no
 * pop-up and covers who deletes the subpanes handed to an owner.
 */
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/Popup.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::Blits;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

constexpr int kEscape = 53;
constexpr int kReturn = 36;

// A pane that logs the presses and keys that reach it.
struct Logger : Pane, MouseHandlerImp {
    std::string name;
    EventLog* log;
    Logger(std::string n, EventLog* l) : name(std::move(n)), log(l)
    {
        AddMouseListener(this);
        mKeyEvent.Add(makeDelegate(this, &Logger::onKey));
    }
    // Runs while the MouseHandlerImp base still exists. That base is destroyed before Pane, so a
    // listener left registered would outlive its handler part.
    ~Logger() override { RemoveMouseListener(this); }
    void mouseDown(MouseEvent&) override { log->push_back(name + " down"); }
    // Returning true marks the key as taken, and that answer comes back through root.KeyDown.
    bool onKey(const KeyEvent& e, Pane*)
    {
        log->push_back(name + " key " + std::to_string(e.key));
        return true;
    }
};

// Target for the mClosed delegates. It holds a pointer to the fixture's log, so "closed" lands in
// order among the clicks and keys.
struct ClosedLog {
    EventLog* log;
    void closed(Pane*) { log->push_back("closed"); }
};

// A panel at (50, 40, 300, 200) of a 400 × 300 root, over a pane that covers the root.
struct Popups : ::testing::Test {
    // Members are destroyed in reverse order: the root goes first and the log last, so a pane that
    // still logs during teardown finds the log alive.
    EventLog log;
    ClosedLog closed {&log};
    Logger below {"below", &log};
    Logger panel {"panel", &log};
    TestRootPane root {Rect(0, 0, 400, 300)};

    void SetUp() override
    {
        below.Create(&root, Rect(0, 0, 400, 300));
        panel.Create(&below, Rect(50, 40, 300, 200));
    }
    // Opens a heap pop-up on the panel, with r in panel coordinates. It returns the concrete type,
    // so a test can call members of the derived class. The pop-up deletes itself when it is
    // destroyed, so the pointer must not be used after the tick that closes it.
    template <class P>
    P* Open(P* popup, const Rect& r = Rect(20, 20, 100, 50))
    {
        popup->SetWillBeDeletedOnDestroy(true);
        popup->mClosed.Add(MemberDelegate(&closed, &ClosedLog::closed).get());
        popup->Create(&panel, r);
        return popup;
    }
    // Hands out the events logged since the last call and leaves the log empty, so an expectation
    // covers just the steps before it.
    EventLog Take() { return std::exchange(log, {}); }
};

} // namespace

TEST_F(Popups, APopupCoversTheRootTakesTheFocusAndGivesItBackWhenItCloses)
{
    panel.SetFocus();
    auto* popup = Open(new PopupPane);
    EXPECT_EQ(popup->Parent(), &root);
    EXPECT_EQ(popup->Frame(), Rect(0, 0, 400, 300));
    EXPECT_EQ(popup->contentFrame(), Rect(70, 60, 100, 50)); // the panel's position added
    EXPECT_EQ(popup->ContentWidth(), 100);
    EXPECT_TRUE(popup->HasFocus());

    // Panes created on the pop-up land in its content, which owns them when asked.
    Pane* owned = new Pane;
    popup->AddSubpane(owned, 7, Rect(5, 5, 10, 10));
    EXPECT_EQ(owned->Parent(), popup->ContentPane());
    // The count and index are those of the content's subpanes; the content pane itself is not
    // counted.
    EXPECT_EQ(popup->SubpaneCount(), 1);
    EXPECT_EQ(popup->SubpaneAt(0), owned);
    EXPECT_EQ(root.FindById(7), owned);

    // Inside the content nothing closes; keys it does not use go to the handling pane.
    root.Click(80, 70);
    // True because the panel's logger takes the key. The click before it leaves no "panel down",
    // although (80, 70) is also inside the panel: the pop-up lies above it.
    EXPECT_TRUE(root.KeyDown(12));
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"panel key 12"}));
    // Index 0 is the pane below, so the pop-up survived the click and the key. The steps that
    // follow need it open, hence ASSERT.
    ASSERT_EQ(root.SubpaneAt(1), popup);

    // Inside the pop-up's frame, which covers the root, but outside its content, which starts at
    // (70, 60).
    root.Click(5, 5);
    EXPECT_EQ(root.SubpaneCount(), 2); // closing waits for the next tick
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"closed"}));
    EXPECT_EQ(root.SubpaneCount(), 1);
    EXPECT_TRUE(panel.HasFocus());
}

// Runs one action per table row on a fresh pop-up and compares whether the log holds exactly
// "closed" after a tick.
TEST_F(Popups, EachKindClosesOnItsOwnClicksAndKeys)
{
    struct Case {
        const char* what;
        bool properties;
        MouseButtons button; // a click outside the content, or None
        int key; // a key, or 0
        bool closes;
    };
    const Case cases[] = {
        {"popup, left click outside", false, MouseButtons::Left, 0, true},
        {"popup, right click outside", false, MouseButtons::Right, 0, false},
        {"popup, Escape", false, MouseButtons::None, kEscape, true},
        {"popup, Return", false, MouseButtons::None, kReturn, false},
        {"properties, right click outside", true, MouseButtons::Right, 0, true},
        {"properties, Return", true, MouseButtons::None, kReturn, true},
        {"properties, Escape", true, MouseButtons::None, kEscape, true},
    };
    for (const Case& c : cases) {
        // Both branches are cast to the common base because the conditional operator needs a
        // single type.
        BasicPopupPane* popup = c.properties ? static_cast<BasicPopupPane*>(Open(new PropertiesPane))
                                             : static_cast<BasicPopupPane*>(Open(new PopupPane));
        if (c.button != MouseButtons::None)
            root.Click(5, 5, c.button);
        else
            root.KeyDown(c.key);
        root.Tick();
        const EventLog got = Take();
        EXPECT_EQ(got == EventLog {"closed"}, c.closes) << c.what;
        // Only a pop-up that stayed open may still be touched here; one that closed has already
        // deleted itself. An unused key must have reached the panel, for example Return as "panel
        // key 36". The second Take drops the "closed" that Destroy logs, so the next row starts
        // with an empty log.
        if (!c.closes) {
            if (c.key) {
                EXPECT_EQ(got, (EventLog {"panel key " + std::to_string(c.key)})) << c.what;
            }
            popup->Destroy();
            Take();
        }
        EXPECT_EQ(root.SubpaneCount(), 1) << c.what;
    }
}

// The first Escape schedules the close. The second Escape and the click arrive before the tick and
// add neither another "closed" nor a key for the panel.
TEST_F(Popups, ClosingTwiceBeforeTheTickClosesOnceAndASecondDestroyDoesNothing)
{
    Open(new PopupPane);
    root.KeyDown(kEscape);
    root.KeyDown(kEscape);
    root.Click(5, 5);
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"closed"}));

    // Lives on the stack, so it must not be set to delete itself. That also lets the test call
    // Destroy on it a second time.
    PopupPane kept; // not deleted on destroy
    kept.mClosed.Add(MemberDelegate(&closed, &ClosedLog::closed).get());
    kept.Create(&panel, Rect(0, 0, 10, 10));
    kept.Destroy();
    kept.Destroy();
    EXPECT_EQ(Take(), (EventLog {"closed"}));
}

TEST_F(Popups, AModalPopupPassesClicksOutsideItsRectangleAndOnlyItsContentClosesIt)
{
    auto* modal = new ModalPopupPane;
    // The content lands at (50 + 100, 40 + 50), so it spans (150, 90) to (250, 150) in the root,
    // and the click at (160, 100) hits it.
    Open(modal, Rect(100, 50, 100, 60));
    // No rectangle given: the whole panel (50, 40, 300, 200) is blocked.
    root.Click(10, 10); // outside the panel: reaches the pane below
    root.Click(60, 50); // in the panel, outside the content: nothing
    root.Click(160, 100); // the content
    root.KeyDown(kEscape); // to the panel
    root.Tick(2);
    EXPECT_EQ(Take(), (EventLog {"below down", "panel key 53"}));
    // Still open after the clicks, Escape and two ticks, so the pointer is valid until the Destroy
    // below.
    EXPECT_TRUE(modal->Contains(modal->contentFrame().Origin()));
    modal->Destroy();
    EXPECT_EQ(Take(), (EventLog {"closed"}));

    // A given rectangle (panel coordinates) is blocked; the rest of the panel is not.
    auto* partial = new ModalPopupPane;
    // Set before Open creates the pane. In the root the rectangle spans (50, 40) to (100, 90) and
    // the content (200, 140) to (240, 180).
    partial->SetModalRect(Rect(0, 0, 50, 50));
    Open(partial, Rect(150, 100, 40, 40));
    root.Click(60, 50); // in the modal rectangle
    root.Click(150, 60); // in the pop-up's frame, outside the rectangle and the content
    root.Click(300, 60); // in the panel, beyond the pop-up
    EXPECT_EQ(Take(), (EventLog {"panel down", "panel down"}));
    partial->Destroy();
    Take();
}

TEST_F(Popups, AnAlertSplitsItsLinesLaysOutItsButtonsAndReportsWhatClosedIt)
{
    // A trailing line break starts one more, empty line: "a\nb\n" gives "a", "b" and "".
    AlertPopupPane lines("Title", "a\nb\n", 0);
    EXPECT_EQ(lines.Lines().size(), 3u);
    EXPECT_EQ(lines.Lines()[2], "");
    EXPECT_EQ(AlertPopupPane("T", "one line", 0).Lines().size(), 1u);

    struct Results {
        EventLog* log;
        void result(int r) { log->push_back("result " + std::to_string(r)); }
    } results {&log};
    // Shows a self-deleting alert on the panel. An empty caption list gives the default button,
    // and a timeout of 0 keeps the alert open.
    auto show = [&](std::vector<String> captions, long timeout = 0) {
        auto* alert = new AlertPopupPane("Save?", "The song has changed.", timeout);
        alert->SetWillBeDeletedOnDestroy(true);
        alert->SetButtons(MemberDelegate(&results, &Results::result).get(), captions);
        alert->ShowAlert(&panel, 200, 100);
        return alert;
    };

    AlertPopupPane* alert = show({"Yes", "No"});
    // Centred in the panel, a third of the free height above: (50 + 50, 40 + 33).
    EXPECT_EQ(alert->contentFrame(), Rect(100, 73, 200, 100));
    std::vector<Rect> buttons;
    for (int i = 0; i < alert->SubpaneCount(); ++i) {
        // The cast picks out the buttons, whatever other subpanes the alert has. Their frames are
        // relative to the content: 6 + 91 + 6 + 91 + 6 fills the width of 200, and 74 + 20 leaves
        // 6 below.
        if (auto* b = dynamic_cast<AlertButton*>(alert->SubpaneAt(i)))
            buttons.push_back(b->Frame());
    }
    EXPECT_EQ(buttons, (std::vector<Rect> {{6, 74, 91, 20}, {103, 74, 91, 20}}));
    // Content position (110, 80) lies in the second button, (103, 74) to (194, 94). Results count
    // buttons from 1, so "No" reports 2; Escape reports -1 and the default button 0.
    root.Click(100 + 110, 73 + 80); // "No"
    EXPECT_EQ(Take(), EventLog {}); // reported at the next tick
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"result 2"}));

    show({"Yes", "No"});
    root.KeyDown(kEscape);
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"result -1"}));

    alert = show({});
    // The default button is centred, 75 + 50 + 75 = 200, and the click below hits its middle at
    // (100, 84).
    ASSERT_EQ(alert->SubpaneAt(alert->SubpaneCount() - 1)->Frame(), Rect(75, 74, 50, 20));
    root.Click(100 + 100, 73 + 84); // "OK"
    root.Tick();
    EXPECT_EQ(Take(), (EventLog {"result 0"}));
}

TEST_F(Popups, AnAlertTimesOutWithMinusOneAndATimeoutOfZeroOrLessNeverCloses)
{
    struct Results {
        EventLog* log;
        void result(int r) { log->push_back("result " + std::to_string(r)); }
    } results {&log};
    for (long timeout : {0L, -1L}) {
        AlertPopupPane alert("Wait", "", timeout);
        alert.SetButtons(MemberDelegate(&results, &Results::result).get(), {});
        alert.ShowAlert(&panel, 100, 80);
        root.Tick(1000);
        EXPECT_TRUE(alert.IsOpen()) << timeout;
        // Destroying an alert nobody answered reports -1 as well, so the result delegate hears
        // about this way of closing too.
        alert.Destroy();
        EXPECT_EQ(Take(), (EventLog {"result -1"}));
    }
    AlertPopupPane timed("Saved", "", 2000);
    timed.SetButtons(MemberDelegate(&results, &Results::result).get(), {});
    timed.ShowAlert(&panel, 100, 80);
    // A tick counts as 10 units of the timeout: 2000 / 10 = 200 ticks, so the alert is open after
    // 199 and gone after one more.
    root.Tick(199);
    EXPECT_TRUE(timed.IsOpen());
    root.Tick(1);
    EXPECT_FALSE(timed.IsOpen());
    EXPECT_EQ(Take(), (EventLog {"result -1"}));
    // The finished alert must leave no timer registered with the root.
    EXPECT_EQ(root.Timers().size(), 0u);
}

TEST_F(Popups, TheShadowKeepsItsCornersAndRepeatsTheMiddleOfItsImage)
{
    kvtest::ImageFolder images;
    // A 64 × 64 image under the name the shadow uses, put in place before anything is painted.
    images.Put("drop-shadow.png", 64, 64);
    auto* popup = Open(new PopupPane, Rect(0, 0, 100, 50));
    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // The content at (50, 40): the shadow covers (34, 24) to (166, 106), 132 × 82.
    std::vector<std::pair<int, int>> rows; // (destination y, height) of the first column
    std::vector<int> sourceRows;
    int right = 0, bottom = 0;
    for (const kvtest::Blit& b : Blits(gc)) {
        right = std::max(right, b.destination.Right());
        bottom = std::max(bottom, b.destination.Bottom());
        // The first column starts at 50 − 16 = 34. Its rows are the top 16 image rows, a middle
        // piece of 32, and a last piece of 82 − 16 − 32 = 34 taken from the image's end, so its
        // source starts at 64 − 34 = 30.
        if (b.destination.x == 34) {
            rows.emplace_back(b.destination.y, b.destination.height);
            sourceRows.push_back(b.source.y);
        }
    }
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>> {{24, 16}, {40, 32}, {72, 34}}));
    EXPECT_EQ(sourceRows, (std::vector<int> {0, 16, 30}));
    EXPECT_EQ(right, 166);
    EXPECT_EQ(bottom, 106);

    popup->SetDropsShadow(false);
    RecordingGraphicsContext none;
    root.PaintInto(none);
    // Without the shadow nothing is blitted at all, so the blits collected above all belonged to
    // it.
    EXPECT_TRUE(Blits(none).empty());
    popup->Destroy();
}

TEST(OwnedSubpanes, APaneThatStillOwnsSubpanesIsAFaultInDebugAndCleanedUpInRelease)
{
    // In a debug build the block runs in a child process that must die with a message matching the
    // pattern. In a release build it runs in this process, and deleting the owner has to clean up
    // the child.
    EXPECT_DEBUG_DEATH(
        {
            auto* owner = new PaneControllingSubpanes<Pane>;
            Pane* child = new Pane;
            owner->AddSubpane(child, -1);
            child->Create(owner, Rect(0, 0, 5, 5));
            delete owner;
        },
        "subpanes.empty");

    // Destroy first, as owners should: the owned panes go with it.
    PaneControllingSubpanes<Pane> owner;
    TestRootPane root(Rect(0, 0, 100, 100));
    owner.Create(&root, Rect(0, 0, 50, 50));
    Pane* child = new Pane;
    // Hands the child over under id 3. Destroying the owner deletes it, so the pointer must not be
    // used afterwards.
    owner.AddSubpane(child, 3);
    child->Create(&owner, Rect(0, 0, 5, 5));
    EXPECT_EQ(root.FindById(3), child);
    owner.Destroy();
    EXPECT_EQ(owner.OwnedCount(), 0);
    EXPECT_EQ(root.FindById(3), nullptr);
}
