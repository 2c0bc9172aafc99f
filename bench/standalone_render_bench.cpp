// kavelin --render of 1 and 10 minutes of output (a strummed chord, then silence up to a
// last controller), each run as its own process: it reports the process's peak resident
// memory, which must not grow with the length of the render, and the render's speed.
#include "BenchKit.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

void PutVlq(std::string& out, uint32_t v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7)
        bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0)
        out += bytes[--n];
}

void PutU32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift);
}

// 480 ticks per quarter note at 120 beats per minute: 960 ticks a second.
std::string Phrase(int seconds)
{
    std::string track;
    const auto event = [&](uint32_t delta, std::initializer_list<int> bytes) {
        PutVlq(track, delta);
        for (int b : bytes)
            track += static_cast<char>(b);
    };
    event(192, {0x90, 48, 90});
    event(0, {0x90, 52, 90});
    event(0, {0x90, 55, 90});
    event(48, {0x90, 79, 110});
    event(480, {0x80, 79, 0});
    event(0, {0x80, 48, 0});
    event(0, {0x80, 52, 0});
    event(0, {0x80, 55, 0});
    event(static_cast<uint32_t>(seconds * 960 - 720), {0xB0, 7, 100});
    event(0, {0xFF, 0x2F, 0x00});
    std::string file = "MThd";
    PutU32(file, 6);
    file += std::string("\0\0\0\1\x01\xE0", 6);
    file += "MTrk";
    PutU32(file, static_cast<uint32_t>(track.size()));
    return file + track;
}

// The program's peak resident memory in MB, or -1 when it did not render.
double RenderPeakMegabytes(const std::string& mid, const std::string& wav)
{
    std::vector<std::string> words = {KAVELIN_PROGRAM, "--render", mid, "--out", wav, "--no-restore"};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RenderPeakMemory(benchmark::State& state)
{
    kvbench::UsePrivateFolders();
    const int seconds = static_cast<int>(state.range(0)) * 60;
    char pattern[] = "/tmp/kavelin-render-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string mid = std::string(dir) + "/phrase.mid";
    const std::string wav = std::string(dir) + "/out.wav";
    if (FILE* f = std::fopen(mid.c_str(), "wb")) {
        const std::string bytes = Phrase(seconds);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    double peak = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peak = RenderPeakMegabytes(mid, wav);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (peak < 0.0) {
            state.SkipWithError("the render failed");
            break;
        }
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["x_real_time"] = wall > 0.0 ? (seconds + 2) / wall : 0.0;
    unlink(wav.c_str());
    unlink(mid.c_str());
    rmdir(dir);
}

} // namespace

BENCHMARK(RenderPeakMemory)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
