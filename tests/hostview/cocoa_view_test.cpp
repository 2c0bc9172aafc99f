// The host-view entry on the test's own Xvfb: a view the test embeds in a window of its
// own, connected to the engine's doubles, through the states a host takes it.
#include "editor/BaseGuitarView.h"
#include "editor/FakeEngineHost.h"
#include "hostview/EditorRoot.h"
#include "hostview/KavelinCocoaView.h"
#include "ui/UiResources.h"
#include "ui/Xvfb.h"
#include "ui/linux/FileDialog.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

using hostview::KavelinCocoaView;
using kvtest::FakeEngineHost;
using zorvanta::x11::Toolkit;

namespace {

// A sink that notes on which thread, and in which state of the view, it lost a listener.
class WatchedSink : public kvtest::FakeNotificationSink {
public:
    void RemoveNotificationListener(Zorvanta::Ref<Zorvanta::Delegate> listener) override
    {
        removedOn = std::this_thread::get_id();
        if (view)
            paneViewAtRemoval = view->PaneView() != nullptr;
        FakeNotificationSink::RemoveNotificationListener(listener);
    }
    std::thread::id removedOn;
    KavelinCocoaView* view = nullptr;
    bool paneViewAtRemoval = true;
};

// The engine's doubles, deleted as what they are.
struct EngineHost final : FakeEngineHost {};

struct HostViewEntry : ::testing::Test {
    void SetUp() override
    {
        if (!kvtest::XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
        ASSERT_TRUE(Toolkit::Start()) << Toolkit::Error();
        Toolkit::RunSync([] { Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR); });
        input = std::make_unique<kvtest::XInput>();
        ASSERT_TRUE(input->ok());
        parent = input->MakeWindow(20, 20, 1000, 700);
        host = std::make_unique<EngineHost>();
        host->Set("Zorvanta::INotificationSink", static_cast<Zorvanta::INotificationSink*>(&sink));
        view = new KavelinCocoaView();
        sink.view = view;
    }
    void TearDown() override
    {
        if (view)
            view->release();
        if (input)
            Toolkit::RunSync([] { Zorvanta::UiResources::SetFolder(nullptr); });
    }

    // [any] The editor root of the view's pane view, null without one.
    Zorvanta::BaseGuitarView* EditorRoot()
    {
        Zorvanta::BaseGuitarView* root = nullptr;
        Toolkit::RunSync([&] {
            if (auto* pane = view->PaneView())
                root = dynamic_cast<Zorvanta::BaseGuitarView*>(pane->EditorRoot());
        });
        return root;
    }
    // [any] The editor root's bounds when it is built into the tree, else empty.
    Zorvanta::Rect BuiltBounds()
    {
        Zorvanta::Rect r;
        Toolkit::RunSync([&] {
            Zorvanta::BaseGuitarView* root = nullptr;
            if (auto* pane = view->PaneView())
                root = dynamic_cast<Zorvanta::BaseGuitarView*>(pane->EditorRoot());
            if (root && root->Parent())
                r = root->Bounds();
        });
        return r;
    }
    // The size of the view's window as the server has it; 0 x 0 without one.
    Zorvanta::Size WindowSize()
    {
        unsigned long window = 0;
        Toolkit::RunSync([&] { window = view->RootView() ? view->RootView()->NativeWindow() : 0; });
        XWindowAttributes a;
        if (!window || !XGetWindowAttributes(input->Connection(), window, &a))
            return {};
        return {a.width, a.height};
    }

    std::unique_ptr<kvtest::XInput> input;
    Window parent = 0;
    WatchedSink sink;
    std::unique_ptr<EngineHost> host; // reset when the engine goes
    KavelinCocoaView* view = nullptr;
};

const Zorvanta::Rect kEditor(0, 0, 800, 588);

} // namespace

TEST_F(HostViewEntry, EveryWayOfOpeningBuildsTheEditorAtItsOwnSize)
{
    int w = -1, h = -1;
    view->getInitialSize(w, h);
    EXPECT_EQ(Zorvanta::Size(w, h), Zorvanta::Size(0, 0)) << "before a connection";

    // Any size given to initializeWithPlugin: the editor's own.
    view->setParentWindow(parent);
    view->initializeWithPlugin(host.get(), 1024, 300);
    EXPECT_EQ(BuiltBounds(), kEditor);
    EXPECT_TRUE(kvtest::WaitFor([&] { return WindowSize() == Zorvanta::Size(800, 588); }));
    view->getInitialSize(w, h);
    EXPECT_EQ(Zorvanta::Size(w, h), Zorvanta::Size(800, 588));
    view->disconnectFromPlugin();
    EXPECT_EQ(EditorRoot(), nullptr);

    // Prepared first, then opened with a size in points: truncated toward zero.
    view->initializeWithPlugin(host.get());
    ASSERT_NE(EditorRoot(), nullptr);
    EXPECT_TRUE(EditorRoot()->Connected());
    EXPECT_TRUE(BuiltBounds().IsEmpty()) << "built before openViewWithSize";
    view->openViewWithSize(800.9, 588.2);
    EXPECT_EQ(BuiltBounds(), kEditor);
    EXPECT_TRUE(kvtest::WaitFor([&] { return WindowSize() == Zorvanta::Size(800, 588); }));
    // Opening again keeps the one tree.
    view->openViewWithSize(800, 588);
    EXPECT_EQ(BuiltBounds(), kEditor);
}

TEST_F(HostViewEntry, LeavingTheWindowAndEnteringAgainBuildsANewPaneViewOnTheSameEngineAtTheInitialSize)
{
    // Opened before it has a window; entering one keeps that pane view and its tree.
    view->initializeWithPlugin(host.get(), 640, 480);
    Zorvanta::BaseGuitarView* first = EditorRoot();
    ASSERT_NE(first, nullptr);
    view->setParentWindow(parent);
    EXPECT_EQ(EditorRoot(), first);
    EXPECT_EQ(BuiltBounds(), kEditor);
    const int asked = host->Asked("IQel"); // by one editor root's connection and build
    ASSERT_GT(asked, 0);

    view->setParentWindow(0);
    EXPECT_EQ(EditorRoot(), nullptr);
    EXPECT_EQ(WindowSize(), Zorvanta::Size());
    Toolkit::RunSync([&] {
        EXPECT_TRUE(view->PluginViewCreated());
        EXPECT_EQ(view->Plugin(), host.get());
    });

    view->setParentWindow(parent);
    Zorvanta::BaseGuitarView* second = EditorRoot();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Connected());
    EXPECT_EQ(second->Host(), host.get());
    EXPECT_EQ(host->Asked("IQel"), 2 * asked) << "the new editor root did not connect";
    EXPECT_EQ(BuiltBounds(), kEditor);
    EXPECT_TRUE(kvtest::WaitFor([&] { return WindowSize() == Zorvanta::Size(800, 588); }));
    EXPECT_EQ(sink.Listeners(), 1);
}

TEST_F(HostViewEntry, TheHeldEngineSubscribesOnceAndDisconnectingTwiceIsHarmless)
{
    view->connectToPlugin(host.get());
    view->connectToPlugin(host.get());
    EXPECT_EQ(sink.Listeners(), 1);
    FakeEngineHost other;
    view->connectToPlugin(&other);
    EXPECT_EQ(sink.Listeners(), 0) << "the first engine kept the subscription";
    EXPECT_EQ(other.sink.Listeners(), 1);
    view->connectToPlugin(host.get());
    view->initializeWithPlugin(host.get(), 800, 588);
    EXPECT_EQ(sink.Listeners(), 1);
    EXPECT_EQ(other.sink.Listeners(), 0);

    view->disconnectFromPlugin();
    view->disconnectFromPlugin();
    EXPECT_EQ(sink.Listeners(), 0);
    EXPECT_EQ(EditorRoot(), nullptr);
    Toolkit::RunSync([&] {
        EXPECT_EQ(view->Plugin(), nullptr);
        EXPECT_FALSE(view->PluginViewCreated());
    });
}

// The engine says it goes from the thread that destroys it: the view disconnects on the UI
// thread before the call returns, and once the engine is gone nothing touches it again.
struct HostViewEntryThreads : HostViewEntry {};

TEST_F(HostViewEntryThreads, TheEnginesGoingAwayFromItsOwnThreadDisconnectsOnTheUiThreadAndReleaseTouchesNothing)
{
    view->setParentWindow(parent);
    view->initializeWithPlugin(host.get(), 800, 588);
    ASSERT_NE(EditorRoot(), nullptr);
    std::thread::id ui;
    Toolkit::RunSync([&] { ui = std::this_thread::get_id(); });

    bool disconnectedOnReturn = false;
    FakeEngineHost::OnEngineThread([&] {
        sink.GoingAway();
        Toolkit::RunSync([&] { disconnectedOnReturn = view->Plugin() == nullptr && view->PaneView() == nullptr; });
    });
    EXPECT_TRUE(disconnectedOnReturn);
    EXPECT_EQ(sink.removedOn, ui);
    EXPECT_FALSE(sink.paneViewAtRemoval) << "the subscription went before the pane view";
    EXPECT_EQ(sink.Listeners(), 0);

    host.reset();
    view->release();
    view = nullptr;
}

namespace {

struct ScriptedDialog : Zorvanta::FileDialogBackend {
    Result Run(const Zorvanta::FileDialogRequest& request, std::string& path) override
    {
        asked.push_back(request);
        if (answer.empty())
            return Result::Cancelled;
        path = answer;
        return Result::Chosen;
    }
    std::string answer;
    std::vector<Zorvanta::FileDialogRequest> asked;
};

} // namespace

// The editor's roots get the toolkit's dialogs: the request as the editor words it, the
// chosen path back unchanged, a cancel as no choice.
TEST(EditorRootDialogs, TheToolkitsDialogAnswersTheEditorsChooserWithThePathUnchanged)
{
    ScriptedDialog dialog;
    Zorvanta::FileDialog::SetBackend(&dialog);
    hostview::ToolkitFileChooser chooser;
    Zorvanta::String path;
    dialog.answer = "/tmp/a folder/it's $(x) `y`.mid";
    EXPECT_TRUE(chooser.Choose(nullptr, false, "MIDI File", "mid", "Take 1", path));
    EXPECT_STREQ(path.c_str(), "/tmp/a folder/it's $(x) `y`.mid");
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_FALSE(dialog.asked[0].open);
    EXPECT_EQ(dialog.asked[0].title, "Save MIDI File");
    EXPECT_EQ(dialog.asked[0].extension, "mid");
    EXPECT_EQ(dialog.asked[0].defaultName, "Take 1");

    dialog.answer.clear();
    EXPECT_FALSE(chooser.Choose(nullptr, true, "Guitar Settings", "wvsong", "", path));
    Zorvanta::FileDialog::SetBackend(nullptr);
}

// A host that closes its window before it takes the view out: the tree went with the
// window; leaving and releasing afterwards take down only what is left.
TEST_F(HostViewEntry, AHostWindowDestroyedUnderAnOpenViewLeavesRemovalAndReleaseSafe)
{
    view->setParentWindow(parent);
    view->initializeWithPlugin(host.get(), 800, 588);
    ASSERT_EQ(BuiltBounds(), kEditor);
    XDestroyWindow(input->Connection(), parent);
    input->Sync();
    EXPECT_TRUE(kvtest::WaitFor([&] {
        bool gone = false;
        Toolkit::RunSync([&] { gone = view->RootView() && view->RootView()->WindowGone(); });
        return gone;
    }));
    view->setParentWindow(0);
    EXPECT_EQ(EditorRoot(), nullptr);
    Toolkit::RunSync([&] { EXPECT_EQ(view->Plugin(), host.get()); });
    view->release();
    view = nullptr;
    EXPECT_EQ(sink.Listeners(), 0);
}

// An engine that took its listeners before the view went still calls them: they find no
// view and touch nothing.
struct LaggingSink : kvtest::FakeNotificationSink {
    void RemoveNotificationListener(Zorvanta::Ref<Zorvanta::Delegate>) override {}
};

TEST_F(HostViewEntryThreads, AGoingAwayCallArrivingAfterTheViewWentTouchesNothing)
{
    LaggingSink lagging;
    host->Set("Zorvanta::INotificationSink", static_cast<Zorvanta::INotificationSink*>(&lagging));
    view->setParentWindow(parent);
    view->initializeWithPlugin(host.get(), 800, 588);
    ASSERT_EQ(lagging.Listeners(), 1);
    view->release();
    view = nullptr;
    FakeEngineHost::OnEngineThread([&] { lagging.GoingAway(); });
}

// The editor's text goes through pango, whose font matching runs on a thread of its own
// over fontconfig's shared tables; the thread sanitizer's tree reports those libraries'
// own hand-over, which is none of ours.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libpangoft2-1.0.so\nrace:libfontconfig.so\n";
}

// What a host hands in is checked: a window the server does not know makes no window of
// the view's, and a size that is no number of pixels opens nothing wider than nothing.
TEST_F(HostViewEntry, AnUnknownWindowMakesNoWindowAndAnUnusableSizeBuildsAtZero)
{
    view->setParentWindow(0x7FFFFFF0ul);
    Toolkit::RunSync([&] { EXPECT_EQ(view->RootView(), nullptr); });
    view->setParentWindow(parent);
    Toolkit::RunSync([&] { EXPECT_NE(view->RootView(), nullptr); });
    for (const auto& size : {std::pair {std::nan(""), 10.0}, std::pair {-3.5, 1e300}}) {
        view->initializeWithPlugin(host.get());
        view->openViewWithSize(size.first, size.second);
        Toolkit::RunSync([&] {
            EXPECT_EQ(view->Frame().width, 0);
            EXPECT_LE(view->Frame().height, 32767);
        });
        EXPECT_NE(EditorRoot(), nullptr);
        view->disconnectFromPlugin();
    }
}
