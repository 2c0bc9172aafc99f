/*
 * Checks small shell pieces by playing the toolkit around them: tooltip forwarding, an image pane
 * closed by a click, a message box prepared off the UI thread, and a listener from a control to a
 * knob set. The pane tests feed mouse moves or tasks into a TestRootPane and call Tick() to let
 * deferred work happen, so the state before the tick is checked apart from the state after it. The
 * others record what comes out as strings and compare whole lists, so an extra call fails as
 * surely as a missing one.
 */
#include "editor/EditorPictures.h"
#include "editor/FakeKnobs.h"
#include "editor/ShellWidgets.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <thread>

using namespace Zorvanta;
using kvtest::TestRootPane;

namespace {

struct Heard {
    std::vector<std::string> texts;
    void On(String s) { texts.emplace_back(s.c_str()); }
};

} // namespace

TEST(TooltipProxy, ForwardsThroughItsNotifierAndDropsTextsWithoutOne)
{
    TooltipProxy proxy;
    auto* group = new TooltipNotifier(nullptr, "Volume");
    proxy.AddTooltipNotifier(group);
    // A null notifier is dropped on entry, which is why the count stays at 1.
    proxy.AddTooltipNotifier(nullptr);
    EXPECT_EQ(proxy.Count(), 1);

    group->notifyTooltipListeners("lost"); // no outgoing notifier yet
    Heard heard;
    TooltipProxy::ProxyNotifier* out = proxy.CreateNotifier();
    Ref<Delegate1<String>> listener = MemberDelegate(&heard, &Heard::On);
    out->AddTooltipListener(listener);
    out->AddWarningListener(listener);
    group->notifyTooltipListeners("Volume: 3");
    group->notifyWarningListeners("Too loud");
    EXPECT_EQ(heard.texts, (std::vector<std::string> {"Volume: 3", "Too loud"}));

    // Deleting the outgoing notifier must clear the proxy's pointer to it, because the group lives
    // on and still sends texts through the proxy.
    delete out; // as the status line does
    EXPECT_EQ(proxy.Notifier(), nullptr);
    group->notifyTooltipListeners("after"); // reaches nothing, touches nothing
    EXPECT_EQ(heard.texts.size(), 2u);
}

TEST(AboutPane, ClosesOnAClickUnlessDraggedFourPixelsRightOrDown)
{
    struct Case {
        int dx, dy;
        bool closes;
    };
    // The limit is signed, not a distance: 3 right still closes, 4 right does not, and 10 left or
    // up does.
    const Case cases[] = {{3, 0, true}, {4, 0, false}, {-10, 0, true}, {0, 3, true}, {0, 4, false}, {0, -10, true}};
    for (const Case& c : cases) {
        Pane owner;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80);
        Ref<Bitmap> image(new ImageBitmap(surface, "about"));
        cairo_surface_destroy(surface);
        AboutPane about(image, &owner);
        TestRootPane root;
        owner.Create(&root, Rect(0, 0, 400, 300));
        about.Create(&owner, about.GetPrefferedRect());
        EXPECT_EQ(about.Frame(), Rect(0, 0, 120, 80));
        root.Press(50, 40);
        root.DragTo(50 + c.dx, 40 + c.dy);
        root.Release(50 + c.dx, 40 + c.dy);
        EXPECT_EQ(owner.Parent(), &root) << "the owner goes only at the next tick";
        root.Tick();
        EXPECT_EQ(owner.Parent() == nullptr, c.closes) << c.dx << "," << c.dy;
        // An owner that survived the click is still attached to the root, so child and then parent
        // are taken down by hand before they leave scope.
        if (owner.Parent()) {
            about.Destroy();
            owner.Destroy();
        }
    }
    EXPECT_EQ(AboutPane(Ref<Bitmap>(), nullptr).GetPrefferedRect(), Rect());
}

TEST(Alerter, PreparedOnAWorkerThreadAppearsOnTheUIThreadAtTheNextTick)
{
    TestRootPane root;
    Alerter* alert = nullptr;
    std::thread worker([&] {
        alert = new Alerter("Kavelin", "The bank is missing.", 0);
        alert->Init(&root, 320, 100);
        root.InvokeTask(alert, &Alerter::Alert);
    });
    // The join comes before the first read of alert: the worker writes that pointer and queues the
    // task that the tick below runs.
    worker.join();
    EXPECT_FALSE(alert->IsOpen());
    root.Tick();
    ASSERT_TRUE(alert->IsOpen());
    EXPECT_EQ(alert->Lines().front(), String("The bank is missing."));
    const Rect content = alert->contentFrame();
    EXPECT_EQ(content.width, 320);
    const kvtest::TestImage picture = root.Paint();
    EXPECT_TRUE(kvtest::WriteEditorPicture(picture, "shell-alerter"));
    alert->Destroy(); // deletes itself
}

TEST(RangeControlListenerForGuitarUI, SetsTheKnobOnNotifyOnly)
{
    struct Control : RangeControl {
        int value = 7;
        int GetValue() const override { return value; }
        void SetValue(int v) override { value = v; }
        void SetRange(int, int) override {}
        void SetDefaultValue(int) override {}
        void AddListener(RangeControlListener*) override {}
        void RemoveListener(RangeControlListener*) override {}
    } control;
    kvtest::FakeKnobs knobs;
    Ref<RangeControlListener> listener(new RangeControlListener_for_GuitarUI(&knobs, 4));
    listener->BeginNotify(&control);
    listener->Notify(&control);
    // The value changes after Notify, so a write made by EndNotify would show up as a second
    // entry, "4=9".
    control.value = 9;
    listener->EndNotify(&control);
    EXPECT_EQ(knobs.writes, (std::vector<std::string> {"4=7"}));
    RangeControlListener_for_GuitarUI(nullptr, 4).Notify(&control); // no knob set: nothing
}
