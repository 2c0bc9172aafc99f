#pragma once
// The worker's own store "up.log": an SQLite key-value table in the data folder that
// carries the schedule, the last run and the report for the update checker's user
// interface from run to run. Every access opens the store afresh (creating it when
// missing) and closes it again, so nothing of it is cached; SQLite's default journal and
// synchronous mode keep it intact through a crash.
//
// folder is the data folder, ending in "/"; an empty folder means no store, and then
// every read gives its default and every write is lost.
//
// Thread roles: [control]; accesses from different threads never share a connection.

#include <string>

namespace nortwick {

constexpr const char* kStoreName = "up.log";

// The stored text, or def when the key is missing, its value empty, or the store cannot
// be opened.
std::string upLogGetString(const std::string& folder, const char* key, const std::string& def);
// False when the store cannot be written.
bool upLogPutString(const std::string& folder, const char* key, const std::string& text);
// The stored text read as a decimal number, or def when missing.
int upLogGetInt(const std::string& folder, const char* key, int def);
bool upLogPutInt(const std::string& folder, const char* key, int value);
// "lastrun" or "check" as a number; 1 when missing or when the store cannot be opened.
long upLogGetLong(const std::string& folder, const char* key);
// Stores the current time (seconds since 1970) under "lastrun".
bool upLogPutLastRun(const std::string& folder);
// The store's identity, made when missing or empty; "*uuid*" when the store cannot be
// opened.
std::string upLogUUID(const std::string& folder);

} // namespace nortwick
