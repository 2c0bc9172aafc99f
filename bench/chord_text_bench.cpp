// Recognising chord text as a chord-sheet import does: a few hundred varied chord texts
// (roots with sharps and flats, many spellings of types, slash basses, positions, brackets,
// and some text that is no chord), reported as chords per second.
#include "chords/ChordName.h"
#include "chords/ChordRec.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ChordTexts()
{
    const char* roots[]
        = {"C", "C#", "Db", "D", "Eb", "E", "F", "F#", "Gb", "G", "Ab", "A", "Bb", "B", "H", "Cb", "E#"};
    const char* types[] = {"", "m", "7", "m7", "maj7", "M7", "6", "m6", "9", "m9", "11", "13", "sus4", "sus2",
        "7sus4", "dim", "dim7", "aug", "+", "-", "m7b5", "m7-5", "6/9", "add9", "m(maj7)", "7(b9)", "7#9",
        "9b5", "5", "maj9", "xyz", "7alt"};
    const char* tails[] = {"", "/E", "/G#", " @2", "/Bb @3"};
    std::vector<std::string> texts;
    size_t n = 0;
    for (const char* root : roots) {
        for (const char* type : types) {
            std::string text = std::string(root) + type + tails[n % 5];
            if (n % 7 == 0)
                text = "(" + text + ")";
            texts.push_back(text);
            ++n;
        }
    }
    texts.push_back("N.C.");
    texts.push_back("NC");
    return texts;
}

} // namespace

static void RecogniseChordText(benchmark::State& state)
{
    const std::vector<std::string> texts = ChordTexts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            AChordRec rec(text);
            benchmark::DoNotOptimize(rec.type());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(RecogniseChordText);

// The same texts made into chord names and printed back, as the editor shows them.
static void NameAndPrintChordText(benchmark::State& state)
{
    std::vector<Zorvanta::String> texts;
    for (const std::string& t : ChordTexts())
        texts.emplace_back(t.c_str());
    for (auto _ : state) {
        for (const Zorvanta::String& text : texts) {
            AChord_t chord(text);
            benchmark::DoNotOptimize(chord.say(true));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(NameAndPrintChordText);
