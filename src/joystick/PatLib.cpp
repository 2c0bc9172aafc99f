/*
 * Holds the patterns in a vector whose positions are the numbers others refer to, and fills it
 * from text lines or from a state stream. Both ways of loading end in RefreshUsed, which finds
 * each strum mode's pattern by content and records its new place in mUsed. LoadFileLocked
 * therefore copies the used patterns before it empties the vector. Callers set the record with
 * setUsed, load, then read the new places with used. The lock is taken again by readText inside a
 * load, so it has to be re-entrant.
 */
#include "joystick/PatLib.h"

#include "base/Stream.h"
#include "chords/Stringer.h"
#include "joystick/Folders.h"
#include "joystick/RoleLock.h"

namespace Zuruvove {

using Zorvanta::CriticalSectionLock;
using Zorvanta::String;

namespace {

constexpr const char* kPatternFile = "Sequences.txt";
// A pattern's fixed fields in the stream: name length and step count.
constexpr size_t kMinPatternBytes = 8;
constexpr size_t kStepBytes = 4;

bool WritePattern(Zorvanta::OutputStream& out, const PickingPattern& p)
{
    // The field order here is the one ReadPattern expects; writing stops at the first failure.
    bool ok = out.WriteString(p.displayName()) && out.WriteInt32(static_cast<int32_t>(p.size()));
    for (size_t i = 0; ok && i < p.size(); ++i)
        ok = out.WriteUInt32(p[i]);
    return ok;
}

bool ReadPattern(Zorvanta::InputStream& in, PickingPattern& p)
{
    String name;
    int count = 0;
    if (!in.Read(name) || !in.Read(count))
        return false;
    // The sign is tested first, because the cast would turn -1 into a huge size. The length is
    // checked before any step is read: a count of 3 asks for 12 bytes.
    if (count < 0 || !in.CheckLength(static_cast<size_t>(count) * kStepBytes))
        return false;
    p.clear();
    p.setName(name);
    for (int i = 0; i < count; ++i) {
        unsigned int step = 0;
        if (!in.Read(step))
            return false;
        // Steps past the pattern's capacity are read and dropped.
        p.addStep(step);
    }
    return true;
}

} // namespace

int PatLib::readText(const char* text, size_t length)
{
    // Appends without clearing. Blank lines take no index, so a pattern's place counts the
    // non-empty lines before it: "12", a blank line and "34" read into an empty library land at 0
    // and 1, and the result is 2.
    CriticalSectionLock lock(mLock);
    AStringer lines(text, length);
    String line;
    int added = 0;
    while (lines.getNext(line)) {
        line.TrimLeft();
        line.TrimRight();
        if (line.IsEmpty())
            continue;
        PickingPattern p;
        p.init(line);
        mPatterns.push_back(p);
        ++added;
    }
    return added;
}

void PatLib::clear()
{
    CriticalSectionLock lock(mLock);
    mPatterns.clear();
}

size_t PatLib::size() const
{
    CriticalSectionLock lock(mLock);
    return mPatterns.size();
}

void PatLib::get(size_t index, IPickingPattern* out) const
{
    if (!out)
        return;
    // Held through assign, which is given the element itself; an add on another thread could move
    // the vector meanwhile.
    CriticalSectionLock lock(mLock);
    if (index < mPatterns.size())
        out->assign(mPatterns[index]);
    else
        out->assign(PickingPattern());
}

bool PatLib::tryGet(size_t index, PickingPattern& out) const
{
    TryLock lock(mLock);
    if (!lock.held())
        return false;
    out = index < mPatterns.size() ? mPatterns[index] : PickingPattern();
    return true;
}

PatLib::TryGetResult PatLib::tryGetExisting(size_t index, PickingPattern& out) const
{
    TryLock lock(mLock);
    if (!lock.held())
        return TryGetResult::kBusy;
    if (index >= mPatterns.size())
        return TryGetResult::kOutside;
    out = mPatterns[index];
    return TryGetResult::kCopied;
}

void PatLib::add(const IPickingPattern& pattern)
{
    // Copied before locking, so the lock is held for the append alone.
    PickingPattern copy;
    copy.assign(pattern);
    CriticalSectionLock lock(mLock);
    mPatterns.push_back(copy);
}

void PatLib::remove(size_t index)
{
    CriticalSectionLock lock(mLock);
    // Later patterns move down one place: after remove(2), the one at 5 is at 4. An index outside
    // the library is ignored.
    if (index < mPatterns.size())
        mPatterns.erase(mPatterns.begin() + static_cast<long>(index));
}

PickingPattern_ViewInfo PatLib::viewInfo(size_t index) const
{
    CriticalSectionLock lock(mLock);
    if (index >= mPatterns.size())
        return {};
    return {mPatterns[index].displayName(), mPatterns[index].description()};
}

UsedPickingPatternsIdx PatLib::used() const
{
    CriticalSectionLock lock(mLock);
    return mUsed;
}

void PatLib::setUsed(const UsedPickingPatternsIdx& used)
{
    CriticalSectionLock lock(mLock);
    // Stored unchecked; LoadFileLocked tests each index against the library's size before using
    // it.
    mUsed = used;
}

// Position i in kept stands for strum mode i. The caller must hold mLock, as this may append to
// the library.
void PatLib::RefreshUsed(const std::vector<PickingPattern>& kept)
{
    // With fewer patterns than modes, the remaining entries of the record stay as they were.
    const size_t n = kept.size() < static_cast<size_t>(config::kStrumModes) ? kept.size() : config::kStrumModes;
    for (size_t i = 0; i < n; ++i) {
        const PickingPattern& p = kept[i];
        // No steps means the mode has no pattern, whether it comes from an unused entry in
        // LoadFileLocked or from the placeholder in a state.
        if (p.size() == 0) {
            mUsed.idx[i] = -1;
            continue;
        }
        int found = -1;
        for (size_t k = 0; k < mPatterns.size(); ++k) {
            // The first equal pattern wins, so duplicates resolve to the lowest index.
            if (mPatterns[k] == p) {
                found = static_cast<int>(k);
                break;
            }
        }
        if (found < 0) {
            // In a library of 10 a missing pattern goes to place 10. A second mode with the same
            // pattern then finds it there, so it is added only once.
            mPatterns.push_back(p);
            found = static_cast<int>(mPatterns.size() - 1);
        }
        mUsed.idx[i] = found;
    }
}

bool PatLib::LoadFileLocked(const char* path)
{
    // Copies, one per mode, taken while the old indices still apply; a mode without a valid index
    // keeps an empty pattern.
    std::vector<PickingPattern> kept(config::kStrumModes);
    for (int m = 0; m < config::kStrumModes; ++m) {
        const int i = mUsed.idx[m];
        if (i >= 0 && static_cast<size_t>(i) < mPatterns.size())
            kept[static_cast<size_t>(m)] = mPatterns[static_cast<size_t>(i)];
    }
    // Emptied before it is known whether a file can be read. If none can, the library ends up with
    // just the kept patterns and the result is false.
    mPatterns.clear();

    std::string bytes;
    bool read = false;
    if (path) {
        read = ReadWholeFile(path, bytes, kMaxPatternFileBytes);
    } else {
        const JoyFolders folders = Folders();
        for (const String& folder : {folders.module, folders.appData, folders.resources}) {
            // In this search an empty file counts as missing and the next folder is tried; with an
            // explicit path it counts as read.
            if (!folder.IsEmpty() && ReadWholeFile(folder + kPatternFile, bytes, kMaxPatternFileBytes) && !bytes.empty()) {
                read = true;
                break;
            }
        }
    }
    if (read)
        readText(bytes.data(), bytes.size());
    // Runs after the file's lines are in, so a kept pattern takes its place in the file if it has
    // one and is appended only otherwise.
    RefreshUsed(kept);
    return read;
}

bool PatLib::Load(const char* path)
{
    CriticalSectionLock lock(mLock);
    return LoadFileLocked(path);
}

// Reads the used-patterns form; the patterns of the five strum modes go to used when it
// is given. False when the data is damaged or ends early. A block of another tag is only
// its tag (ours is then false).
static bool ReadUsedPatterns(Zorvanta::InputStream& in, std::vector<PickingPattern>* used, bool& ours)
{
    unsigned int tag = 0;
    ours = false;
    if (!in.Read(tag))
        return false;
    if (tag != kPatternLibTag)
        return true;
    ours = true;
    int count = 0;
    // Each pattern needs at least 8 bytes, so a count of 5 asks for 40. This turns down an
    // impossible count before the loop starts.
    if (!in.Read(count) || count < 0 || !in.CheckLength(static_cast<size_t>(count) * kMinPatternBytes))
        return false;
    for (int i = 0; i < count; ++i) {
        PickingPattern p;
        if (!ReadPattern(in, p))
            return false;
        // Only the five strum modes' patterns matter; the rest is read past.
        if (used && i < config::kStrumModes)
            used->push_back(p);
    }
    return true;
}

bool PatLib::Load(Zorvanta::InputStream& in)
{
    CriticalSectionLock lock(mLock);
    // The file's patterns must be in place first; otherwise the state's patterns would take the
    // lowest places of an empty library.
    if (mPatterns.empty())
        LoadFileLocked(nullptr);
    // Collected aside, so damaged data changes neither the patterns nor the record.
    std::vector<PickingPattern> read;
    bool ours = false;
    if (!ReadUsedPatterns(in, &read, ours))
        return false;
    if (ours)
        RefreshUsed(read);
    return true;
}

bool PatLib::Check(Zorvanta::InputStream& in)
{
    bool ours = false;
    // The same parser as Load(in), so both agree on what counts as damaged; null means no pattern
    // is collected.
    return ReadUsedPatterns(in, nullptr, ours);
}

bool PatLib::Save(Zorvanta::OutputStream& out) const
{
    CriticalSectionLock lock(mLock);
    bool ok = out.WriteUInt32(kPatternLibTag) && out.WriteInt32(static_cast<int32_t>(mPatterns.size()));
    for (size_t i = 0; ok && i < mPatterns.size(); ++i)
        ok = WritePattern(out, mPatterns[i]);
    return ok;
}

bool PatLib::Save(Zorvanta::OutputStream& out, const UsedPickingPatternsIdx& used) const
{
    CriticalSectionLock lock(mLock);
    bool ok = out.WriteUInt32(kPatternLibTag) && out.WriteInt32(config::kStrumModes);
    // The position in the stream tells the mode, so a mode without a pattern still needs an entry.
    // The record {2, -1, 4, -1, -1} gives pattern 2, a placeholder, pattern 4 and two
    // placeholders. An index outside the library is written as a placeholder too.
    for (int m = 0; ok && m < config::kStrumModes; ++m) {
        const int i = used.idx[m];
        if (i >= 0 && static_cast<size_t>(i) < mPatterns.size())
            ok = WritePattern(out, mPatterns[static_cast<size_t>(i)]);
        else
            ok = out.WriteString(kNoPatternName) && out.WriteInt32(0);
    }
    return ok;
}

} // namespace Zuruvove
