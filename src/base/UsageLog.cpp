/*
 * Stores usage events as JSON rows in an SQLite file, hands unsent rows back to a sender and marks
 * them once sent. An ordinary log call writes through at once, while log_rt only fills a slot of a
 * lock-free ring. The flusher thread, or the next ordinary log call, empties that ring under
 * m_consumer and stores what it finds. The database opens on first use, so a working folder has to
 * be set before anything can be kept.
 */
#include "base/UsageLog.h"

#include "platform/SystemInfo.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <json/reader.h>
#include <json/writer.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

namespace ZV_Logging {

#if defined(__x86_64__)
const char* const platform = "x64";
#elif defined(__aarch64__)
const char* const platform = "arm64";
#elif defined(__i386__)
const char* const platform = "x86";
#else
const char* const platform = "unknown";
#endif

namespace {

// The schema, statement by statement; the update checker relies on it as it stands.
constexpr const char* kCreateLog
    = "create table if not exists log(sent default 0,dt timestamp default current_timestamp, userdata)";
constexpr const char* kCreateIndex = "create index if not exists isend on log(sent)";
// Inserts use id 1, so the table holds at most one row: a further insert is ignored by the
// conflict rule and still ends without an error.
constexpr const char* kCreateUuid = "create table if not exists uuid(id unique on conflict ignore,uuid)";
constexpr const char* kInsertUuid = "insert into uuid values(1,?)";
// This setting and the journal mode below are not stored in the file, so createSchema has to run
// them for each new full connection.
constexpr const char* kSynchronousOff = "PRAGMA synchronous = OFF";
constexpr const char* kJournalInMemory = "PRAGMA journal_mode = MEMORY";
constexpr const char* kCreateKv = "create table if not exists kv(k primary key,v)";

// The first value is text holding seconds since the epoch. datetime turns it into the UTC form
// that current_timestamp gives, so both kinds of insert fill dt alike.
constexpr const char* kInsertAt = "insert into log(dt,userdata) values(datetime(?, 'unixepoch'),?)";
constexpr const char* kInsertNow = "insert into log(userdata) values(?)";
constexpr const char* kSelectUnsent
    = "select rowid,dt,userdata from log where not sent and dt is not null and userdata is not null";
constexpr const char* kLimit = " limit ?";
constexpr const char* kMarkSent = "update log set sent=1 where rowid=?";
constexpr const char* kSelectUuid = "select uuid from uuid";
constexpr const char* kUpdateEmptyUuid = "update uuid set uuid=? where uuid is null or uuid=''";
constexpr const char* kBegin = "begin immediate";
constexpr const char* kCheckLogColumns = "select sent,dt,userdata from log limit 0";
// LIKE ignores the case of ASCII letters, so this finds the "Start" action that log_start writes.
// It can also match other rows with that text in them, which is why products checks the parsed
// JSON.
constexpr const char* kSelectStarts = "select distinct userdata from log where userdata like '%start%'";
constexpr const char* kSelectValue = "select v from kv where k=?";
constexpr const char* kPutValue = "replace into kv(k,v) values(?,?)";
constexpr const char* kCommit = "commit";
constexpr const char* kRollback = "rollback";

// Another process (the update checker, a second engine) may hold the file for a moment.
constexpr int kBusyTimeoutMs = 2000;

// Answers an empty string when no random id can be made; insertUuid and uuid treat that as a
// failure.
std::string NewUuid()
{
    try {
        boost::uuids::random_generator generate;
        return boost::uuids::to_string(generate());
    } catch (const std::exception&) {
        return std::string();
    }
}

// Finalizes the statement on every way out, so the early returns below leave none open on the
// connection.
struct Finalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// SQLITE_TRANSIENT makes SQLite take its own copy. put depends on it: the text from asJSON() is a
// temporary that is gone before the statement is stepped.
bool BindText(sqlite3_stmt* st, int index, const std::string& text)
{
    return sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* st, int column)
{
    // The text is fetched before its byte count, so that the count belongs to the UTF-8 form. A
    // NULL column gives an empty string.
    const unsigned char* text = sqlite3_column_text(st, column);
    return text ? std::string(
               reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, column)))
                : std::string();
}

// The member of an object, or null.
const Json::Value* Member(const Json::Value& object, const char* key)
{
    // The type is tested first because find throws on a value such as an array or a string.
    return object.isObject() ? object.find(key, key + std::strlen(key)) : nullptr;
}

// Copies text into a fixed buffer of size bytes (terminator included), cutting a text
// that does not fit before a UTF-8 character rather than inside one. No allocation.
void CopyText(char* buffer, size_t size, const char* text) noexcept
{
    if (!text) {
        buffer[0] = '\0';
        return;
    }
    size_t n = strnlen(text, size);
    // n equals size when no NUL lies within size bytes. With size 4 and "ab" followed by a
    // three-byte character, n starts at 3, text[3] is a continuation byte, n drops to 2 where the
    // character begins, and "ab" is kept.
    if (n == size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // namespace

// ---------------------------------------------------------------------------------------
// Event

void Event::put(const std::string& key, const std::string& value)
{
    // Anything but an object, null or an array for instance, gives way to an empty object and its
    // content is lost. Indexing an array by a name would throw.
    if (!isObject())
        Json::Value::operator=(Json::Value(Json::objectValue));
    (*this)[key] = value;
}

void Event::put(const std::string& key, const Event& value)
{
    if (!isObject())
        Json::Value::operator=(Json::Value(Json::objectValue));
    // A copy first: value may be this event itself.
    Json::Value copy = value;
    (*this)[key] = std::move(copy);
}

void Event::put(const std::string& key, unsigned long value)
{
    // Two hex digits for each byte and the NUL; 255 is stored as the string "ff".
    char text[2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "%lx", value);
    put(key, std::string(text));
}

std::string Event::get(const std::string& key, const std::string& def) const
{
    if (!isObject())
        return def;
    const Json::Value* v = find(key.data(), key.data() + key.size());
    // Only plain values turn into text. A nested object, an array or null answers def, as asString
    // would throw for the first two.
    if (!v || !(v->isString() || v->isNumeric() || v->isBool()))
        return def;
    return v->asString();
}

void Event::del(const std::string& key)
{
    if (isObject())
        removeMember(key);
}

Event& Event::operator+=(const Event& other)
{
    // Adding an event to itself would change nothing, and returning here avoids writing to the
    // members while walking over them.
    if (&other == this || !other.isObject())
        return *this;
    if (!isObject())
        Json::Value::operator=(Json::Value(Json::objectValue));
    // A member of other replaces one of the same name as a whole; nested objects are not merged.
    for (auto it = other.begin(); it != other.end(); ++it)
        (*this)[it.name()] = *it;
    return *this;
}

Event Event::operator+(const Event& other) const
{
    Event sum = *this;
    sum += other;
    return sum;
}

std::string Event::asJSON() const
{
    Json::StreamWriterBuilder builder;
    // An empty indentation puts the whole event on one line, so the newline added below is the
    // only one outside the strings' escapes.
    builder["indentation"] = "";
    return Json::writeString(builder, *this) + "\n";
}

bool Event::fromJSON(const std::string& text, std::string* error)
{
    // Starts from null, so after a failed parse the event holds nothing of its former content. A
    // successful parse may still leave an array or a plain value, so callers that need members
    // test isObject().
    Json::Value::operator=(Json::Value());
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
    } catch (const std::exception& e) {
        errors = e.what(); // nesting beyond the parser's limit
    }
    if (ok)
        Json::Value::operator=(std::move(parsed));
    else if (error)
        *error = errors;
    return ok;
}

// ---------------------------------------------------------------------------------------
// DB_SQLite

DB_SQLite::~DB_SQLite()
{
    close();
}

// Closes the present connection, so the next call that needs the database opens the file in the
// new folder. Clearing m_failed lets open try again after an earlier failure.
void DB_SQLite::setWorkingFolder(const std::string& folder)
{
    std::lock_guard lock(m_lock);
    closeLocked();
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_failed = false;
    m_existingOnly = false;
}

// Opens at most once: later calls return at once, and full then has no effect on the connection
// already there. A failure is remembered in m_failed, so that not every logged event tries the
// file again; setWorkingFolder and openExisting clear it.
bool DB_SQLite::open(bool full)
{
    std::lock_guard lock(m_lock);
    if (m_db)
        return true;
    // No folder set: the file would land wherever the host process happens to run.
    if (m_failed || m_folder.empty())
        return false;
    if (m_existingOnly)
        return openExistingLocked();
    const std::string path = m_folder + kFileName;
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it has to be closed here too.
    if (rc != SQLITE_OK) {
        closeLocked();
        m_failed = true;
        return false;
    }
    ++m_connections;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (!createSchema(full)) {
        closeLocked();
        m_failed = true;
        return false;
    }
    return true;
}

bool DB_SQLite::openExisting()
{
    std::lock_guard lock(m_lock);
    closeLocked();
    // Set before the folder is tested and kept afterwards, so a later open through this object
    // does not create the file either.
    m_existingOnly = true;
    if (m_folder.empty())
        return false;
    m_failed = false;
    return openExistingLocked();
}

bool DB_SQLite::openExistingLocked()
{
    const std::string path = m_folder + kFileName;
    // Without the create flag a missing file is an error, and no empty database is left behind.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        closeLocked();
        m_failed = true;
        return false;
    }
    ++m_connections;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Preparing reads the schema (and nothing else): it fails for a file that is no
    // database or lacks the columns.
    Statement check(_prepare(kCheckLogColumns));
    if (!check) {
        closeLocked();
        m_failed = true;
        return false;
    }
    return true;
}

// Opens a key-value store at a full path, with the kv and uuid tables but no log table. A failure
// is not noted in m_failed, so the caller may simply try again.
bool DB_SQLite::openStore(const std::string& path)
{
    std::lock_guard lock(m_lock);
    closeLocked();
    m_existingOnly = false;
    m_folder.clear(); // nothing else is opened through this object
    if (sqlite3_open_v2(
            path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        closeLocked();
        return false;
    }
    ++m_connections;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (!_exec(kCreateKv) || !_exec(kCreateUuid) || !insertUuid()) {
        closeLocked();
        return false;
    }
    return true;
}

// Does not open the database itself: without a connection _prepare gives null and the answer is
// false. A missing key and a stored NULL also answer false, and value is then left as it was.
bool DB_SQLite::getValue(const std::string& key, std::string& value)
{
    std::lock_guard lock(m_lock);
    Statement st(_prepare(kSelectValue));
    if (!st || !BindText(st.get(), 1, key) || sqlite3_step(st.get()) != SQLITE_ROW
        || sqlite3_column_type(st.get(), 0) == SQLITE_NULL)
        return false;
    value = ColumnText(st.get(), 0);
    return true;
}

bool DB_SQLite::putValue(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_lock);
    // k is the primary key, so replace overwrites the value of a key that exists.
    Statement st(_prepare(kPutValue));
    return st && BindText(st.get(), 1, key) && BindText(st.get(), 2, value)
        && sqlite3_step(st.get()) == SQLITE_DONE;
}

void DB_SQLite::products(std::map<std::string, std::string>& out)
{
    std::lock_guard lock(m_lock);
    if (!open(true))
        return;
    Statement st(_prepare(kSelectStarts));
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        Event e;
        // Rows that do not parse or lack the expected members are skipped. Entries already in out
        // stay, and a name found again takes the version of the row read later.
        if (!e.fromJSON(ColumnText(st.get(), 0), nullptr) || !e.isObject())
            continue;
        const Json::Value* product = Member(e, "product");
        if (!product || !product->isObject())
            continue;
        const Json::Value* name = Member(*product, "name");
        const Json::Value* vers = Member(*product, "vers");
        if (name && vers && name->isString() && vers->isString())
            out[name->asString()] = vers->asString();
    }
}

bool DB_SQLite::createSchema(bool full)
{
    if (!_exec(kCreateLog) || !_exec(kCreateIndex) || !_exec(kCreateUuid) || !insertUuid())
        return false;
    if (!full)
        return true;
    return _exec(kSynchronousOff) && _exec(kJournalInMemory) && _exec(kCreateKv) && _exec(kCreateUuid)
        && insertUuid();
}

// Offers a fresh id on each call, but the table takes it only while it has no row. An ignored
// insert also ends with SQLITE_DONE, so true means that a row exists, not that this id was stored.
bool DB_SQLite::insertUuid()
{
    const std::string id = NewUuid();
    Statement st(_prepare(kInsertUuid));
    if (!st || id.empty() || !BindText(st.get(), 1, id))
        return false;
    m_lastCode = sqlite3_step(st.get());
    return m_lastCode == SQLITE_DONE;
}

bool DB_SQLite::init()
{
    std::lock_guard lock(m_lock);
    return open(true) && _exec(kCreateLog) && _exec(kCreateIndex) && _exec(kCreateUuid) && insertUuid();
}

void DB_SQLite::close()
{
    std::lock_guard lock(m_lock);
    closeLocked();
}

// Called with m_lock held, and harmless when nothing is open. Setting m_db to null is what makes
// open connect again and makes _exec and _prepare refuse.
void DB_SQLite::closeLocked()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool DB_SQLite::put(const Event& e, long)
{
    // open, _prepare and _exec lock m_lock again inside this lock, so it has to be one that the
    // same thread may take repeatedly.
    std::lock_guard lock(m_lock);
    if (!open(true))
        return false;
    const std::string dt = e.get("dt", "");
    Statement st;
    // A dt member moves out of the JSON into the column of that name. Without one, the column's
    // default supplies the time of the insert.
    if (!dt.empty()) {
        Event copy = e;
        copy.del("dt");
        st.reset(_prepare(kInsertAt));
        if (!st || !BindText(st.get(), 1, dt) || !BindText(st.get(), 2, copy.asJSON()))
            return false;
    } else {
        st.reset(_prepare(kInsertNow));
        if (!st || !BindText(st.get(), 1, e.asJSON()))
            return false;
    }
    return sqlite3_step(st.get()) == SQLITE_DONE;
}

bool DB_SQLite::get(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit)
{
    // No rows and a failure both answer false; getUnsent tells them apart with 0 and -1.
    return getUnsent(events, rowids, limit) > 0;
}

int DB_SQLite::getUnsent(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit)
{
    std::lock_guard lock(m_lock);
    events.clear();
    rowids.clear();
    if (!open(true))
        return -1;
    std::string sql = kSelectUnsent;
    // A limit below 1 means all unsent rows, and the statement then has no parameter to bind.
    if (limit >= 1)
        sql += kLimit;
    Statement st(_prepare(sql));
    if (!st || (limit >= 1 && sqlite3_bind_int(st.get(), 1, limit) != SQLITE_OK))
        return -1;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        rowids.push_back(static_cast<unsigned long>(sqlite3_column_int64(st.get(), 0)));
        Event e;
        e.put("dt", ColumnText(st.get(), 1));
        e.put("userdata", ColumnText(st.get(), 2));
        events.push_back(std::move(e));
    }
    // An error midway drops the rows read so far, so the two lists have equal length and hold a
    // complete result or nothing.
    if (rc != SQLITE_DONE) {
        events.clear();
        rowids.clear();
        return -1;
    }
    return static_cast<int>(events.size());
}

// Marks the row as sent and does not remove it, so products still finds old start events.
void DB_SQLite::del(unsigned long rowid)
{
    std::lock_guard lock(m_lock);
    if (!open(true))
        return;
    Statement st(_prepare(kMarkSent));
    if (st && sqlite3_bind_int64(st.get(), 1, static_cast<sqlite3_int64>(rowid)) == SQLITE_OK)
        sqlite3_step(st.get());
}

bool DB_SQLite::markSent(const std::vector<unsigned long>& rowids)
{
    std::lock_guard lock(m_lock);
    if (!open(true))
        return false;
    if (rowids.empty())
        return true;
    // Immediate: the write lock is taken (or waited for) before the first mark, so the
    // batch is all or nothing.
    if (!_exec(kBegin))
        return false;
    Statement st(_prepare(kMarkSent));
    bool ok = st != nullptr;
    for (size_t i = 0; ok && i < rowids.size(); ++i) {
        // A rowid that is not in the table changes no row and still ends with SQLITE_DONE, so it
        // does not make the batch fail.
        ok = sqlite3_bind_int64(st.get(), 1, static_cast<sqlite3_int64>(rowids[i])) == SQLITE_OK
            && sqlite3_step(st.get()) == SQLITE_DONE;
        // A stepped statement has to be reset before it takes the next rowid.
        sqlite3_reset(st.get());
    }
    // Finalized before the transaction ends, so no statement is active during the commit or
    // rollback.
    st.reset();
    if (ok && _exec(kCommit))
        return true;
    // Also reached when the commit fails. Otherwise the transaction would stay open and the next
    // begin on this connection would fail.
    _exec(kRollback);
    return false;
}

std::string DB_SQLite::uuid(bool regenerate)
{
    std::lock_guard lock(m_lock);
    if (!open(true))
        return std::string();
    std::string id;
    {
        Statement st(_prepare(kSelectUuid));
        if (st && sqlite3_step(st.get()) == SQLITE_ROW)
            id = ColumnText(st.get(), 0);
    }
    if (!id.empty() || !regenerate)
        return id;
    id = NewUuid();
    if (id.empty())
        return std::string();
    Statement update(_prepare(kUpdateEmptyUuid));
    if (!update || !BindText(update.get(), 1, id) || sqlite3_step(update.get()) != SQLITE_DONE)
        return std::string();
    // No changed row means the table was empty, so the id has to be inserted instead.
    if (sqlite3_changes(m_db) == 0) {
        Statement insert(_prepare(kInsertUuid));
        if (!insert || !BindText(insert.get(), 1, id) || sqlite3_step(insert.get()) != SQLITE_DONE)
            return std::string();
    }
    return id;
}

bool DB_SQLite::_exec(const std::string& sql)
{
    std::lock_guard lock(m_lock);
    if (!m_db)
        return false;
    // Only statements run here are remembered by text. insertUuid updates the code alone, so
    // lastCode need not belong to lastStatement.
    m_lastStatement = sql;
    m_lastCode = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    return m_lastCode == SQLITE_OK;
}

// The caller owns the result, and the callers here put it straight into a Statement. Null stands
// for no connection as well as for SQL that does not compile.
sqlite3_stmt* DB_SQLite::_prepare(const std::string& sql)
{
    std::lock_guard lock(m_lock);
    if (!m_db)
        return nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

std::string DB_SQLite::lastStatement() const
{
    std::lock_guard lock(m_lock);
    return m_lastStatement;
}

int DB_SQLite::lastCode() const
{
    std::lock_guard lock(m_lock);
    return m_lastCode;
}

int DB_SQLite::connectionsOpened() const
{
    std::lock_guard lock(m_lock);
    return m_connections;
}

// ---------------------------------------------------------------------------------------
// System description

Event getHostInfo()
{
    // Starts as an empty object, so an unknown path gives {} in the JSON and not null.
    Event host = Json::Value(Json::objectValue);
    const std::string path = Zorvanta::platform::ExecutablePath();
    if (!path.empty())
        host.put("path", path);
    return host;
}

Event getOSInfo()
{
    Event os = Json::Value(Json::objectValue);
    Zorvanta::platform::KernelInfo kernel;
    if (Zorvanta::platform::GetKernelInfo(kernel)) {
        os.put("type", kernel.name);
        os.put("vers", kernel.release);
    }
    const std::string dist = Zorvanta::platform::DistributionName();
    if (!dist.empty())
        os.put("dist", dist);
    return os;
}

// ---------------------------------------------------------------------------------------
// Logger

Logger::Logger()
{
    // A record's sequence tells whose turn it is: equal to a position, it is free for that
    // producer; one more, it is filled. In a ring of 4, record 1 starts at 1, becomes 2 when
    // published and 5 when taken, ready for position 5. Relaxed is enough, as no other thread runs
    // yet.
    for (size_t i = 0; i < kQueueSize; ++i)
        m_ring[i].sequence.store(i, std::memory_order_relaxed);
    m_wake.Create();
    m_flusher.SetName("zv usage log");
    m_flusher.AddFunction(&Logger::_queueFlusherFunc, 1);
    // Created last, since the flusher uses the ring and m_wake.
    m_flusher.Create(this, 0);
}

Logger::~Logger()
{
    // Set before m_wake, so that the woken flusher finds the flag at its next check and returns
    // without another flush.
    m_closing.store(true, std::memory_order_release);
    m_flusher.MarkStopping();
    m_wake.Set();
    m_flusher.Destroy();
    {
        std::lock_guard lock(m_consumer);
        // The result is dropped: events still queued are not stored, but taking them frees the
        // Event objects that records own.
        TakeAll();
    }
    m_db.close();
}

void Logger::setWorkingFolder(const std::string& folder)
{
    m_db.setWorkingFolder(folder);
}

void Logger::setSid(const std::string& sid)
{
    std::lock_guard lock(m_sidLock);
    m_sid = sid;
}

std::string Logger::sid() const
{
    std::lock_guard lock(m_sidLock);
    return m_sid;
}

std::string Logger::uuid()
{
    return m_db.uuid(true);
}

Event Logger::make_event(const char* action, const char* par, bool) const
{
    Event e;
    // A null action is stored as an empty text, while a null or empty par leaves the member out.
    e.put("action", action ? action : "");
    if (par && *par)
        e.put("par", par);
    e.put("sid", sid());
    return e;
}

void Logger::log(const char* action, const char* par, bool flag)
{
    log(make_event(action, par, flag));
}

void Logger::log(const Event& e)
{
    // Queued events are stored first, so they come before e. If another thread is emptying the
    // ring, this one does not wait and stores e alone.
    std::unique_lock lock(m_consumer, std::try_to_lock);
    if (lock.owns_lock())
        commitEvents(TakeAll());
    m_storage.put(e);
}

// Reserves the next free record for one producer, or answers null when the ring is full. Several
// threads may call it at once; the caller has to fill the record and pass it to Publish with the
// same position.
Logger::Record* Logger::Claim(size_t& position) noexcept
{
    size_t pos = m_enqueue.load(std::memory_order_relaxed);
    for (;;) {
        Record& r = m_ring[pos % kQueueSize];
        const size_t seq = r.sequence.load(std::memory_order_acquire);
        // The signed difference stays right when the counters wrap. In a ring of 4, position 5
        // maps to record 1; if that still holds its first entry, its sequence is 2, the difference
        // is -3 and the ring is full.
        const auto diff = static_cast<std::ptrdiff_t>(seq - pos);
        if (diff == 0) {
            // On failure the exchange loads the current value into pos, so the loop goes on from
            // there.
            if (m_enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                position = pos;
                return &r;
            }
        } else if (diff < 0) {
            return nullptr; // full
        } else {
            // Another producer took this position in the meantime, so start again from the current
            // one.
            pos = m_enqueue.load(std::memory_order_relaxed);
        }
    }
}

void Logger::Publish(Record& record, size_t position) noexcept
{
    // The release store pairs with the acquire load in Take: a consumer that sees the new sequence
    // also sees the fields written before it.
    record.sequence.store(position + 1, std::memory_order_release);
}

// Takes no lock and allocates nothing; when the ring is full the event is dropped. The time is
// read here because the record may be stored later, while the sid is added only in Take and is the
// one set at that moment.
void Logger::log_rt(const char* action, const char* par, bool) noexcept
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    size_t position;
    Record* r = Claim(position);
    if (!r)
        return;
    r->time = static_cast<int64_t>(now.tv_sec);
    // Null tells Take to use the fixed texts and the time of this record.
    r->event = nullptr;
    CopyText(r->action, kActionSize, action);
    CopyText(r->par, kParSize, par);
    Publish(*r, position);
}

void Logger::log_rt(const Event& e)
{
    // Copied before a record is claimed: a claimed record must be published.
    auto copy = std::make_unique<Event>(e);
    size_t position;
    Record* r = Claim(position);
    if (!r)
        return;
    // From here the record owns the event until Take picks it up. When the ring was full, copy has
    // freed it on return.
    r->event = copy.release();
    Publish(*r, position);
}

bool Logger::Take(std::vector<Event>& out)
{
    size_t pos = m_dequeue.load(std::memory_order_relaxed);
    Record* r = nullptr;
    for (;;) {
        r = &m_ring[pos % kQueueSize];
        const size_t seq = r->sequence.load(std::memory_order_acquire);
        // A filled record has the sequence pos + 1, so zero means ready to take, and a negative
        // value means not yet published.
        const auto diff = static_cast<std::ptrdiff_t>(seq - (pos + 1));
        if (diff == 0) {
            if (m_dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false; // empty, or the next record is still being written
        } else {
            pos = m_dequeue.load(std::memory_order_relaxed);
        }
    }
    std::unique_ptr<Event> queued(r->event);
    r->event = nullptr;
    char action[kActionSize];
    char par[kParSize];
    const int64_t time = r->time;
    // The texts are copied out before the record is released, since a producer may overwrite them
    // right after. Building the event, which allocates and locks m_sidLock, waits until the record
    // is free again.
    if (!queued) {
        std::memcpy(action, r->action, kActionSize);
        std::memcpy(par, r->par, kParSize);
    }
    // Frees the record for the producer one lap later, whose position is pos + kQueueSize.
    r->sequence.store(pos + kQueueSize, std::memory_order_release);
    if (queued) {
        out.push_back(std::move(*queued));
    } else {
        Event e = make_event(action, par, false);
        // put moves these seconds into the dt column, so the row shows when the event happened and
        // not when it was stored.
        e.put("dt", std::to_string(time));
        out.push_back(std::move(e));
    }
    return true;
}

std::vector<Event> Logger::TakeAll()
{
    std::vector<Event> events;
    // Stops at a record that is claimed but not yet published, even if later ones are ready; they
    // wait for the next call. The callers here hold m_consumer, which keeps the events in ring
    // order.
    while (Take(events)) { }
    return events;
}

// Hands the queued events to the caller without storing them. An empty result may also mean that
// another thread is emptying the ring.
std::vector<Event> Logger::flushEventQueue()
{
    std::unique_lock lock(m_consumer, std::try_to_lock);
    if (!lock.owns_lock())
        return {};
    return TakeAll();
}

void Logger::commitEvents(const std::vector<Event>& events)
{
    for (const Event& e : events)
        m_storage.put(e);
}

// Writes the product object whose name and vers products reads back. The four texts must not be
// null, as they are turned into std::string.
void Logger::log_start(const char* name, const char* vers, const char* adapter, const char* a_vers)
{
    Event e = make_event("Start", nullptr, false);
    Event product;
    product.put("name", name);
    product.put("vers", vers);
    product.put("arch", platform);
    product.put("adapter", adapter);
    product.put("a_vers", a_vers);
    e.put("product", product);
    e.put("host", getHostInfo());
    e.put("os", getOSInfo());
    log(e);
}

void Logger::Stop()
{
    // Set before m_consumer is taken. Flush tests the flag after it has the lock, so a Flush that
    // gets in later stores nothing.
    m_stopped.store(true, std::memory_order_release);
    m_flusher.MarkStopping();
    {
        // Waits for a flush under way, so none is left once Stop returns.
        std::lock_guard lock(m_consumer);
        // What is still queued is discarded here, not stored.
        TakeAll();
    }
    m_flusher.Signal(0);
    m_wake.Set();
}

void Logger::Flush()
{
    // Gives up at once when another thread holds m_consumer, since that thread is already emptying
    // the ring.
    std::unique_lock lock(m_consumer, std::try_to_lock);
    if (!lock.owns_lock() || m_stopped.load(std::memory_order_acquire))
        return;
    commitEvents(TakeAll());
}

int Logger::_queueFlusherFunc(void* context)
{
    if (!context)
        return 1;
    auto* self = static_cast<Logger*>(context);
    for (;;) {
        // Returning 1 leaves the thread idle until it is destroyed.
        if (self->m_flusher.isSignaled() || self->m_flusher.IsStopping()
            || self->m_closing.load(std::memory_order_acquire))
            return 1;
        self->Flush();
        // Setting m_wake ends the wait early, so Stop and the destructor need not sit out the
        // interval.
        self->m_wake.WaitFor(1000);
    }
}

} // namespace ZV_Logging
