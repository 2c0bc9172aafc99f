// The song track on the audio thread (its player, the slice loop, the transport start and
// the pitch-wheel input) and its offline renderers (one fragment, a range, the song).

#include "looper/PatternTrack.h"

#include "looper/Config.h"
#include "looper/TrackUtil.h"

#include <algorithm>

using namespace Zorvanta;

namespace looper {

namespace {

// A private engine over a private copy of each fragment in turn, collecting into an
// offline context at the song's resolution; the play parameters are a snapshot.
struct Renderer {
    Renderer(int tpq, const LooperParameters* shared)
        : offline(tpq)
        , params(shared ? std::make_unique<LooperParameters>(*shared) : nullptr)
        , engine(pattern, own, offline, params.get())
    {
    }
    // Plays from..to of a fragment's tied track, its first pass at offset.
    void play(const CMidiTrack& tied, long from, long to, long offset)
    {
        pattern = tied;
        engine.reset();
        engine.process(from, to, offline, offset);
    }
    CMidiTrack& collected() { return offline.track(); }

    // The engine is built from the four members above it, so it is declared last: it is
    // constructed after them and destroyed before them.
    OfflineProcessContext offline;
    std::unique_ptr<LooperParameters> params;
    CMidiTrack pattern;
    CriticalSection own;
    Looper engine;
};

// Cuts every note of the track so that it ends before end.
void ClipNotes(CMidiTrack& track, long end)
{
    // With end 3840, a note at 3800 lasting 100 is cut to 39. The floor of 0 keeps a note at or
    // past end from wrapping to a huge unsigned duration.
    for (MfxEvent& e : track.mEvents) {
        if (e.mKind == MfxEvent::Note && long(e.mDuration) > end - e.mTime - 1)
            e.mDuration = static_cast<uint32_t>(std::max(end - e.mTime - 1, 0L));
    }
}

// The events, resolution and length of source into target, without allocating when the
// target has room.
bool CopyPlayable(CMidiTrack& target, const CMidiTrack& source)
{
    // Capacity is what counts, not size: assigning within it reuses the storage. A refusal comes
    // before the first write, so target is then unchanged.
    if (source.mEvents.size() > target.mEvents.capacity())
        return false;
    target.mEvents.assign(source.mEvents.begin(), source.mEvents.end());
    target.mTPQ = source.mTPQ;
    target.mNumerator = source.mNumerator;
    target.mDenominator = source.mDenominator;
    target.mLastTick = source.mLastTick;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Player

PatternTrack::Player::~Player() = default;

// The engine works on mTrack under mLock, so one engine serves each fragment that set copies in.
// Without an engine, process makes no sound but still advances the position.
void PatternTrack::Player::setContext(ProcessContext* context)
{
    CriticalSectionLock hold(mLock);
    mCurrentTick.store(0);
    mEngine.reset();
    if (context)
        mEngine = std::make_unique<Looper>(mTrack, mLock, *context, mParameters);
}

// Growing moves the event storage, so the lock must be held. Meanwhile set and setEmpty fail
// rather than wait. The room never shrinks.
void PatternTrack::Player::reserve(size_t events)
{
    CriticalSectionLock hold(mLock);
    if (mTrack.mEvents.capacity() < events)
        mTrack.mEvents.reserve(events);
}

// Notes may ring on into a legato successor only when it touches this fragment. For 0 to 3840, a
// successor at 3840 to 7680 gives 7680; one starting at 4800 leaves a gap and gives 3840.
long PatternTrack::Player::LimitFor(const Fragment& fragment, const Fragment* next)
{
    return next && fragment.until >= next->from ? next->until : fragment.until;
}

bool PatternTrack::Player::set(const Fragment& fragment, const Fragment* next)
{
    TryLock hold(mLock);
    if (!hold.held()) {
        forget();
        return false;
    }
    // A fragment without room (none should be) plays as silence rather than allocate.
    if (!CopyPlayable(mTrack, fragment.tiedTrack))
        mTrack.mEvents.clear();
    mStart = fragment.from;
    mEnd = fragment.until;
    mContentId = fragment.contentId;
    mVelop = fragment.velop;
    // Callers store the real position afterwards, through setPosition or process.
    mCurrentTick.store(0, std::memory_order_relaxed);
    if (mEngine) {
        mEngine->reset();
        mEngine->setVeloAdd2(mVelop);
        mEngine->setPlayLimit(LimitFor(fragment, next));
    }
    return true;
}

// A gap is covered like a fragment, so slices inside it need no further lookup or track lock until
// it ends or an edit sets the changed flag.
bool PatternTrack::Player::setEmpty(long from, long until)
{
    TryLock hold(mLock);
    if (!hold.held()) {
        forget();
        return false;
    }
    mTrack.mEvents.clear();
    mTrack.mLastTick = -1;
    mStart = from;
    mEnd = until;
    mContentId = 0;
    mVelop = 0;
    if (mEngine) {
        mEngine->reset();
        mEngine->setVeloAdd2(0);
        mEngine->setPlayLimit(until);
    }
    return true;
}

// Neither copies events nor resets the engine, so the loop runs on without a break. Bounds and
// content id stay as they are, so call it only when IsNewPattern is false.
void PatternTrack::Player::refresh(const Fragment& fragment, const Fragment* next)
{
    mVelop = fragment.velop;
    if (mEngine) {
        mEngine->setVeloAdd2(mVelop);
        mEngine->setPlayLimit(LimitFor(fragment, next));
    }
}

// Compares the content id instead of the events. The velocity offset is left out on purpose: a
// change of it alone goes through refresh and does not restart the fragment.
bool PatternTrack::Player::IsNewPattern(const Fragment& fragment) const
{
    return fragment.from != mStart || fragment.until != mEnd || fragment.contentId != mContentId;
}

// Both from and to are played. Passing mStart lays the loop out from the fragment's start,
// wherever the slice begins.
void PatternTrack::Player::process(long from, long to, ProcessContext& out)
{
    if (mEngine)
        mEngine->process(from, to, out, mStart);
    mCurrentTick.store(to + 1, std::memory_order_relaxed);
}

bool PatternTrack::Player::processPitchWheel(long tick, int value)
{
    return mEngine && mEngine->processPitchWheel(tick, value);
}

void PatternTrack::Player::setCurrentTick(long tick)
{
    CriticalSectionLock hold(mLock);
    mCurrentTick.store(tick);
    if (mEngine)
        mEngine->reset();
}

// ---------------------------------------------------------------------------------------
// The song track on the audio thread

void PatternTrack::connect()
{
    mPlayer.setContext(mContext);
    CriticalSectionLock hold(mTrackLock);
    commit();
}

void PatternTrack::disconnect()
{
    mPlayer.setContext(nullptr);
    disconnectListeners();
}

// The pointer leads into the fragment list, so it is good only while the track lock is held.
const PatternTrack::Fragment* PatternTrack::successorOf(size_t index) const
{
    if (!mParameters || !mParameters->hasFlag(LooperParameters::kLegato) || index + 1 >= mFragments.size())
        return nullptr;
    return &mFragments[index + 1];
}

void PatternTrack::processStart(long tick)
{
    if (IsEnabled()) {
        TryLock hold(mTrackLock);
        if (hold.held()) {
            // Finds the first fragment ending after tick, which may start later. With tick 0 and a
            // fragment at 960, the player does not cover 0 yet, so the first slice looks again and
            // sets silence up to 960.
            size_t i = 0;
            while (i < mFragments.size() && mFragments[i].until <= tick)
                ++i;
            if (i == mFragments.size())
                mPlayer.setEmpty(tick, config::kNoLimit);
            else
                mPlayer.set(mFragments[i], successorOf(i));
        } else {
            mPlayer.forget(); // looked up at the first slice
        }
        // Must follow set, which zeroes the position.
        mPlayer.setPosition(tick);
    }
    BasicPatternPlayer::processStart(tick);
}

void PatternTrack::process(long from, long to, MidiQueue& queue)
{
    if (!IsEnabled())
        return;
    LooperProcessContext out(queue, from, mContext->TPQ());
    const long before = mPlayer.currentTick();
    // Each pass either plays up to the end of what the player covers or looks up what lies at t
    // for the next pass to play. A slice 3800 to 3900 over a fragment ending at 3840 plays 3800 to
    // 3839, then looks up 3840.
    for (long t = from; t <= to;) {
        if (mPlayer.covers(t) && !mDirty.load()) {
            const long u = std::min(to, mPlayer.end() - 1);
            mPlayer.process(t, u, out);
            t = u + 1;
            continue;
        }
        const bool coveredBefore = mPlayer.covers(t);
        TryLock hold(mTrackLock);
        if (!hold.held()) {
            // The editor has the list: what plays goes on, a gap stays silent.
            if (coveredBefore) {
                const long u = std::min(to, mPlayer.end() - 1);
                mPlayer.process(t, u, out);
                t = u + 1;
                continue;
            }
            mPlayer.setPosition(to + 1);
            break;
        }
        // Cleared under the lock and before the list is read, so an edit made after this lookup
        // sets it again and is not lost. If the player turns out busy, it covers nothing, which
        // forces a new lookup anyway.
        mDirty.store(false);
        size_t i = 0;
        while (i < mFragments.size() && mFragments[i].until <= t)
            ++i;
        if (i == mFragments.size()) {
            mPlayer.setEmpty(t, config::kNoLimit);
        } else if (mFragments[i].from <= t) {
            if (coveredBefore && !mPlayer.IsNewPattern(mFragments[i]))
                mPlayer.refresh(mFragments[i], successorOf(i));
            else
                mPlayer.set(mFragments[i], successorOf(i));
        } else {
            mPlayer.setEmpty(t, mFragments[i].from);
        }
        if (!mPlayer.covers(t)) {
            mPlayer.setPosition(to + 1); // the player was busy: silent until the next slice
            break;
        }
    }
    // Raised at most once per call, however many fragments the slice crossed.
    if (mPlayer.currentTick() != before)
        broadcast(&Listener::playingAt, static_cast<int>(mPlayer.currentTick()));
}

void PatternTrack::processInput(MidiQueue& queue)
{
    if (!IsEnabled() || !mParameters || !mParameters->hasFlag(LooperParameters::kPitchWheel))
        return;
    // Removal moves the next event into slot i, so i advances only past events that stay.
    for (int i = 0; i < queue.size();) {
        const MidiEvent e = queue.at(i);
        if ((e.status & 0xF0) == 0xE0) {
            // Two 7-bit halves, low one first, centred on zero: 0 and 64 give 0, 127 and 127 give
            // 8191. The event leaves the queue whether or not the engine used it.
            mPlayer.processPitchWheel(e.time, (e.data1 + e.data2 * 128) - 8192);
            queue.removeEventAt(i);
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Renderers: a private engine over a private copy, collecting into an offline context.

void PatternTrack::GetFragmentCopy(size_t index, CMidiTrack& out) const
{
    Renderer render(mContext->TPQ(), nullptr); // velocities as stored
    render.offline.SetMeter(out.mNumerator, out.mDenominator);
    // Stays 0 for an index out of range; nothing is rendered then and out becomes an empty track.
    long end = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        if (index < mFragments.size()) {
            const Fragment& f = mFragments[index];
            // The end is exclusive while play takes an inclusive last tick, hence end - 1.
            end = f.RenderUntil(mContext);
            render.play(f.tiedTrack, f.from, end - 1, f.from);
        }
    }
    ClipNotes(render.collected(), end);
    out = render.collected();
}

void PatternTrack::ProcessToTrack(CMidiTrack& out, long from, long to)
{
    Renderer render(mContext->TPQ(), mParameters);
    render.offline.SetMeter(out.mNumerator, out.mDenominator);
    {
        CriticalSectionLock hold(mTrackLock);
        for (const Fragment& f : mFragments) {
            if (f.from > to)
                break;
            if (f.until < from)
                continue;
            const long s = std::max(f.from, from);
            if (s >= std::min(f.until, to))
                break;
            const long e = std::min(f.RenderUntil(mContext), to);
            if (s >= e)
                continue;
            // The offset is the fragment's own start, not s, so a range that begins mid-fragment
            // enters the loop at the right phase.
            render.play(f.tiedTrack, s, e - 1, f.from);
            // Notes end with their fragment (no legato into the next one).
            auto& collected = render.collected().mEvents;
            // Walking back from the newest event and stopping before s touches only this
            // fragment's notes. With e at 3840, a note at 3600 lasting 480 is cut to 240.
            for (auto it = collected.rbegin(); it != collected.rend() && it->mTime >= s; ++it) {
                if (it->mKind == MfxEvent::Note && long(it->mDuration) > e - it->mTime)
                    it->mDuration = static_cast<uint32_t>(e - it->mTime);
            }
        }
    }
    // ClipNotes takes one tick off, so to + 1 lets a note last up to to itself.
    ClipNotes(render.collected(), to + 1);
    out = render.collected();
}

bool PatternTrack::SaveTrack(OutputStream& stream, int bars)
{
    Renderer render(mContext->TPQ(), mParameters); // a new track's meter
    long end = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        long count = 0;
        for (const Fragment& f : mFragments) {
            // The budget counts the bars of the tied track, and the check follows the rendering,
            // so the fragment that reaches it is still rendered whole. With bars at 4, patterns of
            // 2 and 4 bars both go in and the rest are left out.
            const long n = f.tiedTrack.numberOfBars();
            end = f.RenderUntil(mContext);
            render.play(f.tiedTrack, f.from, end - 1, f.from);
            // No bar count asks for the whole song.
            if (bars > 0) {
                count += std::min(n, bars - count);
                if (count >= bars)
                    break;
            }
        }
    }
    ClipNotes(render.collected(), end);
    // Save reports success as 0.
    return render.collected().Save(stream) == 0;
}

int PatternTrack::GetMeasures(CMidiTrack* track)
{
    if (track)
        return static_cast<int>(track->numberOfBars());
    long end = 0;
    {
        CriticalSectionLock hold(mTrackLock);
        if (mFragments.empty())
            return static_cast<int>(mMeasureTrack.numberOfBars());
        // Copied out so that the conversions below run without the track lock.
        end = mFragments.back().until;
    }
    // Subtracting the bar number of tick 0 makes the result a count, whatever number the first bar
    // carries.
    int last = 0, first = 0;
    mContext->convertTicksToMbt(mContext->roundTick(end, 1), &last, nullptr, nullptr);
    mContext->convertTicksToMbt(0, &first, nullptr, nullptr);
    return last - first;
}

long PatternTrack::GetLastTick(CMidiTrack* track)
{
    long result = 0;
    if (track) {
        // In the track's own resolution, then rescaled to the song's: four 4/4 bars at 480 per
        // quarter are 7680 ticks, which become 15360 at 960. Multiplying before dividing keeps the
        // precision.
        result = track->barLength() * track->numberOfBars();
        const long q = mContext->TPQ();
        if (result != 0 && track->mTPQ != q && track->mTPQ > 0)
            result = result * q / track->mTPQ;
    } else {
        CriticalSectionLock hold(mTrackLock);
        if (!mFragments.empty())
            result = mContext->roundTick(mFragments.back().until, 1);
    }
    // An empty song or track still yields 1, so callers never get a zero length.
    return std::max(result, 1L);
}

} // namespace looper
