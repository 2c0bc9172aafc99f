/*
 * Walks a looped pattern with a cursor, mPosition inside the repetition at mLoopBase, that carries
 * over from window to window. When a window does not start at mNextFrom, process() calls reset(),
 * which only marks the cursor stale; seek() then finds the place by arithmetic. Notes pass through
 * applyParamsToNote() as copies, so the track stays unchanged. tie_track_loop() stands apart and
 * returns a lengthened copy of a pattern.
 */
#include "looper/Looper.h"

#include "looper/ProcessContext.h"
#include "looper/TrackUtil.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr int64_t kRandomCentre = int64_t(1) << 30;

// Tempo type 0 stretches, 2 compresses.
long ApplyTempoType(long t, int tempoType)
{
    // Types outside the range fold onto the nearest end, since TempoType() stores what it gets: -3
    // doubles like 0, 7 halves like 2.
    if (tempoType <= Looper::kHalfTempo)
        return t * 2;
    if (tempoType >= Looper::kDoubleTempo)
        return t / 2;
    return t;
}

std::atomic<uint64_t> gRandomSeed{0x9E3779B97F4A7C15ull};

} // namespace

LooperParameters& LooperParameters::operator=(const LooperParameters& other)
{
    setVelocityOffset(other.velocityOffset());
    setRandomMin(other.randomMin());
    setRandomMax(other.randomMax());
    setRandomStrength(other.randomStrength());
    setFlags(other.flags());
    return *this;
}

void LooperParameters::setFlag(Flag f, bool on)
{
    uint32_t v = flags();
    setFlags(on ? (v | f) : (v & ~uint32_t(f)));
}

// Setting the lowest bit keeps the random state from being zero, a value nextRandom() could never
// leave.
Looper::Looper(CMidiTrack& track, CriticalSection& lock, ProcessContext& context, LooperParameters* parameters)
    : mTrack(track)
    , mLock(lock)
    , mContext(context)
    , mParameters(parameters)
    // Each engine draws its own sequence; the system rand() takes a lock.
    , mRandomState(gRandomSeed.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) | 1)
{
}

void Looper::reset()
{
    mLoopBase = 0;
    mPosition = 0;
    mNeedSeek = true;
}

void Looper::nextLoop()
{
    mLoopBase += loopLength();
    mPosition = 0;
}

// Converts the resolution first, then the tempo: 120 ticks at 480 per quarter become 240 at 960,
// and 480 at half tempo.
long Looper::ticksFor(long t) const
{
    const long p = mTrack.mTPQ;
    const long q = mContext.TPQ();
    if (t != 0 && p != q && p > 0)
        t = t * q / p;
    return ApplyTempoType(t, mTempoType);
}

long Looper::loopLength() const
{
    long l = mTrack.numberOfBars() * mTrack.barLength();
    const long p = mTrack.mTPQ;
    const long q = mContext.TPQ();
    if (l != 0 && p != q && p > 0)
        l = l * q / p;
    l = ApplyTempoType(l, mTempoType);
    // seek() divides by this length and process() steps by it, so a pattern without bars must not
    // yield zero.
    return l > 0 ? l : looper::config::kMinLoopLength;
}

void Looper::TempoType(int type)
{
    CriticalSectionLock hold(mLock);
    mTempoType = type;
    // The stored cursor was worked out on the old tick scale.
    reset();
}

bool Looper::processPitchWheel(long, int value)
{
    // -8192..8191 becomes -64..63, truncated toward zero.
    mWheelOffset = value / 128;
    return true;
}

bool Looper::isOutputEvent(const MfxEvent& e) const
{
    // Controllers 32, 39 and 42 are the fine halves of 0, 7 and 10, so each pair is held back
    // together.
    switch (e.mKind) {
    case MfxEvent::Patch:
    case MfxEvent::Wheel:
        return false;
    case MfxEvent::Control:
        switch (e.mKey) {
        case 0:
        case 7:
        case 10:
        case 32:
        case 39:
        case 42:
            return false;
        default:
            return true;
        }
    default:
        return true;
    }
}

uint32_t Looper::nextRandom()
{
    // xorshift64*, top 31 bits: uniform over 0..2147483647 like glibc's rand().
    uint64_t x = mRandomState;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    mRandomState = x;
    return static_cast<uint32_t>((x * 0x2545F4914F6CDD1Dull) >> 33);
}

void Looper::applyParamsToNote(MfxEvent& note)
{
    if (!mParameters)
        return;
    const LooperParameters& p = *mParameters;
    // Held to their ranges here: a loaded state may carry any values.
    const int64_t randomMin = std::clamp(p.randomMin(), -127, 0);
    const int64_t randomMax = std::clamp(p.randomMax(), 0, 127);
    const int64_t strength = std::clamp(p.randomStrength(), 0, 100);
    const int w = note.mVelocity;
    int64_t v = int64_t(w) + std::clamp(p.velocityOffset(), -127, 127) + mFragmentOffset;
    if (p.hasFlag(LooperParameters::kVelocityController))
        v += mControllerOffset;
    if (p.hasFlag(LooperParameters::kPitchWheel))
        v += mWheelOffset;
    // The distance from the centre scales the bound: at strength 100 and randomMax 10, r =
    // 1610612736 adds 5, while r = 0 adds randomMin in full.
    if (p.hasFlag(LooperParameters::kRandomVelocity) && strength >= 1) {
        const int64_t r = nextRandom();
        int64_t s = 0;
        if (r > kRandomCentre)
            s = (r - kRandomCentre) * randomMax;
        else if (r < kRandomCentre)
            s = (kRandomCentre - r) * randomMin;
        if (strength <= 99) {
            const int64_t d = strength * kRandomCentre / 100;
            if (r % d != 0)
                s = s * strength / 100;
        }
        v += s / kRandomCentre;
    }
    // A changed velocity stays within 1 to 127, because a note-on of velocity 0 means note-off in
    // MIDI; an unchanged one is not touched, even at 0.
    if (v != w)
        note.mVelocity = static_cast<uint8_t>(v <= 0 ? 1 : (v >= 128 ? 127 : v));
}

void Looper::seek(long from, long offset)
{
    mNeedSeek = false;
    const auto& events = mTrack.mEvents;
    const long length = loopLength();
    // The first repetition that can still hold an event at or after from.
    const long lastTick = ticksFor(events.back().mTime);
    // The division rounds up: with length 3840, last tick 3000, offset 0 and from 8000, behind is
    // 5000 and rep 2, whose last event falls at 10680; that of repetition 1 falls at 6840, too
    // early.
    const long behind = from - offset - lastTick;
    const long rep = behind > 0 ? (behind + length - 1) / length : 0;
    mLoopBase = rep * length;
    const long base = mLoopBase + offset;
    auto it = std::partition_point(events.begin(), events.end(),
        [&](const MfxEvent& e) { return ticksFor(e.mTime) + base < from; });
    mPosition = static_cast<size_t>(it - events.begin());
    if (mPosition >= events.size())
        nextLoop();
}

bool Looper::process(long from, long to, ProcessContext& out, long offset)
{
    looper::TryLock hold(mLock); // left however the walk ends
    if (!hold.held()) {
        // The owner is replacing the track: skip the window and find the place again
        // at the next one.
        mNextFrom.store(-1, std::memory_order_relaxed);
        return false;
    }
    if (offset != mOffset) {
        mOffset = offset;
        reset();
    }
    const long expected = mNextFrom.load(std::memory_order_relaxed);
    if (expected < 0 || expected != from)
        reset();
    // Recorded before the empty-track return, so an engine with nothing to play still follows
    // consecutive windows.
    mNextFrom.store(to + 1, std::memory_order_relaxed);

    const auto& events = mTrack.mEvents;
    // seek() and the loop below read events without checking for an empty list.
    if (mTrack.mLastTick <= 0 || events.empty())
        return true;
    if (mNeedSeek)
        seek(from, offset);

    for (;;) {
        const MfxEvent& e = events[mPosition];
        const long t = ticksFor(e.mTime) + mLoopBase + offset;
        // mPosition stays on this event, so a following window begins with it.
        if (t > to || t >= mPlayLimit)
            break; // nothing later in this window can play
        if (t >= from && isOutputEvent(e)) {
            MfxEvent copy = e;
            copy.mTime = static_cast<int32_t>(std::clamp<long>(t, INT32_MIN, INT32_MAX));
            if (copy.mKind == MfxEvent::Note) {
                long duration = ticksFor(e.mDuration);
                if (mPlayLimit != looper::config::kNoLimit && t + duration > mPlayLimit)
                    duration = mPlayLimit - t;
                copy.mDuration = static_cast<uint32_t>(std::clamp<long>(duration, 0, UINT32_MAX - 1));
                applyParamsToNote(copy);
            }
            out.outputEvent(copy, t);
        }
        if (++mPosition >= events.size())
            nextLoop();
    }
    return true;
}

// The result indexes the arrays of kSlots entries in tie_track_loop(), so a further slot means
// raising kSlots as well.
int TieSlotOfKey(int key)
{
    switch (key) {
    case 13:
        return 1;
    case 12:
        return 2;
    case 11:
        return 3;
    case 10:
        return 4;
    default:
        return ((key >= 0 && key <= 7) || (key >= 14 && key <= 22)) ? 0 : -1;
    }
}

CMidiTrack tie_track_loop(const CMidiTrack& pattern, long* end)
{
    constexpr int kSlots = 5;
    CMidiTrack tied(pattern);
    const long length = pattern.numberOfBars() * pattern.barLength();
    long endValue = pattern.mLastTick;
    auto slotOf = [](const MfxEvent& e) {
        if (e.mKind != MfxEvent::Note || e.mVelocity == 0 || e.mDuration == MfxEvent::kOpenDuration)
            return -1;
        return TieSlotOfKey(e.mKey);
    };

    long first[kSlots];
    bool seen[kSlots] = {};
    // Relies on time order: the first note met is taken as the slot's earliest.
    for (const MfxEvent& e : tied.mEvents) {
        const int s = slotOf(e);
        if (s >= 0 && !seen[s]) {
            seen[s] = true;
            first[s] = e.mTime;
        }
    }
    bool examined[kSlots] = {};
    for (auto it = tied.mEvents.rbegin(); it != tied.mEvents.rend(); ++it) {
        const int s = slotOf(*it);
        if (s < 0 || examined[s])
            continue;
        // Set before the reach test, so when the slot's last note stops short, no earlier one is
        // lengthened instead.
        examined[s] = true;
        // With length 3840, a note at 3360 lasting 480 passes (479 <= 480); if the slot first
        // sounds at 120, it grows to 600 and ends at 3960, exactly where that first note comes
        // round again. The - 1 also admits a note ending one tick early.
        if (length - it->mTime - 1 <= long(it->mDuration)) {
            const long grown = std::min<long>(long(it->mDuration) + first[s], UINT32_MAX - 1);
            it->mDuration = static_cast<uint32_t>(grown);
            endValue = std::max(endValue, long(it->mTime) + grown);
        }
    }
    if (end)
        *end = endValue;
    return tied;
}

} // namespace Zorvanta
