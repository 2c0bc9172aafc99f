/*
 * Keeps the favourite patterns in one SQLite table and presents them as a numbered list sorted by
 * style and then pattern. Each public operation on the rows first calls ensureDB, which opens the
 * database and creates the table when needed. Positions are not stored: the lookup by index and
 * the search for an index both rebuild the sorted rowid list, so an index holds only until the
 * next add or remove.
 */
#include "editor/FavoritesStore.h"

#include "base/Module.h"

#include <sqlite3.h>

namespace Zorvanta {

namespace {

void Bind(sqlite3_stmt* statement, int index, const String& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so value need not outlive this call.
    sqlite3_bind_text(statement, index, value.c_str(), value.GetLength(), SQLITE_TRANSIENT);
}

void Run(LibraryFilter::Statement statement)
{
    // A null statement, left by a failed prepare, is skipped.
    if (statement)
        sqlite3_step(statement.get());
}

} // namespace

std::string FavoritesStore::FilePath()
{
    const String folder = Module::GetPathCreateSubfolder(1, Module::GetAppSubfolder().c_str());
    if (folder.IsEmpty())
        return {};
    // The name is appended as it stands, so the folder path has to end with its own separator.
    return std::string(folder.View()) + kFileName;
}

bool FavoritesStore::ensureDB()
{
    if (mDB.isOpen())
        return true;
    // The persistent flag counts only while the database is closed; setting it later does not move
    // a store that is already open.
    const std::string path = mPersistent ? FilePath() : std::string(":memory:");
    if (path.empty() || !mDB.open(path.c_str()))
        return false;
    if (!mPersistent)
        mDB.pragmaFast();
    // FavoriteAdd depends on the unique index: without it, replace would add a second row for the
    // same pair.
    if (mDB._exec("create table if not exists fav(style,pattern,bars)") != SQLITE_OK
        || mDB._exec("create unique index if not exists i_fav on fav(style,pattern)") != SQLITE_OK) {
        // Tried again at the next use rather than answering from a half-made store.
        mDB.close();
        return false;
    }
    return true;
}

std::vector<long long> FavoritesStore::order()
{
    std::vector<long long> rowids;
    LibraryFilter::Statement statement = mDB._prepare("select rowid from fav order by style,pattern");
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
        rowids.push_back(sqlite3_column_int64(statement.get(), 0));
    return rowids;
}

int FavoritesStore::FavoriteCount(bool padded)
{
    int count = 0;
    if (ensureDB()) {
        LibraryFilter::Statement statement = mDB._prepare("select count(*) c from fav");
        if (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
            count = sqlite3_column_int(statement.get(), 0);
    }
    // With one stored favourite the plain count is 1 and the padded count kMinimumRows.
    return padded && count < kMinimumRows ? kMinimumRows : count;
}

IFavoritesPersistent::Row FavoritesStore::FavoriteAt(int i)
{
    if (i < 0 || !ensureDB())
        return {};
    const std::vector<long long> rowids = order();
    // Padding rows lie past the stored ones and get an empty Row.
    if (static_cast<size_t>(i) >= rowids.size())
        return {};
    LibraryFilter::Statement statement = mDB._prepare("select * from fav where rowid=?");
    if (!statement)
        return {};
    sqlite3_bind_int64(statement.get(), 1, rowids[static_cast<size_t>(i)]);
    return LibraryFilter::DB::getData(statement);
}

void FavoritesStore::FavoriteAdd(const String& style, const String& pattern)
{
    if (!ensureDB())
        return;
    // Adding a known pair again deletes its row and inserts a new one with a new rowid and no
    // bars; its place in the list stays, since the order depends on the pair alone.
    LibraryFilter::Statement statement = mDB._prepare("replace into fav(style,pattern) values(?,?)");
    if (!statement)
        return;
    Bind(statement.get(), 1, style);
    Bind(statement.get(), 2, pattern);
    Run(std::move(statement));
}

void FavoritesStore::FavoriteRemove(const String& style, const String& pattern)
{
    if (!ensureDB())
        return;
    LibraryFilter::Statement statement = mDB._prepare("delete from fav where style=? and pattern=?");
    if (!statement)
        return;
    Bind(statement.get(), 1, style);
    Bind(statement.get(), 2, pattern);
    Run(std::move(statement));
}

void FavoritesStore::FavoriteRemoveAll()
{
    if (ensureDB())
        mDB._exec("delete from fav");
}

int FavoritesStore::FavoriteIndex(const String& style, const String& pattern)
{
    if (!ensureDB())
        return -1;
    LibraryFilter::Statement statement
        = mDB._prepare("select rowid from fav where style=? and pattern=? limit 1");
    if (!statement)
        return -1;
    Bind(statement.get(), 1, style);
    Bind(statement.get(), 2, pattern);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return -1;
    const long long rowid = sqlite3_column_int64(statement.get(), 0);
    // The rowid becomes a position by its place in the sorted list: with rowids 7, 2, 5, rowid 2
    // is index 1.
    const std::vector<long long> rowids = order();
    for (size_t i = 0; i < rowids.size(); ++i) {
        if (rowids[i] == rowid)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Zorvanta
