/*
 * Checks how a MidiChordTrack turns its list of chords into events, how edits and queries treat
 * that list, how it is saved and loaded, and how it bears edits during playback. Rig joins a track
 * to a context of 960 ticks per quarter note and counts change notifications. Its play method
 * passes one slice through process into a queue, and Describe reduces the result to words that can
 * be compared whole. The playback tests first call processStart at the tick where the first slice
 * begins, then pass slices whose ends are inclusive.
 */
#include "LooperKit.h"

#include "base/StreamBuffer.h"
#include "guitar/ChordPacket.h"
#include "looper/ChordTrack.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Zorvanta;

namespace {

// The arguments are root, type, bass, position, sign and bass sign. Root 0 is C, and a bass of -1
// means no bass note, so transposing leaves it at -1.
Kord Major(int root)
{
    return Kord(root, 0, -1, 1, 0, 0);
}

// What a slice sent, one word per event: "C@0" (chord by root name), "-@0" (the empty
// chord), "noise@t", "strum@t".
std::vector<std::string> Describe(const std::vector<MidiEvent>& events)
{
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::vector<std::string> out;
    for (const MidiEvent& e : events) {
        const std::string at = "@" + std::to_string(e.time);
        Kord chord;
        // The packet test comes first because it also fills chord; the root may index names only
        // when the chord is a regular one, and other chord packets become "-". An event that fits
        // no pattern becomes "?", so it breaks the comparison instead of vanishing.
        if (pkt2Chord(chord, MXMidiPkt(e.status, e.data1, e.data2, e.data3)))
            out.push_back((chord.isRegularKord() ? names[chord.root()] : "-") + at);
        else if (e.status == 0x90 && e.data1 == 24 && e.data2 == 100 && e.duration == 120)
            out.push_back("noise" + at);
        else if (e.status == 0x96 && e.data1 == 161 && e.duration == 1920)
            out.push_back("strum" + at);
        else
            out.push_back("?" + at);
    }
    return out;
}

// The context is declared before the track, so it outlives the track that was initialized with its
// address. A new track already holds a C at tick 0, which is why chords added later usually start
// at index 1.
struct Rig {
    Rig() : track(nullptr)
    {
        track.Initialize(&front);
        track.Enable();
        track.Changed().Add(Ref<Delegate>(new Counter(changes)));
    }
    // A fresh queue for each call keeps earlier slices out of the words. The queue puts an event
    // after those of equal time, so "-@0" before "C@0" also shows the order of sending.
    std::vector<std::string> play(long from, long to)
    {
        lkit::VectorQueue q;
        track.process(from, to, q);
        return Describe(q.events);
    }
    // The reference calls are forwarded to Object's count, so the Ref given to Changed() manages
    // the counter's lifetime.
    struct Counter : public Delegate, public Object {
        explicit Counter(int& n) : count(n) {}
        void operator()() override { ++count; }
        int32_t keepRef() override { return Object::keepRef(); }
        int32_t releaseRef() override { return Object::releaseRef(); }
        int& count;
    };

    lkit::FrontContext front;
    MidiChordTrack track;
    int changes = 0;
};

using Words = std::vector<std::string>;

} // namespace

TEST(ChordTrackPlayback, ANewTrackSendsItsCAtTheStart)
{
    Rig rig;
    Kord c;
    // GetChordByIndex returns the chord's tick, not its index; a missing index gives -1.
    ASSERT_EQ(rig.track.GetChordByIndex(c, 0), 0);
    EXPECT_EQ(c, Kord(0, 0, -1, 1, 1, 0));
    rig.track.processStart(0);
    EXPECT_EQ(rig.play(0, 999), (Words{"-@0", "C@0"})) << "a start exactly on a chord clears first";
    EXPECT_EQ(rig.play(1000, 1999), Words{});
}

TEST(ChordTrackPlayback, StartingMidSpanResendsTheChordInForceWithoutAudition)
{
    Rig rig;
    rig.track.SetChord(Major(7), 3840);
    rig.track.SetChord(Major(2), 7680);
    rig.track.SetAuditionMode(true);
    rig.track.processStart(2000);
    // Fret noise leads a chord by 120 ticks, so G at 3840 has its noise at 3720. The C resent at
    // 2000 gets neither noise nor strum, although audition is on.
    EXPECT_EQ(rig.play(2000, 5000), (Words{"C@2000", "noise@3720", "G@3840", "strum@3840"}));
    EXPECT_EQ(rig.play(5001, 8000), (Words{"noise@7560", "D@7680", "strum@7680"}));
    // The previous slice ended at 8000, so starting at 9000 instead of 8001 is the jump that makes
    // the track send D again.
    EXPECT_EQ(rig.play(9000, 9100), Words{"D@9000"}) << "a forward jump sends the chord in force too";
}

TEST(ChordTrackPlayback, StartingBeforeOrOnTheFirstChordSendsTheEmptyChordFirst)
{
    Rig rig;
    // Removing the initial C leaves no chord in force before tick 1000.
    rig.track.RemoveChord(0);
    rig.track.SetChord(Major(9), 1000);
    rig.track.processStart(0);
    // The noise depends on a chord beyond the slice: A at 1000 is not sent yet, but its lead of
    // 120 ticks falls at 880.
    EXPECT_EQ(rig.play(0, 999), (Words{"-@0", "noise@880"}));
    rig.track.processStart(1000);
    EXPECT_EQ(rig.play(1000, 1999), (Words{"-@1000", "A@1000"}));
}

TEST(ChordTrackPlayback, RepeatedChordsMakeOneFretNoiseAndNoneBeforeTheLead)
{
    Rig rig;
    rig.track.SetChord(Major(7), 1000);
    rig.track.SetChord(Major(7), 2000);
    rig.track.SetChord(Major(0), 3000);
    rig.track.processStart(0);
    // G at 2000 is sent again but has no noise at 1880, because the chord does not change there.
    EXPECT_EQ(rig.play(0, 3999), (Words{"-@0", "C@0", "noise@880", "G@1000", "G@2000", "noise@2880", "C@3000"}));

    Rig early;
    early.track.SetChord(Major(5), 60);
    early.track.SetChord(Major(7), 120);
    early.track.processStart(0);
    // With a lead of 120, G at 120 has its noise at exactly 0, while F at 60 would need one at
    // -60. A single noise is expected.
    EXPECT_EQ(early.play(0, 200), (Words{"-@0", "C@0", "noise@0", "F@60", "G@120"}));
}

TEST(ChordTrackEdits, SetReplacesAtTheSameTickAndRemoveOfNothingIsSilent)
{
    Rig rig;
    // SetChord returns the index of the chord. The second call at tick 500 returns 1 again and the
    // count stays at 2, since the chord is replaced rather than added.
    EXPECT_EQ(rig.track.SetChord(Major(2), 500), 1);
    EXPECT_EQ(rig.track.SetChord(Major(4), 500), 1);
    EXPECT_EQ(rig.track.GetChordsNum(), 2);
    Kord k;
    EXPECT_EQ(rig.track.GetChord(k, 500), 1);
    EXPECT_EQ(k.root(), 4);
    const int before = rig.changes;
    rig.track.RemoveChord(501);
    // Listeners hear of a removal only when a chord stood at that exact tick.
    EXPECT_EQ(rig.changes, before);
    rig.track.RemoveChord(500);
    EXPECT_EQ(rig.changes, before + 1);
    EXPECT_EQ(rig.track.GetLastChordPosition(), 500) << "removals do not lower the end";
    EXPECT_EQ(rig.track.GetChord(k, 500), -1);

    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 30);
    EXPECT_EQ(rig.track.SetChord(fret, 900), -1) << "a chord without a packet form is refused";
    EXPECT_EQ(rig.track.GetChordsNum(), 1);
}

TEST(ChordTrackEdits, QueriesFindTheChordsAroundATick)
{
    Rig rig;
    rig.track.SetChord(Major(2), 1000);
    rig.track.SetChord(Major(4), 2000);
    std::vector<std::pair<long, Kord>> chords;
    // The end of the range is excluded: the chord at 2000 is left out.
    EXPECT_EQ(rig.track.GetChords(500, 2000, chords), 1);
    ASSERT_EQ(chords.size(), 1u);
    EXPECT_EQ(chords[0].first, 1000);
    Kord k;
    long at = -1;
    // Before and after are strict. From 1000 they find the neighbours at 0 and 2000, not the chord
    // at 1000 itself, and they return -1 where there is no neighbour.
    EXPECT_EQ(rig.track.GetChordBefore(1000, k, &at), 0);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(rig.track.GetChordAfter(1000, k, &at), 2);
    EXPECT_EQ(at, 2000);
    EXPECT_EQ(rig.track.GetChordAfter(2000, k, &at), -1);
    EXPECT_EQ(rig.track.GetChordBefore(0, k, &at), -1);
    EXPECT_EQ(rig.track.GetChordByIndex(k, 3), -1);
    EXPECT_EQ(rig.track.GetChordByIndex(k, -1), -1);
}

TEST(ChordTrackEdits, TransposeKeepsPitchClassesForAnyDistance)
{
    // Results are taken modulo 12 and must not go negative: root 7 up 5 is 12, so 0, with bass 11
    // giving 16, so 4; root 0 down 13 gives 11, with bass 3 giving -10, so 2.
    struct Case {
        int root, bass, semitones, newRoot, newBass;
    } cases[] = {{7, 11, 5, 0, 4}, {0, -1, -5, 7, -1}, {0, 3, -13, 11, 2}, {0, -1, -25, 11, -1}, {4, 4, 36, 4, 4}};
    for (const Case& c : cases) {
        Rig rig;
        rig.track.SetChord(Kord(c.root, 36, c.bass, 2, 0, 0), 0);
        EXPECT_EQ(rig.track.TransposeByIndex(0, c.semitones), 0);
        Kord k;
        rig.track.GetChordByIndex(k, 0);
        EXPECT_EQ(k.root(), c.newRoot) << c.root << " by " << c.semitones;
        EXPECT_EQ(k.bass(), c.newBass) << c.root << " by " << c.semitones;
        EXPECT_EQ(k.type(), 36);
    }
}

TEST(ChordTrackEdits, PositionStaysWithinOneToFourAndIndexesOutsideAreReported)
{
    Rig rig;
    rig.track.SetChord(Kord(2, 0, -1, 3, 0, 0), 0);
    // 3 + 3 = 6 is held at 4, and 4 - 5 = -1 is then held at 1.
    rig.track.ChangePositionByIndex(0, 3);
    Kord k;
    rig.track.GetChordByIndex(k, 0);
    EXPECT_EQ(k.position(), 4);
    rig.track.ChangePositionByIndex(0, -5);
    rig.track.GetChordByIndex(k, 0);
    EXPECT_EQ(k.position(), 1);
    // An index below the range returns 0 and one above it returns the number of chords, here 1, so
    // the result alone does not tell failure from success.
    EXPECT_EQ(rig.track.ChangePositionByIndex(-1, 1), 0);
    EXPECT_EQ(rig.track.ChangePositionByIndex(5, 1), 1) << "past the end: the count";

    rig.track.SetChord(Kord(1, 0, 6, 1, 1, 1), 0);
    rig.track.EnharmonicShiftByIndex(0);
    rig.track.GetChordByIndex(k, 0);
    EXPECT_EQ(k.sign(), -1);
    EXPECT_EQ(k.bassSign(), -1);

    Kord fret;
    fret.setFretKord(0, 2, 2, 1, 0, 0);
    rig.track.SetChord(fret, 0);
    EXPECT_EQ(rig.track.TransposeByIndex(0, 2), 0);
    rig.track.GetChordByIndex(k, 0);
    EXPECT_TRUE(k.isFretKord());
    EXPECT_EQ(k.fret(1), 2) << "a fret chord is left alone";
}

TEST(ChordTrackState, RoundTripsTicksAsStoredAndRefusesADamagedBlockWhole)
{
    Rig rig;
    rig.track.SetChord(Kord(9, 36, 4, 2, -1, 1), 1920);
    rig.track.SetChord(Kord(), 3840);
    StreamBuffer buffer;
    MemoryStream out(buffer);
    ASSERT_TRUE(rig.track.SaveTo(out));
    const std::string block(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
    // The numbers are little-endian: C0 03 00 00 is 960, the context's quarter note, and 03 00 00
    // 00 is the chord count, including the initial C. The explicit length 12 is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(block.substr(0, 12), std::string("\x04\x00\x04\x00\xC0\x03\x00\x00\x03\x00\x00\x00", 12));

    // With a quarter note of 480 instead of 960, rescaling would turn the chord at 1920 into one
    // at 960.
    struct Other : lkit::FrontContext {
        int QuarterNoteLength() const override { return 480; }
    } other;
    MidiChordTrack loaded(nullptr);
    loaded.Initialize(&other);
    ASSERT_TRUE(loaded.LoadFrom(block.data(), block.size()));
    ASSERT_EQ(loaded.GetChordsNum(), 3);
    Kord k;
    EXPECT_EQ(loaded.GetChordByIndex(k, 1), 1920) << "ticks are not rescaled";
    EXPECT_EQ(k, Kord(9, 36, 4, 2, -1, 1));
    EXPECT_EQ(loaded.GetChordByIndex(k, 2), 3840);
    EXPECT_EQ(k.kind(), Kord::kEmpty);

    // The cuts fall inside the header, just after its 12 bytes, and one byte before the end. The
    // last shows that a load must read everything before it replaces the list or notifies anyone.
    for (size_t cut : {size_t(3), size_t(14), block.size() - 1}) {
        Rig target;
        target.track.SetChord(Major(5), 100);
        const int changes = target.changes;
        EXPECT_FALSE(target.track.LoadFrom(block.data(), cut)) << cut;
        EXPECT_EQ(target.track.GetChordsNum(), 2) << cut;
        EXPECT_EQ(target.changes, changes) << cut;
    }
    // The first 8 bytes stay valid, and the count becomes 0x7FFFFFFF with no chord data after it.
    std::string huge = block.substr(0, 8) + std::string("\xFF\xFF\xFF\x7F", 4);
    EXPECT_FALSE(rig.track.LoadFrom(huge.data(), huge.size())) << "a count beyond the data is refused";
}

TEST(ChordTrackThreads, EditsOnTheEditorThreadNeverMeetAHalfChangedListOnTheAudioThread)
{
    Rig rig;
    std::atomic<bool> stop{false};
    std::atomic<int> slices{0}, bad{0};
    std::thread audio([&] {
        lkit::VectorQueue q(1024);
        long from = 0;
        while (!stop.load()) {
            q.clear();
            rig.track.process(from, from + 127, q);
            for (const MidiEvent& e : q.events) {
                // Times up to 120 ticks beyond the slice are tolerated, the same distance as the
                // noise lead.
                if (e.time < from || e.time > from + 127 + 120)
                    ++bad;
            }
            // The wrap at 40000 also makes the track handle jumps backwards, as from 39936 to 64.
            from = (from + 128) % 40000;
            ++slices;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        rig.track.SetChord(Major(i % 12), (i * 37) % 40000);
        if (i % 3 == 0)
            rig.track.RemoveChord((i * 11) % 40000);
        // Saving and reloading its own state swaps the whole list during playback, not just a
        // single entry.
        if (i % 50 == 0) {
            StreamBuffer buffer;
            MemoryStream s(buffer);
            rig.track.SaveTo(s);
            rig.track.LoadFrom(buffer.GetBuffer(), buffer.GetSize());
        }
    }
    // The edits may finish before the audio thread has done much, so at least 100 slices are
    // awaited before the result counts.
    while (slices.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(bad.load(), 0);
}
