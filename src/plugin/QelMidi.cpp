// The MIDI part's construction, life cycle, the rings from other threads (received MIDI
// and commands), the editor's requests and the parameter reactions. The block is in
// QelMidiBlock.cpp, the transport in QelMidiTransport.cpp, the keys in QelMidiKeys.cpp,
// the chain and the preview in QelMidiChain.cpp, the state and the export in
// QelMidiState.cpp.
#include "plugin/QelMidi.h"

#include "base/RealTime.h"
#include "base/SoftSynth.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "plugin/IQel.h"

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace plugin::config;

namespace Zorvanta {

namespace {

// The editor parameters the part follows, in the order a full refresh applies them.
constexpr EQelPars kFollowedPars[] = {
    kQelPatternMode,
    static_cast<EQelPars>(51), // ChdDtctT
    static_cast<EQelPars>(32), // Latch
    static_cast<EQelPars>(33),
    static_cast<EQelPars>(34),
    kQelKbdLeft,
    static_cast<EQelPars>(4), // KbdRight
    static_cast<EQelPars>(42),
    static_cast<EQelPars>(46),
};
// mLatestPars has kFollowedParameters slots and is indexed in step with this table, so a row added
// without raising that constant would run past the array. The build stops here instead.
static_assert(std::size(kFollowedPars) == plugin::config::kFollowedParameters);
constexpr int kParLatch = 32;
constexpr int kParDetectTime = 51;
constexpr int kParKbdRight = 4;
constexpr int kParTrackMode = 100;

// How long a request waits for room in a full command ring.
constexpr int kCommandWaitMs = 50;

// Ticks kept where a double still counts every one.
constexpr int64_t kMaxLocation = int64_t(1) << 52;

} // namespace

// The queues get their capacity here, before any event can arrive. Initialize hands the chain the
// main clock's context while the chain is still empty; the members come later, from
// EnsurePluginsLoaded.
QelMidi::QelMidi()
    : mReceived(kReceiveQueueEvents)
    , mPreviewQueue("preview", kInputQueueEvents)
    , mInputQueue("input", kInputQueueEvents)
    , mPlayQueue("play", kInputQueueEvents)
    , mOfferQueue("input queue", kOfferQueueEvents)
{
    mChain.reserve(4);
    // This capacity is also the limit on registrations: AddMusicTimeListener refuses once the
    // vector is full, so it never reallocates after this line.
    mMusicTimeListeners.reserve(kMusicTimeListeners);
    Initialize(&mMain);
    Disable();
    // The delegates are kept as members because Reset has to hand the effect object the same ones
    // that Resume registered.
    mParDelegate = MemberDelegate(this, &QelMidi::OnQelParChanged);
    mAllParsDelegate = MemberDelegate(this, &QelMidi::OnQelAllParsChanged);
    mEndedDelegate = MemberDelegate(this, &QelMidi::onPatternTrackEnded);
}

QelMidi::~QelMidi()
{
    Terminate();
}

void QelMidi::Attach(plugin::IMidiPartOwner* owner)
{
    mOwner = owner;
}

// --- Life cycle ---------------------------------------------------------------------------

void QelMidi::Reset()
{
    mFollowingHost = false;
    if (mState)
        onStop();
    // mSubscribed pairs this removal with the registration in Resume, so a second Reset, or one
    // before any Resume, removes nothing.
    if (mSubscribed && mOwner && mOwner->Qel()) {
        mOwner->Qel()->RemoveParChangedDelegate(mParDelegate.get());
        mOwner->Qel()->RemoveAllParsChangedDelegate(mAllParsDelegate.get());
    }
    mSubscribed = false;
    // No block may follow for a while, so the stopped state is published here for State,
    // IsPreviewing and GetLocation.
    publish();
}

// The order matters: the chain is loaded first so that commands and parameters find their members,
// and the commands still waiting run before the current parameter values are read.
void QelMidi::Resume()
{
    EnsurePluginsLoaded();
    applyCommands();
    if (!mSubscribed && mOwner && mOwner->Qel()) {
        mOwner->Qel()->AddParChangedDelegate(mParDelegate.get());
        mOwner->Qel()->AddAllParsChangedDelegate(mAllParsDelegate.get());
        mSubscribed = true;
    }
    // A waiting parameter command may have carried an older value. Reading the knobs again after
    // the commands, and after hooking the reactions, lets the current values win.
    rememberParameters();
    applyAllParameters();
    publish();
}

void QelMidi::SetSampleRate(float rate)
{
    // Written as a negated comparison so that a NaN is refused along with zero and negative rates;
    // the clocks then keep their previous rate.
    if (!(rate > 0.0f))
        return;
    mLoc.setSampleRate(rate);
    mMain.setSampleRate(rate);
    mPreview.setSampleRate(rate);
}

// The size decides in Receive whether an Off mode message lies inside the block. A value below 1
// leaves the last good one in place.
void QelMidi::SetBlockSize(int frames)
{
    if (frames >= 1)
        mBlockSize = frames;
}

void QelMidi::SetMidiHost(IZorvantaHost* host)
{
    // The part leaves the old notifier before its pointer is overwritten; otherwise the former
    // host would go on calling this listener. A null host ends here with both pointers cleared.
    if (mNotifier)
        mNotifier->RemoveListener(this);
    mNotifier = nullptr;
    mHostContext = nullptr;
    if (!host)
        return;
    mHostContext = static_cast<const MidiContext*>(host->get_interface("Zorvanta::MidiContext"));
    mNotifier = static_cast<MidiTransportNotifier*>(host->get_interface("Zorvanta::MidiTransportNotifier"));
    if (mNotifier)
        mNotifier->AddListener(this);
    mMain.update(mHostContext);
    mPreview.update(mHostContext);
}

// --- Receiving ----------------------------------------------------------------------------

void QelMidi::Receive(const uint8_t* message, long frame, bool async)
{
    if (!message)
        return;
    ReceivedEvent e;
    e.frame = std::max<long>(frame, 0);
    // Three bytes are copied whatever the message kind, so the caller must supply three readable
    // bytes even for a two-byte message such as a program change.
    std::memcpy(e.message, message, 3);
    if (async) {
        // Every play mode: the event handler runs on the audio thread only.
        std::lock_guard<std::mutex> producer(mAsyncProducers);
        if (!mAsync.Push(e))
            mAsyncDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // With a block of 1024 frames, a message at frame 1023 is forwarded now, while one at frame
    // 1024 goes on to the queue.
    if (mPlayMode == kModeOff && e.frame < mBlockSize) {
        Forward(e.message, e.frame);
        return;
    }
    // The pattern looper plays its own keys (up to 22) unless it passes them through.
    const CLooper* looper = mLooperFace.load(std::memory_order_acquire);
    // Masking off the channel makes the test cover note on and note off on all 16 channels. Key 22
    // is held back and key 23 is queued; controllers, pitch bend and other kinds pass whatever
    // their data bytes.
    const uint8_t kind = e.message[0] & 0xF0;
    if (looper && !looper->isThru() && (kind == 0x80 || kind == 0x90) && (e.message[1] & 0x7F) <= 22)
        return;
    mReceived.Insert(e);
}

void QelMidi::Forward(const uint8_t* message, int64_t frame)
{
    if (mOwner) {
        const uint8_t m[4] = {message[0], message[1], message[2], 0};
        mOwner->HandleMidiEvent(m, static_cast<long>(frame));
    }
}

// --- Commands -------------------------------------------------------------------------------

void QelMidi::post(const Command& c)
{
    if (IsAudioThread()) {
        // Its own ring, of which the audio thread is the only producer: no lock, no wait.
        if (mAudioCommands.Push(c))
            return;
        // OnQelParChanged and rememberParameters store the followed values in mLatestPars before
        // posting, so a flag is enough for applyAllParameters to pick them up. A request has no
        // such stored copy and can only be counted.
        if (c.kind == Command::kParameter || c.kind == Command::kAllParameters)
            mCommandsOverflowed.store(true, std::memory_order_release);
        else
            mCommandsDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The lock stays held through the wait below, so another control thread's command cannot
    // overtake this one; that thread waits here as well.
    std::lock_guard<std::mutex> producer(mCommandProducers);
    if (mCommands.Push(c))
        return;
    if (c.kind == Command::kParameter || c.kind == Command::kAllParameters) {
        // The next block re-reads every parameter instead.
        mCommandsOverflowed.store(true, std::memory_order_release);
        return;
    }
    // A request waits a little for the audio thread to make room, then is dropped.
    for (int tries = 0; tries < kCommandWaitMs; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (mCommands.Push(c))
            return;
    }
    mCommandsDropped.fetch_add(1, std::memory_order_relaxed);
}

// The control threads' ring is emptied first, then the audio thread's own. The overflow refresh
// comes last, so that the latest stored values replace older ones that were still queued. The
// exchange reads and clears the flag in one step, so an overflow raised after it is kept for the
// next call.
void QelMidi::applyCommands()
{
    Command c;
    while (mCommands.Pop(c))
        apply(c);
    while (mAudioCommands.Pop(c))
        apply(c);
    if (mCommandsOverflowed.exchange(false, std::memory_order_acq_rel))
        applyAllParameters();
}

void QelMidi::apply(const Command& c)
{
    switch (c.kind) {
    case Command::kSetState:
        applySetState(static_cast<PlayState>(c.id));
        break;
    case Command::kSetLocation:
        set_position(c.value);
        break;
    case Command::kPlayPreview:
        // A preview that is already running carries on untouched; otherwise its clock and tick go
        // back to 0 before it starts.
        if (!(mState & kPreviewing)) {
            mPreview.frames = mPreview.quarters = 0;
            mPreviewTick = 0;
            startPreviewing();
        }
        break;
    case Command::kStopPreview:
        stopPreviewing();
        break;
    case Command::kStop:
        // Bit 0 of the last mask is the play-held bit; the other bits of that word are kept.
        mKeyMasks[256] &= ~1u;
        onStop();
        break;
    case Command::kParameter:
        applyParameter(c.id, static_cast<int>(c.value));
        break;
    case Command::kAllParameters:
        applyAllParameters();
        break;
    case Command::kPlay:
        applyPlay(static_cast<int>(c.value));
        break;
    }
    // Publishing after each command lets other threads see its result before the block ends.
    publish();
}

// State and tick are two separate atomic words, so a reader that asks for both may get one from
// before this call and one from after it.
void QelMidi::publish()
{
    mPublishedState.store(mState, std::memory_order_release);
    mPublishedTick.store(mLoc.currentTick, std::memory_order_release);
}

// --- MidiContext2 ---------------------------------------------------------------------------

long QelMidi::GetLocation()
{
    return static_cast<long>(mPublishedTick.load(std::memory_order_acquire));
}

bool QelMidi::SetLocation(long tick)
{
    Command c;
    c.kind = Command::kSetLocation;
    // Negative ticks become 0, so a request for -5 locates to the start. GetLocation reports the
    // new place once the command has been applied.
    c.value = std::clamp<int64_t>(tick, 0, kMaxLocation);
    post(c);
    return true;
}

void QelMidi::SetState(PlayState state)
{
    if (state != kStopAndReturn && state != kPlay && state != kStopAndKeep)
        return;
    Command c;
    c.kind = Command::kSetState;
    c.id = state;
    post(c);
}

int QelMidi::State()
{
    return (mPublishedState.load(std::memory_order_acquire) & kPlaying) ? 1 : 0;
}

void QelMidi::PlayPreview()
{
    // The mode switch goes through the parameter, whose reaction is a command of its own
    // that comes before this one.
    if (mOwner && mOwner->Qel() && mOwner->Qel()->GetPar(kQelPatternMode) != kModePreview)
        mOwner->Qel()->SetPar(kQelPatternMode, kModePreview);
    Command c;
    c.kind = Command::kPlayPreview;
    post(c);
}

void QelMidi::StopPreview()
{
    Command c;
    c.kind = Command::kStopPreview;
    post(c);
}

bool QelMidi::IsPreviewing()
{
    return (mPublishedState.load(std::memory_order_acquire) & kPreviewing) != 0;
}

void QelMidi::Play(int velocity)
{
    Command c;
    c.kind = Command::kPlay;
    c.value = std::clamp(velocity, 0, 127);
    post(c);
}

// Unlike the other requests, a stop made on the audio thread is applied at once instead of waiting
// in a ring for the next block.
void QelMidi::Stop()
{
    Command c;
    c.kind = Command::kStop;
    if (IsAudioThread())
        apply(c);
    else
        post(c);
}

// --- Parameter reactions ------------------------------------------------------------------

void QelMidi::OnQelParChanged(EQelPars p)
{
    if (!mOwner || !mOwner->Qel())
        return;
    Command c;
    c.kind = Command::kParameter;
    c.id = p;
    c.value = mOwner->Qel()->GetPar(p);
    // The value is stored before the command is posted, because a full ring falls back on these
    // stored values. A parameter outside the table is still sent, just not remembered.
    for (size_t i = 0; i < std::size(kFollowedPars); ++i) {
        if (kFollowedPars[i] == p)
            mLatestPars[i].store(static_cast<int>(c.value), std::memory_order_relaxed);
    }
    if (IsAudioThread())
        apply(c);
    else
        post(c);
}

void QelMidi::OnQelAllParsChanged()
{
    // Read on the thread that changed them; the audio thread applies what was read.
    rememberParameters();
    Command c;
    c.kind = Command::kAllParameters;
    if (IsAudioThread())
        apply(c);
    else
        post(c);
}

void QelMidi::rememberParameters()
{
    if (!mOwner || !mOwner->Qel())
        return;
    for (size_t i = 0; i < std::size(kFollowedPars); ++i)
        mLatestPars[i].store(mOwner->Qel()->GetPar(kFollowedPars[i]), std::memory_order_relaxed);
}

void QelMidi::applyAllParameters()
{
    for (size_t i = 0; i < std::size(kFollowedPars); ++i)
        applyParameter(kFollowedPars[i], mLatestPars[i].load(std::memory_order_relaxed));
}

void QelMidi::applyParameter(int id, int value)
{
    switch (id) {
    case kParLatch: {
        const bool hold = value != 0;
        // UpdateHold runs only on a real change, so a full refresh that repeats the same latch
        // value does not trigger it again.
        if (hold != mHold) {
            mHold = hold;
            UpdateHold();
        }
        break;
    }
    case kQelPatternMode:
        SetPlayingMode(value);
        break;
    case kParTrackMode:
        if (CLooper* looper = mLooperFace.load(std::memory_order_acquire))
            looper->setThru(value != 0);
        break;
    case kParDetectTime:
        // Milliseconds to seconds, with 3 ms added: a knob value of 20 gives 0.023, the same as
        // the member's initial value.
        mDelay = (value + 3) / 1000.0;
        break;
    case kQelKbdLeft:
        // The range runs to 128, one past the highest MIDI key, 127; both edges also start at 128.
        mLowEdge = std::clamp(value, 0, 128);
        break;
    case kParKbdRight:
        mHighEdge = std::clamp(value, 0, 128);
        break;
    default:
        break;
    }
}

// --- Music-time listeners -----------------------------------------------------------------

bool QelMidi::AddMusicTimeListener(ZVMusicTimeListener* listener)
{
    // A null listener or a full list gives false. Duplicates are not checked: a listener added
    // twice takes two places.
    CriticalSectionLock lock(mListenersLock);
    if (!listener || mMusicTimeListeners.size() == mMusicTimeListeners.capacity())
        return false;
    mMusicTimeListeners.push_back(listener);
    return true;
}

bool QelMidi::RemoveMusicTimeListener(ZVMusicTimeListener* listener)
{
    CriticalSectionLock lock(mListenersLock);
    // Erases every entry of this listener, however often it was added. The answer is true even
    // when there was none.
    std::erase(mMusicTimeListeners, listener);
    return true;
}

} // namespace Zorvanta
