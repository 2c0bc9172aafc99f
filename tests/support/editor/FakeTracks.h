#pragma once
// The engine's song track and chord track for the song editor's tests: the real tracks,
// in a 960-ticks-per-quarter context of their own, that also record every editing call
// the editor makes (name and arguments, as text, in order). A small pattern library over
// a folder of its own resolves patterns by style and pattern path and can forget them,
// as when patterns leave the library.
//
// "PatternTrack" hands out the song track as the MIDI part does: get_interface on it
// answers "BasicPatternPlayer" and "MutablePatternTrack"/"APatternTrack" (this recorder).
// The chord track answers "MidiChordTrack".

#include "TempDir.h"

#include "base/DirectoryTrees.h"
#include "chords/Kord.h"
#include "editor/SongClipTrack.h"
#include "looper/ChordTrack.h"
#include "looper/Looper.h"
#include "looper/Pattern.h"
#include "looper/PatternTrack.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kvtest {

// 960 ticks to the quarter note, 4/4 unless changed, bars and beats from 1.
class SongContext : public Zorvanta::MidiContext {
public:
    int QuarterNoteLength() const override { return 960; }
    double Tempo() const override { return 120.0; }
    long BarPosition(int bar, int beat, int tick) const override;
    void GetBar(long tick, int* bar, int* beat, int* tickInBeat) const override;
    int TimeSigNumerator() const override { return numerator; }
    int TimeSigDenominator() const override { return denominator; }

    int numerator = 4;
    int denominator = 4;
};

// A pattern file: notes on keys cycling over the given ones, one every step ticks at
// 480 ticks to the quarter, over whole 4/4 bars.
std::string PatternFile(int bars, int step = 480, std::initializer_list<int> keys = {4, 9, 14});

class FakePatternLibrary : public Zorvanta::SongPatternSource {
public:
    FakePatternLibrary();
    ~FakePatternLibrary();

    // Writes the file and adds it under style; answers the pattern.
    const Zorvanta::Pattern& Add(const std::string& style, const std::string& pattern, const std::string& fileBytes);
    // The library no longer resolves it (the song track keeps what it loaded).
    void Forget(const std::string& style, const std::string& pattern);

    const Zorvanta::Pattern* PatternFromTree(const Zorvanta::String& style, const Zorvanta::String& pattern) override;
    int lookups = 0;

private:
    TempDir mDir;
    Zorvanta::DirectoryTrees::Tree mRoot;
    std::map<std::string, Zorvanta::Pattern> mPatterns;
};

class FakeSongTrack : public looper::PatternTrack {
public:
    FakeSongTrack();
    ~FakeSongTrack() override;

    // A fragment of a library pattern at tick over length ticks (0: the pattern's own),
    // as a paste would insert it; answers its index. Not recorded.
    int Place(FakePatternLibrary& library, const std::string& style, const std::string& pattern, long tick,
        long length = 0, int velop = 0);
    // (start, end, velocity offset) of every fragment.
    std::vector<std::tuple<long, long, int>> Fragments() const;

    bool BeginInsertion(int start, int end) override;
    int InsertPattern(int position, const Zorvanta::Pattern& pattern, const FragmentInfo& info, bool last) override;
    void EndInsertion() override;
    int SplitPattern(int tick) override;
    bool ChopPattern(int tick, int& first, int& last) override;
    int AddFragmentLength(int tick, int delta, int grid) override;
    bool DeleteFragments(const std::set<int>& indexes) override;
    void SetFragmentVelop(int index, int velop) override;

    std::vector<std::string> calls;
    SongContext context;

private:
    Zorvanta::LooperParameters mParameters;
    bool mRecording = true;
};

class FakeChordTrack : public Zorvanta::MidiChordTrack {
public:
    FakeChordTrack();
    ~FakeChordTrack() override;

    // Every (tick, chord) in order.
    std::vector<std::pair<long, Kord>> All() const;

    int SetChord(const Kord& chord, long tick) override;
    void RemoveChord(long tick) override;
    int EnharmonicShiftByIndex(int index) override;
    int TransposeByIndex(int index, int semitones) override;
    int ChangePositionByIndex(int index, int delta) override;
    void SetAuditionMode(bool on) override;
    void SetAuditionVelo(int velocity) override;

    std::vector<std::string> calls;
    SongContext context;
};

// The song-track controller's edit facet over the fake tracks, for tests of the clip
// track and the actions without panes.
class FakeSongEditor : public Zorvanta::SongEditHost {
public:
    FakeSongEditor(FakeSongTrack* song, FakeChordTrack* chords, FakePatternLibrary* library)
        : song(song), chords(chords), library(library)
    {
    }

    Zorvanta::MidiChordTrack* EditChordTrack() const override { return chords; }
    MutablePatternTrack* EditSongTrack() const override { return song; }
    Zorvanta::SongPatternSource* EditPatternSource() const override { return library; }
    std::set<int>& PatternSelection() override { return patterns; }
    std::set<int>& ChordSelection() override { return chordSelection; }
    int Grid() const override { return grid; }
    void updateView() override { ++views; }
    void clearSelection() override
    {
        patterns.clear();
        chordSelection.clear();
        emptyChordPosition = -1;
    }
    void PlayChord(const Kord& chord) override { played.push_back(chord); }

    FakeSongTrack* song;
    FakeChordTrack* chords;
    FakePatternLibrary* library;
    std::set<int> patterns;
    std::set<int> chordSelection;
    int emptyChordPosition = -1;
    int grid = 960;
    int views = 0;
    std::vector<Kord> played;
};

// A song over the fake tracks with the patterns "One" (one bar) and "Two" (two bars) of
// the style "Rock" in its library, and the editor facet over them.
struct FakeSong {
    static constexpr long kBar = 3840;
    using Spans = std::vector<std::tuple<long, long, int>>; // as FakeSongTrack::Fragments
    using Chords = std::vector<std::pair<long, Kord>>;

    FakeSong();

    FakePatternLibrary library;
    FakeSongTrack song;
    FakeChordTrack chords;
    FakeSongEditor editor {&song, &chords, &library};
};

} // namespace kvtest
