/*
 * Gives the editor tests a small song to work on: a tick-to-bar context, generated MIDI pattern
 * files, a pattern library in a directory of its own, and pattern and chord tracks that run the
 * real track classes. The track overrides write the call as text into calls and then forward to
 * the base class, so a test can check both what was asked and what came of it. Place goes round
 * that log to set up a scene: it looks a pattern up in the library and inserts it unrecorded. A
 * pattern therefore has to be added to the library before it can be placed.
 */
#include "editor/FakeTracks.h"

#include "SmfKit.h"

#include <string>
#include <tuple>

using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::String;

namespace kvtest {

namespace {

// Add, Forget and PatternFromTree all build their key here, so they agree on it: "Rock" and "One"
// give Rock\One.
std::string Key(const std::string& style, const std::string& pattern) { return style + "\\" + pattern; }

// The set iterates in ascending order, so the text doesn't depend on how a test filled it: 7 and 2
// give "2,7", and an empty set gives an empty text.
std::string Set(const std::set<int>& s)
{
    std::string text;
    for (int i : s)
        text += (text.empty() ? "" : ",") + std::to_string(i);
    return text;
}

} // namespace

// Bars and beats count from 1 and a whole note is 3840 ticks. In 3/4, bar 2, beat 3, tick 10 is (1
// * 3 + 2) * 960 + 10 = 4810.
long SongContext::BarPosition(int bar, int beat, int tick) const
{
    return (long(bar - 1) * numerator + beat - 1) * 3840 / denominator + tick;
}

// The inverse of BarPosition; a null output is skipped. In 3/4, tick 4810 is 5 whole beats and 10
// ticks, hence bar 5 / 3 + 1 = 2 and beat 5 % 3 + 1 = 3.
void SongContext::GetBar(long tick, int* bar, int* beat, int* tickInBeat) const
{
    const long beatLength = 3840 / denominator;
    // Division rounds toward zero, so a negative tick inside a beat needs one beat less to keep
    // tickInBeat from going negative: with 960-tick beats, tick -1 gives 959.
    long beats = tick / beatLength;
    if (tick % beatLength != 0 && tick < 0)
        --beats;
    if (tickInBeat)
        *tickInBeat = static_cast<int>(tick - beats * beatLength);
    if (bar)
        *bar = static_cast<int>(beats / numerator + 1);
    if (beat)
        *beat = static_cast<int>(beats % numerator + 1);
}

// Needs at least one key and a step above 0, as both are divided by. The keys repeat in turn, one
// note per step.
std::string PatternFile(int bars, int step, std::initializer_list<int> keys)
{
    smfkit::Track t;
    t.meter(0, 4, 2);
    const std::vector<int> cycle(keys);
    // A 4/4 bar is 1920 ticks at the header's 480 per quarter. A step that doesn't divide the bars
    // evenly leaves the file short: one bar at step 500 holds 3 notes and ends at 1500.
    const int notes = bars * 1920 / step;
    const int length = step * 3 / 4;
    for (int n = 0; n < notes; ++n) {
        const int key = cycle[static_cast<size_t>(n) % cycle.size()];
        // Times are deltas from the previous event. With step 240 a note sounds for 180 and the
        // next starts 60 later; the end event adds the last 60, so 8 notes fill exactly 1920.
        t.on(n == 0 ? 0 : static_cast<uint32_t>(step - length), 0, key, 100);
        t.off(static_cast<uint32_t>(length), 0, key);
    }
    t.end(static_cast<uint32_t>(step - length));
    return smfkit::Header(0, 1, 480) + t.chunk();
}

// ---------------------------------------------------------------------------------------
// FakePatternLibrary

FakePatternLibrary::FakePatternLibrary() : mRoot(String(mDir.path().c_str()), nullptr) {}

FakePatternLibrary::~FakePatternLibrary() = default;

const Zorvanta::Pattern& FakePatternLibrary::Add(
    const std::string& style, const std::string& pattern, const std::string& fileBytes)
{
    const std::string name = style + "_" + pattern + ".mid";
    WriteFileBytes(mDir.file(name), fileBytes);
    Leaf* leaf = new Leaf(String(name.c_str()), &mRoot);
    // When the tree refuses the leaf, the new one is still ours to release, and the leaf already
    // there under that name serves instead.
    if (!mRoot.AddLeaf(leaf)) {
        leaf->release();
        leaf = mRoot.FindLeaf(String(name.c_str()));
    }
    return mPatterns[Key(style, pattern)] = Zorvanta::Pattern(leaf);
}

// Drops only the lookup entry; the file and its leaf stay. Place then answers -1 for this pattern
// until it is added again.
void FakePatternLibrary::Forget(const std::string& style, const std::string& pattern)
{
    mPatterns.erase(Key(style, pattern));
}

const Zorvanta::Pattern* FakePatternLibrary::PatternFromTree(const String& style, const String& pattern)
{
    // Misses count too, and so do the lookups made by Place.
    ++lookups;
    const auto it = mPatterns.find(Key(style.c_str(), pattern.c_str()));
    return it == mPatterns.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------
// FakeSongTrack

FakeSongTrack::FakeSongTrack() : looper::PatternTrack(&mParameters)
{
    mParameters.setFlags(0);
    Initialize(&context);
    Enable();
}

// Terminate runs in the destructor body, while the members of this class still exist.
FakeSongTrack::~FakeSongTrack() { Terminate(); }

// Answers the new fragment's index, or -1 when the library lacks the pattern or the insertion
// doesn't open. A length of 0 or less means the pattern's own length.
int FakeSongTrack::Place(FakePatternLibrary& library, const std::string& style, const std::string& pattern, long tick,
    long length, int velop)
{
    const Zorvanta::Pattern* p = library.PatternFromTree(style.c_str(), pattern.c_str());
    if (!p)
        return -1;
    FragmentInfo info;
    info.begin = tick;
    info.length = length > 0 ? length : PatternLength(*p, style.c_str(), pattern.c_str(), 1);
    info.style = style.c_str();
    info.pattern = pattern.c_str();
    info.tempoType = 1;
    info.velop = velop;
    mRecording = false;
    int index = -1;
    {
        // The guard has its own scope so that it closes before mRecording goes back on; any
        // insertion calls it makes stay out of the log.
        InsertionGuard guard(*this, int(tick), int(tick + info.length));
        if (guard.isOpen())
            index = looper::PatternTrack::InsertPattern(int(tick), *p, info, false);
    }
    mRecording = true;
    return index;
}

std::vector<std::tuple<long, long, int>> FakeSongTrack::Fragments() const
{
    std::vector<std::tuple<long, long, int>> out;
    for (size_t i = 0; i < FragmentCount(); ++i)
        out.emplace_back(FragmentBegin(i), FragmentEnd(i), GetFragmentInfo(i).velop);
    return out;
}

// Logged before forwarding, so a refused insertion shows up as well.
bool FakeSongTrack::BeginInsertion(int start, int end)
{
    if (mRecording)
        calls.push_back("BeginInsertion " + std::to_string(start) + " " + std::to_string(end));
    return looper::PatternTrack::BeginInsertion(start, end);
}

int FakeSongTrack::InsertPattern(int position, const Zorvanta::Pattern& pattern, const FragmentInfo& info, bool last)
{
    if (mRecording) {
        calls.push_back("InsertPattern " + std::to_string(position) + " " + std::string(info.pattern.c_str()) + " "
            + std::to_string(info.length) + (last ? " last" : ""));
    }
    return looper::PatternTrack::InsertPattern(position, pattern, info, last);
}

void FakeSongTrack::EndInsertion()
{
    if (mRecording)
        calls.push_back("EndInsertion");
    looper::PatternTrack::EndInsertion();
}

// Logged whatever mRecording says, like the edits below; that flag silences only the three
// insertion calls.
int FakeSongTrack::SplitPattern(int tick)
{
    calls.push_back("SplitPattern " + std::to_string(tick));
    return looper::PatternTrack::SplitPattern(tick);
}

bool FakeSongTrack::ChopPattern(int tick, int& first, int& last)
{
    calls.push_back("ChopPattern " + std::to_string(tick));
    return looper::PatternTrack::ChopPattern(tick, first, last);
}

int FakeSongTrack::AddFragmentLength(int tick, int delta, int grid)
{
    calls.push_back(
        "AddFragmentLength " + std::to_string(tick) + " " + std::to_string(delta) + " " + std::to_string(grid));
    return looper::PatternTrack::AddFragmentLength(tick, delta, grid);
}

bool FakeSongTrack::DeleteFragments(const std::set<int>& indexes)
{
    calls.push_back("DeleteFragments " + Set(indexes));
    return looper::PatternTrack::DeleteFragments(indexes);
}

void FakeSongTrack::SetFragmentVelop(int index, int velop)
{
    calls.push_back("SetFragmentVelop " + std::to_string(index) + " " + std::to_string(velop));
    looper::PatternTrack::SetFragmentVelop(index, velop);
}

// ---------------------------------------------------------------------------------------
// FakeChordTrack

FakeChordTrack::FakeChordTrack() : Zorvanta::MidiChordTrack(nullptr)
{
    Initialize(&context);
    // The track starts with a C major at 0; the tests lay out their own chords.
    RemoveChord(0);
    // The RemoveChord above ran this class's own override and logged itself; clearing lets a test
    // start with an empty log.
    calls.clear();
}

FakeChordTrack::~FakeChordTrack() { Terminate(); }

std::vector<std::pair<long, Kord>> FakeChordTrack::All() const
{
    std::vector<std::pair<long, Kord>> chords;
    // The upper end of 1L << 40 needs a 64-bit long.
    GetChords(0, 1L << 40, chords);
    return chords;
}

// The log holds the tick but not the chord; All shows which chord was stored.
int FakeChordTrack::SetChord(const Kord& chord, long tick)
{
    calls.push_back("SetChord " + std::to_string(tick));
    return Zorvanta::MidiChordTrack::SetChord(chord, tick);
}

void FakeChordTrack::RemoveChord(long tick)
{
    calls.push_back("RemoveChord " + std::to_string(tick));
    Zorvanta::MidiChordTrack::RemoveChord(tick);
}

int FakeChordTrack::EnharmonicShiftByIndex(int index)
{
    calls.push_back("EnharmonicShiftByIndex " + std::to_string(index));
    return Zorvanta::MidiChordTrack::EnharmonicShiftByIndex(index);
}

int FakeChordTrack::TransposeByIndex(int index, int semitones)
{
    calls.push_back("TransposeByIndex " + std::to_string(index) + " " + std::to_string(semitones));
    return Zorvanta::MidiChordTrack::TransposeByIndex(index, semitones);
}

int FakeChordTrack::ChangePositionByIndex(int index, int delta)
{
    calls.push_back("ChangePositionByIndex " + std::to_string(index) + " " + std::to_string(delta));
    return Zorvanta::MidiChordTrack::ChangePositionByIndex(index, delta);
}

void FakeChordTrack::SetAuditionMode(bool on)
{
    calls.push_back(std::string("SetAuditionMode ") + (on ? "1" : "0"));
    Zorvanta::MidiChordTrack::SetAuditionMode(on);
}

void FakeChordTrack::SetAuditionVelo(int velocity)
{
    calls.push_back("SetAuditionVelo " + std::to_string(velocity));
    Zorvanta::MidiChordTrack::SetAuditionVelo(velocity);
}

// Both patterns are only in the library; a test still has to Place them on a track.
FakeSong::FakeSong()
{
    library.Add("Rock", "One", PatternFile(1));
    library.Add("Rock", "Two", PatternFile(2));
}

} // namespace kvtest
