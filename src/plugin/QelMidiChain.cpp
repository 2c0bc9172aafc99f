// The MIDI part's chain of MIDI effects (chord track, song track, pattern looper) and the
// preview looper beside it: how they are made and named, which play mode enables which,
// the calls forwarded to them in chain order, the play-mode switch and the preview.
// Everything that walks the chain holds the chain lock; the audio thread only tries it.
#include "plugin/QelMidi.h"

#include "base/RealTime.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "plugin/IQel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace Zorvanta {

namespace {

// Slot of mKeyMasks after the key slots 0 to 255. Its bit 0 says play is held without a zone key,
// and the all-notes-off loop stops at 255 and so leaves it alone.
constexpr int kPlayHeldMask = 256;

} // namespace

// --- Making the chain -------------------------------------------------------------------------

void QelMidi::load_midi_plugins()
{
    // The order of the pushes is the order the chain runs in. mChain holds plain pointers while
    // mOwnedMembers keeps the objects alive; with no owner only the pattern looper is made.
    if (mOwner) {
        auto chord = std::make_unique<MidiChordTrack>(mOwner->GuitarSynth());
        mChordTrack = chord.get();
        mChain.push_back(chord.get());
        mOwnedMembers.push_back(std::move(chord));
        mPreviewLooper = std::make_unique<CLooper>();
        mPreviewLooper->setRandomVelo(false);
        // The song track is given the preview looper's parameters, so that looper has to exist
        // first.
        auto song = std::make_unique<looper::PatternTrack>(&mPreviewLooper->parameters());
        mSongTrack = song.get();
        mSongTrack->Ended().Add(mEndedDelegate);
        mChain.push_back(song.get());
        mOwnedMembers.push_back(std::move(song));
    }
    CLooper* looper = new (std::nothrow) CLooper;
    if (!looper) {
        std::fputs("Pattern Manager not loaded\n", stderr);
        return;
    }
    mPatternLooper = looper;
    mChain.push_back(looper);
    mOwnedMembers.emplace_back(looper);
    // Counted from 1, so 0 can mean that there is no looper: 3 behind the two tracks, 1 when the
    // looper stands alone.
    mLooperPosition = mChain.size();
}

// Does its work only while the chain is empty, so repeated calls are harmless. The control lock is
// taken before the chain lock, as in Terminate, and Initialize takes the control lock again, so it
// must allow re-entry by its holder.
void QelMidi::EnsurePluginsLoaded()
{
    CriticalSectionLock control(mControlLock);
    CriticalSectionLock chain(mChainLock);
    if (!mChain.empty())
        return;
    load_midi_plugins();
    Initialize(&mMain);
    // Published only after Initialize, so a reader that acquires this pointer sees a looper that
    // is ready.
    mLooperFace.store(mPatternLooper, std::memory_order_release);
    // New members do not yet match the play mode; the next block that gets the chain lock enables
    // the right ones.
    mMembersStale.store(true, std::memory_order_release);
}

void QelMidi::Initialize(MidiContext* context)
{
    CriticalSectionLock control(mControlLock);
    for (MidiEffect* member : mChain)
        member->Initialize(context);
    // The preview looper runs on its own clock rather than the given context, and is enabled here
    // because syncMembers walks only mChain.
    if (mPreviewLooper) {
        mPreviewLooper->Initialize(&mPreview);
        mPreviewLooper->Enable();
    }
}

void QelMidi::Terminate()
{
    CriticalSectionLock control(mControlLock);
    CriticalSectionLock chain(mChainLock);
    // The looper is withdrawn from readers of mLooperFace before anything is terminated.
    mLooperFace.store(nullptr, std::memory_order_release);
    if (mPreviewLooper)
        mPreviewLooper->Terminate();
    for (MidiEffect* member : mChain)
        member->Terminate();
    if (mSongTrack)
        mSongTrack->Ended().Remove(mEndedDelegate);
    // The plain pointers are cleared before the objects go, and the song track goes before the
    // preview looper whose parameters it was given.
    mChordTrack = nullptr;
    mSongTrack = nullptr;
    mPatternLooper = nullptr;
    mLooperPosition = 0;
    mChain.clear();
    mOwnedMembers.clear();
    mPreviewLooper.reset();
}

bool QelMidi::hasEditor()
{
    CriticalSectionLock control(mControlLock);
    return !mChain.empty() && mChain.front()->hasEditor();
}

void* QelMidi::createEditor()
{
    CriticalSectionLock control(mControlLock);
    return mChain.empty() ? nullptr : mChain.front()->createEditor();
}

void* QelMidi::get_interface(const char* name)
{
    if (!name)
        return nullptr;
    // The cast picks the MidiContext2 base before the pointer becomes void*, so a caller must cast
    // back to exactly that type.
    if (std::strcmp(name, "Zorvanta::MidiContext2") == 0)
        return static_cast<MidiContext2*>(this);
    CriticalSectionLock control(mControlLock);
    if (std::strcmp(name, "CLooper") == 0)
        return mPatternLooper ? mPatternLooper->get_interface("CLooper") : nullptr;
    if (std::strcmp(name, "PreviewLooper") == 0)
        return mPreviewLooper.get();
    if (std::strcmp(name, "ChordTrack") == 0)
        return mChordTrack;
    if (std::strcmp(name, "PatternTrack") == 0)
        return mSongTrack;
    return nullptr;
}

// --- Enabling ---------------------------------------------------------------------------------

void QelMidi::Enable()
{
    // The base flag is set first because syncMembers reads IsEnabled(); mode off turns the call
    // into Disable.
    MidiEffect::Enable();
    if (mPlayMode == kModeOff) {
        Disable();
        return;
    }
    syncMembers();
}

void QelMidi::Disable()
{
    MidiEffect::Disable();
    syncMembers();
}

// Never waits: when another thread holds the chain lock, the stale flag is left up and Process
// tries again in a later block.
void QelMidi::syncMembers()
{
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held()) {
        mMembersStale.store(true, std::memory_order_release);
        return;
    }
    mMembersStale.store(false, std::memory_order_release);
    const bool on = IsEnabled();
    for (size_t i = 0; i < mChain.size(); ++i) {
        // With three members mLooperPosition is 3, so index 2 is the looper. Pattern mode enables
        // it alone, the other modes enable the tracks alone; position 0 matches no index.
        const bool looper = i + 1 == mLooperPosition;
        if (on && looper == (mPlayMode == kModePattern))
            mChain[i]->Enable();
        else
            mChain[i]->Disable();
    }
}

// --- Running, in chain order --------------------------------------------------------------------

void QelMidi::processStart(long tick)
{
    // Start, stop and loop calls are dropped when the lock is busy, and they reach disabled
    // members too.
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held())
        return;
    for (MidiEffect* member : mChain)
        member->processStart(tick);
}

void QelMidi::processStop(long tick)
{
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held())
        return;
    for (MidiEffect* member : mChain)
        member->processStop(tick);
}

void QelMidi::processLoop(long from, long to)
{
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held())
        return;
    for (MidiEffect* member : mChain)
        member->processLoop(from, to);
}

void QelMidi::process(long from, long to, MidiQueue& out)
{
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held())
        return;
    // Both ends are inclusive, and from above to means a jump back. From 960 to 480 stops at 960,
    // starts at 480 and then runs tick 480 alone.
    if (from > to) {
        processStop(from);
        processStart(to);
        from = to;
    }
    // While a preview plays along with the song, the chord track's changes still reach
    // the guitar.
    const bool chordsPlay = (mState & kPreviewing) && ((mState & kPlaying) || mFollowingHost);
    for (MidiEffect* member : mChain) {
        if (!member->IsEnabled())
            continue;
        // During a preview process_events passes mTrash as out, so without this detour the chord
        // changes would be dropped with the rest.
        MidiQueue& target = chordsPlay && member == mChordTrack ? static_cast<MidiQueue&>(mInputQueue) : out;
        member->process(from, to, target);
    }
}

// Members share one queue and see it in turn, so what one removes the next does not get.
// process_event takes an empty queue afterwards to mean that the message was consumed.
void QelMidi::processInput(MidiQueue& in)
{
    CriticalSectionTryLock chain(mChainLock);
    if (!chain.held())
        return;
    if ((mState & kPreviewing) && mPreviewLooper)
        mPreviewLooper->processInput(in);
    for (MidiEffect* member : mChain) {
        if (member->IsEnabled())
            member->processInput(in);
    }
}

// --- Play mode --------------------------------------------------------------------------------

void QelMidi::SetPlayingMode(int mode)
{
    mode = std::clamp(mode, static_cast<int>(kModeOff), static_cast<int>(kModePreview));
    if (mode == mPlayMode)
        return;
    updatePreviewState(mode);
    const int old = mPlayMode;
    // Going to off, or into or out of pattern mode, stops playback and returns to position 0; a
    // switch between song and preview keeps both.
    if (mode == kModeOff || mode == kModePattern || old == kModePattern) {
        if (mState)
            onStop();
        ClearKeyMasks();
        set_position(0);
    }
    // Stored before Enable, whose syncMembers chooses the members by this value.
    mPlayMode = mode;
    if (mode == kModeOff) {
        Disable();
        return;
    }
    Enable();
    if (!mFollowingHost)
        return;
    // Under a running host the tracks join at its position: 2.5 quarters gives tick 2400. For song
    // mode only flags are set, and the next block calls onStart.
    if (old == kModePattern) {
        OnStart(static_cast<long>(std::floor(MidiClock::kTicksPerQuarter * mLoc.quarters)));
    } else if (mode == kModeSong && !(mState & kPlaying)) {
        mState |= kPlaying;
        mChanges |= kPlayingChanged;
    }
}

void QelMidi::startPreviewing()
{
    // Repeated calls stop here, so the event fires once per change; the looper itself is started
    // by applyPreviewChange in the next block.
    if (mState & kPreviewing)
        return;
    mState |= kPreviewing;
    mChanges |= kPreviewingChanged;
    mPreviewEvent(true);
}

void QelMidi::stopPreviewing()
{
    if (!(mState & kPreviewing))
        return;
    mState &= ~kPreviewing;
    mChanges |= kPreviewingChanged;
    mPreviewEvent(false);
}

void QelMidi::updatePreviewState(int mode)
{
    if (mode == kModePreview) {
        // With nothing playing and no host to follow, choosing the mode does not start the
        // preview.
        if (mState || mFollowingHost)
            startPreviewing();
    } else {
        stopPreviewing();
    }
    // The mode is the parameter's own reaction, so the parameter already holds it; set it
    // only where it does not.
    if ((mChanges & kPreviewingChanged) && mOwner && mOwner->Qel() && mOwner->Qel()->GetPar(kQelPatternMode) != mode
        && !IsAudioThread())
        mOwner->Qel()->SetPar(kQelPatternMode, mode);
}

// --- Preview ----------------------------------------------------------------------------------

void QelMidi::applyPreviewChange()
{
    CriticalSectionTryLock chain(mChainLock);
    if (mState & kPreviewing) {
        // A preview on its own counts as play held, so releasing the pedal does not stop it
        // through UpdateHold. The bit is cleared below once no state is left.
        if (!(mState & ~kPreviewing))
            mKeyMasks[kPlayHeldMask] |= 1u;
        if (chain.held() && mPreviewLooper)
            mPreviewLooper->processStart(static_cast<long>(mPreviewTick));
        if (chain.held() && mChordTrack && !(mState & kPlaying) && !mFollowingHost) {
            // The chord at the location sounds once.
            const long at = static_cast<long>(mLocationTick);
            mChordTrack->processStart(at);
            mChordTrack->process(at, at, mInputQueue);
            mChordTrack->processStop(at);
        }
        return;
    }
    if (chain.held() && mPreviewLooper)
        mPreviewLooper->processStop(static_cast<long>(mPreviewTick));
    // Queued events carry ticks of the old run, so they go before the preview clock returns to 0.
    mPreviewQueue.flush();
    mPreview.frames = mPreview.quarters = 0;
    mPreviewTick = 0;
    if (!mState)
        mKeyMasks[kPlayHeldMask] &= ~1u;
}

void QelMidi::runPreview(int64_t frame)
{
    if (!(mState & kPreviewing) || !mPreviewLooper)
        return;
    CriticalSectionTryLock chain(mChainLock);
    // mPreviewTick stays put when the lock is busy, so the next call also covers the ticks missed
    // here.
    if (!chain.held())
        return;
    // t is the first tick not yet due. From mPreviewTick 0 with t at 11, ticks 0 to 10 run and the
    // next range starts at 11, leaving no gap or overlap.
    const int64_t t = mPreview.positionAfterDeltaFrames(static_cast<double>(frame));
    if (t <= mPreviewTick)
        return;
    mPreviewLooper->process(static_cast<long>(mPreviewTick), static_cast<long>(t - 1), mPreviewQueue);
    mPreviewTick = t;
}

void QelMidi::applyPlay(int velocity)
{
    if (mPlayMode != kModePreview)
        return;
    mKeyMasks[kPlayHeldMask] |= 1u;
    broadcastVelocityToAll(velocity);
    mPreview.frames = mPreview.quarters = 0;
    mPreviewTick = 0;
    CriticalSectionTryLock chain(mChainLock);
    if (chain.held() && mPreviewLooper)
        mPreviewLooper->processStart(0);
    mState = kPlaying;
}

void QelMidi::onPatternTrackEnded()
{
    // The end of the song stops playback only when the part plays by itself in song or preview
    // mode; a followed host keeps control of the transport.
    if (mFollowingHost || (mPlayMode != kModeSong && mPlayMode != kModePreview) || !(mState & kPlaying))
        return;
    stopPreviewing();
    applySetState(kStopAndKeep);
}

} // namespace Zorvanta
