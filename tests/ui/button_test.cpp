/*
 * Drives push buttons, toggles, image buttons and their listeners through a TestRootPane, which
 * turns presses, drags and releases at root coordinates into events for the widgets created on it.
 * Listeners append words to an EventLog, so one comparison checks both which callbacks ran and in
 * what order. Looks are checked by painting the root into a RecordingGraphicsContext and reading
 * back the recorded strings and image copies. Widgets are declared before the root they are
 * created on, so the root is destroyed first. Expected rectangles are in root coordinates and
 * follow from the sizes given to Create and to the test images.
 */
#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/TestRootPane.h"
#include "ui/WidgetProbes.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::Blit;
using kvtest::Blits;
using kvtest::DrawCall;
using kvtest::EventLog;
using kvtest::RecordingGraphicsContext;
using kvtest::TestRootPane;

namespace {

// A command listener that writes what it saw at the moment of the call. With a button set, the
// entry carries that button's selection, which is how a test can tell whether the state changed
// before or after the command.
struct CommandLog : Object_<Delegate1<Pane*>> {
    EventLog* log;
    // Null logs the plain word "command"; set it before the click whose state matters.
    const ToggleButton* button = nullptr;
    explicit CommandLog(EventLog* l) : log(l) {}
    // Equality is identity, so two listeners writing to the same log still count as different
    // ones.
    bool equals_to(const AbstractDelegate& other) const override { return this == &other; }
    void operator()(Pane*) override
    {
        log->push_back(button ? (button->isSelected() ? "command selected" : "command unselected") : "command");
    }
};

// Clicks are logged with their mouse button and modifiers.
struct ClickLog {
    // Not owned; the log has to outlive the buttons that can still call this listener.
    EventLog* log;
    void onClick(ButtonListenerArgs a)
    {
        log->push_back("click " + std::to_string(a.mouseButton) + " " + std::to_string(a.modifiers));
    }
};

// Captions in drawing order, so a shadow painted under a text comes before it.
std::vector<DrawCall> Captions(const RecordingGraphicsContext& gc) { return gc.Of(DrawCall::kString); }

} // namespace

TEST(ButtonClicks, APressReleasedOutsideDoesNotClickButTheNotifyListenerHearsBothEnds)
{
    EventLog log;
    ClickLog clicks {&log};
    Ref<kvtest::LoggingNotifyListener> notify(new kvtest::LoggingNotifyListener("notify", &log));
    Button button;
    TestRootPane root(Rect(0, 0, 200, 100));
    button.Create(&root, Rect(10, 10, 50, 20));
    button.mClicked.Add(MemberDelegate(&clicks, &ClickLog::onClick).get());
    button.AddNotifyListener(notify);

    // The button covers x 10 to 60 and y 10 to 30, so (20, 20) is inside it and (100, 60) is
    // outside on both axes.
    root.Press(20, 20);
    EXPECT_TRUE(button.is_pushed());
    EXPECT_TRUE(button.IsHilited());
    root.DragTo(100, 60); // out: the capture tells the button it left
    EXPECT_FALSE(button.is_moused());
    root.Release(100, 60);
    // No click is logged, yet the end still arrives: a listener that opened something at the
    // beginning can rely on closing it.
    EXPECT_EQ(log, (EventLog {"notify begin", "notify end"}));

    // Again after a gesture that ended outside.
    log.clear();
    root.Press(20, 20);
    root.DragTo(100, 60);
    root.Release(100, 60);
    EXPECT_EQ(log, (EventLog {"notify begin", "notify end"}));

    log.clear();
    root.Click(20, 20, MouseButtons::Left, kModShift);
    // The click falls between the two notifications. Its numbers are mouse button 1 and modifiers
    // 1, the latter from the shift key.
    EXPECT_EQ(log, (EventLog {"notify begin", "click 1 1", "notify end"}));

    log.clear();
    root.Click(20, 20, MouseButtons::Right);
    // A right click does not even reach the notify listener, so the log stays empty rather than
    // holding a begin and end pair.
    EXPECT_EQ(log, EventLog {});
    EXPECT_FALSE(button.is_pushed());
}

TEST(ButtonClicks, TheCommandFollowsALeftClickAndLeavesWithItsLastListener)
{
    EventLog log;
    Ref<CommandLog> first(new CommandLog(&log)), second(new CommandLog(&log));
    Button button;
    TestRootPane root(Rect(0, 0, 200, 100));
    button.Create(&root, Rect(10, 10, 50, 20));
    // A null listener is accepted and ignored: mClicked stays unconnected, as the next check
    // shows.
    button.AddCommandListener(nullptr);
    EXPECT_TRUE(button.mClicked.null());
    button.AddCommandListener(first);
    button.AddCommandListener(second);
    root.Click(20, 20);
    // Both listeners run, in one click, through the button's own connection to mClicked.
    EXPECT_EQ(log, (EventLog {"command", "command"}));
    // Only mouse button 1 commands.
    button.OnClickDoCommand({&button, 2, 0});
    EXPECT_EQ(log.size(), 2u);

    // The connection to mClicked must survive this removal because the second listener still
    // depends on it; only the last removal drops it.
    button.RemoveCommandListener(first);
    EXPECT_FALSE(button.mClicked.null());
    button.RemoveCommandListener(second);
    EXPECT_TRUE(button.mClicked.null());
    root.Click(20, 20);
    // The count is still 2 from the first click, so the click after the removals called neither
    // listener.
    EXPECT_EQ(log.size(), 2u);
}

TEST(ToggleButtons, AutoToggleChangesTheStateBeforeTheCommandAndSelectableButtonsTellEachChangeOnce)
{
    EventLog log;
    Ref<CommandLog> command(new CommandLog(&log));
    ToggleButton toggle;
    SelectableButton selectable;
    TestRootPane root(Rect(0, 0, 200, 100));
    toggle.Create(&root, Rect(0, 0, 40, 20));
    selectable.Create(&root, Rect(50, 0, 40, 20));
    // From here each command entry records whether the toggle was selected when the command ran.
    command->button = &toggle;
    toggle.AddCommandListener(command);

    root.Click(10, 10);
    // Without auto toggle a click still commands, but leaves the selection alone.
    EXPECT_EQ(log, (EventLog {"command unselected"}));
    toggle.setAutoToggle(true);
    root.Click(10, 10);
    root.Click(10, 10);
    // The first automatic click logs "selected" and the second "unselected". Were the state
    // changed after the command, the two words would come the other way round.
    EXPECT_EQ(log, (EventLog {"command unselected", "command selected", "command unselected"}));

    // While pressed over it, a toggle shows the state a release would give.
    root.Press(10, 10);
    // The toggle is unselected here and a release would select it, so it is already shown hilited.
    EXPECT_TRUE(toggle.IsHilited());
    root.Release(10, 10);

    int changes = 0;
    struct Counter {
        int* n;
        void on(SelectableButton*) { ++*n; }
    } counter {&changes};
    selectable.mSelectionChanged.Add(MemberDelegate(&counter, &Counter::on).get());
    // The button starts unselected, so this sets the value it already has and must not notify.
    selectable.setSelected(false);
    EXPECT_EQ(changes, 0);
    selectable.setSelected(true);
    selectable.setSelected(true);
    // Two calls with true count once, since the second changes nothing.
    EXPECT_EQ(changes, 1);
    selectable.toggle();
    // toggle() goes from true to false and notifies like setSelected, bringing the count from 1 to
    // 2.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(selectable.isSelected());
}

TEST(ButtonLooks, FlagsStartAsAPushButtonCentredAndBoldCanBeSwitchedOff)
{
    Button b;
    EXPECT_EQ(b.buttonFlags(), 0x1600u);
    EXPECT_EQ(b.textAlignment(), 5u);
    struct Case {
        unsigned h, v, stored;
    };
    // The horizontal value is stored as given, while a vertical 1 is stored as 4. So {1, 1} and
    // {1, 4} both give 1 + 4 = 5, and {2, 8} gives 2 + 8 = 10.
    for (const Case c : {Case {1, 1, 5}, Case {2, 8, 10}, Case {0, 0, 0}, Case {1, 4, 5}}) {
        b.setTextAlignment(c.h, c.v);
        EXPECT_EQ(b.textAlignment(), c.stored) << c.h << "," << c.v;
    }
    b.setTextBold(true);
    b.setHiliteTextBold(true);
    EXPECT_TRUE(b.buttonFlags() & Button::kBold);
    EXPECT_TRUE(b.buttonFlags() & Button::kBoldWhileHilited);
    b.setTextBold(false);
    b.setHiliteTextBold(false);
    // The two bits are tested together, so one left set is enough to fail.
    EXPECT_FALSE(b.buttonFlags() & (Button::kBold | Button::kBoldWhileHilited));
}

TEST(NotifyListeners, RemovingOneOfThreeLeavesTheOthersEachCalledOnce)
{
    // Removing the first, the middle and the last listener are separate cases, because each leaves
    // a different remainder to be joined up again.
    for (int removed = 0; removed < 3; ++removed) {
        EventLog log;
        Ref<kvtest::LoggingNotifyListener> l[3] = {new kvtest::LoggingNotifyListener("a", &log),
            new kvtest::LoggingNotifyListener("b", &log), new kvtest::LoggingNotifyListener("c", &log)};
        Button button;
        for (auto& listener : l)
            button.AddNotifyListener(listener);
        button.RemoveNotifyListener(l[removed]);
        // The button exposes a single listener pointer even with several added; calling it must
        // pass the notification on to those that remain.
        button.notifyListener()->BeginNotify(&button);
        EventLog expected;
        for (int i = 0; i < 3; ++i) {
            // The survivors are expected in the order they were added: with removed = 1 the log is
            // "a begin", "c begin".
            if (i != removed)
                expected.push_back(std::string(1, char('a' + i)) + " begin");
        }
        EXPECT_EQ(log, expected) << "removed " << removed;
        // Removing the rest leaves nothing; removing a stranger changes nothing.
        Ref<kvtest::LoggingNotifyListener> stranger(new kvtest::LoggingNotifyListener("x", &log));
        // The pointer itself is compared, so removing a stranger may not even rebuild the combined
        // listener.
        NotifyListener* before = button.notifyListener();
        button.RemoveNotifyListener(stranger);
        EXPECT_EQ(button.notifyListener(), before);
        // This includes the listener removed above, so a second removal of the same one has to be
        // harmless too.
        for (int i = 0; i < 3; ++i)
            button.RemoveNotifyListener(l[i]);
        EXPECT_EQ(button.notifyListener(), nullptr);
    }
}

TEST(ImageStretch, PiecesKeepTheEndsAndEndExactlyAtThePaneEdge)
{
    using S = std::vector<ImageSlice>;
    // Columns of a face 24 wide, edges of 8.
    EXPECT_EQ(StretchSlices(40, 24, 8, 8), (S {{0, 8, 0}, {8, 8, 8}, {8, 8, 16}, {8, 16, 24}}));
    // A pane narrower than the image takes half from each end: columns 0 to 9, then 14 to 23,
    // dropping the 4 in the middle.
    EXPECT_EQ(StretchSlices(20, 24, 8, 8), (S {{0, 10, 0}, {14, 10, 10}}));
    // An exact fit needs no stretching and is copied in one piece.
    EXPECT_EQ(StretchSlices(24, 24, 8, 8), (S {{0, 24, 0}}));
    // The last piece is measured back from the image's end: 30 - 16 = 14 columns remain, so it
    // starts at source 24 - 14 = 10.
    EXPECT_EQ(StretchSlices(30, 24, 8, 8), (S {{0, 8, 0}, {8, 8, 8}, {10, 14, 16}}));
    // Rows of a face 12 high: a quarter (3) at the top, the middle 6 repeated while the
    // row is above 20 − 3 − 6, then the image's last rows down to the bottom.
    EXPECT_EQ(StretchSlices(20, 12, 3, 6), (S {{0, 3, 0}, {3, 6, 3}, {3, 6, 9}, {7, 5, 15}}));
    // A face too narrow for two edges still covers the pane without looping for ever.
    for (int w = 1; w <= 40; ++w) {
        // Two edges of 8 do not fit into 10 columns, so the repeated middle is 10 - 16 = -6. A
        // loop advancing by that would never reach the end.
        const S s = StretchSlices(w, 10, 8, 10 - 16);
        // An assertion, because back() on an empty vector is undefined.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back().destination + s.back().length, w) << w;
        // Pieces must also stay within the 10 columns of the image, not just fill the pane.
        for (const ImageSlice& piece : s)
            EXPECT_TRUE(piece.source >= 0 && piece.source + piece.length <= 10) << w;
    }
}

TEST(SelectableButtons, TheFaceIsStretchedFromItsImageAndTheIconFrameFollowsTheState)
{
    kvtest::ImageFolder images;
    Ref<Bitmap> normal = images.Put("n.png", 24, 16);
    Ref<Bitmap> selected = images.Put("s.png", 24, 16);
    Ref<Bitmap> icon = images.Put("icon.png", 10, 62); // frames of 10 rows; 2 rows never shown
    SelectableButton wide, narrow, iconic;
    TestRootPane root(Rect(0, 0, 200, 100));
    // The first two buttons are as high as the image, 16 rows, so only their columns are sliced.
    // The third is 20 high and is sliced both ways.
    wide.Create(&root, Rect(0, 0, 40, 16));
    narrow.Create(&root, Rect(50, 0, 20, 16));
    iconic.Create(&root, Rect(100, 0, 30, 20));
    wide.setImages(normal, selected);
    narrow.setImages(normal, nullptr);
    iconic.setImages(normal, nullptr);
    iconic.setIcon(icon);
    iconic.setText("hidden by the icon");

    RecordingGraphicsContext gc;
    root.PaintInto(gc);
    // The narrow face takes 2 pieces, the wide one 4, and the 30 by 20 face 3 columns times 3
    // rows. None is selected, so they all use the normal image.
    EXPECT_EQ(Blits(gc, normal).size(), 2u + 4u + 3u * 3u);
    std::vector<Blit> wideBlits, narrowBlits;
    for (const Blit& b : Blits(gc, normal)) {
        // The buttons start at x 0, 50 and 100, so the destination tells whose piece it is; the
        // third button's pieces are left out.
        if (b.destination.x < 50)
            wideBlits.push_back(b);
        else if (b.destination.x < 100)
            narrowBlits.push_back(b);
    }
    EXPECT_EQ(wideBlits, (std::vector<Blit> {{{0, 0, 8, 16}, {0, 0, 8, 16}}, {{8, 0, 8, 16}, {8, 0, 8, 16}},
                             {{8, 0, 8, 16}, {16, 0, 8, 16}}, {{8, 0, 16, 16}, {24, 0, 16, 16}}}));
    EXPECT_EQ(narrowBlits, (std::vector<Blit> {{{0, 0, 10, 16}, {50, 0, 10, 16}}, {{14, 0, 10, 16}, {60, 0, 10, 16}}}));
    // The one button with a text also has an icon, and the icon takes the caption's place.
    EXPECT_TRUE(gc.Of(DrawCall::kString).empty());

    // Icon frames: 0 normal, 1 selected, 2 disabled, 3 to 5 the same while pressed over.
    auto iconFrame = [&] {
        RecordingGraphicsContext g;
        root.PaintInto(g);
        const auto b = Blits(g, icon);
        EXPECT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].destination, Rect(110, 5, 10, 10)); // centred: ((30-10+1)/2, (20-10+1)/2)
        return b.empty() ? -1 : b[0].source.y / 10;
    };
    EXPECT_EQ(iconFrame(), 0);
    iconic.setSelected(true);
    EXPECT_EQ(iconFrame(), 1);
    root.Press(110, 10);
    // Pressed over adds 3 to the frame of the state: selected is 1, so 4. Unselected is 0 and
    // gives 3 below.
    EXPECT_EQ(iconFrame(), 4);
    root.Release(110, 10);
    iconic.setSelected(false);
    root.Press(110, 10);
    EXPECT_EQ(iconFrame(), 3);
    root.Release(110, 10);
    iconic.SetEnabled(false);
    // Disabled has a frame of its own, 2, shown here for an unselected button.
    EXPECT_EQ(iconFrame(), 2);
}

TEST(SelectableButtons, SizeToContentTakesTheLargerImageAroundTheCentre)
{
    kvtest::ImageFolder images;
    Ref<Bitmap> normal = images.Put("n.png", 30, 10);
    Ref<Bitmap> selected = images.Put("s.png", 20, 16);
    SelectableButton b;
    // Without images there is no content to measure.
    EXPECT_FALSE(b.canMeasure());
    b.setImages(normal, selected);
    EXPECT_TRUE(b.canMeasure());
    b.onMeasure(0, 0);
    // Each axis takes its own maximum: the width 30 comes from the normal image and the height 16
    // from the selected one, a size neither image has.
    EXPECT_EQ(b.MeasuredWidth(), 30);
    EXPECT_EQ(b.MeasuredHeight(), 16);
    b.setBoundsNoInvalidate(Rect(100, 100, 40, 21));
    b.SizeToContent();
    // The centre is kept: x is 100 + (40 - 30) / 2 = 105 and y is 100 + (21 - 16) / 2 = 102, the
    // odd half row being dropped.
    EXPECT_EQ(b.Frame(), Rect(105, 102, 30, 16));
}

TEST(ButtonCaptions, ColoursFollowTheStateAndAnEmbossedShadowIsDrawnFirst)
{
    Button b;
    TestRootPane root(Rect(0, 0, 200, 100));
    b.Create(&root, Rect(10, 10, 60, 20));
    b.setText("Go");
    // Repaints on each call, so it reflects the state at that moment. A missing caption gives an
    // empty DrawCall, which fails the comparison instead of reading past the end.
    auto caption = [&](std::size_t index = 0) {
        RecordingGraphicsContext gc;
        root.PaintInto(gc);
        const auto calls = Captions(gc);
        return index < calls.size() ? calls[index] : DrawCall {};
    };
    // The push-button style insets the caption by 2, one more down while pressed.
    EXPECT_EQ(caption().rect, Rect(12, 12, 56, 16));
    EXPECT_EQ(caption().flags, 5);
    // With no colours set, the caption uses palette entry 1 normally, 10 while pressed and 2 when
    // disabled.
    EXPECT_EQ(caption().color, colorTable.get_color(1));
    root.Press(20, 20);
    EXPECT_EQ(caption().color, colorTable.get_color(10));
    EXPECT_EQ(caption().rect, Rect(12, 13, 56, 16));
    root.Release(20, 20);
    b.SetEnabled(false);
    EXPECT_EQ(caption().color, colorTable.get_color(2));

    // A colour set on the button replaces the palette entry for that state only.
    b.setGrayedTextColor(Color::Blue);
    EXPECT_EQ(caption().color, Color::Blue);
    b.SetEnabled(true);
    b.setTextColor(Color::Green);
    b.setHiliteTextColor(Color::Red);
    EXPECT_EQ(caption().color, Color::Green);
    root.Press(20, 20);
    EXPECT_EQ(caption().color, Color::Red);
    root.Release(20, 20);

    b.setEmbossedTextColor(Color::White);
    // Without the push-button style the inset goes too, so the caption gets the full 60 by 20
    // frame.
    b.setPushButton(false);
    EXPECT_EQ(caption(0).color, Color::White);
    // The shadow is the same rectangle moved one right and one down. It is painted first, so from
    // here index 0 is the shadow and index 1 the text.
    EXPECT_EQ(caption(0).rect, Rect(11, 11, 60, 20));
    EXPECT_EQ(caption(1).color, Color::Green);
    EXPECT_EQ(caption(1).rect, Rect(10, 10, 60, 20));

    // Bold while hilited only; an explicit size replaces the context's.
    b.setHiliteTextBold(true);
    EXPECT_EQ(caption(1).fontStyle, Font::kRegular);
    root.Press(20, 20);
    EXPECT_EQ(caption(1).fontStyle, Font::kBold);
    root.Release(20, 20);
    b.setFontSize(20, Font::kPixels);
    EXPECT_DOUBLE_EQ(caption(1).fontSize, 20.0);
}

TEST(ImageButtons, LampsAndBitmapFramesFollowTheState)
{
    kvtest::ImageFolder images;
    // Two lamps of 14 columns side by side, off on the left and on on the right.
    Ref<Bitmap> lamp = images.Put("lightBall.png", 28, 14);
    // From the top the frames are selected, selected while pressed, unselected and unselected
    // while pressed, so an untouched toggle shows row 40.
    Ref<Bitmap> strip = images.Put("strip.png", 30, 80); // four frames of 20 rows
    Ref<Bitmap> on = images.Put("smallLightOn.png", 10, 10);
    Ref<Bitmap> off = images.Put("smallLightOff.png", 10, 10);
    // Its size differs from the other two lights, which lets the checks below recognise it by its
    // source rectangle and tell whose width and height were used.
    images.Put("smallLightGrayed.png", 8, 12);
    // The second argument is the text alignment: 0 left, 2 right.
    OnOffButton left("Reverb", 0), right("Chorus", 2);
    BitmapToggleButton toggle("strip.png");
    Light light;
    TestRootPane root(Rect(0, 0, 300, 100));
    left.Create(&root, Rect(0, 0, 100, 14));
    right.Create(&root, Rect(0, 20, 100, 14));
    toggle.Create(&root, Rect(120, 0, 30, 20));
    light.Create(&root, Rect(200, 0, 20, 16));

    auto paint = [&] {
        auto gc = std::make_unique<RecordingGraphicsContext>();
        root.PaintInto(*gc);
        return gc;
    };
    {
        auto gc = paint();
        // Off frame; the lamp left of a left-aligned text, right of a right-aligned one.
        EXPECT_EQ(Blits(*gc, lamp), (std::vector<Blit> {{{0, 0, 14, 14}, {0, 0, 14, 14}}, {{0, 0, 14, 14}, {86, 20, 14, 14}}}));
        const auto texts = gc->Of(DrawCall::kString);
        ASSERT_EQ(texts.size(), 2u);
        // The text starts after the 14 columns of the lamp and a gap of 2.
        EXPECT_EQ(texts[0].rect, Rect(16, 0, 100, 14));
        // On the right the lamp starts at 100 - 14 = 86, and the text ends 2 before it, at 84.
        EXPECT_EQ(texts[1].rect, Rect(0, 20, 84, 14));
        EXPECT_EQ(texts[1].flags, 2);
        EXPECT_EQ(Blits(*gc, strip), (std::vector<Blit> {{{0, 40, 30, 20}, {120, 0, 30, 20}}}));
        // A light centred in its square of 16: ((16 − 10 + 1) / 2, same).
        EXPECT_EQ(Blits(*gc, off), (std::vector<Blit> {{{0, 0, 10, 10}, {203, 3, 10, 10}}}));
    }
    left.setSelected(true);
    toggle.setSelected(true);
    light.setSelected(true);
    {
        auto gc = paint();
        EXPECT_EQ(Blits(*gc, lamp)[0].source, Rect(14, 0, 14, 14));
        EXPECT_EQ(Blits(*gc, strip)[0].source, Rect(0, 0, 30, 20));
        EXPECT_EQ(Blits(*gc, on).size(), 1u);
    }
    root.Press(130, 10);
    EXPECT_EQ(Blits(*paint(), strip)[0].source, Rect(0, 20, 30, 20));
    root.Release(130, 10);
    // Set explicitly, so the next press does not depend on what the release did to the state.
    toggle.setSelected(false);
    root.Press(130, 10);
    EXPECT_EQ(Blits(*paint(), strip)[0].source, Rect(0, 60, 30, 20));
    root.Release(130, 10);

    // A disabled light shows its greyed image while selected, its off image otherwise.
    light.SetEnabled(false);
    // Collects the copies of any bitmap, since no reference to the greyed image was kept.
    auto greyed = Blits(*paint());
    EXPECT_TRUE(std::any_of(greyed.begin(), greyed.end(), [](const Blit& b) { return b.source == Rect(0, 0, 8, 12); }));
    light.setSelected(false);
    EXPECT_EQ(Blits(*paint(), off).size(), 1u);

    // SizeToContent takes the largest image (10 × 12), keeping the bottom-right corner.
    light.SizeToContent(2 | 8);
    // The old corner is (220, 16), so the frame starts at 220 - 10 = 210 and 16 - 12 = 4. The
    // width comes from the on and off images, the height from the greyed one.
    EXPECT_EQ(light.Frame(), Rect(210, 4, 10, 12));
}
