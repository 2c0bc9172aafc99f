/*
 * Tests the usage log from the JSON event up to the threaded logger. Events are filled and
 * serialised, stored as rows of an SQLite file named log.zvl, read back as unsent and then marked
 * sent. The logger adds a second path: queued events wait in a bounded ring until a flusher or the
 * next direct log call stores them. Results are mostly checked through a separate raw SQLite
 * connection, so what counts is what reached the file, not what the tested object remembers. Each
 * test that stores events works in its own temporary folder.
 */
#include "base/UsageLog.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sqlite3.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ZV_Logging::DB_SQLite;
using ZV_Logging::Event;
using ZV_Logging::Logger;
using ZV_Logging::Storage;

namespace {

// Reads the file directly, the way another program would.
class RawDb {
public:
    // The default flags don't include the create flag, so opening a missing file fails the
    // expectation instead of leaving an empty database that later checks could mistake for the
    // logger's own.
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr), SQLITE_OK);
        // Long: on a loaded machine the logger's own writes may keep the file locked a while,
        // and a row they lost still shows in what is read.
        sqlite3_busy_timeout(m_db, 20000);
    }
    ~RawDb() { sqlite3_close(m_db); }

    // Every row of a query, columns joined with "|".
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // The loop stops at the first result that isn't a row, whether that is the end or an
        // error. A failed read therefore shows up as too few rows in the caller's comparison.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                // A null column becomes the text NULL, which keeps it apart from an empty string.
                // The schema test relies on this for SQLite's automatic indexes, which have no SQL
                // text.
                row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            rows.push_back(row);
        }
        // The statement must be finalised before the destructor runs, because sqlite3_close
        // refuses to close a connection that still has open statements.
        sqlite3_finalize(st);
        return rows;
    }
    void Exec(const std::string& sql)
    {
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

private:
    sqlite3* m_db = nullptr;
};

Json::Value Parse(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << text;
    return v;
}

bool IsV4Uuid(const std::string& id)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant. Upper-case digits are refused.
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, form);
}

class UsageDbTest : public ::testing::Test {
protected:
    // Sets the folder without opening anything, so a test can let its first database call do the
    // opening.
    void SetUp() override { db.setWorkingFolder(dir.path()); }
    std::string File() const { return dir.file("log.zvl"); }

    // Declared before the database so that it is destroyed after it; the folder must outlive the
    // connection to the file inside it.
    kvtest::TempDir dir;
    DB_SQLite db;
};

} // namespace

TEST(UsageEvent, MembersArePutReplacedReadAndDeleted)
{
    Event e;
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(e.get("a", "def"), "def");
    e.put("a", std::string("1"));
    e.put("a", "2");
    // Unsigned numbers are stored as hexadecimal text without a prefix: 255 becomes "ff".
    e.put("n", 255ul);
    Event inner;
    inner.put("x", "y");
    e.put("o", inner);
    EXPECT_EQ(e.get("a", ""), "2");
    EXPECT_EQ(e.get("n", ""), "ff");
    EXPECT_EQ(e.get("o", "def"), "def"); // an object is no text
    e.del("a");
    e.del("missing");
    EXPECT_EQ(e.get("a", "gone"), "gone");
    EXPECT_EQ(e.asJSON(), "{\"n\":\"ff\",\"o\":{\"x\":\"y\"}}\n");
}

TEST(UsageEvent, JsonIsCompactSortedByteWiseAndEscaped)
{
    Event e;
    e.put("b", "quote \" backslash \\ line\n");
    e.put("a", "");
    // Upper-case B is byte 0x42 and lower-case a is 0x61, so B comes first in the output although
    // it was put last.
    e.put("B", "upper");
    EXPECT_EQ(e.asJSON(), "{\"B\":\"upper\",\"a\":\"\",\"b\":\"quote \\\" backslash \\\\ line\\n\"}\n");
}

TEST(UsageEvent, AddingCopiesMembersAndAddingItselfChangesNothing)
{
    Event a, b;
    a.put("x", "1");
    a.put("y", "1");
    b.put("y", "2");
    b.put("z", "2");
    // Where both sides have a member, the right one wins: y is "2" in the sum. The next check on a
    // shows that the operands aren't changed.
    Event sum = a + b;
    EXPECT_EQ(sum.asJSON(), "{\"x\":\"1\",\"y\":\"2\",\"z\":\"2\"}\n");
    EXPECT_EQ(a.asJSON(), "{\"x\":\"1\",\"y\":\"1\"}\n");
    a += a;
    EXPECT_EQ(a.asJSON(), "{\"x\":\"1\",\"y\":\"1\"}\n");
    // The member must be a snapshot taken before the insertion. A reference to the event itself
    // would make the serialisation endless.
    a.put("self", a);
    EXPECT_EQ(a.asJSON(), "{\"self\":{\"x\":\"1\",\"y\":\"1\"},\"x\":\"1\",\"y\":\"1\"}\n");
}

TEST(UsageEvent, ParsingClearsFirstAllowsCommentsAndSurvivesDeepNesting)
{
    Event e;
    e.put("old", "1");
    EXPECT_TRUE(e.fromJSON("// note\n{\"a\": \"b\" /* c */}", nullptr));
    EXPECT_EQ(e.asJSON(), "{\"a\":\"b\"}\n");
    std::string error;
    EXPECT_FALSE(e.fromJSON("{\"a\":", &error));
    // The event is cleared even though parsing failed, so the members from the earlier successful
    // parse are gone as well.
    EXPECT_TRUE(e.isNull());
    EXPECT_FALSE(error.empty());
    // No bracket is closed, so the text is invalid anyway. The point is that 100000 levels end in
    // a false result rather than an exhausted stack or an escaping exception.
    EXPECT_FALSE(e.fromJSON(std::string(100000, '['), nullptr));
}

TEST_F(UsageDbTest, OpeningCreatesTheSchemaAndOneUuid)
{
    ASSERT_TRUE(db.open(true));
    RawDb raw(File());
    // SQLite keeps the text of a CREATE statement nearly as it was written, so even a changed
    // space in the schema makes this comparison fail. The rows are ordered by name to make the
    // result independent of creation order.
    EXPECT_EQ(raw.Rows("select type,name,sql from sqlite_master order by name"),
        (std::vector<std::string> {
            "index|isend|CREATE INDEX isend on log(sent)",
            "table|kv|CREATE TABLE kv(k primary key,v)",
            "table|log|CREATE TABLE log(sent default 0,dt timestamp default current_timestamp, userdata)",
            "index|sqlite_autoindex_kv_1|NULL",
            "index|sqlite_autoindex_uuid_1|NULL",
            "table|uuid|CREATE TABLE uuid(id unique on conflict ignore,uuid)",
        }));
    auto ids = raw.Rows("select id,uuid from uuid");
    ASSERT_EQ(ids.size(), 1u);
    // The identity sits in the row with id 1; the two characters cut off here are that id and the
    // joining bar.
    EXPECT_EQ(ids[0].substr(0, 2), "1|");
    EXPECT_TRUE(IsV4Uuid(ids[0].substr(2))) << ids[0];
    EXPECT_EQ(db.uuid(false), ids[0].substr(2));
    EXPECT_EQ(db.connectionsOpened(), 1);
    EXPECT_TRUE(db.open(true)); // already open: nothing new
    EXPECT_TRUE(db.init());
    EXPECT_EQ(db.connectionsOpened(), 1);
    EXPECT_EQ(raw.Rows("select count(*) from uuid"), std::vector<std::string> {"1"});
}

TEST_F(UsageDbTest, TheUuidSurvivesAReopenAndAnEmptyOneIsMadeAnewOnRequest)
{
    const std::string first = db.uuid(true);
    ASSERT_TRUE(IsV4Uuid(first));
    db.close();
    DB_SQLite other;
    other.setWorkingFolder(dir.path() + "/"); // same folder, already ending in "/"
    EXPECT_EQ(other.uuid(true), first);
    other.close();

    RawDb(File()).Exec("update uuid set uuid=''");
    // With false the call just reads and reports the empty value; with true it makes a new
    // identity and stores it. The database was closed above and is used again here without an
    // explicit open.
    EXPECT_EQ(db.uuid(false), "");
    const std::string fresh = db.uuid(true);
    EXPECT_TRUE(IsV4Uuid(fresh));
    EXPECT_NE(fresh, first);
    EXPECT_EQ(db.uuid(false), fresh);
    EXPECT_EQ(RawDb(File()).Rows("select id,uuid from uuid"), std::vector<std::string> {"1|" + fresh});
}

TEST_F(UsageDbTest, AnEmptyUuidIsReplacedInPlaceOrInsertedNeverByRemakingTheTable)
{
    ASSERT_TRUE(db.open(true));
    RawDb raw(File());
    // A null identity counts as empty, just like the empty text in the previous test.
    raw.Exec("update uuid set uuid=null");
    raw.Exec("insert into uuid values(2,'kept')"); // a table made anew would lose it
    const std::string fresh = db.uuid(true);
    EXPECT_TRUE(IsV4Uuid(fresh));
    EXPECT_EQ(raw.Rows("select id,uuid from uuid order by id"),
        (std::vector<std::string> {"1|" + fresh, "2|kept"}));

    // With no row left there is nothing to update, so the new identity has to be inserted, again
    // under id 1.
    raw.Exec("delete from uuid");
    const std::string inserted = db.uuid(true);
    EXPECT_TRUE(IsV4Uuid(inserted));
    EXPECT_EQ(raw.Rows("select id,uuid from uuid"), std::vector<std::string> {"1|" + inserted});
}

TEST_F(UsageDbTest, UnsentRowsTellAFailedReadFromNoneAndMarksAreAllOrNothing)
{
    for (int i = 0; i < 3; ++i) {
        Event e;
        e.put("action", "a");
        ASSERT_TRUE(db.put(e, 1));
    }
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    Storage storage(&db);
    EXPECT_EQ(storage.getUnsent(events, ids, 0), 3);
    RawDb raw(File());
    // The trigger rejects the update of the third row, so a batch can fail after its first two
    // rows have already been changed. This is what makes a partial mark visible.
    raw.Exec(
        "create trigger refuse before update on log when old.rowid = 3 begin select raise(abort, 'no'); end");
    EXPECT_FALSE(storage.setSent({1, 2, 3}));
    // Rows 1 and 2 could have been marked on their own, as the next call proves, but the failure
    // on row 3 must undo them too. Otherwise a caller told of failure would still have lost two
    // events from the unsent set.
    EXPECT_EQ(raw.Rows("select count(*) from log where sent"), std::vector<std::string> {"0"});
    EXPECT_TRUE(storage.setSent({1, 2}));
    // An empty list is a success with nothing to do, not an error.
    EXPECT_TRUE(storage.setSent({}));
    EXPECT_EQ(storage.getUnsent(events, ids, 0), 1);
    EXPECT_FALSE(storage.setSent({3}));
    raw.Exec("drop trigger refuse");
    EXPECT_TRUE(storage.setSent({3}));
    EXPECT_EQ(storage.getUnsent(events, ids, 0), 0);
    // Renaming the table makes the query itself fail. The result must then be -1, not the 0 seen
    // just before, so that a caller doesn't take a broken file for an empty log.
    raw.Exec("alter table log rename to elsewhere");
    EXPECT_EQ(storage.getUnsent(events, ids, 0), -1);
    EXPECT_FALSE(storage.setSent({1}));
}

TEST(UsageDbOfAnotherProcess, IsOpenedOnlyWhenItExistsWithItsColumnsAndNeverInitialised)
{
    kvtest::TempDir dir;
    DB_SQLite reader;
    reader.setWorkingFolder(dir.path());
    EXPECT_FALSE(reader.openExisting());
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    EXPECT_EQ(reader.getUnsent(events, ids, 0), -1); // and nothing is made on the way
    EXPECT_FALSE(std::filesystem::exists(dir.file("log.zvl")));

    {
        // Creates a valid database whose log table lacks the expected columns. The surrounding
        // block closes the connection before the bytes are read for comparison.
        RawDb foreign(dir.file("log.zvl"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        foreign.Exec("create table log(x)");
    }
    const std::string foreignBytes = kvtest::ReadFileBytes(dir.file("log.zvl"));
    // Setting the folder again clears the remembered failure from the missing file; without it the
    // next open would be refused without looking at the new one.
    reader.setWorkingFolder(dir.path());
    EXPECT_FALSE(reader.openExisting());
    // Even a request to make an identity must fail here and leave the file byte for byte as it
    // was.
    EXPECT_EQ(reader.uuid(true), "");
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("log.zvl")), foreignBytes);
    std::filesystem::remove(dir.file("log.zvl"));

    // The engine's own file, with its identity emptied: read and marked, the identity made
    // in place, the schema as it was.
    {
        DB_SQLite engine;
        engine.setWorkingFolder(dir.path());
        Event start;
        start.put("action", "Start");
        Event product;
        product.put("name", "Kavelin");
        product.put("vers", "4.0.0");
        start.put("product", product);
        ASSERT_TRUE(engine.put(start, 1));
        // The same product is logged again with a later version. The lookup below must return
        // 4.0.1, so the later row replaces the earlier one under the same name.
        product.put("vers", "4.0.1");
        start.put("product", product);
        ASSERT_TRUE(engine.put(start, 1));
        Event other;
        // An event without a product must be passed over when the products are collected, though
        // it still counts among the three unsent rows.
        other.put("action", "Mode");
        ASSERT_TRUE(engine.put(other, 1));
    }
    RawDb raw(dir.file("log.zvl"));
    raw.Exec("update uuid set uuid=''");
    // Taken before the reader opens the file and compared after it closes, so a table or index
    // added in between would show.
    const auto schema = raw.Rows("select sql from sqlite_master order by name");
    reader.setWorkingFolder(dir.path());
    ASSERT_TRUE(reader.openExisting());
    EXPECT_EQ(reader.getUnsent(events, ids, 0), 3);
    EXPECT_TRUE(reader.markSent({ids[0]}));
    EXPECT_TRUE(IsV4Uuid(reader.uuid(true)));
    std::map<std::string, std::string> products;
    reader.products(products);
    EXPECT_EQ(products, (std::map<std::string, std::string> {{"Kavelin", "4.0.1"}}));
    reader.close();
    EXPECT_EQ(raw.Rows("select sql from sqlite_master order by name"), schema);
    EXPECT_EQ(raw.Rows("select count(*) from log where sent"), std::vector<std::string> {"1"});
}

TEST_F(UsageDbTest, EventsAreStoredAtTheirOwnTimeOrAtInsertion)
{
    Event queued;
    queued.put("action", "Mode");
    // The event's time is given as text holding seconds since 1970. On storing, it moves out of
    // the JSON and into the dt column.
    queued.put("dt", "1000000000");
    Event now;
    now.put("action", "Stop");
    // time() reads a coarse clock that can lag the one SQLite uses by a tick.
    auto preciseNow = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const time_t before = preciseNow();
    ASSERT_TRUE(db.put(queued, 1));
    ASSERT_TRUE(db.put(now, 1));
    const time_t after = preciseNow();

    RawDb raw(File());
    auto rows = raw.Rows("select sent,dt,userdata,strftime('%s',dt) from log order by rowid");
    ASSERT_EQ(rows.size(), 2u);
    // 1000000000 seconds is 2001-09-09 01:46:40 UTC. The newline before the last bar belongs to
    // the stored JSON, which ends with one.
    EXPECT_EQ(rows[0], "0|2001-09-09 01:46:40|{\"action\":\"Mode\"}\n|1000000000");
    // This event had no dt, so the column default supplied the time. The seconds follow the last
    // bar and must lie between the two clock readings.
    const long stamp = std::stol(rows[1].substr(rows[1].rfind('|') + 1));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(rows[1].substr(0, 2), "0|");
}

TEST_F(UsageDbTest, ReadersGetUnsentRowsWithinTheLimitAndMarkThemSent)
{
    for (int i = 0; i < 150; ++i) {
        Event e;
        e.put("action", "n" + std::to_string(i));
        // Distinct times one second apart; the first, 1500000000, reads back as 2017-07-14
        // 02:40:00.
        e.put("dt", std::to_string(1500000000 + i));
        ASSERT_TRUE(db.put(e, 1));
    }
    Storage storage(&db);
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    // A limit of 0 means no limit, so the whole 150 come back.
    EXPECT_TRUE(storage.get(events, ids, 0));
    EXPECT_EQ(events.size(), 150u);
    EXPECT_TRUE(storage.get(events, ids, 100));
    // The vectors still held 150 entries from the previous call. A size of 100 shows that they are
    // emptied before being filled, not appended to.
    ASSERT_EQ(events.size(), 100u);
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(events[0].get("dt", ""), "2017-07-14 02:40:00");
    EXPECT_EQ(events[0].get("userdata", ""), "{\"action\":\"n0\"}\n");
    EXPECT_EQ(events[0].getMemberNames(), (std::vector<std::string> {"dt", "userdata"}));
    // The ids run without a gap from oldest to newest, so the first plus 99 is the hundredth.
    EXPECT_EQ(ids[0] + 99, ids[99]);

    storage.setSent(ids);
    EXPECT_TRUE(storage.get(events, ids, 100));
    EXPECT_EQ(events.size(), 50u);
    EXPECT_EQ(events[0].get("userdata", ""), "{\"action\":\"n100\"}\n");
    EXPECT_EQ(RawDb(File()).Rows("select count(*) from log where sent=1"), std::vector<std::string> {"100"});
    // Marks the remaining 50, after which reading returns false and leaves both vectors empty.
    storage.setSent(ids);
    EXPECT_FALSE(storage.get(events, ids, 0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ids.empty());
}

TEST_F(UsageDbTest, TextsThatLookLikeSqlAreStoredAsTheyAre)
{
    Event e;
    const std::string text = "x'); drop table log; --";
    e.put("action", text);
    e.put("dt", "1'); drop table log; --");
    ASSERT_TRUE(db.put(e, 1));
    RawDb raw(File());
    // One row shows that the table still exists and that the quotes in the text didn't break the
    // insertion.
    EXPECT_EQ(raw.Rows("select count(*) from log"), std::vector<std::string> {"1"});
    EXPECT_EQ(Parse(raw.Rows("select userdata from log")[0])["action"].asString(), text);
    // A time that is no number gives no dt, so readers never pick the row up.
    std::vector<Event> events;
    std::vector<unsigned long> ids;
    EXPECT_FALSE(db.get(events, ids, 0));
}

TEST(UsageDbFailures, AnUnusableFileFailsEverythingUntilTheFolderIsSetAgain)
{
    kvtest::TempDir dir;
    Event e;
    e.put("action", "Start");
    std::vector<Event> events;
    std::vector<unsigned long> ids;

    DB_SQLite db;
    EXPECT_FALSE(db.put(e, 1)); // no folder yet: nothing is opened anywhere
    // The name is relative: this checks that a database without a folder didn't fall back to the
    // current directory.
    EXPECT_FALSE(std::filesystem::exists("log.zvl"));

    db.setWorkingFolder(dir.file("missing"));
    EXPECT_FALSE(db.put(e, 1));
    EXPECT_FALSE(db.get(events, ids, 0));
    EXPECT_EQ(db.uuid(true), "");
    // Has no result to check; it must simply return when the database can't be opened.
    db.del(1);
    std::filesystem::create_directory(dir.file("missing"));
    EXPECT_FALSE(db.put(e, 1)); // failed once: stays failed
    db.setWorkingFolder(dir.file("missing"));
    EXPECT_TRUE(db.put(e, 1));

    // SQLite opens a file without reading its header, so content that is no database shows up at
    // the first statement rather than at the open. That later failure must be reported the same
    // way.
    kvtest::WriteFileBytes(dir.file("log.zvl"), std::string(4096, 'x'));
    db.setWorkingFolder(dir.path());
    EXPECT_FALSE(db.put(e, 1));
    EXPECT_FALSE(db.init());
    EXPECT_EQ(db.uuid(true), "");
}

TEST(UsageLogger, EventsCarryActionParAndSid)
{
    Logger logger;
    // A null and an empty parameter both leave par out, while sid is written even when it is
    // empty.
    EXPECT_EQ(logger.make_event("Mode", nullptr, false).asJSON(), "{\"action\":\"Mode\",\"sid\":\"\"}\n");
    EXPECT_EQ(logger.make_event("Mode", "", true).asJSON(), "{\"action\":\"Mode\",\"sid\":\"\"}\n");
    logger.setSid("s-1");
    EXPECT_EQ(logger.make_event("Mode", "Pattern", false).asJSON(),
        "{\"action\":\"Mode\",\"par\":\"Pattern\",\"sid\":\"s-1\"}\n");
}

class UsageLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { logger.setWorkingFolder(dir.path()); }
    std::vector<Json::Value> Stored()
    {
        std::vector<Json::Value> out;
        // Returns no events when nothing has been stored yet, since the raw connection can't
        // create the file and would report a failure.
        if (!std::filesystem::exists(dir.file("log.zvl")))
            return out;
        RawDb raw(dir.file("log.zvl"));
        // The time comes first because it has digits only: the first bar then surely ends it, even
        // if the JSON contains bars of its own.
        for (const auto& row : raw.Rows("select strftime('%s',dt)||'|'||userdata from log order by rowid")) {
            Json::Value v = Parse(row.substr(row.find('|') + 1));
            // Uses a key of its own so that the column's time can't hide a dt member left in the
            // JSON, which several tests check for.
            v["@dt"] = row.substr(0, row.find('|'));
            out.push_back(v);
        }
        return out;
    }

    kvtest::TempDir dir;
    Logger logger;
};

TEST_F(UsageLoggerTest, TheStartEventTellsTheTruthAboutThisSystem)
{
    logger.log_start("Kavelin", "4.0.1", "Standalone", "1.2");
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 1u);
    const Json::Value& e = rows[0];
    EXPECT_EQ(e["action"].asString(), "Start");
    EXPECT_EQ(e["sid"].asString(), "");
    EXPECT_EQ(e["product"]["name"].asString(), "Kavelin");
    EXPECT_EQ(e["product"]["vers"].asString(), "4.0.1");
    EXPECT_EQ(e["product"]["arch"].asString(), ZV_Logging::platform);
    EXPECT_EQ(e["product"]["adapter"].asString(), "Standalone");
    EXPECT_EQ(e["product"]["a_vers"].asString(), "1.2");
    // The exact size catches a member added to the product beyond the five checked above.
    EXPECT_EQ(e["product"].size(), 5u);
#if defined(__x86_64__)
    EXPECT_STREQ(ZV_Logging::platform, "x64");
#endif
    char exe[PATH_MAX] = {};
    // readlink doesn't terminate the text. The zeroed buffer and the one byte held back do.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(e["host"].getMemberNames(), std::vector<std::string> {"path"});
    EXPECT_EQ(e["host"]["path"].asString(), exe);
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(e["os"]["type"].asString(), u.sysname);
    EXPECT_EQ(e["os"]["vers"].asString(), u.release);
    EXPECT_NE(e["os"]["type"].asString(), "Mac OSX");
    if (std::filesystem::exists("/etc/os-release")) {
        EXPECT_FALSE(e["os"]["dist"].asString().empty());
    }
}

TEST_F(UsageLoggerTest, QueuedEventsAreStoredByTheFlusherWithTheirOwnTime)
{
    // The two readings enclose the queueing, not the storing. A flusher that stamped rows at the
    // moment of writing could land outside this range.
    const time_t before = time(nullptr);
    logger.log_rt("samplerate", "48000");
    logger.log_rt("buffer", "256");
    const time_t after = time(nullptr);
    std::vector<Json::Value> rows;
    // Polls for up to 50 rounds of 100 ms, about five seconds, because the flusher runs in its own
    // time.
    for (int i = 0; i < 50 && rows.size() < 2; ++i) {
        std::this_thread::sleep_for(100ms);
        rows = Stored();
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["action"].asString(), "samplerate");
    EXPECT_EQ(rows[0]["par"].asString(), "48000");
    EXPECT_EQ(rows[1]["action"].asString(), "buffer");
    for (const auto& r : rows) {
        EXPECT_FALSE(r.isMember("dt"));
        EXPECT_GE(std::stol(r["@dt"].asString()), before);
        EXPECT_LE(std::stol(r["@dt"].asString()), after);
    }
}

TEST_F(UsageLoggerTest, AfterStopTheFlusherStoresNothingAndQueuedEventsWaitForTheNextLog)
{
    logger.Stop();
    Event timed;
    timed.put("action", "timed");
    timed.put("dt", "1000000000");
    // Sends one event more than the ring holds. Entries 0 to 31 fit and number 32 is dropped;
    // number 5 brings its own time, which must survive the wait in the queue.
    for (int i = 0; i < 33; ++i) {
        if (i == 5)
            logger.log_rt(timed);
        else
            logger.log_rt("Instrument", std::to_string(i).c_str());
    }
    std::this_thread::sleep_for(1500ms); // longer than a flusher pass
    EXPECT_TRUE(Stored().empty());

    // A direct log call first stores what is waiting and then its own event, which keeps the rows
    // in the order of the calls even though the flusher is stopped.
    logger.log("Stop");
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 33u); // 32 queued, the 33rd dropped, then the logged one
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        if (i == 5) {
            EXPECT_EQ(rows[i]["action"].asString(), "timed");
            EXPECT_EQ(rows[i]["@dt"].asString(), "1000000000");
        } else {
            EXPECT_EQ(rows[i]["action"].asString(), "Instrument");
            EXPECT_EQ(rows[i]["par"].asString(), std::to_string(i));
        }
        EXPECT_FALSE(rows[i].isMember("dt"));
    }
    EXPECT_EQ(rows[32]["action"].asString(), "Stop");
    EXPECT_FALSE(rows[32].isMember("par"));

    // The ring has room again.
    logger.log_rt("again");
    logger.log("after");
    rows = Stored();
    // The 33 earlier rows plus the queued and the direct event make 35, so draining freed the
    // ring's slots.
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows[33]["action"].asString(), "again");
}

TEST_F(UsageLoggerTest, LongTextsAreCutAtACharacterBoundary)
{
    logger.Stop();
    std::string par;
    for (int i = 0; i < 100; ++i)
        par += "\xC3\xA9"; // é, two bytes
    std::string action(40, 'a');
    const std::string full = "xy" + par; // the room ends inside a character
    logger.log_rt(action.c_str(), full.c_str());
    logger.log("flush");
    auto rows = Stored();
    ASSERT_EQ(rows.size(), 2u);
    // One byte of the fixed-size field is kept for the terminator; the 40 letters are cut to what
    // remains.
    EXPECT_EQ(rows[0]["action"].asString(), std::string(Logger::kActionSize - 1, 'a'));
    const std::string stored = rows[0]["par"].asString();
    // The two leading letters put character ends at even offsets. With a field of 64 bytes, say,
    // there is room for 63, which would split a character, so the cut moves back to 62.
    EXPECT_EQ(stored, full.substr(0, Logger::kParSize - 2));
}

TEST_F(UsageLoggerTest, TheUuidIsKept)
{
    const std::string id = logger.uuid();
    EXPECT_TRUE(IsV4Uuid(id));
    EXPECT_EQ(logger.uuid(), id);
}

// The first use of the database can come from log callers and the flusher at once.
TEST(UsageLoggerThreads, ConcurrentFirstUseOpensOneConnectionAndLosesNothing)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        kvtest::TempDir dir;
        Logger logger;
        logger.setWorkingFolder(dir.path());
        // Holds the threads at the start so that their first calls fall together; started one by
        // one, the first might finish opening before the next begins.
        std::atomic<bool> go {false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < 10; ++i) {
                    logger.log("Mode", std::to_string(t * 100 + i).c_str());
                    logger.log_rt("Pattern Mode");
                }
                logger.uuid();
            });
        }
        go = true;
        for (auto& th : threads)
            th.join();
        // Called after the joins, so it also stores what is still queued before the rows are
        // counted.
        logger.log("last");
        EXPECT_EQ(logger.database().connectionsOpened(), 1);
        std::vector<Event> events;
        std::vector<unsigned long> ids;
        logger.database().get(events, ids, 0);
        size_t rt = 0;
        // Counts the queued events by their text. The directly logged ones carry "Mode" as the
        // whole action and don't match.
        for (const auto& e : events)
            rt += e.get("userdata", "").find("Pattern Mode") != std::string::npos;
        // Four threads with ten direct events each, plus the last one, make 41. These don't pass
        // through the ring's limit, so none may be missing.
        EXPECT_EQ(events.size() - rt, 41u);
        EXPECT_GE(rt, 1u); // at most 32 could wait at one time; the rest were dropped
    }
}

TEST(UsageLoggerThreads, ProducersOnSeveralThreadsWhileTheFlusherDrains)
{
    kvtest::TempDir dir;
    {
        // The inner scope destroys the logger before the file is read, so no writer is left while
        // the rows are checked.
        Logger logger;
        logger.setWorkingFolder(dir.path());
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                // Three producers offer 6000 events to a ring of 32, so drops are expected and the
                // exact number stored isn't checked.
                for (int i = 0; i < 2000; ++i)
                    logger.log_rt("buffer", "64");
            });
        for (auto& th : threads)
            th.join();
        logger.log("end");
        logger.Stop();
    }
    RawDb raw(dir.file("log.zvl"));
    auto rows = raw.Rows("select userdata from log order by rowid");
    size_t ends = 0;
    for (const auto& row : rows) {
        if (row == "{\"action\":\"end\",\"sid\":\"\"}\n")
            ++ends;
        else
            EXPECT_EQ(row, "{\"action\":\"buffer\",\"par\":\"64\",\"sid\":\"\"}\n");
    }
    EXPECT_EQ(ends, 1u);
    // The least possible outcome is one queued event and the end event.
    EXPECT_GE(rows.size(), 2u);
}
