// One audio block and the host's MIDI: the parameter mapping of ProcessEvent, the event
// handler every scheduled event ends in, the guitar engine's millisecond clock, and the
// render of each pass into the host's outputs as the layout routes them.
#include "plugin/QelSoftSynth.h"

#include "base/RealTime.h"
#include "guitar/GuitarEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace plugin::config;

namespace Zorvanta {

namespace {

// A stereo output of one instrument channel gets that channel at this level on both sides.
constexpr double kMonoToStereo = 0.707;

// NRPN selection: no parameter while the number is 127/127.
constexpr int32_t kNrpnNoneSelected = 16383;
constexpr int kNrpnSlots = 37;

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControl = 0xB0;

template<class Sample> void Silence(Sample* out, int frames)
{
    std::fill(out, out + frames, Sample(0));
}

} // namespace

// --- The millisecond clock -----------------------------------------------------------------

int64_t QelSoftSynth::ClockMs(int64_t frames) const
{
    return mClockBaseMs + static_cast<int64_t>(std::floor(static_cast<double>(frames) * 1000.0 / mSampleRate));
}

int64_t QelSoftSynth::LastTimerStep() const
{
    return mContext ? mContext->mRunBase + mContext->mLastTimerTime : 0;
}

void QelSoftSynth::OpenRun()
{
    if (mAfterProcess && mContext) {
        mContext->BeginRun();
        // Packets are stamped from the run's true first frame, not its whole millisecond.
        const double start = static_cast<double>(mClockBaseMs) + static_cast<double>(mClockFrames) * 1000.0 / mSampleRate;
        mContext->SetRunOffset(start - static_cast<double>(mContext->mRunBase));
        mAfterProcess = false;
    }
}

void QelSoftSynth::StepTimerTo(int64_t ms)
{
    QelSoftSynthContext& c = *mContext;
    while (c.mLastTimerTime + c.mTimerPeriod <= ms) {
        c.mLastTimerTime += c.mTimerPeriod;
        c.mCurrMsec = c.mLastTimerTime + c.mRunBase;
        mEngine.OnTimer();
        ++mTimerSteps;
    }
}

void QelSoftSynth::before_process(int frames, bool last)
{
    OpenRun();
    mParts.midi->Process(frames, last);
    const int64_t end = ClockMs(mClockFrames + frames) - mContext->mRunBase;
    StepTimerTo(end);
    mContext->mCurrMsec = end + mContext->mRunBase;
    mClockFrames += frames;
    FlushDisplayEvents();
}

void QelSoftSynth::process_event(const char* message, long frame)
{
    if (!mContext)
        return;
    OpenRun();
    const long at = std::clamp<long>(frame, 0, mBlockSize);
    StepTimerTo(ClockMs(mClockFrames + at) - mContext->mRunBase);
    const uint8_t m[4] = {static_cast<uint8_t>(message[0]), static_cast<uint8_t>(message[1]),
        static_cast<uint8_t>(message[2]), static_cast<uint8_t>(message[3])};
    if (mZuruvove->parameters().GetPar(0) != 0 && mZuruvove->ProcessEvent(m, static_cast<int>(at))) {
        const bool allNotesOff = (m[0] & 0xF0) == kControl && m[1] == 123;
        if (!allNotesOff)
            return;
    }
    mEngine.OnInput(MXMidiPkt(m[0], m[1], m[2], m[3]), false);
}

void QelSoftSynth::MidiOwner::HandleMidiEvent(const uint8_t* message, long frame)
{
    mSynth.process_event(reinterpret_cast<const char*>(message), frame);
}

void QelSoftSynth::MidiOwner::HostTempoChanged(int tempo)
{
    mSynth.SetKnobFrom(kKnobTempo, tempo);
    if (ISampler* sampler = mSynth.GetISampler())
        sampler->SetPar(kSamplerTempo, tempo);
}

// --- Host MIDI ------------------------------------------------------------------------------

void QelSoftSynth::SetKeysHeld(long count)
{
    mKeysHeld = std::max(count, 0L);
    if (mKnobs && Knob(kKnobKeysHeld) != mKeysHeld)
        SetKnobFrom(kKnobKeysHeld, mKeysHeld);
}

void QelSoftSynth::SetKnobFrom(long knob, long value)
{
    if (!IsAudioThread()) {
        SetKnob(knob, value);
        return;
    }
    GuitarEngine::AudioSection engine(mEngine);
    if (engine) {
        SetKnob(knob, value);
        return;
    }
    for (int i = 0; i < mKeptKnobCount; ++i) {
        if (mKeptKnobs[i].knob == knob) {
            mKeptKnobs[i].value = value;
            return;
        }
    }
    if (mKeptKnobCount < kKeptKnobs)
        mKeptKnobs[mKeptKnobCount++] = {knob, value};
    else
        ++mKeptKnobsDropped;
}

void QelSoftSynth::WriteKeptKnobs()
{
    for (int i = 0; i < mKeptKnobCount; ++i)
        SetKnob(mKeptKnobs[i].knob, mKeptKnobs[i].value);
    mKeptKnobCount = 0;
}

void QelSoftSynth::CountPatternPlay(int step)
{
    // The count a write still waiting gives, else the knob's.
    long count = Knob(kKnobPatternStarts);
    for (int i = 0; i < mKeptKnobCount; ++i)
        if (mKeptKnobs[i].knob == kKnobPatternStarts)
            count = mKeptKnobs[i].value;
    if (step < 0 && count < 1)
        return;
    SetKnobFrom(kKnobPatternStarts, count + step);
}

void QelSoftSynth::handleNRPN()
{
    const int32_t h = mNrpnHigh;
    const int32_t s = mNrpnLow;
    if (s >= kNrpnSlots || h >= 6)
        return;
    const long slot = kCtrlFirstKnob + kCtrlSlotKnobs * s;
    const int32_t wide = mNrpnDataHigh * 128 + mNrpnDataLow - 8192;
    switch (h) {
    case 1:
        if (mNrpnDataHigh <= 46)
            SetQBPar(static_cast<int>(slot), mNrpnDataHigh - 5);
        break;
    case 2:
        SetQBPar(static_cast<int>(slot + 1), mNrpnDataHigh != 0 ? 1 : 0);
        break;
    case 3:
        // Attributes 0 to 2 are switches: one bit each.
        SetQBPar(static_cast<int>(slot + 3), (mNrpnDataHigh & 1) != 0 ? 1 : 0);
        SetQBPar(static_cast<int>(slot + 4), (mNrpnDataHigh & 2) != 0 ? 1 : 0);
        SetQBPar(static_cast<int>(slot + 5), (mNrpnDataHigh & 4) != 0 ? 1 : 0);
        break;
    case 4:
        SetQBPar(static_cast<int>(slot + 6), wide);
        break;
    case 5:
        SetQBPar(static_cast<int>(slot + 7), wide);
        break;
    default:
        break;
    }
}

void QelSoftSynth::ProcessEvent(const char* message, int deltaFrames)
{
    if (!message || !mContext)
        return;
    AudioThreadScope audio;
    RecordRenderThread();
    // While a state is being applied the knobs the mapping reads are being replaced: the
    // event waits for the next call that gets the lock.
    CriticalSectionTryLock state(mStateLock);
    if (!state.held()) {
        if (mHeldCount < kHeldHostEvents)
            std::memcpy(mHeld[mHeldCount++].message, message, 4);
        return;
    }
    DeliverHeldEvents();
    MapHostEvent(message, deltaFrames);
}

void QelSoftSynth::DeliverHeldEvents()
{
    for (int i = 0; i < mHeldCount; ++i)
        MapHostEvent(mHeld[i].message, 0);
    mHeldCount = 0;
}

void QelSoftSynth::MapHostEvent(const char* message, int deltaFrames)
{
    // The knobs this reads and writes are the engine's to serialise (SetKnobFrom).
    GuitarEngine::AudioSection engine(mEngine);
    uint8_t m[4] = {static_cast<uint8_t>(message[0]), static_cast<uint8_t>(message[1]),
        static_cast<uint8_t>(message[2]), static_cast<uint8_t>(message[3])};
    const long frame = std::max(deltaFrames, 0);
    // A parameter writes knobs: without the engine it waits for the next pass that has it.
    const auto setParam = [&](int index, float value) {
        if (engine)
            SetParam(index, value);
        else
            KeepParam(index, value);
    };

    if (m[0] == 0xF0) {
        if (m[1] < GetParamNum())
            setParam(m[1], std::min<int>(m[2], 127) / 127.0f);
        return;
    }
    const uint8_t kind = m[0] & 0xF0;
    if (kind >= kNoteOff && kind < 0xF0) {
        m[1] &= 0x7F;
        m[2] &= 0x7F;
    }
    if (kind == kControl) {
        const int c = m[1];
        const bool selected = mNrpnHigh * 128 + mNrpnLow < kNrpnNoneSelected;
        if (c == 99) {
            mNrpnHigh = m[2];
        } else if (c == 98) {
            mNrpnLow = m[2];
        } else if (c == 6 && selected) {
            mNrpnDataHigh = m[2];
            if (mNrpnHigh >= 1 && mNrpnHigh <= 3)
                handleNRPN();
        } else if (c == 38 && selected) {
            mNrpnDataLow = m[2];
            if (mNrpnHigh == 4 || mNrpnHigh == 5)
                handleNRPN();
        } else {
            const int p = Ctrl2Par(c);
            if (p >= 0 && p < GetParamNum() && c != 64) {
                setParam(p, m[2] / 127.0f);
                return;
            }
            if (c == 121) {
                static constexpr uint8_t kCentre[4] = {0xE0, 0, 64, 0};
                mParts.midi->Receive(kCentre, frame, false);
                process_event(reinterpret_cast<const char*>(kCentre), frame);
            }
            if (c == 123)
                SetKeysHeld(0); // every note is off
        }
    }
    ReceiveNote(m, frame);
}

void QelSoftSynth::ReceiveNote(uint8_t* m, long frame)
{
    const uint8_t kind = m[0] & 0xF0;
    if (kind == kNoteOff || kind == kNoteOn) {
        const int channel = m[0] & 0x0F;
        const int received = m[1];
        const bool on = kind == kNoteOn && m[2] != 0;
        uint8_t& sent = mSentKeys[channel][received];
        if (on || sent == 0) {
            const long shifted = received + 12 * Knob(kKnobOctave);
            m[1] = static_cast<uint8_t>(std::clamp<long>(shifted, 0, 127));
        } else {
            m[1] = static_cast<uint8_t>(sent - 1); // where the note-on went
        }
        sent = on ? static_cast<uint8_t>(m[1] + 1) : 0;
        SetKeysHeld(mKeysHeld + (on ? 1 : -1));
        OnEvent(SPlaybackEvent {static_cast<uint8_t>(on ? 11 : 10), static_cast<uint8_t>(m[1] & 127), 0,
            static_cast<uint8_t>(m[2] & 127)});
    }
    mParts.midi->Receive(m, frame, false);
}

void QelSoftSynth::OnKey(bool down, int key)
{
    const uint8_t k = static_cast<uint8_t>(key & 127);
    const uint8_t m[4] = {static_cast<uint8_t>(down ? 0x9C : 0x8C), k, 100, 0};
    mParts.midi->Receive(m, 0, true);
    OnEvent(SPlaybackEvent {static_cast<uint8_t>(down ? 11 : 10), k, 0, 100});
}

// --- Rendering ------------------------------------------------------------------------------

template<class Sample> void QelSoftSynth::Render(Sample** outputs, int frames, bool replacing)
{
    auto render = [this, replacing](Sample** buffers, int n) {
        if constexpr (std::is_same_v<Sample, double>) {
            (void)replacing; // double blocks always replace
            mSynth->Process64BitReplacing(buffers, n);
        } else if (replacing) {
            mSynth->ProcessReplacing(buffers, n);
        } else {
            mSynth->Process(buffers, n);
        }
    };
    if (mNumOutputs == 1 && mChannelsPerOutput == 2) {
        render(outputs, frames);
        return;
    }
    std::vector<Sample>& mono = [this]() -> std::vector<Sample>& {
        if constexpr (std::is_same_v<Sample, double>)
            return mMonoBuffer64;
        else
            return mMonoBuffer;
    }();
    const int n = std::min(frames, static_cast<int>(mono.size()));
    const int channels = std::min({InstrumentChannels(), mNumOutputs, 4});
    // Outputs without an instrument channel render into the work buffer.
    Sample* buffers[4] = {mono.data(), mono.data(), mono.data(), mono.data()};
    for (int i = 0; i < channels; ++i)
        buffers[i] = outputs[i * mChannelsPerOutput];
    if (!replacing)
        Silence(mono.data(), n); // adding into it must not build up
    render(buffers, n);
    if (mChannelsPerOutput == 2) {
        for (int i = 0; i < channels; ++i) {
            Sample* left = outputs[2 * i];
            Sample* right = outputs[2 * i + 1];
            for (int f = 0; f < n; ++f)
                left[f] = right[f] = static_cast<Sample>(kMonoToStereo * left[f]);
        }
    }
    if (replacing) {
        for (int i = channels; i < mNumOutputs; ++i) {
            for (int c = 0; c < mChannelsPerOutput; ++c)
                Silence(outputs[i * mChannelsPerOutput + c], n);
        }
    }
}

template<class Sample> void QelSoftSynth::ProcessBlock(Sample** outputs, int frames, bool replacing)
{
    if (!mContext || !mSynth || !outputs || frames <= 0)
        return;
    AudioThreadScope audio;
    RecordRenderThread();
    const int block = std::max(1, mBlockSize);
    const int channels = std::min(mNumChannels, kMaxHostChannels);
    Sample* pass[kMaxHostChannels] = {};
    for (int done = 0, n = 0; done < frames; done += n) {
        n = std::min(block, frames - done);
        // A state being applied replaces what the Joystick mode, the MIDI part and the
        // engine's clock use: such a pass renders with the sampler alone, the received
        // events wait in the MIDI part, and the clock catches up at the next pass.
        CriticalSectionTryLock state(mStateLock);
        if (!state.held()) {
            mClockFrames += n;
        } else {
            DeliverHeldEvents();
            GuitarEngine::AudioSection engine(mEngine);
            if (engine) {
                WriteKeptKnobs();
                ApplyKeptParams();
            }
            mContext->SetRunFrames(n);
            mZuruvove->Render(n);
            before_process(n, done + n >= frames);
        }
        for (int c = 0; c < channels; ++c)
            pass[c] = outputs[c] + done;
        Render(pass, n, replacing);
        mAfterProcess = true;
    }
    // Events handled before the next call (play mode Off) fall within a whole block.
    mContext->SetRunFrames(block);
}

void QelSoftSynth::ProcessReplacing(float** outputs, int frames)
{
    ProcessBlock(outputs, frames, true);
}

void QelSoftSynth::Process(float** outputs, int frames)
{
    ProcessBlock(outputs, frames, false);
}

void QelSoftSynth::Process64BitReplacing(double** outputs, int frames)
{
    ProcessBlock(outputs, frames, true);
}

} // namespace Zorvanta
