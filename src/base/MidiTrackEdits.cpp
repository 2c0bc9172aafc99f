// The statistics, measures and edits of CMidiTrack that the editor uses on patterns. Every
// edit recounts the used-keys statistics when it is done; none divides by a value it was
// given without checking it first.
#include "base/MidiTrack.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace {

bool IsNote(const MfxEvent& e) { return e.mKind == MfxEvent::Note; }

// Widened to 64 bits before adding, so a late start plus a long duration can't overflow. An open
// note has no length yet and counts as ending where it starts.
int64_t EndOf(const MfxEvent& e)
{
    return e.mDuration == MfxEvent::kOpenDuration ? e.mTime : int64_t(e.mTime) + e.mDuration;
}

bool InGroup(const int* group, int key)
{
    // A null group is taken as an empty one, and the first negative entry ends the list.
    for (const int* k = group; k && *k >= 0; ++k)
        if (*k == key)
            return true;
    return false;
}

// The group of a null-ended list that holds key, or null.
const int* GroupOf(const int* const* groups, int key)
{
    for (const int* const* g = groups; g && *g; ++g)
        if (InGroup(*g, key))
            return *g;
    return nullptr;
}

void SortByTime(CMidiTrack::Events& events)
{
    // Stable, so events that compare equal keep the order they had.
    std::stable_sort(events.begin(), events.end(), before_t());
}

} // namespace

void CMidiTrack::clearKeysStat()
{
    // Low above high marks the empty range.
    mLowKey = 127;
    mHighKey = 0;
    mKeyCount = 0;
    std::fill(std::begin(mKeyUsed), std::end(mKeyUsed), false);
}

void CMidiTrack::copyKeyStat(const CMidiTrack& track)
{
    mLowKey = track.mLowKey;
    mHighKey = track.mHighKey;
    mKeyCount = track.mKeyCount;
    std::copy(std::begin(track.mKeyUsed), std::end(track.mKeyUsed), std::begin(mKeyUsed));
}

int CMidiTrack::GetNumOfKey(int key) const
{
    if (key < 0 || key > 127 || !mKeyUsed[key])
        return -1;
    // Counts the used keys below this one: with 36, 38 and 42 used, key 42 gives 2, and GetKey(2)
    // leads back to 42.
    return static_cast<int>(std::count(mKeyUsed, mKeyUsed + key, true));
}

int CMidiTrack::GetKey(int i) const
{
    if (i < 0)
        return -1;
    // The countdown runs only on used keys, because && skips i-- for the others.
    for (int key = 0; key < 128; ++key)
        if (mKeyUsed[key] && i-- == 0)
            return key;
    return -1;
}

long CMidiTrack::GetFirst() const
{
    // The first note found is the earliest only because mEvents is kept in time order; GetLast
    // relies on the same from the other end.
    for (const MfxEvent& e : mEvents)
        if (IsNote(e))
            return e.mTime;
    return -1;
}

long CMidiTrack::GetLast() const
{
    for (auto e = mEvents.rbegin(); e != mEvents.rend(); ++e)
        if (IsNote(*e))
            return e->mTime;
    return -1;
}

int CMidiTrack::GetLen() const
{
    return static_cast<int>(std::count_if(mEvents.begin(), mEvents.end(), IsNote));
}

int CMidiTrack::GetInstruments() const
{
    bool seen[128] = {};
    int n = 0;
    for (const MfxEvent& e : mEvents)
        if (IsNote(e) && !seen[e.mKey & 0x7F]) {
            seen[e.mKey & 0x7F] = true;
            ++n;
        }
    return n;
}

uint64_t CMidiTrack::GetMask(int steps, int length, int* count) const
{
    if (count)
        *count = 0;
    if (steps <= 0 || length <= 0 || mTPQ <= 0)
        return 0;
    // At 240 ticks per quarter and 16 steps a step is 60 ticks. The quarter step added below makes
    // a note up to 15 ticks early count for the next step: 45 gives step 1, 44 still step 0.
    const int64_t step = mTPQ * 4 / steps;
    if (step <= 0)
        return 0;
    uint64_t mask = 0;
    for (const MfxEvent& e : mEvents) {
        if (!IsNote(e))
            continue;
        const int64_t index = (e.mTime + step / 4) / step;
        if (index >= length)
            break;
        // The first step takes the highest bit: with length 16, step 1 sets bit 14. When length
        // exceeds 64, the leading steps have no bit and are skipped.
        const int64_t bit = length - 1 - index;
        if (bit >= 0 && bit < 64)
            mask |= uint64_t(1) << bit;
    }
    if (count)
        *count = __builtin_popcountll(mask & 0xFFFF);
    return mask;
}

uint32_t CMidiTrack::GetInstrumentMask(const int* map) const
{
    if (!map)
        return 0;
    uint32_t mask = 0;
    for (const MfxEvent& e : mEvents) {
        // Events other than notes get -1 and so fail the range check, which also keeps the shift
        // below the width of the mask.
        const int shift = IsNote(e) ? map[e.mKey & 0x7F] : -1;
        if (shift >= 0 && shift < 32)
            mask |= uint32_t(1) << shift;
    }
    return mask;
}

int* CMidiTrack::CountLGroups(const int* const* groups, int n, int* counts) const
{
    if (!counts || n < 0)
        return nullptr;
    // The caller provides n + 1 counters, the last one for ungrouped keys.
    std::fill(counts, counts + n + 1, 0);
    for (int key = 0; key < 128; ++key) {
        if (!mKeyUsed[key])
            continue;
        bool grouped = false;
        // No break on a match: a key listed in two groups is counted in both.
        for (int g = 0; g < n; ++g)
            if (groups && InGroup(groups[g], key)) {
                ++counts[g];
                grouped = true;
            }
        if (!grouped)
            ++counts[n];
    }
    return &counts[n];
}

int CMidiTrack::GetRhythmComplexity(int& histogram) const
{
    int counters[5] = {};
    const MfxEvent* previous = nullptr;
    for (const MfxEvent& e : mEvents) {
        if (!IsNote(e))
            continue;
        if (previous && mTPQ > 0) {
            // At 240 ticks per quarter a distance of 120 gives 8, raised by a third to 10, whose
            // highest set bit is 3, so c3 grows. A distance of 240 gives 16, then 21, and lands in
            // c4.
            int64_t sixteenths = (int64_t(e.mTime) - previous->mTime) * 16 / mTPQ;
            sixteenths += sixteenths / 3;
            int index = 0;
            // The guard is needed because __builtin_clzll is undefined for 0.
            if (sixteenths > 0)
                index = std::min(63 - __builtin_clzll(static_cast<unsigned long long>(sixteenths)), 4);
            ++counters[index];
        }
        previous = &e;
    }
    // Four bits each: a counter past 15 would spill into its neighbour.
    histogram = 0;
    for (int i = 0; i < 5; ++i)
        histogram |= std::min(counters[i], 15) << (4 * (4 - i));
    return 8 * counters[0] + 6 * counters[1] + 4 * counters[2] + 2 * counters[3] + counters[4];
}

void CMidiTrack::Slice(int from, int offset, int count)
{
    count = std::max(count, 0);
    const int64_t start = int64_t(from) * mTPQ;
    const int64_t stop = int64_t(from + count) * mTPQ;
    // With from 4, offset 1, count 4 and 240 ticks per quarter, events from 960 up to 1919 are
    // kept and move 720 earlier, to 240 up to 1199.
    const int64_t shift = int64_t(from - offset) * mTPQ;
    Events kept;
    for (MfxEvent e : mEvents) {
        if (e.mTime < start || (count != 0 && e.mTime >= stop))
            continue;
        // Must come before the shift, since stop is in the old time. An open note ends at its
        // start by EndOf, so it stays open.
        if (count != 0 && IsNote(e) && EndOf(e) > stop)
            e.mDuration = static_cast<uint32_t>(stop - e.mTime);
        e.mTime = static_cast<int32_t>(e.mTime - shift);
        kept.push_back(e);
    }
    mEvents.swap(kept);
    updateKeysStat();
    // Set after the recount so that this value stands: the cut keeps its full length even when its
    // last quarters are silent. In the example above it is 1200.
    if (count != 0) {
        mLastTick = int64_t(count + offset) * mTPQ;
    } else {
        mLastTick = -1;
        for (const MfxEvent& e : mEvents)
            if (IsNote(e))
                mLastTick = std::max(mLastTick, EndOf(e));
    }
}

void CMidiTrack::Quantize(int grid, long end)
{
    if (grid <= 0)
        return;
    Events kept;
    for (MfxEvent e : mEvents) {
        if (IsNote(e)) {
            // With grid 60, a note at 89 goes to 60 and one at 90 to 120.
            const int64_t t = (int64_t(e.mTime) + grid / 2) / grid * grid;
            if (t >= end)
                continue;
            e.mTime = static_cast<int32_t>(t);
            // A note reaching end is cut to finish one tick before it: with end 960, a note at 900
            // lasting 60 gets 59.
            if (EndOf(e) >= end)
                e.mDuration = static_cast<uint32_t>(std::max<int64_t>(end - 1 - t, 0));
        }
        kept.push_back(e);
    }
    // Rounding can carry a note past its neighbours or past events that were not moved, so time
    // order has to be restored.
    SortByTime(kept);
    mEvents.swap(kept);
    updateKeysStat();
}

void CMidiTrack::FixedLength(int length)
{
    if (length < 1)
        return;
    // Open notes get the length too, which closes them.
    for (MfxEvent& e : mEvents)
        if (IsNote(e))
            e.mDuration = static_cast<uint32_t>(length);
    updateKeysStat();
}

void CMidiTrack::EatEmptyBars(long bar)
{
    const long first = GetFirst();
    // A track without notes answers -1 for first and leaves here as well.
    if (bar <= 0 || first < bar)
        return;
    // Whole bars only: with bar 960 and a first note at 2000 the shift is 1920, and the note lands
    // at 80.
    const long shift = first / bar * bar;
    // Other events may lie before the first note; they are held at 0 rather than going negative.
    for (MfxEvent& e : mEvents)
        e.mTime = static_cast<int32_t>(std::max<long>(e.mTime - shift, 0));
    SortByTime(mEvents);
    updateKeysStat();
}

void CMidiTrack::ApplyMap(const int* map)
{
    if (!map)
        return;
    for (MfxEvent& e : mEvents) {
        if (!IsNote(e) || e.mKey > 127)
            continue;
        // Each note is looked up once by its old key, so a map may swap two keys.
        const int key = map[e.mKey];
        if (key >= 0 && key <= 127)
            e.mKey = static_cast<uint8_t>(key);
    }
    updateKeysStat();
}

void CMidiTrack::Filter(const bool* keep)
{
    if (!keep)
        return;
    std::erase_if(mEvents, [keep](const MfxEvent& e) { return IsNote(e) && !keep[e.mKey & 0x7F]; });
    updateKeysStat();
}

bool CMidiTrack::Delete(const MfxEvent* event)
{
    // The event is recognised by its address, so a copy of it is refused. Erasing invalidates
    // pointers to the events behind it.
    if (mEvents.empty() || event < mEvents.data() || event >= mEvents.data() + mEvents.size())
        return false;
    mEvents.erase(mEvents.begin() + (event - mEvents.data()));
    updateKeysStat();
    return true;
}

void CMidiTrack::TransposeNote(int from, int to) { TransposeNote(from, to, nullptr, 0, false); }

void CMidiTrack::TransposeNote(int from, int to, const int* const* groups, int window, bool unique)
{
    if (from < 0 || from > 127 || to < 0 || to > 127)
        return;
    const int* group = GroupOf(groups, to);
    auto collides = [&](int key) { return key == to || (group && InGroup(group, key)); };
    // Notes of key from are pending until they are settled, in time order; only settled
    // notes and notes of other keys can stand in a moving note's way.
    std::vector<bool> pending(mEvents.size(), false);
    // Marking matters most when from equals to, as in DeleteDoubles: a later repeat must not block
    // the first note.
    for (std::size_t i = 0; i < mEvents.size(); ++i)
        pending[i] = IsNote(mEvents[i]) && mEvents[i].mKey == from;
    std::vector<bool> drop(mEvents.size(), false);
    for (std::size_t i = 0; i < mEvents.size(); ++i) {
        if (!pending[i])
            continue;
        bool blocked = false;
        if (unique) {
            for (std::size_t j = 0; j < mEvents.size() && !blocked; ++j) {
                if (j == i || pending[j] || drop[j] || !IsNote(mEvents[j]) || !collides(mEvents[j].mKey))
                    continue;
                const int64_t distance = int64_t(mEvents[j].mTime) - mEvents[i].mTime;
                // Both limits are exclusive, so a window of 0 blocks nothing. For notes of one key
                // at 0, 20 and 40 with window 30, the second is dropped and the third stays, since
                // dropped notes no longer block.
                blocked = distance < window && distance > -window;
            }
        }
        pending[i] = false;
        if (blocked)
            drop[i] = true;
        else
            mEvents[i].mKey = static_cast<uint8_t>(to);
    }
    // Removal waits until here because pending and drop are indexed by position in mEvents.
    Events kept;
    for (std::size_t i = 0; i < mEvents.size(); ++i)
        if (!drop[i])
            kept.push_back(mEvents[i]);
    mEvents.swap(kept);
    updateKeysStat();
}

void CMidiTrack::DeleteDoubles(int window) { DeleteDoubles(window, nullptr, true); }

void CMidiTrack::DeleteDoubles(int window, const int* const* groups, bool unique)
{
    // Moving a key onto itself leaves just the removal of repeats. With groups, lower keys are
    // tried first and yield to higher ones: if 42 and 46 share a group and sound together, 42
    // goes.
    for (int key = 0; key < 128; ++key)
        if (mKeyUsed[key])
            TransposeNote(key, key, groups, window, unique);
}

bool CMidiTrack::FindNote(const MfxEvent& event, int key, int window) const
{
    const int group[2] = {key, -1};
    return FindNotes(event, group, window, -1);
}

bool CMidiTrack::FindNotes(const MfxEvent& event, const int* group, int window, int exclude) const
{
    // Unlike in TransposeNote, both limits are inclusive: a window of -10 covers from 10 ticks
    // before the event up to its own time.
    const int64_t low = window >= 0 ? event.mTime : int64_t(event.mTime) + window;
    const int64_t high = window >= 0 ? int64_t(event.mTime) + window : event.mTime;
    for (const MfxEvent& e : mEvents) {
        // The event is skipped by address, so passing a copy lets its original in the track be
        // found.
        if (&e == &event || !IsNote(e) || e.mKey == exclude || !InGroup(group, e.mKey))
            continue;
        if (e.mTime >= low && e.mTime <= high)
            return true;
    }
    return false;
}

void CMidiTrack::Copy(const CMidiTrack& track, const bool* keep)
{
    if (&track != this)
        *this = track;
    // Filter recounts by itself, so both branches leave the statistics current.
    if (keep)
        Filter(keep);
    else
        updateKeysStat();
}

String CMidiTrack::getStyledPatternName() const
{
    if (!Name() || !SecondName())
        return String();
    // Name "Intro" with second name "Bass" gives "Bass/Intro", the reverse of the order in a
    // file's name text.
    String joined = String(SecondName()) + "/" + Name();
    joined.Replace('\\', '/');
    return joined;
}

} // namespace Zorvanta
