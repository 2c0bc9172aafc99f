#pragma once
// The usage-event log: small JSON events stored in the SQLite database "log.zvl" in a
// working folder that the owner sets. The update checker later reads the unsent events of
// every such file, uploads them and marks them sent, so the file's schema and the event
// form below are a contract with it.
//
// An event is stored at once (log) or queued (log_rt) for a flusher thread that stores the
// queue about once a second. The real-time form log_rt(action, par) allocates nothing,
// formats nothing and never waits: it copies the two texts into one of 32 preallocated
// fixed records of a lock-free ring, and drops the event when the ring is full. Texts
// longer than the record's room are cut at a character boundary.
//
// Thread roles are given per operation. Every SQL statement takes its values through
// bound parameters.

#include "base/XThread.h"

#include <json/value.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ZV_Logging {

// The build's platform text in the start event.
extern const char* const platform;

// A usage event: a JSON object. A new event is null and becomes an object at the first
// put.
class Event : public Json::Value {
public:
    Event() = default;
    Event(const Json::Value& value)
        : Json::Value(value)
    {
    }

    // Each replaces a member of the same name. The number is stored as lower-case
    // hexadecimal text without prefix.
    void put(const std::string& key, const std::string& value);
    void put(const std::string& key, const char* value) { put(key, std::string(value ? value : "")); }
    void put(const std::string& key, const Event& value);
    void put(const std::string& key, unsigned long value);
    // The member's text, or def when there is no such member (or it holds no text).
    std::string get(const std::string& key, const std::string& def) const;
    void del(const std::string& key);

    // Copies every member of other into this event, replacing members of the same name.
    Event& operator+=(const Event& other);
    Event operator+(const Event& other) const;

    // Compact JSON: no spaces, members in ascending byte order of their names, and a line
    // feed after the closing brace.
    std::string asJSON() const;
    // Clears the event and parses text (comments allowed). True on success; error, when
    // not null, receives the parser's message on failure.
    bool fromJSON(const std::string& text, std::string* error);
};

// An event store. The virtual operations are in a fixed slot order.
class DB {
public:
    virtual ~DB() = default;
    virtual explicit operator bool() const = 0;
    virtual bool init() = 0;
    virtual void close() = 0;
    virtual bool put(const Event& e, long unused) = 0;
    // Unsent events with their row ids; limit 0 (or less) for all.
    virtual bool get(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit) = 0;
    // Marks the row sent.
    virtual void del(unsigned long rowid) = 0;
    virtual std::string uuid(bool regenerate) = 0;

    // For readers that must tell "nothing to send" from a failed read: the number of
    // unsent rows read (at most limit when it is positive), or -1 when the store could not
    // be read.
    virtual int getUnsent(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit)
    {
        return get(events, rowids, limit) ? static_cast<int>(events.size()) : 0;
    }
    // Marks every row sent, all or none; false when that failed.
    virtual bool markSent(const std::vector<unsigned long>& rowids)
    {
        for (unsigned long id : rowids)
            del(id);
        return true;
    }
};

// The SQLite store "log.zvl". All operations are [control] and may be called from
// several threads: one lock serialises them, the first opening included, so two threads
// never open the file twice.
class DB_SQLite : public DB {
public:
    static constexpr const char* kFileName = "log.zvl";

    DB_SQLite() = default;
    ~DB_SQLite() override;
    DB_SQLite(const DB_SQLite&) = delete;
    DB_SQLite& operator=(const DB_SQLite&) = delete;

    // Closes the connection and stores the folder ("/" appended when missing). The next
    // operation opens "log.zvl" there. An earlier failure to open is forgotten.
    void setWorkingFolder(const std::string& folder);
    const std::string& workingFolder() const { return m_folder; }

    // True at once when connected. Otherwise opens the file (read-write, create,
    // serialized) and creates the schema; with full, also sets the pragmas and the table
    // kv. True when all of it succeeded. Without a working folder nothing is opened.
    // Once opening has failed it fails again until the working folder is set anew.
    bool open(bool full);

    explicit operator bool() const override { return true; }
    // open(true), then the log and uuid tables.
    bool init() override;
    void close() override;
    // Stores the event. An event with a non-empty "dt" (seconds since 1970) is stored at
    // that time and without its "dt" member; any other at the time of insertion. True
    // when the row was stored.
    bool put(const Event& e, long unused) override;
    // Clears both lists and fills them with the unsent rows: each event has the members
    // "dt" and "userdata" holding the two columns as text. True when a row came back.
    bool get(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit) override;
    void del(unsigned long rowid) override;
    // The database's UUID. When it is empty and regenerate is set, a fresh UUID replaces
    // the empty one in place (or is inserted as row 1 when the table has none) and is
    // returned; the table itself is never dropped, since another process may be writing
    // the file. Empty when the database cannot be used.
    std::string uuid(bool regenerate) override;
    // The rows of get, but a step that fails (a lock held past the busy timeout) gives -1
    // instead of a short list.
    int getUnsent(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit) override;
    // All marks in one transaction, waiting on a busy file up to the busy timeout.
    bool markSent(const std::vector<unsigned long>& rowids) override;
    // The products of the start events: "name" to "vers" of each event's "product"
    // object, later events overwriting earlier ones.
    virtual void products(std::map<std::string, std::string>& out);

    // For the update checker, which reads databases another process (the engine) may be
    // writing. Opens "log.zvl" in the working folder only when it exists and its table log
    // has the columns sent, dt and userdata; runs no PRAGMA and no DDL, keeps SQLite's own
    // journal and waits on a busy file up to the busy timeout. From then on this object
    // never creates or initialises the file. False (and nothing touched) otherwise.
    bool openExisting();
    // Opens (creating it when missing) a key-value store at path: the tables kv and uuid
    // and one identity, SQLite's default journal and synchronous mode.
    bool openStore(const std::string& path);
    // The value of key in the table kv; false when there is no row or its value is null.
    bool getValue(const std::string& key, std::string& value);
    bool putValue(const std::string& key, const std::string& value);

    // Runs one statement without parameters; remembers it and its result code. True on
    // success.
    bool _exec(const std::string& sql);
    // A prepared statement (finalised by the caller) or null.
    sqlite3_stmt* _prepare(const std::string& sql);

    // Diagnostics: the last statement run by _exec with its result code, and how many
    // connections were opened since construction.
    std::string lastStatement() const;
    int lastCode() const;
    int connectionsOpened() const;

private:
    bool createSchema(bool full);
    bool openExistingLocked();
    bool insertUuid();
    void closeLocked();

    mutable std::recursive_mutex m_lock;
    sqlite3* m_db = nullptr;
    std::string m_lastStatement;
    int m_lastCode = 0;
    std::string m_folder;
    bool m_failed = false;
    bool m_existingOnly = false; // set by openExisting: never create or initialise
    int m_connections = 0;
};

// The store seen by the logger and by readers.
class Storage {
public:
    explicit Storage(DB* db)
        : m_db(db)
    {
    }
    bool put(const Event& e) { return m_db->put(e, 1); }
    bool get(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit)
    {
        return m_db->get(events, rowids, limit);
    }
    // Marks the rows sent, all or none; false when that failed.
    bool setSent(const std::vector<unsigned long>& rowids) { return m_db->markSent(rowids); }
    // The unsent rows, or -1 when the store could not be read.
    int getUnsent(std::vector<Event>& events, std::vector<unsigned long>& rowids, int limit)
    {
        return m_db->getUnsent(events, rowids, limit);
    }
    std::string uuid(bool regenerate) { return m_db->uuid(regenerate); }

private:
    DB* m_db;
};

// The "host" object of the start event: the path of the running program.
Event getHostInfo();
// The "os" object: "type" is the kernel's name, "vers" its release, "dist" the
// distribution's description of itself; each only when known.
Event getOSInfo();

class Logger {
public:
    static constexpr size_t kQueueSize = 32;
    // Room in a queued record, terminator included.
    static constexpr size_t kActionSize = 32;
    static constexpr size_t kParSize = 128;

    // [control] Starts the flusher.
    Logger();
    // [control] Ends the flusher, drops what is queued and closes the database.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // [control] Called by the owner before logging.
    void setWorkingFolder(const std::string& folder);
    // [control] The identifier that every event carries as "sid" (empty unless set).
    void setSid(const std::string& sid);
    std::string sid() const;
    // [control] The database's UUID, made anew when empty.
    std::string uuid();

    // [control] Stores make_event(...) at once, after whatever is queued.
    void log(const char* action, const char* par = nullptr, bool flag = false);
    // [audio] Queues the event with the current time; never allocates or waits. Dropped
    // when 32 events are queued already. The flag does not change the event.
    void log_rt(const char* action, const char* par = nullptr, bool flag = false) noexcept;
    // [control] Stores what is queued (when no other thread is storing it at this moment),
    // in queue order, then e.
    void log(const Event& e);
    // [control] Queues a copy of e in the same ring; dropped when it is full. A "dt"
    // member gives the time the row will carry.
    void log_rt(const Event& e);

    // [control] An event with "action", "par" (only when par is not empty) and "sid".
    Event make_event(const char* action, const char* par, bool flag) const;
    // [control] Takes every queued event out, unless another thread is taking them out at
    // this moment (then none).
    std::vector<Event> flushEventQueue();
    // [control] Stores each event in order.
    void commitEvents(const std::vector<Event>& events);
    // [control] Stores the start event: product, host and os.
    void log_start(const char* name, const char* vers, const char* adapter, const char* a_vers);
    // [control] Drops what is queued and stops the flusher: from now on it stores nothing,
    // and queued events wait for the next log(Event). Once Stop returns no flush is under
    // way.
    void Stop();

    // [control] Direct access for readers and diagnostics.
    DB_SQLite& database() { return m_db; }

private:
    struct Record {
        std::atomic<size_t> sequence {0};
        int64_t time = 0;
        Event* event = nullptr; // a queued copy from log_rt(Event), else null
        char action[kActionSize] = {};
        char par[kParSize] = {};
    };

    static int _queueFlusherFunc(void* context);
    // Claims a free record; null when the ring is full. Publish it with Publish.
    Record* Claim(size_t& position) noexcept;
    void Publish(Record& record, size_t position) noexcept;
    // Takes the oldest published record into out; false when there is none.
    bool Take(std::vector<Event>& out);
    // Takes all queued events; the caller holds m_consumer.
    std::vector<Event> TakeAll();
    void Flush();

    DB_SQLite m_db;
    Storage m_storage {&m_db};
    mutable std::mutex m_sidLock;
    std::string m_sid;

    std::array<Record, kQueueSize> m_ring;
    alignas(64) std::atomic<size_t> m_enqueue {0};
    alignas(64) std::atomic<size_t> m_dequeue {0};
    // Held by whoever takes events out and stores them, so that they are stored in queue
    // order. Producers never touch it.
    std::mutex m_consumer;
    std::atomic<bool> m_stopped {false};
    std::atomic<bool> m_closing {false};

    Zorvanta::nortwick::CXEvent m_wake;
    Zorvanta::nortwick::CXThread m_flusher;
};

} // namespace ZV_Logging
