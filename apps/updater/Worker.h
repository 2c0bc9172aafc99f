#pragma once
// The worker program's pieces around the controller: its single-instance lock, its
// settings, and the whole program as one call.
//
// Thread roles: [control], on the program's main thread.

#include "StatsSettings.h"

#include <string>

namespace nortwick {

// The preference domain of the worker's settings (StatsHost, StatsDomain, StatsPort,
// StatsLoopbackOnly, StatsConnectSeconds, StatsRequestSeconds, StatsRunSeconds,
// StatsMaxBatches). The user's file is read first, then the one for all users, value by
// value; missing or unusable values keep their defaults, and the default host is none.
constexpr const char* kSettingsDomain = "com.zorvanta.nortwick";
ZV_Logging::StatsSettings LoadStatsSettings();

// The maker's data folder ($XDG_DATA_HOME/Zorvanta/), made when missing; empty when it
// cannot be.
std::string DataFolder();

// One worker per user: an exclusive lock on "ZVNK_instance" in $XDG_RUNTIME_DIR (else in
// the data folder), created with mode 0600 and never opened through a link. The lock is
// held until the object is destroyed (the end of the program).
class InstanceLock {
public:
    enum Result {
        kLocked,
        kHeld, // another worker of this user holds it
        kUnavailable, // no lock file could be opened: the run goes on without
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result acquire(const std::string& dataFolder);
    // Where the lock file is for this user; empty when nowhere.
    static std::string Path(const std::string& dataFolder);

private:
    int m_fd = -1;
};

// The program: exit status 1 when another worker holds the lock or the run left words for
// the user interface in "-cmd", else 0.
int WorkerMain(int argc, char** argv);

} // namespace nortwick
