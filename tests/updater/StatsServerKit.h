#pragma once
// Test kit of the update-check worker: the fake statistics server as a child process of
// the test (on 127.0.0.1, on a port the kernel picks), settings that point at it, and
// usage-event databases made through the engine's own writer.

#include "TempDir.h"

#include "base/UsageLog.h"
#include "updater/StatsSettings.h"

#include <json/reader.h>
#include <json/writer.h>
#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kvtest {

inline Json::Value ParseJson(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

// The configuration reply that sends uploads back to the loopback address: prefix
// "127.0.", suffix "0", domain "1" give the data host "127.0.0.1".
inline Json::Value LoopbackConfig(const Json::Value& versions = Json::Value(Json::objectValue))
{
    Json::Value config(Json::objectValue);
    config["status"] = "ok";
    config["front"]["prefix"] = "127.0.";
    config["front"]["suffix"] = "0";
    config["front"]["domain"] = "1";
    config["versionsEx"]["mac"] = versions;
    return config;
}

class FakeStatsServer {
public:
    // script: {"config": ..., "replies": [...]} (see FakeStatsServer.cpp).
    explicit FakeStatsServer(const Json::Value& script, int timeLimitMs = 30000, int maxRequests = 50)
    {
        Json::StreamWriterBuilder writer;
        WriteFileBytes(m_dir.file("script.json"), Json::writeString(writer, script));
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string limit = std::to_string(timeLimitMs);
        const std::string count = std::to_string(maxRequests);
        const std::string script_ = m_dir.file("script.json");
        const std::string log = logPath();
        std::vector<const char*> argv = {FAKE_STATS_SERVER, "--script", script_.c_str(), "--log", log.c_str(),
            "--time-limit-ms", limit.c_str(), "--max-requests", count.c_str(), nullptr};
        if (posix_spawn(
                &m_pid, FAKE_STATS_SERVER, &actions, nullptr, const_cast<char**>(argv.data()), environ)
            != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c;
        pollfd p {out[0], POLLIN, 0};
        while (m_pid > 0 && ::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        m_port = line.empty() ? 0 : std::stoi(line);
    }
    ~FakeStatsServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }
    FakeStatsServer(const FakeStatsServer&) = delete;
    FakeStatsServer& operator=(const FakeStatsServer&) = delete;

    int port() const { return m_port; }
    std::string logPath() const { return m_dir.file("requests.log"); }

    // The logged requests, oldest first.
    std::vector<Json::Value> requests() const
    {
        std::vector<Json::Value> out;
        std::stringstream in(ReadFileBytes(logPath()));
        std::string line;
        while (std::getline(in, line))
            out.push_back(ParseJson(line));
        return out;
    }

    // Settings that reach this server, and only the loopback address.
    ZV_Logging::StatsSettings settings() const
    {
        ZV_Logging::StatsSettings s;
        s.configHost = "127.0.0.1";
        s.defaultDomain = "1";
        s.port = m_port;
        s.loopbackOnly = true;
        s.connectMs = 2000;
        s.requestMs = 5000;
        return s;
    }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A usage-event database "log.zvl" in folder with count unsent events, written as the
// engine writes them.
inline void WriteEvents(const std::string& folder, int count, int firstTime = 1500000000)
{
    ZV_Logging::DB_SQLite db;
    db.setWorkingFolder(folder);
    for (int i = 0; i < count; ++i) {
        ZV_Logging::Event e;
        e.put("action", "n" + std::to_string(i));
        e.put("dt", std::to_string(firstTime + i));
        db.put(e, 1);
    }
    db.open(true); // also with no events the file and its tables exist
}

// One number from a query on the database at path; -1 when it fails.
inline long QueryNumber(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            value = static_cast<long>(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

inline long UnsentRows(const std::string& folder)
{
    return QueryNumber(folder + "/log.zvl", "select count(*) from log where not sent");
}

} // namespace kvtest
