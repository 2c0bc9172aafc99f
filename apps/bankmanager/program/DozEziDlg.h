#pragma once
// Zorvanta::DozEziDlg: the bank manager's dialog as its controller sees it, in one of four
// modes (GuiType), with 23 table-driven controls whose changes are deferred: setters on
// either thread only store values and pending flags under each control's lock, and the
// 0.1 s timer (OnTimer, main thread) applies them. A subclass shows the controls: on the
// toolkit in a window, or headless (HeadlessDozEziDlg) as lines on standard output and
// standard error.
//
// The two per-rate arrays (wanted, existing; six entries in config::kRates order) are
// guarded by a mutex of their own, since the controller reads them from the creator's
// thread too.
//
// Thread roles: the setters the controller calls [any]; OnTimer, the user's actions and
// ModalDialog [main].
#include "base/CriticalSection.h"
#include "base/String.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace Zorvanta {

// The controller, as the dialog calls it (operations in slot order).
class IDozEzi {
public:
    virtual bool SetSourceBase() = 0;
    virtual bool SetTargetPath(const char* earlier) = 0;
    // Megabytes of full banks for every rate whose entry of the six is non-zero.
    virtual int EstimateBaseSize(const int* rates) = 0;
    virtual void Process() = 0;
    virtual void Cancel() = 0;
    virtual int GetStatus() = 0;
    virtual int GetBanksCreated() = 0;
    virtual ~IDozEzi() = default;
};

enum GuiType : int { kGuiManager = 0, kGuiInstaller = 1, kGuiUninstaller = 2, kGuiCreate = 3 };

struct GuiMode {
    GuiType type = kGuiManager;
    int rateIndex = 0; // create mode's rate, an index of config::kRates
};
// "install", "uninstall" (any case), "create" + rate (first six characters in any case; a
// rate not among the six, or none, selects 44100); anything else the manager.
GuiMode ParseGuiMode(const char* text);

// Label 14: "%d M to free", "%d G to free", "%d G" or "%d M".
std::string SizeText(int megabytes);
// Label 16: "%d G" from 1025 MB on, else "%d M".
std::string FreeSpaceText(unsigned megabytes);
// Free space of the volume holding path, rounded up to megabytes; 0 when unknown.
unsigned UtilGetFreeDiskSpace(const char* path);

// The controls' places (GuiCtrlLayout: gap, width, height, row advance per control, every
// number scaled by 120/100, truncated; margins 9) and the window's size in one mode.
struct GuiRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
void GuiLayout(GuiType mode, GuiRect* controls, int& windowWidth, int& windowHeight);
// "Kavelin Bank Manager", with " Installer" or " Uninstaller".
const char* GuiWindowTitle(GuiType mode);
// The control kinds (GuiCtrlTypes): 0 label, 1 push button, 2 check box, 3 group box,
// 4 progress bar, 5 path field.
int GuiControlKind(int id);

struct ErrEntry {
    const char* title;
    const char* text;
};
// Entries 1 to 5 at indices 0 to 4.
extern const ErrEntry ErrTbl[5];

// One control: shown, enabled, status, and the pending flags that the timer applies.
class GuiControl {
public:
    enum Pending : int { kShown = 1, kEnabled = 2, kText = 4, kValue = 8, kRange = 16, kStatus = 128 };
    virtual ~GuiControl() = default;
    virtual void SetText(const char*) {}
    virtual String GetText();
    virtual void SetRange(int, int) {}
    virtual void SetValue(int) {}
    void SetShow(int shown);
    void SetEnable(int enabled);
    void SetStatus(int status);

    // What the timer takes: the flags (cleared) and a copy of the values, under the lock.
    struct Snapshot {
        int flags = 0;
        int shown = 1;
        int enabled = 1;
        int status = 0;
        String text;
        int value = 0;
        int minimum = 0;
        int maximum = 10;
    };
    Snapshot Take();
    // The values as they stand (pending or applied).
    Snapshot Peek();

protected:
    void Mark(int flag) { mFlags |= flag; }
    CriticalSection mLock;
    int mShown = 1;
    int mEnabled = 1;
    int mFlags = 0;
    int mStatus = 0;
    String mText;
    int mValue = 0;
    int mMinimum = 0;
    int mMaximum = 10;
};

class GuiStaticBox : public GuiControl {
public:
    void SetText(const char* text) override;
    String GetText() override;
};

class GuiValueBox : public GuiStaticBox {
public:
    void SetValue(int value) override;
    String GetText() override;
};

class GuiRangeBox : public GuiValueBox {
public:
    void SetRange(int minimum, int maximum) override;
    String GetText() override { return String(); }
};

class DozEziDlg {
public:
    static constexpr int kControlCount = 23;
    // Control ids.
    enum : int {
        kSourceField = 1, kChooseSource = 2, kTargetField = 4, kChooseTarget = 5, kRateGroup = 6, kFirstRateBox = 7,
        kSizeLabel = 14, kFreeLabel = 16, kProgressText = 17, kPercentage = 18, kProgressBar = 19, kCancel = 20,
        kApply = 21, kClose = 22,
    };

    DozEziDlg(IDozEzi* controller, const char* modeText, String& source, String& target);
    virtual ~DozEziDlg();
    DozEziDlg(const DozEziDlg&) = delete;
    DozEziDlg& operator=(const DozEziDlg&) = delete;

    // Whether the dialog can be shown (a window, or the headless form).
    virtual bool HasWindow() const = 0;
    // Runs the loop with the timer until the dialog quits.
    virtual void ModalDialog() = 0;

    // For the controller [any].
    void EnableControls(int enable);
    void ShowProgressText(const char* text);
    void InitProgressBar(int steps, int cancellable);
    void SetProgressBar(int step, int steps);
    void EndProgress();
    void SetErrorStatus(int entry);
    void SetCheckBoxes(const int* existing);
    void SetExistingInfo(const int* existing);
    void SetFreeDiskSpace();
    // The per-rate arrays [any].
    int Wanted(int index);
    int Existing(int index);
    void GetArrays(int* wanted, int* existing);

    GuiType Mode() const { return mMode.type; }
    int CreateIndex() const { return mMode.rateIndex; }
    GuiControl& Control(int id) { return *mControls[id]; }

    // [main] The timer's work, and the user's actions.
    void OnTimer();
    void HitRateBox(int index, bool ticked);
    void HitApply();
    void HitCancel();
    void HitClose();
    bool Quitting() const { return mQuit.load(); }

protected:
    // [main] Shows what a control's snapshot changed (id is its index).
    virtual void Apply(int id, const GuiControl::Snapshot& change) = 0;
    // [main] An alert ("Ok"); caution for entry 1, stop otherwise.
    virtual void ShowError(int entry) = 0;
    // [main] An alert with the text; answers whether the user said yes (headless: no).
    virtual bool Ask(const char* title, const char* text) = 0;
    // [main] A stop alert with "Ok".
    virtual void Tell(const char* title, const char* text) { (void)title, (void)text; }
    // [main] Create mode's start found the bank there already.
    virtual void NothingToDo() {}
    void Quit() { mQuit = true; }
    // [main] The close box or a close request.
    void CloseRequested();
    IDozEzi* Controller() const { return mController; }
    String& mSource;
    String& mTarget;

private:
    void ApplyAll();

    IDozEzi* mController;
    GuiMode mMode;
    GuiControl* mControls[kControlCount] = {};
    std::mutex mArraysLock;
    int mWanted[6] = {};
    int mExisting[6] = {};
    std::atomic<bool> mCloseWanted {false};
    std::atomic<bool> mQuit {false};
    bool mAutoStart = true;
};

// Without a display: the same controls and timer on a loop of 100 ms ticks; progress texts
// and percentages go to standard output, error-table entries to standard error.
class HeadlessDozEziDlg final : public DozEziDlg {
public:
    using DozEziDlg::DozEziDlg;
    bool HasWindow() const override { return true; }
    void ModalDialog() override;
    // Entries shown so far (the last one), 0 when none.
    int LastError() const { return mLastError.load(); }

protected:
    void Apply(int id, const GuiControl::Snapshot& change) override;
    void ShowError(int entry) override;
    bool Ask(const char*, const char*) override { return false; }
    void NothingToDo() override;

private:
    std::atomic<int> mLastError {0};
};

} // namespace Zorvanta
