/*
 * Converts between ticks, frames and bars for the MIDI part's clocks, and takes the host's tempo,
 * meter and position into them. A host tempo passes through takeTempoAndMeter, which screens it
 * and reports a change; update then stores the new position before updateTempoInfo anchors it and
 * derives quartersPerFrame, the ratio the frame conversions rest on. The conversions only read the
 * clock, so their results stay comparable until position or ratio moves. Nothing here locks.
 */
#include "plugin/QelMidiContext.h"

#include "plugin/MidiQueues.h"

#include <cmath>
#include <limits>

namespace Zorvanta {

namespace {

// Ticks and frames as 64-bit integers; a value a double cannot hold as one saturates.
int64_t ToInt64(double v)
{
    // Just below 2^63, so the casts cannot overflow; NaN fails the first test and gives the
    // negative limit.
    constexpr double kLimit = 9.2e18;
    if (!(v > -kLimit))
        return -static_cast<int64_t>(kLimit);
    if (!(v < kLimit))
        return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

bool IsUsableMeter(int numerator, int denominator)
{
    // A power of two up to 64 divides the 3840 ticks of a whole note exactly: 3840 / 64 is 60.
    return numerator >= 1 && numerator <= 64 && denominator >= 1 && denominator <= 64
        && (denominator & (denominator - 1)) == 0;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // Integer division truncates toward zero, so -1 / 960 gives 0 and is lowered to -1.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

bool MidiClock::IsUsableTempo(double t)
{
    return t > 0.0 && t < 10000.0;
}

int64_t MidiClock::tickAfterFrames(double f) const
{
    return ToInt64(std::floor(kTicksPerQuarter * (f * quartersPerFrame + quarters)));
}

int64_t MidiClock::positionAfterDeltaFrames(double f) const
{
    return tickAfterFrames(f) + 1;
}

int64_t MidiClock::deltaFramesFromPosition(int64_t t) const
{
    if (t == kNoTick)
        return 0;
    // With quarters 0 and quartersPerFrame 0.5, tick 1000 lies 1000 / 480 = 2.08 frames on, so the
    // result is 3; a tick already passed gives zero or less.
    return ToInt64(std::ceil((static_cast<double>(t) - kTicksPerQuarter * quarters) / (kTicksPerQuarter * quartersPerFrame)));
}

int64_t MidiClock::deltaFramesBeforePosition(int64_t t) const
{
    if (t == kNoTick)
        return 0;
    return deltaFramesFromPosition(t) - 1;
}

void MidiClock::setSampleRate(double r)
{
    if (!(r > 0.0) || r == sampleRate)
        return;
    sampleRate = r;
    quartersPerFrame = tempo / (60.0 * sampleRate);
}

void MidiClock::updateTempoInfo()
{
    // advanceSelfPlaying measures quarters from this anchor, so frames and quarters must be
    // current before the ratio changes.
    anchorFrames = frames;
    anchorQuarters = quarters;
    quartersPerFrame = tempo / (60.0 * sampleRate);
}

bool MidiClock::takeTempoAndMeter(const MidiContext* host)
{
    if (!host)
        return false;
    const int n = host->TimeSigNumerator();
    const int d = host->TimeSigDenominator();
    if (IsUsableMeter(n, d)) {
        numerator = n;
        denominator = d;
    }
    const double t = host->Tempo();
    if (!IsUsableTempo(t) || t == tempo)
        return false;
    tempo = t;
    return true;
}

void MidiClock::updateFrames(int blockFrames)
{
    frames += blockFrames;
    quarters += blockFrames * quartersPerFrame;
}

long QelMidiContext::BarPosition(int bar, int beat, int tick) const
{
    const int64_t beatTicks = kTicksPerWhole / denominator;
    int64_t beats = beat - 1;
    if (bar != 1)
        beats += static_cast<int64_t>(bar - 1) * numerator;
    return static_cast<long>(beats * beatTicks + tick);
}

void QelMidiContext::GetBar(long tick, int* bar, int* beat, int* tickInBeat) const
{
    // In 4/4, tick -1 has beat index -1, which gives bar 0, beat 4 and 959 ticks into the beat.
    const int64_t beatTicks = kTicksPerWhole / denominator;
    const int64_t beats = FloorDiv(static_cast<int64_t>(tick), beatTicks);
    if (tickInBeat)
        *tickInBeat = static_cast<int>(tick - beats * beatTicks);
    if (bar)
        *bar = static_cast<int>(FloorDiv(beats, numerator) + 1);
    if (beat)
        *beat = static_cast<int>(beats - FloorDiv(beats, numerator) * numerator + 1);
}

void QelMidiContext::update(const MidiContext* host, double newFrames, double newQuarters)
{
    const bool changed = takeTempoAndMeter(host);
    frames = newFrames;
    quarters = newQuarters;
    if (changed)
        updateTempoInfo();
}

void QelMidiContext::update(const MidiContext* host, MidiTransportNotifier* notifier)
{
    double f = frames;
    double q = quarters;
    if (notifier) {
        const double hf = notifier->PositionInFrames();
        const double hq = notifier->PositionInQuarters();
        // Both are taken or neither, so frames and quarters stay a matching pair.
        if (std::isfinite(hf) && std::isfinite(hq)) {
            f = hf;
            q = hq;
        }
    }
    update(host, f, q);
}

void QelMidiContext::update(const MidiContext* host)
{
    if (takeTempoAndMeter(host))
        updateTempoInfo();
}

} // namespace Zorvanta
