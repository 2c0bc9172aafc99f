/*
 * Runs the worker from start to exit status: it prepares the process, takes the per-user lock,
 * loads the settings and hands folder, settings and arguments to the controller. The lock is tried
 * before the controller exists, so a second worker leaves without creating one. Settings come from
 * two preference files, and an entry of the wrong type or out of range leaves the built-in default
 * in place.
 */
#include "Worker.h"

#include "Controller.h"
#include "HttpClient.h"

#include "base/Module.h"
#include "platform/PreferenceFile.h"
#include "platform/SystemInfo.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

namespace nortwick {

namespace {

using Zorvanta::platform::PreferenceFile;
using Zorvanta::platform::PreferenceScope;
using Zorvanta::platform::PreferenceValue;

class Settings {
public:
    Settings()
    {
        m_user.Open(kSettingsDomain, PreferenceScope::kCurrentUser);
        m_all.Open(kSettingsDomain, PreferenceScope::kAllUsers);
    }

    // The user's value of that type, else the one for all users.
    PreferenceValue get(const char* key, PreferenceValue::Type type)
    {
        for (PreferenceFile* file : {&m_user, &m_all}) {
            if (!file->IsOpen())
                continue;
            PreferenceValue v = file->Get({key});
            // A user's entry of the wrong type doesn't hide a proper one for all users.
            if (v.type == type)
                return v;
        }
        return PreferenceValue();
    }

    void text(const char* key, std::string& out)
    {
        const PreferenceValue v = get(key, PreferenceValue::kString);
        if (v.type == PreferenceValue::kString)
            out = v.data;
    }

    // Within [low, high], else left as it is.
    template<typename T> void number(const char* key, T& out, long low, long high, long scale = 1)
    {
        const PreferenceValue v = get(key, PreferenceValue::kInteger);
        // The range applies before scaling and to the entry get() chose, so a user's value out of
        // range keeps the default instead of falling back to the one for all users.
        if (v.type == PreferenceValue::kInteger && v.integer >= low && v.integer <= high)
            out = static_cast<T>(static_cast<long>(v.integer) * scale);
    }

private:
    PreferenceFile m_user;
    PreferenceFile m_all;
};

} // namespace

ZV_Logging::StatsSettings LoadStatsSettings()
{
    ZV_Logging::StatsSettings s;
    Settings prefs;
    prefs.text("StatsHost", s.configHost);
    prefs.text("StatsDomain", s.defaultDomain);
    prefs.number("StatsPort", s.port, 1, 65535);
    int loopback = 0;
    prefs.number("StatsLoopbackOnly", loopback, 0, 1);
    s.loopbackOnly = loopback == 1;
    // Entries are in seconds and the fields in milliseconds: 5 becomes 5000.
    prefs.number("StatsConnectSeconds", s.connectMs, 1, INT_MAX, 1000);
    prefs.number("StatsRequestSeconds", s.requestMs, 1, INT_MAX, 1000);
    prefs.number("StatsRunSeconds", s.runMs, 1, INT_MAX, 1000);
    prefs.number("StatsMaxBatches", s.maxBatches, 1, INT_MAX);
    return s;
}

std::string DataFolder()
{
    using Zorvanta::Module;
    return Module::GetPathCreateSubfolder(Module::kUserCommonData, Module::GetAppSubfolder().c_str()).c_str();
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string InstanceLock::Path(const std::string& dataFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative path is passed over in favour of the data folder, which already
    // ends in "/".
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/ZVNK_instance";
    return dataFolder.empty() ? std::string() : dataFolder + "ZVNK_instance";
}

InstanceLock::Result InstanceLock::acquire(const std::string& dataFolder)
{
    const std::string path = Path(dataFolder);
    if (path.empty())
        return kUnavailable;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return kUnavailable;
    int rc;
    do {
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
        // worker to finish.
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return kLocked;
    // Saved first because close() may change errno, which decides the result below.
    const int error = errno;
    ::close(m_fd);
    // Keeps the destructor from closing a descriptor number that may belong to another file by
    // then.
    m_fd = -1;
    return error == EWOULDBLOCK ? kHeld : kUnavailable;
}

int WorkerMain(int argc, char** argv)
{
    // A server that closes early must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    happyhttp::GlobalInit();

    const std::string folder = DataFolder();
    // Declared before the controller, so it is destroyed after it and the lock covers the
    // controller's whole life.
    InstanceLock lock;
    if (lock.acquire(folder) == InstanceLock::kHeld)
        return 1;

    Controller controller(folder, LoadStatsSettings());
    controller.setProgramPath(Zorvanta::platform::ExecutablePath());
    // Skips the program name; with argc 0 both ends are argv and the list is empty.
    controller.applyOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    controller.run();
    return controller.exitStatus();
}

} // namespace nortwick
