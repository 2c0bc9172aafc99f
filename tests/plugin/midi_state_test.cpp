/*
 * Saves and loads the MIDI part's two state blocks, the song track and the pattern looper, and
 * compares them as bytes. TrackBlock and LooperBlock turn a part's state into a string; the tests
 * cut that string up, build older layouts by hand or damage the bytes, and load the result through
 * Reading. Saving the part again shows what the load changed, and a marker behind a block shows
 * where reading stopped.
 */
#include "MidiPartKit.h"

#include <gtest/gtest.h>

using kvtest::Bytes;
using kvtest::MidiRigOf;
using Zorvanta::InputStream;
using Zorvanta::MemoryStream;
using Zorvanta::OutputStream;
using Zorvanta::QelMidi;
using Zorvanta::StreamBuffer;

namespace {

using ChainRig = MidiRigOf<QelMidi>;

// Written behind a block under test. Reading it back intact shows that the load took neither too
// few bytes nor too many.
constexpr int32_t kMarker = 0x5A5A1234;

std::string TrackBlock(QelMidi& m)
{
    return Bytes([&](OutputStream& o) { EXPECT_TRUE(m.SaveTrack(o)); });
}

std::string LooperBlock(QelMidi& m, int version = 7)
{
    return Bytes([&](OutputStream& o) { EXPECT_TRUE(m.SaveTo(o, version)); });
}

std::string Int32(int32_t v)
{
    return Bytes([&](OutputStream& o) { o.WriteInt32(v); });
}

std::string Member(const std::string& bytes)
{
    return Int32(static_cast<int32_t>(bytes.size())) + bytes;
}

// The song-track block's three member blocks.
std::vector<std::string> Members(const std::string& track)
{
    // Offset 4 passes over the leading number, which the rebuilt blocks write as 1. Then each
    // member is a 32-bit size and its bytes, chords first and the song last. The sizes are used as
    // they stand, so the argument must be a whole saved block.
    std::vector<std::string> out;
    size_t at = 4;
    for (int i = 0; i < 3; ++i) {
        int32_t n = 0;
        std::memcpy(&n, track.data() + at, 4);
        out.push_back(track.substr(at + 4, static_cast<size_t>(n)));
        at += 4 + static_cast<size_t>(n);
    }
    return out;
}

// Loads with the given reader; then the test reads the rest of the stream.
struct Reading {
    explicit Reading(const std::string& b)
        : bytes(b)
        , buffer(bytes.data(), bytes.size())
        , in(buffer)
    {
    }
    // The order of these three members matters: buffer points into bytes and in reads from buffer,
    // and members are built in the order declared. bytes is a copy because the tests pass
    // temporaries.
    std::string bytes;
    StreamBuffer buffer;
    MemoryStream in;
};

// A song: a G chord at bar 2, the preview looper's velocity offset, two bars of a
// quarter-note pattern.
struct SongRig : ChainRig {
    SongRig()
        : ChainRig(false)
    {
        midi.ChordTrack()->SetChord(Kord(7, 0, -1, 1, 0, 0), 3840);
        midi.PreviewLooper()->setVeloPlus(12);
        EXPECT_EQ(kvtest::SongPatterns::Insert(*midi.SongTrack(), 0, patterns.Make("q.mid", lkit::Quarters(480, 1)), 7680), 0);
    }
    kvtest::SongPatterns patterns;
};

// The looper's own block of an older version, written field by field.
std::string OldLooperBlock(int version, int32_t paramBytes = 24)
{
    // Each version adds fields behind those of the one before: version 4 ends with the parameter
    // bytes, version 6 has every field. paramBytes is written as given, but a negative count is
    // followed by no bytes, which gives the tests a damaged block.
    return Bytes([&](OutputStream& o) {
        o.WriteInt32(version);
        if (version > 1) {
            o.Write(Zorvanta::String("."));
            o.Write(Zorvanta::String("Rock"));
            const std::string smf = lkit::Smf(lkit::Quarters(480, 1));
            o.Write(smf.data(), smf.size());
        }
        if (version > 2) {
            o.WriteInt32(0);
            o.WriteInt32(0);
        }
        if (version > 3) {
            o.WriteInt32(paramBytes);
            for (int32_t i = 0; i < std::max(paramBytes, 0); ++i)
                o.WriteInt8(0);
        }
        if (version > 4)
            o.WriteInt8(0);
        if (version > 5) {
            o.WriteInt8(1);
            o.WriteInt16(1);
        }
    });
}

} // namespace

TEST(MidiPartState, ASongTrackBlockLoadsIntoAFreshPartAndSavesAgainToTheSameBytes)
{
    SongRig song;
    const std::string block = TrackBlock(song.midi);
    ChainRig fresh(false);
    Reading r(block);
    ASSERT_TRUE(fresh.midi.LoadTrack(r.in));
    EXPECT_EQ(TrackBlock(fresh.midi), block);
    EXPECT_EQ(fresh.midi.SongTrack()->FragmentCount(), 1u);
    EXPECT_EQ(fresh.midi.PreviewLooper()->getVeloPlus().value, 12);
    EXPECT_FALSE(fresh.midi.PreviewLooper()->isRandomVelo());

    // A chord-track count of 0 leaves the chords as they are and reads the rest.
    ChainRig other(false);
    const std::string before = Members(TrackBlock(other.midi))[0];
    const std::vector<std::string> parts = Members(block);
    // The 0 stands where the chord member's size would be, with no bytes after it. That the song
    // still arrives shows that reading went on behind it.
    Reading r2(Int32(1) + Int32(0) + Member(parts[1]) + Member(parts[2]));
    ASSERT_TRUE(other.midi.LoadTrack(r2.in));
    EXPECT_EQ(Members(TrackBlock(other.midi))[0], before);
    EXPECT_EQ(other.midi.SongTrack()->FragmentCount(), 1u);
}

// The pattern looper's block ends with its filter text, so what follows it in a state is
// read where it lies, with a text or without one.
TEST(MidiPartState, APatternLooperBlockRoundTripsAndLeavesTheStreamAtItsEnd)
{
    for (const char* filter : {"", "Rock; Ballad"}) {
        SCOPED_TRACE(filter);
        ChainRig from(false);
        from.midi.PatternLooper()->setFilterSettings(filter);
        from.midi.PatternLooper()->set_track(lkit::Quarters(480, 2));
        const std::string block = LooperBlock(from.midi);
        ChainRig to(false);
        Reading r(block + Int32(kMarker));
        ASSERT_TRUE(to.midi.LoadFrom(r.in, 7));
        EXPECT_EQ(r.in.ReadInt32(), kMarker);
        EXPECT_EQ(LooperBlock(to.midi), block);
    }
}

TEST(MidiPartState, OlderBlocksALeadingZeroAndMemberBlocksReadAsTheirVersionsSay)
{
    SongRig song;
    const std::vector<std::string> parts = Members(TrackBlock(song.midi));
    struct Case {
        const char* name;
        int stateVersion;
        std::string bytes; // the block, the marker after it
        bool looperLoads;
        bool songLoads;
    };
    // The flag's low byte tells whether a looper block follows, and the part above it how many
    // member blocks come after that: 1 + 4 x 256 = 1025 means a looper block and four members.
    // State version 2 starts directly with the looper block's own version number.
    std::vector<Case> cases = {
        {"state version 1 reads nothing", 1, "", false, false},
        {"state version 2 has no flag", 2, OldLooperBlock(6), true, false},
        {"a leading 0 has no looper block", 7, Int32(0), false, false},
        {"looper block 2", 7, Int32(1) + OldLooperBlock(2), true, false},
        {"looper block 3", 7, Int32(1) + OldLooperBlock(3), true, false},
        {"looper block 4, 20 parameter bytes", 7, Int32(1) + OldLooperBlock(4, 20), true, false},
        {"looper block 5, 8 parameter bytes", 7, Int32(1) + OldLooperBlock(5, 8), true, false},
        {"looper block 6", 7, Int32(1) + OldLooperBlock(6), true, false},
        // Flag 1 + 4 x 256: the member blocks after it, the fourth skipped; an empty
        // chord-track block leaves the chords alone.
        {"member blocks", 7, Int32(1 + 4 * 256) + OldLooperBlock(6) + Member("") + Member(parts[1]) + Member(parts[2]) + Member("xyz"),
            true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainRig rig(false);
        const std::string looperBefore = LooperBlock(rig.midi);
        Reading r(c.bytes + Int32(kMarker));
        ASSERT_TRUE(rig.midi.LoadFrom(r.in, c.stateVersion));
        EXPECT_EQ(r.in.ReadInt32(), kMarker);
        // The old blocks carry their own style and track, so a looper that loaded one saves
        // differently from before, and one that loaded nothing must save the same bytes.
        EXPECT_EQ(LooperBlock(rig.midi) != looperBefore, c.looperLoads);
        if (c.looperLoads) {
            EXPECT_EQ(rig.midi.PatternLooper()->getStyle(), Zorvanta::String("Rock"));
        }
        EXPECT_EQ(rig.midi.SongTrack()->FragmentCount(), c.songLoads ? 1u : 0u);
    }
}

// Loads are whole or nothing: every truncation of either block, and blocks with hostile
// counts, are refused and leave every member as it was; the check forms apply nothing.
TEST(MidiPartState, DamagedBlocksAreRefusedWholeAndLeaveEveryMemberAsItWas)
{
    SongRig song;
    const std::string track = TrackBlock(song.midi);
    const std::vector<std::string> parts = Members(track);
    // substr(4) drops the flag the looper was saved with. 1 + 3 x 256 = 769 takes its place and
    // announces the three members appended here.
    const std::string looper
        = Int32(1 + 3 * 256) + LooperBlock(song.midi).substr(4) + Member(parts[0]) + Member(parts[1]) + Member(parts[2]);

    ChainRig rig(false);
    const std::string trackBefore = TrackBlock(rig.midi);
    const std::string looperBefore = LooperBlock(rig.midi);
    // One part takes all the broken loads in turn, so a change left behind by one of them would
    // still show in the comparison at the end.
    for (size_t n = 0; n < track.size(); ++n) {
        Reading r(track.substr(0, n));
        ASSERT_FALSE(rig.midi.LoadTrack(r.in)) << n;
    }
    for (size_t n = 1; n < looper.size(); ++n) {
        Reading r(looper.substr(0, n));
        ASSERT_FALSE(rig.midi.LoadFrom(r.in, 7)) << n;
    }
    std::string negative = track;
    const int32_t minusOne = -1;
    std::memcpy(negative.data() + 4, &minusOne, 4);
    // In the last entry the outer sizes are right and only a count inside the song is wrong, so
    // the damage appears after the chords and the preview looper have been read. To refuse it
    // whole, a load may apply nothing until every member has parsed.
    const std::vector<std::pair<const char*, std::string>> hostile = {
        {"a negative member count", negative},
        {"a member count past the end", Int32(1) + Int32(0x7FFFFFF0) + "abc"},
        {"a damaged song in whole member blocks", Int32(1) + Member(parts[0]) + Member(parts[1]) + Member(Int32(3) + Int32(0x7FFFFFFF))},
    };
    for (const auto& [name, bytes] : hostile) {
        Reading r(bytes);
        EXPECT_FALSE(rig.midi.LoadTrack(r.in)) << name;
    }
    // The first flag claims 0x7FFFFFFF / 256 = 8388607 member blocks where none follow. The second
    // block gives its number of parameter bytes as -4.
    for (const std::string& bytes : {Int32(0x7FFFFFFF) + OldLooperBlock(6), Int32(1) + OldLooperBlock(6, -4)}) {
        Reading r(bytes);
        EXPECT_FALSE(rig.midi.LoadFrom(r.in, 7));
    }
    {
        // Both blocks are intact and hold a song that rig lacks, so a check that applied anything
        // would make the comparisons below fail.
        Reading r(track);
        EXPECT_TRUE(rig.midi.CheckTrack(r.in));
        Reading l(looper);
        EXPECT_TRUE(rig.midi.CheckFrom(l.in, 7));
    }
    EXPECT_EQ(TrackBlock(rig.midi), trackBefore);
    EXPECT_EQ(LooperBlock(rig.midi), looperBefore);
}
