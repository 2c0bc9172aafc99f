// One block of the MIDI part: the clock taken from the host (or advanced by itself), the
// received events in frame order with the chain run up to each, the host's loop, and the
// chain's output handed on after the received events. Frame offsets are counted from the
// start of the block; both clocks stand at the block start until it is done.
#include "plugin/QelMidi.h"

#include "base/RealTime.h"
#include "looper/CLooper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zorvanta {

namespace {

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    return a + b;
}

} // namespace

void QelMidi::Process(int frames, bool last)
{
    // Held for the block when it can be had; the chain's calls below find it held.
    CriticalSectionTryLock chain(mChainLock);
    if (chain.held() && mMembersStale.load(std::memory_order_acquire))
        syncMembers();
    applyCommands();
    if (frames <= 0)
        return;
    if (!mTimeKnown)
        UpdateTime();
    if (mChanges & kPreviewingChanged) {
        applyPreviewChange();
        mChanges &= ~kPreviewingChanged;
    }
    if (mChanges) {
        if ((mChanges & kPlayingChanged) && (mState & kPlaying))
            onStart();
        if (!mState && !ZoneKeyHeld() && !PlayHeld())
            onStop();
        mChanges = 0;
    }
    mBlockStartTick = mLoc.tickAfterFrames(0);
    mBlockEndTick = mLoc.tickAfterFrames(frames);

    ReceivedEvent e;
    while (mAsync.Pop(e))
        mReceived.Insert(e);

    if (mLoc.HasLoop() && mLoc.loopEnd < mBlockEndTick) {
        const int64_t at = std::clamp<int64_t>(mLoc.deltaFramesFromPosition(mLoc.loopEnd), 0, frames);
        process1(at, false);
        performLoop();
    } else if (mLoc.HasLoop() && mHostMovedBack && mBlockStartTick <= mLoc.loopStart) {
        // The host already went back to the loop start: what the chain queued past the
        // loop end moves back with it, and the position stays where the host put it.
        const int64_t length = mLoc.loopEnd - mLoc.loopStart;
        mInputQueue.Shift(-length);
        mPreviewQueue.Shift(-length);
        mLoc.loopStart = kNoTick;
        mLoc.loopEnd = kNoLoopEnd;
    }
    mHostMovedBack = false;

    process1(frames, last);
    if (!last)
        mReceived.Shift(-frames);

    if (mState & kPreviewing)
        mPreview.updateFrames(frames);
    sendActivatedEvents(frames);
    if (mSelfPlaying)
        advanceSelfPlaying(frames);
    mTimeKnown = false;
    publish();
}

void QelMidi::UpdateTime()
{
    const bool tempoChanged = mLoc.takeTempoAndMeter(mHostContext);
    if (mFollowingHost) {
        const double oldFrames = mLoc.frames;
        takeHostPosition();
        if (mLoc.frames < oldFrames) {
            mLoc.currentTick = static_cast<int64_t>(std::ceil(MidiClock::kTicksPerQuarter * mLoc.quarters));
            mHostMovedBack = true;
        }
        mMain.update(mHostContext, mNotifier);
        mPreview.update(mHostContext, mLoc.frames, mLoc.quarters);
        mPreviewTick = mLoc.currentTick;
    } else {
        mMain.update(mHostContext);
        if (mState & kPlaying) {
            mPreview.update(mHostContext, mLoc.frames, mLoc.quarters);
            mPreviewTick = mLoc.currentTick;
        } else {
            mPreview.update(mHostContext);
        }
    }
    mTimeKnown = true;
    if (tempoChanged) {
        mLoc.updateTempoInfo();
        if (mOwner)
            mOwner->HostTempoChanged(static_cast<int>(mLoc.tempo));
    }
}

void QelMidi::takeHostPosition()
{
    if (!mNotifier)
        return;
    const double frames = mNotifier->PositionInFrames();
    const double quarters = mNotifier->PositionInQuarters();
    if (std::isfinite(frames) && std::isfinite(quarters)) {
        mLoc.frames = frames;
        mLoc.quarters = quarters;
    }
}

void QelMidi::process1(int64_t limit, bool final)
{
    size_t handled = 0;
    while (handled < mReceived.size() && mReceived[handled].frame < limit) {
        const ReceivedEvent e = mReceived[handled];
        process_events(e.frame);
        handleReceived(e, e.frame);
        ++handled;
    }
    process_events(limit);
    if (final) {
        // Events at or past the end of the host's call are handled at its last frame
        // rather than left waiting for a frame that never comes.
        while (handled < mReceived.size()) {
            const ReceivedEvent e = mReceived[handled];
            handleReceived(e, limit - 1);
            ++handled;
        }
    }
    mReceived.ErasePrefix(handled);
}

void QelMidi::handleReceived(const ReceivedEvent& e, int64_t frame)
{
    if (e.kind != ReceivedEvent::kMessage)
        return;
    if (!IsEnabled())
        Forward(e.message, frame);
    else
        process_event(e.message, frame);
}

void QelMidi::process_events(int64_t frame)
{
    runPreview(frame);
    const int64_t t = mLoc.tickAfterFrames(static_cast<double>(frame));
    if (t > mLoc.currentTick) {
        if (mPlayMode == kModePattern && !mState && mSelfPlaying) {
            mState = kPlaying;
            onStart();
        }
        if (mState && !(mState & kPreviewing))
            process(static_cast<long>(mLoc.currentTick), static_cast<long>(t - 1), mInputQueue);
        else if (mFollowingHost || (mState & kPreviewing))
            process(static_cast<long>(mLoc.currentTick), static_cast<long>(t - 1), mTrash);
        mLoc.currentTick = t;
    }
    activateEvents(mInputQueue, mLoc, frame, false);
    activateEvents(mPreviewQueue, mPreview, frame, true);
}

void QelMidi::performLoop()
{
    const int64_t length = mLoc.loopEnd - mLoc.loopStart;
    mInputQueue.Shift(-length);
    mPreviewQueue.Shift(-length);
    mLoc.currentTick = mLoc.loopStart;
    mLoc.loopStart = kNoTick;
    mLoc.loopEnd = kNoLoopEnd;
    mLoc.quarters = (MidiClock::kTicksPerQuarter * mLoc.quarters - static_cast<double>(length)) / MidiClock::kTicksPerQuarter;
    mPreview.update(mHostContext, mLoc.frames, mLoc.quarters);
    mPreviewTick = mLoc.currentTick;
}

void QelMidi::activateEvents(InputQueue& queue, const MidiClock& clock, int64_t limit, bool preview)
{
    const int64_t now = preview ? mPreviewTick : mLoc.currentTick;
    for (int i = 0; i < queue.size(); ++i) {
        const MidiEvent e = queue[static_cast<size_t>(i)];
        int64_t due = e.time == kNoTick ? 0
            : preview                   ? clock.deltaFramesBeforePosition(e.time)
                                        : clock.deltaFramesFromPosition(e.time);
        if (mState && (e.status & 0xF0) == 0x90 && e.data1 != 0)
            ++due;
        if (due >= limit)
            continue;
        MidiEvent played = e;
        played.time = std::max<int64_t>(due, 0);
        played.duration = 0;
        mPlayQueue.InsertEvent(played);
        queue.removeEventAt(i);
        if (e.duration > 0) {
            MidiEvent off = e;
            off.data2 = 0;
            off.duration = 0;
            off.time = SaturatingAdd(e.time == kNoTick ? now : e.time, e.duration);
            queue.InsertEvent(off);
        }
        i = -1; // from the start again
    }
}

void QelMidi::sendActivatedEvents(int frames)
{
    for (int i = 0; i < mPlayQueue.size(); ++i) {
        const MidiEvent& e = mPlayQueue[static_cast<size_t>(i)];
        const uint8_t m[4] = {e.status, e.data1, e.data2, e.data3};
        if (mOwner)
            mOwner->HandleMidiEvent(m, static_cast<long>(std::clamp<int64_t>(e.time, 0, frames - 1)));
    }
    mPlayQueue.clear();
}

void QelMidi::advanceSelfPlaying(int frames)
{
    int bar = 0;
    int beat = 0;
    mMain.GetBar(static_cast<long>(std::floor(MidiClock::kTicksPerQuarter * mLoc.quarters)), &bar, &beat, nullptr);
    mLoc.frames += frames;
    mLoc.quarters = (mLoc.frames - mLoc.anchorFrames) * mLoc.quartersPerFrame + mLoc.anchorQuarters;
    int newBar = 0;
    int newBeat = 0;
    mMain.GetBar(static_cast<long>(std::floor(MidiClock::kTicksPerQuarter * mLoc.quarters)), &newBar, &newBeat, nullptr);
    if (newBar == bar && newBeat == beat)
        return;
    if (!mListenersLock.TryEnter())
        return; // a listener being added or removed: this beat goes untold
    for (ZVMusicTimeListener* listener : mMusicTimeListeners)
        listener->MusicTimeChanged(newBeat, mMain.numerator, 0);
    mListenersLock.Leave();
}

} // namespace Zorvanta
