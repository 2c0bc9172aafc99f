/*
 * Decides whether an update check is due, runs it and passes the findings to a user interface.
 * run() leads to perform(), which walks the data folder; senders call back into onVersions and
 * onConnectionError during that walk, and handOff then decides whether an interface opens. Without
 * a listener the findings travel through the store's report keys to a separate program; with one
 * they go straight to its methods. The constructor empties those keys first because onVersions
 * appends to "-cmd", and setListener belongs before run(), which chooses its thread by it.
 */
#include "Controller.h"

#include "StatsSender.h"
#include "UpLog.h"
#include "VersionReport.h"

#include "platform/ChildProcess.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace nortwick {

namespace {

constexpr const char* kCommand = "-cmd";
constexpr const char* kInfo = "-info";
constexpr const char* kShowDownload = "-showDownload";
constexpr const char* kShowSkip = "-showSkip";
constexpr const char* kUpdateInfo = "updateInfo";
constexpr const char* kUpdateInfoShown = "updateInfoIsShown";
constexpr const char* kCheck = "check";
constexpr const char* kLastRun = "lastrun";

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(" \t", i);
        if (start == std::string::npos)
            break;
        // The last word has no blank after it, so find_first_of gives npos and the minimum turns
        // that into the end of the text.
        const size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

// The option's letter when word counts as the option: '\0' for the plain text, the
// upper-case letter after it otherwise; -1 when the word is not this option.
int OptionLetter(const std::string& word, const char* option)
{
    const size_t n = std::strlen(option);
    if (word.compare(0, n, option) != 0)
        return -1;
    if (word.size() == n)
        return 0;
    // With "-check", "-checkW" gives 'W', while "-checkw" and "-checked" are not the option at
    // all.
    if (word.size() == n + 1 && word[n] >= 'A' && word[n] <= 'Z')
        return word[n];
    return -1;
}

bool SpawnUserInterface(const std::string& program, const std::vector<std::string>& args)
{
    const pid_t pid = Zorvanta::platform::SpawnDetached(program.c_str(), args);
    if (pid < 0) {
        std::fprintf(stderr, "NortwickWork: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

long PeriodOfLetter(char letter)
{
    switch (letter) {
    case 'N':
        return kPeriodNever;
    case 'W':
        return kPeriodWeek;
    case 'M':
        return kPeriodMonth;
    // The '\0' of a plain "-check" lands here too, so it asks for one day.
    default:
        return kPeriodDay;
    }
}

long NormalisedPeriod(long period)
{
    return period == kPeriodDay || period == kPeriodWeek || period == kPeriodMonth || period == kPeriodNever
        ? period
        : kPeriodDay;
}

int ScheduleIndexOf(long period)
{
    // The division is exact for the four periods: 2592000 / 86400 = 30 gives index 3. A period of
    // 0 gives -1.
    switch (period / kPeriodDay) {
    case 1:
        return 1;
    case 7:
        return 2;
    case 30:
        return 3;
    case 777:
        return 0;
    default:
        return -1;
    }
}

const char* ScheduleName(int index)
{
    static const char* const names[] = {"never", "once a day", "once a week", "once a month"};
    return index >= 0 && index < 4 ? names[index] : nullptr;
}

bool IsDue(bool silent, long lastrun, long period, long now)
{
    if (!silent)
        return true;
    // A silent run therefore does not start the schedule by itself: with no run noted yet, one
    // that is not silent has to come first.
    if (lastrun == 0 || period == 0)
        return false;
    if (lastrun > now)
        return true; // the clock was set back: waiting for it would stall the schedule
    // With lastrun 1000000 and a period of one day, the check is due from 1086400 on.
    return now >= lastrun + period;
}

Options ScanOptions(const std::vector<std::string>& args)
{
    Options o;
    bool checkSeen = false;
    for (const std::string& arg : args) {
        // One argument may carry several options, so "-silent -checkW" passed as a single string
        // sets both.
        for (const std::string& word : Words(arg)) {
            if (OptionLetter(word, "-install") >= 0 || OptionLetter(word, "-uninstall") >= 0)
                continue; // accepted and ignored
            if (OptionLetter(word, "-silent") >= 0)
                o.silent = true;
            else if (OptionLetter(word, "-daily") >= 0)
                o.daily = true;
            else if (const int letter = OptionLetter(word, "-check"); letter >= 0 && !checkSeen) {
                // The first "-check" wins; later ones match no branch and change nothing.
                o.check = PeriodOfLetter(static_cast<char>(letter));
                checkSeen = true;
            }
        }
    }
    return o;
}

Controller::Controller(const std::string& dataFolder, const ZV_Logging::StatsSettings& settings)
    : m_folder(dataFolder)
    , m_settings(settings)
    , m_products(&FindInstalledProducts)
    , m_launch(&SpawnUserInterface)
{
    // Reads the period and writes it back normalised, so later readers of the key find one of the
    // four periods. The largest, 67132800, fits an int.
    upLogPutInt(
        m_folder, kCheck, static_cast<int>(NormalisedPeriod(upLogGetInt(m_folder, kCheck, kPeriodDay))));
    for (const char* key : {kCommand, kInfo, kShowDownload, kShowSkip})
        upLogPutString(m_folder, key, "");
}

Controller::~Controller()
{
    // The runner works on this object's members, so it is stopped before they are destroyed.
    stop();
}

void Controller::applyOptions(const std::vector<std::string>& args)
{
    const Options o = ScanOptions(args);
    m_silent = o.silent;
    m_daily = o.daily;
    // Without "-check" the period is 0, and the stored one stays.
    if (o.check)
        upLogPutInt(m_folder, kCheck, static_cast<int>(o.check));
}

void Controller::onMessage(const std::string& text)
{
    if (!isCancelled() && m_listener)
        m_listener->onMessage(text);
}

void Controller::onVersions(const ZV_Logging::VersionMap& installed, const ZV_Logging::VersionMap& latest)
{
    const Report report = BuildReport(installed, latest);
    // The flag is set here and not cleared again, so one report with an upgrade marks the run. The
    // release store pairs with the acquire load in isUpgradable, as this runs on a sender thread.
    if (report.upgradable)
        m_upgradable.store(true, std::memory_order_release);
    if (m_listener) {
        m_listener->onInfo(report.text);
    } else {
        upLogPutString(m_folder, kInfo, report.text);
        // Words are appended with a leading blank, giving " -info -showDownload -showSkip" after
        // an upgrade; Words() drops the blank when the command is split for the launch.
        upLogPutString(m_folder, kCommand, upLogGetString(m_folder, kCommand, "") + " -info");
    }
    if (!isUpgradable())
        return;
    // Stored with or without a listener, because handOff and markUpdateInfoShown both read it
    // back.
    upLogPutString(m_folder, kUpdateInfo, report.updateInfo);
    if (isCancelled())
        return;
    if (m_listener) {
        m_listener->setShowDownload(true);
        m_listener->setShowSkip(true);
    } else {
        upLogPutString(m_folder, kShowDownload, "1");
        upLogPutString(m_folder, kShowSkip, "1");
        upLogPutString(
            m_folder, kCommand, upLogGetString(m_folder, kCommand, "") + " -showDownload -showSkip");
    }
}

bool Controller::isCheckEnabled()
{
    return upLogGetLong(m_folder, kCheck) != 0;
}

void Controller::onConnectionError()
{
    m_connectionError.store(true, std::memory_order_release);
    onMessage("Connection error occured");
}

bool Controller::isCancelled()
{
    // Without a runner, as in a run with no listener, nothing can cancel and this is false.
    return m_runner && m_runner->IsStopping();
}

void Controller::run()
{
    // No listener means the caller's own thread does the work, and run() returns after the
    // hand-off.
    if (!m_listener) {
        perform();
        return;
    }
    // The runner stays in place after perform() has ended, so another run needs stop() first.
    if (m_runner)
        return; // one run per front end at a time
    m_runner = std::make_unique<Zorvanta::nortwick::CXThread>();
    m_runner->SetName("zv update check");
    m_runner->AddFunction(&Controller::RunnerFunction, 1);
    // Dropping a runner that did not start lets a later run() try again.
    if (!m_runner->Create(this, 0))
        m_runner.reset();
}

int Controller::RunnerFunction(void* self)
{
    static_cast<Controller*>(self)->perform();
    return 1; // idle until stopped
}

void Controller::perform()
{
    const long lastrun = upLogGetLong(m_folder, kLastRun);
    // "-daily" overrides the period for this run and leaves the stored one alone.
    const long period = m_daily ? kPeriodDay : upLogGetLong(m_folder, kCheck);
    if (IsDue(m_silent, lastrun, period, static_cast<long>(std::time(nullptr)))) {
        WalkContext context;
        context.controller = this;
        context.storeFolder = m_folder;
        context.settings = m_settings;
        // The steady clock keeps the time limit unaffected by changes to the system clock, which
        // the schedule test does depend on.
        context.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.runMs);
        context.products = m_products;
        walkDataFolder(context, m_folder);
        upLogPutLastRun(m_folder);
    }
    // The empty message would replace the connection error's text, so it is held back after one.
    if (!hadConnectionError())
        onMessage("");
    handOff();
}

void Controller::handOff()
{
    if (isCancelled())
        return;
    bool launched = false;
    if (!m_silent) {
        // A silent run opens the interface only for findings that differ from those last marked as
        // shown, so the same update is not announced at each run.
        launched = launchUserInterface();
    } else if (isUpgradable()
        && upLogGetString(m_folder, kUpdateInfo, "") != upLogGetString(m_folder, kUpdateInfoShown, "")) {
        launched = launchUserInterface();
    }
    // When the listener was told to show itself, its onDone comes later, from markUpdateInfoShown.
    if (!launched && m_listener)
        m_listener->onDone();
}

bool Controller::launchUserInterface()
{
    if (isCancelled())
        return false;
    if (m_listener) {
        m_listener->onShow();
        return true;
    }
    const std::string command = upLogGetString(m_folder, kCommand, "");
    const size_t slash = m_programPath.rfind('/');
    // An empty command means that no report was written in this run, so there is nothing to show.
    if (command.empty() || m_programPath.empty() || slash == std::string::npos)
        return false;
    // The worker sits in Nortwick.app/Contents/Linux/ of the user interface's bundle.
    const std::string program
        = m_programPath.substr(0, slash) + "/../../../Nortwick.app/Contents/Linux/Nortwick";
    // The program is also the first element of its own argument vector.
    std::vector<std::string> args = {program};
    for (std::string& word : Words(command))
        args.push_back(std::move(word));
    return m_launch && m_launch(program, args);
}

int Controller::exitStatus() const
{
    return upLogGetString(m_folder, kCommand, "").empty() ? 0 : 1;
}

void Controller::setListener(IControllerListener* listener)
{
    m_listener = listener;
    // The listener learns the stored schedule at once, before a run; null removes the listener.
    if (m_listener)
        m_listener->onSchedule(scheduleIndex());
}

void Controller::stop()
{
    if (!m_runner)
        return;
    // Destroy comes before the reset because sender threads still ask isCancelled, which reads
    // through m_runner.
    m_runner->Destroy();
    m_runner.reset();
}

int Controller::scheduleIndex() const
{
    return ScheduleIndexOf(upLogGetLong(m_folder, kCheck));
}

void Controller::markUpdateInfoShown()
{
    if (isCancelled())
        return;
    // Copying the text is what makes handOff keep quiet in later silent runs with the same
    // findings.
    upLogPutString(m_folder, kUpdateInfoShown, upLogGetString(m_folder, kUpdateInfo, ""));
    if (m_listener)
        m_listener->onDone();
}

} // namespace nortwick
