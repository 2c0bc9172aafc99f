/*
 * Holds one tab of chords and converts it to and from a stream and into text. An entry is judged
 * by inUse and ValidPosition together, and comparison, text output and the strummer's chord value
 * all rest on that pair. Apart from assignEntries, methods that walk the entries hold the tab's
 * lock, while access to a single entry takes none. Some calls lock a tab that the same thread has
 * already locked, as operator= does through version(), so the lock has to be re-entrant.
 */
#include "joystick/ChordMap.h"

#include "base/Stream.h"
#include "joystick/Folders.h"

#include <functional>

namespace Zuruvove {

using Zorvanta::String;

namespace {

// Locks two tabs in address order, so two threads comparing a with b and b with a
// cannot wait for each other.
class PairLock {
public:
    // std::less orders any two pointers, which a plain < does not promise for unrelated objects.
    // When a and b are the same tab, both references name it and it is locked once.
    PairLock(const IChordMap& a, const IChordMap& b)
        : mFirst(std::less<const IChordMap*>()(&a, &b) ? a : b)
        , mSecond(&mFirst == &a ? b : a)
    {
        mFirst.Lock();
        if (&mSecond != &mFirst)
            mSecond.Lock();
    }
    ~PairLock()
    {
        if (&mSecond != &mFirst)
            mSecond.UnLock();
        mFirst.UnLock();
    }
    PairLock(const PairLock&) = delete;
    PairLock& operator=(const PairLock&) = delete;

private:
    // Must stay declared before mSecond, whose initialiser reads it.
    const IChordMap& mFirst;
    const IChordMap& mSecond;
};

class TabLock {
public:
    explicit TabLock(const IChordMap& tab)
        : mTab(tab)
    {
        mTab.Lock();
    }
    ~TabLock() { mTab.UnLock(); }
    TabLock(const TabLock&) = delete;
    TabLock& operator=(const TabLock&) = delete;

private:
    const IChordMap& mTab;
};

// Root -1 makes inUse fail, so a cleared entry is a regular chord that is still not usable.
Kord ClearedEntry()
{
    return Kord(-1, 0, -1, 1, 0, 0);
}

// A Kord's stream form is 1, 5 or 23 bytes: no entry can take fewer than one.
constexpr size_t kMinEntryBytes = 1;

} // namespace

ChordMap::ChordMap()
{
    clear();
}

ChordMap::ChordMap(const ChordMap& other)
    : IChordMap()
{
    // Only the source needs locking: no other thread can know the object under construction. The
    // lock itself is not copied; each tab has its own.
    TabLock lock(other);
    for (int i = 0; i < config::kChordTabEntries; ++i)
        mEntries[i] = other.mEntries[i];
    mVersion = other.mVersion;
    mName = other.mName;
}

ChordMap& ChordMap::operator=(const ChordMap& other)
{
    // The cast picks the IChordMap overload; without it this operator would call itself without
    // end.
    return *this = static_cast<const IChordMap&>(other);
}

ChordMap& ChordMap::operator=(const IChordMap& other)
{
    if (&other == this)
        return *this;
    const String name = other.displayName();
    PairLock lock(*this, other);
    // The smaller size matters because operator[] wraps: index 32 of a longer source would land on
    // entry 0 again.
    const size_t n = other.size() < size() ? other.size() : size();
    for (size_t i = 0; i < n; ++i)
        mEntries[i] = other[i];
    mVersion = other.version();
    mName = name;
    return *this;
}

// The name is left alone, so the target keeps its own.
void ChordMap::assignEntries(const ChordMap& other)
{
    for (int i = 0; i < config::kChordTabEntries; ++i)
        mEntries[i] = other.mEntries[i];
    mVersion = other.mVersion;
}

void ChordMap::clear()
{
    TabLock lock(*this);
    for (auto& e : mEntries)
        e = ClearedEntry();
    mName.Empty();
    mVersion = 0;
}

bool ChordMap::empty() const
{
    TabLock lock(*this);
    for (const auto& e : mEntries) {
        if (e.isRegularKord())
            return false;
    }
    return true;
}

bool ChordMap::inUse(const Kord& kord)
{
    return kord.isRegularKord() && kord.root() != -1 && kord.type() != -1;
}

// Position 0 and anything beyond 4 in either direction fail in both modes; -2, for example, passes
// only with allowNegative.
bool ChordMap::ValidPosition(const Kord& kord, bool allowNegative)
{
    const int p = kord.position();
    return (p >= 1 && p <= 4) || (allowNegative && p >= -4 && p <= -1);
}

bool ChordMap::isValid(size_t i) const
{
    const Kord& e = (*this)[i];
    return inUse(e) && ValidPosition(e, false);
}

bool ChordMap::isValidEx(size_t i) const
{
    const Kord& e = (*this)[i];
    return inUse(e) && ValidPosition(e, true);
}

bool ChordMap::equalTo(const IChordMap& other) const
{
    if (&other == this)
        return true;
    PairLock lock(*this, other);
    if (other.size() != size())
        return false;
    // Two unusable entries match whatever they hold, so a cleared tab equals any tab without
    // usable entries. If just one side is usable the tabs differ, and two usable entries are
    // compared as whole Kords.
    for (size_t i = 0; i < size(); ++i) {
        const bool mine = isValidEx(i);
        const bool theirs = other.isValidEx(i);
        if (!mine && !theirs)
            continue;
        if (mine != theirs || !((*this)[i] == other[i]))
            return false;
    }
    return true;
}

String ChordMap::displayName() const
{
    TabLock lock(*this);
    return mName;
}

void ChordMap::setDislayName(const char* name)
{
    TabLock lock(*this);
    mName = name ? name : "";
}

uint32_t ChordMap::version() const
{
    TabLock lock(*this);
    return mVersion;
}

void ChordMap::setVersion(unsigned int version)
{
    TabLock lock(*this);
    mVersion = version;
}

bool ChordMap::HasExplicitSigns() const
{
    TabLock lock(*this);
    for (const auto& e : mEntries) {
        if (e.sign() != 0 || e.bassSign() != 0)
            return true;
    }
    return false;
}

void ChordMap::DiscardExplicitSigns()
{
    TabLock lock(*this);
    for (auto& e : mEntries) {
        e.setSign(0);
        e.setBassSign(0);
    }
}

AGTChord ChordMap::asGTChord(const Kord& kord)
{
    AGTChord chord;
    if (inUse(kord) && ValidPosition(kord, true))
        chord.setChord(kord.root(), kord.type(), kord.bass(), kord.position());
    return chord;
}

AGTChord ChordMap::asGTChord(size_t i) const
{
    return asGTChord((*this)[i]);
}

// ---- stream form

bool ChordMap::Save(Zorvanta::OutputStream& out) const
{
    TabLock lock(*this);
    // The first failed write ends the chain and keeps the loop from starting, so a false result
    // can leave a partial tab in the stream.
    bool ok = out.WriteUInt32(kChordMapTag) && out.WriteString(mName) && out.WriteInt32(static_cast<int32_t>(mVersion))
        && out.WriteInt32(config::kChordTabEntries);
    for (int i = 0; ok && i < config::kChordTabEntries; ++i)
        ok = mEntries[i].Save(out);
    return ok;
}

bool ChordMap::Load(Zorvanta::InputStream& in)
{
    clear();
    TabLock lock(*this);
    unsigned int tag = 0;
    if (!in.Read(tag))
        return false;
    if (tag != kChordMapTag)
        return true;
    String name;
    int version = 0;
    int count = 0;
    if (!in.Read(name) || !in.Read(version) || !in.Read(count))
        return false;
    // The streamed name goes through the same trimming as a header line, so "[Rock]" is stored as
    // "Rock".
    mName = normalizedName(name);
    mVersion = static_cast<uint32_t>(version);
    // The count comes from the stream: a negative one has to be refused before the cast makes it
    // huge. A count below 32 is accepted, and the entries after it stay cleared.
    if (count < 0 || !in.CheckLength(static_cast<size_t>(count) * kMinEntryBytes))
        return false;
    for (int i = 0; i < count; ++i) {
        // Entries past the tab's 32 are read and dropped, so whatever follows the tab in
        // the stream is read from its own place.
        Kord entry;
        if (!entry.Load(in))
            return false;
        if (i >= config::kChordTabEntries)
            continue;
        // ValidPosition rejects 0, so without this step a regular chord stored with no position
        // would be unusable.
        if (entry.isRegularKord() && entry.position() == 0)
            entry.setPosition(1);
        // Some header codes give a mark that is neither flat nor sharp; it reads as none,
        // so that the tab is written back as it was read.
        if (entry.sign() < -1)
            entry.setSign(0);
        if (entry.bassSign() < -1)
            entry.setBassSign(0);
        mEntries[i] = entry;
    }
    return true;
}

// ---- text form

bool ChordMap::isName(const String& line)
{
    // With "[Rock]" the "]" is at 5 and the last "[" at 0, so it is a header. "Rock]" also passes,
    // as a missing "[" gives -1; "]a[" fails, since 2 is not below 0.
    const int close = line.Find(']');
    if (close < 0)
        return false;
    return line.ReverseFind('[') < close;
}

String ChordMap::normalizedName(const String& line)
{
    const int close = line.Find(']');
    const int open = line.ReverseFind('[');
    // A "[" after the first "]" is ignored: "a]b[c" starts at 0, ends at 1 and gives "a". With no
    // "]" the name runs to the end of the line.
    const int start = open >= 0 && (close < 0 || open < close) ? open + 1 : 0;
    const int end = close >= 0 ? close : line.GetLength();
    String name = line.Mid(start, end > start ? end - start : 0);
    name.TrimLeft(" ");
    name.TrimRight(" ");
    return name;
}

std::string ChordMap::text() const
{
    TabLock lock(*this);
    std::string out = "[";
    out += mName.c_str();
    out += "]\r";
    for (int i = 0; i < config::kChordTabEntries; ++i) {
        if (!isValidEx(static_cast<size_t>(i)))
            continue;
        const Kord& e = mEntries[i];
        // Bit 0 is written first, so entry 5 (bits 0 and 2) becomes "x-x--".
        for (int bit = 0; bit < 5; ++bit)
            out += (i >> bit) & 1 ? 'x' : '-';
        out += '\t';
        out += AChord_t(e.root(), e.type(), e.bass(), AChord_t::kNatural).say(false).c_str();
        if (e.position() != 1)
            out += "@" + std::to_string(e.position());
        out += '\r';
    }
    out += '\r';
    return out;
}

bool ChordMap::Save(const char* path) const
{
    if (!path)
        return false;
    // text() has released the tab's lock by the time the file is written, so other threads do not
    // wait on the disk.
    return WriteWholeFile(path, text());
}

} // namespace Zuruvove
