// The view object the view library hands out, over a probe editor root that records what
// the factory asks of it, and (further down) over the editor's real root.
#include "editor/EditorPictures.h"
#include "editor/FakeEngineHost.h"
#include "editor/GuitarView.h"
#include "editor/GuitarViewFactory.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Zorvanta;
using kvtest::FakeEngineHost;
using kvtest::TestRootPane;

namespace {

// What the probe roots did, in order; kept outside them so that it outlives them.
struct Journal {
    // Entry i of threads belongs to entry i of calls only until the first Take(), which empties
    // calls and leaves threads growing. A test that compares the two must not call Take().
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    void Add(const char* call)
    {
        calls.push_back(call);
        threads.push_back(std::this_thread::get_id());
    }
    // std::exchange moves the entries out and leaves an empty list behind, so two checks in a row
    // see separate stretches of the log.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};
// ProbeRoot writes through this without a null check, so a probe has to be made and deleted
// between SetUp and TearDown.
Journal* journal = nullptr;

// A root that logs first and then forwards to PluginView, so an entry stands before whatever the
// base call itself causes.
class ProbeRoot : public PluginView {
public:
    ProbeRoot() { journal->Add("made"); }
    ~ProbeRoot() override { journal->Add("deleted"); }
    int getWidth() const override { return 800; }
    int getHeight() const override { return 588; }
    bool connectToPlugin(IZorvantaHost* host) override
    {
        // The refusal of a null host gets its own entry, so a log shows that the factory asked,
        // and not merely that nothing was built.
        journal->Add(host ? "connect" : "connect refused");
        return host != nullptr;
    }
    void disconnectFromPlugin() override { journal->Add("disconnect"); }
    void Create(Pane* parent, const Rect& bounds) override
    {
        journal->Add("create");
        PluginView::Create(parent, bounds);
    }
    void BeforeDestroy() override
    {
        journal->Add("before destroy");
        PluginView::BeforeDestroy();
    }
    void invalidate(Rect& r) override
    {
        journal->Add("repaint root");
        PluginView::invalidate(r);
    }
};

PluginView* MakeProbe() { return new ProbeRoot; }
// Plays a maker that fails, for the case in which New has no root to wrap.
PluginView* MakeNone() { return nullptr; }

// A host's own thread for every call the factory makes: the runner waits for it.
void RunOnAnotherThread(const std::function<void()>& fn) { std::thread(fn).join(); }

// The log is a member, so it is still there when a root deleted by release() in a test body writes
// its last entry.
class ViewFactory : public testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }

    Journal log;
    FakeEngineHost host;
    TestRootPane parent {Rect(0, 0, 1024, 700)};
};

// Compiles only while the factory converts implicitly to the interface, and makes the calls below
// go through the interface's own virtual functions.
ZVGuitarView* AsView(GuitarViewFactory* f) { return f; }

} // namespace

TEST_F(ViewFactory, CreateDestroyAndCreateAgainBuildTheSameRootTwiceAtTheEditorsSizeWhateverTheParent)
{
    // Read before the factory exists, so the comparison at the end covers everything allocated in
    // between and not given back.
    const int32_t blocks = Base::numAllocations.load();
    GuitarViewFactory* factory = GuitarViewFactory::New(nullptr, &MakeProbe);
    ASSERT_NE(factory, nullptr);
    ZVGuitarView* view = AsView(factory);
    int w = 0, h = 0;
    // Asked before Create: the 800 by 588 can only come from the root, since the factory has not
    // seen the 1024 by 700 parent yet.
    view->GetSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 588));

    // The root is made inside New. Neither round below logs another "made", which shows that
    // Create reuses this one object.
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"made"}));
    for (int round = 0; round < 2; ++round) {
        // Without this the second round could pass on the repaint left over from the first.
        parent.invalidated.clear();
        view->Create(&parent, &host);
        EXPECT_EQ(log.Take(), (std::vector<std::string> {"connect", "create"}));
        ASSERT_EQ(factory->Root()->Parent(), &parent);
        EXPECT_EQ(factory->Root()->Bounds(), Rect(0, 0, 800, 588));
        EXPECT_FALSE(parent.invalidated.empty()) << "the parent was not repainted";
        view->GetSize(w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 588));

        view->Destroy();
        // Only the order of the two teardown steps is checked, so the repaints, whose number is
        // left open, are taken out before the comparison.
        std::vector<std::string> destroyed = log.Take();
        std::erase(destroyed, "repaint root"); // the root leaving its parent
        EXPECT_EQ(destroyed, (std::vector<std::string> {"before destroy", "disconnect"}));
        EXPECT_EQ(factory->Root()->Parent(), nullptr);
        EXPECT_FALSE(factory->Built());
    }
    view->release();
    // release() disconnects again although Destroy already did, so a root has to accept a
    // disconnect when it is not connected. There is no second "before destroy", because nothing is
    // built any more.
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"disconnect", "deleted"}));
    EXPECT_EQ(Base::numAllocations.load(), blocks) << "the factory's block was not given back";
}

TEST_F(ViewFactory, AFailedConnectBuildsNothingAndLeavesDestroyAndReleaseSafe)
{
    GuitarViewFactory* factory = GuitarViewFactory::New(nullptr, &MakeProbe);
    ASSERT_NE(factory, nullptr);
    log.Take();
    // A null host makes connectToPlugin answer false, and the factory must stop there: no "create"
    // follows and the parent gets no repaint.
    factory->Create(&parent, nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"connect refused"}));
    EXPECT_EQ(factory->Root()->Parent(), nullptr);
    EXPECT_TRUE(parent.invalidated.empty());
    factory->Destroy();
    factory->Destroy();
    factory->release();
    // Two Destroy calls and the release give one disconnect each. "before destroy" is missing
    // because no pane was ever created.
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"disconnect", "disconnect", "disconnect", "deleted"}));

    EXPECT_EQ(GuitarViewFactory::New(nullptr, &MakeNone), nullptr) << "a factory without a root";
}

TEST_F(ViewFactory, ANullParentBuildsTheRootOnItsOwnAndRepaintsTheRootItself)
{
    GuitarViewFactory* factory = GuitarViewFactory::New(nullptr, &MakeProbe);
    ASSERT_NE(factory, nullptr);
    log.Take();
    factory->Create(nullptr, &host);
    // With no parent to repaint, the request goes to the root itself, hence the third entry that
    // the test with a parent does not have.
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"connect", "create", "repaint root"}));
    EXPECT_TRUE(factory->Built());
    EXPECT_EQ(factory->Root()->Parent(), nullptr);
    // Released while still built: release() does the whole teardown in the order Destroy uses,
    // with a single disconnect.
    factory->release();
    EXPECT_EQ(log.Take(), (std::vector<std::string> {"before destroy", "disconnect", "deleted"}));
}

TEST_F(ViewFactory, EveryOperationRunsThroughTheUiRunnerNeverOnTheCallersThread)
{
    // The runner joins its thread before returning, so the log needs no lock: no two calls write
    // to it at the same time.
    GuitarViewFactory* factory = GuitarViewFactory::New(&RunOnAnotherThread, &MakeProbe);
    ASSERT_NE(factory, nullptr);
    factory->Create(nullptr, &host);
    factory->Destroy();
    factory->release();
    // Makes sure the log reaches to the root's destructor before the threads are compared; the
    // list is read in place, without Take(), to keep it whole.
    ASSERT_EQ(log.calls.back(), "deleted") << testing::PrintToString(log.calls);
    for (const std::thread::id id : log.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

// The editor's own root, on the engine's doubles: built whole, taken down, built again on
// the same factory; without an engine nothing is built and the factory still goes.
TEST_F(ViewFactory, TheEditorsRootIsBuiltTornDownAndRebuiltOnOneFactory)
{
    kvtest::GeneratedImages images;
    GuitarViewFactory* factory = GuitarViewFactory::New();
    ASSERT_NE(factory, nullptr);
    // With no maker given, New builds the real editor root. This check is also what the
    // static_cast inside the loop relies on.
    ASSERT_NE(dynamic_cast<GuitarView*>(factory->Root()), nullptr);
    TestRootPane root;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        factory->Create(&root, &host);
        ASSERT_TRUE(factory->Built());
        auto* view = static_cast<BaseGuitarView*>(factory->Root());
        EXPECT_TRUE(view->Connected());
        EXPECT_EQ(view->Parent(), &root);
        EXPECT_EQ(view->Bounds(), Rect(0, 0, 800, 588));
        EXPECT_GT(view->SubpaneCount(), 10) << "the layout was not built";
        EXPECT_NE(view->ModeContainer(), nullptr);
        root.Tick(2);
        factory->Destroy();
        // The pointer is still good after Destroy, because the factory keeps its root until
        // release().
        EXPECT_FALSE(view->Connected());
        EXPECT_EQ(view->Parent(), nullptr);
        EXPECT_EQ(view->SubpaneCount(), 0);
    }
    // Comes after two complete rounds, so it also shows that a refused connection leaves nothing
    // of the earlier builds standing.
    factory->Create(&root, nullptr);
    EXPECT_FALSE(factory->Built());
    factory->Destroy();
    factory->release();
}
