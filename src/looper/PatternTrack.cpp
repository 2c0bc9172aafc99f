// The song track's fragments: how they are made, edited, queried, saved and loaded. Its
// playback and renderers are in PatternTrackPlay.cpp.

#include "looper/PatternTrack.h"

#include "base/StreamBuffer.h"
#include "looper/Config.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Zorvanta;

namespace looper {

namespace cfg = config;

namespace {

// Atomic because InsertPattern and LoadFrom make fragments before they take the track lock, so two
// threads may draw ids at once.
std::atomic<uint64_t> gContentIds{1};

// x to the nearest multiple of grid (halves up), as the editor's grid snaps.
long RoundToGrid(long x, long grid)
{
    // Needs grid above 0, which the callers check. With grid 120, x = 130 gives 130 + (60 - 70) =
    // 120, and the halfway x = 180 gives 180 + 60 = 240.
    return x + (grid / 2 - (x + grid / 2) % grid);
}

// A tick stored as quarter notes, back to the nearest tick; false when it is no number
// or beyond the ticks a double holds exactly (far beyond any song, and safe to add).
bool QuartersToTicks(double quarters, long tpq, long& ticks)
{
    constexpr double kLargest = 9007199254740992.0; // 2^53
    const double t = quarters * double(tpq);
    if (!std::isfinite(t) || std::fabs(t) > kLargest)
        return false;
    ticks = std::llround(t);
    return true;
}

// The ticks from a to b (a < b), exact however far apart they lie.
unsigned long Distance(long a, long b)
{
    // Unsigned subtraction wraps, so a negative a or a span wider than long cannot overflow: a =
    // -10 and b = 20 give 30.
    return static_cast<unsigned long>(b) - static_cast<unsigned long>(a);
}

// True when [from, until) holds more passes of pass ticks (pass > 0) than a fragment may.
bool TooManyPasses(long from, long until, long pass)
{
    // Counts a started pass as a whole one. If the limit were 4 and pass 480, 1920 ticks would
    // give 1919 / 480 = 3 and be accepted, while 1921 would give 4 and be refused.
    return from < until && (Distance(from, until) - 1) / static_cast<unsigned long>(pass) >= cfg::kMaxFragmentPasses;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Fragment

PatternTrack::Fragment::Fragment(long f, long u) : from(f), until(u)
{
    ZV_ASSERT(f < u);
}

PatternTrack::Fragment::Fragment(const Pattern& p, long position, const ProcessContext* context, int type)
    : from(position)
    , until(position)
    , tempoType(type)
{
    p.LoadTo(&track);
    long length = PatternLength(context);
    if (type == Looper::kHalfTempo) {
        length *= 2;
        // Halving the ticks per quarter stretches the events without touching their times: going
        // from 480 to 240, an event at tick 480 moves from quarter 1.0 to quarter 2.0. At least 1
        // is kept because PatternLength divides by this value.
        track.mTPQ = std::max<int64_t>(track.mTPQ / 2, 1);
    } else if (type == Looper::kDoubleTempo) {
        if (track.numberOfBars() < 2) {
            // Held twice, so one pass at double speed still fills a bar.
            const auto bar = static_cast<int32_t>(track.barLength());
            // A copy is walked because insert changes mEvents, which would upset a loop running
            // over the same container.
            const auto events = track.mEvents;
            for (MfxEvent e : events) {
                e.mTime += bar;
                track.insert(e);
            }
        }
        track.mTPQ *= 2;
        length /= 2;
    }
    until = position + length;
    makeTied();
}

void PatternTrack::Fragment::makeTied()
{
    // Must follow a change to track, since tiedTrack is built from it. The new id marks new
    // content; the pieces that split and ChopPattern copy keep their id, as their events are the
    // same.
    tiedTrack = tie_track_loop(track);
    contentId = gContentIds.fetch_add(1);
}

long PatternTrack::Fragment::PatternLength(const ProcessContext* context) const
{
    long length = track.barLength() * track.numberOfBars();
    if (length == 0)
        return 0;
    // Converts the pattern's own ticks to the context's, multiplying first to lose less to
    // rounding: a 4/4 bar at 96 ticks per quarter is 384 ticks and becomes 384 * 480 / 96 = 1920.
    // Without a context the length stays in the pattern's ticks.
    const long q = context ? context->TPQ() : track.mTPQ;
    if (track.mTPQ != q && track.mTPQ > 0)
        length = length * q / track.mTPQ;
    return length;
}

long PatternTrack::Fragment::RenderUntil(const ProcessContext* context) const
{
    const long pass = PatternLength(context);
    if (pass <= 0 || !TooManyPasses(from, until, pass))
        return until;
    return from + pass * static_cast<long>(cfg::kMaxFragmentPasses);
}

// ---------------------------------------------------------------------------------------
// Construction and facets

PatternTrack::PatternTrack(LooperParameters* parameters)
    : mParameters(parameters)
    , mPlayer(parameters)
{
}

PatternTrack::~PatternTrack()
{
    // Terminate normally came first; either way the engine goes with the player.
    mPlayer.setContext(nullptr);
}

void* PatternTrack::get_interface(const char* name)
{
    if (name && (std::strcmp(name, "APatternTrack") == 0 || std::strcmp(name, "MutablePatternTrack") == 0))
        return static_cast<MutablePatternTrack*>(this);
    return BasicPatternPlayer::get_interface(name);
}

void PatternTrack::Enable()
{
    MidiEffect::Enable();
    broadcast(&Listener::update);
}

void PatternTrack::Disable()
{
    MidiEffect::Disable();
    broadcast(&Listener::update);
}

void PatternTrack::commit()
{
    // Passes the player the event count of the fullest single fragment, not the sum of them. It
    // walks mFragments without locking, so the caller must hold mTrackLock.
    size_t most = 0;
    for (const Fragment& f : mFragments)
        most = std::max(most, f.tiedTrack.mEvents.size());
    mPlayer.reserve(most);
}

void PatternTrack::notifyTrackChanged()
{
    // The editing methods call this after closing their own lock scope, so listeners do not run
    // inside it; the dirty flag is set first, so a listener already sees it.
    mDirty.store(true);
    mChanged();
    broadcast(&Listener::loaded);
}

// ---------------------------------------------------------------------------------------
// Queries

size_t PatternTrack::FragmentCount() const
{
    CriticalSectionLock hold(mTrackLock);
    return mFragments.size();
}

size_t PatternTrack::FragmentAt(long tick, bool* outside) const
{
    CriticalSectionLock hold(mTrackLock);
    size_t i = 0;
    // Relies on the fragments lying in time order. With [0,480) and [960,1440), tick 480 gives
    // index 1 with outside true, because an end belongs to the gap after it.
    while (i < mFragments.size() && mFragments[i].until <= tick)
        ++i;
    if (outside)
        *outside = i == mFragments.size() || mFragments[i].from > tick;
    return i;
}

long PatternTrack::underTick(long tick) const
{
    bool outside = true;
    // FragmentAt takes mTrackLock again while the editing methods already hold it, so the lock
    // must let its owner enter more than once.
    const size_t i = FragmentAt(tick, &outside);
    return outside ? -1 : static_cast<long>(i);
}

size_t PatternTrack::findPosition(long tick) const
{
    // Picks the fragment that starts before tick and reaches past it, else the first that starts
    // at or after tick: with [0,480) and [960,1440), tick 240 gives 0, tick 480 gives 1 and tick
    // 2000 gives 2, the end. It takes no lock itself, so the caller must hold it.
    size_t before = mFragments.size();
    for (size_t i = 0; i < mFragments.size() && mFragments[i].from < tick; ++i)
        before = i;
    if (before < mFragments.size() && mFragments[before].until > tick)
        return before;
    size_t i = 0;
    while (i < mFragments.size() && mFragments[i].from < tick)
        ++i;
    return i;
}

long PatternTrack::FragmentBegin(size_t index) const
{
    CriticalSectionLock hold(mTrackLock);
    return index < mFragments.size() ? mFragments[index].from : std::numeric_limits<long>::max();
}

long PatternTrack::FragmentEnd(size_t index) const
{
    CriticalSectionLock hold(mTrackLock);
    return index < mFragments.size() ? mFragments[index].until : std::numeric_limits<long>::max();
}

APatternTrack::FragmentInfo PatternTrack::GetFragmentInfo(size_t index) const
{
    CriticalSectionLock hold(mTrackLock);
    FragmentInfo info;
    if (index < mFragments.size()) {
        const Fragment& f = mFragments[index];
        info.begin = f.from;
        info.length = f.Length();
        info.style = f.style;
        info.pattern = f.pattern;
        info.tempoType = f.tempoType;
        info.velop = f.velop;
    }
    return info;
}

CMidiTrack PatternTrack::GetFragment(size_t index) const
{
    CriticalSectionLock hold(mTrackLock);
    return index < mFragments.size() ? mFragments[index].track : CMidiTrack();
}

bool PatternTrack::GetFragmentStyleName(size_t index, String& style, String& name) const
{
    CriticalSectionLock hold(mTrackLock);
    if (index >= mFragments.size())
        return false;
    style = mFragments[index].style;
    name = mFragments[index].pattern;
    return true;
}

bool PatternTrack::FragmentsAt(long from, long to, std::set<int>& indexes) const
{
    CriticalSectionLock hold(mTrackLock);
    for (size_t i = 0; i < mFragments.size() && mFragments[i].from < to; ++i) {
        if (mFragments[i].until > from)
            indexes.insert(static_cast<int>(i));
    }
    return !indexes.empty();
}

// ---------------------------------------------------------------------------------------
// Insertion

int PatternTrack::PatternLength(const Pattern& pattern, const char*, const char*, int tempoType)
{
    // Builds and throws away a whole fragment, so each call loads the pattern; position 0 is
    // arbitrary, as only the length is read.
    const Fragment probe(pattern, 0, mContext, tempoType);
    return static_cast<int>(std::clamp<long>(probe.Length(), 0, std::numeric_limits<int>::max()));
}

void PatternTrack::split(size_t index, long at)
{
    Fragment& f = mFragments[index];
    if (!(f.from < at && at < f.until))
        return;
    // The tail is copied before until is cut, so it keeps the old end, and it is inserted last
    // because insert may move the vector's storage and leave f dangling.
    Fragment tail = f;
    tail.from = at;
    f.until = at;
    mFragments.insert(mFragments.begin() + static_cast<long>(index) + 1, std::move(tail));
}

bool PatternTrack::BeginInsertion(int start, int end)
{
    // On true the lock stays held until the matching EndInsertion, even when nothing was split; on
    // false this call holds nothing.
    if (!mTrackLock.TryEnter())
        return false;
    ++mInsertionDepth;
    const size_t i = findPosition(start);
    if (i >= mFragments.size() || mFragments[i].from >= start || end >= mFragments[i].until)
        return true;
    const Fragment& f = mFragments[i];
    const long firstPass = f.from + f.PatternLength(mContext);
    // Only a fragment that starts before start and reaches past end is cut, so that its rest
    // survives the insertion. For [0,3840) with pass 960 and an insertion from 1920 to 2880, the
    // cut is at 1920; InsertPattern then moves the tail's start to 2880.
    split(i, firstPass >= start ? firstPass : start);
    return true;
}

int PatternTrack::InsertPattern(int position, const Pattern& pattern, const FragmentInfo& info, bool keepFollowing)
{
    if (info.length <= 0)
        return -1;
    // The pattern is loaded before this method takes the lock. The length found by the constructor
    // is then replaced by the caller's info.length.
    Fragment n(pattern, position, mContext, info.tempoType);
    n.style = info.style;
    n.pattern = info.pattern;
    n.setLength(info.length);
    n.velop = std::clamp(info.velop, cfg::kMinFragmentVelop, cfg::kMaxFragmentVelop);

    CriticalSectionLock hold(mTrackLock);
    size_t i = findPosition(position);
    if (i < mFragments.size() && mFragments[i].from < position) {
        mFragments[i].until = position;
        ++i;
    }
    while (i < mFragments.size()) {
        const Fragment& f = mFragments[i];
        // Fragments the new one covers completely are erased; with keepFollowing, one that starts
        // after the new start stays, and the new one is cut at its start instead: a new [0,1920)
        // before [960,1440) ends at 960.
        if (f.until > n.until || (keepFollowing && f.from > n.from))
            break;
        mFragments.erase(mFragments.begin() + static_cast<long>(i));
    }
    if (i < mFragments.size()) {
        Fragment& next = mFragments[i];
        const long b = next.from;
        if (n.from < b && b < n.until) {
            n.until = b;
        } else {
            // The following fragment starts after the new one by whole passes, so it
            // keeps its loop phase; one of an empty pattern simply starts after it.
            const long pass = next.PatternLength(mContext);
            if (pass > 0) {
                // A new [0,1000) over an old [0,1920) with pass 480 moves the old start through
                // 480 and 960 to 1440, leaving a gap. Had the old one ended at 1440, nothing of it
                // would remain and it would be erased below.
                while (next.from < n.until)
                    next.from += pass;
            } else {
                next.from = std::max(next.from, n.until);
            }
            if (next.until <= next.from)
                mFragments.erase(mFragments.begin() + static_cast<long>(i));
        }
    }
    mFragments.insert(mFragments.begin() + static_cast<long>(i), std::move(n));
    if (mInsertionDepth == 0) {
        // Not inside an insertion: this is a whole change of its own.
        commit();
    }
    return static_cast<int>(i);
}

void PatternTrack::EndInsertion()
{
    // Only the thread that holds the insertion can have the lock with an insertion open.
    if (!mTrackLock.TryEnter())
        return;
    if (mInsertionDepth == 0) {
        mTrackLock.Leave();
        return;
    }
    --mInsertionDepth;
    commit();
    // One Leave undoes the TryEnter above, the other the one from BeginInsertion; listeners are
    // told only after both.
    mTrackLock.Leave();
    mTrackLock.Leave();
    notifyTrackChanged();
}

// ---------------------------------------------------------------------------------------
// Split, chop, length, position, removal, velocity

bool PatternTrack::CanSplitPattern(int tick)
{
    CriticalSectionLock hold(mTrackLock);
    const long i = underTick(tick);
    return i >= 0 && mFragments[size_t(i)].PatternLength(mContext) < mFragments[size_t(i)].Length();
}

int PatternTrack::SplitPattern(int tick)
{
    int result = -1;
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return -1;
        const Fragment& f = mFragments[size_t(i)];
        const long pass = f.PatternLength(mContext);
        if (pass <= 0)
            return -1;
        // Rounds to the pass boundary nearest tick, then keeps it off both ends. For [0,1920) with
        // pass 480, tick 700 cuts at 480, tick 100 would round to 0 and cuts at 480, and tick 1800
        // would round to 1920 and cuts at 1440.
        long k = pass * ((tick - f.from + pass / 2) / pass);
        if (k == 0)
            k = pass;
        else if (k >= f.Length())
            k -= pass;
        const long at = f.from + k;
        if (!(f.from < at && at < f.until))
            return -1;
        split(size_t(i), at);
        commit();
        result = static_cast<int>(i) + 1;
    }
    notifyTrackChanged();
    return result;
}

bool PatternTrack::CanChopPattern(int tick)
{
    CriticalSectionLock hold(mTrackLock);
    const long i = underTick(tick);
    if (i < 0)
        return false;
    const Fragment& f = mFragments[size_t(i)];
    const long pass = f.PatternLength(mContext);
    // An empty pattern cannot be chopped (ChopPattern refuses it), however long its fragment.
    return pass > 0 && f.Length() > 2 * pass && !TooManyPasses(f.from, f.until, pass);
}

bool PatternTrack::ChopPattern(int tick, int& first, int& last)
{
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return false;
        Fragment& f = mFragments[size_t(i)];
        const long pass = f.PatternLength(mContext);
        const long end = f.until;
        // A refusal leaves first and last untouched. The pass limit bounds how many fragments a
        // single call can create.
        if (pass <= 0 || end <= f.from || Distance(f.from, end) <= static_cast<unsigned long>(pass)
            || TooManyPasses(f.from, end, pass))
            return false;
        long s = f.from + pass;
        const Fragment whole = f;
        f.until = s;
        last = static_cast<int>(i);
        first = last + 1;
        for (bool more = true; more;) {
            // The last piece takes what is left: [0,1100) with pass 480 becomes [0,480), [480,960)
            // and [960,1100). first and last then name the new pieces only, not the shortened
            // head.
            more = Distance(s, end) > static_cast<unsigned long>(pass);
            const long until = more ? s + pass : end;
            Fragment piece = whole;
            piece.from = s;
            piece.until = until;
            mFragments.insert(mFragments.begin() + last + 1, std::move(piece));
            ++last;
            s = until;
        }
        commit();
    }
    notifyTrackChanged();
    return true;
}

int PatternTrack::AddFragmentLength(int tick, int delta, int grid)
{
    long change = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return 0;
        Fragment& f = mFragments[size_t(i)];
        long length;
        if (grid > 0) {
            // Snaps the end, not the length: a fragment [100,500) with delta 30 and grid 120 has
            // its end at 530 snapped to 480, so the length becomes 380 and -20 is returned.
            length = std::max<long>(RoundToGrid(f.from + f.Length() + delta, grid) - f.from, grid);
        } else {
            length = std::max<long>(f.Length() + delta, cfg::kMinFragmentLength);
        }
        if (size_t(i) + 1 < mFragments.size() && f.from + length > mFragments[size_t(i) + 1].from)
            length = mFragments[size_t(i) + 1].from - f.from;
        if (length <= 0)
            return 0;
        change = length - f.Length();
        f.setLength(length);
        commit();
    }
    notifyTrackChanged();
    return static_cast<int>(change);
}

// Under the track lock, with valid indexes: moves the fragments of indexes (first to
// last) as a whole by delta, at least to 0, onto the grid, and between the neighbours of
// the group.
long PatternTrack::moveGroup(const std::set<int>& indexes, int delta, int grid)
{
    const int first = *indexes.begin();
    const int last = *indexes.rbegin();
    const long span = mFragments[size_t(last)].until - mFragments[size_t(first)].from;
    long x = std::max<long>(mFragments[size_t(first)].from + delta, 0);
    if (grid > 0)
        x = RoundToGrid(x, grid);
    // The group already fits between its neighbours, so this limit cannot push it into the
    // previous one. A group [480,960) with the next at 1200, delta 400 and no grid would start at
    // 880, is held at 720 and returns a shift of 240.
    if (size_t(last) + 1 < mFragments.size() && x + span > mFragments[size_t(last) + 1].from)
        x = mFragments[size_t(last) + 1].from - span;
    if (first > 0 && x < mFragments[size_t(first) - 1].until)
        x = mFragments[size_t(first) - 1].until;
    const long shift = x - mFragments[size_t(first)].from;
    for (int i : indexes) {
        mFragments[size_t(i)].from += shift;
        mFragments[size_t(i)].until += shift;
    }
    commit();
    return shift;
}

int PatternTrack::MoveFragment(int tick, int delta, int grid)
{
    long shift = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return 0;
        shift = moveGroup({static_cast<int>(i)}, delta, grid);
    }
    notifyTrackChanged();
    return static_cast<int>(shift);
}

int PatternTrack::MoveFragments(const std::set<int>& indexes, int delta, int grid)
{
    if (indexes.empty())
        return 0;
    long shift = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        // The set is sorted, so checking its smallest and largest index covers the rest.
        if (*indexes.begin() < 0 || size_t(*indexes.rbegin()) >= mFragments.size())
            return 0;
        shift = moveGroup(indexes, delta, grid);
    }
    notifyTrackChanged();
    return static_cast<int>(shift);
}

bool PatternTrack::DeletePattern(int tick)
{
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return false;
        mFragments.erase(mFragments.begin() + i);
        commit();
    }
    notifyTrackChanged();
    return true;
}

bool PatternTrack::DeleteFragments(const std::set<int>& indexes)
{
    if (indexes.empty())
        return false;
    {
        CriticalSectionLock hold(mTrackLock);
        // Goes from the highest index down, because each erase shifts the indexes after it;
        // indexes out of range are skipped.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            if (*it >= 0 && size_t(*it) < mFragments.size())
                mFragments.erase(mFragments.begin() + *it);
        }
        commit();
    }
    notifyTrackChanged();
    return true;
}

bool PatternTrack::SetFragmentVelopAt(int tick, int velop)
{
    {
        CriticalSectionLock hold(mTrackLock);
        const long i = underTick(tick);
        if (i < 0)
            return false;
        // No commit is needed, as the velocity offset does not change an event count.
        mFragments[size_t(i)].velop = std::clamp(velop, cfg::kMinFragmentVelop, cfg::kMaxFragmentVelop);
    }
    notifyTrackChanged();
    return true;
}

void PatternTrack::SetFragmentVelop(int index, int velop)
{
    {
        CriticalSectionLock hold(mTrackLock);
        ZV_SAFE_ASSERT_RETURN(index >= 0 && size_t(index) < mFragments.size(), );
        mFragments[size_t(index)].velop = std::clamp(velop, cfg::kMinFragmentVelop, cfg::kMaxFragmentVelop);
    }
    notifyTrackChanged();
}

// ---------------------------------------------------------------------------------------
// State: UInt32 version (3), UInt32 count, then per fragment UInt32 n and n bytes of:
// Float64 start and Float64 length in quarter notes, style and pattern texts, the events
// as a Standard MIDI File (already adjusted for the tempo type), Int8 tempo type (from
// version 2), Int8 velocity offset (from version 3).

bool PatternTrack::SaveTo(OutputStream& out)
{
    CriticalSectionLock hold(mTrackLock);
    // Positions are stored in quarter notes so they survive a change of resolution: tick 960 at
    // 480 per quarter is saved as 2.0 and loads at 960 per quarter as 1920.
    const double tpq = mContext->TPQ();
    bool ok = out.WriteUInt32(kStateVersion) && out.WriteUInt32(static_cast<uint32_t>(mFragments.size()));
    for (Fragment& f : mFragments) {
        StreamBuffer buffer;
        MemoryStream record(buffer);
        record.WriteFloat64(double(f.from) / tpq);
        record.WriteFloat64(double(f.Length()) / tpq);
        record.Write(f.style);
        record.Write(f.pattern);
        ok = ok && f.track.Save(record) == 0;
        record.WriteInt8(static_cast<int8_t>(f.tempoType));
        record.WriteInt8(static_cast<int8_t>(f.velop));
        // Each record is built in memory first, because its size goes before its bytes. After a
        // failure ok stops further writes to out.
        ok = ok && out.WriteUInt32(static_cast<uint32_t>(buffer.GetSize()))
            && out.Write(buffer.GetBuffer(), buffer.GetSize()) == buffer.GetSize();
    }
    return ok;
}

bool PatternTrack::LoadFrom(InputStream& in)
{
    // Everything is read into a separate list and swapped in at the end, so refused data leaves
    // the current fragments as they were.
    Fragments loaded;
    try {
        uint32_t version = 0, count = 0;
        // Versions above 3 are accepted: the record sizes let bytes after the known fields be
        // passed over.
        if (!in.Read(version) || version == 0 || int32_t(version) < 0)
            return false;
        if (!in.Read(count) || !in.CheckLength(size_t(count) * 4))
            return false;
        const long tpq = mContext->TPQ();
        std::vector<unsigned char> bytes;
        for (uint32_t r = 0; r < count; ++r) {
            uint32_t n = 0;
            if (!in.Read(n))
                return false;
            if (n == 0)
                continue;
            // Checked before the resize, so a false size cannot ask for a huge buffer.
            if (!in.CheckLength(n))
                return false;
            bytes.resize(n);
            if (in.Read(bytes.data(), n) != n)
                return false;
            StreamBuffer buffer(bytes.data(), n);
            MemoryStream record(buffer);
            Fragment f;
            long start = 0, length = 0;
            const double startQuarters = record.ReadFloat64();
            const double lengthQuarters = record.ReadFloat64();
            const bool placed
                = QuartersToTicks(startQuarters, tpq, start) && QuartersToTicks(lengthQuarters, tpq, length);
            f.from = start;
            f.setLength(length);
            if (!record.Read(f.style) || !record.Read(f.pattern))
                return false;
            f.track.Load(record, nullptr, nullptr);
            // The saved events are already adjusted for the tempo type, so it is only recorded
            // here and not applied again; an unknown value counts as normal. Records of version 1
            // keep the default of Fragment.
            if (version >= 2) {
                const int type = record.ReadInt8();
                f.tempoType = type >= Looper::kHalfTempo && type <= Looper::kDoubleTempo ? type : Looper::kNormalTempo;
            }
            if (version >= 3)
                f.velop = std::clamp<int>(record.ReadInt8(), cfg::kMinFragmentVelop, cfg::kMaxFragmentVelop);
            // A fragment that spans nothing, or lies beyond the ticks a song's events hold,
            // cannot be played or edited: it is dropped.
            if (!placed || length <= 0 || start < std::numeric_limits<int32_t>::min()
                || f.until > std::numeric_limits<int32_t>::max())
                continue;
            f.makeTied();
            loaded.push_back(std::move(f));
        }
    } catch (const StreamBufferException&) {
        return false;
    }
    {
        CriticalSectionLock hold(mTrackLock);
        mFragments.swap(loaded);
        commit();
    }
    // The old fragments are freed here, after the lock.
    notifyTrackChanged();
    return true;
}

} // namespace looper
