/*
 * Drives one run of the bank manager: picks the source bank and target folder, has the creator
 * analyse the source, then creates or removes banks to match the rates wanted in the dialog.
 * Routine starts the analysis and enters the dialog; the dialog calls Process, which starts the
 * first creation, and each good end report passes through AsyncProc back into Process1 for the
 * next rate. mState links both threads: 0 no usable source, 1 analysing, 2 ready, 3 creating, so
 * an odd value means busy. The creator must be destroyed before the dialog, because its reports
 * use the dialog.
 */
#include "bankmanager/program/DozEzi.h"

#include "bankmanager/Config.h"
#include "bankmanager/DBEUCreate.h"
#include "base/AliasResolution.h"
#include "base/Module.h"
#include "base/Path.h"

#include <cstdio>
#include <vector>

namespace Zorvanta {

const unsigned DozEzi::sSR[6] = {44100, 48000, 88200, 96000, 176400, 192000};

namespace {

// Passes calls on to CDBEUCreate and keeps its own copy of both paths, which IsSourceBank needs to
// tell whether a bank to be made would be the source file itself.
class CreatorAdapter final : public IBankCreator {
public:
    int SetCallback(Callback callback, void* user) override { return m.SetCallback(callback, user); }
    int SetSrcFile(const char* path) override
    {
        mSource = path ? path : "";
        return m.SetSrcFile(path);
    }
    int SetDstDir(const char* path) override
    {
        mDestination = path ? path : "";
        return m.SetDstDir(path);
    }
    int GetExisting(int* rates, unsigned* megabytes) override { return m.GetExisting(rates, megabytes); }
    int Prediction(unsigned rate, int reduced, unsigned& megabytes) override
    {
        return m.Prediction(rate, reduced, megabytes);
    }
    int CreateDB(unsigned rate, int reduced, int quality) override { return m.CreateDB(rate, reduced, quality); }
    int RemoveDB(unsigned rate, int kind) override { return m.RemoveDB(rate, kind); }
    int GetState() const override { return m.GetState(); }
    bool IsSourceBank(unsigned rate) override
    {
        // The base name as the creator takes it: the file name up to its first ".", cut
        // at its last "_" for an installed bank.
        const std::size_t slash = mSource.rfind('/');
        std::string base = mSource.substr(slash == std::string::npos ? 0 : slash + 1);
        const std::size_t dot = base.find('.');
        // Only a name whose first dot starts exactly ".zvn" counts as installed and loses its last
        // "_" part: "Kavel4_0AC44.zvn" gives "Kavel4", while "Kavel4_0AC44.wav" gives
        // "Kavel4_0AC44".
        const bool installed = dot != std::string::npos && base.compare(dot, std::string::npos, ".zvn") == 0;
        base = base.substr(0, dot);
        if (installed && base.rfind('_') != std::string::npos)
            base = base.substr(0, base.rfind('_'));
        // Both paths must resolve before they are compared; when either does not, the answer is
        // false and Process1 goes on to CreateDB.
        FSSpec made, source;
        return FullPathMakeFSSpec(CDBEUCreate::BankPath(mDestination, base, rate, false).c_str(), &made) == 0
            && FullPathMakeFSSpec(mSource.c_str(), &source) == 0 && made.path == source.path;
    }

private:
    CDBEUCreate m;
    std::string mSource;
    std::string mDestination;
};

// An empty path stays empty; adding the slash to it would name the root folder.
String WithSlash(String path)
{
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '/')
        path += '/';
    return path;
}

} // namespace

std::unique_ptr<IBankCreator> MakeBankCreator() { return std::make_unique<CreatorAdapter>(); }

DozEzi::DozEzi(const char* modeText, const char* source, const char* target, std::unique_ptr<IBankCreator> creator,
    const DialogFactory& makeDialog)
    : mCreator(std::move(creator)), mSource(source ? source : ""), mTarget(target ? target : ""),
      mModeText(modeText ? modeText : ""), mMode(ParseGuiMode(modeText))
{
    MakeUnifiedPath(mSource);
    MakeUnifiedPath(mTarget);
    const String base = Module::GetPathSubfolder(Module::kAllUsersData, dataPath);
    if (mSource.IsEmpty())
        mSource = base + srcName;
    {
        unsigned char flag = 0;
        unsigned long size = 0;
        // The first call has no buffer and yields the size needed, the second fills a buffer of
        // that size. If either returns another code, mSource keeps the path it had.
        if (FullPathResolveAlias(mSource.c_str(), flag, size, nullptr) == kFsBufferTooSmall) {
            std::vector<char> resolved(size);
            if (FullPathResolveAlias(mSource.c_str(), flag, size, resolved.data()) == kFsNoError)
                mSource = resolved.data();
        }
    }
    const String iniFolder = Module::GetPathCreateSubfolder(Module::kUserAppData, dataPath);
    if (!iniFolder.IsEmpty() && mIni.Open((iniFolder + iniName).c_str(), "a+")) {
        mIni.SetItem(iniSect, nullptr);
        IniFile::Lines items;
        if (mIni.GetItems(items, iniSect) > 0) {
            String last;
            for (IniFile::Lines::Iterator it = items.First(); it; ++it)
                last = it->text;
            mTarget = last;
        }
    }
    if (mTarget.IsEmpty())
        mTarget = Module::GetPathCreateSubfolder(Module::kAllUsersData, dataPath);
    if (!mTarget.IsEmpty())
        Module::EnsureFolderExists(WithSlash(mTarget).c_str());
    if (makeDialog)
        mDialog = makeDialog(this, mModeText.c_str(), mSource, mTarget);
    // Registered only after the dialog is made, since AsyncProc uses mDialog without a check.
    mCreator->SetCallback(&DozEzi::Callback, this);
    if (!mDialog || !mDialog->HasWindow())
        mResult = -1;
}

DozEzi::~DozEzi()
{
    // The creator first: its worker may still be inside a report to this controller, which
    // reaches the creator through the pointer, so the pointer changes only once it is gone.
    delete mCreator.get();
    (void)mCreator.release();
    // Create mode leaves the ini file as it was unless the bank is there.
    if (mTargetListed && !mTarget.IsEmpty() && mIni.IsOpen())
        mIni.SetItem(iniSect, mTarget.c_str());
    mIni.Close();
    // Kept until here because a report from the worker could use the dialog as long as the creator
    // lived.
    mDialog.reset();
}

int DozEzi::Routine()
{
    // The target is scanned only when the creator took the source; otherwise SetSourceBase has
    // already reported entry 5.
    if (SetSourceBase())
        SetTargetPath(nullptr);
    // The analysis may still be running while the scan has just enabled the rate boxes, so they
    // and the buttons are switched off until its end report.
    if (mCreator->GetState() != CDBEUCreate::kIdle && mDialog) {
        mDialog->SetCheckBoxes(nullptr);
        mDialog->EnableControls(0);
    }
    if (mResult == 0 && mDialog)
        mDialog->ModalDialog();
    if (mResult == -1) {
        mTargetListed = false;
        return -1;
    }
    if (mMode.type != kGuiCreate)
        return mResult;
    // Tested before failure, so a cancelled run gives 2 although its end report left a nonzero
    // result.
    if (mCancelled) {
        mTargetListed = false;
        return 2;
    }
    const int status = mFailed || mResult != 0 ? 1 : 0;
    mTargetListed = mTargetListed && status == 0;
    return status;
}

// The entry is the one-based row of ErrTbl. In create mode entry 1 leads to exit status 2 and the
// others to 1; neither flag is cleared again during the run.
void DozEzi::Fail(int entry, bool deferred)
{
    (void)deferred; // the dialog's timer shows every entry on the main thread
    if (entry == 1)
        mCancelled = true;
    else
        mFailed = true;
    if (mDialog)
        mDialog->SetErrorStatus(entry);
}

bool DozEzi::SetSourceBase()
{
    mGoOn = 1;
    // Busy, and the text shown, before the analysis starts: its end report may come
    // before SetSrcFile returns.
    const int before = mState.exchange(1);
    mDialog->EnableControls(0);
    const int slash = mSource.ReverseFind('/');
    const String name = slash >= 0 ? mSource.Mid(slash + 1) : mSource;
    char text[1024];
    std::snprintf(text, sizeof text, "Analysing %s ...", name.c_str());
    mDialog->ShowProgressText(text);
    if (mCreator->SetSrcFile(mSource.c_str()) == 0)
        return true;
    // Undoes the busy state by hand, since otherwise only an end report does so in AsyncProc.
    mState = before;
    mDialog->Control(DozEziDlg::kProgressText).SetShow(0);
    mDialog->EnableControls(1);
    mDialog->SetCheckBoxes(nullptr);
    Fail(5, false);
    return false;
}

// The argument is the folder being replaced, whose entry leaves the ini file; null, as on the
// first call, removes nothing. The lock covers only the ini file and is released before the
// rescan.
bool DozEzi::SetTargetPath(const char* earlier)
{
    {
        std::lock_guard<std::mutex> hold(mIniLock);
        if (earlier && *earlier && mIni.IsOpen())
            mIni.RemoveItem(iniSect, earlier);
        if (mMode.type == kGuiCreate)
            mTargetListed = true;
        else if (mIni.IsOpen())
            mIni.SetItem(iniSect, mTarget.c_str());
    }
    mDialog->SetCheckBoxes(nullptr);
    mCreator->SetDstDir(mTarget.c_str());
    mDialog->SetFreeDiskSpace();
    return Rescan(false);
}

// Brings the dialog in line with the banks on disk. SetCheckBoxes must come first: it stores the
// found rates and disables Apply, and SetExistingInfo then works out the size and whether Apply is
// enabled again.
bool DozEzi::Rescan(bool deferred)
{
    int existing[6] = {};
    if (mCreator->GetExisting(existing, nullptr) != 0) {
        Fail(deferred ? 3 : 4, deferred);
        return false;
    }
    mDialog->SetCheckBoxes(existing);
    mDialog->SetExistingInfo(existing);
    return true;
}

// Adds up the predicted megabytes of the nonzero rates; a rate whose prediction fails adds
// nothing.
int DozEzi::EstimateBaseSize(const int* rates)
{
    int total = 0;
    for (int i = 0; i < 6; ++i) {
        unsigned megabytes = 0;
        if (rates[i] && mCreator->Prediction(sSR[i], 0, megabytes) == 0)
            total += static_cast<int>(megabytes);
    }
    return total;
}

// Returns as soon as the first creation has started. When only removals were needed, the rescan
// below shows their result, since no end report will do so.
void DozEzi::Process()
{
    mRate = 0;
    mMadeInBatch = false;
    bool started = false;
    const int code = Process1(started);
    if (code != 0) {
        mResult = code;
        Fail(2, false);
        return;
    }
    // Once a creation runs, its reports carry the loop on: nothing here touches it.
    if (!started) {
        mDialog->SetFreeDiskSpace();
        Rescan(false);
        if (mMadeInBatch)
            ++mBanksCreated;
    }
}

// Leaves mRate at the rate being created, so the end report can step past it. Example with no
// banks present, 44100 and 48000 wanted and neither being the source: Process starts 44100 at
// index 0; its end report raises mRate to 1 and starts 48000; the next raises it to 2, and the
// loop runs to 6 with started false. The whole batch then adds 1 to mBanksCreated.
int DozEzi::Process1(bool& started)
{
    started = false;
    for (; mRate < 6; ++mRate) {
        const int i = mRate;
        const int existing = mDialog->Existing(i);
        const int wanted = mDialog->Wanted(i);
        if (existing == wanted)
            continue;
        if (existing == 0 && wanted != 0) {
            // The source itself is the bank of this rate: there already, nothing to wait for.
            if (mCreator->IsSourceBank(sSR[i]))
                continue;
            // Clears an earlier cancel, whose 0 would otherwise be returned to the creator at its
            // first report.
            mGoOn = 1;
            char text[128];
            std::snprintf(text, sizeof text, "Creating bank for %u; please wait ...", sSR[i]);
            mDialog->ShowProgressText(text);
            // Set before CreateDB, because the start report can come from the worker before the
            // call returns, and it reads state 3 to enable Cancel.
            mState = 3;
            const int code = mCreator->CreateDB(sSR[i], 0, bankmanager::config::kBestQuality);
            if (code != 0) {
                // Back to ready, or the dialog would count as busy and refuse to close.
                mState = 2;
                return code;
            }
            started = true;
            return 0;
        }
        if (existing != 0 && wanted == 0)
            mCreator->RemoveDB(sSR[i], 1);
        // Both set but different (a reduced bank only): nothing is done for the rate.
    }
    return 0;
}

int DozEzi::Callback(int code, long value, void* user) { return static_cast<DozEzi*>(user)->AsyncProc(code, value); }

int DozEzi::AsyncProc(int code, long value)
{
    switch (code) {
    case CDBEUCreate::kReportStart:
        mSteps = 0;
        mStepTotal = static_cast<int>(value);
        mDialog->EnableControls(0);
        mDialog->InitProgressBar(static_cast<int>(value), mState == 3);
        return mGoOn;
    case CDBEUCreate::kReportStep:
        mDialog->SetProgressBar(++mSteps, mStepTotal);
        return mGoOn;
    default:
        break;
    }
    // The end of a job.
    mResult = static_cast<int>(value);
    // State 3 means a creation ended, otherwise it was the analysis. Only a good creation goes on
    // to the next rate; a failure or a cancel ends the batch with the later rates untouched.
    if (mState == 3) {
        mState = 2;
        mDialog->SetFreeDiskSpace();
        if (value == 0) {
            mMadeInBatch = true;
            ++mRate;
            bool started = false;
            const int next = Process1(started);
            if (next != 0) {
                mResult = next;
                Fail(2, true);
            } else if (started) {
                return mGoOn; // the next creation reports from here on
            } else {
                ++mBanksCreated;
            }
        } else {
            Fail(value == CDBEUCreate::kCancelled ? 1 : 2, true);
        }
    } else {
        // Create mode waits in OnTimer for the 2 before it starts its creation.
        mState = value == 0 ? 2 : 0;
        if (value != 0)
            Fail(5, true); // the source could not be read: nothing can be made from it
    }
    {
        std::lock_guard<std::mutex> hold(mIniLock);
        if (mIni.IsOpen() && mMode.type != kGuiCreate)
            mIni.SetItem(iniSect, mTarget.c_str());
    }
    mDialog->SetCheckBoxes(nullptr);
    mCreator->SetDstDir(mTarget.c_str());
    if (!mTarget.IsEmpty())
        Rescan(true);
    // Comes last, because EndProgress reads mBanksCreated, which is raised above, and may ask for
    // the dialog to close.
    mDialog->EndProgress();
    return mGoOn;
}

} // namespace Zorvanta
