#pragma once
// User chord maps: for any standard chord (root, type, bass, neck position) the six frets
// the player wants instead of the fingering the engine would work out itself. The guitar
// engine looks the current map up whenever it voices a chord; the editor's chord-bank
// panel edits it through IUserChordMap; the library of named maps is in UserChordMapsMan.h.
//
// Single-map stream form ("chbank" files, each map of a library file, and the current map
// in the plug-in state), little-endian:
//   int32 version (1), string name (int32 length + bytes), int32 count,
//   count x { int8 root, type, bass, position, six int8 frets (string 0 first) }
// entries in key order.
//
// Thread roles: a map has no lock of its own and is used by one thread at a time
// [control]; the engine works on copies (handed over under its own lock), and the maps of
// the library are guarded by the library's lock.

#include <cstdint>
#include <map>

#include "base/Delegate.h"
#include "base/String.h"

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

// The key: four signed bytes, ordered by root, then type, bass, position.
struct StdChord {
    int8_t root = 0; // pitch class 0 to 11
    int8_t type = 0; // chord-type index
    int8_t bass = -1; // pitch class 0 to 11, -1 no separate bass
    int8_t position = 1; // neck position 1 to 4

    StdChord() = default;
    StdChord(int r, int t, int b, int p)
        : root(static_cast<int8_t>(r))
        , type(static_cast<int8_t>(t))
        , bass(static_cast<int8_t>(b))
        , position(static_cast<int8_t>(p))
    {
    }

    // As one 32-bit value, root in the lowest byte.
    uint32_t ToUInt32() const
    {
        return static_cast<uint8_t>(root) | static_cast<uint32_t>(static_cast<uint8_t>(type)) << 8
            | static_cast<uint32_t>(static_cast<uint8_t>(bass)) << 16
            | static_cast<uint32_t>(static_cast<uint8_t>(position)) << 24;
    }
    static StdChord FromUInt32(uint32_t v)
    {
        return StdChord(static_cast<int8_t>(v & 0xFF), static_cast<int8_t>((v >> 8) & 0xFF),
            static_cast<int8_t>((v >> 16) & 0xFF), static_cast<int8_t>((v >> 24) & 0xFF));
    }

    friend bool operator==(const StdChord& a, const StdChord& b) = default;
    friend bool operator<(const StdChord& a, const StdChord& b)
    {
        if (a.root != b.root)
            return a.root < b.root;
        if (a.type != b.type)
            return a.type < b.type;
        if (a.bass != b.bass)
            return a.bass < b.bass;
        return a.position < b.position;
    }
};

// The value: six frets, string 0 first; a negative fret means the string is not played.
struct UserChord {
    static constexpr int kStrings = 6;
    int8_t frets[kStrings] = {-1, -1, -1, -1, -1, -1};

    UserChord() = default;
    UserChord(int f0, int f1, int f2, int f3, int f4, int f5)
        : frets {static_cast<int8_t>(f0), static_cast<int8_t>(f1), static_cast<int8_t>(f2),
            static_cast<int8_t>(f3), static_cast<int8_t>(f4), static_cast<int8_t>(f5)}
    {
    }
    int operator[](int n) const { return frets[n]; }
    int8_t& operator[](int n) { return frets[n]; }

    friend bool operator==(const UserChord& a, const UserChord& b) = default;
};

// The key with root and bass (not a bass of -1) moved up 5 semitones (back false) or 7
// (back true), modulo 12: a baritone guitar's chord and the standard one it sounds as.
StdChord fixForBaritone(const StdChord& key, bool back);

class UserChordMap;

using ChordVisitor = Zorvanta::Delegate2<StdChord, UserChord, void>;

class IUserChordMap {
public:
    virtual ~IUserChordMap() = default;

    // [any]
    virtual const UserChordMap* GetUserChordMap() const = 0;
    // [control] Notifies, also when already empty.
    virtual void clear() = 0;
    // [any]
    virtual int size() const = 0;
    // [any]
    virtual bool empty() const = 0;
    // [any] Allocates nothing, so the engine may look its own copy up while it plays.
    // The baritone flag looks up (stores, removes) the key shifted as
    // fixForBaritone(key, false) does.
    virtual bool find(const StdChord& key, UserChord& frets, bool baritone) const = 0;
    // [control] Replaces an entry of that key; notifies.
    virtual void insert(const StdChord& key, const UserChord& frets, bool baritone) = 0;
    // [control] Notifies only when an entry was erased.
    virtual void remove(const StdChord& key, bool baritone) = 0;
    // [control] Between these two, changes notify nobody; the end notifies once. A flag,
    // not a counter.
    virtual void beginBulkUpdate() = 0;
    virtual void endBulkUpdate() = 0;
    // [control] Calls the visitor with every entry in key order; with the flag, keys are
    // handed out shifted back (fixForBaritone(key, true)). The visitor may edit the map.
    virtual void Enumerate(ChordVisitor* visitor, bool baritone) = 0;
    // [any] Same entries and frets; names are not compared.
    virtual bool IsEqual(const IUserChordMap* other) const = 0;
    // [control]
    virtual Zorvanta::String Name() const = 0;
    // [control] Does not notify.
    virtual void setName(const char* name) = 0;
    // [control] Listeners run on the thread that changes the map.
    virtual void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener) = 0;
    virtual void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener) = 0;
};

class UserChordMap : public IUserChordMap {
public:
    static constexpr int32_t kVersion = 1;
    static constexpr int kEntryBytes = 10;
    // More entries than there are distinct well-formed keys; a count above it is damage.
    static constexpr int32_t kMaxEntries = 1 << 16;

    UserChordMap();
    explicit UserChordMap(const char* name);
    // Entries and name; no listeners, bulk update off.
    UserChordMap(const UserChordMap& other);
    ~UserChordMap() override;

    // Entries and name, then notifies.
    UserChordMap& operator=(const UserChordMap& other);
    void Assign(const IUserChordMap* other);

    const UserChordMap* GetUserChordMap() const override { return this; }
    void clear() override;
    int size() const override { return static_cast<int>(m_map.size()); }
    bool empty() const override { return m_map.empty(); }
    bool find(const StdChord& key, UserChord& frets, bool baritone) const override;
    void insert(const StdChord& key, const UserChord& frets, bool baritone) override;
    void remove(const StdChord& key, bool baritone) override;
    void beginBulkUpdate() override { m_bulk = true; }
    void endBulkUpdate() override;
    void Enumerate(ChordVisitor* visitor, bool baritone) override;
    bool IsEqual(const IUserChordMap* other) const override;
    Zorvanta::String Name() const override { return m_name; }
    void setName(const char* name) override { m_name = name ? name : ""; }
    void addChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener) override { m_changed.Add(listener); }
    void removeChangeListener(Zorvanta::Ref<Zorvanta::Delegate> listener) override
    {
        m_changed.Remove(listener);
    }

    // The single-map stream form. False when a write failed.
    bool Save(Zorvanta::OutputStream& out) const;
    // Reads the single-map form. A version of 0 or less changes nothing and notifies
    // nobody. Otherwise name and entries replace the map's, a position outside 1 to 4
    // reads as 1, a later entry replaces an earlier one of the same key, and listeners
    // are notified once. Reading stops where the data ends: the entries read so far are
    // kept, missing bytes never become entries, and a count is never trusted beyond the
    // data (nor beyond kMaxEntries). True only when the whole announced form was read.
    // A damaged name (negative or impossible length) leaves the map as it was; on a
    // memory stream that raises StreamBufferException, as every damaged read there does.
    bool Load(Zorvanta::InputStream& in);

    // Writes the stream form to path atomically (the old file stays whole until the new
    // one replaces it). False when it could not be written.
    bool Save(const char* path) const;
    // When the file opens: reads it as Load does, then takes the file's name (Rock
    // Bank.chbank gives "Rock Bank") and notifies once, also when the content was not a
    // map. When it does not open, nothing changes. True when the whole form was read.
    bool Load(const char* path);

private:
    // Reads into the map; notifies only when notify is set.
    bool LoadStream(Zorvanta::InputStream& in, bool notify);
    void Notify();

    std::map<StdChord, UserChord> m_map;
    Zorvanta::String m_name;
    bool m_bulk = false;
    Zorvanta::Event m_changed;
};
