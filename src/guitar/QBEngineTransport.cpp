// The host transport as one performance engine follows it, and how far ahead of the
// beat the chord chart changes its chords (the chart push, knob 91 in milliseconds, kept
// in ticks for the tempo in force).
//
// State kept here: the transport-playing flag, the chart push and the tick of the next
// tempo change, the preset-changed flag. Audio thread, in engine steps, except the
// preset change (control thread, under the engine lock), which sends nothing itself.
#include "guitar/QBEngine.h"

#include "guitar/IQBEngineHost.h"

#include <algorithm>

long CQBEngine::getChartPushTicks(long tick, bool force)
{
    if (!gHost)
        return mChartPush;
    tick = std::max(tick, 0L);
    if (force || (mNextTempoTick >= 0 && mNextTempoTick <= tick)) {
        const int index = gHost->GetTempoIndexForTime(tick);
        long next = -1;
        int tempo = 0;
        if (index + 1 < gHost->GetTempoCount() && gHost->GetTempoAt(index + 1, next, tempo))
            mNextTempoTick = next;
        else
            mNextTempoTick = -1;
        mChartPush = gHost->MsecsToTicks(gHost->TicksToMsecs(tick) + Knob(91)) - tick;
    }
    return mChartPush;
}

long CQBEngine::currentTick() const
{
    return gHost ? std::max(gHost->GetTick() - gHost->GetTimeP(), 0L) : 0;
}

void CQBEngine::Start()
{
    gPlaying = true;
    mLastChordChangeTime = -1;
    mLastChordChangeKey = -1;
    mChordChangeFlag = false;
    getChartPushTicks(currentTick(), true);
    if (mMainEngine)
        sendCBMIDISetup();
}

void CQBEngine::Loop()
{
    gPlaying = true;
    mStrokeWin.time = -1;
    getChartPushTicks(currentTick(), true);
}

void CQBEngine::Stop()
{
    readBender(0, 0);
    std::fill(std::begin(mStringBends), std::end(mStringBends), 0);
    mExtraBend = 0;
    mLastSoloSpacing = -1;
    mLastStringSpacing = -1;
    mLastStrokeTime = -1;
    mLastStrokeTick = -1;
    mPrevStrokeTick = -1;
    // A chord set from outside waits to be strummed when the transport starts again.
    mChordPending = true;
    gPlaying = false;
    mLastChordChangeTime = -1;
    mLastChordChangeKey = -1;
    mChordChangeFlag = false;
    getChartPushTicks(currentTick(), true);
}

void CQBEngine::transportPresetChanged()
{
    if (gPlaying)
        getChartPushTicks(currentTick(), true);
    // The set-up is MIDI: it leaves from the audio thread, at the next timer step.
    if (mMainEngine)
        mMelodySetupPending = kMelodyAll;
    mPresetChanged = true;
}
