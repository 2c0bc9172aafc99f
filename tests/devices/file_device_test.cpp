/*
 * Checks the devices that render a MIDI file, or a given list of events, into a WAV file.
 * ReadMidiFileEvents turns the tracks into one list of messages timed in nanoseconds; an AudioIO
 * with file devices plays such a list offline through a fake engine, and a closing notice reports
 * the length in frames. WavWriter is also tested on its own for what it leaves on disk. The inputs
 * are built in code and kept in a temporary folder.
 */
#include "DeviceKit.h"

#include "devices/FileDevices.h"

#include "SmfKit.h"
#include "WavKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace devkit;
using smfkit::Track;

namespace {

// Two tracks at 480 ticks per quarter: the tempo track halves the quarter note after two
// quarters (at 0.5 s each, so at 1 s); the notes come at 0.5 s and, a quarter after the
// change, at 1.25 s, the second with running status and a system-exclusive between.
std::string TwoTrackFile()
{
    Track tempo;
    tempo.tempo(0, 500000).tempo(960, 250000).end();
    Track notes;
    // The deltas add up to ticks 480, 480, 1440 and 1450. The bytes 64, 90 carry no status of
    // their own, so the reader has to keep 0x90 across the system-exclusive to see a second
    // note-on.
    notes.on(480, 0, 60, 100).sysex(0, std::string("\x7E\x01\xF7", 3)).raw(960, {64, 90}).off(10, 0, 60).end();
    return smfkit::Header(1, 2, 480) + tempo.chunk() + notes.chunk();
}

TEST(MidiFileEvents, PlaceEveryTrackOnTheTempoMap)
{
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("a.mid"), TwoTrackFile());
    std::vector<TimedMidi> events;
    std::string error;
    ASSERT_TRUE(ReadMidiFileEvents(dir.file("a.mid"), events, error)) << error;
    // The two note-ons and the note-off; the tempo changes and the system-exclusive do not become
    // events.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timeNs, 500000000u);
    EXPECT_EQ(events[0].message.status, 0x90);
    EXPECT_EQ(events[1].timeNs, 1250000000u);
    EXPECT_EQ(events[1].message.data1, 64);
    EXPECT_EQ(events[1].message.data2, 90);
    EXPECT_EQ(events[2].message.status, 0x80);
    // Ten ticks at 250 ms per quarter are 5208333 ns, rounded down. The product 2500000000 fits 32
    // bits only as unsigned, hence the suffix.
    EXPECT_EQ(events[2].timeNs, 1250000000u + 10 * 250000000u / 480);
}

TEST(MidiFileEvents, SayWhyAFileCannotBePlayed)
{
    kvtest::TempDir dir;
    std::vector<TimedMidi> events;
    std::string error;
    EXPECT_FALSE(ReadMidiFileEvents(dir.file("absent.mid"), events, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    kvtest::WriteFileBytes(dir.file("text.mid"), "not a MIDI file at all");
    EXPECT_FALSE(ReadMidiFileEvents(dir.file("text.mid"), events, error));
    EXPECT_NE(error.find("no Standard MIDI File"), std::string::npos);

    // A data byte with no status to run on.
    kvtest::WriteFileBytes(dir.file("bad.mid"), smfkit::Header(0, 1, 96) + Track().raw(0, {60, 100}).end().chunk());
    EXPECT_FALSE(ReadMidiFileEvents(dir.file("bad.mid"), events, error));
    EXPECT_NE(error.find("track 1 is damaged"), std::string::npos);

    // The longest delta at the slowest tempo and one tick per quarter: some 4.5e9 hours,
    // which a render would otherwise go on writing.
    kvtest::WriteFileBytes(dir.file("far.mid"),
        smfkit::Header(0, 1, 1) + Track().tempo(0, 0xFFFFFF).on(0x0FFFFFFF, 0, 60, 100).end().chunk());
    EXPECT_FALSE(ReadMidiFileEvents(dir.file("far.mid"), events, error));
    EXPECT_NE(error.find("beyond 24 hours"), std::string::npos) << error;
    // The file is refused as a whole: its note is not handed over although the track can be
    // parsed.
    EXPECT_TRUE(events.empty());
}


TEST(FileDevice, RendersTheMidiFileOfflineIntoAStereoWavWithATail)
{
    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("in.mid"), TwoTrackFile());
    FileRig rig(dir.file("in.mid"), dir.file("out.wav"), 0.5);
    FakeEngine& engine = rig.engine;
    AudioIO& io = rig.io;
    ASSERT_STREQ(io.Output()->System(), "File");
    ASSERT_EQ(io.OpenMidiInput(""), 0) << io.Input()->LastError();
    ASSERT_EQ(io.OpenAudioOutput(""), 0) << io.Output()->LastError();
    ASSERT_TRUE(io.StartEngine());
    EXPECT_FALSE(engine.realTime.load());
    EXPECT_EQ(engine.block.load(), config::kFileBlockFrames);

    DeviceNotice finished;
    // The render goes on while the test waits, so reading the WAV before this notice could meet an
    // unfinished file.
    ASSERT_TRUE(WaitForFinished(io, finished));
    io.StopEngine();
    // The last event is the note-off at about 1.2552 s; with the 0.5 s tail that makes 77404.69
    // frames, rounded to 77405.
    const auto frames = static_cast<int64_t>(std::llround((1.25 + 10 * 0.25 / 480 + 0.5) * 44100));
    EXPECT_EQ(finished.value, frames);
    EXPECT_EQ(std::string(finished.text), dir.file("out.wav"));

    kvtest::FloatWav wav;
    ASSERT_TRUE(kvtest::ReadFloatWav(dir.file("out.wav"), wav));
    EXPECT_EQ(wav.format, 3); // IEEE float
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 32);
    EXPECT_EQ(static_cast<int64_t>(wav.factFrames), frames);
    ASSERT_EQ(static_cast<int64_t>(wav.samples.size()), 2 * frames);
    std::vector<int> spikes;
    // Samples are interleaved, so the step of 2 visits the left channel and i / 2 is the frame.
    // The right channel must hold the negated value, which tells a true stereo file from one
    // channel written twice.
    for (size_t i = 0; i < wav.samples.size(); i += 2)
        if (wav.samples[i] != 0.0f) {
            spikes.push_back(static_cast<int>(i / 2));
            EXPECT_EQ(wav.samples[i + 1], -wav.samples[i]);
        }
    // Each note-on at its frame, within the one frame that nanosecond timing can lose.
    ASSERT_EQ(spikes.size(), 2u);
    // 0.5 s and 1.25 s at 44100 Hz; the note-off leaves no spike.
    EXPECT_NEAR(spikes[0], 22050, 1);
    EXPECT_NEAR(spikes[1], 55125, 1);
    EXPECT_EQ(engine.oversized.load(), 0);
}

TEST(FileDevice, WithoutAMidiFileTheGivenEventsPlayInTimeOrder)
{
    kvtest::TempDir dir;
    FakeEngine engine;
    AudioIO io;
    DeviceOptions options;
    options.renderWav = dir.file("given.wav");
    options.fileTailSeconds = 0.1;
    // Handed over out of order: the later note first.
    options.renderEvents = {{500000000, {0x90, 64, 127}}, {100000000, {0x90, 60, 127}}};
    io.SetDevices(MakeDevices(options, io.Context()));
    io.SetEngine(&engine);
    ASSERT_STREQ(io.Output()->System(), "File");
    ASSERT_EQ(io.OpenMidiInput(""), 0);
    ASSERT_EQ(io.OpenAudioOutput(""), 0);
    ASSERT_TRUE(io.StartEngine());
    DeviceNotice finished;
    ASSERT_TRUE(WaitForFinished(io, finished));
    io.StopEngine();
    // The length follows the latest event, not the last one listed: 0.5 s plus the 0.1 s tail is
    // 26460 frames, where the last one listed would give 8820.
    EXPECT_EQ(finished.value, std::llround(0.6 * 44100));
    const auto events = engine.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data1, 60);
    EXPECT_NEAR(static_cast<double>(events[0].frame), 4410, 1);
    EXPECT_EQ(events[1].data1, 64);
    EXPECT_NEAR(static_cast<double>(events[1].frame), 22050, 1);
}

TEST(FileDevice, AMidiFileThatCannotBeReadFailsToOpenWithItsReason)
{
    kvtest::TempDir dir;
    AudioIO io;
    DeviceOptions options;
    options.renderMidi = dir.file("absent.mid");
    options.renderWav = dir.file("out.wav");
    io.SetDevices(MakeDevices(options, io.Context()));
    EXPECT_EQ(io.OpenMidiInput(""), device_status::kNoSource);
    EXPECT_NE(io.Input()->LastError().find("absent.mid"), std::string::npos);
    options.renderWav = dir.file("no-such-folder/out.wav");
    options.renderMidi.clear();
    AudioIO other;
    // With no MIDI file named, the failure now comes from the output alone, whose folder does not
    // exist.
    other.SetDevices(MakeFileDevices(options, other.Context()));
    EXPECT_EQ(other.OpenAudioOutput(""), device_status::kDeviceAbsent);
    EXPECT_NE(other.Output()->LastError().find("cannot write"), std::string::npos);
}

// The writer works beside its file and renames over it only when the file is whole.
TEST(WavWriter, FinishPutsTheWholeFileUnderItsNameAndAbandonLeavesTheOlderOneAsItWas)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("out.wav");
    // The iterator gives names in no fixed order, so the list is compared as a whole only where a
    // single entry is expected.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    kvtest::WriteFileBytes(path, "an older render");
    // Three interleaved stereo frames. The two samples beyond full scale, -1.5 and 2.0, must be
    // counted yet stored unclipped, and the larger of them sets the peak.
    const float loud[] = {0.5f, -1.5f, 2.0f, 1.0f, -0.25f, 0.0f};
    std::string error;
    {
        WavWriter wav;
        ASSERT_TRUE(wav.Open(path, 44100, 2, error)) << error;
        ASSERT_TRUE(wav.Write(loud, 3));
        EXPECT_EQ(entries().size(), 2u) << "the part file beside the old one";
        EXPECT_EQ(kvtest::ReadFileBytes(path), "an older render") << "untouched while writing";
        wav.Abandon();
        EXPECT_EQ(entries(), std::vector<std::string> {"out.wav"});
        EXPECT_EQ(kvtest::ReadFileBytes(path), "an older render");
    }
    {
        WavWriter wav;
        ASSERT_TRUE(wav.Open(path, 44100, 2, error)) << error;
        ASSERT_TRUE(wav.Write(loud, 3));
        // Destroyed unfinished, as when a render thread is stopped.
    }
    // The destructor has to clean up as Abandon does, or a stopped render would leave its part
    // file behind.
    EXPECT_EQ(entries(), std::vector<std::string> {"out.wav"});
    EXPECT_EQ(kvtest::ReadFileBytes(path), "an older render");

    WavWriter wav;
    ASSERT_TRUE(wav.Open(path, 44100, 2, error)) << error;
    // Counts are in frames, so two frames use up four floats and the last frame starts at loud +
    // 4. Splitting the write checks that the statistics carry over from one call to the next.
    ASSERT_TRUE(wav.Write(loud, 2));
    ASSERT_TRUE(wav.Write(loud + 4, 1));
    ASSERT_TRUE(wav.Finish(error)) << error;
    EXPECT_EQ(entries(), std::vector<std::string> {"out.wav"});
    const WavStats& stats = wav.Stats();
    EXPECT_EQ(stats.frames, 3u);
    EXPECT_EQ(stats.rate, 44100);
    EXPECT_EQ(stats.channels, 2);
    EXPECT_EQ(stats.peak, 2.0f);
    EXPECT_EQ(stats.overFullScale, 2u) << "1.0 itself is full scale, not over it";
    kvtest::FloatWav w;
    ASSERT_TRUE(kvtest::ReadFloatWav(path, w));
    EXPECT_EQ(w.Frames(), 3u);
    EXPECT_EQ(w.At(1, 0), 2.0f);
    EXPECT_EQ(w.At(2, 0), -0.25f);

    // A folder under the name is refused at once.
    WavWriter folder;
    EXPECT_FALSE(folder.Open(dir.path(), 44100, 2, error));
    // The end of the message is the system's text for EISDIR.
    EXPECT_EQ(error, "cannot write " + dir.path() + ": Is a directory");
}

} // namespace
