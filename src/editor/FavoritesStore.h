#pragma once
// The favourite patterns: table fav(style, pattern, bars) of "favPatterns.zvdb" in the
// user's data folder (":memory:" until the owner marks the store persistent), opened on
// first use and kept open. A store that cannot be opened answers as an empty one and
// ignores changes.
//
// The file keeps SQLite's default journal and synchronous mode: it holds the user's own
// choices, and a host that crashes must not take them with it (only the in-memory
// library index runs without them).
//
// Thread roles: [UI]; the connection is used by that thread only.

#include "editor/FavoritesInterfaces.h"
#include "editor/LibraryIndex.h"

class AbstractLooper;

namespace Zorvanta {

class FavoritesStore : public IFavoritesPersistent {
public:
    static constexpr const char* kFileName = "favPatterns.zvdb";

    int FavoriteCount(bool padded) override;
    Row FavoriteAt(int i) override;
    void FavoriteAdd(const String& style, const String& pattern) override;
    void FavoriteRemove(const String& style, const String& pattern) override;
    void FavoriteRemoveAll() override;
    int FavoriteIndex(const String& style, const String& pattern) override;

    // Before first use only.
    void SetPersistent(bool persistent) { mPersistent = persistent; }
    bool IsPersistent() const { return mPersistent; }
    // The file of a persistent store; empty when no folder could be made.
    static std::string FilePath();

    // The preview player that carries the filter state.
    AbstractLooper* filterSettings = nullptr;

private:
    bool ensureDB();
    std::vector<long long> order();

    bool mPersistent = false;
    LibraryFilter::DB mDB;
};

} // namespace Zorvanta
