// kavelin --render of 1 and 10 minutes of output (a strummed chord, then silence up to a
// last controller), each run as its own process: it reports the process's peak resident
// memory, which must not grow with the length of the render, and the render's speed.
#include "BenchKit.h"
#include "ProgramRun.h"
#include "SmfKit.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

// 480 ticks per quarter note at 120 beats per minute: 960 ticks a second. The chord is
// held in the chord zone and strummed by the first stroke key; the controller ends it.
std::string Phrase(int seconds)
{
    smfkit::Track track;
    track.tempo(0, 500000).on(192, 0, 48, 90).on(0, 0, 52, 90).on(0, 0, 55, 90).on(48, 0, 79, 110);
    track.off(480, 0, 79).off(0, 0, 48).off(0, 0, 52).off(0, 0, 55);
    track.raw(static_cast<uint32_t>(seconds * 960 - 720), {0xB0, 7, 100}).end();
    return smfkit::Header(0, 1, 480) + track.chunk();
}

void RenderPeakMemory(benchmark::State& state)
{
    kvbench::UsePrivateFolders();
    const int seconds = static_cast<int>(state.range(0)) * 60;
    kvtest::TempDir dir;
    const std::string mid = dir.file("phrase.mid");
    const std::string wav = dir.file("out.wav");
    kvtest::WriteFileBytes(mid, Phrase(seconds));
    double peakMb = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kvtest::ProgramRun run(KAVELIN_PROGRAM, {"--render", mid, "--out", wav, "--no-restore"});
        if (run.Wait(600) != 0) {
            state.SkipWithError("the render failed");
            break;
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakMb = static_cast<double>(run.PeakResidentKb()) / 1024.0;
    }
    state.counters["peak_rss_MB"] = peakMb;
    // The render's length is the phrase and the file device's two-second tail.
    state.counters["x_real_time"] = wall > 0.0 ? (seconds + 2) / wall : 0.0;
}

} // namespace

BENCHMARK(RenderPeakMemory)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
