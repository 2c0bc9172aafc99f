// One key event through the guitar engine as the front object delivers it: a chord held
// in the chord zone, then a stroke key pressed and released, each followed by the timer
// steps that play its strum (goal: far under one audio block; aim under 5 microseconds
// per event).
#include "BenchKit.h"
#include "GuitarKit.h"

#include <benchmark/benchmark.h>

namespace {

using kvbench::FixedIterations;

// Note-ons among the packets the engine sent since `from`.
size_t NotesPlayed(const kvtest::GuitarRig& rig, size_t from)
{
    size_t notes = 0;
    for (size_t i = from; i < rig.context.output.size(); ++i) {
        if (rig.context.output[i].IsNoteOn())
            ++notes;
    }
    return notes;
}

// The context double records every packet: empty it now and then, outside the timing.
void Trim(benchmark::State& state, kvtest::GuitarRig& rig)
{
    if (rig.context.output.size() <= (1 << 19))
        return;
    state.PauseTiming();
    rig.context.output.clear();
    rig.context.hostOutput.clear();
    rig.context.indicators.clear();
    state.ResumeTiming();
}

void StrokeKeyEvent(benchmark::State& state)
{
    kvtest::GuitarRig rig;
    rig.SetKnob(99, 2);
    rig.context.Reserve(1 << 20);
    rig.context.mCurrMsec = 1000;
    // The front object steps the timer before any key reaches the engine; a chord held
    // before that first step is never taken, and the strokes would play nothing.
    rig.engine.OnTimer();
    for (int key : {60, 64, 67})
        rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(key), 90), false);
    int64_t events = 0;
    bool checked = false;
    for (auto _ : state) {
        const size_t from = rig.context.output.size();
        for (int velocity : {100, 0}) {
            rig.engine.OnInput(MXMidiPkt(velocity ? 0x90 : 0x80, 80, static_cast<uint8_t>(velocity)), false);
            // The strum falls due over the next 30 ms; the front object steps the timer
            // before each event and at each block's end.
            for (int ms = 0; ms < 30; ms += 3) {
                rig.context.AdvanceMsec(3);
                rig.engine.OnTimer();
            }
            ++events;
        }
        if (!checked) {
            checked = true;
            if (NotesPlayed(rig, from) == 0) {
                state.SkipWithError("the stroke played no note");
                break;
            }
        }
        Trim(state, rig);
    }
    state.SetItemsProcessed(events);
}
BENCHMARK(StrokeKeyEvent)->Apply(FixedIterations);

void ChordChangeAndStroke(benchmark::State& state)
{
    kvtest::GuitarRig rig;
    rig.SetKnob(99, 2);
    rig.context.Reserve(1 << 20);
    rig.context.mCurrMsec = 1000;
    const int chords[2][3] = {{60, 64, 67}, {57, 60, 64}};
    int64_t events = 0;
    int i = 0;
    for (auto _ : state) {
        const int* chord = chords[i++ % 2];
        for (int k = 0; k < 3; ++k)
            rig.engine.OnInput(MXMidiPkt(0x90, static_cast<uint8_t>(chord[k]), 90), false);
        for (int velocity : {100, 0}) {
            rig.engine.OnInput(MXMidiPkt(velocity ? 0x90 : 0x80, 80, static_cast<uint8_t>(velocity)), false);
            for (int ms = 0; ms < 30; ms += 3) {
                rig.context.AdvanceMsec(3);
                rig.engine.OnTimer();
            }
        }
        for (int k = 0; k < 3; ++k)
            rig.engine.OnInput(MXMidiPkt(0x80, static_cast<uint8_t>(chord[k]), 0), false);
        events += 8;
        Trim(state, rig);
    }
    state.SetItemsProcessed(events);
}
BENCHMARK(ChordChangeAndStroke)->Apply(FixedIterations);

} // namespace
