#pragma once
// The worker's controller: its options and schedule, the run (walk the data folder and
// send every usage-event database, then note the time), the version report and the
// hand-off to the update checker's user interface.
//
// The store "up.log" (UpLog.h) holds the state between runs: "check" (the period in
// seconds, kept normalised), "lastrun", and the report keys "-cmd", "-info",
// "-showDownload", "-showSkip" (emptied at every start, so they describe this run only),
// "updateInfo" and "updateInfoIsShown".
//
// Threads: the worker's main thread constructs the controller, scans the options and
// performs the run; during the walk each database is sent from a sender thread of its own,
// one at a time while the main thread waits (StatsSender.h), and that thread calls
// onVersions, onConnectionError and isCancelled. A front end that installs a listener
// may instead perform the run on a runner thread (run) and stop it from its own thread
// (stop), which makes isCancelled true for the sender threads.

#include "StatsExchange.h"
#include "StatsSettings.h"

#include "base/XThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the statistics sender asks of the controller and reports to it.
class ISenderController {
public:
    virtual ~ISenderController() = default;
    virtual void onMessage(const std::string& text) = 0;
    // installed: product name to version; latest: the server's product codes to versions.
    virtual void onVersions(const ZV_Logging::VersionMap& installed, const ZV_Logging::VersionMap& latest)
        = 0;
    virtual bool isCheckEnabled() = 0;
    virtual bool isSilent() = 0;
    virtual bool isDaily() = 0;
    virtual void onConnectionError() = 0;
    virtual bool isCancelled() = 0;
};

// A front end that shows the findings itself, in place of the store writes and the
// launch of the user interface.
class IControllerListener {
public:
    virtual ~IControllerListener() = default;
    virtual void onMessage(const std::string& text) = 0;
    virtual void setShowDownload(bool show) = 0;
    virtual void setShowSkip(bool show) = 0;
    virtual void onInfo(const std::string& report) = 0;
    virtual void onDone() = 0;
    virtual void onShow() = 0;
    virtual void onSchedule(int index) = 0;
};

namespace nortwick {

// Schedule periods in seconds.
constexpr long kPeriodDay = 86400;
constexpr long kPeriodWeek = 604800;
constexpr long kPeriodMonth = 2592000;
constexpr long kPeriodNever = 67132800; // 777 days: "never" still checks, rarely

// The period of the letter after "-check" (0: none): N, W, M, else one day.
long PeriodOfLetter(char letter);
// A stored period as it stands when it is one of the four, else one day.
long NormalisedPeriod(long period);
// 1, 7, 30 and 777 days give 1, 2, 3 and 0; anything else -1.
int ScheduleIndexOf(long period);
// "never", "once a day", "once a week", "once a month" for 0 to 3; null otherwise.
const char* ScheduleName(int index);
// Whether a check runs now. A run that is not silent always does; a silent one not when
// lastrun is 0 or the period is 0, nor before lastrun + period (a lastrun in the future,
// after the clock was set back, counts as due).
bool IsDue(bool silent, long lastrun, long period, long now);

// The options found in the arguments (the program's own path not among them): whole
// words, split at blanks and tabs; a word counts when it is the option's text, or that
// text followed by one upper-case letter (which only "-check" uses).
struct Options {
    bool silent = false;
    bool daily = false;
    long check = 0; // the period that "-check" asks for; 0 when absent
};
Options ScanOptions(const std::vector<std::string>& args);

// Starts the update checker's user interface: program, its argument vector.
using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

class Controller : public ISenderController {
public:
    // dataFolder: the maker's data folder, ending in "/" (empty: no store, no walk).
    // Reads and normalises the stored period, and empties the report keys.
    Controller(const std::string& dataFolder, const ZV_Logging::StatsSettings& settings);
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The worker's own executable: the user interface is found from it.
    void setProgramPath(const std::string& path) { m_programPath = path; }
    // Applies the options; "-check" stores its period.
    void applyOptions(const std::vector<std::string>& args);
    // For tests: where installed products come from and how the interface starts.
    void setProductFinder(ZV_Logging::ProductFinder finder) { m_products = std::move(finder); }
    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }

    // ISenderController
    void onMessage(const std::string& text) override;
    void onVersions(const ZV_Logging::VersionMap& installed, const ZV_Logging::VersionMap& latest) override;
    bool isCheckEnabled() override;
    bool isSilent() override { return m_silent; }
    bool isDaily() override { return m_daily; }
    void onConnectionError() override;
    bool isCancelled() override;

    // The run: the schedule test, the walk and "lastrun", then the hand-off. With a
    // listener it runs on a runner thread and this returns at once.
    void run();
    // The hand-off decision, after the walk, and the launch it may make.
    void handOff();
    bool launchUserInterface();
    // 1 when "-cmd" holds words for the user interface, else 0.
    int exitStatus() const;

    // Front-end operations.
    void setListener(IControllerListener* listener);
    void stop();
    int scheduleIndex() const;
    static const char* scheduleName(int index) { return ScheduleName(index); }
    void markUpdateInfoShown();

    bool isUpgradable() const { return m_upgradable.load(std::memory_order_acquire); }
    bool hadConnectionError() const { return m_connectionError.load(std::memory_order_acquire); }

private:
    static int RunnerFunction(void* self);
    void perform();

    IControllerListener* m_listener = nullptr;
    std::unique_ptr<Zorvanta::nortwick::CXThread> m_runner;
    std::atomic<bool> m_upgradable {false};
    std::string m_programPath;
    bool m_silent = false;
    bool m_daily = false;
    std::atomic<bool> m_connectionError {false};

    std::string m_folder;
    ZV_Logging::StatsSettings m_settings;
    ZV_Logging::ProductFinder m_products;
    Launcher m_launch;
};

} // namespace nortwick
