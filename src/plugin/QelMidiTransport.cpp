// The MIDI part's transport: following the host's (start, stop, loop, position), the
// clock running by itself after a key or a play request, relocation, and the editor's
// play states. Everything here runs on the audio thread: the host's notifications come
// on it, and the editor's requests arrive there as commands.
#include "plugin/QelMidi.h"

#include <cmath>

namespace Zorvanta {

namespace {

constexpr double kTpq = MidiClock::kTicksPerQuarter;

} // namespace

int64_t QelMidi::HostToTicks(long position) const
{
    // Without a host context the host's unit is taken to be the tick, so positions pass unchanged.
    // With 480 units and 960 ticks a quarter, position 720 gives 720 * 960 / 480 = 1440; a
    // fraction is cut off.
    const int length = mHostContext ? mHostContext->QuarterNoteLength() : MidiClock::kTicksPerQuarter;
    if (length <= 0)
        return position;
    return static_cast<int64_t>(static_cast<double>(position) * kTpq / length);
}

void QelMidi::OnStart(long)
{
    if (mState)
        onStop();
    mFollowingHost = true;
    takeHostPosition();
    mTimeKnown = false;
    mState = 0;
    // Rounded up, so a start between two ticks begins at the later one: 1.0005 quarters at 960
    // ticks give 960.48, hence 961.
    mLoc.currentTick = static_cast<int64_t>(std::ceil(mLoc.quarters * kTpq));
    if (IsEnabled()) {
        if (mPlayMode == kModeSong) {
            mState |= kPlaying;
            mChanges |= kPlayingChanged;
        } else if (mPlayMode == kModePreview) {
            mState |= kPreviewing;
            mChanges |= kPreviewingChanged;
            mPreviewEvent(true);
        }
    }
    if (mState)
        broadcastVelocityToAll(100);
    processStart(static_cast<long>(mLoc.currentTick));
    publish();
}

void QelMidi::OnStop(long position)
{
    mFollowingHost = false;
    if (mState)
        onStop();
    ClearKeyMasks();
    // Has to come before the lines below, which overwrite the current tick with the host's stop
    // position.
    processStop(static_cast<long>(mLoc.currentTick));
    mLocationTick = HostToTicks(position);
    mLoc.quarters = mLoc.anchorQuarters = static_cast<double>(mLocationTick) / kTpq;
    mLoc.currentTick = static_cast<int64_t>(kTpq * mLoc.quarters);
    if (mSelfPlaying)
        mLoc.frames = mLoc.anchorFrames = mLoc.quarters / mLoc.quartersPerFrame;
    publish();
}

void QelMidi::OnLoop(long from, long to)
{
    if (!mFollowingHost)
        return;
    const int64_t start = HostToTicks(from);
    const int64_t end = HostToTicks(to);
    if (end <= start)
        return; // no loop to play
    mLoc.loopStart = start;
    mLoc.loopEnd = end;
}

void QelMidi::OnPosition(long position)
{
    if (!mFollowingHost)
        return;
    const int64_t tick = HostToTicks(position);
    const int64_t distance = tick > mLoc.currentTick ? tick - mLoc.currentTick : mLoc.currentTick - tick;
    // Small differences are left to the running clock; only a jump beyond the tolerance relocates,
    // as set_position stops and restarts what plays.
    if (distance <= plugin::config::kPositionTolerance)
        return;
    set_position(tick);
    publish();
}

void QelMidi::set_position(int64_t tick)
{
    if (mFollowingHost) {
        // onStop clears mState, so the bits are kept here and put back for onStart; mFollowingHost
        // is likewise off until the move is done.
        const int saved = mState;
        mFollowingHost = false;
        if (saved)
            onStop();
        ClearKeyMasks();
        mLocationTick = tick;
        mLoc.quarters = mLoc.anchorQuarters = static_cast<double>(tick) / kTpq;
        mLoc.currentTick = static_cast<int64_t>(kTpq * mLoc.quarters);
        if (mSelfPlaying)
            mLoc.frames = mLoc.anchorFrames = mLoc.quarters / mLoc.quartersPerFrame;
        takeHostPosition();
        mLoc.currentTick = static_cast<int64_t>(std::ceil(kTpq * mLoc.quarters));
        mTimeKnown = false;
        mState = saved;
        if (saved)
            onStart();
        mFollowingHost = true;
        return;
    }
    mInputQueue.flush();
    mPreviewQueue.flush();
    mLocationTick = tick;
    mLoc.quarters = mLoc.anchorQuarters = static_cast<double>(tick) / kTpq;
    mLoc.currentTick = static_cast<int64_t>(kTpq * mLoc.quarters);
    if (mSelfPlaying)
        mLoc.frames = mLoc.anchorFrames = mLoc.quarters / mLoc.quartersPerFrame;
    mLocationEvent(static_cast<long>(tick));
    // A state bit other than the preview's restarts the clock, which outside pattern mode begins
    // at mLocationTick; that is why the new tick is stored first.
    if (mState & ~kPreviewing)
        start_self_playing(0);
    if (mState & kPreviewing)
        mChanges |= kPreviewingChanged;
}

// Starts the clock d frames early, so playing reaches its start position once the delay has
// passed. Outside pattern mode that position is mLocationTick. With a delay of 0.01 s at 48000 Hz
// and frame 0, d is 480; tick 1920 at 960 a quarter is 2 quarters, or frame 48000 at 120 quarters
// a minute. So frames starts at 47520, while the anchors and currentTick hold 2, 48000 and 1920.
void QelMidi::start_self_playing(int64_t frame)
{
    const double d = std::ceil(mDelay * mLoc.sampleRate + static_cast<double>(frame));
    mLoc.currentTick = 0;
    mLoc.anchorQuarters = mLoc.anchorFrames = 0;
    mSelfPlaying = true;
    mTimeKnown = true;
    mLoc.frames = -d;
    mLoc.quarters = -d * mLoc.quartersPerFrame;
    if (mPlayMode == kModePattern)
        return; // from tick 0 after the delay
    const double q = static_cast<double>(mLocationTick) / kTpq;
    const double x = q / mLoc.quartersPerFrame;
    mLoc.frames = std::floor(x) - d;
    mLoc.quarters = mLoc.frames * mLoc.quartersPerFrame;
    mLoc.anchorQuarters = q;
    mLoc.anchorFrames = x;
    mLoc.currentTick = static_cast<int64_t>(kTpq * q);
}

void QelMidi::onStart()
{
    processStart(static_cast<long>(mLoc.currentTick));
}

void QelMidi::onStop()
{
    if (mState & kPreviewing) {
        mState &= ~kPreviewing;
        mPreviewEvent(false);
    }
    if (mState & kPlaying) {
        mState &= ~kPlaying;
        mPlayStateEvent(kStopAndReturn);
    }
    mState = 0;
    if (mOwner)
        mOwner->PatternPlayStopped();
    if (mSelfPlaying) {
        // processStop gets the last tick before the clock goes back to zero.
        processStop(static_cast<long>(mLoc.currentTick));
        mLoc.currentTick = 0;
        mLoc.quarters = mLoc.frames = 0;
        mLoc.anchorQuarters = mLoc.anchorFrames = 0;
        mTimeKnown = true;
        mSelfPlaying = false;
    }
    mInputQueue.flush();
    mPreviewQueue.flush();
}

void QelMidi::applySetState(PlayState state)
{
    switch (state) {
    case kPlay:
        mKeyMasks[256] |= 1u;
        // Tested before the playing bit is set, so only a clock at rest is started; a running
        // preview keeps its place.
        if (!mFollowingHost && !mState)
            start_self_playing(0);
        if (!(mState & kPlaying)) {
            mState |= kPlaying;
            mChanges |= kPlayingChanged;
        }
        break;
    case kStopAndKeep:
        mKeyMasks[256] &= ~1u;
        if (mState & kPlaying) {
            mState &= ~kPlaying;
            // Keeps the reached tick as the place where start_self_playing resumes outside pattern
            // mode; the other stop goes back to the old mLocationTick instead.
            mLocationTick = mLoc.currentTick;
            mChanges |= kPlayingChanged;
        }
        break;
    case kStopAndReturn:
        mKeyMasks[256] &= ~1u;
        if (mState & kPlaying) {
            mState &= ~kPlaying;
            mChanges |= kPlayingChanged;
            if (!mFollowingHost)
                mLoc.currentTick = mLocationTick;
        }
        break;
    }
    if (mChanges & kPlayingChanged)
        mPlayStateEvent(state);
}

} // namespace Zorvanta
