/*
 * Checks the binders that connect controls to engine or sampler parameters. A gesture on a control
 * becomes capture on, one write for each value and capture off, while a notice from the engine
 * travels the other way and updates the control. The fakes keep logs of the calls they receive,
 * and Take() empties the engine's log, so tests call it before a step to see that step's calls
 * alone. Some tests call a binder directly, others send mouse input through a root pane and the
 * site's proxy.
 */
#include "editor/FakeQel.h"
#include "editor/FakeSampler.h"
#include "editor/ParameterBinders.h"
#include "editor/TestProxySite.h"
#include "ui/Button.h"
#include "ui/ImageFolder.h"
#include "ui/Slider.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using kvtest::FakeQel;
using Log = std::vector<std::string>;

namespace {

constexpr EQelPars kStrum = kQelStrumTime; // 20..200 ms
constexpr EQelPars kHold = static_cast<EQelPars>(31); // 0..1

// A range control that records what the binder does to it and lets the test play the
// user's gesture.
struct ScriptedRange : RangeControl {
    int GetValue() const override { return value; }
    void SetValue(int v) override
    {
        value = v;
        log.push_back("value " + std::to_string(v));
    }
    void SetRange(int lo, int hi) override { log.push_back("range " + std::to_string(lo) + " " + std::to_string(hi)); }
    void SetDefaultValue(int v) override { log.push_back("default " + std::to_string(v)); }
    void AddListener(RangeControlListener* l) override
    {
        listeners.Add(l);
        log.push_back("listener");
    }
    void RemoveListener(RangeControlListener* l) override { listeners.Remove(l); }
    // Plays a whole gesture: begin, one notification per value, end. It sets the value directly
    // instead of through SetValue, so the log holds only what the binder did.
    void Drag(std::initializer_list<int> values)
    {
        listeners.Begin(this);
        for (int v : values) {
            value = v;
            listeners.Notify(this);
        }
        listeners.End(this);
    }
    int value = 0;
    Log log;
    RangeControlListeners listeners;
};

// Filter for Take() that leaves out reads such as GetPar, so the expected lists contain captures
// and writes alone.
const std::initializer_list<const char*> kWrites = {"SetParCapture", "SetPar"};

} // namespace

TEST(RangeBinder, ADragCapturesOnceWritesEveryValueAndReleasesAndANoticeReReadsTheEngine)
{
    FakeQel engine;
    engine.SetDefault(kStrum, 60);
    engine.Store(kStrum, 80);
    ScriptedRange control;
    Ref<RangeController_for_IQel> binder(new RangeController_for_IQel(&engine, kStrum, &control));
    EXPECT_TRUE(control.log.empty()) << "nothing is attached before SetRange";
    binder->SetRange(20, 200);
    // The default 60 and the current value 80 are both read from the engine, and they are applied
    // after the range.
    EXPECT_EQ(control.log, (Log {"listener", "range 20 200", "default 60", "value 80"}));

    engine.Take();
    control.Drag({90, 100, 110});
    EXPECT_EQ(engine.Take(kWrites),
        (Log {"SetParCapture 1 on", "SetPar 1 90", "SetPar 1 100", "SetPar 1 110", "SetParCapture 1 off"}));

    control.log.clear();
    engine.Store(kStrum, 150);
    // The notice carries 0 but the control ends at 150: the binder ignores the value passed and
    // asks the engine again.
    binder->OnQelParameter(kStrum, 0);
    EXPECT_EQ(engine.Take(), Log {"GetPar 1"});
    EXPECT_EQ(control.log, Log {"value 150"});
    EXPECT_DEATH(binder->OnQelParameter(kHold, 0), "id == ParameterId");
}

TEST(RangeBinder, DestroyedMidGestureItReleasesTheCaptureAndAfterTheEndItWritesNothing)
{
    FakeQel engine;
    {
        Ref<RangeControlListener_for_IQel> binder(new RangeControlListener_for_IQel(&engine, kStrum));
        binder->BeginNotify(nullptr);
        // Drops the capture made by BeginNotify, so what remains in the log comes from the
        // destructor.
        engine.Take();
    }
    EXPECT_EQ(engine.Take(), Log {"SetParCapture 1 off"});
    {
        Ref<RangeControlListener_for_IQel> binder(new RangeControlListener_for_IQel(&engine, kStrum));
        binder->BeginNotify(nullptr);
        binder->EndNotify(nullptr);
        engine.Take();
    }
    // The gesture had already ended, so the destructor must not release the capture a second time.
    EXPECT_EQ(engine.Take(), Log {});
    {
        Ref<NotifyHandler_for_ISampler> press(new NotifyHandler_for_ISampler(nullptr, 4));
        kvtest::FakeSampler sampler;
        Ref<NotifyHandler_for_ISampler> held(new NotifyHandler_for_ISampler(&sampler, 4));
        held->BeginNotify(nullptr);
        press->BeginNotify(nullptr);
        // Drops the reference in the middle of the gesture. The sampler is declared before the
        // binder and is still alive to receive the release.
        held = nullptr;
        EXPECT_EQ(sampler.captures, (Log {"capture 4 on", "capture 4 off"}));
    }
}

TEST(RangeBinder, NullTargetsIgnoreGesturesAndSetOnlyTheRangeInsteadOfCrashing)
{
    ScriptedRange control;
    Ref<RangeController_for_IQel> binder(new RangeController_for_IQel(nullptr, kStrum, &control));
    binder->SetRange(20, 200);
    // Without an engine there is no default or current value to read, so those two steps are
    // skipped.
    EXPECT_EQ(control.log, (Log {"listener", "range 20 200"}));
    control.Drag({50});
    EXPECT_FALSE(binder->Captured());
    binder->OnQelParameter(kStrum, 5);
    EXPECT_EQ(control.log, (Log {"listener", "range 20 200"}));

    ToggleButton toggle;
    // Selected beforehand, so that the check after the binder is built shows it clearing the
    // toggle.
    toggle.setSelected(true);
    Ref<ToggleController_for_IQel> t(new ToggleController_for_IQel(nullptr, kHold, &toggle));
    EXPECT_FALSE(toggle.isSelected());
    t->BeginNotify(&toggle);
    t->OnCommand(&toggle);
    t->EndNotify(&toggle);
    EXPECT_FALSE(t->Captured());

    Ref<NotifyHandler_for_IQel> press(new NotifyHandler_for_IQel(nullptr, kHold));
    press->BeginNotify(nullptr);
    EXPECT_FALSE(press->Captured());
    Ref<RangeControlListener_for_ISampler> s(new RangeControlListener_for_ISampler(nullptr, 13, 100, true));
    s->BeginNotify(&control);
    s->Notify(&control);
    EXPECT_FALSE(s->Captured());
}

TEST(ToggleBinder, AClickWritesTheOppositeAndTheToggleFollowsOnlyTheEnginesNotice)
{
    kvtest::ImageFolder images;
    FakeQel engine;
    kvtest::TestProxySite site;
    ToggleButton toggle;
    kvtest::TestRootPane root {Rect(0, 0, 100, 100)};
    site.Create(&root, Rect(0, 0, 100, 100));
    toggle.Create(&site, Rect(10, 10, 20, 20));
    site.Connect(&engine, nullptr, nullptr);
    // The binder writes to the site's proxy, not to the engine itself, and is then added to the
    // site so that notices can reach it.
    Ref<ToggleController_for_IQel> binder(new ToggleController_for_IQel(&site.qel, kHold, &toggle));
    site.AddBinder(binder.get());
    EXPECT_FALSE(toggle.isSelected());

    // Bound to an engine directly, nobody carries the notice back: the click alone does
    // not select the toggle.
    {
        FakeQel bare;
        ToggleButton plain;
        Ref<ToggleController_for_IQel> unnotified(new ToggleController_for_IQel(&bare, kHold, &plain));
        // Discards whatever building the binder logged.
        bare.Take();
        unnotified->OnCommand(&plain);
        EXPECT_EQ(bare.Take(kWrites), Log {"SetPar 31 1"});
        EXPECT_FALSE(plain.isSelected());
        unnotified->OnQelParameter(kHold, 1);
        EXPECT_TRUE(plain.isSelected());
    }

    // Through the shell's proxy: press, click, release; the notice selects it.
    engine.Take();
    root.Click(15, 15);
    EXPECT_EQ(engine.Take(kWrites), (Log {"SetParCapture 31 on", "SetPar 31 1", "SetParCapture 31 off"}));
    EXPECT_TRUE(toggle.isSelected());
    // The toggle is selected now, so the same click writes 0. This depends on the first notice
    // having arrived.
    root.Click(15, 15);
    EXPECT_EQ(engine.Take(kWrites), (Log {"SetParCapture 31 on", "SetPar 31 0", "SetParCapture 31 off"}));
    EXPECT_FALSE(toggle.isSelected());
    // The root is declared after the site and would be destroyed first, so the site is taken down
    // while its parent still exists.
    site.Destroy();
}

TEST(SamplerBinder, WritesTheOffsetMinusTheValueWhenInvertedElseTheValuePlusTheOffset)
{
    kvtest::FakeSampler sampler;
    sampler.recordWrites = true;
    ScriptedRange control;
    Ref<RangeControlListener_for_ISampler> inverted(new RangeControlListener_for_ISampler(&sampler, 13, 100, true));
    Ref<RangeControlListener_for_ISampler> shifted(new RangeControlListener_for_ISampler(&sampler, 7, 1, false));
    control.AddListener(inverted);
    control.Drag({30});
    // Without this the second drag would reach both binders and write parameter 13 again.
    control.listeners.Remove(inverted);
    control.AddListener(shifted);
    control.Drag({30});
    // Both drags send 30: inverted it becomes 100 - 30 = 70, shifted 30 + 1 = 31.
    EXPECT_EQ(sampler.TakeWrites(), (Log {"set 13 70", "set 7 31"}));
    EXPECT_EQ(sampler.captures, (Log {"capture 13 on", "capture 13 off", "capture 7 on", "capture 7 off"}));
}

TEST(SliderBinder, ADragOnARealSliderThroughTheShellsProxyCapturesWritesAndReleases)
{
    kvtest::ImageFolder images; // a 5-pixel thumb: 100 pixels of track
    FakeQel engine;
    kvtest::TestProxySite site;
    HSlider slider;
    kvtest::TestRootPane root {Rect(0, 0, 300, 100)};
    site.Create(&root, Rect(0, 0, 300, 100));
    // A width of 105 less the 5-pixel thumb leaves 100 pixels for the range 0..100, so one pixel
    // is one unit.
    slider.Create(&site, Rect(0, 0, 105, 20));
    site.Connect(&engine, nullptr, nullptr);
    engine.Store(kStrum, 20);
    Ref<RangeController_for_IQel> binder(new RangeController_for_IQel(&site.qel, kStrum, &slider));
    binder->SetRange(0, 100);
    site.AddBinder(binder.get());
    engine.Take();
    // The stored value 20 puts the thumb under this press, so it captures without writing. The two
    // moves then write 30 and 40, and the release adds no further value.
    root.Press(20, 10);
    root.DragTo(30, 10);
    root.DragTo(40, 10);
    root.Release(40, 10);
    EXPECT_EQ(engine.Take(kWrites), (Log {"SetParCapture 1 on", "SetPar 1 30", "SetPar 1 40", "SetParCapture 1 off"}));
    // The engine clamps into 20..200 elsewhere: a notice moves the slider to its value.
    engine.SetPar(kStrum, 70);
    // No gesture is under way, so the slider can only have moved through the notice.
    EXPECT_EQ(slider.GetValue(), 70);
    site.Destroy();
}
