// Building a blob in memory from many small writes, as the chunk and state writers do.
#include "base/StreamBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace Zorvanta;

static void AppendSmallRecords(benchmark::State& state)
{
    const int64_t records = state.range(0);
    const char record[16] = "abcdefghijklmno";
    for (auto _ : state) {
        // A new buffer for each pass, so the cost of growing it from empty is measured every time.
        StreamBuffer buffer;
        MemoryStream stream(buffer);
        for (int64_t i = 0; i < records; ++i) {
            stream.WriteInt32(static_cast<int32_t>(i));
            stream.Write(record, sizeof record);
        }
        benchmark::DoNotOptimize(buffer.GetBuffer());
    }
    // Each record is a 4-byte integer and 16 bytes of text, counting the closing null. The largest
    // run, 262144 records, writes 5242880 bytes a pass.
    state.SetBytesProcessed(state.iterations() * records * 20);
}
BENCHMARK(AppendSmallRecords)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18);

static void ReadBackStrings(benchmark::State& state)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    for (int i = 0; i < 1000; ++i)
        stream.Write(String("a knob or preset name"));
    for (auto _ : state) {
        // Each pass must go back to the start, since the last one left the position after the
        // final string.
        stream.Seek(0, 0);
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(stream.ReadString());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ReadBackStrings);
