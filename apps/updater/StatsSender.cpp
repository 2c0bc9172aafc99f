/*
 * Finds the databases below a folder and sends them one after another, each on a thread of its
 * own. Walk recurses and hands each match to SendDatabase, which starts a StatsSender and blocks
 * until its event is set. On that thread SendProcedure opens the database and runs the exchange,
 * whose version reports and cancel checks come back through the listener methods and go on to the
 * controller.
 */
#include "StatsSender.h"

#include "UpLog.h"

#include "base/Directory.h"
#include "platform/FileSystem.h"

#include <cstring>
#include <set>
#include <utility>

namespace nortwick {

namespace {

constexpr const char* kDatabaseName = "log.zvl";

using FolderId = std::pair<uint64_t, uint64_t>; // device, inode

bool IsDatabase(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, kDatabaseName) == 0;
}

// Sends one database; false when it was not sent (not one of ours, or no thread).
bool SendDatabase(const WalkContext& context, const std::string& folder)
{
    StatsSender sender(context, folder);
    if (sender.sender().exchange().state() != ZV_Logging::happySender::kInitial)
        return false;
    sender.setController(context.controller);
    if (!sender.Create(&sender, 0))
        return false; // no thread: nobody would set the finished event
    sender.sender().waitFinished(false);
    // The event is set before the procedure ends: it may still be closing the database or calling
    // the controller, so the thread is ended before sender goes out of scope.
    sender.Destroy();
    return sender.exchanged();
}

int Walk(const WalkContext& context, const std::string& folder, int depth, std::set<FolderId>& entered)
{
    Zorvanta::platform::EntryStatus status;
    // The order counts: insert needs the device and inode that GetEntryStatus fills in, and its
    // second is false for a folder already entered.
    if (depth > config::kMaxWalkDepth || Zorvanta::platform::GetEntryStatus(folder.c_str(), &status) != 0
        || !entered.insert({status.device, status.inode}).second)
        return 0;
    Zorvanta::Directory listing;
    if (!listing.Open(folder.c_str(), nullptr, nullptr))
        return 0;
    int sent = 0;
    Zorvanta::tagDirObjInfo entry;
    while (listing.GetObject(&entry)) {
        if (context.controller && context.controller->isCancelled())
            break;
        const std::string path = entry.path.c_str();
        if (entry.attributes & Zorvanta::tagDirObjInfo::kFolder)
            sent += Walk(context, path + "/", depth + 1, entered);
        else if (IsDatabase(path)
            && SendDatabase(context, path.substr(0, path.size() - std::strlen(kDatabaseName))))
            ++sent;
    }
    return sent;
}

} // namespace

int walkDataFolder(const WalkContext& context, const std::string& folder)
{
    std::set<FolderId> entered;
    return folder.empty() ? 0 : Walk(context, folder, 0, entered);
}

StatsSender::StatsSender(const WalkContext& context, const std::string& databaseFolder)
    : m_sender(context.settings)
    , m_databaseFolder(databaseFolder)
    , m_storeFolder(context.storeFolder)
{
    m_sender.setDeadline(context.deadline);
    m_sender.setProductFinder(context.products);
    SetName("zv stats sender");
    AddFunction(&StatsSender::SendProcedure, 1);
}

StatsSender::~StatsSender()
{
    Destroy();
}

int StatsSender::SendProcedure(void* self)
{
    auto* s = static_cast<StatsSender*>(self);
    ZV_Logging::DB_SQLite db;
    db.setWorkingFolder(s->m_databaseFolder);
    if (!db.openExisting()) {
        s->m_sender.skip(); // not one of ours: left as it is
        return 0;
    }
    const std::string user = upLogUUID(s->m_storeFolder);
    ZV_Logging::Storage storage(&db);
    // Set before send, because send sets the finished event, after which the walking thread may
    // read this flag.
    s->m_exchanged = true;
    const bool ok = s->m_sender.send(&storage, s, user);
    db.close();
    if (!ok && s->m_controller)
        s->m_controller->onConnectionError();
    return 0;
}

void StatsSender::onServerVersions(const ZV_Logging::VersionMap& versions)
{
    m_serverVersions = versions;
}

void StatsSender::onInstalledProducts(const ZV_Logging::VersionMap& products)
{
    // Installed products add up over several reports, while m_serverVersions holds only the latest
    // map. A configuration with two version maps therefore leads to two onVersions calls, each
    // with its own server map.
    for (const auto& [name, version] : products)
        m_installed[name] = version;
    if (m_controller)
        m_controller->onVersions(m_installed, m_serverVersions);
}

bool StatsSender::isCheckEnabled()
{
    return m_controller && m_controller->isCheckEnabled();
}

bool StatsSender::isCancelled()
{
    return m_controller && m_controller->isCancelled();
}

} // namespace nortwick
