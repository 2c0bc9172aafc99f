#pragma once
// Shared by the benchmarks that load the engine library: private preferences and data
// folders, the processor time of the calling thread, a fixed iteration count on request.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <string>

namespace kvbench {

// Preferences and data folders of a throw-away place, so a run touches nothing of the
// user's.
inline void UsePrivateFolders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char pattern[] = "/tmp/kavelin-bench-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
        const std::string root = dir;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("KAVELIN_SYSTEM_DATA_DIR", (root + "/sysdata").c_str(), 1);
    }
}

// Processor time of the calling thread, in seconds.
inline double ThreadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// KAVELIN_BENCH_ITERATIONS fixes the iteration count, so an instruction count under
// callgrind compares like with like between builds.
inline void FixedIterations(benchmark::internal::Benchmark* bench)
{
    if (const char* count = getenv("KAVELIN_BENCH_ITERATIONS"))
        bench->Iterations(atoll(count));
}

} // namespace kvbench
