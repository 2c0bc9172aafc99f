/*
 * Keeps a library of chord tabs in memory and moves it between text files, streams and callers.
 * The tabs lie in mTabs in the order they were added, and mIndex maps lower-case names to places
 * there; the index that callers pass or receive counts through mIndex, not mTabs. Changes to mTabs
 * are therefore followed by a rebuilt or cleared index. Tabs read from text and tabs added singly
 * both pass through AddLocked, which settles name clashes. Methods holding mLock call others that
 * take it again, so it has to be re-entrant.
 */
#include "joystick/ChordMapsLib.h"

#include "base/Stream.h"
#include "chords/Stringer.h"
#include "joystick/Folders.h"

#include <cctype>

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::String;

namespace {

constexpr const char* kLibraryFile = "ColorTabs.txt";
constexpr const char* kFactoryFile = "DefaultTabs.txt";
// The fixed fields of a tab's stream form: tag, name length, version, count.
constexpr size_t kMinTabBytes = 16;
// Renaming a copy stops after this many tries; a library never holds that many.
constexpr int kMaxRenames = 100000;

std::string Lower(const String& s)
{
    std::string out(s.c_str(), static_cast<size_t>(s.GetLength()));
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool HasBracket(const String& line)
{
    return line.Find('[') >= 0 || line.Find(']') >= 0;
}

// One entry line into the tab; lines too short to hold a mask, a tab and a chord are
// skipped.
void ReadEntryLine(const String& line, ChordMap& tab)
{
    // Seven characters are the least that can hold five mask characters, one tab and a one-letter
    // chord.
    if (line.GetLength() < 7)
        return;
    int mask = 0;
    // Bit 0 comes first, so "x-x--" gives 1 + 4 = 5. Any character other than x or X counts as a
    // clear bit.
    for (int bit = 0; bit < 5; ++bit) {
        const char c = line[bit];
        if (c == 'x' || c == 'X')
            mask |= 1 << bit;
    }
    String chordText = line.Mid(5);
    chordText.TrimLeft(" \t");
    chordText.TrimRight(" \t");
    const AChord_t chord(chordText);
    const int position = chord.position() == 0 ? 1 : chord.position();
    // Two lines with the same mask write the same entry, and the later one wins.
    tab[static_cast<size_t>(mask % config::kChordTabEntries)] = Kord(chord.root(), chord.type(), chord.bass(), position, 0, 0);
}

} // namespace

// A tab ends at the next line with a bracket or at the end of the text. The result counts the tabs
// read, including those the library already held, so it can exceed the library's growth.
int ChordMapsLib::readText(const char* text, size_t length)
{
    CriticalSectionLock lock(mLock);
    AStringer lines(text, length);
    String line;
    ChordMap tab;
    bool inTab = false;
    int added = 0;
    auto finish = [&] {
        if (inTab) {
            AddLocked(tab);
            ++added;
        }
        inTab = false;
    };
    while (lines.getNext(line)) {
        if (HasBracket(line)) {
            finish();
            // A line with brackets that is no header, such as "]a[", still ends the tab before it,
            // and the lines after it are skipped up to the next header.
            if (ChordMap::isName(line)) {
                // One tab object serves the whole text; without clearing it, entries of the
                // previous tab would carry over.
                tab.clear();
                tab.setDislayName(ChordMap::normalizedName(line));
                inTab = true;
            }
            continue;
        }
        if (inTab)
            ReadEntryLine(line, tab);
    }
    finish();
    return added;
}

std::string ChordMapsLib::text() const
{
    CriticalSectionLock lock(mLock);
    std::string out;
    for (const ChordMap& tab : mTabs)
        out += tab.text();
    return out;
}

// ---- the name index

void ChordMapsLib::Reindex()
{
    // Rebuilt in full, since a removal shifts the places of the tabs behind it and a replacement
    // can change a name.
    mIndex.clear();
    for (size_t i = 0; i < mTabs.size(); ++i)
        mIndex.emplace(Lower(mTabs[i].displayName()), static_cast<int>(i));
}

// Turns a caller's index into a place in mTabs, or -1 when it is out of range; mLock must be held.
int ChordMapsLib::PositionOf(int i) const
{
    if (i < 0 || i >= static_cast<int>(mIndex.size()))
        return -1;
    auto it = mIndex.begin();
    std::advance(it, i);
    return it->second;
}

int ChordMapsLib::size() const
{
    CriticalSectionLock lock(mLock);
    return static_cast<int>(mTabs.size());
}

void ChordMapsLib::clear()
{
    CriticalSectionLock lock(mLock);
    mTabs.clear();
    mIndex.clear();
}

// Returns a place in mIndex, ignoring case, which can shift with the next change to the library. A
// null name is looked up as the empty one.
int ChordMapsLib::findByName(const char* name) const
{
    CriticalSectionLock lock(mLock);
    const std::string key = Lower(name ? name : "");
    int i = 0;
    for (const auto& entry : mIndex) {
        if (entry.first == key)
            return i;
        ++i;
    }
    return -1;
}

// Gives 0 when a tab with this name and equal entries exists, 1 when the name is free, and 2 when
// the name is held only by tabs with other entries. Versions play no part.
int ChordMapsLib::FindLocked(const IChordMap& tab) const
{
    const std::string key = Lower(tab.displayName());
    bool named = false;
    auto [from, to] = mIndex.equal_range(key);
    for (auto it = from; it != to; ++it) {
        named = true;
        if (mTabs[static_cast<size_t>(it->second)] == tab)
            return 0;
    }
    return named ? 2 : 1;
}

int ChordMapsLib::find(const IChordMap& tab) const
{
    CriticalSectionLock lock(mLock);
    return FindLocked(tab);
}

// Adds a copy under a free name and returns its index. If "Rock" exists with other chords, the
// first pass gets 2 and renames the copy "Rock 1"; the second gets 1 and stores it. Had "Rock 1"
// held the same chords, the second pass would get 0 and return that tab's index with nothing
// added. Each name is built from the original, so numbers do not pile up.
int ChordMapsLib::AddLocked(const IChordMap& tab)
{
    ChordMap copy;
    copy = tab;
    const String base = tab.displayName();
    for (int counter = 1; counter <= kMaxRenames; ++counter) {
        const int found = FindLocked(copy);
        if (found == 2) {
            // An unnamed tab's copies take the number alone: the text form trims the blank
            // before it, and the copy would read back under another name.
            copy.setDislayName(base.IsEmpty() ? String::NewWithFormat("%d", counter)
                                              : String::NewWithFormat("%s %d", base.c_str(), counter));
            continue;
        }
        if (found == 1) {
            mTabs.push_back(copy);
            Reindex();
        }
        return findByName(copy.displayName());
    }
    return -1;
}

int ChordMapsLib::add(const IChordMap& tab)
{
    CriticalSectionLock lock(mLock);
    return AddLocked(tab);
}

// The new tab is cleared, so a same-named tab without usable entries is returned instead of a
// second one being made.
int ChordMapsLib::makeNew(const char* name)
{
    ChordMap tab;
    tab.setDislayName(name);
    return add(tab);
}

void ChordMapsLib::remove(int i)
{
    CriticalSectionLock lock(mLock);
    const int at = PositionOf(i);
    if (at < 0)
        return;
    mTabs.erase(mTabs.begin() + at);
    Reindex();
}

void ChordMapsLib::replace(int i, const IChordMap& tab)
{
    CriticalSectionLock lock(mLock);
    const int at = PositionOf(i);
    if (at < 0)
        return;
    // No renaming happens here: the tab brings its own name, so index i may mean another tab after
    // the rebuild.
    mTabs[static_cast<size_t>(at)] = tab;
    Reindex();
}

bool ChordMapsLib::get(int i, IChordMap& out) const
{
    CriticalSectionLock lock(mLock);
    const int at = PositionOf(i);
    if (at < 0)
        return false;
    const ChordMap& tab = mTabs[static_cast<size_t>(at)];
    // A ChordMap is filled by its own assignment, which locks both tabs; any other implementation
    // is filled through the interface under its own lock.
    if (auto* map = dynamic_cast<ChordMap*>(&out)) {
        *map = tab;
        return true;
    }
    out.Lock();
    for (size_t e = 0; e < out.size() && e < tab.size(); ++e)
        out[e] = tab[e];
    out.setDislayName(tab.displayName());
    out.setVersion(tab.version());
    out.UnLock();
    return true;
}

// The caller owns the returned tab and must delete it; an unknown index gives null.
IChordMap* ChordMapsLib::makeCopy(int i) const
{
    CriticalSectionLock lock(mLock);
    const int at = PositionOf(i);
    if (at < 0)
        return nullptr;
    return new ChordMap(mTabs[static_cast<size_t>(at)]);
}

String ChordMapsLib::displayName(int i) const
{
    CriticalSectionLock lock(mLock);
    const int at = PositionOf(i);
    return at < 0 ? String() : mTabs[static_cast<size_t>(at)].displayName();
}

// ---- stream forms

bool ChordMapsLib::Save(Zorvanta::OutputStream& out) const
{
    CriticalSectionLock lock(mLock);
    bool ok = out.WriteUInt32(kChordLibTag) && out.WriteInt32(static_cast<int32_t>(mTabs.size()));
    for (size_t i = 0; ok && i < mTabs.size(); ++i)
        ok = mTabs[i].Save(out);
    return ok;
}

// Writes a library of one tab, or of none when tab is null, in the layout the stream Load reads.
// It touches no library state and so takes no lock.
bool ChordMapsLib::Save(Zorvanta::OutputStream& out, const IChordMap* tab) const
{
    if (!out.WriteUInt32(kChordLibTag) || !out.WriteInt32(tab ? 1 : 0))
        return false;
    return !tab || tab->Save(out);
}

// Reads the same layout as Load into temporary tabs, so the data can be tested without changing
// the library.
bool ChordMapsLib::Check(Zorvanta::InputStream& in)
{
    unsigned int tag = 0;
    if (!in.Read(tag))
        return false;
    if (tag != kChordLibTag)
        return true;
    int count = 0;
    if (!in.Read(count) || count < 0 || !in.CheckLength(static_cast<size_t>(count) * kMinTabBytes))
        return false;
    for (int i = 0; i < count; ++i) {
        ChordMap tab;
        if (!tab.Load(in))
            return false;
    }
    return true;
}

// The streamed tabs do not join the library: the first goes to the listener and the rest are read
// only to move the stream past them. The listener runs with mLock held.
bool ChordMapsLib::Load(Zorvanta::InputStream& in, TabListener* listener)
{
    CriticalSectionLock lock(mLock);
    unsigned int tag = 0;
    if (!in.Read(tag))
        return false;
    if (tag != kChordLibTag)
        return true;
    // The outcome is ignored on purpose of the stream: a library file that cannot be read does not
    // stop the streamed tab from loading.
    if (mTabs.empty())
        LoadFileLocked();
    int count = 0;
    if (!in.Read(count))
        return false;
    if (count < 0 || !in.CheckLength(static_cast<size_t>(count) * kMinTabBytes))
        return false;
    if (count == 0)
        return true;
    ChordMap first;
    if (!first.Load(in))
        return false;
    for (int i = 1; i < count; ++i) {
        ChordMap dropped;
        if (!dropped.Load(in))
            return false;
    }
    // Called only after every tab has been read, so damaged data further on means the listener
    // gets nothing.
    if (listener)
        (*listener)(first);
    return true;
}

// ---- files

bool ChordMapsLib::_ensureLibIsInAppData()
{
    const JoyFolders folders = Folders();
    if (!folders.appData.IsEmpty()) {
        // A library file that can be opened is left as it is, even an empty one; seeding happens
        // only without it.
        if (FILE* f = std::fopen((folders.appData + kLibraryFile).c_str(), "rb")) {
            std::fclose(f);
            return true;
        }
    }
    std::string seed;
    // The module folder is tried first, and the resources folder only when that gives no seed.
    const bool found = (!folders.module.IsEmpty() && ReadWholeFile(folders.module + kFactoryFile, seed, kMaxTabFileBytes))
        || (!folders.resources.IsEmpty() && ReadWholeFile(folders.resources + kFactoryFile, seed, kMaxTabFileBytes));
    if (!found)
        return false;
    // Whole or not at all: a seed that cannot be written leaves no library file behind,
    // so the next start seeds again.
    return ReplaceFile(MadeAppDataFolder(), kLibraryFile, seed);
}

bool ChordMapsLib::LoadFileLocked()
{
    if (!_ensureLibIsInAppData())
        return false;
    std::string bytes;
    if (!ReadWholeFile(Folders().appData + kLibraryFile, bytes, kMaxTabFileBytes))
        return false;
    // Cleared only once the file has been read, so a failed read leaves the present tabs in place.
    mTabs.clear();
    mIndex.clear();
    readText(bytes.data(), bytes.size());
    return true;
}

bool ChordMapsLib::Load(const char*)
{
    CriticalSectionLock lock(mLock);
    return LoadFileLocked();
}

// Adds to the tabs already there, with clashing names numbered by AddLocked. An empty file counts
// as a failure, but one with text and no tabs succeeds.
bool ChordMapsLib::Import(const char* path)
{
    std::string bytes;
    if (!path || !ReadWholeFile(path, bytes, kMaxTabFileBytes) || bytes.empty())
        return false;
    readText(bytes.data(), bytes.size());
    return true;
}

bool ChordMapsLib::Save(const char* path) const
{
    // The text is taken under the lock and written after its release. A null path means the
    // library file itself.
    const std::string bytes = text();
    if (path)
        return WriteWholeFile(path, bytes);
    return ReplaceFile(MadeAppDataFolder(), kLibraryFile, bytes);
}

} // namespace Zuruvove
