#pragma once
// The library of chord tabs. Tabs are kept in the order added; clients address them by
// library index, the place of the tab's name in case-insensitive name order (the name
// index, rebuilt after every add, remove and replace). The library lives in the text file
// "ColorTabs.txt" in the application-data folder, seeded on first use from the factory
// file "DefaultTabs.txt" (the module folder, else the engine's resources); single tabs
// and whole libraries are exported and imported in the same text form.
//
// Text form: see ChordMap.h. Reading: lines end at CR or LF (a second end character right
// after belongs to the same break); a header line starts a tab; the entry lines after it
// run to the next line holding "[" or "]" (one that is no header ends the tab and the
// lines up to the next header are ignored); lines before the first header are ignored;
// entry lines shorter than 7 characters are skipped; a later line for the same mask wins.
//
// Stream forms, in the stream's byte order: the library, "CL01" (UInt32 0x434C3031), the
// number of tabs (Int32), every tab in vector order; one chosen tab, "CL01", 1 or 0
// (Int32), the tab when 1.
//
// Thread roles: [control]; every operation holds the library's lock throughout.
#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "joystick/ChordMap.h"

#include <map>
#include <string>
#include <vector>

namespace Zuruvove {

inline constexpr uint32_t kChordLibTag = 0x434C3031; // "CL01"
// Text files longer than this are not read.
inline constexpr size_t kMaxTabFileBytes = 16 << 20;

class IChordMapsLib {
public:
    using TabListener = Zorvanta::Delegate1<const IChordMap&>;

    virtual ~IChordMapsLib() = default;
    virtual bool Save(Zorvanta::OutputStream& out) const = 0;
    // Every tab in the text form to path (created or truncated); with null, to
    // "ColorTabs.txt" in the application-data folder, replacing it only once the whole
    // library is written. True on success.
    virtual bool Save(const char* path) const = 0;
    // Reads a "CL01" part (another tag: nothing more read). An empty library first loads
    // its file. Of the tabs in the part the first is handed to the listener (when one is
    // given); the others are read and dropped. False when the data is damaged.
    virtual bool Load(Zorvanta::InputStream& in, TabListener* listener) = 0;
    // Makes sure "ColorTabs.txt" exists (seeding it), empties the library and reads it;
    // the path is not used. False when the file cannot be had.
    virtual bool Load(const char* path) = 0;
    // Adds every tab of a text file (as add does); false when it cannot be read or is empty.
    virtual bool Import(const char* path) = 0;
    virtual void clear() = 0;
    virtual int size() const = 0;
    // Copies tab i's entries, name and version into out; false when i is outside.
    virtual bool get(int i, IChordMap& out) const = 0;
    // Stores a copy: while a tab of the copy's name holds other chords the copy is named
    // after the given tab with " 1", " 2", ...; nothing is stored when an equal tab of the
    // name exists. Returns the library index of the resulting name.
    virtual int add(const IChordMap& tab) = 0;
    // Outside the library: nothing.
    virtual void remove(int i) = 0;
    virtual void replace(int i, const IChordMap& tab) = 0;
    // The library index of the tab of that name (ignoring case), or -1.
    virtual int findByName(const char* name) const = 0;
    // 1: empty library or no tab of the name; 0: the tab of the name is equal; 2: it holds
    // other chords.
    virtual int find(const IChordMap& tab) const = 0;
    // The name of tab i; empty outside the library.
    virtual Zorvanta::String displayName(int i) const = 0;
    // A new copy of tab i that the caller owns, or null outside the library.
    virtual IChordMap* makeCopy(int i) const = 0;
    // Adds a cleared tab of that name; returns its index.
    virtual int makeNew(const char* name) = 0;
};

class ChordMapsLib : public IChordMapsLib {
public:
    ChordMapsLib() = default;
    ChordMapsLib(const ChordMapsLib&) = delete;
    ChordMapsLib& operator=(const ChordMapsLib&) = delete;

    bool Save(Zorvanta::OutputStream& out) const override;
    bool Save(const char* path) const override;
    bool Load(Zorvanta::InputStream& in, TabListener* listener) override;
    bool Load(const char* path) override;
    bool Import(const char* path) override;
    void clear() override;
    int size() const override;
    bool get(int i, IChordMap& out) const override;
    int add(const IChordMap& tab) override;
    void remove(int i) override;
    void replace(int i, const IChordMap& tab) override;
    int findByName(const char* name) const override;
    int find(const IChordMap& tab) const override;
    Zorvanta::String displayName(int i) const override;
    IChordMap* makeCopy(int i) const override;
    int makeNew(const char* name) override;

    // Reads past what Load(in, listener) reads, taking nothing and touching no file; false
    // when the data is damaged or ends early.
    static bool Check(Zorvanta::InputStream& in);
    // The chosen-tab part of a state: "CL01", then 1 and the tab, or 0.
    bool Save(Zorvanta::OutputStream& out, const IChordMap* tab) const;

    // Reads tabs in the text form from memory, adding each; the number of tabs read.
    int readText(const char* text, size_t length);
    // The text form of every tab, in vector order.
    std::string text() const;

    // Makes sure "ColorTabs.txt" exists in the application-data folder, seeding it from
    // the factory file; false when neither exists (or the seed cannot be written).
    static bool _ensureLibIsInAppData();

private:
    // The vector position of library index i, or -1.
    int PositionOf(int i) const;
    int FindLocked(const IChordMap& tab) const;
    int AddLocked(const IChordMap& tab);
    void Reindex();
    bool LoadFileLocked();

    mutable Zorvanta::CriticalSection mLock;
    std::vector<ChordMap> mTabs;
    std::multimap<std::string, int> mIndex;
};

} // namespace Zuruvove
