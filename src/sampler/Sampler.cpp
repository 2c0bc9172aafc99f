/*
 * Runs the sampler behind a host: MIDI events go to the channels listed for their MIDI channel,
 * the sounding channels are mixed into buses, and each bus passes through its filters and wah into
 * the host's buffers. Control calls that change the structure hold one lock through
 * StructureChange. The audio side only tries that lock; when it is taken, the block adds no sound
 * and its events wait in a queue, which the next successful Render replays first. The remaining
 * calls enumerate and select instruments, and read or write parameters by item id.
 */
#include "sampler/Sampler.h"

#include "base/Assert.h"
#include "base/ChunkData.h"
#include "base/Module.h"
#include "base/RealTime.h"
#include "sampler/BankCatalog.h"
#include "sampler/Oscillator.h"
#include "sampler/PitchShifter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace Zorvanta {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Flush-to-zero for one processing call; the host's own setting comes back afterwards.
class FlushToZeroScope {
public:
    // Writes the control word only where it changes: a write costs far more than a read,
    // and most hosts render with both modes on already.
    FlushToZeroScope() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        // The control word belongs to the calling thread, so a scope has to begin and end on the
        // same thread.
        mSaved = _mm_getcsr();
        const unsigned wanted = mSaved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;
        if (wanted != mSaved)
            _mm_setcsr(wanted);
#else
        EnableFlushToZero();
#endif
    }
    ~FlushToZeroScope()
    {
#if defined(__SSE__) || defined(__x86_64__)
        // The word also holds sticky exception flags that ordinary arithmetic raises, so it can
        // differ here even when the constructor wrote nothing. Restoring it whole puts back those
        // flags along with the two modes.
        if (_mm_getcsr() != mSaved)
            _mm_setcsr(mSaved);
#endif
    }
    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
    unsigned mSaved = 0;
};

} // namespace

// --- Construction -------------------------------------------------------------------

Sampler::Sampler(int veryDefaults, const char* folder, int outputFormat, int voices, const char* bankTag)
    : SamplerEngine(String(folder ? folder : ""), outputFormat, std::clamp(veryDefaults, 0, 1), voices)
    , mBankTag(bankTag ? bankTag : "")
    , mFolder(folder ? folder : "")
    , mVeryDefaults(std::clamp(veryDefaults, 0, 1))
    , mDiscoveryHost(*this)
{
    // Made before the storage check because the destructor and the instrument calls use mDiscovery
    // without testing it, even when the sampler ends up with no channels.
    mDiscovery = std::make_unique<BankDiscovery>(mDiscoveryHost, mBanks, mInstruments, mBankTag, mFolder);
    if (!StorageFactory())
        return;
    for (int n = 0; n < kChannels; ++n) {
        auto* ch = new Channel(n, *this, mBanks);
        int classes[4];
        // ChannelClasses must report at most four classes, the size of both local arrays.
        const int count = _Globals::ChannelClasses(n, classes);
        const std::atomic<double>* gains[4] = {};
        for (int i = 0; i < count; ++i)
            gains[i] = mGlobals.ClassGainOf(classes[i]);
        ch->SetClassGains(gains, count);
        mGlobals.channels[n] = ch;
    }
    mChannelCount = kChannels;
    ResetProgress();
    // Meaning of a bus tail: 0 asks the next RenderBlock to clear the bus's old sound, -1 marks
    // the bus idle, and a positive value is the number of frames its effects may still ring after
    // its channels fall silent.
    for (int& tail : mBusTails)
        tail = 0;
    mGlobals.LoadEngineSettings();
    // Registration comes last here and is undone first in the destructor, so the sampler is
    // registered only while its channels exist.
    Register(this);
}

Sampler::~Sampler()
{
    Deregister(this);
    // Discovery goes before the channels because its host object calls back into this sampler, and
    // reselecting an instrument walks the channel array.
    mDiscovery->Shutdown();
    for (Channel*& ch : mGlobals.channels) {
        delete ch;
        ch = nullptr;
    }
    mChannelCount = 0;
    if (mChunkBuffer)
        mChunkBuffer->Release();
}

void Sampler::Destroy()
{
    // The sampler must have been created with new, and the caller must not touch it after this
    // call.
    delete this;
}

Channel* Sampler::GetChannel(int index) const noexcept
{
    return index >= 0 && index < kChannels ? mGlobals.channels[index] : nullptr;
}

Sampler::StructureChange::StructureChange(Sampler& sampler)
    : mSampler(sampler)
{
    // The depth is changed only while the lock is held, so it needs no protection of its own.
    mSampler.mStructure.Enter();
    ++mSampler.mStructureDepth;
}

Sampler::StructureChange::~StructureChange()
{
    // Whether this is the outermost scope has to be settled before Leave, since another thread may
    // enter and change the depth straight afterwards. Deferred releases run after Leave, so the
    // audio thread is not locked out while they take place.
    const bool outermost = --mSampler.mStructureDepth == 0;
    mSampler.mStructure.Leave();
    if (outermost)
        mSampler.ReleaseDeferred();
}

void Sampler::DeliverNotifications()
{
    mGlobals.parChanged.DeliverPending();
}

// --- Life cycle ---------------------------------------------------------------------

void Sampler::Suspend()
{
    // Delivered before the lock is taken, here and in the other control calls, so that listeners
    // run without this call holding the structure lock.
    DeliverNotifications();
    StructureChange change(*this);
    for (Channel* ch : mGlobals.channels)
        if (ch)
            ch->Reset();
    mResumed.store(0, kRelaxed);
}

bool Sampler::EnumerateIfNeeded()
{
    // Returns true only when this very call enumerated the banks; Resume and EnumInstruments use
    // that to decide whether to announce a changed instrument.
    if (mBanksEnumerated)
        return false;
    const int rate = GetSampleRate();
    // Discovery asks for the engine's rate, so one has to be in place first. A rate below the
    // default is raised to it, and a higher one is kept.
    SetSampleRate(static_cast<float>(std::max(rate, config::kDefaultSampleRate)));
    bool enumerated = false;
    // The flag is set only when enumeration really ran, so a call made without storage or channels
    // leaves the next one free to try again.
    if (StorageFactory() && HasChannels()) {
        EnumBanks();
        mBanksEnumerated = true;
        enumerated = true;
    }
    mGlobals.previousRate = mGlobals.SampleRate();
    return enumerated;
}

void Sampler::Resume()
{
    DeliverNotifications();
    // SetSampleRate leaves the old rate in previousRate. After a move from 44100 to 48000 the two
    // differ, so the banks are enumerated again; EnumerateIfNeeded then makes them equal, and a
    // second Resume at 48000 does not repeat the work.
    if (mGlobals.previousRate != mGlobals.SampleRate())
        mBanksEnumerated = false;
    if (EnumerateIfNeeded())
        mInstrumentChanged();
    StructureChange change(*this);
    mResumed.store(1, kRelaxed);
    RequestRefresh();
    mGlobals.ResetClock();
    for (int& tail : mBusTails)
        tail = 0;
}

void Sampler::SetSampleRate(float rate)
{
    // A rate below one hertz would make the engine's seconds divide by zero; one beyond
    // any device's would overflow the integer rates of the filters.
    ZV_SAFE_ASSERT_RETURN(rate >= kZVSSMinSampleRate && rate <= kZVSSMaxSampleRate, );
    DeliverNotifications();
    StructureChange change(*this);
    // While previousRate is 0, even a rate equal to the current one goes through the whole set-up
    // below.
    if (mGlobals.previousRate != 0.0f && rate == mGlobals.SampleRate())
        return;
    mGlobals.previousRate = mGlobals.SampleRate();
    // ApplySampleRate takes no argument, so the engine's own rate has to change before the
    // channels are told.
    SamplerEngine::SetSampleRate(rate);
    for (Channel* ch : mGlobals.channels)
        if (ch)
            ch->ApplySampleRate();
    mGlobals.SetUpOutputBuses();
    mGlobals.Par2Smpl();
    mGlobals.Stat2Smpl();
}

void Sampler::SetBlockSize(int frames)
{
    StructureChange change(*this);
    SamplerEngine::SetBlockSize(frames);
    // An atomic copy for ProcessEvent, which limits event offsets before it has tried the lock. It
    // is taken after the base class has settled mBlockSize.
    mEventBlock.store(mBlockSize, kRelaxed);
}

int Sampler::SetMaxOutputs(int count)
{
    if (IsResumed())
        return -1;
    // Counts are single outputs, two to a bus: a request for 7 gives 3 buses and returns 6,
    // provided kMaxBuses allows it. A request below 2 changes nothing and returns the present
    // count, and a resumed engine answers -1.
    const int now = 2 * mGlobals.mixer.BusCount();
    // Without a bus the channels would have nowhere to go.
    if (count < 2)
        return now;
    StructureChange change(*this);
    mGlobals.mixer.SetBusCount(std::min(count / 2, config::kMaxBuses));
    // Render reads this copy when it fails to get the lock and still has to silence the host's
    // buffers.
    mHostBuses.store(mGlobals.mixer.BusCount(), kRelaxed);
    return 2 * mGlobals.mixer.BusCount();
}

bool Sampler::SetProcessPrecision(ZVSS_PCSN precision)
{
    if (IsResumed() || (precision != ZVSS_PCSN_32 && precision != ZVSS_PCSN_64))
        return false;
    StructureChange change(*this);
    mGlobals.mixer.SetDoublePrecision(precision == ZVSS_PCSN_64);
    return true;
}

void Sampler::SetCurrentProcessLevel(ZVSS_CPL level)
{
    SamplerEngine::SetCurrentProcessLevel(level);
}

// --- Editor stubs and state ---------------------------------------------------------

void Sampler::GetEditorSize(int& width, int& height)
{
    width = 0;
    height = 0;
}

bool Sampler::OpenEditor(void*)
{
    return false;
}

bool Sampler::CloseEditor()
{
    return false;
}

void Sampler::DrawEditor(ERect*)
{
}

int Sampler::MouseEditor(int, int)
{
    return 0;
}

void* Sampler::QueryExtendedInterface(IZVSSExID)
{
    return nullptr;
}

bool Sampler::IsEditorOpened()
{
    return false;
}

IGuitar* Sampler::GetIGuitar()
{
    return this;
}

ISampler* Sampler::GetISampler()
{
    return this;
}

// --- MIDI input ---------------------------------------------------------------------

void Sampler::ProcessEvent(const char* message, int deltaFrames)
{
    AudioThreadScope audio;
    ZV_SAFE_ASSERT_RETURN(message != nullptr, );
    if (!HasChannels())
        return;
    PendingEvent e {};
    e.bytes[0] = static_cast<std::uint8_t>(message[0]);
    // System messages are ignored: their data bytes are never read.
    if (e.bytes[0] < 0xF0) {
        e.bytes[1] = static_cast<std::uint8_t>(message[1]);
        e.bytes[2] = static_cast<std::uint8_t>(message[2]);
    }
    // Offsets from outside the block are held inside it: a negative one would make a
    // voice write before the channel buffer.
    const int last = std::max(0, mEventBlock.load(kRelaxed) - 4);
    // Offsets are rounded down to a multiple of four. With a block of 512 the last start is 508,
    // so 510 becomes 508 and 7 becomes 4.
    e.frame = std::clamp(deltaFrames, 0, last) & ~3;
    // An event goes straight to the channels only when none is waiting, otherwise it would
    // overtake those kept earlier. The queue is used without a lock of its own, so ProcessEvent
    // and Render must not run at the same time.
    if (mPendingCount == 0 && mStructure.TryEnter()) {
        Dispatch(e);
        mStructure.Leave();
        return;
    }
    Keep(e);
}

bool Sampler::EndsNotes(const PendingEvent& e) noexcept
{
    // The low four bits of the status are the MIDI channel, so the mask leaves just the kind of
    // message. A note-on with velocity 0 is a note-off by MIDI convention.
    switch (e.bytes[0] & 0xF0) {
    case 0x80:
        return true;
    case 0x90:
        return e.bytes[2] == 0;
    case 0xB0:
        // All sound off, reset all controllers (the pedal too), all notes off, pedal up.
        return e.bytes[1] == 120 || e.bytes[1] == 121 || e.bytes[1] == 123
            || (e.bytes[1] == 64 && e.bytes[2] == 0);
    default:
        return false;
    }
}

void Sampler::Keep(const PendingEvent& e) noexcept
{
    // The last places are kept for messages that end notes, so that a long busy spell
    // drops new notes rather than leaves notes hanging. When even those are taken, the
    // oldest kept note-on (or, failing one, the oldest message that ends nothing) makes
    // room.
    const bool ends = EndsNotes(e);
    if (mPendingCount < (ends ? kPendingEvents : kPendingEvents - kPendingForNoteEnds)) {
        mPending[mPendingCount++] = e;
        return;
    }
    if (!ends) {
        ++mDroppedEvents;
        return;
    }
    // Both searches run from the front and stop at the first match, which is the oldest because
    // the queue is in order of arrival.
    int victim = -1;
    for (int i = 0; i < mPendingCount && victim < 0; ++i)
        if ((mPending[i].bytes[0] & 0xF0) == 0x90 && mPending[i].bytes[2] != 0)
            victim = i;
    for (int i = 0; i < mPendingCount && victim < 0; ++i)
        if (!EndsNotes(mPending[i]))
            victim = i;
    // One message is lost either way: the victim or, when the whole queue consists of messages
    // that end notes, the new one.
    ++mDroppedEvents;
    if (victim < 0)
        return;
    // Closing the gap keeps the others in order of arrival, and the new message takes the last
    // place. The ranges overlap, hence memmove; the count stays the same.
    std::memmove(mPending + victim, mPending + victim + 1,
        static_cast<std::size_t>(mPendingCount - victim - 1) * sizeof(PendingEvent));
    mPending[mPendingCount - 1] = e;
}

void Sampler::ReplayPending() noexcept
{
    // The kept events play at their own offsets, so a note-on and note-off of one block
    // stay apart; an event never plays before one kept ahead of it (events of several
    // blocks share the queue), and the block size may have shrunk meanwhile.
    const int last = std::max(0, mBlockSize - 4) & ~3;
    // Holds the frame of the event just played. Offsets 400 from one block and 8 from the next
    // both play at 400, given a block long enough. It never exceeds last, as std::clamp requires
    // of its bounds.
    int floor = 0;
    for (int i = 0; i < mPendingCount; ++i) {
        PendingEvent e = mPending[i];
        e.frame = std::clamp(e.frame, floor, last);
        floor = e.frame;
        Dispatch(e);
    }
    mPendingCount = 0;
}

void Sampler::RebuildMidiLists() noexcept
{
    // Each list is threaded through Channel::next and appended at its tail, so channels stay in
    // index order. All lists are rebuilt from nothing, which takes a channel off its former list
    // when its MIDI channel has changed.
    Channel* tails[kMidiChannels] = {};
    std::fill(std::begin(mMidiLists), std::end(mMidiLists), nullptr);
    for (Channel* ch : mGlobals.channels) {
        if (!ch)
            continue;
        ch->next = nullptr;
        const int m = ch->MidiChannel();
        // InChnl 0 means "no MIDI channel" (-1): on no list.
        if (m < 0 || m >= kMidiChannels)
            continue;
        if (tails[m])
            tails[m]->next = ch;
        else
            mMidiLists[m] = ch;
        tails[m] = ch;
    }
}

void Sampler::NoteOn(int c, int key, int velocity, int frame) noexcept
{
    // Any note-on that gets here restarts the LFO, whichever MIDI channel it came on and whether
    // or not a voice starts. Only the wah of bus 0 follows.
    if (mGlobals.smplPars.GetState(kRowWahMTrg))
        mGlobals.buses[0].wah.RestartLfo();
    for (Channel* ch = mMidiLists[c]; ch; ch = ch->next) {
        if (mGlobals.ChannelFlags(ch->Index()) != 0)
            continue;
        ExtNote note;
        note.channel = c;
        note.key = key;
        note.shift = 0;
        note.sampleKey = key;
        note.velocity = velocity & 0x7F;
        note.frame = frame;
        // The layout comes before the velocity test, so the minimum is compared with the note as
        // the layout leaves it.
        ch->LayoutNote(note);
        if (note.velocity < ch->MinVelocity())
            continue;
        if (const int n = ch->StartOscillator(note))
            AddActive(n);
    }
}

void Sampler::StopAll(int frame) noexcept
{
    // The cast to long picks the StopOscillator overload that takes only a frame; the one used for
    // note-offs takes a key as well.
    for (Channel* ch : mGlobals.channels)
        if (ch)
            ch->StopOscillator(static_cast<long>(frame));
}

void Sampler::Dispatch(const PendingEvent& e) noexcept
{
    // Both callers hold the structure lock, so the lists can be relinked here. The exchange reads
    // and clears the request in one step, so several refreshes since the last event cost one
    // rebuild.
    if (mRefreshPending.exchange(0, kRelaxed))
        RebuildMidiLists();
    const int kind = e.bytes[0] & 0xF0;
    const int c = e.bytes[0] & 0x0F;
    switch (kind) {
    case 0x90:
        if (e.bytes[2] != 0) {
            NoteOn(c, e.bytes[1] & 0x7F, e.bytes[2], e.frame);
            break;
        }
        [[fallthrough]];
    case 0x80: {
        const KeyAt off {e.bytes[1] & 0x7F, e.frame};
        // Unlike NoteOn, this does not look at the channel flags, so a note started before its
        // channel was flagged can still be ended.
        for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
            ch->StopOscillator(off);
        break;
    }
    case 0xE0:
        SendController(c, e);
        break;
    case 0xB0:
        DispatchController(c, e);
        break;
    default:
        break;
    }
}

ControlItem Sampler::ControlItemOf(const PendingEvent& e) noexcept
{
    ControlItem item;
    item.status = e.bytes[0];
    item.data1 = e.bytes[1];
    item.data2 = e.bytes[2];
    item.frame = e.frame;
    return item;
}

void Sampler::SendController(int c, const PendingEvent& e) noexcept
{
    const ControlItem item = ControlItemOf(e);
    for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
        if (mGlobals.ChannelFlags(ch->Index()) == 0)
            ch->SendController(item);
}

void Sampler::DispatchController(int c, const PendingEvent& e) noexcept
{
    const int number = e.bytes[1];
    const int v = e.bytes[2] & 0x7F;
    const char message[3]
        = {static_cast<char>(e.bytes[0]), static_cast<char>(e.bytes[1]), static_cast<char>(e.bytes[2])};
    switch (number) {
    case 1:
    case 6:
    case 7:
    case 10:
    case 11:
    case 38:
    case 64:
    case 98:
    case 99:
        // These controllers skip flagged channels, because SendController tests the flags. The
        // cases below that walk the list themselves reach flagged channels too.
        SendController(c, e);
        break;
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
        for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
            ch->SetNoteAttr(message);
        break;
    case 86:
        for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
            ch->SetCloneDelay(v);
        break;
    case 87: {
        int started = 0;
        for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
            started += ch->CloneOscillators(v, e.frame);
        if (started)
            AddActive(started);
        break;
    }
    case 88:
        mGlobals.SetSmplState(kRowAtckTime, v != 0);
        break;
    case 89:
        // Maps 0..127 onto 300..2000 in whole numbers: 64 gives 300 + 856 = 1156.
        mGlobals.SetSmplPar(kRowAtckTime, 300 + v * 1700 / 127);
        break;
    case 90:
        // The middle value 64 means no transposition; 0 gives -64 and 127 gives 63.
        for (Channel* ch = mMidiLists[c]; ch; ch = ch->next)
            ch->SetTranspose(v - 64);
        break;
    case 91:
        mGlobals.SetSmplState(kRowDampDcy, v != 0);
        break;
    case 92: {
        const tagSamplerParamInfo& row = SamplerPars::sInfo[kRowDampDcy];
        // Spreads 0..127 over the row's own range, reaching both ends exactly. Multiplying before
        // dividing keeps the integer steps even.
        mGlobals.SetSmplPar(kRowDampDcy, row.minimum + (row.maximum - row.minimum) * v / 127);
        break;
    }
    case 93:
        // Four equal zones: 0..31 gives 0, 32..63 gives 1, 64..95 gives 2 and 96..127 gives 3.
        mGlobals.SetSmplPar(kRowWahMode, v / 32);
        break;
    case 94:
        mGlobals.SetSmplState(kRowWahMode, v != 0);
        break;
    case 95:
        mGlobals.buses[0].wah.QueueController(ControlItemOf(e));
        break;
    case 96:
        // The shift goes to all channels, not just those listed for the message's MIDI channel.
        for (Channel* ch : mGlobals.channels)
            if (ch)
                ch->Articulation().controls.startOffsetShift.store(v - 64, kRelaxed);
        break;
    case 120:
    case 123:
        // Both controllers stop every channel, whichever MIDI channel the message names.
        StopAll(e.frame);
        break;
    case 121: {
        static constexpr std::uint8_t kResets[][2] = {
            {0xE0, 0}, {0xE0, 0x80}, {0x60, 0x80}, {0xB0, 1}, {0xB0, 7}, {0xB0, 11}, {0xB0, 10}, {0xB0, 64}};
        // The reset also covers all channels regardless of the message's MIDI channel. Besides the
        // listed controllers it undoes the transposition of controller 90 and the start offset
        // shift of controller 96, and it resets the wah of each bus.
        for (Channel* ch : mGlobals.channels) {
            if (!ch)
                continue;
            for (const auto& r : kResets) {
                ControlItem reset;
                reset.status = r[0];
                reset.data1 = r[1];
                reset.frame = e.frame;
                ch->ResetController(reset);
            }
            ch->SetTranspose(0);
        }
        for (OutputBus& bus : mGlobals.buses)
            bus.wah.ResetController(e.frame);
        for (Channel* ch : mGlobals.channels)
            if (ch)
                ch->Articulation().controls.startOffsetShift.store(0, kRelaxed);
        break;
    }
    default:
        break;
    }
}

// --- Rendering ----------------------------------------------------------------------

void Sampler::Process(float** outputs, int frames)
{
    // The cast drops the sample type, and the Output value is what tells Render how to read the
    // pointers, so the two must agree.
    Render(reinterpret_cast<void**>(outputs), frames, Output::kAddFloat);
}

void Sampler::ProcessReplacing(float** outputs, int frames)
{
    Render(reinterpret_cast<void**>(outputs), frames, Output::kReplaceFloat);
}

void Sampler::Process64BitReplacing(double** outputs, int frames)
{
    Render(reinterpret_cast<void**>(outputs), frames, Output::kReplaceDouble);
}

void Sampler::ZeroHost(void** outputs, int buses, int offset, int frames, Output kind) const noexcept
{
    // When the host wants sound added to its buffers, silence means leaving them as they are.
    if (kind == Output::kAddFloat || frames <= 0)
        return;
    const std::size_t sample = kind == Output::kReplaceDouble ? sizeof(double) : sizeof(float);
    const bool interleaved = mGlobals.mixer.IsInterleaved();
    for (int b = 0; b < buses; ++b) {
        for (int k = 0; k < (interleaved ? 1 : 2); ++k) {
            auto* p = static_cast<std::uint8_t*>(outputs[2 * b + k]);
            if (!p)
                continue;
            // An interleaved bus has both sides behind its first pointer, two samples to a frame.
            // Offset 64 in float samples then begins 64 * 2 * 4 = 512 bytes in.
            const std::size_t per = interleaved ? 2 : 1;
            std::memset(p + per * offset * sample, 0, per * static_cast<std::size_t>(frames) * sample);
        }
    }
}

void Sampler::Render(void** outputs, int frames, Output kind) noexcept
{
    AudioThreadScope audio;
    if (!outputs || frames <= 0)
        return;
    FlushToZeroScope ftz;
    // The order of the tests matters: the lock is tried only when there are channels, so this
    // early return never leaves it held.
    if (!HasChannels() || !mStructure.TryEnter()) {
        // Busy (or nothing to play): silence now, the block's events wait for the next.
        ZeroHost(outputs, mHostBuses.load(kRelaxed), 0, frames, kind);
        return;
    }
    ReplayPending();
    // Limited by the mixer's allocation as well as the block size, so a block never asks for more
    // frames than the mixer's buffers hold.
    const int block = std::min(mBlockSize, mGlobals.mixer.AllocatedFrames());
    if (block <= 0) {
        ZeroHost(outputs, mGlobals.mixer.BusCount(), 0, frames, kind);
    } else {
        // A long host call renders in blocks; every frame of the host's buffers is written.
        for (int done = 0; done < frames;) {
            // A host call of 1000 frames with a block of 256 is rendered as 256, 256, 256 and 232.
            const int n = std::min(block, frames - done);
            RenderBlock(outputs, done, n, kind);
            done += n;
        }
    }
    mStructure.Leave();
}

void Sampler::RenderBlock(void** outputs, int offset, int frames, Output kind) noexcept
{
    Mixer& mixer = mGlobals.mixer;
    mixer.BeginBlock(frames);
    // The channels with something to play, in index order (the order the buses sum them).
    for (int c = 0; c < kChannels; ++c) {
        // Shifting out the channels already passed leaves the next sounding one at the lowest set
        // bit. With bits 2 and 5 set, the first pass skips 2 and mixes channel 2; the next starts
        // at 3, skips 2 more and mixes channel 5; then nothing is left and the loop ends.
        const std::uint64_t rest = mGlobals.soundingChannels >> c;
        if (rest == 0)
            break;
        c += std::countr_zero(rest);
        mGlobals.channels[c]->Mix();
    }
    // The clock moves on only after mixing, so the channels see the time at which the block
    // starts.
    mGlobals.AdvanceClock(frames);

    const int buses = mixer.BusCount();
    const bool interleaved = mixer.IsInterleaved();
    const std::size_t sample = kind == Output::kReplaceDouble ? sizeof(double) : sizeof(float);
    void* shifted[2 * config::kMaxBuses] = {};
    for (int k = 0; k < 2 * buses; ++k) {
        // The host must pass two pointers for each bus, even when interleaved. A null one stays
        // null rather than being offset into an invalid address.
        auto* p = static_cast<std::uint8_t*>(outputs[k]);
        shifted[k] = p ? p + (interleaved ? 2 : 1) * static_cast<std::size_t>(offset) * sample : nullptr;
    }
    // Each bus's host buffers are zeroed only where the bus does not write them all.
    for (int b = 0; b < buses; ++b) {
        const bool active = mixer.IsBusActive(b);
        OutputBus& out = mGlobals.buses[b];
        if (mBusTails[b] == 0) {
            // Stopped from outside (a new start, a resumption): the old sound is
            // forgotten before anything new plays.
            StopBus(b);
        }
        if (!active) {
            if (mBusTails[b] < 0) {
                // Idle: the wah keeps up with its pedal.
                out.wah.Drain(frames);
                ZeroHost(shifted + 2 * b, 1, 0, frames, kind);
                continue;
            }
            // No channel plays on this bus, but its effects still ring, so they are fed silence
            // until the tail has run out.
            mixer.WipeBus(b);
        }
        float* bus = mixer.BusBuffer(b);
        // The filters and the wah work in place on the bus buffer, one after the other, so the
        // copy to the host has to follow all three.
        out.lowBand.Flown(bus, frames);
        out.highBand.Flown(bus, frames);
        out.wah.mmx_flow(bus, frames);
        bool written = false;
        switch (kind) {
        case Output::kAddFloat:
            written = mixer.MixGlobal2Host(shifted, b);
            break;
        case Output::kReplaceFloat:
            written = mixer.CpyGlobal2Host(shifted, b);
            break;
        case Output::kReplaceDouble:
            written = mixer.CpyGlobal2Host64(shifted, b);
            break;
        }
        // A bus the mixer did not write is zeroed, so a replacing host never hears what its buffer
        // held before.
        if (!written)
            ZeroHost(shifted + 2 * b, 1, 0, frames, kind);
        // Sound renews the full tail with every block; without it the tail counts down. With
        // blocks of 512, a remainder of 1000 becomes 488, then -24, and the bus is stopped.
        if (active)
            mBusTails[b] = BusTailFrames(b);
        else if ((mBusTails[b] -= frames) <= 0)
            StopBus(b);
    }
}

void Sampler::StopBus(int b) noexcept
{
    mGlobals.buses[b].wah.Drain(0);
    mGlobals.mixer.ClearEffect(b);
    mBusTails[b] = -1;
}

int Sampler::BusTailFrames(int b) const noexcept
{
    const int margin = static_cast<int>(mGlobals.SampleRate() * config::kBusTailMarginMs / 1000.0f);
    // The mixer's own tail gets a margin, converted from milliseconds to frames, and the result is
    // never shorter than a set number of blocks. A block size of 0 counts as 1, so that this lower
    // bound does not vanish.
    return std::max(config::kBusTailBlocks * std::max(mBlockSize, 1), mGlobals.mixer.TailFrames(b) + margin);
}

// --- Storage notices ----------------------------------------------------------------

void Sampler::ResetProgress() noexcept
{
    mStepsDone.store(0, kRelaxed);
    mStepsAnnounced.store(0, kRelaxed);
    mPerMille.store(0, kRelaxed);
}

void Sampler::KickBack(int status, ISamplerStorage*, unsigned a, unsigned b)
{
    switch (status) {
    case 7: {
        if (a == 1)
            mStepsAnnounced.fetch_add(static_cast<std::int32_t>(b), kRelaxed);
        // Each notice of this kind counts as one step done, including the one that announces more.
        // With 8 steps announced, the second gives 2 * 1000 / 8 = 250. Nothing is computed while
        // none are announced, which avoids dividing by zero, and the product is 64-bit because a
        // large step count would overflow 32 bits.
        const std::int32_t announced = mStepsAnnounced.load(kRelaxed);
        if (announced != 0) {
            const std::int32_t done = mStepsDone.fetch_add(1, kRelaxed) + 1;
            const std::int64_t perMille = static_cast<std::int64_t>(done) * 1000 / announced;
            mPerMille.store(static_cast<std::int32_t>(std::clamp<std::int64_t>(perMille, 0, 1000)), kRelaxed);
        }
        broadcastEvent(kStatusLoadProgress);
        break;
    }
    case 1:
        broadcastEvent(kStatusMemoryUsed);
        break;
    case 8:
        broadcastEvent(kStatusMemoryLimit);
        break;
    default:
        break;
    }
}

// --- IGuitar ------------------------------------------------------------------------

int Sampler::GetNumInstruments()
{
    DeliverNotifications();
    // The exchange consumes the request, so 0 is answered once for it and a later call returns the
    // list's count again.
    if (mRescanWanted.exchange(false)) {
        // A bank manager made a bank: the next EnumInstruments searches again.
        mBanksEnumerated = false;
        return 0;
    }
    if (mDiscovery->GetUIDelegate() && mDiscovery->IsDialogPending()) {
        mDiscovery->ClearDialogPending();
        mBanksEnumerated = false;
        return 0;
    }
    return static_cast<int>(mInstruments.Count());
}

void Sampler::GetInstrumentInfo(int index, SInstrumentInfo& info)
{
    DeliverNotifications();
    // Cleared first, so an index outside the list leaves an empty name.
    info.status = 0;
    info.name[0] = 0;
    if (index < 0)
        return;
    int i = 0;
    for (auto it = mInstruments.First(); it; ++it, ++i) {
        if (i != index)
            continue;
        String text = it->bankName;
        text += "::";
        text += it->name;
        std::strncpy(info.name, text.c_str(), SInstrumentInfo::kNameSize - 1);
        // strncpy writes no terminator when the text fills the space, so a long name is cut and
        // ended here.
        info.name[SInstrumentInfo::kNameSize - 1] = 0;
        return;
    }
}

const BankItem* Sampler::InstrumentAt(int index) const
{
    if (index < 0)
        return nullptr;
    int i = 0;
    for (auto it = mInstruments.First(); it; ++it, ++i)
        if (i == index)
            return it.Item();
    return nullptr;
}

int Sampler::GetCurrentInstrument()
{
    int index = 0;
    for (auto it = mInstruments.First(); it; ++it, ++index)
        if (*it == mCurrent)
            return index;
    return -1;
}

int Sampler::SetCurrentInstrument(int index)
{
    DeliverNotifications();
    {
        StructureChange change(*this);
        // Voices stop before the index is checked, so even an invalid index silences the sampler.
        // The inner scope frees the lock before the preset is loaded.
        StopAll(0);
    }
    const BankItem* item = InstrumentAt(index);
    if (!item)
        return 0;
    // A copy, so the loading below does not depend on the list entry staying in place.
    const BankItem chosen = *item;
    const int kind = GetDefaults(chosen.bankName);
    mGlobals.SetKind(kind);
    LoadPreset(chosen);
    return kind;
}

void Sampler::AddCurInstrChangedDelegate(Delegate* d)
{
    if (d)
        mInstrumentChanged.Add(Ref<Delegate>(d));
}

void Sampler::RemoveCurInstrChangedDelegate(Delegate* d)
{
    if (d)
        mInstrumentChanged.Remove(Ref<Delegate>(d));
}

void Sampler::EnumInstruments()
{
    DeliverNotifications();
    if (EnumerateIfNeeded())
        mInstrumentChanged();
}

void Sampler::ForceEnumInstruments()
{
    mBanksEnumerated = false;
    EnumInstruments();
}

void Sampler::SetUIDelegate(UIDelegate* delegate)
{
    mDiscovery->SetUIDelegate(delegate);
}

bool Sampler::CanLocateBanks() const
{
    return true;
}

void Sampler::EnumBanks()
{
    mDiscovery->EnumBanks();
}

float Sampler::DiscoveryHost::GetDiscoveryRate()
{
    return mSampler.mGlobals.SampleRate();
}

std::unique_ptr<BankCatalog> Sampler::DiscoveryHost::CreateBankCatalog()
{
    ISamplerStorageFactory* factory = mSampler.StorageFactory();
    if (!factory)
        return nullptr;
    return std::make_unique<StorageBankCatalog>(
        factory->QuerySamplerStorage(static_cast<SamplerEngine*>(&mSampler)));
}

void Sampler::DiscoveryHost::ReselectCurrentInstrument()
{
    // Looked up by bank and number because a new enumeration may have moved the instrument to
    // another index. If it is gone, nothing is selected.
    const int index = mSampler.GetInstrumentAsPreset(mSampler.mCurrent.bankName, mSampler.mCurrent.number);
    if (index >= 0)
        mSampler.SetCurrentInstrument(index);
}

void Sampler::DiscoveryHost::BankManagerFinished()
{
    // Only raises a flag; GetNumInstruments acts on it later, and no search starts from here.
    mSampler.mRescanWanted.store(true);
}

// --- ISampler -----------------------------------------------------------------------

void Sampler::SetParCapture(int, bool)
{
    DeliverNotifications();
}

void Sampler::SetPar(int par, int value)
{
    // A host automating from its audio thread: the change is posted, not delivered here.
    if (!IsAudioThread())
        DeliverNotifications();
    const int row = SamplerPars::RowOf(par);
    if (row >= 0)
        mGlobals.SetSmplPar(row, value);
}

int Sampler::GetPar(int par)
{
    const int row = SamplerPars::RowOf(par);
    if (row >= 0)
        return mGlobals.smplPars.GetPar(row);
    // Ids without a row are live status values, which SetPar ignores; unknown ids read as 0.
    switch (par) {
    case kStatusLoadProgress:
        return mPerMille.load(kRelaxed);
    case kStatusVoices:
        return ActiveVoices();
    case kStatusPeakVoices:
        return PeakVoices();
    case kStatusMemoryUsed:
        return static_cast<int>(MemoryUsed());
    case kStatusMemoryLimit:
        return static_cast<int>(MemoryLimit());
    case kStatusDiskLosses:
        return static_cast<int>(PitchShifter::sDsLosses.load(kRelaxed));
    case kStatusProcessLevel:
        return mGlobals.ProcessLevel();
    default:
        return 0;
    }
}

bool Sampler::GetParInfo(int par, tagSamplerParamInfo* info, unsigned long size) const
{
    const int row = SamplerPars::RowOf(par);
    // The size check keeps the copy from running past a caller's smaller structure.
    if (row < 0 || !info || size < sizeof(tagSamplerParamInfo))
        return false;
    *info = mGlobals.smplPars.InfoForKind(row);
    return true;
}

bool Sampler::IsCheckBox(int par) const
{
    const int row = SamplerPars::RowOf(par);
    if (row < 0)
        return false;
    const tagSamplerParamInfo& info = SamplerPars::sInfo[row];
    // A range of exactly one step leaves two values, on and off.
    return info.maximum - info.minimum == 1;
}

void Sampler::AddParChangedDelegate(Delegate1<int>* d)
{
    if (d)
        mGlobals.parChanged.Add(Ref<Delegate1<int>>(d));
}

void Sampler::RemoveParChangedDelegate(Delegate1<int>* d)
{
    if (d)
        mGlobals.parChanged.Remove(Ref<Delegate1<int>>(d));
}

void Sampler::AddAllParsChangedDelegate(Delegate* d)
{
    if (d)
        mAllParsChanged.Add(Ref<Delegate>(d));
}

void Sampler::RemoveAllParsChangedDelegate(Delegate* d)
{
    if (d)
        mAllParsChanged.Remove(Ref<Delegate>(d));
}

void Sampler::SetState(int par, bool on)
{
    if (!IsAudioThread())
        DeliverNotifications();
    const int row = SamplerPars::RowOf(par);
    if (row >= 0)
        mGlobals.SetSmplState(row, on ? 1 : 0);
}

bool Sampler::GetState(int par)
{
    const int row = SamplerPars::RowOf(par);
    return row >= 0 && mGlobals.smplPars.GetState(row);
}

void Sampler::Reset()
{
    DeliverNotifications();
    SamplerPars& p = mGlobals.smplPars;
    // These rows survive the reset: their pairs are saved before init and put back before the
    // listeners hear of the change.
    static constexpr int kKept[] = {kRowRsmplQ, kRowPtBRange, kRowPchQual, kRowMemEcon};
    std::int32_t kept[4];
    for (int i = 0; i < 4; ++i)
        kept[i] = p.GetPair(kKept[i]);
    // Rows with an item id go back to their defaults; the engine settings have none.
    p.init(0);
    for (int i = 0; i < 4; ++i)
        p.SetPair(kKept[i], kept[i]);
    mAllParsChanged();
    StructureChange change(*this);
    // The rows have changed, so the values derived from them are worked out again, under the lock
    // so that no block renders halfway through.
    mGlobals.Par2Smpl();
    mGlobals.Stat2Smpl();
    for (Channel* ch : mGlobals.channels)
        if (ch)
            ch->Reset();
}

// --- Folders ------------------------------------------------------------------------

String Sampler::GetAppFolder()
{
    String path = Module::GetFolderPath();
    // Removes up to three trailing components, then cuts back to the slash before the next and
    // keeps that slash: "/a/b/c/d/e" becomes "/a/b", then "/a/". A path without a slash comes back
    // unchanged.
    for (int i = 0; i < 3; ++i) {
        const int slash = path.ReverseFind('/');
        if (slash >= 0)
            path = path.Left(slash);
    }
    const int slash = path.ReverseFind('/');
    if (slash >= 0)
        path = path.Left(slash + 1);
    return path;
}

} // namespace Zorvanta
