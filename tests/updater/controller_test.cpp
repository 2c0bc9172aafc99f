/*
 * Tests the update worker's option, schedule and version functions against tables of cases, then
 * its store, controller and folder walk against real files and a fake statistics server. A test
 * that touches files first makes a WorkerWorld, because the store, preferences and databases are
 * found below its temporary folder. Where a server is needed, ServerScript sets its answer, and
 * the settings taken from the running server carry its port into the Controller or the walk.
 * Results are read from outside: the request log, the store's keys, the unsent rows, the recorded
 * launches and the listener's calls.
 */
#include "WorkerKit.h"

#include "updater/Controller.h"
#include "updater/StatsSender.h"
#include "updater/VersionReport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

using nortwick::Controller;
using ZV_Logging::VersionMap;

namespace {

long Now()
{
    return static_cast<long>(std::time(nullptr));
}

// The script has a configuration reply and no "replies" entry. The default version is one step
// above the 4.0.0 that tests give Kavelin, so it leads to an upgrade report when that product is
// found.
Json::Value ServerScript(const char* kvVersion = "4.0.1")
{
    Json::Value versions(Json::objectValue);
    versions["KV"] = kvVersion;
    Json::Value script(Json::objectValue);
    script["config"] = kvtest::LoopbackConfig(versions);
    return script;
}

ZV_Logging::StatsSettings Settings(const kvtest::FakeStatsServer& server)
{
    return server.settings();
}

// A controller whose interface launches are recorded instead of made.
struct Launches {
    // The launcher keeps a pointer to this object, which must stay in place and alive for as long
    // as the controller may launch.
    void attach(Controller& c)
    {
        c.setLauncher([this](const std::string& program, const std::vector<std::string>& args) {
            std::lock_guard lock(mutex);
            this->program = program;
            starts.push_back(args);
            return true;
        });
    }
    std::mutex mutex;
    std::string program;
    std::vector<std::vector<std::string>> starts;
};

// Turns each callback into one string, so a test can compare kind, argument and order in a single
// list. Calls arrive while the test reads, hence the lock and the copy that calls() returns.
class FakeListener : public IControllerListener {
public:
    void onMessage(const std::string& text) override { add("message:" + text); }
    void setShowDownload(bool show) override { add(show ? "download" : "no download"); }
    void setShowSkip(bool show) override { add(show ? "skip" : "no skip"); }
    void onInfo(const std::string& report) override { add("info:" + report); }
    void onDone() override { add("done"); }
    void onShow() override { add("show"); }
    void onSchedule(int index) override { add("schedule:" + std::to_string(index)); }

    std::vector<std::string> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Waits (at most a few seconds) until call has been made.
    bool waitFor(const std::string& call)
    {
        // 500 rounds of 10 ms make about five seconds. Each round searches the whole record, so a
        // call made before the wait began counts too.
        for (int i = 0; i < 500; ++i) {
            for (const std::string& c : calls())
                if (c == call)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void add(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace

// One argument may hold several options parted by blanks or tabs. A word with anything before the
// dash, or with more than one capital after the option, is ignored.
TEST(WorkerOptions, AreWholeWordsAndOnlyAnUpperCaseLetterMayFollow)
{
    // A check of 0 means that no -check option was found. A bare -check or an unknown capital such
    // as X falls back to a day, while -checkm and -checkMM are not the option at all. Of -checkW
    // -checkM the first wins.
    const struct {
        std::vector<std::string> args;
        bool silent;
        bool daily;
        long check;
    } cases[] = {
        {{}, false, false, 0},
        {{"-silent -daily"}, true, true, 0},
        {{"-daily", "\t-silent\t"}, true, true, 0},
        {{"-checkM"}, false, false, nortwick::kPeriodMonth},
        {{"-checkW"}, false, false, nortwick::kPeriodWeek},
        {{"-checkN"}, false, false, nortwick::kPeriodNever},
        {{"-checkD"}, false, false, nortwick::kPeriodDay},
        {{"-checkX"}, false, false, nortwick::kPeriodDay},
        {{"-check"}, false, false, nortwick::kPeriodDay},
        {{"-checkm"}, false, false, 0},
        {{"-checkMM"}, false, false, 0},
        {{"-checkW -checkM"}, false, false, nortwick::kPeriodWeek},
        {{"-silently", "-silent"}, true, false, 0},
        {{"/opt/-silent/x", "x-daily"}, false, false, 0},
        {{"-silentS"}, true, false, 0},
        {{"-install -uninstall -installX"}, false, false, 0},
    };
    for (const auto& c : cases) {
        const nortwick::Options o = nortwick::ScanOptions(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(o.silent, c.silent) << label;
        EXPECT_EQ(o.daily, c.daily) << label;
        EXPECT_EQ(o.check, c.check) << label;
    }
}

// For a silent run, lastrun 1 is due but 0 is not, so the two must not be exchanged as a start
// value. kPeriodNever is long but finite: 700 days are too few, 800 enough. A lastrun 1000 days
// ahead is due, as waiting for it to pass would stop the checks for years.
TEST(WorkerSchedule, SilentRunsWaitForTheirPeriodAndEveryOtherRunGoesAhead)
{
    const long now = Now();
    const long hour = 3600;
    const long day = nortwick::kPeriodDay;
    const struct {
        bool silent;
        long lastrun;
        long period;
        bool due;
    } cases[] = {
        {false, 0, 0, true}, {false, now, day, true}, {true, now - 23 * hour, day, false},
        {true, now - 25 * hour, day, true}, {true, now - 800 * day, nortwick::kPeriodNever, true},
        {true, now - 700 * day, nortwick::kPeriodNever, false},
        {true, 0, day, false}, // kept: the interface may rely on it
        {true, now - 25 * hour, 0, false}, {true, 1, day, true}, // never run
        {true, now + 1000 * day, day, true}, // the clock was set back
    };
    for (const auto& c : cases)
        EXPECT_EQ(nortwick::IsDue(c.silent, c.lastrun, c.period, now), c.due)
            << c.silent << " " << c.lastrun - now;

    const struct {
        long period;
        int index;
        const char* name;
    } periods[] = {
        {nortwick::kPeriodNever, 0, "never"},
        {nortwick::kPeriodDay, 1, "once a day"},
        {nortwick::kPeriodWeek, 2, "once a week"},
        {nortwick::kPeriodMonth, 3, "once a month"},
    };
    for (const auto& p : periods) {
        EXPECT_EQ(nortwick::ScheduleIndexOf(p.period), p.index);
        EXPECT_STREQ(nortwick::ScheduleName(p.index), p.name);
        EXPECT_EQ(nortwick::NormalisedPeriod(p.period), p.period);
    }
    // Two days is none of the four periods, so it has no index. Names exist for 0 to 3, and both
    // neighbours of that range give a null pointer. An unknown period is normalised to a day.
    EXPECT_EQ(nortwick::ScheduleIndexOf(2 * day), -1);
    EXPECT_EQ(nortwick::ScheduleName(4), nullptr);
    EXPECT_EQ(nortwick::ScheduleName(-1), nullptr);
    EXPECT_EQ(nortwick::NormalisedPeriod(12345), day);
}

// Components count as numbers, so 4.9 is older than 4.10 although the text sorts the other way.
TEST(VersionCompare, ComparesDotComponentsByTheirLeadingDigits)
{
    // Only components that both sides have decide, so 4.0.1 is not newer than 4.0. What follows
    // the leading digits is dropped: 4.0b2 equals 4.0 and is older than 4.1. The text x counts as
    // 0, below 1, whereas an empty version has nothing to compare. The last row exceeds a 64-bit
    // integer and must still count as larger than 1.
    const struct {
        const char* installed;
        const char* latest;
        bool newer;
    } cases[] = {
        {"4.0.0", "4.0.1", true},
        {"4.0.1", "4.0.1", false},
        {"4.10", "4.9", false},
        {"4.9", "4.10", true},
        {"4.0", "4.0.1", false},
        {"4.0.1", "4.0", false},
        {"4.0b2", "4.1", true},
        {"4.0b2", "4.0", false},
        {"4..1", "4.2", true},
        {".4.", "5", true},
        {"", "1", false},
        {"x", "1", true},
        {"99999999999999999999999", "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nortwick::isNewer(c.installed, c.latest), c.newer) << c.installed << " vs " << c.latest;
}

// Products go by name and the server's versions by a short code, KV for Kavelin. Midrane gets no
// verdict because its latest version is empty, and ZZ adds no line because no installed product
// matches it.
TEST(VersionReports, GiveAVerdictOnlyForProductsTheServerNames)
{
    const nortwick::Report both
        = nortwick::BuildReport({{"Kavelin", "4.0.0"}, {"Midrane", "1.0"}, {"Pasquor", "2"}},
            {{"KV", "4.0.1"}, {"PQ", "2"}, {"MD", ""}, {"ZZ", "9"}});
    EXPECT_EQ(both.text,
        "Kavelin    \t4.0.0\tis upgradable to\t4.0.1\n"
        "Midrane    \t1.0\n"
        "Pasquor    \t2\tis the newest version\t\n"
        "\n");
    EXPECT_EQ(both.updateInfo, "Kavelin-4.0.0-4.0.1");
    EXPECT_TRUE(both.upgradable);

    // Without products the text is still one newline, so a stored report of "\n" means a check
    // that found nothing installed.
    const nortwick::Report none = nortwick::BuildReport({}, {{"KV", "4.0.1"}});
    EXPECT_EQ(none.text, "\n");
    EXPECT_EQ(none.updateInfo, "");
    EXPECT_FALSE(none.upgradable);
}

// Of the five products named in the preferences two count. Holtspur's version is a number,
// Pasquor's manifest is not JSON and Durnhelm's folder does not exist; each is passed over without
// ending the search.
TEST(InstalledProducts, AreTheBundlesThePreferencesNameWithATextVersionInTheirManifest)
{
    kvtest::WorkerWorld world;
    world.install("Kavelin", "4.0.0");
    world.install("Holtspur", "1.2");
    kvtest::WriteFileBytes(
        world.xdg.dir.file("Holtspur.bundle/Contents/Info.json"), "{\"CFBundleVersion\": 12}");
    world.install("Pasquor", "0.9");
    kvtest::WriteFileBytes(world.xdg.dir.file("Pasquor.bundle/Contents/Info.json"), "not json");
    // The all-users file, where nothing for the current user is set.
    std::filesystem::create_directories(world.xdg.systemConfig());
    // Set up by hand because install() writes the current user's preferences, and this entry must
    // come from the all-users file alone.
    std::filesystem::create_directories(world.xdg.dir.file("Midrane.bundle/Contents"));
    kvtest::WriteFileBytes(
        world.xdg.dir.file("Midrane.bundle/Contents/Info.json"), "{\"CFBundleVersion\": \"3.1\"}");
    kvtest::WriteFileBytes(world.xdg.systemConfig() + "/com.zorvanta.softsynth.json",
        "{\"Midrane\": \"" + world.xdg.dir.file("Midrane.bundle") + "\", \"Durnhelm\": \"/nowhere\"}");

    VersionMap found;
    nortwick::FindInstalledProducts(found);
    EXPECT_EQ(found, (VersionMap {{"Kavelin", "4.0.0"}, {"Midrane", "3.1"}}));
}

TEST(WorkerStore, AFreshStoreGetsItsTablesAndAnIdentityAndAnEmptyIdentityIsMadeAgain)
{
    kvtest::WorkerWorld world;
    const std::string folder = world.dataFolder();
    const std::string id = nortwick::upLogUUID(folder);
    EXPECT_EQ(id.size(), 36u);
    const std::string store = folder + nortwick::kStoreName;
    EXPECT_EQ(
        kvtest::QueryNumber(store, "select count(*) from sqlite_master where name in ('kv','uuid')"), 2);
    EXPECT_EQ(kvtest::QueryNumber(store, "select count(*) from sqlite_master where name = 'log'"), 0);
    EXPECT_EQ(nortwick::upLogUUID(folder), id);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "update uuid set uuid=''", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const std::string fresh = nortwick::upLogUUID(folder);
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_NE(fresh, id);

    EXPECT_TRUE(nortwick::upLogPutString(folder, "k", "v"));
    EXPECT_EQ(nortwick::upLogGetString(folder, "k", "d"), "v");
    EXPECT_TRUE(nortwick::upLogPutString(folder, "k", ""));
    EXPECT_EQ(nortwick::upLogGetString(folder, "k", "d"), "d"); // an empty value reads as the default
    // Nothing here has written lastrun, and 1 is the value that makes a first silent run due; 0
    // would hold it back.
    EXPECT_EQ(nortwick::upLogGetLong(folder, "lastrun"), 1);

    // The path takes a plain file for a folder, so no store can be opened there. Reads then give
    // the placeholder identity or the caller's default, and a write returns false.
    const std::string unusable = world.xdg.dir.file("a-file/");
    kvtest::WriteFileBytes(world.xdg.dir.file("a-file"), "x");
    EXPECT_EQ(nortwick::upLogUUID(unusable), "*uuid*");
    EXPECT_EQ(nortwick::upLogGetInt(unusable, "check", 86400), 86400);
    EXPECT_FALSE(nortwick::upLogPutLastRun(unusable));
    EXPECT_EQ(nortwick::upLogUUID(""), "*uuid*");
}

// The constructor replaces the unknown period 12345 by a day and empties -cmd and -info, so that a
// run does not add to the words of an earlier one; updateInfo stays.
TEST(WorkerController, StartsWithANormalisedPeriodAndEmptyReportKeysAndAPlainRunAlwaysChecks)
{
    kvtest::WorkerWorld world;
    const std::string folder = world.dataFolder();
    nortwick::upLogPutString(folder, "check", "12345");
    nortwick::upLogPutString(folder, "-cmd", " -info");
    nortwick::upLogPutString(folder, "-info", "old");
    nortwick::upLogPutString(folder, "lastrun", std::to_string(Now() - 60));
    nortwick::upLogPutString(folder, "updateInfo", "kept");
    Controller controller(folder, ZV_Logging::StatsSettings {});
    EXPECT_EQ(world.store("check"), "86400");
    EXPECT_EQ(world.store("-cmd"), "");
    EXPECT_EQ(world.store("-info"), "");
    EXPECT_EQ(world.store("updateInfo"), "kept");
    EXPECT_EQ(controller.scheduleIndex(), 1);

    // Reaches the store at once: 30 days of 86400 seconds are 2592000.
    controller.applyOptions({"-checkM"});
    EXPECT_EQ(world.store("check"), "2592000");
    Launches launches;
    launches.attach(controller);
    // lastrun is a minute old and the period a month, yet the run goes ahead because -silent is
    // not set.
    controller.run();
    EXPECT_GE(std::stol(world.store("lastrun")), Now() - 5);
    EXPECT_TRUE(launches.starts.empty()); // nothing to show
    EXPECT_EQ(controller.exitStatus(), 0);
}

// Two runs on one store, 23 and 25 hours after the last one. Without a listener run() has finished
// when it returns, so results are read straight after it.
TEST(WorkerController, ASilentDailyRunWaitsADayAndThenSendsEveryDatabase)
{
    kvtest::WorkerWorld world;
    world.database("Kavelin/4", 3);
    kvtest::FakeStatsServer server(ServerScript());
    const std::string folder = world.dataFolder();
    const std::string dayAgo = std::to_string(Now() - 23 * 3600);
    nortwick::upLogPutString(folder, "lastrun", dayAgo);
    {
        Controller controller(folder, Settings(server));
        controller.applyOptions({"-silent", "-daily"});
        controller.run();
        EXPECT_EQ(controller.exitStatus(), 0);
    }
    // A run that is not due must leave lastrun alone; moving it forward would put off the next
    // check at every start.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(world.store("lastrun"), dayAgo);

    nortwick::upLogPutString(folder, "lastrun", std::to_string(Now() - 25 * 3600));
    Controller controller(folder, Settings(server));
    controller.applyOptions({"-silent", "-daily"});
    controller.setProductFinder([](VersionMap&) {});
    controller.run();
    // One request for the configuration and one for the upload of the three events.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(kvtest::UnsentRows(folder + "Kavelin/4"), 0);
    EXPECT_GE(std::stol(world.store("lastrun")), Now() - 5);
    EXPECT_EQ(world.store("-cmd"), " -info");
    EXPECT_EQ(world.store("-info"), "\n");
    EXPECT_EQ(controller.exitStatus(), 1);
}

// onVersions comes once for each database, here twice with the same findings. Each call adds its
// words to -cmd, but -info holds the report once.
TEST(WorkerController, ReportsEveryDatabaseAndHandsTheWordsToTheInterface)
{
    kvtest::WorkerWorld world;
    const std::string folder = world.dataFolder();
    Controller controller(folder, ZV_Logging::StatsSettings {});
    controller.setProgramPath("/opt/x/Extras/Nortwick.app/Contents/Linux/NortwickWork");
    Launches launches;
    launches.attach(controller);
    controller.onVersions({{"Kavelin", "4.0.0"}}, {{"KV", "4.0.1"}});
    controller.onVersions({{"Kavelin", "4.0.0"}}, {{"KV", "4.0.1"}});
    EXPECT_TRUE(controller.isUpgradable());
    EXPECT_EQ(world.store("-cmd"), " -info -showDownload -showSkip -info -showDownload -showSkip");
    EXPECT_EQ(world.store("-info"), "Kavelin    \t4.0.0\tis upgradable to\t4.0.1\n\n");
    EXPECT_EQ(world.store("-showDownload"), "1");
    EXPECT_EQ(world.store("-showSkip"), "1");
    EXPECT_EQ(world.store("updateInfo"), "Kavelin-4.0.0-4.0.1");

    // The words of -cmd are split at the blanks and follow the program path, which is the first
    // argument; the leading blank gives no empty argument.
    controller.handOff();
    ASSERT_EQ(launches.starts.size(), 1u);
    // Compared as text, not resolved. Three steps up from Linux lead to Extras and the rest leads
    // down again, so this names the Nortwick beside the worker.
    EXPECT_EQ(launches.program,
        "/opt/x/Extras/Nortwick.app/Contents/Linux/../../../Nortwick.app/Contents/Linux/Nortwick");
    EXPECT_EQ(launches.starts[0],
        (std::vector<std::string> {
            launches.program, "-info", "-showDownload", "-showSkip", "-info", "-showDownload", "-showSkip"}));
    EXPECT_EQ(controller.exitStatus(), 1);
}

// A silent handOff launches when the new upgrade string is not empty and differs from
// updateInfoIsShown: Kavelin-4.0.0-4.0.2 against a stored Kavelin-4.0.0-4.0.1 gives the one
// launch.
TEST(WorkerController, ASilentRunLaunchesOnlyForUpgradeInformationNotShownYet)
{
    kvtest::WorkerWorld world;
    const std::string folder = world.dataFolder();
    const struct {
        const char* shown;
        const char* latest;
        size_t launches;
    } cases[] = {
        {"Kavelin-4.0.0-4.0.1", "4.0.1", 0}, // already shown
        {"Kavelin-4.0.0-4.0.1", "4.0.2", 1}, // a newer one since
        {"", "4.0.0", 0}, // nothing to upgrade
    };
    // The rounds share one store. The second leaves its upgrade string in updateInfo, and the
    // third must not launch because of it.
    for (const auto& c : cases) {
        nortwick::upLogPutString(folder, "updateInfoIsShown", c.shown);
        Controller controller(folder, ZV_Logging::StatsSettings {});
        controller.setProgramPath("/x/NortwickWork");
        controller.applyOptions({"-silent"});
        Launches launches;
        launches.attach(controller);
        controller.onVersions({{"Kavelin", "4.0.0"}}, {{"KV", c.latest}});
        controller.handOff();
        EXPECT_EQ(launches.starts.size(), c.launches) << c.latest;
        EXPECT_EQ(controller.exitStatus(), 1) << c.latest; // a report was made either way
    }
}

// The folder exists but holds no log.zvl, so not even the configuration is asked for.
TEST(WorkerWalk, SendsNothingWithoutADatabase)
{
    kvtest::WorkerWorld world;
    std::filesystem::create_directories(world.dataFolder() + "Kavelin/4");
    kvtest::FakeStatsServer server(ServerScript());
    nortwick::WalkContext context;
    context.settings = server.settings();
    context.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    EXPECT_EQ(nortwick::walkDataFolder(context, world.dataFolder()), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST(WorkerWalk, EndsOnLinkCyclesLeavesOtherFilesUntouchedAndGoesOnPastAnUnopenableDatabase)
{
    kvtest::WorkerWorld world;
    const std::string data = world.dataFolder();
    const std::string good = world.database("Kavelin/4", 3);
    const std::string other = world.database("Durnhelm", 2);
    // Not ours, or not a database: each must stay byte for byte as it is.
    const std::string backlog = world.database("Backlog", 2) + "backlog.zvl";
    // backlog.zvl ends in log.zvl and log.zvl.old begins with it, so a match on part of the name
    // would take them for databases.
    std::filesystem::rename(data + "Backlog/log.zvl", backlog);
    const std::string old = world.database("Old", 2) + "log.zvl.old";
    std::filesystem::rename(data + "Old/log.zvl", old);
    std::filesystem::create_directories(data + "Garbage");
    kvtest::WriteFileBytes(data + "Garbage/log.zvl", std::string(4096, 'g'));
    std::filesystem::create_directories(data + "Foreign");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((data + "Foreign/log.zvl").c_str(), &raw), SQLITE_OK);
    // A valid SQLite file whose log table has other columns: the table's name alone must not be
    // enough to write to it.
    sqlite3_exec(raw, "create table log(x); insert into log values(1)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // Links back up, and a chain deeper than the walk goes.
    std::filesystem::create_directory_symlink(data, data + "Kavelin/4/up");
    std::filesystem::create_directory_symlink("..", data + "Durnhelm/parent");
    std::string deep = data + "Deep";
    for (int i = 0; i < nortwick::config::kMaxWalkDepth + 2; ++i)
        deep += "/d";
    std::filesystem::create_directories(deep);
    kvtest::WriteEvents(deep, 1);

    const std::vector<std::string> untouched
        = {backlog, old, data + "Garbage/log.zvl", data + "Foreign/log.zvl"};
    std::vector<std::string> before;
    for (const std::string& f : untouched)
        before.push_back(kvtest::ReadFileBytes(f));

    kvtest::FakeStatsServer server(ServerScript());
    nortwick::WalkContext context;
    context.settings = server.settings();
    context.storeFolder = data;
    context.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Only Kavelin/4 and Durnhelm count. Two requests for each make the four expected below, so
    // neither link led to a second sending.
    EXPECT_EQ(nortwick::walkDataFolder(context, data), 2);
    EXPECT_EQ(kvtest::UnsentRows(good), 0);
    EXPECT_EQ(kvtest::UnsentRows(other), 0);
    // A missing database would give -1, so 1 shows that the deep one exists and was left alone.
    EXPECT_EQ(kvtest::UnsentRows(deep), 1);
    for (size_t i = 0; i < untouched.size(); ++i) {
        EXPECT_EQ(kvtest::ReadFileBytes(untouched[i]), before[i]) << untouched[i];
        // SQLite keeps its rollback journal under this name, so a leftover would betray a write
        // even where the content is unchanged.
        EXPECT_FALSE(std::filesystem::exists(untouched[i] + "-journal")) << untouched[i];
    }
    EXPECT_EQ(server.requests().size(), 4u);
}

namespace {

// A controller that notes, at every report, how many rows of each database are unsent.
class SequenceController : public ISenderController {
public:
    SequenceController(std::string a, std::string b)
        : m_a(std::move(a))
        , m_b(std::move(b))
    {
    }
    void onMessage(const std::string&) override { }
    void onVersions(const VersionMap&, const VersionMap&) override
    {
        // Both counts come from fresh read-only connections; a query that fails shows as -1.
        seen.emplace_back(kvtest::UnsentRows(m_a), kvtest::UnsentRows(m_b));
    }
    bool isCheckEnabled() override { return true; }
    bool isSilent() override { return false; }
    bool isDaily() override { return false; }
    void onConnectionError() override { ++errors; }
    bool isCancelled() override { return false; }

    std::vector<std::pair<long, long>> seen;
    int errors = 0;

private:
    std::string m_a;
    std::string m_b;
};

} // namespace

TEST(WorkerWalk, SendsTwoDatabasesStrictlyOneAfterTheOther)
{
    kvtest::WorkerWorld world;
    const std::string a = world.database("Kavelin/4", 150);
    const std::string b = world.database("Midrane", 150);
    kvtest::FakeStatsServer server(ServerScript());
    SequenceController controller(a, b);
    nortwick::WalkContext context;
    context.controller = &controller;
    context.settings = server.settings();
    context.storeFolder = world.dataFolder();
    context.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    EXPECT_EQ(nortwick::walkDataFolder(context, world.dataFolder()), 2);
    ASSERT_EQ(controller.seen.size(), 2u);
    // The first report comes before any upload, so all rows are unsent. The second pair has one
    // zero whichever folder the walk takes first; overlapping exchanges could show rows left in
    // both.
    EXPECT_EQ(controller.seen[0], std::make_pair(150L, 150L));
    // When the second database's exchange begins, the first one's has ended.
    EXPECT_TRUE(
        controller.seen[1] == std::make_pair(0L, 150L) || controller.seen[1] == std::make_pair(150L, 0L));
    EXPECT_EQ(controller.errors, 0);
}

// With a listener the report arrives as calls, and -cmd, -info and the launcher stay unused;
// updateInfo is stored all the same.
TEST(WorkerFrontEnd, GetsTheFindingsInPlaceOfTheStoreAndTheLaunch)
{
    kvtest::WorkerWorld world;
    world.database("Kavelin/4", 3);
    kvtest::FakeStatsServer server(ServerScript());
    Controller controller(world.dataFolder(), Settings(server));
    controller.setProductFinder([](VersionMap& out) { out["Kavelin"] = "4.0.0"; });
    Launches launches;
    launches.attach(controller);
    FakeListener listener;
    controller.setListener(&listener);
    controller.run();
    // With a listener run() returns before the work is done, so the test waits for the last call
    // of the report.
    ASSERT_TRUE(listener.waitFor("show"));
    controller.stop();
    EXPECT_EQ(listener.calls(),
        (std::vector<std::string> {"schedule:1", "info:Kavelin    \t4.0.0\tis upgradable to\t4.0.1\n\n",
            "download", "skip", "message:", "show"}));
    EXPECT_EQ(world.store("-cmd"), "");
    EXPECT_EQ(world.store("-info"), "");
    EXPECT_EQ(world.store("updateInfo"), "Kavelin-4.0.0-4.0.1");
    EXPECT_TRUE(launches.starts.empty());

    // Copies updateInfo to updateInfoIsShown, which keeps a later silent run from launching for
    // the same upgrade.
    controller.markUpdateInfoShown();
    EXPECT_EQ(world.store("updateInfoIsShown"), "Kavelin-4.0.0-4.0.1");
    EXPECT_EQ(listener.calls().back(), "done");
}

TEST(WorkerThreads, AFrontEndStopsARunStalledOnTheServer)
{
    kvtest::WorkerWorld world;
    world.database("Kavelin/4", 3);
    Json::Value script = ServerScript();
    Json::Value stall(Json::objectValue);
    // The reply is held back for 20 s and requestMs goes from 5 s to 30 s, so neither an answer
    // nor a time-out ends the request before stop() does.
    stall["delayMs"] = 20000;
    script["replies"].append(stall);
    kvtest::FakeStatsServer server(script);
    ZV_Logging::StatsSettings settings = server.settings();
    settings.requestMs = 30000;
    Controller controller(world.dataFolder(), settings);
    FakeListener listener;
    controller.setListener(&listener);
    controller.run();
    // stop() must meet an exchange under way, so the test first waits until the server has logged
    // a request.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(controller.isCancelled());
    const auto start = std::chrono::steady_clock::now();
    controller.stop();
    // Five seconds is well below the 20 s delay, so stop() has to break the request off and cannot
    // merely wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const std::string& call : listener.calls())
        EXPECT_TRUE(call == "schedule:1") << call; // a stopped run reports nothing
    // A broken-off exchange must leave all three rows unsent, so that a later run can still send
    // them.
    EXPECT_EQ(kvtest::UnsentRows(world.dataFolder() + "Kavelin/4"), 3);
}
