// The dialog's deferred changes across threads: the creator's worker only stores values
// and flags under each control's lock; the widgets change on the main thread's tick.
#include "bankmanager/program/DozEziDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Zorvanta;

namespace {

struct IdleController : IDozEzi {
    bool SetSourceBase() override { return true; }
    bool SetTargetPath(const char*) override { return true; }
    int EstimateBaseSize(const int* rates) override
    {
        int n = 0;
        for (int i = 0; i < 6; ++i)
            n += rates[i] ? 100 : 0;
        return n;
    }
    void Process() override {}
    void Cancel() override {}
    int GetStatus() override { return 3; } // busy: nothing starts by itself
    int GetBanksCreated() override { return 0; }
};

class CountingDialog final : public DozEziDlg {
public:
    using DozEziDlg::DozEziDlg;
    bool HasWindow() const override { return true; }
    void ModalDialog() override {}
    std::atomic<int> applied {0};
    std::atomic<int> offMain {0};
    std::thread::id main = std::this_thread::get_id();
    std::string lastPercentage;

protected:
    void Apply(int id, const GuiControl::Snapshot& change) override
    {
        ++applied;
        if (std::this_thread::get_id() != main)
            ++offMain;
        if (id == kPercentage)
            lastPercentage = change.text.c_str();
    }
    void ShowError(int) override {}
    bool Ask(const char*, const char*) override { return false; }
};

} // namespace

TEST(DozEziDialogThreads, WorkerSettersTouchNoWidgetBeforeTheTimerApplies)
{
    IdleController controller;
    String source("/src/Kavel4.zvs"), target("/banks/");
    CountingDialog dialog(&controller, "", source, target);
    dialog.OnTimer(); // what construction set
    std::thread worker([&] {
        dialog.InitProgressBar(400, 1);
        for (int step = 1; step <= 400; ++step) {
            dialog.SetProgressBar(step, 400);
            if (step % 50 == 0)
                dialog.ShowProgressText("Creating bank for 48000; please wait ...");
        }
        int existing[6] = {1, 0, 0, 0, 0, 0};
        dialog.SetCheckBoxes(existing);
        dialog.SetExistingInfo(existing);
        dialog.SetErrorStatus(0);
    });
    // Meanwhile the main thread ticks, as the dialog's timer does.
    for (int i = 0; i < 200; ++i)
        dialog.OnTimer();
    worker.join();
    dialog.OnTimer();
    EXPECT_EQ(dialog.offMain, 0);
    EXPECT_EQ(dialog.lastPercentage, "99.9%");
    EXPECT_EQ(dialog.Existing(0), 1);
    EXPECT_EQ(dialog.Wanted(0), 1);
    // Stored, not applied: a setter with no tick after it leaves the widget as it was.
    const int before = dialog.applied;
    std::thread([&] { dialog.ShowProgressText("later"); }).join();
    EXPECT_EQ(dialog.applied, before);
    EXPECT_STREQ(dialog.Control(DozEziDlg::kProgressText).Peek().text.c_str(), "later");
    dialog.OnTimer();
    EXPECT_GT(dialog.applied, before);
}
