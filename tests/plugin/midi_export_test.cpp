#include "MidiPartKit.h"
#include "SmfKit.h"
#include "SoftSynthKit.h"

#include "chords/ChordName.h"
#include "guitar/EditorKnobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using kvtest::ExportLog;
using kvtest::MidiRigOf;
using kvtest::RecordingExportEngine;
using Zorvanta::MidiContext2;
using Zorvanta::QelMidi;

namespace {

// A MIDI part with the real chain, the editor's knobs and a recording export engine.
struct ExportRig : MidiRigOf<QelMidi> {
    ExportRig()
        : MidiRigOf<QelMidi>(false)
    {
        editorKnobs = &knobs;
        makeExportEngine = [this](Zorvanta::ExportContext& context) {
            auto engine = std::make_unique<RecordingExportEngine>(context, log);
            engine->playsChords = playsChords;
            return engine;
        };
    }
    smfkit::File Export()
    {
        std::string bytes;
        EXPECT_TRUE(midi.ExportTrackToMidi(bytes));
        smfkit::File file;
        EXPECT_EQ(smfkit::Parse(bytes, file), "");
        return file;
    }
    GuitarUI::GuitarKnobs knobs;
    ExportLog log;
    bool playsChords = false;
};

std::vector<std::string> Markers(const smfkit::File& file)
{
    std::vector<std::string> out;
    for (const smfkit::Event& e : file.tracks.at(0)) {
        if (e.metaType == 6)
            out.emplace_back(e.data.begin(), e.data.end());
    }
    return out;
}

// (key, on tick, off tick) of every note of a track.
std::vector<std::array<uint64_t, 3>> Notes(const std::vector<smfkit::Event>& track)
{
    std::vector<std::array<uint64_t, 3>> out;
    for (const smfkit::Event& e : track) {
        const bool on = (e.status & 0xF0) == 0x90 && e.data[1] != 0;
        const bool off = (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data[1] == 0);
        if (on) {
            out.push_back({e.data[0], e.tick, UINT64_MAX});
        } else if (off) {
            for (auto& n : out) {
                if (n[0] == e.data[0] && n[2] == UINT64_MAX) {
                    n[2] = e.tick;
                    break;
                }
            }
        }
    }
    return out;
}

std::string Suffix(int type)
{
    std::string s = viewChordTable(type);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

TEST(SongExport, AnEmptySongLastsOneBarInAFileAStrictReaderAccepts)
{
    ExportRig rig;
    EXPECT_EQ(rig.midi.TrackLength(), 3840);
    smfkit::File plain = rig.Export();
    EXPECT_EQ(plain.format, 0);
    EXPECT_EQ(plain.ntracks, 1);
    EXPECT_EQ(plain.division, 960);
    // 3840 ticks are 2000 ms at the export's 120 beats per minute: a timer step every
    // 2 ms before the end.
    EXPECT_EQ(rig.log.timers, 1000);
    EXPECT_EQ(rig.log.fullStops, 1);

    rig.knobs.SetPar(17, 1);
    smfkit::File marked = rig.Export();
    EXPECT_EQ(marked.format, 1);
    ASSERT_EQ(marked.ntracks, 2);
    const std::vector<smfkit::Event>& meta = marked.tracks[0];
    ASSERT_GE(meta.size(), 4u);
    EXPECT_EQ(meta[0].metaType, 0x58);
    EXPECT_EQ(meta[0].data, (std::vector<uint8_t> {4, 2, 24, 8}));
    EXPECT_EQ(meta[1].metaType, 0x59);
    EXPECT_EQ(meta[1].data, (std::vector<uint8_t> {0, 0}));
    EXPECT_EQ(meta[2].metaType, 0x51);
    EXPECT_EQ(meta[2].data, (std::vector<uint8_t> {0x07, 0xA1, 0x20}));
    EXPECT_EQ(Markers(marked), (std::vector<std::string> {"C" + Suffix(0)}));
    EXPECT_EQ(meta.back().metaType, 0x2F);
    ASSERT_EQ(marked.tracks[1].size(), 1u);
    EXPECT_EQ(marked.tracks[1][0].metaType, 0x2F);
    EXPECT_EQ(marked.tracks[1][0].tick, 3840u);
}

TEST(SongExport, MarkersNameRootsWithFlatsOrSharpsAsTheChordOrTheEditorsKnobSays)
{
    struct Case {
        int root, type, sign;
        long flatsKnob;
        std::string text;
    };
    for (const Case& c : {Case {6, 0, 0, 1, "Gb" + Suffix(0)}, Case {6, 0, 0, 0, "F#" + Suffix(0)},
             Case {6, 36, -1, 0, "Gb" + Suffix(36)}, Case {10, 0, 1, 1, "A#" + Suffix(0)},
             Case {2, 0, 0, 1, "D" + Suffix(0)}}) {
        SCOPED_TRACE(c.text);
        ExportRig rig;
        rig.knobs.SetPar(17, 1);
        rig.knobs.SetPar(0, c.flatsKnob);
        rig.midi.ChordTrack()->SetChord(Kord(c.root, c.type, -1, 1, c.sign, 0), 0);
        rig.midi.ChordTrack()->SetChord(Kord(), 1920); // an empty chord gives no marker
        smfkit::File file = rig.Export();
        EXPECT_EQ(Markers(file), (std::vector<std::string> {c.text}));
    }
}

// What the private engine plays lands at the chart's ticks, on channel 1 at its fretboard
// pitch; a note it never releases lasts to the song's end, and a release of a note it
// never played is dropped.
TEST(SongExport, TheEnginesNotesLandAtTheirTicksAndAnUnreleasedOneLastsToTheSongsEnd)
{
    ExportRig rig;
    rig.playsChords = true;
    rig.midi.ChordTrack()->SetChord(Kord(7, 0, -1, 1, 0, 0), 1920);
    EXPECT_EQ(rig.midi.TrackLength(), 1920 + 3840);
    smfkit::File file = rig.Export();
    const auto notes = Notes(file.tracks.at(0));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (std::array<uint64_t, 3> {48, 0, 5760}));
    EXPECT_EQ(notes[1], (std::array<uint64_t, 3> {55, 1920, 5760}));
    for (const smfkit::Event& e : file.tracks[0]) {
        if (e.status < 0xF0) {
            EXPECT_EQ(e.status & 0x0F, 0);
        }
    }
    // The chart's chords reached the engine at their times in the 500-a-quarter clock.
    ASSERT_GE(rig.log.inputs.size(), 2u);
    EXPECT_EQ(rig.log.inputs.back().msec, 1000);
}

TEST(SongExport, TheFileIsWrittenWholeOrNotAtAll)
{
    ExportRig rig;
    kvtest::TempDir dir;
    const std::string path = dir.file("song.mid");
    ASSERT_TRUE(rig.midi.ExportTrackToMidi(path.c_str()));
    smfkit::File file;
    EXPECT_EQ(smfkit::Parse(kvtest::ReadFileBytes(path), file), "");
    const std::string missing = dir.file("no/such/folder/song.mid");
    EXPECT_FALSE(rig.midi.ExportTrackToMidi(missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing));
    rig.makeExportEngine = nullptr; // no engine can be made
    EXPECT_FALSE(rig.midi.ExportTrackToMidi(dir.file("other.mid").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.mid")));
}

// The plug-in's own private engine plays over a snapshot of the knobs: the live knob set's
// counters, which a new engine resets, keep their values.
TEST(SongExport, ThePlugInsPrivateEngineLeavesTheLiveKnobsAsTheyWere)
{
    kvtest::SynthOptions options;
    options.realMidi = true;
    kvtest::SynthRig rig(0, std::move(options));
    ASSERT_EQ(rig.status, 0);
    rig.synth->Resume();
    rig.synth->SetKnobValue(313, 5);
    kvtest::TempDir dir;
    ASSERT_TRUE(rig.synth->ExportTrackToMidi(dir.file("song.mid").c_str()));
    smfkit::File file;
    EXPECT_EQ(smfkit::Parse(kvtest::ReadFileBytes(dir.file("song.mid")), file), "");
    EXPECT_EQ(rig.synth->KnobValue(313), 5);
}

// The export plays private copies: the audio thread goes on playing the same song
// meanwhile (ThreadSanitizer checks the copies), and the live members are as they were.
TEST(SongExportThreads, AnExportWhileTheAudioThreadPlaysTheSongLeavesThePlayingMembersUntouched)
{
    ExportRig rig;
    kvtest::SongPatterns patterns;
    rig.midi.ChordTrack()->SetChord(Kord(9, 36, -1, 1, 0, 0), 3840);
    kvtest::SongPatterns::Insert(*rig.midi.SongTrack(), 0, patterns.Make("q.mid", lkit::Quarters(480, 1)), 7680);
    rig.Par(99, QelMidi::kModeSong);
    rig.Block();
    rig.midi.SetState(MidiContext2::kPlay);
    const std::string before = kvtest::Bytes([&](Zorvanta::OutputStream& o) { rig.midi.SaveTrack(o); });
    std::string first;
    {
        kvtest::AudioThread audio(rig);
        audio.Wait(10);
        for (int i = 0; i < 4; ++i) {
            std::string bytes;
            ASSERT_TRUE(rig.midi.ExportTrackToMidi(bytes));
            if (i == 0)
                first = bytes;
            EXPECT_EQ(bytes, first);
        }
        audio.Wait(10);
    }
    EXPECT_EQ(rig.midi.State(), 1);
    EXPECT_EQ(kvtest::Bytes([&](Zorvanta::OutputStream& o) { rig.midi.SaveTrack(o); }), before);
}
