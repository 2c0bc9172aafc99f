/*
 * Holds the dialog's logic apart from any window system: titles, layout and choices for each mode,
 * and a headless variant that prints to the console. Setters may be called from the main thread or
 * the creator's worker; they store a value in a control under its lock and mark it as changed.
 * OnTimer, on the main thread, takes the marked changes through ApplyAll and hands them to Apply,
 * so the worker neither draws nor shows errors itself. User actions arrive through the Hit
 * methods, which update the wanted rates under mArraysLock or call the controller.
 */
#include "bankmanager/program/DozEziDlg.h"

#include "bankmanager/Config.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <thread>

namespace Zorvanta {

using bankmanager::config::kRateCount;
using bankmanager::config::kRates;

// The row order is fixed by the numbers DozEzi::Fail is given: entry 1 is the first row, so
// readers index with entry - 1.
const ErrEntry ErrTbl[5] = {
    {"Bank(s) creation failed.", "Cancelled by user."},
    {"Bank(s) creation failed.", "Unexpected error occurred."},
    {"Access error.", "Cannot access target path."},
    {"Access error.", "Cannot access source/target path."},
    {"Select source.", "The file selected is invalid or corrupted."},
};

namespace {

// GuiControlKind returns these as plain ints, so the numbers must stay as they are for its
// callers.
enum Kind { kLabel = 0, kButton = 1, kCheck = 2, kGroup = 3, kProgress = 4, kPath = 5 };

// Indexed by control id, as kTitles and kLayout are; a control added or moved in one table must be
// added or moved in all three, and in the ids used by TitleOf and HiddenIn.
constexpr int kKinds[DozEziDlg::kControlCount] = {kLabel, kPath, kButton, kLabel, kPath, kButton, kGroup, kCheck,
    kCheck, kCheck, kCheck, kCheck, kCheck, kLabel, kLabel, kLabel, kLabel, kLabel, kLabel, kProgress, kButton,
    kButton, kButton};

// The manager's titles; null: none.
constexpr const char* kTitles[DozEziDlg::kControlCount] = {"Source bank file:", " Not selected.", "...",
    "Kavelin banks destination folder:", " Not selected.", "...", "Choose target sample rates:", "44100", "48000",
    "88200", "96000", "176400", "192000", "Disk space required:", "", "Free disk space available:", "", nullptr,
    nullptr, nullptr, "Cancel", "Apply", "Close"};

// Per mode, the titles that differ.
const char* TitleOf(GuiType mode, int id)
{
    switch (mode) {
    case kGuiInstaller:
        if (id == 3)
            return "Kavelin banks installation folder:";
        if (id == 21)
            return "Install";
        break;
    case kGuiUninstaller:
        if (id == 3)
            return "Kavelin banks folder to clean:";
        if (id == 6)
            return "Sample rates to clean:";
        if (id == 13)
            return "Disk space to free:";
        if (id == 21)
            return "Uninstall";
        break;
    case kGuiCreate:
        if (id == 3)
            return "";
        if (id == 6)
            return "Creating Kavelin bank";
        if (id == 21)
            return "Create";
        break;
    case kGuiManager:
        break;
    }
    // Whatever a mode does not rename keeps the manager's title. A null here means the constructor
    // sets no text, whereas the empty title of create mode is set as text.
    return kTitles[id];
}

// The controls a mode leaves out (its layout all zero).
bool HiddenIn(GuiType mode, int id)
{
    switch (mode) {
    case kGuiInstaller:
    case kGuiCreate:
        return id == 0 || id == 1 || id == 2 || id == 22;
    case kGuiUninstaller:
        return id == 0 || id == 1 || id == 2 || id == 15 || id == 16 || id == 22;
    case kGuiManager:
        break;
    }
    return false;
}

String Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return String(text);
}

// Sizes are in units before Scaled. The gap is counted from the right edge of the control before;
// a nonzero advance ends the row and moves the next one down by that much.
struct Layout {
    int gap, width, height, advance;
};

// The manager's layout; the other modes zero the controls they leave out (their row
// advances stay) and move Apply to the right.
constexpr Layout kLayout[DozEziDlg::kControlCount] = {{0, 200, 16, 16}, {0, 396, 20, 0}, {4, 32, 20, 32},
    {0, 200, 16, 16}, {0, 396, 20, 0}, {4, 32, 20, 32}, {0, 432, 48, 20}, {12, 62, 16, 0}, {8, 62, 16, 0},
    {8, 62, 16, 0}, {8, 62, 16, 0}, {8, 62, 16, 0}, {8, 62, 16, 40}, {0, 104, 16, 0}, {4, 70, 16, 0},
    {4, 144, 16, 0}, {4, 70, 16, 24}, {8, 300, 16, 0}, {8, 42, 16, 16}, {0, 360, 20, 0}, {8, 60, 20, 32},
    {252, 80, 24, 0}, {16, 80, 24, 24}};

// Integer arithmetic that drops the fraction: 62 units give 7440 / 100 = 74.
int Scaled(int units) { return units * 120 / 100; }

} // namespace

// Works in two passes: the first settles which controls take part and which of them ends each row,
// the second walks the ids from left to right and top to bottom, placing them.
void GuiLayout(GuiType mode, GuiRect* controls, int& windowWidth, int& windowHeight)
{
    constexpr int kMargin = 9;
    // A control the mode leaves out has no place; when it ended a row with a control
    // still shown, that control ends the row instead, and a row left empty goes.
    Layout layout[DozEziDlg::kControlCount];
    for (int id = 0, rowStart = 0; id < DozEziDlg::kControlCount; ++id) {
        layout[id] = kLayout[id];
        // Puts Apply's right edge where Close ends in the manager. After scaling, 302 + 96 + 19 +
        // 96 = 513 there, and 417 + 96 = 513 here.
        if (id == DozEziDlg::kApply && mode != kGuiManager)
            layout[id].gap = 348;
        if (HiddenIn(mode, id)) {
            const int advance = layout[id].advance;
            layout[id] = Layout {0, 0, 0, 0};
            // Hands the advance of a hidden row end to the last shown control of the same row. In
            // the uninstaller ids 15 and 16 are hidden, so the 24 of id 16 goes to id 14.
            for (int before = id - 1; advance && before >= rowStart; --before) {
                if (!HiddenIn(mode, before)) {
                    layout[before].advance = advance;
                    break;
                }
            }
        }
        // Reads kLayout and not the local copy, whose advance was zeroed if this control is
        // hidden; the row would otherwise seem to continue.
        if (kLayout[id].advance)
            rowStart = id + 1;
    }
    int cursor = kMargin, top = kMargin, widest = 0;
    for (int id = 0; id < DozEziDlg::kControlCount; ++id) {
        const Layout l = layout[id];
        GuiRect r;
        r.x = cursor + Scaled(l.gap);
        r.y = top;
        r.width = Scaled(l.width);
        r.height = Scaled(l.height);
        // The array may be null when only the window size is wanted.
        if (controls)
            controls[id] = r;
        cursor = r.x + r.width;
        widest = std::max(widest, cursor);
        if (l.advance) {
            top += Scaled(l.advance);
            cursor = kMargin;
        }
    }
    // The group box reaches furthest right: 9 + 518 = 527, so the window is 536 wide with the
    // right margin.
    windowWidth = std::max(widest + kMargin, 10);
    windowHeight = top + kMargin;
}

const char* GuiWindowTitle(GuiType mode)
{
    switch (mode) {
    case kGuiInstaller:
        return "Kavelin Bank Manager Installer";
    case kGuiUninstaller:
        return "Kavelin Bank Manager Uninstaller";
    default:
        return "Kavelin Bank Manager";
    }
}

int GuiControlKind(int id) { return id >= 0 && id < DozEziDlg::kControlCount ? kKinds[id] : 0; }

// Null or an unknown word gives the default GuiMode. The words match without regard to case,
// "install" and "uninstall" as a whole but "create" as a prefix with the rate behind it:
// "create48000" sets rateIndex to the place of 48000 in kRates, and a number not in kRates leaves
// it at its default.
GuiMode ParseGuiMode(const char* text)
{
    GuiMode mode;
    if (!text)
        return mode;
    if (strcasecmp(text, "install") == 0) {
        mode.type = kGuiInstaller;
    } else if (strcasecmp(text, "uninstall") == 0) {
        mode.type = kGuiUninstaller;
    } else if (std::strlen(text) > 5 && strncasecmp(text, "create", 6) == 0) {
        mode.type = kGuiCreate;
        const long rate = std::strtol(text + 6, nullptr, 10);
        for (int i = 0; i < kRateCount; ++i)
            if (rate == static_cast<long>(kRates[i]))
                mode.rateIndex = i;
    }
    return mode;
}

// Sizes above 1023 are rounded to the nearest G: 1535 gives "1 G" and 1536 gives "2 G". Negative
// sizes mean space gained and drop the fraction: -1536 gives "1 G to free".
std::string SizeText(int megabytes)
{
    char text[64];
    // Wide enough that no size (the sum of predictions) overflows on the way.
    const long long mb = megabytes;
    if (mb < 0) {
        if (mb > -1024)
            std::snprintf(text, sizeof text, "%lld M to free", -mb);
        else
            std::snprintf(text, sizeof text, "%lld G to free", -mb / 1024);
    } else if (mb > 1023) {
        std::snprintf(text, sizeof text, "%lld G", (mb + 512) / 1024);
    } else {
        std::snprintf(text, sizeof text, "%lld M", mb);
    }
    return text;
}

// Exactly 1024 still reads "1024 M"; from 1025 on the fraction is dropped, so 2047 reads "1 G".
std::string FreeSpaceText(unsigned megabytes)
{
    char text[64];
    if (megabytes >= 1025)
        std::snprintf(text, sizeof text, "%u G", megabytes / 1024);
    else
        std::snprintf(text, sizeof text, "%u M", megabytes);
    return text;
}

// Returns megabytes rounded up, so a single free byte counts as 1. An empty path or a failed query
// gives 0, which callers cannot tell from a full disk.
unsigned UtilGetFreeDiskSpace(const char* path)
{
    struct statvfs fs;
    if (!path || !*path || statvfs(path, &fs) != 0)
        return 0;
    // Widened before the multiplication, so the byte count does not overflow where the system's
    // fields are 32 bits wide.
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return static_cast<unsigned>((bytes + (1ull << 20) - 1) >> 20);
}

// Controls.

String GuiControl::GetText() { return String(); }

// As in the other setters, value and mark change under one lock, so Take cannot see the one
// without the other. Several changes between two timer ticks merge, and only the last value
// reaches Apply.
void GuiControl::SetShow(int shown)
{
    CriticalSectionLock hold(mLock);
    mShown = shown;
    Mark(kShown);
}

void GuiControl::SetEnable(int enabled)
{
    CriticalSectionLock hold(mLock);
    mEnabled = enabled;
    Mark(kEnabled);
}

void GuiControl::SetStatus(int status)
{
    CriticalSectionLock hold(mLock);
    mStatus = status;
    Mark(kStatus);
}

// Copies the state and leaves the change flags set, so a later Take still delivers them.
GuiControl::Snapshot GuiControl::Peek()
{
    CriticalSectionLock hold(mLock);
    Snapshot s;
    s.flags = mFlags;
    s.shown = mShown;
    s.enabled = mEnabled;
    s.status = mStatus;
    s.text = mText;
    s.value = mValue;
    s.minimum = mMinimum;
    s.maximum = mMaximum;
    return s;
}

GuiControl::Snapshot GuiControl::Take()
{
    CriticalSectionLock hold(mLock);
    // Peek takes mLock again while it is held here, so the lock must allow the same thread to
    // enter twice. Copying and clearing under the outer lock keeps a change from being lost
    // between them.
    Snapshot s = Peek();
    mFlags = 0;
    return s;
}

void GuiStaticBox::SetText(const char* text)
{
    CriticalSectionLock hold(mLock);
    mText = text ? text : "";
    Mark(kText);
}

String GuiStaticBox::GetText()
{
    CriticalSectionLock hold(mLock);
    return mText;
}

void GuiValueBox::SetValue(int value)
{
    CriticalSectionLock hold(mLock);
    mValue = value;
    Mark(kValue);
}

String GuiValueBox::GetText()
{
    CriticalSectionLock hold(mLock);
    return Format("%d", mValue);
}

void GuiRangeBox::SetRange(int minimum, int maximum)
{
    CriticalSectionLock hold(mLock);
    mMinimum = minimum;
    mMaximum = maximum;
    Mark(kRange);
}

// The dialog.

DozEziDlg::DozEziDlg(IDozEzi* controller, const char* modeText, String& source, String& target)
    : mSource(source), mTarget(target), mController(controller), mMode(ParseGuiMode(modeText))
{
    // Builds the controls by kind and then sets their starting state through the ordinary setters,
    // so the first ApplyAll delivers titles and hidden states like later changes.
    for (int id = 0; id < kControlCount; ++id) {
        switch (kKinds[id]) {
        case kCheck:
            mControls[id] = new GuiValueBox();
            break;
        case kProgress:
            mControls[id] = new GuiRangeBox();
            break;
        default:
            mControls[id] = new GuiStaticBox();
            break;
        }
        if (const char* title = TitleOf(mMode.type, id))
            mControls[id]->SetText(title);
        if (HiddenIn(mMode.type, id))
            mControls[id]->SetShow(0);
    }
    // The 44100 box: hidden, except that the uninstaller shows it disabled.
    if (mMode.type == kGuiUninstaller)
        mControls[kFirstRateBox]->SetEnable(0);
    else
        mControls[kFirstRateBox]->SetShow(0);
    // The progress controls stay hidden until ShowProgressText and InitProgressBar show them for a
    // job.
    for (int id = kProgressText; id <= kCancel; ++id)
        mControls[id]->SetShow(0);
    // A known path replaces the " Not selected." title.
    if (!source.IsEmpty())
        mControls[kSourceField]->SetText(source.c_str());
    if (!target.IsEmpty())
        mControls[kTargetField]->SetText(target.c_str());
}

DozEziDlg::~DozEziDlg()
{
    for (GuiControl* control : mControls)
        delete control;
}

// Covers only the two choosers and Close. The rate boxes and Apply follow what was found on disk
// and are set by SetCheckBoxes and SetExistingInfo.
void DozEziDlg::EnableControls(int enable)
{
    for (int id : {kChooseSource, kChooseTarget, kClose})
        mControls[id]->SetEnable(enable);
}

void DozEziDlg::ShowProgressText(const char* text)
{
    mControls[kProgressText]->SetText(text);
    mControls[kProgressText]->SetShow(1);
}

// Called from the start report. The rate boxes are disabled so that the wanted rates do not change
// under a running batch. Cancel is shown for both kinds of job but enabled only for a creation.
void DozEziDlg::InitProgressBar(int steps, int cancellable)
{
    for (int i = 0; i < kRateCount; ++i)
        mControls[kFirstRateBox + i]->SetEnable(0);
    mControls[kProgressBar]->SetRange(0, steps);
    mControls[kProgressBar]->SetValue(0);
    mControls[kProgressBar]->SetShow(1);
    mControls[kPercentage]->SetText("0.0%");
    mControls[kPercentage]->SetShow(1);
    mControls[kCancel]->SetShow(1);
    mControls[kCancel]->SetEnable(cancellable);
}

void DozEziDlg::SetProgressBar(int step, int steps)
{
    mControls[kProgressBar]->SetValue(step);
    char text[32];
    // Scaled to 99.9, so the last step reads "99.9%": 10 of 10 gives 99.9, and 1 of 4 gives
    // 24.975, shown as "25.0%". A job of zero steps shows "0.0%" instead of dividing by zero.
    const float percent = steps > 0 ? static_cast<float>(step) * 99.9f / static_cast<float>(steps) : 0.0f;
    std::snprintf(text, sizeof text, "%2.1f%%", static_cast<double>(percent));
    mControls[kPercentage]->SetText(text);
}

// Reached once per batch, since AsyncProc returns earlier while another creation follows. In
// create mode a finished batch asks for the dialog to close; otherwise the buttons come back for
// another try.
void DozEziDlg::EndProgress()
{
    for (int id = kProgressText; id <= kCancel; ++id)
        mControls[id]->SetShow(0);
    if (mMode.type == kGuiCreate && mController->GetBanksCreated() != 0)
        mCloseWanted = true; // handled on the main thread, as the close box is
    else
        EnableControls(1);
}

// The number travels as the status of the Cancel control, so an error raised on the worker is
// shown by ApplyAll on the main thread.
void DozEziDlg::SetErrorStatus(int entry) { mControls[kCancel]->SetStatus(entry); }

// With an array, both stored and wanted rates take its values; with null, the wanted rates fall
// back to the stored ones and the boxes are disabled. Create mode then forces its own rate and the
// installer the first one. Example: rateIndex 1 and nothing on disk gives wanted {0,1,0,0,0,0},
// and that difference makes OnTimer start the creation.
void DozEziDlg::SetCheckBoxes(const int* existing)
{
    int wanted[kRateCount];
    {
        std::lock_guard<std::mutex> hold(mArraysLock);
        for (int i = 0; i < kRateCount; ++i) {
            if (existing)
                mExisting[i] = mWanted[i] = existing[i];
            else
                mWanted[i] = mExisting[i];
            if (mMode.type == kGuiCreate && i == mMode.rateIndex)
                mWanted[i] = 1;
            if (mMode.type == kGuiInstaller && i == 0)
                mWanted[i] = 1;
            wanted[i] = mWanted[i];
        }
    }
    const bool enable = existing && (mMode.type == kGuiManager || mMode.type == kGuiInstaller);
    for (int i = 0; i < kRateCount; ++i) {
        GuiControl& box = *mControls[kFirstRateBox + i];
        box.SetEnable(enable && !(i == 0 && mMode.type == kGuiUninstaller));
        box.SetValue(wanted[i] ? 1 : 0);
    }
    // Off until SetExistingInfo has compared the rates, so that one must be called afterwards.
    mControls[kApply]->SetEnable(0);
}

// Null means the stored rates, as after a click on a rate box. The size is that of the wanted
// rates less that of the present ones: if 48000 were predicted at 300 and 96000 at 700, adding
// 96000 to an existing 48000 shows "700 M", and unticking 48000 alone shows "300 M to free". The
// uninstaller shows the full size of its rates.
void DozEziDlg::SetExistingInfo(const int* existing)
{
    int wanted[kRateCount], had[kRateCount];
    GetArrays(wanted, had);
    const int* given = existing ? existing : had;
    const int needed = mMode.type == kGuiUninstaller
        ? mController->EstimateBaseSize(wanted)
        : mController->EstimateBaseSize(wanted) - mController->EstimateBaseSize(given);
    mControls[kSizeLabel]->SetText(SizeText(needed).c_str());
    // Only the manager needs a difference between wanted and present rates before Apply is
    // enabled.
    bool enable = mMode.type != kGuiManager;
    for (int i = 0; i < kRateCount && !enable; ++i)
        enable = wanted[i] != given[i];
    mControls[kApply]->SetEnable(enable);
}

void DozEziDlg::SetFreeDiskSpace()
{
    mControls[kFreeLabel]->SetText(FreeSpaceText(UtilGetFreeDiskSpace(mTarget.c_str())).c_str());
}

// The per-rate step calls this on the worker as well, hence the lock. An index out of range gives
// 0, as in Existing.
int DozEziDlg::Wanted(int index)
{
    std::lock_guard<std::mutex> hold(mArraysLock);
    return index >= 0 && index < kRateCount ? mWanted[index] : 0;
}

int DozEziDlg::Existing(int index)
{
    std::lock_guard<std::mutex> hold(mArraysLock);
    return index >= 0 && index < kRateCount ? mExisting[index] : 0;
}

// Copies both arrays under one lock so that they belong together; either pointer may be null.
void DozEziDlg::GetArrays(int* wanted, int* existing)
{
    std::lock_guard<std::mutex> hold(mArraysLock);
    for (int i = 0; i < kRateCount; ++i) {
        if (wanted)
            wanted[i] = mWanted[i];
        if (existing)
            existing[i] = mExisting[i];
    }
}

// Main thread.

void DozEziDlg::ApplyAll()
{
    // Take clears the flags, so a change is applied once. The range test on the status protects
    // the ErrTbl lookup in ShowError, which subtracts 1 without a check.
    for (int id = 0; id < kControlCount; ++id) {
        const GuiControl::Snapshot change = mControls[id]->Take();
        if (change.flags)
            Apply(id, change);
        if ((change.flags & GuiControl::kStatus) && change.status > 0 && change.status <= 5)
            ShowError(change.status);
    }
}

void DozEziDlg::OnTimer()
{
    ApplyAll();
    // The exchange reads and clears in one step, so a request from the worker is handled once.
    if (mCloseWanted.exchange(false))
        CloseRequested();
    const int status = mController->GetStatus();
    // The installer ends by itself after its first finished batch.
    if (mMode.type == kGuiInstaller && mController->GetBanksCreated() != 0)
        Quit();
    if (mMode.type == kGuiCreate && mAutoStart && status == 2) {
        // Cleared before Process, so that create mode starts only once; a later tick with status 2
        // would otherwise begin the creation again, for instance after a failure.
        mAutoStart = false;
        int wanted[kRateCount], existing[kRateCount];
        GetArrays(wanted, existing);
        bool differs = false;
        for (int i = 0; i < kRateCount; ++i)
            differs = differs || wanted[i] != existing[i];
        if (differs) {
            mControls[kApply]->SetEnable(0);
            mController->Process();
        } else {
            NothingToDo();
        }
    }
    // Waits for status 2, because before the source is analysed an empty list of banks need not
    // mean that the folder is empty.
    if (mMode.type == kGuiUninstaller && status == 2) {
        bool any = false;
        for (int i = 0; i < kRateCount; ++i)
            any = any || Existing(i) != 0;
        if (!any)
            Quit();
    }
}

// Stores the choice and then refreshes size and Apply. The lock must be released before
// SetExistingInfo, which takes mArraysLock again through GetArrays and would deadlock.
void DozEziDlg::HitRateBox(int index, bool ticked)
{
    if (index < 0 || index >= kRateCount)
        return;
    {
        std::lock_guard<std::mutex> hold(mArraysLock);
        mWanted[index] = ticked ? 1 : 0;
    }
    mControls[kFirstRateBox + index]->SetValue(ticked ? 1 : 0);
    SetExistingInfo(nullptr);
}

void DozEziDlg::HitApply()
{
    switch (mMode.type) {
    case kGuiInstaller: {
        bool any = false;
        for (int i = 0; i < kRateCount; ++i)
            any = any || Wanted(i) != 0;
        if (!any) {
            Tell("Select a sample rate", "Please select at least one sample rate to create a bank!");
            return;
        }
        mControls[kApply]->SetEnable(0);
        mController->Process();
        return;
    }
    case kGuiUninstaller: {
        {
            // With no rate wanted, Process removes the bank of each existing rate and starts no
            // creation, so the dialog can quit right after it. The lock ends first, because
            // Process reads the arrays through Wanted and Existing.
            std::lock_guard<std::mutex> hold(mArraysLock);
            for (int& w : mWanted)
                w = 0;
        }
        mController->Process();
        Quit();
        return;
    }
    case kGuiManager:
    case kGuiCreate:
        mControls[kApply]->SetEnable(0);
        mController->Process();
        return;
    }
}

// Only lowers the controller's go-on flag; the creator sees it at its next report, and the end
// report then closes the job.
void DozEziDlg::HitCancel() { mController->Cancel(); }

void DozEziDlg::HitClose()
{
    // The lowest bit is set in states 1 and 3, analysing and creating. Quitting then would leave a
    // job running behind a closed dialog.
    if ((mController->GetStatus() & 1) == 0)
        Quit();
}

// Serves the close box and the request from EndProgress. Installer and uninstaller ask first;
// create mode meets neither question and quits directly.
void DozEziDlg::CloseRequested()
{
    if (mController->GetStatus() & 1)
        return; // busy
    if (mMode.type == kGuiInstaller
        && !Ask("Confirm exit", "Are you sure you want to exit Bank Manager w/o creating a bank?"))
        return;
    if (mMode.type == kGuiUninstaller && !Ask("Confirm exit", "Are you sure you want to leave installed banks on disk?"))
        return;
    Quit();
}

// Headless.

void HeadlessDozEziDlg::ModalDialog()
{
    // Stands in for a window's event loop: ten times a second OnTimer prints changes, starts the
    // creation and handles close requests.
    for (;;) {
        OnTimer();
        if (Quitting())
            return;
        // Nobody can answer an error here: after one, the run ends once the work stopped.
        if (mLastError && (Controller()->GetStatus() & 1) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The bank is already there, so the run ends instead of waiting for a user.
void HeadlessDozEziDlg::NothingToDo() { Quit(); }

void HeadlessDozEziDlg::Apply(int id, const GuiControl::Snapshot& change)
{
    // Only the progress text and a visible percentage are printed; other controls have no use
    // without a window. Each line is flushed because stdout into a pipe is buffered, and a starter
    // would otherwise see the progress late.
    if (id == kProgressText && (change.flags & GuiControl::kText) && !change.text.IsEmpty()) {
        std::printf("%s\n", change.text.c_str());
        std::fflush(stdout);
    } else if (id == kPercentage && (change.flags & GuiControl::kText) && change.shown) {
        std::printf("%s\n", change.text.c_str());
        std::fflush(stdout);
    }
}

void HeadlessDozEziDlg::ShowError(int entry)
{
    // Remembered so that ModalDialog can end the run once the controller is no longer busy.
    mLastError = entry;
    // Entry 5 concerns the source file; for the others the target folder is named.
    const String& about = entry == 5 ? mSource : mTarget;
    std::fprintf(stderr, "KavelinDozEzi: %s %s (%s)\n", ErrTbl[entry - 1].title, ErrTbl[entry - 1].text, about.c_str());
}

} // namespace Zorvanta
