/*
 * Carries MIDI packets between an engine, a soft synth and an optional host MIDI output. Packets
 * queue in two rings until BeginRun moves the time base and drains them, one ring through OnOutput
 * and the other into the engine. OnOutput asks CurrentFrame for a position in the block, plays the
 * packet on the synth, and sends the host a filtered, rewritten copy. The host output's pointer,
 * flags and channel are atomics that OnOutput reads afresh for each packet.
 */
#include "plugin/QelSoftSynthContext.h"

#include "guitar/GuitarEngine.h"

#include <algorithm>
#include <cmath>

using namespace plugin::config;

namespace Zorvanta {

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControl = 0xB0;
constexpr uint8_t kPitchBend = 0xE0;

// Bits of the output NRPN state: the parameter number's low and high seven bits, and
// whether the RPN controllers chose it.
constexpr int32_t kLowBits = 0x7F;
constexpr int32_t kHighBits = 0x7F << 7;
constexpr int32_t kRpnBit = 1 << 14;

} // namespace

QelSoftSynthContext::QelSoftSynthContext(bool main, IZorvantaSoftSynth* synth)
    : mSynth(synth)
{
    SetMain(main);
}

QelSoftSynthContext::~QelSoftSynthContext() = default;

void QelSoftSynthContext::Init(MXEffect* effect, MXEngine* engine)
{
    MXContext::Init(effect, engine);
    // Null when the engine is not a GuitarEngine; note numbers then go out unmapped.
    mGuitar = dynamic_cast<GuitarEngine*>(engine);
}

long QelSoftSynthContext::GetCurrTick()
{
    return static_cast<long>(mCurrTick);
}

void QelSoftSynthContext::OnIndicatorInfo(const unsigned long& info)
{
    if (mEffect)
        mEffect->SendII(info);
}

void QelSoftSynthContext::OnIndicatorInfo(const unsigned long& info, long)
{
    if (mEffect)
        mEffect->SendII(info);
}

bool QelSoftSynthContext::GetTempoAt(int, long& time, int& tempo) const
{
    time = 0;
    tempo = kContextTempo;
    return true;
}

void QelSoftSynthContext::GetMeter(int& numerator, int& denominator) const
{
    numerator = 4;
    denominator = 4;
}

// --- Rings and runs -----------------------------------------------------------------------

bool QelSoftSynthContext::PutToRTBuf(const MXMidiPkt& pkt, int ring)
{
    // Ring 0 is the output ring; every other number selects the input ring.
    return (ring == 0 ? mOutputRing : mInputRing).Push(pkt);
}

void QelSoftSynthContext::BeginRun()
{
    // Keeps mRunBase + mLastTimerTime constant as the base moves: with base 1000, time 1500 and a
    // last timer of 480, the timer becomes -20 and the sum stays 1480. This must precede the base
    // update.
    mLastTimerTime -= mCurrMsec - mRunBase;
    mRunBase = mCurrMsec;
    // Drained after the base moves, because OnOutput computes frames from mRunBase.
    mOutputRing.TryDrain([this](const MXMidiPkt& pkt) { OnOutput(pkt, 0); });
    mInputRing.TryDrain([this](const MXMidiPkt& pkt) {
        if (mEngine)
            mEngine->OnInput(pkt, false);
    });
}

int QelSoftSynthContext::CurrentFrame() const
{
    if (!mSynth)
        return 0;
    // Milliseconds since the run base, less the offset, become frames: 5 ms at 48000 Hz with no
    // offset is frame 240, which a 128-frame run clamps to 127.
    const float frames
        = static_cast<float>((static_cast<double>(mCurrMsec - mRunBase) - mRunOffsetMs) * mSynth->mSampleRate / 1000.0);
    const int run = mRunFrames > 0 ? std::min(mRunFrames, mSynth->mBlockSize) : mSynth->mBlockSize;
    const int last = run > 0 ? run - 1 : 0;
    // The negated test also catches NaN, which a plain "less than zero" would let through to the
    // integer cast.
    if (!(frames >= 0.0f))
        return 0;
    if (frames >= static_cast<float>(last))
        return last;
    return static_cast<int>(std::floor(frames));
}

// --- Output -------------------------------------------------------------------------------

void QelSoftSynthContext::OnOutput(const MXMidiPkt& pkt, unsigned long)
{
    const int frame = CurrentFrame();
    if (mSynth && !mMidiOutOnly.load(std::memory_order_relaxed)) {
        const char message[4] = {static_cast<char>(pkt.mStatus), static_cast<char>(pkt.mData1),
            static_cast<char>(pkt.mData2), static_cast<char>(pkt.mData3)};
        // The synth gets the packet unaltered, before the channel and controller filtering below.
        mSynth->ProcessEvent(message, frame);
    }

    IMidiOut* out = mMidiOut.load(std::memory_order_acquire);
    if (!out || !mMidiOutEnabled.load(std::memory_order_relaxed))
        return;
    // Channels 15 and 16 carry the engine's private messages; data bytes are no message.
    if ((pkt.mStatus & 0x0F) > 13 || (pkt.mStatus & 0x80) == 0 || filterMidioutEvent(pkt))
        return;
    MXMidiPkt sent = pkt;
    const uint8_t kind = pkt.mStatus & 0xF0;
    if ((kind == kNoteOff || kind == kNoteOn) && mGuitar) {
        sent.mData1 = static_cast<uint8_t>(mGuitar->SoundingPitch(pkt.mData1) & 0x7F);
    } else if (kind == kPitchBend) {
        sent.mData1 &= 0x7F;
    }
    // Replaces the channel nibble, so 0x93 with channel 5 leaves as 0x95; system messages keep
    // their status.
    if (kind >= kNoteOff && kind <= kPitchBend)
        sent.mStatus = static_cast<uint8_t>(kind | mChannel.load(std::memory_order_relaxed));
    sent.mData3 = 0;
    out->SendEvent(sent, frame);
}

// Returns true when the packet must be withheld from the host. It also records the selected
// parameter number, so packets must arrive in order.
bool QelSoftSynthContext::filterMidioutEvent(const MXMidiPkt& pkt)
{
    if ((pkt.mStatus & 0xF0) != kControl)
        return false;
    const int32_t value = pkt.mData2 & 0x7F;
    switch (pkt.mData1) {
    case 99:
        mNrpnState = (mNrpnState & ~kHighBits) | value << 7;
        return true;
    case 98:
        mNrpnState = (mNrpnState & ~kLowBits) | value;
        return true;
    case 101:
        // Only the high seven bits are replaced, so either half may come first; from state 0,
        // value 1 gives 128 + 16384 = 16512.
        mNrpnState = (mNrpnState & ~kHighBits) | value << 7 | kRpnBit;
        return true;
    case 100:
        mNrpnState = (mNrpnState & ~kLowBits) | value | kRpnBit;
        return true;
    case 90:
        return true;
    case 6:
    case 38:
    case 96:
    case 97:
        // Data entry and increment or decrement are withheld only while a parameter is selected;
        // otherwise they pass as ordinary controllers.
        return mNrpnState != kNrpnNone && mNrpnState != kNrpnNull;
    default:
        return false;
    }
}

// --- Host output and flags ----------------------------------------------------------------

void QelSoftSynthContext::SetIMidiOut(IMidiOut* out)
{
    // Release pairs with the acquire load in OnOutput, so that whatever was written to the output
    // object beforehand is visible there.
    mMidiOut.store(out, std::memory_order_release);
}

bool QelSoftSynthContext::HasMidiOut() const
{
    return mMidiOut.load(std::memory_order_acquire) != nullptr;
}

void QelSoftSynthContext::SetMidiOutEnabled(bool on)
{
    // Turning this on has no effect without an output, so SetIMidiOut must come first.
    mMidiOutEnabled.store(on && HasMidiOut(), std::memory_order_relaxed);
}

void QelSoftSynthContext::SetMidiOutOnly(bool on)
{
    mMidiOutOnly.store(on && HasMidiOut(), std::memory_order_relaxed);
}

bool QelSoftSynthContext::IsMidiOutEnabled() const
{
    return mMidiOutEnabled.load(std::memory_order_relaxed);
}

bool QelSoftSynthContext::IsMidiOutOnly() const
{
    return mMidiOutOnly.load(std::memory_order_relaxed);
}

void QelSoftSynthContext::SetMidiOutChannel(int channel)
{
    // Out-of-range channels fall back to 0, since OnOutput ORs this value into the status byte and
    // larger ones would corrupt the message kind.
    mChannel.store(channel >= 0 && channel <= 15 ? channel : 0, std::memory_order_relaxed);
}

int QelSoftSynthContext::GetMidiOutChannel() const
{
    return mChannel.load(std::memory_order_relaxed);
}

} // namespace Zorvanta
