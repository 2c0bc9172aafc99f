/*
 * Stores the player's fingerings in an ordered map from chord key to six frets, and reads and
 * writes that map as a byte stream or a file. Changes to the entries end in Notify, which stays
 * silent during a bulk update. Keys from a baritone caller are shifted on the way in and shifted
 * back by Enumerate on the way out, so one set of entries serves both kinds of guitar. Both Load
 * forms share LoadStream, which fills a fresh entry map and swaps it in once reading has ended.
 */
#include "chords/UserChordMap.h"

#include "base/Stream.h"
#include "chords/ChordFiles.h"

#include <vector>

namespace {

int8_t Shift(int8_t pc, int by)
{
    // The remainder takes the sign of its left operand, so 12 is added and the modulo taken again:
    // -8 moved by 5 is -3, then 9, while 10 moved by 5 is 15, then 3.
    return static_cast<int8_t>(((pc + by) % 12 + 12) % 12);
}

} // namespace

StdChord fixForBaritone(const StdChord& key, bool back)
{
    // 5 and 7 add up to 12, so the two directions undo each other: root 9 becomes 2, and 2 moved
    // by 7 is 9 again.
    const int by = back ? 7 : 5;
    StdChord out = key;
    out.root = Shift(key.root, by);
    // Shifting the "no bass" mark would turn -1 into 4, a real note.
    if (key.bass != -1)
        out.bass = Shift(key.bass, by);
    return out;
}

UserChordMap::UserChordMap() = default;

UserChordMap::UserChordMap(const char* name)
    : m_name(name ? name : "")
{
}

UserChordMap::UserChordMap(const UserChordMap& other)
    : IUserChordMap()
    , m_map(other.m_map)
    , m_name(other.m_name)
{
}

UserChordMap::~UserChordMap() = default;

UserChordMap& UserChordMap::operator=(const UserChordMap& other)
{
    // Listeners and the bulk flag stay those of the target. Assigning a map to itself skips the
    // copy but still notifies.
    if (this != &other) {
        m_map = other.m_map;
        m_name = other.m_name;
    }
    Notify();
    return *this;
}

void UserChordMap::Assign(const IUserChordMap* other)
{
    const UserChordMap* map = other ? other->GetUserChordMap() : nullptr;
    if (map)
        *this = *map;
}

void UserChordMap::Notify()
{
    if (!m_bulk)
        m_changed();
}

void UserChordMap::clear()
{
    m_map.clear();
    Notify();
}

bool UserChordMap::find(const StdChord& key, UserChord& frets, bool baritone) const
{
    // A baritone root of 0 finds the entry stored under root 5. On a miss the caller's frets are
    // left as they were.
    auto it = m_map.find(baritone ? fixForBaritone(key, false) : key);
    if (it == m_map.end())
        return false;
    frets = it->second;
    return true;
}

void UserChordMap::insert(const StdChord& key, const UserChord& frets, bool baritone)
{
    m_map[baritone ? fixForBaritone(key, false) : key] = frets;
    Notify();
}

void UserChordMap::remove(const StdChord& key, bool baritone)
{
    if (m_map.erase(baritone ? fixForBaritone(key, false) : key) != 0)
        Notify();
}

void UserChordMap::endBulkUpdate()
{
    // Cleared first, because Notify does nothing while the flag is set.
    m_bulk = false;
    Notify();
}

void UserChordMap::Enumerate(ChordVisitor* visitor, bool baritone)
{
    if (!visitor)
        return;
    // A visitor may edit the map it is visiting; walk a copy.
    const std::vector<std::pair<StdChord, UserChord>> entries(m_map.begin(), m_map.end());
    // The order is that of the stored keys, so shifted ones need not ascend: stored roots 0 and 5
    // arrive as 7 and 0.
    for (const auto& [key, frets] : entries)
        (*visitor)(baritone ? fixForBaritone(key, true) : key, frets);
}

bool UserChordMap::IsEqual(const IUserChordMap* other) const
{
    const UserChordMap* map = other ? other->GetUserChordMap() : nullptr;
    if (!map)
        return false;
    return m_map == map->m_map;
}

bool UserChordMap::Save(Zorvanta::OutputStream& out) const
{
    bool ok = out.WriteInt32(kVersion) && chordfiles::WriteName(out, m_name)
        && out.WriteInt32(static_cast<int32_t>(m_map.size()));
    for (const auto& [key, value] : m_map) {
        if (!ok)
            break;
        // The order of these ten bytes is the file layout and must match the indices LoadStream
        // uses.
        const int8_t record[kEntryBytes] = {key.root, key.type, key.bass, key.position, value.frets[0],
            value.frets[1], value.frets[2], value.frets[3], value.frets[4], value.frets[5]};
        ok = out.Write(record, sizeof record) == sizeof record;
    }
    return ok;
}

bool UserChordMap::Load(Zorvanta::InputStream& in)
{
    return LoadStream(in, true);
}

bool UserChordMap::LoadStream(Zorvanta::InputStream& in, bool notify)
{
    int32_t version = 0;
    if (!in.Read(version) || version <= 0)
        return false;
    Zorvanta::String name;
    if (!chordfiles::ReadName(in, name))
        return false;
    int32_t count = 0;
    const bool haveCount = in.Read(count);

    // Filled apart from m_map, so a stream that raises halfway leaves the present entries and name
    // untouched.
    std::map<StdChord, UserChord> entries;
    bool complete = haveCount && count >= 0 && count <= kMaxEntries;
    // A count of 70000 reads at most 65536 entries and -5 reads none; in both cases the result is
    // false, yet what was read still replaces the map.
    const int32_t limit = count < 0 ? 0 : (count > kMaxEntries ? kMaxEntries : count);
    for (int32_t i = 0; haveCount && i < limit; ++i) {
        // Ask how much is left first, so a short tail ends the list quietly instead of
        // tripping a stream that raises on reads past its end.
        const size_t left = in.Remaining();
        if (left != Zorvanta::InputStream::kRemainingUnknown && left < static_cast<size_t>(kEntryBytes)) {
            complete = false;
            break;
        }
        int8_t record[kEntryBytes];
        if (in.Read(record, sizeof record) != sizeof record) {
            complete = false;
            break;
        }
        const int8_t position = record[3] >= 1 && record[3] <= 4 ? record[3] : 1;
        entries[StdChord(record[0], record[1], record[2], position)]
            = UserChord(record[4], record[5], record[6], record[7], record[8], record[9]);
    }

    m_map.swap(entries);
    m_name = name;
    if (notify)
        Notify();
    return complete;
}

bool UserChordMap::Save(const char* path) const
{
    const std::string bytes = chordfiles::Serialize([this](Zorvanta::OutputStream& out) {
        Zorvanta::NoSwapByteOrderOutputStream le(out);
        Save(le);
    });
    return chordfiles::WriteFileAtomically(path, bytes);
}

bool UserChordMap::Load(const char* path)
{
    std::string bytes;
    if (chordfiles::ReadWholeFile(path, bytes) == chordfiles::ReadResult::NotOpened)
        return false;
    // Notification is held back until the file's name has replaced the stored one, so listeners
    // hear once and see the final name.
    const bool ok = chordfiles::Parse(bytes, [this](Zorvanta::InputStream& in) {
        Zorvanta::NoSwapByteOrderInputStream le(in);
        return LoadStream(le, false);
    });
    m_name = chordfiles::NameFromPath(path);
    Notify();
    return ok;
}
