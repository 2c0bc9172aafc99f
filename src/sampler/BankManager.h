#pragma once
// Handing bank creation over to the bank manager. The engine does not resample banks
// itself: when the host runs at a rate without an installed bank, the sampler starts the
// bank manager ("KavelinDozEzi" in the "Extras" folder beside the engine's folder) with
// two arguments, "create" followed at once by the rate in hertz (e.g. "create48000")
// and the path of the installed 44100 Hz bank, which it resamples. The manager writes
// the new bank into a bank folder; the sampler finds it when it next searches its banks.
//
// The manager runs for minutes on a high-rate bank, so it is waited for on a worker
// thread of its own, never on the thread that asked.
//
// Thread roles are given per function.

#include "base/String.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zorvanta {

// [control] The installed 44100 Hz bank of the tag: "<tag>_0AC44.zvn" in the product
// folder of the data folder for all users (made when missing), or in the folder holding
// the engine when that cannot be had. True when the file can be read.
bool HX_GetZvsPath(const char* bankTag, String& path);

// [control] The bank manager: "<parent of the engine's folder>/Extras/<product>DozEzi".
// True when it is an executable file; otherwise one line on standard error.
bool HX_GetBankManagerPath(String& path);

// Runs the bank manager on a worker thread and reports its end. One run at a time.
class BankManagerRunner {
public:
    // Called on the worker thread with the exit status (-1: could not be started or
    // waited for).
    using ExitCallback = std::function<void(int status)>;

    BankManagerRunner() = default;
    // Cancel().
    ~BankManagerRunner();
    BankManagerRunner(const BankManagerRunner&) = delete;
    BankManagerRunner& operator=(const BankManagerRunner&) = delete;

    // [control] When the bank manager and the 44100 Hz bank of bankTag exist and no run
    // of this object is under way: starts a worker that starts the manager as a child
    // process for rate, waits for it to exit and then calls onExit with its status.
    // False, and onExit never called, otherwise.
    bool run_storage_manager(int rate, const char* bankTag, ExitCallback onExit);
    // [any] True from a successful run_storage_manager until onExit has returned.
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // [control] Stops waiting: once this returns no onExit runs, and any onExit that was
    // running has returned. Bounded: the worker notices within one polling interval. The
    // bank manager itself goes on with its work. Not from inside onExit.
    void Cancel();

    // How often the worker looks whether the manager has exited.
    static constexpr int kPollMilliseconds = 20;

private:
    void Run(std::string manager, std::vector<std::string> args, ExitCallback onExit);
    void Join();

    std::thread m_worker;
    std::mutex m_mutex; // guards m_cancel
    std::condition_variable m_wake;
    bool m_cancel = false;
    std::atomic<bool> m_running {false};
};

} // namespace Zorvanta
