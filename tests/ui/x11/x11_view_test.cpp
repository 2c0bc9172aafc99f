/*
 * Sends real pointer, key and focus input to a running X11 view and compares the text lines its
 * panes log with the expected ones. Input and waits run on the test's thread; work on the pane
 * tree goes to the UI thread through Toolkit::RunSync, and answers from handlers there come back
 * in atomics. Since the server and the UI thread reply in their own time, results are polled for.
 * The last tests load the event loop itself, with other threads and with a nested loop.
 */
#include "X11Fixture.h"

#include "ui/TextEditor.h"

#include <X11/keysym.h>

#include <atomic>
#include <thread>

using namespace Zorvanta;
using namespace zorvanta::x11;
using kvtest::ProbePane;
using kvtest::WaitFor;
using kvtest::X11View;

TEST_F(X11View, ClicksCarryTheButtonMasksAndFocusTheClickedPane)
{
    // View point (50,50) is logged as (30,30), so the probe's corner lies at (20,20). X buttons 1,
    // 3 and 2 arrive as the masks 2, 4 and 8.
    ClickAt(50, 50, 1);
    EXPECT_TRUE(Saw(probe, "probe down (30,30) b2 m0 c1"));
    EXPECT_TRUE(Saw(probe, "probe focus"));
    ClickAt(52, 50, 3);
    EXPECT_TRUE(Saw(probe, "probe down (32,30) b4"));
    ClickAt(54, 50, 2);
    EXPECT_TRUE(Saw(probe, "probe down (34,30) b8"));
    Pane* owner = nullptr;
    Toolkit::RunSync([&] { owner = root->GetFocusOwner(); });
    EXPECT_EQ(owner, probe);
}

TEST_F(X11View, KeysArriveWithThePositionalCodesAndAHeldKeyRepeats)
{
    ClickAt(50, 50);
    ASSERT_TRUE(Saw(probe, "probe focus"));
    // The last number of a line is the pane's own key code, not the X keysym: XK_Escape is 0xff1b
    // but arrives as 53.
    const struct {
        KeySym sym;
        const char* line;
    } keys[] = {{XK_Escape, "probe key 0 53"}, {XK_Return, "probe key 0 36"}, {XK_Left, "probe key 0 123"},
        {XK_Right, "probe key 0 124"}, {XK_Down, "probe key 0 125"}, {XK_Up, "probe key 0 126"}};
    for (const auto& k : keys) {
        input->Tap(k.sym);
        EXPECT_TRUE(Saw(probe, k.line)) << k.line;
    }
    // Held down, the key repeats at the server's rate.
    input->Key(XK_a, true);
    EXPECT_TRUE(Saw(probe, "probe key 1 0 "));
    // Released only after the check for the repeat; letting go sooner could end the hold before
    // the server's repeat delay is over.
    input->Key(XK_a, false);
    EXPECT_TRUE(Saw(probe, "probe key 0 0 "));
    EXPECT_TRUE(Saw(probe, "probe key 2 0 "));
}

TEST_F(X11View, TheWheelStepsMinusAndPlusOne)
{
    MoveTo(50, 50);
    ASSERT_TRUE(Saw(probe, "probe enter"));
    // Core X reports wheel steps as clicks of buttons 4 (up) and 5 (down); they become -1 and 1.
    input->Click(4);
    input->Click(5);
    EXPECT_TRUE(Saw(probe, "probe wheel -1"));
    EXPECT_TRUE(Saw(probe, "probe wheel 1"));
}

TEST_F(X11View, ADragGoesOnOutsideTheViewAfterOneLeave)
{
    MoveTo(50, 50);
    // A pressed button grabs the pointer for the window, which is why motion outside it still
    // arrives below.
    input->Button(1, true);
    ASSERT_TRUE(Saw(probe, "probe down"));
    MoveTo(60, 50);
    MoveTo(450, 60); // out of the view, into the parent
    MoveTo(470, 80);
    input->Button(1, false);
    // (470,80) less the probe's corner at (20,20).
    ASSERT_TRUE(Saw(probe, "probe up (450,60)"));
    // Until the release: one leave, then the drag goes on outside.
    std::vector<std::string> log = probe->Log();
    // Cuts the log at the release, because the end of the grab can bring another crossing event
    // that would spoil the count.
    log.erase(std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("probe up", 0) == 0; }),
        log.end());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("probe leave", 0) == 0; }),
        1);
    EXPECT_TRUE(probe->Saw("probe drag (450,60) b2"));
}

TEST_F(X11View, FocusLostToAnotherWindowIsRegainedWithAFocusChange)
{
    ClickAt(50, 50);
    ASSERT_TRUE(Saw(probe, "probe focus"));
    const Window elsewhere = input->MakeWindow(700, 500, 50, 50);
    XSetInputFocus(input->Connection(), elsewhere, RevertToParent, CurrentTime);
    input->Sync();
    ASSERT_TRUE(WaitFor([&] {
        // Starts out non-null, so only a null read on the UI thread ends the wait.
        Pane* owner = probe;
        Toolkit::RunSync([&] { owner = root->GetFocusOwner(); });
        return owner == nullptr;
    }));
    // The root has dropped its focus owner, yet the pane is not told so.
    EXPECT_EQ(Count(probe, "probe unfocus"), 0);
    // Empties the log, so the focus line sought next must come from the second click.
    probe->Take();
    ClickAt(50, 50);
    EXPECT_TRUE(Saw(probe, "probe focus"));
}

TEST_F(X11View, AContextMenuAnswersTheThirdItemOrNothingForEscape)
{
    // -2 means no answer yet; the menu gives a zero-based item index, or -1 when cancelled.
    std::atomic<int> answer {-2};
    MenuItemListImpl items;
    for (const char* text : {"Cut", "Copy", "Paste", "Delete"})
        items.Add(MenuItem(text, 1));
    Toolkit::RunSync([&] {
        probe->onDown = [&](MouseEvent& e) {
            if (e.button == MouseButtons::Right)
                answer = probe->ShowMenu(items, Rect(0, 0, 1, 1));
        };
    });
    ClickAt(50, 50, 3);
    const Window menu = WaitPopup();
    ASSERT_NE(menu, 0u);
    int mx = 0, my = 0;
    input->Origin(menu, mx, my);
    // Middle of the third row: 1 pixel of edge, two rows of 20 and half a row make 51.
    input->MoveTo(mx + 30, my + 1 + 2 * 20 + 10);
    input->Click(1);
    EXPECT_TRUE(WaitFor([&] { return answer == 2; })) << answer;

    answer = -2;
    ClickAt(50, 50, 3);
    ASSERT_NE(WaitPopup(), 0u);
    input->Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return answer == -1; })) << answer;
    EXPECT_TRUE(WaitFor([&] { return FindPopup() == 0; }));
}

TEST_F(X11View, AQuestionIsAnsweredFromTheKeyboard)
{
    std::atomic<int> answer {-2};
    Toolkit::RunSync([&] {
        probe->onKey = [&](KeyEvent& e) {
            if (e.type == kKeyDown && e.key == 12) // Q
                answer = probe->Alert("Replace?", "The song has changed.", 1);
        };
    });
    ClickAt(50, 50);
    ASSERT_TRUE(Saw(probe, "probe focus"));
    for (const auto& [key, expected] : {std::pair {XK_y, 1}, std::pair {XK_n, 0}}) {
        answer = -2;
        input->Tap(XK_q);
        ASSERT_NE(WaitPopup(), 0u);
        input->Tap(key);
        EXPECT_TRUE(WaitFor([&] { return answer == expected; })) << expected;
        // The old popup must be gone before the next round, or WaitPopup could find it instead of
        // the new one.
        ASSERT_TRUE(WaitFor([&] { return FindPopup() == 0; }));
    }
}

namespace {

// Opens the in-place field over itself on a click and writes down the edit.
struct EditablePane : ProbePane, TextEditorHost {
    EditablePane() : ProbePane("edit")
    {
        onDown = [this](MouseEvent&) {
            // One field at a time; EndEdit and CancelEdit clear the flag so that a later click can
            // open the next.
            if (!open) {
                open = true;
                TextEditor::NewEditor(this)->CreateEditor(this, Bounds());
            }
        };
    }
    String GetEditorText() override { return String(""); }
    void SetEditorText(String t) override { Note("set " + std::string(t.c_str())); }
    void EndEdit() override
    {
        Note("end");
        open = false;
    }
    void CancelEdit() override
    {
        Note("cancel");
        open = false;
    }
    bool open = false;
};

} // namespace

TEST_F(X11View, TheInPlaceFieldTakesTypingAndReturnAndKeepsItsClicks)
{
    EditablePane* edit = nullptr;
    Toolkit::RunSync([&] {
        edit = new EditablePane();
        // Covers (20,200) to (170,224), so the clicks at (40,210) and (60,210) both fall on it.
        root->CreateChild(edit, Rect(20, 200, 150, 24));
    });
    ClickAt(40, 210);
    // Keys typed before the field is open would not reach it.
    ASSERT_TRUE(WaitFor([&] {
        bool open = false;
        Toolkit::RunSync([&] { open = view->OpenFieldNow() != nullptr; });
        return open;
    }));
    // Drops the press that opened the field, so any "edit down" left in the log comes from the
    // click inside it.
    edit->Take();
    ClickAt(60, 210); // inside the field: never the tree's
    for (KeySym k : {XK_a, XK_b, XK_c})
        input->Tap(k);
    input->Tap(XK_Return);
    ASSERT_TRUE(Saw(edit, "set abc"));
    const std::vector<std::string> log = edit->Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
    // The host hears EndEdit first and gets the text after it.
    EXPECT_LT(std::find(log.begin(), log.end(), "end"), std::find(log.begin(), log.end(), "set abc"));
    for (const std::string& line : log)
        EXPECT_EQ(line.find("edit down"), std::string::npos) << line;

    ClickAt(40, 210);
    ASSERT_TRUE(WaitFor([&] {
        bool open = false;
        Toolkit::RunSync([&] { open = view->OpenFieldNow() != nullptr; });
        return open;
    }));
    input->Tap(XK_x);
    input->Tap(XK_Escape);
    ASSERT_TRUE(Saw(edit, "cancel"));
    // The earlier "set abc" went with Take, so this speaks for the cancelled "x" alone.
    EXPECT_FALSE(edit->Saw("set"));
    Toolkit::RunSync([&] {
        edit->Destroy();
        delete edit;
    });
}

TEST_F(X11View, AHiddenWindowLeavesTheScreenAndShowingBringsItBack)
{
    // The embedded view, and a top-level window, which is withdrawn from the window manager.
    X11RootView* frame = nullptr;
    Window frameWindow = 0;
    Toolkit::RunSync([&] {
        frame = new X11RootView(0, 120, 80, "hide me");
        frame->Show();
        frameWindow = frame->NativeWindow();
    });
    Display* d = input->Connection();
    const auto state = [d](Window w) {
        XWindowAttributes a;
        // -1 matches no map state, so a failed query satisfies none of the waits.
        return XGetWindowAttributes(d, w, &a) ? a.map_state : -1;
    };
    for (std::pair<X11RootView*, Window> each : {std::pair(view, viewWindow), std::pair(frame, frameWindow)}) {
        ASSERT_TRUE(WaitFor([&] { return state(each.second) == IsViewable; }));
        Toolkit::RunSync([&] { each.first->System().HideWindow(each.first->Window()); });
        // IsUnmapped means the window itself is unmapped; a hidden parent would give IsUnviewable.
        EXPECT_TRUE(WaitFor([&] { return state(each.second) == IsUnmapped; }));
        Toolkit::RunSync([&] { each.first->Show(); });
        EXPECT_TRUE(WaitFor([&] { return state(each.second) == IsViewable; }));
    }
    Toolkit::RunSync([&] { delete frame; });
}

namespace {

// Adds nothing to the fixture, but gives the loop tests a suite name to filter by.
struct X11LoopThreads : X11View {};

} // namespace

TEST_F(X11LoopThreads, OtherThreadsInvalidateAndRunOnTheUiThreadWhileItPaints)
{
    Toolkit::RunSync([&] { probe->SetBackgroundColor(Color(0xFF, 0, 0)); });
    std::atomic<int> ran {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is copied because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Called straight from the worker threads; x stays below 380 and y below 280, so
                // each 20 by 20 square fits the 400 by 300 view.
                view->Invalidate(Rect((i * 7 + t) % 380, (i * 3) % 280, 20, 20));
                if (i % 10 == 0)
                    Toolkit::RunSync([&] { root->GetFocusOwner();
                        ++ran; });
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // 20 of the 200 turns in each of 3 threads, and RunSync returns after its work, so joining the
    // threads is enough.
    EXPECT_EQ(ran, 60);
    view->Invalidate(Rect(0, 0, 400, 300));
    EXPECT_TRUE(WaitFor([&] {
        Toolkit::RunSync([] {}); // one more turn of the loop
        XImage* image = XGetImage(input->Connection(), viewWindow, 50, 50, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // Compares the low 24 bits, the red, green and blue; higher bits of a pixel may hold
        // anything.
        return (pixel & 0xFFFFFF) == 0xFF0000;
    }));
}

TEST_F(X11LoopThreads, WorkQueuedBehindATaskThatRunsANestedLoopRunsInsideIt)
{
    // A modal sheet opened by posted work runs a nested loop; work queued behind it (a
    // quit request among it) must run there, not wait for the sheet to end.
    zorvanta::x11::WindowSystem* system = Toolkit::System();
    ASSERT_NE(system, nullptr);
    std::atomic<bool> behindRan {false}, nestedEnded {false}, gaveUp {false};
    Toolkit::RunSync([&] {
        // Both queued in one turn, so the second waits behind the first.
        system->Post([&] {
            system->RunUntil([&] { return behindRan.load() || gaveUp.load(); });
            nestedEnded = true;
        });
        system->Post([&] { behindRan = true; });
    });
    // A failure ends the nested loop instead of hanging the test.
    if (!WaitFor([&] { return nestedEnded.load(); }, 20000)) {
        gaveUp = true;
        // Setting the flag does not turn a sleeping loop; the wake makes it look at its condition
        // again.
        system->Wake();
        // The posted tasks refer to this test's locals, so they must end before it returns.
        ASSERT_TRUE(WaitFor([&] { return nestedEnded.load(); }));
    }
    EXPECT_TRUE(behindRan.load());
    // After giving up, the queued work may still run once the nested loop has ended, so behindRan
    // alone would not show the failure.
    EXPECT_FALSE(gaveUp.load()) << "the queued work waited for the nested loop to end";
}
