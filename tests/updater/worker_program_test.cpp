/*
 * Runs the worker as a program against a scripted statistics server and checks its exit status,
 * the requests it made and the state it left behind. Each test builds its own WorkerWorld, fills
 * it with databases, installs or settings as needed, and calls installWorker before runWorker.
 * Results are then read back through the stored values, the unsent row counts, the recorded
 * interface starts and the files on disk.
 */
#include "ClosedPort.h"
#include "WorkerKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// The announced KV version is fixed at 4.0.1, so a test chooses the upgrade outcome by what it
// installs: 4.0.0 is reported as upgradable, while 4.0.1 is already current.
Json::Value Script(const Json::Value& replies = Json::Value(Json::arrayValue))
{
    Json::Value versions(Json::objectValue);
    versions["KV"] = "4.0.1";
    Json::Value script(Json::objectValue);
    script["config"] = kvtest::LoopbackConfig(versions);
    script["replies"] = replies;
    return script;
}

long Now()
{
    return static_cast<long>(std::time(nullptr));
}

// The detached interface may still be starting when the worker has ended.
std::vector<Json::Value> WaitForUiStarts(const kvtest::WorkerWorld& world, size_t count)
{
    // Polls for at most 500 x 10 ms, about 5 seconds. On timeout it returns whatever has been
    // recorded, so callers must check the size before indexing.
    for (int i = 0; i < 500 && world.uiStarts().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return world.uiStarts();
}

} // namespace

TEST(WorkerProgram, SendsEveryDatabaseReportsTheUpgradeAndStartsTheInterface)
{
    kvtest::WorkerWorld world;
    const std::string kavelin = world.database("Kavelin/4", 250);
    const std::string durnhelm = world.database("Durnhelm/1", 0);
    world.install("Kavelin", "4.0.0");
    kvtest::FakeStatsServer server(Script());
    world.settings(server);
    const std::string worker = world.installWorker();

    EXPECT_EQ(world.runWorker(worker), 1);
    // This snapshot is also the baseline for the second run below, which must leave the request
    // count unchanged.
    const auto requests = server.requests();
    std::vector<std::string> seen;
    // Builds labels such as "POST 100" from the method and event count; a request without events
    // is just its method.
    for (const Json::Value& r : requests)
        seen.push_back(r["method"].asString() + (r.isMember("events") ? " " + r["events"].asString() : ""));
    // Either database may be visited first, so both orders pass. The 250 Kavelin rows go out as
    // 100 + 100 + 50, while the empty Durnhelm database adds a GET but no POST.
    std::vector<std::string> firstKavelin = {"GET", "POST 100", "POST 100", "POST 50", "GET"};
    std::vector<std::string> firstDurnhelm = {"GET", "GET", "POST 100", "POST 100", "POST 50"};
    EXPECT_TRUE(seen == firstKavelin || seen == firstDurnhelm) << testing::PrintToString(seen);
    EXPECT_EQ(kvtest::UnsentRows(kavelin), 0);
    EXPECT_GE(std::stol(world.store("lastrun")), Now() - 60);
    EXPECT_EQ(world.store("-cmd"), " -info -showDownload -showSkip -info -showDownload -showSkip");
    EXPECT_EQ(world.store("-info"), "Kavelin    \t4.0.0\tis upgradable to\t4.0.1\n\n");
    const auto starts = WaitForUiStarts(world, 1);
    // Must be an ASSERT, since the next check reads starts[0].
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0],
        kvtest::ParseJson(
            "[\"-info\",\"-showDownload\",\"-showSkip\",\"-info\",\"-showDownload\",\"-showSkip\"]"));

    // Checked a moment ago: a background start makes no request and leaves nothing to show.
    EXPECT_EQ(world.runWorker(worker, {"-silent", "-daily"}), 0);
    EXPECT_EQ(server.requests().size(), requests.size());
    EXPECT_EQ(world.store("-cmd"), "");
}

TEST(WorkerProgram, EndsWithinItsLimitsWhenTheServerIsAwayStallsOrConfirmsNothing)
{
    Json::Value stall(Json::objectValue);
    stall["delayMs"] = 20000;
    Json::Value none(Json::objectValue);
    none["confirm"] = 0;
    Json::Value stalled(Json::arrayValue);
    stalled.append(stall);
    Json::Value unconfirmed(Json::arrayValue);
    // The null entry takes the place of the first reply, so that the zero confirmation lands on
    // the second request, the POST after the GET.
    unconfirmed.append(Json::Value());
    unconfirmed.append(none);
    const struct {
        const char* name;
        bool listening;
        Json::Value replies;
        int status;
    } cases[] = {
        {"nothing listening", false, Json::Value(Json::arrayValue), 0},
        {"a stalled server", true, stalled, 0},
        {"nothing confirmed", true, unconfirmed, 1},
    };
    for (const auto& c : cases) {
        kvtest::WorkerWorld world;
        const std::string kavelin = world.database("Kavelin/4", 20);
        world.install("Kavelin", "4.0.1");
        kvtest::FakeStatsServer server(Script(c.replies));
        const kvtest::ClosedPort closed;
        world.settings(c.listening ? server.port() : closed.port(), 1);
        const std::string worker = world.installWorker();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(world.runWorker(worker), c.status) << c.name;
        // The scripted stall lasts 20 seconds, so finishing within 6 proves the worker stopped
        // waiting by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.name;
        // Rows count as sent only once confirmed: all 20 must remain in every case, even where the
        // POST was answered.
        EXPECT_EQ(kvtest::UnsentRows(kavelin), 20) << c.name;
        EXPECT_GE(std::stol(world.store("lastrun")), Now() - 60) << c.name;
    }
}

TEST(WorkerProgram, GivesUpAtOnceWhenAnotherWorkerOfTheUserHoldsTheLock)
{
    kvtest::WorkerWorld world;
    const std::string worker = world.installWorker();
    const std::string lockPath = world.runtimeFolder() + "/ZVNK_instance";
    // O_CLOEXEC keeps the descriptor out of executed programs, so the close below really releases
    // the lock.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(world.runWorker(worker), 1);
    EXPECT_FALSE(std::filesystem::exists(world.dataFolder() + "up.log"));
    ::close(fd);

    // Free again: the worker takes it, and the file it made is the user's alone.
    ::unlink(lockPath.c_str());
    EXPECT_EQ(world.runWorker(worker), 0);
    struct stat st;
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::filesystem::exists(world.dataFolder() + "up.log"));
}

TEST(WorkerProgram, NeverOpensTheLockThroughALink)
{
    kvtest::WorkerWorld world;
    const std::string worker = world.installWorker();
    const std::string target = world.xdg.dir.file("somebody-elses-file");
    // The link dangles on purpose: an open that followed it with O_CREAT would create the target,
    // which the last check would notice.
    std::filesystem::create_symlink(target, world.runtimeFolder() + "/ZVNK_instance");
    EXPECT_EQ(world.runWorker(worker), 0); // runs unlocked
    EXPECT_FALSE(std::filesystem::exists(target));
}
