#pragma once
// Zorvanta::DozEzi: the bank manager's controller. It finds the source bank and the target
// folder (defaults under the Application Support folders, the last folder the ini file
// "zvsmple.ini" lists in "AdditionalBankPaths"), runs the per-rate loop (create a full
// bank for each newly wanted rate, one at a time on the creator's thread; delete the full
// bank of each rate no longer wanted) and answers the creator's reports.
//
// Exit status (Routine): 0 when everything asked was done; in create mode 1 when a failure
// was reported (the source, the target or the creation), 2 when cancelled; other modes the
// creator's last result code; -1 without a dialog (255 to the starter). In create mode the
// target is recorded in the ini file only when the bank was made (or was already there).
//
// Threads: construction, Routine and the dialog's calls on the main thread; Callback and
// whatever the per-rate step starts from an end report on the creator's worker. State, the
// go-on flag, the rate index, the counter and the result are atomics.
#include "bankmanager/program/DozEziDlg.h"
#include "base/IniFile.h"
#include "base/String.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Zorvanta {

// What the controller needs of the bank creator (CDBEUCreate), so that tests can stand in.
class IBankCreator {
public:
    using Callback = int (*)(int code, long value, void* user);
    virtual ~IBankCreator() = default;
    virtual int SetCallback(Callback callback, void* user) = 0;
    virtual int SetSrcFile(const char* path) = 0;
    virtual int SetDstDir(const char* path) = 0;
    virtual int GetExisting(int* rates, unsigned* megabytes) = 0;
    virtual int Prediction(unsigned rate, int reduced, unsigned& megabytes) = 0;
    virtual int CreateDB(unsigned rate, int reduced, int quality) = 0;
    virtual int RemoveDB(unsigned rate, int kind) = 0;
    virtual int GetState() const = 0;
    // Whether the full bank of the rate in the destination is the source itself (which the
    // creator then leaves alone, reporting nothing).
    virtual bool IsSourceBank(unsigned rate) = 0;
};

// The real creator.
std::unique_ptr<IBankCreator> MakeBankCreator();

class DozEzi final : public IDozEzi {
public:
    static const unsigned sSR[6];
    static constexpr const char* dataPath = "Zorvanta/Kavelin";
    static constexpr const char* srcName = "Kavel4_0AC44.zvn";
    static constexpr const char* iniName = "zvsmple.ini";
    static constexpr const char* iniSect = "AdditionalBankPaths";

    using DialogFactory
        = std::function<std::unique_ptr<DozEziDlg>(IDozEzi*, const char* modeText, String& source, String& target)>;

    DozEzi(const char* modeText, const char* source, const char* target, std::unique_ptr<IBankCreator> creator,
        const DialogFactory& makeDialog);
    ~DozEzi() override;
    DozEzi(const DozEzi&) = delete;
    DozEzi& operator=(const DozEzi&) = delete;

    int Routine();

    bool SetSourceBase() override;
    bool SetTargetPath(const char* earlier) override;
    int EstimateBaseSize(const int* rates) override;
    void Process() override;
    void Cancel() override { mGoOn = 0; }
    int GetStatus() override { return mState; }
    int GetBanksCreated() override { return mBanksCreated; }

    const String& Source() const { return mSource; }
    const String& Target() const { return mTarget; }
    DozEziDlg* Dialog() const { return mDialog.get(); }

private:
    static int Callback(int code, long value, void* user);
    int AsyncProc(int code, long value);
    // The per-rate step from the current index: a creator's refusal, or 0; started tells
    // whether a creation now runs (and reports from its thread).
    int Process1(bool& started);
    void Report(int code); // a failed creation, through the deferred status
    void Fail(int entry, bool deferred);
    bool Rescan(bool deferred);

    std::unique_ptr<IBankCreator> mCreator;
    std::mutex mIniLock; // the ini file is reached from both threads
    IniFile mIni;
    std::unique_ptr<DozEziDlg> mDialog;
    String mSource;
    String mTarget;
    String mModeText;
    GuiMode mMode;
    std::atomic<int> mResult {0};
    std::atomic<int> mState {0};
    std::atomic<int> mRate {0};
    std::atomic<int> mGoOn {1};
    std::atomic<int> mBanksCreated {0};
    std::atomic<int> mSteps {0};
    std::atomic<int> mStepTotal {0};
    std::atomic<bool> mFailed {false};
    std::atomic<bool> mCancelled {false};
    std::atomic<bool> mMadeInBatch {false};
    bool mTargetListed = false; // the target waits for the ini file until the end (create mode)
};

} // namespace Zorvanta
