// The controller-event queue: putting events (with the whammy floor and the repeat
// filter), host MIDI in, the reset, and the block's rendering in slices. The queue and the
// event logger are guarded by the queue lock; the audio thread only tries it and keeps
// what it cannot file in its own ring (mAudioPending), which it alone touches.
#include "joystick/Zuruvove.h"

#include "base/RealTime.h"
#include "guitar/IGuitarSynth.h"
#include "joystick/RoleLock.h"

namespace Zuruvove {

namespace {

constexpr int kWhammyFloor = 3;

} // namespace

void Zuruvove::putLocked(const Event& event, int frame)
{
    if (mLogger.IsRepeat(event))
        return;
    // Only a queued event becomes the control's state: a dropped release must not make
    // its repeat look like one.
    if (mQueue.put({event, frame}))
        mLogger.Put(event);
}

void Zuruvove::fileAudioPending()
{
    QueueEntry entry;
    while (mAudioPending.get(entry))
        putLocked(entry.event, entry.frame);
}

void Zuruvove::put(Event event, int frame)
{
    if (event.kind() == Event::kWhammy && event.signedByte() <= kWhammyFloor)
        event.value = 0;
    if (!Zorvanta::IsAudioThread()) {
        Zorvanta::CriticalSectionLock lock(mQueueLock);
        putLocked(event, frame);
        return;
    }
    TryLock lock(mQueueLock);
    if (!lock.held()) {
        mAudioPending.put({event, frame});
        return;
    }
    fileAudioPending();
    putLocked(event, frame);
}

void Zuruvove::bufput(const Event& event)
{
    // Only while the reset runs, under the queue lock: the logger's rest events, unfiltered.
    if (mResetting)
        mQueue.put({event, 0});
}

bool Zuruvove::ProcessEvent(const unsigned char* message, int frame)
{
    if (!message)
        return false;
    const int status = message[0] & 0xF0;
    const int d1 = message[1] & 0x7F;
    const int d2 = message[2] & 0x7F;
    switch (status) {
    case 0xB0:
        switch (d1) {
        case 92:
            mParameters.SetPar(par::kSoloType, (d2 / 10) % 2);
            return true;
        case 91:
            mParameters.SetPar(par::kSoloRoot, (d2 / 10) % 12);
            return true;
        case 123:
            mResetRequested.store(true);
            return true;
        case 93:
            put(Event::Of(Event::kTilt, d2), frame);
            return true;
        default:
            return false;
        }
    case 0xE0:
        put(Event::Of(Event::kWhammy, static_cast<int8_t>(((d2 * 2 - 128) | (d1 >> 6)) & 0xFF)), frame);
        return true;
    case 0x80:
    case 0x90:
        break;
    case 0xA0:
    case 0xC0:
    case 0xD0:
    case 0xF0:
        return true;
    default:
        return false;
    }

    const bool press = status == 0x90 && d2 > 0;
    if (d1 < 23)
        return false;
    if (d1 <= 111) {
        if (!mParameters.GetPar(par::kOn) || mParameters.GetPar(par::kPlayMode) != 2)
            return false;
        if (press && mSynth && mSynth->IsStrokeKey(d1))
            mParameters.SetPar(par::kTransposition, ((d1 + 5) % 12) - 5);
        return true;
    }

    if (d1 <= 116 && !press && d1 != mLastTouchNote)
        return false;
    // The velocity of every controller note carries the guitar's tilt.
    if (press)
        put(Event::Of(Event::kTilt, d2), frame);
    if (d1 <= 116) {
        if (press) {
            put(Event::Of(Event::kTouch, 116 - d1), frame);
            mLastTouchNote = d1;
        } else {
            put(Event::Of(Event::kTouch, Event::kNoTouch), frame);
        }
        return true;
    }
    switch (d1) {
    case 117:
    case 118:
    case 121:
    case 122: {
        static constexpr int kDirection[] = {2, 1, 0, 0, 4, 3}; // keys 117 to 122
        put(Event::Of(Event::kDirection, press ? kDirection[d1 - 117] : 0), frame);
        return true;
    }
    case 119:
        put(Event::ButtonEvent(Event::kStart, press), frame);
        return true;
    case 120:
        put(Event::ButtonEvent(Event::kBack, press), frame);
        return true;
    default:
        put(Event::ButtonEvent(127 - d1, press), frame);
        return true;
    }
}

void Zuruvove::carryOutReset()
{
    // The caller holds the controller lock, the current controller's state lock and the
    // queue lock.
    mResetting = true;
    mLogger.AllNotesOff();
    mResetting = false;
    if (mController)
        mController->AllNotesOff();
}

void Zuruvove::sendEvents(const QueueEntry* entries, int count, int frames)
{
    if (mCurrent) {
        for (int i = 0; i < count; ++i) {
            if (entries[i].event.isFretButton())
                mCurrent->OnEvent(entries[i].event);
        }
        for (int i = 0; i < count; ++i) {
            if (!entries[i].event.isFretButton())
                mCurrent->OnEvent(entries[i].event);
        }
    }
    mSoloist->Render(frames);
    mStrummer->Render(frames);
}

void Zuruvove::Render(int frames)
{
    if (frames < 0)
        frames = 0;
    const int rate = mSampleRate.load();
    if (rate != mPerformersRate) {
        mPerformersRate = rate;
        mSoloist->OnSampleRate(rate);
        mStrummer->OnSampleRate(rate);
    }
    runReactions();
    mParameters.ApplyDeferred();
    takeOverTab();

    int count = 0;
    bool reset = false;
    {
        // The reset needs the controller lock too, taken before the queue lock.
        const bool wantReset = mResetRequested.load();
        const bool controllerHeld = wantReset && mControllerLock.TryEnter();
        TryLock queueLock(mQueueLock);
        if (queueLock.held()) {
            fileAudioPending();
            if (controllerHeld) {
                Controller* c = mController.get();
                if (!c || c->TryLockState()) {
                    mResetRequested.store(false);
                    carryOutReset();
                    reset = true;
                    if (c)
                        c->UnlockState();
                }
            }
            QueueEntry entry;
            while (count < config::kEventQueueSize && mQueue.get(entry))
                mBatch[count++] = entry;
        }
        if (controllerHeld)
            mControllerLock.Leave();
    }

    int p = 0;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        int f = mBatch[i].frame;
        f = f < 0 ? 0 : (f > frames ? frames : f);
        if (f > p) {
            sendEvents(&mBatch[start], i - start, f - p);
            p = f;
            start = i;
        }
    }
    sendEvents(&mBatch[start], count - start, frames - p);
    if (reset && mCurrent)
        mCurrent->AllNotesOff();
    if (mSoloist->HasReports())
        mWorker.Post(kWorkReports);
}

} // namespace Zuruvove
