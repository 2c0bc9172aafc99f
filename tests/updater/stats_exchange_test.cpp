/*
 * Runs the whole statistics exchange from an SQLite event database to a fake server on the
 * loopback address. Each run asks for the configuration first and then uploads unsent events in
 * batches, marking the rows that the server's reply names. The tests look at the result from three
 * sides: the requests the server recorded, the rows still unsent in the database file, and the
 * reports the listener received. Scripted replies go by position, and the configuration request is
 * number 0, so a null first entry leaves its answer alone and the second entry answers the first
 * upload.
 */
#include "StatsServerKit.h"

#include "updater/StatsExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using ZV_Logging::Sender;
using ZV_Logging::VersionMap;

namespace {

// Keeps each report in order, so a test can check how often it was called as well as with what.
// The flag is atomic because the exchange may ask for it on a different thread from the one that
// owns the listener.
class RecordingListener : public ZV_Logging::IInfoListener {
public:
    void onServerVersions(const VersionMap& v) override { server.push_back(v); }
    void onInstalledProducts(const VersionMap& p) override { installed.push_back(p); }
    bool isCheckEnabled() override { return true; }
    bool isCancelled() override { return cancelled.load(); }

    std::vector<VersionMap> server;
    std::vector<VersionMap> installed;
    std::atomic<bool> cancelled {false};
};

Json::Value Script(const Json::Value& config, const std::vector<Json::Value>& replies = {})
{
    Json::Value script(Json::objectValue);
    script["config"] = config;
    // Set to an array explicitly, so that it is one even when no replies are given.
    script["replies"] = Json::Value(Json::arrayValue);
    for (const Json::Value& r : replies)
        script["replies"].append(r);
    return script;
}

Json::Value Entry(const char* key, const Json::Value& value)
{
    Json::Value e(Json::objectValue);
    e[key] = value;
    return e;
}

// One database with some events and one exchange for it.
class ExchangeTest : public ::testing::Test {
protected:
    // The files are written before the database is opened. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void Events(int count)
    {
        kvtest::WriteEvents(dir.path(), count);
        db.setWorkingFolder(dir.path());
        ASSERT_TRUE(db.open(true));
    }

    bool Send(const ZV_Logging::StatsSettings& settings)
    {
        // A new Sender for each run. The last one is kept, so its error text and exchange state
        // can be read after send returns.
        sender = std::make_unique<Sender>(settings);
        // Replaces the search for installed products with a fixed answer, so the result does not
        // depend on the machine.
        sender->setProductFinder([](VersionMap& out) { out["Kavelin"] = "4.0.0"; });
        return sender->send(&storage, &listener, "user-1");
    }

    // This and IsSent look at the files in the folder and do not ask db, so they show what was
    // really stored.
    long Unsent() const { return kvtest::UnsentRows(dir.path()); }
    bool IsSent(int row) const
    {
        return kvtest::QueryNumber(
                   dir.file("log.zvl"), "select sent from log where rowid=" + std::to_string(row))
            == 1;
    }
    // Uses a connection of its own, closed again at once, to change the table while db stays open.
    void Sql(const std::string& sql) const
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("log.zvl").c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }

    // The order matters: members are destroyed from the last to the first, so the sender goes
    // before the listener and storage it was given, storage before the db it points to, and the
    // folder last.
    kvtest::TempDir dir;
    ZV_Logging::DB_SQLite db;
    ZV_Logging::Storage storage {&db};
    RecordingListener listener;
    std::unique_ptr<Sender> sender;
};

// Compared byte for byte, so the order of the headers and the case of their names are fixed as
// well.
const char* const kGetBlock = "GET /vostxxxcfg HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\n"
                              "Accept-Encoding: identity\r\n"
                              "Connection: close\r\n"
                              "User-Agent: Zorvanta log agent/1.2 (MacOSX)\r\n"
                              "Accept: */*\r\n"
                              "\r\n";

// The length is a parameter because it is that of the compressed body, which the test does not
// predict.
std::string PostBlock(const std::string& length)
{
    return "POST /vostxxx HTTP/1.1\r\n"
           "Host: 127.0.0.1\r\n"
           "Accept-Encoding: identity\r\n"
           "Connection: close\r\n"
           "User-Agent: Zorvanta log agent/1.2 (MacOSX)\r\n"
           "Content-type: application/zip, application/octet-stream\r\n"
           "Content-length: "
        + length
        + "\r\n"
          "Accept: */*\r\n"
          "\r\n";
}

// Each number is followed by a comma, the last one too: Ids(1, 3) gives "1,2,3,".
std::string Ids(int first, int last)
{
    std::string out;
    for (int i = first; i <= last; ++i)
        out += std::to_string(i) + ",";
    return out;
}

} // namespace

TEST_F(ExchangeTest, UploadsTwoHundredFiftyEventsInThreeBatchesAndMarksThemAll)
{
    Events(250);
    Json::Value versions(Json::objectValue);
    versions["KV"] = "4.0.1";
    kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig(versions)));
    ASSERT_TRUE(Send(server.settings())) << sender->error();

    const auto requests = server.requests();
    // One configuration request and three uploads. This has to be an ASSERT, since the code below
    // indexes the list.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0]["headers"].asString(), kGetBlock);
    const int sizes[] = {100, 100, 50};
    for (int i = 1; i <= 3; ++i) {
        const Json::Value& r = requests[i];
        const std::string block = r["headers"].asString();
        // 16 is the length of "Content-length: ", so at points to the first digit. The length is
        // taken from the request itself and put into the expected block, which means that this
        // compares everything except the number.
        const size_t at = block.find("Content-length: ") + 16;
        EXPECT_EQ(block, PostBlock(block.substr(at, block.find('\r', at) - at)));
        EXPECT_EQ(r["magic"].asString(), "789c"); // a zlib stream at the default level
        EXPECT_FALSE(r.isMember("bodyError")) << r["bodyError"];
        EXPECT_EQ(r["events"].asInt(), sizes[i - 1]);
        const Json::Value body = kvtest::ParseJson(r["body"].asString());
        EXPECT_EQ(body.getMemberNames(), (std::vector<std::string> {"data", "id", "useruuid", "uuid"}));
        EXPECT_EQ(body["useruuid"].asString(), "user-1");
        EXPECT_EQ(body["uuid"].asString(), db.uuid(false));
        EXPECT_EQ(r["body"].asString().substr(0, 10), "{\n\t\"data\" "); // indented with tabs
    }
    EXPECT_EQ(requests[1]["ids"].asString(), Ids(1, 100));
    EXPECT_EQ(requests[3]["ids"].asString(), Ids(201, 250));
    // Each element of data is a string that holds JSON text, not a nested object, so it has to be
    // parsed a second time.
    const Json::Value first
        = kvtest::ParseJson(kvtest::ParseJson(requests[1]["body"].asString())["data"][0].asString());
    EXPECT_EQ(first["dt"].asString(), "2017-07-14 02:40:00");
    EXPECT_EQ(first["userdata"].asString(), "{\"action\":\"n0\"}\n");

    EXPECT_EQ(Unsent(), 0);
    EXPECT_EQ(sender->exchange().batches(), 3);
    // The versions are reported once for the run, not once for each batch.
    ASSERT_EQ(listener.server.size(), 1u);
    EXPECT_EQ(listener.server[0], (VersionMap {{"KV", "4.0.1"}}));
    ASSERT_EQ(listener.installed.size(), 1u);
    EXPECT_EQ(listener.installed[0], (VersionMap {{"Kavelin", "4.0.0"}}));
    EXPECT_EQ(sender->exchange().state(), ZV_Logging::happySender::kFinished);
}

TEST(IdLists, PiecesBetweenCommasBlanksAndTabsThatAreNumbersCount)
{
    // An empty piece between two separators is skipped. A piece counts only if all of it is digits
    // and the number fits: "2y" does not become 2, signs are refused, and the 20-digit number is
    // dropped, not cut to the largest value.
    EXPECT_EQ(ZV_Logging::ParseIdList("5, 6\t7,,8"), (std::vector<unsigned long> {5, 6, 7, 8}));
    EXPECT_EQ(ZV_Logging::ParseIdList(" ,1,x,2y,-3,+4, 99999999999999999999,10,"),
        (std::vector<unsigned long> {1, 10}));
    EXPECT_TRUE(ZV_Logging::ParseIdList("").empty());
}

TEST_F(ExchangeTest, MarksTheIdsOfTheBatchThatTheReplyNamesInAnyMixOfSeparators)
{
    Events(10);
    // The first upload carries all ten rows and the reply confirms 5 to 8. The second carries the
    // other six, and its reply names no ids, which ends the run as failed.
    kvtest::FakeStatsServer server(
        Script(kvtest::LoopbackConfig(), {Json::Value(), Entry("id", "5, 6\t7,,8"), Entry("omitId", true)}));
    EXPECT_FALSE(Send(server.settings()));
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(IsSent(row), row >= 5 && row <= 8) << row;
    EXPECT_EQ(server.requests().size(), 3u); // the second batch is the six rows left
    EXPECT_EQ(server.requests()[2]["ids"].asString(), "1,2,3,4,9,10,");
}

TEST_F(ExchangeTest, IdsOutsideTheBatchAreNeverMarkedAndABatchNothingConfirmedEndsTheExchange)
{
    Events(150);
    // The first batch holds rows 1 to 100, so of the ids named only 1 and 2 count: 150 is a real
    // row that was not sent yet, and 999 does not exist. The second batch is rows 3 to 102, which
    // still leaves out 150, so nothing is confirmed. Stopping there keeps the client from sending
    // the same rows for ever.
    kvtest::FakeStatsServer server(Script(
        kvtest::LoopbackConfig(), {Json::Value(), Entry("id", "1,2,150,999"), Entry("id", "150,999")}));
    EXPECT_FALSE(Send(server.settings()));
    EXPECT_EQ(sender->error(), "upload failed: the server confirmed none of the batch");
    EXPECT_TRUE(IsSent(1));
    EXPECT_TRUE(IsSent(2));
    EXPECT_FALSE(IsSent(150)); // named twice, never in a batch
    EXPECT_EQ(Unsent(), 148);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(ExchangeTest, HostileUploadRepliesEndTheExchangeWithAnErrorAndMarkNothing)
{
    Json::Value plain(Json::objectValue);
    plain["status"] = 500;
    plain["reason"] = "Server Error";
    Json::Value untilClose(Json::objectValue);
    untilClose["framing"] = "close";
    Json::Value cut(Json::objectValue);
    cut["closeAfter"] = 120;
    Json::Value stall(Json::objectValue);
    stall["delayMs"] = 3000;
    Json::Value gzip(Json::objectValue);
    gzip["bomb"] = "gzip";
    Json::Value deflate(Json::objectValue);
    deflate["bomb"] = "deflate";
    Json::Value numberId(Json::objectValue);
    numberId["json"]["id"] = 1;
    Json::Value arrayId(Json::objectValue);
    arrayId["json"]["id"].append("1,2,3");
    Json::Value notObject(Json::objectValue);
    notObject["json"] = "1,2,3";
    // Transport faults name the host in their text, while an HTTP error status gives its number. A
    // reply that arrives whole but holds no usable list of ids is treated like one that confirms
    // nothing; the id has to be a text, so a number or an array does not count.
    const struct {
        const char* name;
        Json::Value entry;
        const char* error;
    } cases[] = {
        {"an error status naming every id", plain, "upload failed: the server answered 500"},
        {"ended only by the close", untilClose, "upload to 127.0.0.1 failed: reply ended only by the close"},
        {"cut short", cut, "upload to 127.0.0.1 failed: reply cut short"},
        {"a stall", stall, "upload to 127.0.0.1 failed: timed out"},
        {"malformed JSON", Entry("body", "{\"id\": \"1,2,"),
            "upload failed: the server confirmed none of the batch"},
        {"garbage", Entry("body", "\x01\x02garbage"),
            "upload failed: the server confirmed none of the batch"},
        {"a number id", numberId, "upload failed: the server confirmed none of the batch"},
        {"an array id", arrayId, "upload failed: the server confirmed none of the batch"},
        {"not an object", notObject, "upload failed: the server confirmed none of the batch"},
        {"a gzip bomb", gzip, "upload failed: the server confirmed none of the batch"},
        {"a deflate bomb", deflate, "upload failed: the server confirmed none of the batch"},
    };
    // Written once for all the rows of the table: no case may mark anything, so each one starts
    // with the same 20 unsent events.
    Events(20);
    for (const auto& c : cases) {
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig(), {Json::Value(), c.entry}));
        ZV_Logging::StatsSettings settings = server.settings();
        settings.requestMs = c.entry.isMember("bomb") ? 5000 : 400; // making a bomb takes the server a while
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Send(settings)) << c.name;
        // For the stalled reply the bound is 400 + 2000 ms, less than the 3000 ms delay, so the
        // client must have stopped by its own limit.
        EXPECT_LT(
            std::chrono::steady_clock::now() - start, std::chrono::milliseconds(settings.requestMs + 2000))
            << c.name;
        EXPECT_EQ(sender->error(), c.error) << c.name;
        EXPECT_EQ(Unsent(), 20) << c.name;
        // The configuration and one upload: a failed batch is not tried again in the same run.
        EXPECT_EQ(server.requests().size(), 2u) << c.name;
    }
}

TEST_F(ExchangeTest, AConfigurationWithoutDataHostPartsFailsAtTheFirstUploadWithoutAReport)
{
    Events(5);
    Json::Value config(Json::objectValue);
    config["status"] = "ok";
    kvtest::FakeStatsServer server(Script(config));
    EXPECT_FALSE(Send(server.settings()));
    EXPECT_EQ(sender->error(), "upload failed: the configuration named no data host");
    // The configuration itself was accepted, because its status is "ok". Only building the data
    // host fails, so no upload request goes out and the listener is told nothing.
    EXPECT_TRUE(sender->exchange().configurationReceived());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(listener.server.empty());
    EXPECT_TRUE(listener.installed.empty());
    EXPECT_EQ(Unsent(), 5);
}

TEST_F(ExchangeTest, AConfigurationThatIsNotOkOrNotJsonIsIgnored)
{
    Json::Value error = kvtest::LoopbackConfig();
    error["status"] = "error";
    Json::Value numberStatus = kvtest::LoopbackConfig();
    numberStatus["status"] = 1;
    Json::Value garbage(Json::objectValue);
    garbage["body"] = "{\"status\": \"ok\"";
    // The status must be the text "ok", not a number, and the configuration must be an object. An
    // ignored configuration is not an error: send returns true, uploads nothing and keeps the
    // events for a later run.
    const Json::Value configs[] = {error, numberStatus, Json::Value("ok")};
    Events(5);
    for (const Json::Value& config : configs) {
        kvtest::FakeStatsServer server(Script(config));
        EXPECT_TRUE(Send(server.settings())) << config;
        EXPECT_FALSE(sender->exchange().configurationReceived());
        EXPECT_EQ(server.requests().size(), 1u);
    }
    // The JSON lacks its closing brace. As the first entry in replies, it answers the
    // configuration request.
    kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig(), {garbage}));
    EXPECT_TRUE(Send(server.settings()));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(listener.server.empty());
    // Covers all four runs above, since they share one database.
    EXPECT_EQ(Unsent(), 5);
}

TEST_F(ExchangeTest, VersionsComeFromMacOrTheWholeVersionsExAndThenAlsoFromVersions)
{
    Json::Value config = kvtest::LoopbackConfig();
    config["versionsEx"] = Json::Value(Json::objectValue);
    config["versionsEx"]["KV"] = "5";
    config["versionsEx"]["MD"] = 7; // not a text: skipped
    config["versions"]["WV"] = "3";
    // With no events there is nothing to upload, so each run consists of the configuration request
    // alone.
    Events(0);
    {
        kvtest::FakeStatsServer server(Script(config));
        EXPECT_TRUE(Send(server.settings()));
    }
    // Without a "mac" member the whole of versionsEx is reported, and then versions in a second
    // call. The installed products are reported along with each of the two.
    ASSERT_EQ(listener.server.size(), 2u);
    EXPECT_EQ(listener.server[0], (VersionMap {{"KV", "5"}}));
    EXPECT_EQ(listener.server[1], (VersionMap {{"WV", "3"}}));
    EXPECT_EQ(listener.installed.size(), 2u);

    // The listener collects over several runs, so the earlier reports have to go before the next
    // count.
    listener.server.clear();
    config["versionsEx"]["mac"]["KV"] = "6";
    kvtest::FakeStatsServer server(Script(config));
    EXPECT_TRUE(Send(server.settings()));
    ASSERT_EQ(listener.server.size(), 1u); // a "mac" member wins over "versions"
    EXPECT_EQ(listener.server[0], (VersionMap {{"KV", "6"}}));
    EXPECT_EQ(server.requests().size(), 1u); // nothing unsent: no upload
}

TEST(DataHosts, AreThePrefixOneRandomSuffixCharacterADotAndTheDomain)
{
    // The number is scaled to the length of the suffix, not reduced by remainder. 0x55555556 times
    // 3 is just over 2 to the power of 32, which gives index 1 and "b"; the largest value gives
    // index 2 and "c". With a remainder the largest value would give "a".
    EXPECT_EQ(ZV_Logging::BuildDataHost("p", "abc", "d", 0), "pa.d");
    EXPECT_EQ(ZV_Logging::BuildDataHost("p", "abc", "d", 0x55555556u), "pb.d");
    EXPECT_EQ(ZV_Logging::BuildDataHost("p", "abc", "d", 0xFFFFFFFFu), "pc.d");
    for (uint32_t r : {0u, 12345u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(ZV_Logging::BuildDataHost("stats", "1", "example.org", r), "stats1.example.org");
    EXPECT_EQ(ZV_Logging::BuildDataHost("", "abc", "d", 0), "");
    EXPECT_EQ(ZV_Logging::BuildDataHost("p", "", "d", 0), "");
}

TEST_F(ExchangeTest, AnInjectedDataHostFailsBeforeAnyConnection)
{
    Json::Value config = kvtest::LoopbackConfig();
    config["front"]["prefix"] = "evil";
    // The CR LF would end the Host line and add another header to the request.
    config["front"]["domain"] = "org\r\nX-Injected: 1";
    Events(5);
    kvtest::FakeStatsServer server(Script(config));
    ZV_Logging::StatsSettings settings = server.settings();
    settings.loopbackOnly = false; // what is refused here is the name itself
    EXPECT_FALSE(Send(settings));
    // This text names no host, unlike the errors of a failed transfer, so the injected name does
    // not reach it.
    EXPECT_EQ(sender->error(), "upload failed: invalid host name");
    EXPECT_EQ(server.requests().size(), 1u);
}

// The blocks share one set of 250 events. The first two runs upload nothing, so the third still
// finds all of them.
TEST_F(ExchangeTest, TheLimitsOfARunAreKept)
{
    Events(250);
    {
        // No configuration host: the opt-out, no network access at all.
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
        ZV_Logging::StatsSettings settings = server.settings();
        settings.configHost.clear();
        EXPECT_FALSE(Send(settings));
        EXPECT_EQ(sender->error(), "configuration request failed: no server host");
        EXPECT_TRUE(server.requests().empty());
    }
    {
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
        ZV_Logging::StatsSettings settings = server.settings();
        // The time limit is checked before the first request too, so a run without any time left
        // never contacts the server.
        settings.runMs = 0;
        EXPECT_FALSE(Send(settings));
        EXPECT_EQ(sender->error(), "configuration request not started: the run's time limit has passed");
        EXPECT_TRUE(server.requests().empty());
    }
    {
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
        ZV_Logging::StatsSettings settings = server.settings();
        // Two batches of 100 leave 50 rows. Reaching this limit counts as success, unlike running
        // out of time.
        settings.maxBatches = 2;
        EXPECT_TRUE(Send(settings)) << sender->error();
        EXPECT_EQ(server.requests().size(), 3u);
        EXPECT_EQ(Unsent(), 50); // for the next run
    }
    {
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
        listener.cancelled = true;
        // The result is not compared here; what matters is that a run cancelled beforehand makes
        // no request.
        Send(server.settings());
        EXPECT_TRUE(server.requests().empty());
        listener.cancelled = false;
    }
    sender = std::make_unique<Sender>(ZV_Logging::StatsSettings {});
    sender->skip(); // a database that could not be opened still releases its waiter
    sender->waitFinished(false);
}

TEST_F(ExchangeTest, AFailedReadOrMarkIsAnErrorAndABatchIsMarkedAllOrNothing)
{
    Events(120);
    {
        // Row 50 lies inside the first batch of 100. Rows before it may already have been updated
        // when the trigger aborts, and all of them must be undone: the count stays at 120, not 71.
        Sql("create trigger refuse before update on log when old.rowid = 50 begin select raise(abort, 'no'); "
            "end");
        kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
        EXPECT_FALSE(Send(server.settings()));
        EXPECT_EQ(sender->error(), "upload failed: the confirmed rows could not be marked sent");
        EXPECT_EQ(Unsent(), 120);
        Sql("drop trigger refuse");
    }
    // With the table renamed, reading the events fails. The configuration was fetched before that,
    // which explains the one request.
    Sql("alter table log rename to moved");
    kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig()));
    EXPECT_FALSE(Send(server.settings()));
    EXPECT_EQ(sender->error(), "the usage events could not be read");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(StatsExchangeThreads, AStopFromAnotherThreadEndsAStalledUploadAsFailed)
{
    kvtest::TempDir dir;
    kvtest::WriteEvents(dir.path(), 3);
    ZV_Logging::DB_SQLite db;
    db.setWorkingFolder(dir.path());
    ZV_Logging::Storage storage(&db);
    RecordingListener listener;
    Json::Value stall(Json::objectValue);
    // The stall lasts 20 seconds and the request limit is 30, both far above the 5 seconds allowed
    // below, so only the stop can end the upload in time.
    stall["delayMs"] = 20000;
    kvtest::FakeStatsServer server(Script(kvtest::LoopbackConfig(), {Json::Value(), stall}));
    ZV_Logging::StatsSettings settings = server.settings();
    settings.requestMs = 30000;
    Sender sender(settings);

    // Starts as true, so the check below fails unless send really returned false.
    bool ok = true;
    std::thread worker([&] { ok = sender.send(&storage, &listener, "u"); });
    // The second request is the upload, so the stop arrives while the worker is waiting for its
    // reply and not before the exchange has begun.
    while (server.requests().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    // With true it asks the exchange to stop and then waits for its end; the time is taken right
    // after that.
    sender.waitFinished(true);
    const auto took = std::chrono::steady_clock::now() - start;
    // ok is a plain variable written by the worker, so it may be read only after the join.
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(sender.error(), "upload to 127.0.0.1 failed: request stopped");
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(sender.exchange().state(), ZV_Logging::happySender::kFinished);
    // The server had received the batch but never confirmed it, so its rows stay unsent.
    EXPECT_EQ(kvtest::UnsentRows(dir.path()), 3);
}
