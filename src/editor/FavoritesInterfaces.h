#pragma once
// The interfaces between the song editor's library filter, its two favourites lists
// (patterns, chords) and the favourite-patterns store. The virtual operations keep a
// fixed slot order: add new ones only at the end.
//
// Thread roles: [UI].

#include "base/String.h"
#include "chords/Kord.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zorvanta {

class IFavoritesInterchange {
public:
    // The commands of the string form (the chord form knows only kInsertChord).
    enum Command {
        kFindInLibrary = 0,
        kAddFavorite = 1,
        kInsertIntoTrack = 2,
        kSelectPattern = 3,
        kTrackChanged = 4,
        kReload = 6,
        kAddWithoutReload = 7,
        kFavoritesChanged = 8,
        kSaveState = 10,
        kStartDrag = 11,
        kInsertChord = 12,
    };
    // By style, then pattern, as texts.
    using PatternSet = std::set<std::pair<String, String>>;

    virtual ~IFavoritesInterchange() = default;
    virtual void fav_command(int, String, String, int) { }
    virtual void fav_command(int, const Kord&) { }
    virtual void trackPatternsSet(PatternSet&) { }
    // The favourite chords, or null.
    virtual std::vector<Kord>* fav_Chords() { return nullptr; }
    virtual void fav_ChordsClear() { }
};

class IFavoritesPersistent {
public:
    using Row = std::map<std::string, std::string>;
    static constexpr int kMinimumRows = 3;

    virtual ~IFavoritesPersistent() = default;
    // The number of favourites; padded, at least kMinimumRows.
    virtual int FavoriteCount(bool padded) = 0;
    // The columns style, pattern and bars of position i; empty outside the favourites.
    virtual Row FavoriteAt(int i) = 0;
    virtual void FavoriteAdd(const String& style, const String& pattern) = 0;
    virtual void FavoriteRemove(const String& style, const String& pattern) = 0;
    virtual void FavoriteRemoveAll() = 0;
    // The position in style, pattern order, or -1.
    virtual int FavoriteIndex(const String& style, const String& pattern) = 0;
};

} // namespace Zorvanta
