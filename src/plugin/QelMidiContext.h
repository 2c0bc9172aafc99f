#pragma once
// The MIDI part's clocks. A MidiClock holds a position in frames and in quarter notes at
// the start of the block being processed, the tempo and meter, and the position at the
// last tempo change (the anchor); it converts between ticks (960 a quarter) and frame
// offsets from that position. QelMidiContext is such a clock as the chain members see it
// (Zorvanta::MidiContext, numbering bars and beats from 1); the MIDI part keeps two, the
// main one and the preview's.
//
// Host values are checked before use: a tempo that is not a positive number below 10000,
// or a meter whose numerator is below 1 or whose denominator is not a power of two from 1
// to 64, is ignored, so no conversion ever divides by zero.
//
// Thread roles: everything [audio] while processing runs (the MIDI part's own fields),
// [control] before it starts.
#include "looper/MidiEffect.h"
#include "plugin/MidiTransport.h"

#include <cstdint>

namespace Zorvanta {

struct MidiClock {
    static constexpr int kTicksPerQuarter = 960;
    static constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;

    double sampleRate = 1.0;
    double frames = 0.0;
    double quarters = 0.0;
    double tempo = 120.0;
    double anchorFrames = 0.0;
    double anchorQuarters = 0.0;
    int numerator = 4;
    int denominator = 4;
    double quartersPerFrame = 120.0 / 60.0;

    // The first tick strictly after the position f frames on.
    int64_t positionAfterDeltaFrames(double f) const;
    // The first frame at or after which tick t is reached; 0 for "no tick".
    int64_t deltaFramesFromPosition(int64_t t) const;
    // The last frame strictly before tick t; 0 for "no tick".
    int64_t deltaFramesBeforePosition(int64_t t) const;
    // The tick at f frames from the position: floor(960 x (f x qpf + quarters)).
    int64_t tickAfterFrames(double f) const;
    // Stores r when it differs (and is positive) and recomputes quarters per frame.
    void setSampleRate(double r);
    // Anchors the position and recomputes quarters per frame.
    void updateTempoInfo();
    // Takes tempo and meter from a host context; true when the tempo changed.
    bool takeTempoAndMeter(const MidiContext* host);
    // Moves the position by a block of frames.
    void updateFrames(int blockFrames);
    // Tempo check used for every value a host gives.
    static bool IsUsableTempo(double tempo);
};

class QelMidiContext final : public MidiContext, public MidiClock {
public:
    int QuarterNoteLength() const override { return kTicksPerQuarter; }
    double Tempo() const override { return tempo; }
    // ((bar - 1) x numerator + beat - 1) x 3840 / denominator + tick.
    long BarPosition(int bar, int beat, int tick) const override;
    // Bars and beats from 1; a negative tick belongs to the beat before it.
    void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const override;
    int TimeSigNumerator() const override { return numerator; }
    int TimeSigDenominator() const override { return denominator; }

    // Tempo and meter from the host context when there is one; then frames and quarters.
    // A tempo change anchors them and recomputes quarters per frame.
    void update(const MidiContext* host, double newFrames, double newQuarters);
    // The same, with frames and quarters from the transport (operations 4 and 5) when it
    // exists.
    void update(const MidiContext* host, MidiTransportNotifier* notifier);
    // Tempo and meter only.
    void update(const MidiContext* host);
};

} // namespace Zorvanta
