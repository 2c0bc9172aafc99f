/*
 * Finds the bank manager and the 44100 Hz bank, runs the manager as a child process and waits for
 * it on a worker thread. The worker polls the child and sleeps on a condition variable between
 * polls, so Cancel can wake it early. The cancel flag is guarded by the mutex, while the running
 * flag is atomic and can be read from any thread. A worker is joined before the next one starts
 * and before the runner is destroyed.
 */
#include "sampler/BankManager.h"

#include "base/LogFile.h"
#include "base/Module.h"
#include "platform/ChildProcess.h"
#include "sampler/BankFileName.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Zorvanta {

namespace {

constexpr uint32_t kBaseRate = 44100;

bool IsReadableFile(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool IsExecutableFile(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

std::vector<std::string> ManagerArguments(const String& manager, int rate, const String& bank)
{
    // The first argument is the program's own path, as argv[0] by convention; the rate is joined
    // to its verb, as in "create48000".
    return {std::string(manager.c_str()), "create" + std::to_string(rate), std::string(bank.c_str())};
}

// The manager and its arguments, when both files are there.
bool FindManagerRun(const char* bankTag, int rate, String& manager, std::vector<std::string>& args)
{
    String bank;
    // The bank is checked first, so when it is missing the manager is not looked up and prints no
    // error line.
    if (!HX_GetZvsPath(bankTag, bank) || !HX_GetBankManagerPath(manager))
        return false;
    args = ManagerArguments(manager, rate, bank);
    return true;
}

} // namespace

bool HX_GetZvsPath(const char* bankTag, String& path)
{
    String folder
        = Module::GetPathCreateSubfolder(Module::kAllUsersData, Module::GetAppSubfolderAnyVersion());
    if (folder.IsEmpty())
        folder = Module::GetFolderPath();
    // The path is filled in even when the file cannot be read, so only the return value tells
    // whether the bank is there.
    path = folder + MakeBankFileName(bankTag ? bankTag : "", kBaseRate);
    return IsReadableFile(path);
}

bool HX_GetBankManagerPath(String& path)
{
    String folder = Module::GetFolderPath();
    if (folder.IsEmpty()) {
        path.Empty();
        return false;
    }
    // The trailing slash must go before the search for the last one, or the parent would be the
    // folder itself: "/opt/kv/engine/" is cut to "/opt/kv/engine" and then to "/opt/kv/".
    if (folder[folder.GetLength() - 1] == '/')
        folder = folder.Left(folder.GetLength() - 1);
    const int slash = folder.ReverseFind('/');
    if (slash >= 0)
        folder = folder.Left(slash + 1);
    else
        folder += '/';
    path = folder + "Extras/" + Module::GetName() + "DozEzi";
    if (!IsExecutableFile(path)) {
        std::fprintf(stderr, "ERROR in %s: %s\n", "HX_GetBankManagerPath", path.c_str());
        return false;
    }
    return true;
}

BankManagerRunner::~BankManagerRunner()
{
    Cancel();
}

bool BankManagerRunner::run_storage_manager(int rate, const char* bankTag, ExitCallback onExit)
{
    if (IsRunning())
        return false;
    String manager;
    std::vector<std::string> args;
    if (!FindManagerRun(bankTag, rate, manager, args))
        return false;
    // A finished worker stays joinable until joined, and assigning a new thread over a joinable
    // one ends the program. Joining also comes before the flag reset, so no old worker can see its
    // cancellation withdrawn.
    Join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = false;
    }
    // Set before the thread exists; set afterwards, it could overwrite the false stored by a
    // worker that ended at once.
    m_running.store(true, std::memory_order_release);
    m_worker = std::thread(
        &BankManagerRunner::Run, this, std::string(manager.c_str()), std::move(args), std::move(onExit));
    return true;
}

void BankManagerRunner::Run(std::string manager, std::vector<std::string> args, ExitCallback onExit)
{
    // Stays -1 when the child does not start; onExit is still called with it.
    int status = -1;
    const pid_t pid = platform::SpawnProcess(manager.c_str(), args);
    if (pid < 0) {
        zv_trace("bank manager did not start: %s\n", manager.c_str());
    } else {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_cancel) {
                // The manager runs on; nobody waits for it any more, so this process keeps its
                // exit record until it ends.
                m_running.store(false, std::memory_order_release);
                return;
            }
            if (platform::PollProcess(pid, &status) != platform::ChildState::Running)
                break;
            // The flag is tested under the same lock that the wait releases, so a Cancel cannot
            // slip in between unnoticed. An early wake-up only causes one more poll.
            m_wake.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
        }
    }
    bool cancelled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cancelled = m_cancel;
    }
    // Called without the mutex, so a Cancel from another thread can set the flag meanwhile; its
    // Join then waits until the callback has returned.
    if (onExit && !cancelled)
        onExit(status);
    m_running.store(false, std::memory_order_release);
}

void BankManagerRunner::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_all();
    Join();
}

void BankManagerRunner::Join()
{
    // A thread cannot join itself, so a call on the worker skips the join.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

} // namespace Zorvanta
