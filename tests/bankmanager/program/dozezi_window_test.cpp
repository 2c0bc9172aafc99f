// The dialog in a window, on the test's own Xvfb, driven by XTest as a user would.
#include "bankmanager/program/WindowDozEziDlg.h"
#include "ui/Xvfb.h"

#include "ui/Pane.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootView.h"

#include <gtest/gtest.h>

#include <atomic>

#include <X11/Xlib.h>

using namespace Zorvanta;
using zorvanta::x11::Toolkit;
using kvtest::WaitFor;

namespace {

// Stands in for the manager behind the dialog. The counters are atomic because the window's events
// reach Process on another thread than the test, which reads processed and sets banks.
struct FakeController : IDozEzi {
    bool SetSourceBase() override { return true; }
    bool SetTargetPath(const char*) override { return true; }
    int EstimateBaseSize(const int* rates) override
    {
        // Integer division gives each chosen rate a size that is easy to tell apart: 44100 adds
        // 44, 48000 adds 48, and both together 92.
        int n = 0;
        for (int i = 0; i < 6; ++i)
            n += rates[i] ? static_cast<int>(rate[i] / 1000) : 0;
        return n;
    }
    void Process() override { ++processed; }
    void Cancel() override {}
    int GetStatus() override { return status; }
    int GetBanksCreated() override { return banks; }
    const unsigned rate[6] = {44100, 48000, 88200, 96000, 176400, 192000};
    std::atomic<int> processed {0};
    std::atomic<int> status {2};
    std::atomic<int> banks {0};
};

struct DialogWindow : ::testing::Test {
    std::unique_ptr<kvtest::XInput> input;
    // The dialog holds a pointer to this controller, so the controller is declared before it and
    // outlives it.
    FakeController controller;
    String source {"/data/Kavel4_0AC44.zvn"};
    String target {"/data/banks/"};
    std::unique_ptr<WindowDozEziDlg> dialog;
    unsigned long window = 0;
    int originX = 0, originY = 0;

    void SetUp() override
    {
        if (!kvtest::XvfbServer::Shared())
            GTEST_SKIP() << "Xvfb not available: " << kvtest::XvfbServer::Error();
        input = std::make_unique<kvtest::XInput>();
        ASSERT_TRUE(input->ok());
    }
    void Open(const char* mode, const int* existing)
    {
        dialog = WindowDozEziDlg::Make(&controller, mode, source, target);
        ASSERT_NE(dialog, nullptr);
        // Everything that touches the open dialog goes through RunSync; OnTimer comes last so that
        // the values set just before it reach the controls.
        Toolkit::RunSync([&] {
            dialog->SetCheckBoxes(existing);
            dialog->SetExistingInfo(existing);
            dialog->SetFreeDiskSpace();
            dialog->OnTimer();
            window = dialog->View()->NativeWindow();
        });
        // The server maps the window in its own time. Its origin is taken only once it is
        // viewable, since the clicks are computed from that position.
        ASSERT_TRUE(WaitFor([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(input->Connection(), window, &a) && a.map_state == IsViewable;
        }));
        input->Origin(window, originX, originY);
    }
    void TearDown() override { dialog.reset(); }
    // Clicks the middle of a control, then lets the timer apply what the click changed.
    void Click(int id)
    {
        GuiRect places[DozEziDlg::kControlCount];
        int w = 0, h = 0;
        // The places come from the layout of the dialog's own mode, so a click follows a control
        // wherever that mode puts it.
        GuiLayout(dialog->Mode(), places, w, h);
        const GuiRect& r = places[id];
        // Aims 7 pixels in from the left edge at half the height: a control at y 100 with height
        // 20 is hit at originY + 110.
        input->MoveTo(originX + r.x + 7, originY + r.y + r.height / 2);
        input->Click(1);
        input->Sync();
    }
    void Tick()
    {
        Toolkit::RunSync([] {});
        Toolkit::RunSync([&] { dialog->OnTimer(); });
    }
    bool Enabled(int id)
    {
        bool enabled = false;
        // RunSync returns after the call has run, which is what lets the lambda write to a local
        // variable by reference.
        Toolkit::RunSync([&] { enabled = dialog->PaneOf(id)->IsEnabled(); });
        return enabled;
    }
    bool Visible(int id)
    {
        bool visible = false;
        Toolkit::RunSync([&] { visible = dialog->PaneOf(id)->IsVisible(); });
        return visible;
    }
    std::string SizeLabel() { return dialog->Control(DozEziDlg::kSizeLabel).GetText().c_str(); }
};

} // namespace

TEST_F(DialogWindow, TheManagerIs536By317AndTheOtherModes536By260)
{
    const int none[6] = {};
    for (const auto& [mode, height] : {std::pair {"", 317}, std::pair {"install", 260}, std::pair {"uninstall", 260},
             std::pair {"create48000", 260}}) {
        Open(mode, none);
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(input->Connection(), window, &a));
        EXPECT_EQ(a.width, 536) << mode;
        EXPECT_EQ(a.height, height) << mode;
        dialog.reset();
    }
}

TEST_F(DialogWindow, TickingARateChangesTheSizeAndEnablesApplyUntickingDisablesIt)
{
    // 44100 exists and stays ticked, so at first nothing is to be done: Apply is disabled and the
    // size is 0 M.
    const int existing[6] = {1, 0, 0, 0, 0, 0};
    Open("", existing);
    EXPECT_FALSE(Enabled(DozEziDlg::kApply));
    EXPECT_EQ(SizeLabel(), "0 M");
    Click(DozEziDlg::kFirstRateBox + 1); // 48000
    // The click travels through the X server before the dialog sees it, so the timer is run again
    // and again until the button follows.
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        return Enabled(DozEziDlg::kApply);
    }));
    // Only the new rate counts: 48000 / 1000 = 48, without the 44 of the bank already there.
    EXPECT_EQ(SizeLabel(), "48 M");
    EXPECT_TRUE(input->Snapshot(window, KAVELIN_BUILD_DIR "/bankmanager.png"));
    Click(DozEziDlg::kFirstRateBox + 1);
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        return !Enabled(DozEziDlg::kApply);
    }));
    EXPECT_EQ(SizeLabel(), "0 M");
}

TEST_F(DialogWindow, TheInstallerWants44100WithItsBoxHiddenAndClosesAfterABatch)
{
    const int none[6] = {};
    Open("install", none);
    EXPECT_EQ(dialog->Wanted(0), 1);
    EXPECT_FALSE(Visible(DozEziDlg::kFirstRateBox));
    Click(DozEziDlg::kApply);
    ASSERT_TRUE(WaitFor([&] { return controller.processed == 1; }));
    // The fake makes no bank, so the test raises the count itself, after Process was seen; the
    // dialog's next timer run notices it and quits.
    controller.banks = 1;
    Tick();
    EXPECT_TRUE(dialog->Quitting());
}

TEST_F(DialogWindow, TheUninstallerShows44100DisabledAndUninstallDeletesAndQuits)
{
    const int existing[6] = {1, 1, 0, 0, 0, 0};
    Open("uninstall", existing);
    EXPECT_TRUE(Visible(DozEziDlg::kFirstRateBox));
    EXPECT_FALSE(Enabled(DozEziDlg::kFirstRateBox));
    Click(DozEziDlg::kApply);
    ASSERT_TRUE(WaitFor([&] { return controller.processed == 1; }));
    // No bank count is raised here: unlike the installer, the uninstaller quits on the click
    // itself, with all six rates no longer wanted.
    EXPECT_TRUE(dialog->Quitting());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->Wanted(i), 0);
}
