/*
 * Converts between ticks and measure, beat and tick, turns loop engine events into MIDI messages,
 * and manages which processing context an effect uses. Rounding is built on the two virtual
 * conversions, so it follows the numbering of each context. An effect always has a context: a
 * shared default one until Initialize, its own until Terminate.
 */
#include "looper/ProcessContext.h"

#include "base/Assert.h"
#include "looper/Config.h"

namespace {

// Division rounding toward minus infinity.
long FloorDiv(long a, long b)
{
    const long q = a / b;
    // C++ division truncates toward zero, so an inexact negative result is lowered by one: -1 /
    // 480 gives 0 and becomes -1. b must not be 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

long ProcessContext::roundTick(long tick, int limit) const
{
    // Contexts number their first beat 0 or 1; the limit is counted from 1 either way,
    // so rounding to a bar works the same in both.
    int firstBeat = 0;
    convertTicksToMbt(0, nullptr, &firstBeat, nullptr);
    // beat starts at firstBeat so that a context that writes nothing still yields ordinal 1.
    int measure = 0, beat = firstBeat, inBeat = 0;
    convertTicksToMbt(tick, &measure, &beat, &inBeat);
    int ordinal = beat - firstBeat + 1;
    if (inBeat > 0) {
        ++ordinal;
        inBeat = 0;
    }
    // At 480 ticks in 4/4 counted from 0, tick 500 is beat 1 plus 20, so ordinal 2 becomes 3. With
    // limit 4 the result is 960; with limit 1 it is the next bar, 1920. Tick 1920 itself stays
    // put.
    if (ordinal > limit) {
        ordinal = limit;
        ++measure;
    }
    return convertMbtToTicks(measure, ordinal - 1 + firstBeat, inBeat);
}

Zorvanta::MidiEvent LooperProcessContext::ToMidiEvent(const MfxEvent& e, long time)
{
    Zorvanta::MidiEvent m;
    m.time = time;
    const uint8_t ch = e.mChannel & 0x0F;
    switch (e.mKind) {
    case MfxEvent::Note:
        m.status = 0x90 | ch;
        m.data1 = e.mKey;
        m.data2 = e.mVelocity;
        m.duration = e.mDuration;
        break;
    case MfxEvent::KeyAft:
        m.status = 0xA0 | ch;
        m.data1 = e.mKey;
        m.data2 = e.mPressure;
        break;
    case MfxEvent::Control:
        m.status = 0xB0 | ch;
        m.data1 = e.mKey;
        m.data2 = e.mVelocity;
        break;
    case MfxEvent::Patch:
        m.status = 0xC0 | ch;
        m.data1 = e.mKey;
        break;
    case MfxEvent::ChanAft:
        m.status = 0xD0 | ch;
        m.data1 = e.mPressure;
        break;
    case MfxEvent::Wheel: {
        // Shifts -8192..8191 to 0..16383 and splits it into 7-bit halves, low half first: 0 gives
        // 0 and 64, 100 gives 100 and 64.
        const int w = e.mWheel + 8192;
        m.status = 0xE0 | ch;
        m.data1 = static_cast<uint8_t>(w % 128);
        m.data2 = static_cast<uint8_t>(w / 128);
        break;
    }
    default:
        break;
    }
    return m;
}

void LooperProcessContext::outputEvent(MfxEvent& event, long time)
{
    // Uses the time argument, since the event's own 32-bit time may be saturated.
    mQueue.InsertEvent(ToMidiEvent(event, time));
}

OfflineProcessContext::OfflineProcessContext(int ticksPerQuarter) : ProcessContext(ticksPerQuarter)
{
    mTrack.mTPQ = ticksPerQuarter;
}

void OfflineProcessContext::SetMeter(int numerator, int denominator)
{
    mTrack.mNumerator = static_cast<int16_t>(numerator);
    // The denominator is only stored in the track; the conversions below count a beat as a quarter
    // note whatever it is.
    mTrack.mDenominator = static_cast<int16_t>(denominator);
}

long OfflineProcessContext::convertMbtToTicks(int measure, int beat, int tick) const
{
    return (long(mTrack.mNumerator) * measure + beat) * mTPQ + tick;
}

void OfflineProcessContext::convertTicksToMbt(long tick, int* measure, int* beat, int* inBeat) const
{
    // Flooring keeps beat and tick non-negative before zero: at 480 ticks in 4/4, tick -1 is
    // measure -1, beat 3, tick 479. The fallback to 4 avoids a zero divisor.
    const long numerator = mTrack.mNumerator > 0 ? mTrack.mNumerator : 4;
    const long beats = mTPQ > 0 ? FloorDiv(tick, mTPQ) : 0;
    const long m = FloorDiv(beats, numerator);
    if (measure)
        *measure = static_cast<int>(m);
    if (beat)
        *beat = static_cast<int>(beats - m * numerator);
    if (inBeat)
        *inBeat = static_cast<int>(tick - beats * mTPQ);
}

namespace looper {

int NullMidiContext::QuarterNoteLength() const
{
    return config::kNullContextTPQ;
}

long NullMidiContext::BarPosition(int bar, int beat, int tick) const
{
    return (long(bar) * 4 + beat) * config::kNullContextTPQ + tick;
}

void NullMidiContext::GetBar(long tick, int* bar, int* beat, int* tickInBeat) const
{
    const long q = config::kNullContextTPQ;
    // With 480 ticks, tick 2500 is beat 5 overall, hence bar 1, beat 1, tick 100.
    if (bar)
        *bar = static_cast<int>(tick / q / 4);
    if (beat)
        *beat = static_cast<int>((tick / q) % 4);
    if (tickInBeat)
        *tickInBeat = static_cast<int>(tick % q);
}

MidiProcessContext::MidiProcessContext(Zorvanta::MidiContext* context)
    : ProcessContext(context ? context->QuarterNoteLength() : config::kNullContextTPQ)
    , mContext(context)
{
    // The base is built before this check runs, which is why the initializer handles null itself.
    ZV_ASSERT(context != nullptr);
}

long MidiProcessContext::convertMbtToTicks(int measure, int beat, int tick) const
{
    return mContext->BarPosition(measure, beat, tick);
}

void MidiProcessContext::convertTicksToMbt(long tick, int* measure, int* beat, int* inBeat) const
{
    int m = 0, b = 0, t = 0;
    // Locals stand in for null pointers, so GetBar is always given three valid ones.
    mContext->GetBar(tick, measure ? measure : &m, beat ? beat : &b, inBeat ? inBeat : &t);
}

MidiProcessContext* default_context()
{
    // Declared first and so destroyed last, because context keeps a pointer to it.
    static NullMidiContext nullContext;
    static MidiProcessContext context(&nullContext);
    return &context;
}

void delete_context(ProcessContext* context)
{
    if (context && context != default_context())
        delete context;
}

MidiProcessorBase::MidiProcessorBase() : mContext(default_context()) {}

MidiProcessorBase::~MidiProcessorBase()
{
    // disconnect is not called: the derived part is already gone here, so a class that needs it
    // must call Terminate earlier.
    delete_context(mContext);
}

void MidiProcessorBase::Initialize(Zorvanta::MidiContext* context)
{
    ZV_SAFE_ASSERT_RETURN(context != nullptr, );
    // A second Initialize starts over rather than leaving the first context behind.
    if (isConnected())
        Terminate();
    // Made current before connect, so connect can already use it.
    mContext = new MidiProcessContext(context);
    connect();
}

void MidiProcessorBase::Terminate()
{
    ProcessContext* old = mContext;
    // disconnect still sees the old context, which is destroyed only after mContext has moved to
    // the default.
    disconnect();
    mContext = default_context();
    delete_context(old);
}

} // namespace looper
