/*
 * Tests how CMidiTrack holds events in memory, reads them from a Standard MIDI File and writes
 * them back. Reading tests put files together byte by byte with smfkit, run them through Load and
 * look at the resulting events. Writing tests take the bytes from Save and check them with
 * smfkit's own parser, so that a mistake shared by Load and Save does not go unnoticed, and
 * several then load them again. Load returns 0 for success and 1 for a refused file, and a refused
 * file must leave the track unchanged. Times in the built tracks are deltas, while the events in
 * memory carry absolute ticks.
 */
#include "base/FileBytes.h"
#include "base/MidiFile.h"
#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"

#include "MfxEvents.h"
#include "SmfKit.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using smfkit::Track;
using Zorvanta::CMidiTrack;

namespace {

// The stream reads from the caller's bytes, which have to outlive the call; the result is that of
// Load.
int LoadBytes(CMidiTrack& track, const std::string& bytes)
{
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream in(buffer);
    return track.Load(in, nullptr, nullptr);
}

// EXPECT is used because a gtest ASSERT returns without a value and does not compile in a function
// that returns a string.
std::string SaveBytes(CMidiTrack& track)
{
    std::string bytes;
    Zorvanta::StringOutputStream out(bytes);
    EXPECT_EQ(track.Save(out), 0);
    return bytes;
}

// The track must already have its end event, since nothing is added here except the header and the
// chunk frame.
std::string Format0(const Track& t, int division = 480)
{
    return smfkit::Header(0, 1, division) + t.chunk();
}

using kvtest::Controller;
using kvtest::Note;

// ---- The track in memory

TEST(MidiTrack, ANewTrackHasTheDocumentedDefaults)
{
    CMidiTrack t;
    EXPECT_EQ(t.mTPQ, 240);
    EXPECT_EQ(t.mNumerator, 4);
    EXPECT_EQ(t.mDenominator, 4);
    EXPECT_EQ(t.mTempo, 500000);
    EXPECT_EQ(t.mLastTick, -1);
    // Four quarters of 240 ticks each.
    EXPECT_EQ(t.barLength(), 960);
    EXPECT_EQ(t.numberOfBars(), 0);
    EXPECT_EQ(t.Name(), nullptr);
}

TEST(MidiTrack, InsertKeepsTimeOrderAndCountsNotesToTheirEnds)
{
    CMidiTrack t;
    t.insert(Note(100, 60, 90, 50));
    t.insert(Note(0, 64, 90, 10));
    // An event goes behind those of the same time, so this one lands at index 2, after key 60. Its
    // open duration must not be added to its time.
    auto it = t.insert(Note(100, 40, 80, MfxEvent::kOpenDuration)); // after the equal time
    EXPECT_EQ(it - t.mEvents.begin(), 2);
    EXPECT_EQ(t.mEvents[1].mKey, 60);
    // The note at 100 with a length of 50 ends last; the open note adds no length.
    EXPECT_EQ(t.mLastTick, 150);
    EXPECT_EQ(t.mKeyCount, 3);
    EXPECT_EQ(t.mLowKey, 40);
    EXPECT_EQ(t.mHighKey, 64);
    EXPECT_EQ(t.numberOfBars(), 1);
    // Tick 961 is past the first bar of 960, and an event that is not a note is enough to make a
    // second bar.
    t.insert(Controller(961, 1, 1));
    EXPECT_EQ(t.numberOfBars(), 2);

    CMidiTrack copy(t);
    t.SetName("A");
    // The copy was made before the track had a name, so the assignment has to bring the name over.
    // The copy keeps it after the original is cleared, so the two do not share it.
    copy = t;
    EXPECT_STREQ(copy.Name(), "A");
    EXPECT_EQ(copy.mEvents.size(), 4u);

    t.Clear();
    EXPECT_TRUE(t.mEvents.empty());
    EXPECT_EQ(t.Name(), nullptr);
    EXPECT_EQ(t.mLastTick, -1);
    EXPECT_EQ(t.mKeyCount, 0);
    EXPECT_STREQ(copy.Name(), "A");
}

TEST(MidiTrack, BarArithmeticRefusesUnusableMeters)
{
    CMidiTrack t;
    t.insert(Note(0, 60, 90, 4000));
    // A numerator or denominator of zero or less gives a bar length of 0, and numberOfBars must
    // not divide by that.
    for (auto meter : {std::pair<int, int> {0, 4}, {4, 0}, {-3, 4}}) {
        t.mNumerator = static_cast<int16_t>(meter.first);
        t.mDenominator = static_cast<int16_t>(meter.second);
        EXPECT_EQ(t.barLength(), 0);
        EXPECT_EQ(t.numberOfBars(), 0);
    }
}

// ---- Reading files

TEST(MidiTrackRead, NotesOfTheSameKeyCloseFirstInFirstOutAndVelocityZeroEndsANote)
{
    Track t;
    // With the deltas added up, key 60 starts at 0 and 10 and is released at 20 and 50. Closing
    // the oldest note first gives lengths of 20 and 40; closing the newest first would give 10 and
    // 50.
    t.on(0, 0, 60, 100)
        .on(10, 0, 60, 90)
        .off(10, 0, 60) // closes the first
        .raw(30, {0x90, 60, 0}) // closes the second
        .off(5, 0, 61) // nothing open: dropped
        .on(5, 1, 60, 70) // other channel, never closed
        .end();
    CMidiTrack track;
    ASSERT_EQ(LoadBytes(track, Format0(t)), 0);
    ASSERT_EQ(track.mEvents.size(), 3u);
    EXPECT_EQ(track.mEvents[0].mDuration, 20u);
    EXPECT_EQ(track.mEvents[0].mVelocity, 100);
    EXPECT_EQ(track.mEvents[1].mTime, 10);
    EXPECT_EQ(track.mEvents[1].mDuration, 40u);
    EXPECT_EQ(track.mEvents[2].mChannel, 1);
    EXPECT_EQ(track.mEvents[2].mDuration, MfxEvent::kOpenDuration);
    // Both channels use key 60, and the count is of keys, not of keys per channel.
    EXPECT_EQ(track.mKeyCount, 1);
    // The note that is never closed counts with its start at 60.
    EXPECT_EQ(track.mLastTick, 60);
}

TEST(MidiTrackRead, MeterAndTempoComeFromTheFirstTrackAndEventsFromTheLastTrackWithNotes)
{
    Track conductor;
    // The meter holds a power of two, so 3 and 3 mean 3/8.
    conductor.meter(0, 3, 3).tempo(0, 400000).end(1920);
    Track second;
    second.on(0, 0, 40, 64).off(10, 0, 40).end();
    Track third;
    third.meta(0, 3, "Intro/Bass").on(480, 2, 50, 99).off(240, 2, 50).raw(0, {0xB2, 64, 127}).end();
    Track fourth;
    fourth.raw(0, {0xB0, 7, 100}).end(); // no notes
    // The notes of the second track are passed over for those of the third. The fourth has a
    // controller but no note, so it does not replace the third.
    const std::string file
        = smfkit::Header(1, 4, 960) + conductor.chunk() + second.chunk() + third.chunk() + fourth.chunk();
    CMidiTrack track;
    ASSERT_EQ(LoadBytes(track, file), 0);
    EXPECT_EQ(track.mTPQ, 960);
    EXPECT_EQ(track.mNumerator, 3);
    EXPECT_EQ(track.mDenominator, 8);
    EXPECT_EQ(track.mMeter3, 8);
    EXPECT_EQ(track.mTempo, 400000);
    ASSERT_EQ(track.mEvents.size(), 2u);
    EXPECT_EQ(track.mEvents[0].mKey, 50);
    EXPECT_EQ(track.mEvents[0].mChannel, 2);
    EXPECT_EQ(track.mEvents[0].mTime, 480);
    EXPECT_EQ(track.mEvents[0].mDuration, 240u);
    EXPECT_EQ(track.mEvents[1].mKind, MfxEvent::Control);
    // The track name is split at the slash into the first and second names.
    EXPECT_STREQ(track.Name(), "Intro");
    EXPECT_STREQ(track.SecondName(), "Bass");
}

TEST(MidiTrackRead, AFileWithoutTempoOrMeterReadsAs120In44)
{
    CMidiTrack track;
    // A value left from earlier use must not survive the load, so the expected 4 shows that the
    // default is set again.
    track.mNumerator = 7;
    ASSERT_EQ(LoadBytes(track, Format0(Track().on(0, 0, 60, 1).off(1, 0, 60).end())), 0);
    EXPECT_EQ(track.mTempo, 500000);
    EXPECT_EQ(track.mNumerator, 4);
    EXPECT_EQ(track.mDenominator, 4);
}

TEST(MidiTrackRead, UnknownChunksRunningStatusAndSystemExclusiveAreHandled)
{
    Track t;
    // Running status means that an event without a status byte takes the previous one, so {64,
    // 100} starts another note. Key 60 is released at tick 10, after the system exclusive message,
    // and key 64 at tick 20.
    t.raw(0, {0x90, 60, 100})
        .raw(0, {64, 100}) // running status
        .sysex(10, std::string("\x7E\x7F\x09\x01\xF7", 5))
        .raw(0, {60, 0}) // running status carried across the sysex, as some writers do
        .raw(5, {0xC0, 5}) // program change: dropped
        .raw(0, {0xE0, 0x00, 0x40})
        .raw(5, {0x80, 64, 0})
        .meta(0, 1, "a text event")
        .end();
    // Unknown chunks stand both before and after the track, and the first has an odd length of 37,
    // so the reader has to skip by the declared length.
    const std::string file = smfkit::Header(0, 1, 240) + smfkit::Chunk("XFIH", std::string(37, 'x'))
        + t.chunk() + smfkit::Chunk("XFKM", "zz");
    CMidiTrack track;
    ASSERT_EQ(LoadBytes(track, file), 0);
    ASSERT_EQ(track.mEvents.size(), 3u);
    EXPECT_EQ(track.mEvents[0].mDuration, 10u);
    EXPECT_EQ(track.mEvents[1].mKey, 64);
    EXPECT_EQ(track.mEvents[1].mDuration, 20u);
    EXPECT_EQ(track.mEvents[2].mKind, MfxEvent::Wheel);
    // The data bytes 00 and 40 make 0x40 * 128 = 8192, the middle of the wheel, which is stored as
    // 0.
    EXPECT_EQ(track.mEvents[2].mWheel, 0);
}

TEST(MidiTrackRead, ReadingConsumesExactlyTheDeclaredTracks)
{
    // One track is declared, so the stream must stand right behind it, without looking for further
    // chunks or reading ahead.
    const std::string file = Format0(Track().on(0, 0, 60, 1).end()) + "TAIL";
    Zorvanta::StreamBuffer buffer(file.data(), file.size());
    Zorvanta::MemoryStream in(buffer);
    CMidiTrack track;
    ASSERT_EQ(track.Load(in, nullptr, nullptr), 0);
    char tail[4];
    ASSERT_EQ(in.Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(MidiTrackRead, AbsurdMetersAreClampedSoBarArithmeticStaysDefined)
{
    struct Case {
        int numerator;
        int power;
        int wantNumerator;
        int wantDenominator;
    };
    // The denominator is two to the given power. Powers of 16 and 255 are held at 64, which also
    // avoids a shift wider than an int, and a numerator of 0 becomes 1. A power of 0 is valid and
    // means whole notes.
    for (const Case& c : {Case {4, 255, 4, 64}, Case {4, 16, 4, 64}, Case {0, 2, 1, 4}, Case {5, 0, 5, 1}}) {
        SCOPED_TRACE(c.power);
        CMidiTrack track;
        const Track t = Track().meter(0, c.numerator, c.power).on(0, 0, 60, 1).off(1, 0, 60).end();
        ASSERT_EQ(LoadBytes(track, Format0(t)), 0);
        EXPECT_EQ(track.mNumerator, c.wantNumerator);
        EXPECT_EQ(track.mDenominator, c.wantDenominator);
        EXPECT_GT(track.barLength(), 0);
        EXPECT_EQ(track.numberOfBars(), 1);
    }
}

TEST(MidiTrackRead, MalformedFilesAreRefusedAndLeaveTheTrackAsItWas)
{
    const Track good = Track().on(0, 0, 60, 1).off(10, 0, 60).end();
    std::string truncatedBody = Format0(good);
    truncatedBody.resize(truncatedBody.size() - 5); // chunk length beyond the file
    std::string lengthPastFile = smfkit::Header(0, 1, 480) + "MTrk";
    // Added to a position in 32 bits, this length would wrap to a small number, so a careless
    // check against the file size would let it through.
    smfkit::PutBE(lengthPastFile, 0xFFFFFFF0u, 4);
    lengthPastFile += good.body;
    Track cutEvent;
    // The first four bytes are the note-on and the fifth is the delta of the event that is then
    // missing.
    cutEvent.body = good.body.substr(0, 5); // a delta without its event
    Track cutDelta;
    // The set high bit of 0x81 promises another byte, but the chunk ends there.
    cutDelta.body = std::string("\x00\x90\x3C\x40\x81", 5); // a delta that never ends
    Track metaPastEnd;
    // The length byte announces 127 bytes of text and one follows.
    metaPastEnd.raw(0, {0xFF, 0x03, 0x7F, 'a'});
    Track noStatus;
    // 60 is below 0x80, so it is a data byte, and no earlier event has given a status to reuse.
    noStatus.raw(0, {60, 64}).end();

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no header", "MTrk" + good.chunk()},
        {"header of length 8", smfkit::Header(0, 1, 480, 8) + std::string(2, '\0') + good.chunk()},
        {"truncated track chunk", truncatedBody},
        {"track length larger than the file", lengthPastFile},
        {"event cut by the chunk end", Format0(cutEvent)},
        {"delta cut by the chunk end", Format0(cutDelta)},
        {"meta data past the chunk", Format0(metaPastEnd)},
        {"data byte without running status", Format0(noStatus)},
        {"fewer tracks than declared", smfkit::Header(1, 2, 480) + good.chunk()},
        {"division 0", Format0(good, 0)},
        {"SMPTE division", Format0(good, 0xE728)},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        CMidiTrack track;
        // The track holds a note and a name beforehand, so a load that fails after changing
        // something would show.
        track.insert(Note(7, 70, 70, 7));
        track.SetName("kept");
        EXPECT_EQ(LoadBytes(track, bytes), 1);
        // The same bytes come once more through another kind of stream and must be refused in the
        // same way.
        kvtest::ByteInput quiet(bytes);
        EXPECT_EQ(track.Load(quiet, nullptr, nullptr), 1);
        ASSERT_EQ(track.mEvents.size(), 1u);
        EXPECT_EQ(track.mEvents[0].mKey, 70);
        EXPECT_STREQ(track.Name(), "kept");
    }
}

TEST(MidiTrackRead, AStreamThatCannotTellItsLengthDoesNotMakeUsAllocateForAFalseLength)
{
    // The declared length is the largest one allowed, with just a few bytes behind it. This stream
    // cannot say how much is left, so the refusal has to come from the data running out.
    std::string file = smfkit::Header(0, 1, 480) + "MTrk";
    smfkit::PutBE(file, Zorvanta::kMaxTrackChunk, 4);
    file += Track().on(0, 0, 60, 1).end().body;
    kvtest::BlindInput in(file);
    CMidiTrack track;
    EXPECT_EQ(track.Load(in, nullptr, nullptr), 1);

    std::string huge = smfkit::Header(0, 1, 480) + "MTrk";
    smfkit::PutBE(huge, 0xFFFFFFFFu, 4);
    kvtest::BlindInput in2(huge);
    EXPECT_EQ(track.Load(in2, nullptr, nullptr), 1);

    // An unknown length alone is no reason to refuse; a sound file still loads.
    kvtest::BlindInput fine(Format0(Track().on(0, 0, 60, 1).end()));
    EXPECT_EQ(track.Load(fine, nullptr, nullptr), 0);
}

TEST(MidiTrackRead, TruncatedAndScrambledFilesNeverCrash)
{
    Track conductor;
    conductor.meter(0, 6, 3).tempo(0, 600000).meta(0, 3, "Song/Part").end();
    Track notes;
    notes.on(0, 0, 60, 100)
        .raw(0, {62, 90})
        .sysex(5, "abc")
        .off(100, 0, 60)
        .raw(0, {0xB0, 1, 2})
        .off(20, 0, 62);
    notes.raw(0, {0xE1, 1, 2}).raw(3, {0xD1, 9}).raw(1, {0xA1, 60, 5}).end(7);
    const std::string good
        = smfkit::Header(1, 2, 480) + conductor.chunk() + smfkit::Chunk("junk", "12345") + notes.chunk();
    CMidiTrack ref;
    ASSERT_EQ(LoadBytes(ref, good), 0);
    // Two notes, a controller, a wheel, a channel pressure and a key pressure event.
    ASSERT_EQ(ref.mEvents.size(), 6u);

    // The last track ends where the file ends, so every shorter piece cuts a header or a chunk and
    // must be refused.
    for (size_t n = 0; n < good.size(); ++n) {
        CMidiTrack t;
        EXPECT_EQ(LoadBytes(t, good.substr(0, n)), 1) << n;
    }
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(12);
    for (int round = 0; round < 2000; ++round) {
        std::string bad = good;
        // Between one and four bytes are replaced. Draws may hit the same place or write the old
        // value, so a damaged file may still be a valid one.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
            bad[rng() % bad.size()] = static_cast<char>(rng());
        CMidiTrack t;
        // A damaged file may load, but then its meter must be usable. The number of bars is
        // computed just to run the arithmetic.
        if (LoadBytes(t, bad) == 0) {
            EXPECT_GT(t.barLength(), 0);
            t.numberOfBars();
        }
    }
}

// ---- Writing files

TEST(MidiTrackWrite, WrittenFilesAreValidAndCarryMeterKeyTempoNameAndNotes)
{
    CMidiTrack track;
    track.mTPQ = 960;
    track.mNumerator = 6;
    track.mDenominator = 8;
    track.SetName("Intro");
    track.SetSecondName("Bass");
    track.insert(Note(480, 60, 100, 240));
    track.insert(Note(480, 64, 90, 960, 3));
    track.insert(Controller(600, 64, 127));
    const std::string bytes = SaveBytes(track);

    smfkit::File file;
    ASSERT_EQ(smfkit::Parse(bytes, file), "");
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.division, 960);
    ASSERT_EQ(file.tracks.size(), 1u);
    const auto& ev = file.tracks[0];
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev[0].metaType, 0x58);
    // The 3 stands for two to the third, an eighth. With 24 MIDI clocks to a quarter an eighth has
    // 12, and the last byte counts 32nds in a quarter.
    EXPECT_EQ(ev[0].data, (std::vector<uint8_t> {6, 3, 12, 8}));
    EXPECT_EQ(ev[1].metaType, 0x59);
    EXPECT_EQ(ev[1].data, (std::vector<uint8_t> {0, 0}));
    EXPECT_EQ(ev[2].metaType, 0x51);
    EXPECT_EQ(ev[2].data, (std::vector<uint8_t> {0x07, 0xA1, 0x20})); // 500000

    struct Seen {
        uint64_t tick;
        uint32_t delta;
        int status;
        std::vector<uint8_t> data;
    };
    std::vector<Seen> rest;
    for (size_t i = 3; i < ev.size(); ++i)
        rest.push_back({ev[i].tick, ev[i].delta, ev[i].status, ev[i].data});
    // The name, two note-ons, a controller, two note-offs and the end of the track.
    ASSERT_EQ(rest.size(), 7u);
    // The name takes over the delta of 480, so the first note after it has a delta of 0.
    EXPECT_EQ(rest[0].status, 0xFF); // the name, at the first event's time
    EXPECT_EQ(rest[0].delta, 480u);
    EXPECT_EQ(std::string(rest[0].data.begin(), rest[0].data.end()), "Intro/Bass");
    EXPECT_EQ(rest[1].delta, 0u);
    EXPECT_EQ(rest[1].status, 0x90);
    EXPECT_EQ(rest[2].status, 0x93);
    EXPECT_EQ(rest[3].status, 0xB0);
    EXPECT_EQ(rest[3].tick, 600u);
    // Each note-off is placed at start plus length, 480 + 240 = 720 and 480 + 960 = 1440, and
    // carries the velocity of its note-on.
    EXPECT_EQ(rest[4].status, 0x80); // key 60 ends at 720
    EXPECT_EQ(rest[4].tick, 720u);
    EXPECT_EQ(rest[4].data, (std::vector<uint8_t> {60, 100}));
    EXPECT_EQ(rest[5].status, 0x83);
    EXPECT_EQ(rest[5].tick, 1440u);
    EXPECT_EQ(ev.back().metaType, 0x2F);
}

TEST(MidiTrackWrite, ANameRoundTripsAndPatchesAndMixerControllersAreNotWritten)
{
    CMidiTrack track;
    track.SetName("Intro");
    track.SetSecondName("Bass");
    MfxEvent patch;
    patch.mKind = MfxEvent::Patch;
    patch.mKey = 5;
    track.insert(patch);
    // By the MIDI standard 0 and 32 select a bank, 7 and 39 set the volume and 10 and 42 the pan.
    // These are left out, while modulation (1) and the sustain pedal (64) are written.
    for (int number : {0, 7, 10, 32, 39, 42, 1, 64})
        track.insert(Controller(10, number, 3));
    track.insert(Note(20, 60, 80, 30));
    const std::string bytes = SaveBytes(track);

    smfkit::File file;
    ASSERT_EQ(smfkit::Parse(bytes, file), "");
    std::vector<int> controllers;
    for (const auto& e : file.tracks[0]) {
        EXPECT_NE(e.status & 0xF0, 0xC0);
        if ((e.status & 0xF0) == 0xB0)
            controllers.push_back(e.data[0]);
    }
    EXPECT_EQ(controllers, (std::vector<int> {1, 64}));

    CMidiTrack back;
    ASSERT_EQ(LoadBytes(back, bytes), 0);
    EXPECT_STREQ(back.Name(), "Intro");
    EXPECT_STREQ(back.SecondName(), "Bass");
    // The two remaining controllers at tick 10 come first, so the note at 20 has index 2.
    ASSERT_EQ(back.mEvents.size(), 3u);
    EXPECT_EQ(back.mEvents[2].mDuration, 30u);
}

TEST(MidiTrackWrite, NoteOffsComeBeforeEventsOfTheSameTimeAndOpenNotesCloseAtTheEnd)
{
    CMidiTrack track;
    track.insert(Note(0, 60, 80, 100));
    // At tick 100 the release must come before the new start. The other way round, a player would
    // start key 60 and stop it at once.
    track.insert(Note(100, 60, 81, 50)); // the same key again when the first ends
    // A note without an end is closed at the last event, tick 400, which gives it 400 - 120 = 280
    // ticks when read back.
    track.insert(Note(120, 70, 82, MfxEvent::kOpenDuration));
    track.insert(Controller(400, 1, 9));
    const std::string bytes = SaveBytes(track);
    smfkit::File file;
    ASSERT_EQ(smfkit::Parse(bytes, file), "");
    std::vector<std::pair<uint64_t, int>> seen;
    for (const auto& e : file.tracks[0]) {
        if (e.status != 0xFF)
            seen.emplace_back(e.tick, e.status << 8 | e.data[0]);
    }
    const std::vector<std::pair<uint64_t, int>> want = {{0, 0x903C}, {100, 0x803C}, {100, 0x903C},
        {120, 0x9046}, {150, 0x803C}, {400, 0xB001}, {400, 0x8046}};
    EXPECT_EQ(seen, want);

    CMidiTrack back;
    ASSERT_EQ(LoadBytes(back, bytes), 0);
    ASSERT_EQ(back.mEvents.size(), 4u);
    EXPECT_EQ(back.mEvents[0].mDuration, 100u);
    EXPECT_EQ(back.mEvents[1].mDuration, 50u);
    EXPECT_EQ(back.mEvents[2].mDuration, 280u);
}

TEST(MidiTrackWrite, GapsWiderThanAFileDeltaAreBridged)
{
    CMidiTrack track;
    track.insert(Note(0, 60, 80, 10));
    // A delta holds at most 0x0FFFFFFF, so this gap needs at least eight of them, with events in
    // between to carry them. Those must not turn up as events when the file is loaded. The end of
    // the note still fits a signed 32-bit tick.
    track.insert(Note(0x7FFFFFF0, 61, 80, 10));
    const std::string bytes = SaveBytes(track);
    smfkit::File file;
    ASSERT_EQ(smfkit::Parse(bytes, file), "");
    CMidiTrack back;
    ASSERT_EQ(LoadBytes(back, bytes), 0);
    ASSERT_EQ(back.mEvents.size(), 2u);
    EXPECT_EQ(back.mEvents[1].mTime, 0x7FFFFFF0);
}

TEST(MidiTrackWrite, AnEmptyTrackIsStillAValidFile)
{
    CMidiTrack track;
    track.SetName("unused");
    smfkit::File file;
    ASSERT_EQ(smfkit::Parse(SaveBytes(track), file), "");
    // The name is written at the time of the first event, so with no event it is left out.
    ASSERT_EQ(file.tracks[0].size(), 4u); // meter, key, tempo, end
}

TEST(MidiTrackWrite, TheVariableLengthWriterLeavesOutLeadingZeroGroups)
{
    // Each byte carries 7 bits, highest group first, and every byte but the last has its high bit
    // set: 128 is 1 * 128 + 0, so 81 00. Zero still needs one byte. Strings with a zero byte are
    // given a length, as they would end early otherwise.
    for (auto [value, want] : std::vector<std::pair<uint32_t, std::string>> {{0, std::string(1, '\0')},
             {128, std::string("\x81\x00", 2)}, {16384, std::string("\x81\x80\x00", 3)},
             {0x0FFFFFFF, "\xFF\xFF\xFF\x7F"}}) {
        Zorvanta::_track t;
        size_t pos = 0;
        // The writer starts on an empty track and has to allocate the block itself, which the test
        // frees at the end of each round.
        ASSERT_TRUE(Zorvanta::write_delta(&t, pos, value));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(t.block), t.used), want);
        size_t at = 0;
        uint32_t back = 0;
        ASSERT_TRUE(Zorvanta::read_delta(t, at, back));
        EXPECT_EQ(back, value);
        std::free(t.block);
    }
}

} // namespace
