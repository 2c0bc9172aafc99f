#pragma once
// Chord tabs for the controller buttons. A tab gives a chord to each combination of the
// five fret buttons: 32 entries, entry i being the chord played while exactly the buttons
// of the bits of i are held (bit 0 green, 1 red, 2 yellow, 3 blue, 4 orange). An entry is
// in use when it is a regular chord with root and type set (not -1).
//
// Stream form, in the stream's byte order: the tag "CM01" (UInt32 0x434D3031), the name
// (String), the version (Int32), the count (Int32, 32), then the entries in the Kord
// stream form.
//
// Text form (the tab files): a header line "[name]\r", then one "mask\tchord\r" line per
// usable entry (mask: five characters, "x" for a set bit 0 to 4, "-" for a clear one;
// chord: the chord name, then "@" and the position when it is not 1), then "\r".
//
// Thread roles: [control] unless marked. Every operation that reads or writes several
// entries takes the tab's lock; operator[] hands out one entry and takes none (callers
// that share a tab lock it with Lock and UnLock around their use). The Joystick mode's
// audio side copies a tab with assignEntries, which takes no lock.
#include "base/CriticalSection.h"
#include "base/String.h"
#include "chords/Kord.h"
#include "joystick/Config.h"
#include "joystick/GTChord.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zorvanta {
class InputStream;
class OutputStream;
} // namespace Zorvanta

namespace Zuruvove {

inline constexpr uint32_t kChordMapTag = 0x434D3031; // "CM01"

class IChordMap {
public:
    virtual ~IChordMap() = default;
    // Every entry a regular chord of root -1, type 0, bass -1, position 1, no marks; no
    // name; version 0.
    virtual void clear() = 0;
    virtual size_t size() const = 0;
    // True when no entry is a regular chord at all (a cleared tab is not empty).
    virtual bool empty() const = 0;
    virtual bool Save(Zorvanta::OutputStream& out) const = 0;
    // Clears the tab, then reads the stream form. Another tag leaves it cleared (only the
    // tag read). False when the data is damaged or ends early; what was read stays.
    virtual bool Load(Zorvanta::InputStream& in) = 0;
    // The text form of this tab alone into a file (created or truncated); false when the
    // path is null or the file cannot be written.
    virtual bool Save(const char* path) const = 0;
    // Entry i (an index past 31 wraps: entries are addressed by five bits).
    virtual const Kord& operator[](size_t i) const = 0;
    virtual Kord& operator[](size_t i) = 0;
    // In use with a position of 1 to 4; isValidEx also -4 to -1.
    virtual bool isValid(size_t i) const = 0;
    virtual bool isValidEx(size_t i) const = 0;
    // Entries equal or both unusable, for every index; names and versions not compared.
    virtual bool operator==(const IChordMap& other) const = 0;
    virtual Zorvanta::String displayName() const = 0;
    virtual void setDislayName(const char* name) = 0;
    virtual uint32_t version() const = 0;
    virtual void setVersion(unsigned int version) = 0;
    virtual void Lock() const = 0;
    virtual void UnLock() const = 0;
    // Whether any entry carries an accidental mark on root or bass; DiscardExplicitSigns
    // clears them all.
    virtual bool HasExplicitSigns() const = 0;
    virtual void DiscardExplicitSigns() = 0;
};

class ChordMap : public IChordMap {
public:
    ChordMap();
    ChordMap(const ChordMap& other);
    ~ChordMap() override = default;
    // Entries (the smaller of the two sizes), version and name, both tabs locked.
    ChordMap& operator=(const IChordMap& other);
    ChordMap& operator=(const ChordMap& other);

    void clear() override;
    size_t size() const override { return config::kChordTabEntries; }
    bool empty() const override;
    bool Save(Zorvanta::OutputStream& out) const override;
    bool Load(Zorvanta::InputStream& in) override;
    bool Save(const char* path) const override;
    const Kord& operator[](size_t i) const override { return mEntries[i % config::kChordTabEntries]; }
    Kord& operator[](size_t i) override { return mEntries[i % config::kChordTabEntries]; }
    bool isValid(size_t i) const override;
    bool isValidEx(size_t i) const override;
    bool operator==(const IChordMap& other) const override { return equalTo(other); }
    bool operator==(const ChordMap& other) const { return equalTo(other); }
    Zorvanta::String displayName() const override;
    void setDislayName(const char* name) override;
    uint32_t version() const override;
    void setVersion(unsigned int version) override;
    void Lock() const override { mLock.Enter(); }
    void UnLock() const override { mLock.Leave(); }
    bool HasExplicitSigns() const override;
    void DiscardExplicitSigns() override;

    // [any] Entries and version from another tab, taking no lock: for tabs that only the
    // calling thread touches.
    void assignEntries(const ChordMap& other);

    // [any] The entry as the strummer's chord value: name fields without accidentals and
    // the entry's position when isValidEx, else an empty chord.
    AGTChord asGTChord(size_t i) const;
    static AGTChord asGTChord(const Kord& kord);

    // The text form of this tab (header, entry lines, closing line).
    std::string text() const;

    // True when a line is a header line: it holds a "]" and its last "[" (if any) comes
    // before its first "]".
    static bool isName(const Zorvanta::String& line);
    // The header's name: the text between the last "[" (the line's start when none) and
    // the first "]", blanks trimmed at both ends.
    static Zorvanta::String normalizedName(const Zorvanta::String& line);
    // Whether an entry is a regular chord with root and type set.
    static bool inUse(const Kord& kord);

private:
    bool equalTo(const IChordMap& other) const;
    static bool ValidPosition(const Kord& kord, bool allowNegative);

    Kord mEntries[config::kChordTabEntries];
    mutable Zorvanta::CriticalSection mLock;
    uint32_t mVersion = 0;
    Zorvanta::String mName;
};

} // namespace Zuruvove
