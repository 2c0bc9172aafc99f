/*
 * Plays mouse and key input on a test root pane and checks what the sliders tell a recording
 * parameter site, what a range listener hears and what gets painted. Input passes from the root to
 * a slider, which turns it into a value within its range and reports it to the site and the
 * listener. The fixture joins both logs and empties them on reading, so a check covers what
 * happened since the one before. Expected values follow from the track length, which is the pane's
 * length less the thumb's.
 */
#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/ImageFolder.h"
#include "ui/RecordingControlSite.h"
#include "ui/RecordingGraphicsContext.h"
#include "ui/Slider.h"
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

// The expected logs spell this number out, as in "set 7 10", so both have to change together.
constexpr int kPar = 7;

// Thumbs of 20 × 18 (and 18 × 20 upright), a site parameter 0..80 with default 40.
struct Sliders : ::testing::Test {
    kvtest::ImageFolder images;
    kvtest::RecordingControlSite site;
    EventLog log;
    Ref<kvtest::LoggingRangeListener> listener {new kvtest::LoggingRangeListener("l", &log)};

    void SetUp() override
    {
        images.Put("sliderThumbH.png", 20, 18);
        images.Put("sliderThumbV.png", 18, 20);
        images.Put("sliderSlotV.png", 6, 30);
        images.Put("two.png", 20, 18);
        // A 20-pixel thumb in a 100-pixel pane leaves 80 pixels of track, so with this range one
        // pixel of dragging is one unit.
        site.Define(kPar, 0, 80, 40, 0);
    }
    // Returns the site's entries followed by the listener's. The two are not interleaved, so a
    // comparison proves the order within each group but not which side was told first.
    std::vector<std::string> Take()
    {
        std::vector<std::string> all = site.Take();
        all.insert(all.end(), log.begin(), log.end());
        log.clear();
        return all;
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(Sliders, DraggingMovesTheValueByTheDistanceOverTheTrackBracketedForTheSiteAndTheListener)
{
    HSlider h;
    VSlider v;
    TestRootPane root(Rect(0, 0, 300, 200));
    h.Create(&root, Rect(0, 0, 100, 20));
    v.Create(&root, Rect(200, 0, 20, 100));
    h.Init(&site, kPar);
    v.Init(&site, kPar);
    h.AddListener(listener);
    EXPECT_EQ(h.Minimum(), 0);
    EXPECT_EQ(h.Maximum(), 80);
    EXPECT_EQ(h.DefaultValue(), 40);

    root.Press(5, 10);
    EXPECT_TRUE(h.HasFocus());
    root.DragTo(15, 10);
    EXPECT_EQ(h.GetValue(), 10);
    // The pointer is far outside the pane, yet the slider still follows it and stops at its
    // maximum.
    root.DragTo(500, 10);
    EXPECT_EQ(h.GetValue(), 80);
    root.Release(500, 10);
    EXPECT_EQ(Take(), (Log {"begin 7", "set 7 10", "set 7 80", "end 7", "l begin", "l notify 10", "l notify 80", "l end"}));
    EXPECT_FALSE(h.IsSliding());

    // Upwards raises a vertical slider; the track is 100 − 20.
    v.SetValue(40);
    // The SetValue above is not logged, so the list checked below starts with this press. It has
    // no listener lines because the listener was added to h alone.
    root.Press(210, 50);
    root.DragTo(210, 40);
    EXPECT_EQ(v.GetValue(), 50);
    root.DragTo(210, 300);
    EXPECT_EQ(v.GetValue(), 0);
    root.Release(210, 300);
    EXPECT_EQ(Take(), (Log {"begin 7", "set 7 50", "set 7 0", "end 7"}));
}

TEST_F(Sliders, ArrowKeysStepByOneWithoutBracketsAndStillTellTheSiteAtTheBounds)
{
    HSlider h;
    VSlider v;
    TestRootPane root(Rect(0, 0, 300, 200));
    h.Create(&root, Rect(0, 0, 100, 20));
    v.Create(&root, Rect(200, 0, 20, 100));
    h.Init(&site, kPar);
    v.Init(&site, kPar);
    h.AddListener(listener);
    h.SetFocus();
    // 124 adds one, 123 takes one away and a repeat counts like a fresh press, so the value goes
    // 0, 1, 2, 1.
    EXPECT_TRUE(root.KeyDown(124));
    EXPECT_TRUE(root.Key(kKeyRepeat, 124));
    EXPECT_TRUE(root.KeyDown(123));
    EXPECT_EQ(h.GetValue(), 1);
    EXPECT_FALSE(root.KeyDown(125)); // not a horizontal slider's key
    h.SetValue(80);
    // The value cannot rise further, but the key press is still reported, unlike the SetValue
    // before it.
    root.KeyDown(124);
    EXPECT_EQ(h.GetValue(), 80);
    EXPECT_EQ(Take(), (Log {"set 7 1", "set 7 2", "set 7 1", "set 7 80", "l notify 1", "l notify 2", "l notify 1",
                          "l notify 80"}));

    v.SetFocus();
    root.KeyDown(126);
    root.KeyDown(126);
    root.KeyDown(125);
    EXPECT_EQ(v.GetValue(), 1);
    v.SetValue(0);
    root.KeyDown(125);
    EXPECT_EQ(Take(), (Log {"set 7 1", "set 7 2", "set 7 1", "set 7 0"}));
}

TEST_F(Sliders, ACommandClickResetsToTheDefaultThroughTheSiteAndTheListenerHearsAWholeChange)
{
    HSlider h, free;
    TestRootPane root(Rect(0, 0, 300, 200));
    h.Create(&root, Rect(0, 0, 100, 20));
    free.Create(&root, Rect(0, 50, 100, 20));
    h.Init(&site, kPar);
    h.AddListener(listener);
    // The default goes to the site and the slider's own value stays untouched, so the listener is
    // notified with the old 0.
    root.Click(50, 10, MouseButtons::Left, kModCommand);
    EXPECT_EQ(Take(), (Log {"begin 7", "set 7 40", "end 7", "l begin", "l notify 0", "l end"}));
    // The slider follows the site only when told.
    EXPECT_EQ(h.GetValue(), 0);
    h.UpdateState();
    EXPECT_EQ(h.GetValue(), 40);

    // Drags after a command press have no slide to move, and the release none to end.
    root.Press(50, 10, MouseButtons::Left, kModCommand);
    root.DragTo(90, 10);
    root.Release(90, 10);
    EXPECT_EQ(Take(), Log {});
    EXPECT_EQ(h.GetValue(), 40);

    // A plain press released with command held ends its slide before the reset.
    root.Press(50, 10);
    // The first begin and end enclose no set because the pointer did not move; the second pair
    // carries the reset. The listener hears 40 this time because UpdateState had already brought
    // the slider there.
    root.Release(50, 10, MouseButtons::Left, kModCommand);
    EXPECT_EQ(Take(), (Log {"begin 7", "end 7", "begin 7", "set 7 40", "end 7", "l begin", "l end", "l begin",
                          "l notify 40", "l end"}));

    // Without a site the slider resets itself.
    free.SetRange(0, 100);
    free.SetDefaultValue(25);
    root.Click(50, 60, MouseButtons::Left, kModCommand);
    EXPECT_EQ(free.GetValue(), 25);
    // A new range rescales the value before anything reads it back.
    free.SetValue(50);
    // 50 of 100 is one half, and half of 127 is 63.5, which reads back as 63.
    free.SetRange(0, 127);
    EXPECT_EQ(free.GetValue(), 63);
}

TEST_F(Sliders, APaneNoLongerThanItsThumbKeepsTheValueOfThePress)
{
    HSlider h;
    TestRootPane root(Rect(0, 0, 300, 200));
    // The track is 20 − 20 = 0 pixels long, so there is no length to divide the drag distance by.
    // The move reports the value held at the press, 30.
    h.Create(&root, Rect(0, 0, 20, 20));
    h.Init(&site, kPar);
    h.SetValue(30);
    root.Press(5, 10);
    root.DragTo(200, 10);
    EXPECT_EQ(h.GetValue(), 30);
    root.Release(200, 10);
    EXPECT_EQ(site.Take(), (Log {"begin 7", "set 7 30", "end 7"}));

    // Without a thumb image a vertical slider counts 5 pixels too.
    kvtest::ImageFolder none;
    VSlider0 thumbless;
    // A height of 5 less the assumed 5 leaves no track again, so dragging up by 103 pixels keeps
    // the 4.
    thumbless.Create(&root, Rect(150, 0, 20, 5));
    thumbless.SetRange(0, 10);
    thumbless.SetValue(4);
    root.Press(160, 3);
    root.DragTo(160, -100);
    EXPECT_EQ(thumbless.GetValue(), 4);
    root.Release(160, -100);
    thumbless.Destroy();
}

TEST_F(Sliders, ThumbsSitAtTheValueAndATwoFrameThumbShowsItsSecondFrameOnlyWhileSliding)
{
    HSlider two("two.png", 2), missing("nothing.png", 3);
    VSlider v;
    HSlider3 lines;
    TestRootPane root(Rect(0, 0, 300, 200));
    two.Create(&root, Rect(0, 0, 100, 20));
    v.Create(&root, Rect(200, 0, 20, 100));
    lines.Create(&root, Rect(0, 100, 100, 20));
    missing.Create(&root, Rect(0, 150, 100, 20));
    for (Slider* s : std::initializer_list<Slider*> {&two, &v, &lines}) {
        s->SetRange(0, 80);
        s->SetValue(40);
        s->SetDefaultValue(20);
    }
    EXPECT_EQ(two.Frames(), 2);
    EXPECT_EQ(missing.Frames(), 1); // fell back to the default thumb

    auto paint = [&] {
        auto gc = std::make_unique<RecordingGraphicsContext>();
        root.PaintInto(*gc);
        return gc;
    };
    // Picks the blits that start inside area, since one recording holds those of several panes. A
    // Blit lists its source rectangle before its destination.
    auto blitsIn = [](const RecordingGraphicsContext& gc, const Rect& area) {
        std::vector<Blit> out;
        for (const Blit& b : Blits(gc)) {
            if (area.Contains(b.destination.Origin()))
                out.push_back(b);
        }
        return out;
    };
    {
        auto gc = paint();
        // Track 100 − 10 long: x = 90 × 40 / 80; y = (20 − 18) / 2.
        EXPECT_EQ(blitsIn(*gc, Rect(0, 0, 100, 20)), (std::vector<Blit> {{{0, 0, 10, 18}, {45, 1, 10, 18}}}));
        // Upright: x = 20 − 18, y = 80 − 40 × 80 / 80; the slot stretched under it.
        EXPECT_EQ(blitsIn(*gc, Rect(200, 0, 20, 100)),
            (std::vector<Blit> {{{0, 0, 6, 30}, {208, 3, 6, 94}}, {{0, 0, 18, 20}, {202, 40, 18, 20}}}));
        // Lines: the track at c = 9, end ticks, the default's tick, a thumb of 5 × 15.
        std::vector<std::pair<Point, Point>> drawn;
        // The line slider is told apart by its y of 100 and more. Its track runs from 3 to 96, so
        // the default's tick stands at 3 + 93 × 20 / 80 = 26.25, drawn at 26.
        for (const DrawCall& c : gc->Of(DrawCall::kLine)) {
            if (c.points[0].y >= 100)
                drawn.push_back({c.points[0], c.points[1]});
        }
        EXPECT_EQ(drawn, (std::vector<std::pair<Point, Point>> {{{3, 109}, {96, 109}}, {{3, 112}, {3, 107}},
                             {{96, 112}, {96, 107}}, {{26, 112}, {26, 107}}}));
        const auto frames = gc->Of(DrawCall::kFrameRect);
        ASSERT_EQ(frames.size(), 1u);
        // The value 40 lies at 3 + 93 × 40 / 80 = 49.5, cut to 49, and a frame 5 wide centred
        // there starts at 47.
        EXPECT_EQ(frames[0].rect, Rect(47, 102, 5, 15));
        EXPECT_EQ(frames[0].color, colorTable.get_color(1));
    }
    root.Press(50, 10);
    EXPECT_EQ(blitsIn(*paint(), Rect(0, 0, 100, 20)).at(0).source, Rect(10, 0, 10, 18));
    root.Release(50, 10);
    EXPECT_EQ(blitsIn(*paint(), Rect(0, 0, 100, 20)).at(0).source, Rect(0, 0, 10, 18));
}

TEST_F(Sliders, AMutableSlidersLampShowsTheSitesStateAndAsksTheSiteToSwitchIt)
{
    // The lamp is expected to be lit right after creation, without an UpdateState, so the state
    // has to be in place before.
    site.params[kPar].state = true;
    Light lamp;
    MutableSlider slider(&lamp);
    TestRootPane root(Rect(0, 0, 300, 200));
    lamp.Create(&root, Rect(50, 0, 10, 10));
    slider.Init(&site, kPar);
    slider.Create(&root, Rect(0, 0, 20, 100));
    EXPECT_TRUE(lamp.isSelected());
    // The click lands on the lamp, not the slider, and becomes a request for the opposite state.
    root.Click(55, 5);
    EXPECT_EQ(site.Take(), Log {"state 7 off"});
    EXPECT_TRUE(lamp.isSelected()); // until the site's change comes back
    slider.UpdateState();
    EXPECT_FALSE(lamp.isSelected());
    // A destroyed slider no longer answers its lamp, which itself stays on the root.
    slider.Destroy();
    root.Click(55, 5);
    EXPECT_EQ(site.Take(), Log {});
}
