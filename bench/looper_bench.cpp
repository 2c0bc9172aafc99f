// The loop engine on the audio path: a slice of a busy pattern played in order, and a
// locate hours into the song with a short pattern, which must cost about as much as a
// slice near the start (the engine finds the repetition by division, not by walking).
#include "looper/Looper.h"
#include "looper/ProcessContext.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Holds nothing; the engine's output is only counted.
class CountingQueue : public Zorvanta::MidiQueue {
public:
    void InsertEvent(const Zorvanta::MidiEvent&) override { ++count; }
    int size() override { return 0; }
    Zorvanta::MidiEvent at(int) override { return {}; }
    void clear() override {}
    void removeEventAt(int) override {}
    long count = 0;
};

// One bar of sixteenth notes at 480 ticks per quarter note.
Zorvanta::CMidiTrack Sixteenths()
{
    Zorvanta::CMidiTrack t;
    t.mTPQ = 480;
    for (int i = 0; i < 16; ++i) {
        MfxEvent e;
        e.mTime = i * 120;
        e.mKind = MfxEvent::Note;
        e.mKey = static_cast<uint8_t>(i % 8);
        e.mVelocity = 100;
        e.mDuration = 100;
        t.insert(e);
    }
    return t;
}

void Run(benchmark::State& state, long locate)
{
    looper::NullMidiContext null;
    looper::MidiProcessContext context(&null);
    Zorvanta::CriticalSection lock;
    Zorvanta::CMidiTrack track = Sixteenths();
    Zorvanta::LooperParameters params;
    Zorvanta::Looper engine(track, lock, context, &params);
    CountingQueue queue;
    long slice = 0;
    for (auto _ : state) {
        // Every window is a jump when locate is set; otherwise the windows follow.
        const long from = locate ? locate + (slice % 7) * 10000 : slice * 256;
        LooperProcessContext out(queue, from);
        engine.process(from, from + 255, out, 0);
        ++slice;
    }
    benchmark::DoNotOptimize(queue.count);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

static void PlayConsecutiveSlices(benchmark::State& state)
{
    Run(state, 0);
}
BENCHMARK(PlayConsecutiveSlices);

// Two hours in at 120 quarter notes a minute.
static void LocateTwoHoursIn(benchmark::State& state)
{
    Run(state, 2L * 3600 * 2 * 480);
}
BENCHMARK(LocateTwoHoursIn);
