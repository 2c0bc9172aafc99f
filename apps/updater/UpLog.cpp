/*
 * Reads and writes single values of the worker's store, with a connection that lives only as long
 * as the call. The number and time functions go through the two text functions, so numbers are
 * stored as decimal text and a failed open surfaces as a default or as false.
 */
#include "UpLog.h"

#include "base/UsageLog.h"

#include <cstdlib>
#include <ctime>

namespace nortwick {

namespace {

bool Open(ZV_Logging::DB_SQLite& db, const std::string& folder)
{
    return !folder.empty() && db.openStore(folder + kStoreName);
}

long ToNumber(const std::string& text, long def)
{
    // Only empty text gives def; text that doesn't start with a number gives 0.
    if (text.empty())
        return def;
    return std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

std::string upLogGetString(const std::string& folder, const char* key, const std::string& def)
{
    ZV_Logging::DB_SQLite db;
    std::string value;
    if (!Open(db, folder) || !db.getValue(key, value) || value.empty())
        return def;
    return value;
}

bool upLogPutString(const std::string& folder, const char* key, const std::string& text)
{
    ZV_Logging::DB_SQLite db;
    return Open(db, folder) && db.putValue(key, text);
}

int upLogGetInt(const std::string& folder, const char* key, int def)
{
    // The empty default lets ToNumber tell a missing value from a stored "0".
    return static_cast<int>(ToNumber(upLogGetString(folder, key, ""), def));
}

bool upLogPutInt(const std::string& folder, const char* key, int value)
{
    return upLogPutString(folder, key, std::to_string(value));
}

long upLogGetLong(const std::string& folder, const char* key)
{
    return ToNumber(upLogGetString(folder, key, ""), 1);
}

bool upLogPutLastRun(const std::string& folder)
{
    return upLogPutString(folder, "lastrun", std::to_string(static_cast<unsigned long>(std::time(nullptr))));
}

std::string upLogUUID(const std::string& folder)
{
    ZV_Logging::DB_SQLite db;
    if (!Open(db, folder))
        return "*uuid*";
    return db.uuid(true);
}

} // namespace nortwick
