#pragma once
// The walk of the data folder and the sender of one usage-event database.
//
// The walk lists the data folder and its sub-folders (links followed, as the products may
// keep their folders elsewhere) and sends every file named exactly "log.zvl", one at a
// time: a StatsSender thread runs the exchange while the walking thread waits for its
// finished event. A folder is entered once at most (by device and inode) and no deeper
// than 32 levels, so links that lead back up end the walk all the same.
//
// A database is the engine's, and the engine may be writing it meanwhile: it is opened
// only when it exists and its table log has the columns sent, dt and userdata; the worker
// runs no PRAGMA and no DDL on it and waits on a busy file up to SQLite's busy timeout.
// Anything else is left untouched.
//
// Threads: walkDataFolder runs on the thread that performs the run; each StatsSender's
// procedure runs on its own thread, calls the controller from there, and sets the
// finished event on every path.

#include "Controller.h"
#include "StatsExchange.h"

#include "base/XThread.h"

#include <chrono>
#include <string>

namespace nortwick {

// What every database of one walk shares.
struct WalkContext {
    ISenderController* controller = nullptr;
    std::string storeFolder; // the data folder, where "up.log" is
    ZV_Logging::StatsSettings settings;
    std::chrono::steady_clock::time_point deadline; // no request starts after it
    ZV_Logging::ProductFinder products;
};

// Sends every usage-event database under folder (ending in "/"). The number of databases
// whose exchange ran.
int walkDataFolder(const WalkContext& context, const std::string& folder);

class StatsSender : public Zorvanta::nortwick::CXThread, public ZV_Logging::IInfoListener {
public:
    // databaseFolder: the folder of the "log.zvl" to send, ending in "/".
    StatsSender(const WalkContext& context, const std::string& databaseFolder);
    // Stops and joins the thread first: its procedure uses this object.
    ~StatsSender() override;

    void setController(ISenderController* controller) { m_controller = controller; }
    ZV_Logging::Sender& sender() { return m_sender; }
    // After the finished event: whether the database opened and its exchange ran.
    bool exchanged() const { return m_exchanged; }

    // IInfoListener, on the sender thread.
    void onServerVersions(const ZV_Logging::VersionMap& versions) override;
    void onInstalledProducts(const ZV_Logging::VersionMap& products) override;
    bool isCheckEnabled() override;
    bool isCancelled() override;

private:
    static int SendProcedure(void* self);

    ISenderController* m_controller = nullptr;
    ZV_Logging::Sender m_sender;
    std::string m_databaseFolder;
    std::string m_storeFolder;
    bool m_exchanged = false; // written by the thread before the finished event
    ZV_Logging::VersionMap m_installed;
    ZV_Logging::VersionMap m_serverVersions;
};

} // namespace nortwick
