// Recognising the chord the left hand holds, as every chord change on the audio thread
// does: a few thousand held-key sets of two to five keys over two octaves (chords,
// inversions, spread voicings and sets that are no chord), each read through the
// pitch-class lookup with its bass re-reading, and through the octave-folded interval
// match. Reported per held-key set (goal: well under a microsecond).
#include "guitar/ChordConstructor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::vector<VoiceT>> HeldKeySets()
{
    std::vector<std::vector<VoiceT>> sets;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 4096; ++i) {
        const int n = 2 + static_cast<int>(next() % 4);
        std::vector<VoiceT> keys(n);
        for (int k = 0; k < n; ++k) {
            keys[k].pitch = static_cast<int16_t>(48 + next() % 24);
            keys[k].origin = 1;
            keys[k].keyIndex = static_cast<int16_t>(k);
        }
        sets.push_back(keys);
    }
    return sets;
}

void SmartRecognition(benchmark::State& state)
{
    const auto sets = HeldKeySets();
    VoiceT work[CChordConstructor::kLen];
    size_t i = 0;
    int recognised = 0;
    for (auto _ : state) {
        const auto& keys = sets[i++ % sets.size()];
        const auto n = static_cast<short>(keys.size());
        for (short k = 0; k < n; ++k)
            work[k] = keys[k];
        short type, root;
        recognised += CChordConstructor::findSmartChordType(n, work, type, root);
        benchmark::DoNotOptimize(type);
    }
    benchmark::DoNotOptimize(recognised);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SmartRecognition);

void OctaveFoldedMatch(benchmark::State& state)
{
    const auto sets = HeldKeySets();
    VoiceT work[CChordConstructor::kLen];
    size_t i = 0;
    for (auto _ : state) {
        const auto& keys = sets[i++ % sets.size()];
        short n = static_cast<short>(keys.size());
        for (short k = 0; k < n; ++k)
            work[k] = keys[k];
        CChordConstructor::mysort5(n, work);
        short inner, top = -1, lowest = -1, type, row = -1, base = 0, root, dir = 0;
        benchmark::DoNotOptimize(CChordConstructor::findOctaveChordType(
            nullptr, n, work, inner, top, lowest, type, row, base, root, dir, 0, &CChordConstructor::testChord1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OctaveFoldedMatch);

} // namespace
