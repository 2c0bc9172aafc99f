/*
 * Checks the song track, which holds fragments in time order, each a stretch of song ticks filled
 * by a repeating pattern. The Song fixture writes patterns to files, inserts them under the
 * track's insertion guard and lists the resulting spans. The tests then edit the fragments, save
 * and reload the track's state, play windows or render ranges to a track, and compare exact ticks.
 * Much of the arithmetic rests on the pass, one repetition of a pattern. The thread tests run
 * playback beside editing, which must neither hold up the audio thread nor let a second editor in.
 */
#include "LooperKit.h"
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "looper/Config.h"
#include "looper/PatternTrack.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

using namespace Zorvanta;
using looper::PatternTrack;
using lkit::Note;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;

namespace {

constexpr long kPass = 3840; // one 4/4 bar of a 480-tick pattern in the 960-tick context

// A song track in the front object's context, with patterns written to a folder of its
// own; velocities stay as stored unless a test says otherwise.
struct Song {
    // root takes its folder from dir and track takes the address of params, so both must be
    // declared after what they use.
    Song() : root(String(dir.path().c_str()), nullptr), track(&params)
    {
        params.setFlags(0);
        track.Initialize(&front);
        track.Enable();
    }
    // Disconnects while front and params still exist.
    ~Song() { track.Terminate(); }

    // Writes the events to a file and returns a pattern on its leaf. When the tree already has a
    // leaf of that name, as when a test asks for quarters() twice, it refuses the new one, which
    // is then released, and the existing leaf is used.
    Zorvanta::Pattern pattern(const std::string& name, const CMidiTrack& events)
    {
        kvtest::WriteFileBytes(dir.file(name), lkit::Smf(events));
        Leaf* leaf = new Leaf(String(name.c_str()), &root);
        if (!root.AddLeaf(leaf)) {
            leaf->release();
            leaf = root.FindLeaf(String(name.c_str()));
        }
        return Zorvanta::Pattern(leaf);
    }
    Zorvanta::Pattern quarters() { return pattern("q.mid", lkit::Quarters(480, 1)); }

    // Returns the index of the new fragment, or -1 when nothing was placed. The guard holds the
    // track from before the insertion until the function returns.
    int insert(long at, const Zorvanta::Pattern& p, long length, int tempo = 1, int velop = 0, bool keep = false)
    {
        APatternTrack::FragmentInfo info;
        info.begin = at;
        info.length = length;
        info.style = "Style";
        info.pattern = "P";
        info.tempoType = tempo;
        info.velop = velop;
        PatternTrack::InsertionGuard guard(track, int(at), int(at + length));
        EXPECT_TRUE(guard.isOpen());
        return track.InsertPattern(int(at), p, info, keep);
    }

    // Lists the begin and end of each fragment in track order; the end is the first tick after the
    // fragment, so adjacent ones share a number.
    std::vector<std::pair<long, long>> spans()
    {
        std::vector<std::pair<long, long>> s;
        for (size_t i = 0; i < track.FragmentCount(); ++i)
            s.emplace_back(track.FragmentBegin(i), track.FragmentEnd(i));
        return s;
    }

    std::vector<MidiEvent> play(long from, long to)
    {
        lkit::VectorQueue q;
        track.process(from, to, q);
        return q.events;
    }

    kvtest::TempDir dir;
    Tree root;
    lkit::FrontContext front;
    LooperParameters params;
    PatternTrack track;
};

using Spans = std::vector<std::pair<long, long>>;

std::vector<long> Times(const std::vector<MidiEvent>& events)
{
    std::vector<long> t;
    for (const MidiEvent& e : events)
        t.push_back(e.time);
    return t;
}

// Saves the track's state and returns its bytes, so that two states can be compared directly.
std::string Block(PatternTrack& track)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(track.SaveTo(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// A state block of one-bar quarter-note fragments at the given places, in quarter notes.
std::string StateOf(const std::vector<std::pair<double, double>>& places)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    // The layout is a version, the number of records, then for each record its size in bytes and
    // its contents.
    out.WriteUInt32(3);
    out.WriteUInt32(static_cast<uint32_t>(places.size()));
    for (const auto& [start, length] : places) {
        // The record is written to a buffer of its own first, because its size has to go in front
        // of it.
        StreamBuffer recordBuffer;
        MemoryStream r(recordBuffer);
        r.WriteFloat64(start);
        r.WriteFloat64(length);
        r.Write(String("S"));
        r.Write(String("P"));
        lkit::Quarters(480, 1).Save(r);
        r.WriteInt8(Looper::kNormalTempo);
        r.WriteInt8(0);
        out.WriteUInt32(static_cast<uint32_t>(recordBuffer.GetSize()));
        out.Write(recordBuffer.GetBuffer(), recordBuffer.GetSize());
    }
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace

TEST(SongTrackEdits, InsertingIntoALongFragmentSplitsItAndPushesItsTailByWholePasses)
{
    Song song;
    auto q = song.quarters();
    // One bar is 3840 ticks at the normal tempo type, 7680 at type 0 and 1920 at type 2.
    EXPECT_EQ(song.track.PatternLength(q, "", "", 1), kPass);
    EXPECT_EQ(song.track.PatternLength(q, "", "", 0), 2 * kPass);
    EXPECT_EQ(song.track.PatternLength(q, "", "", 2), kPass / 2);
    song.insert(0, q, 8 * kPass);
    EXPECT_EQ(song.insert(8000, q, 3000), 1);
    // The old tail resumes at 8000 + 3840 = 11840, the first whole pass from the split that clears
    // the new end at 11000. The ticks in between stay empty, and the tail still ends where it did.
    EXPECT_EQ(song.spans(), (Spans{{0, 8000}, {8000, 11000}, {8000 + kPass, 8 * kPass}}));

    // Inside the first pass the split comes after the pass.
    Song first;
    first.insert(0, q, 4 * kPass);
    first.insert(1000, q, 500);
    EXPECT_EQ(first.spans(), (Spans{{0, 1000}, {1000, 1500}, {kPass, 4 * kPass}}));
}

TEST(SongTrackEdits, KeepFollowingShortensTheNewFragmentInsteadOfRemovingOthers)
{
    auto run = [](bool keep) {
        Song song;
        auto q = song.quarters();
        song.insert(3000, q, 3000);
        song.insert(2000, q, 5000, 1, 0, keep);
        return song.spans();
    };
    // The fragment already at 3000 to 6000 lies wholly under the new one. When it is kept, the new
    // one is cut to end at 3000; otherwise it is removed and the new one keeps its 5000 ticks.
    EXPECT_EQ(run(true), (Spans{{2000, 3000}, {3000, 6000}}));
    EXPECT_EQ(run(false), (Spans{{2000, 7000}}));
}

TEST(SongTrackEdits, SplitsFallOnPassBoundariesNeverAtTheEnds)
{
    struct Case {
        long tick;
        // 14000 lies in the fourth pass, between 11520 and 15360. The upper boundary is the
        // fragment's end and would leave an empty piece, so the split falls on 11520; for the same
        // reason 1000 splits at 3840 and not at 0.
        long at; // -1: nothing split
    } cases[] = {{1000, kPass}, {6000, 2 * kPass}, {14000, 3 * kPass}, {4 * kPass - 1, 3 * kPass}, {20000, -1}};
    for (const Case& c : cases) {
        Song song;
        song.insert(0, song.quarters(), 4 * kPass);
        EXPECT_TRUE(song.track.CanSplitPattern(int(c.tick)) || c.at < 0);
        const int index = song.track.SplitPattern(int(c.tick));
        if (c.at < 0) {
            EXPECT_EQ(index, -1) << c.tick;
            continue;
        }
        EXPECT_EQ(index, 1) << c.tick;
        EXPECT_EQ(song.spans(), (Spans{{0, c.at}, {c.at, 4 * kPass}})) << c.tick;
    }
    Song one;
    one.insert(0, one.quarters(), kPass);
    // A fragment of one pass has no boundary inside it, and both the query and the split say so.
    EXPECT_FALSE(one.track.CanSplitPattern(100));
    EXPECT_EQ(one.track.SplitPattern(100), -1);
}

TEST(SongTrackEdits, ChoppingTwoAndAHalfPassesGivesOneOneAndAHalf)
{
    Song song;
    song.insert(0, song.quarters(), 5 * kPass / 2);
    ASSERT_TRUE(song.track.CanChopPattern(10));
    int first = -1, last = -1;
    ASSERT_TRUE(song.track.ChopPattern(10, first, last));
    // The original fragment stays as index 0 and is shortened to one pass; first and last name the
    // pieces added after it. The last piece keeps the remaining half, 7680 to 9600.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(song.spans(), (Spans{{0, kPass}, {kPass, 2 * kPass}, {2 * kPass, 5 * kPass / 2}}));
    EXPECT_FALSE(song.track.CanChopPattern(10));

    // A pattern without bars has no pass to chop by: not offered, as it is refused.
    Song empty;
    empty.insert(0, empty.pattern("e.mid", lkit::Pattern(480, {})), 3 * kPass);
    ASSERT_EQ(empty.track.FragmentCount(), 1u);
    EXPECT_FALSE(empty.track.CanChopPattern(10));
    EXPECT_FALSE(empty.track.ChopPattern(10, first, last));
}

// Fuzz finding: a damaged song's fragment of millions of passes was chopped into as many
// copies of its pattern until memory ran out.
TEST(SongTrackEdits, AFragmentOfMorePassesThanAChopMakesIsNotChopped)
{
    const long most = static_cast<long>(looper::config::kMaxFragmentPasses);
    Song song;
    song.insert(0, song.quarters(), most * kPass);
    // One tick over the limit is enough to be refused, while the fragment before it has exactly
    // the permitted number of passes.
    song.insert(most * kPass, song.quarters(), most * kPass + 1);
    EXPECT_TRUE(song.track.CanChopPattern(10));
    EXPECT_FALSE(song.track.CanChopPattern(int(most * kPass + 10)));
    int first = -1, last = -1;
    EXPECT_FALSE(song.track.ChopPattern(int(most * kPass + 10), first, last));
    EXPECT_EQ(song.track.FragmentCount(), 2u);
    ASSERT_TRUE(song.track.ChopPattern(10, first, last));
    // The added pieces number last - first + 1, and the shortened original makes one more.
    EXPECT_EQ(last - first + 2, most);
    EXPECT_EQ(song.track.FragmentEnd(size_t(last)), most * kPass);
}

TEST(SongTrackEdits, LengthChangesKeepAMinimumAndStopAtTheNextFragment)
{
    Song song;
    auto q = song.quarters();
    song.insert(0, q, 1000);
    song.insert(5000, q, 1000);
    // The call returns the change really made, not the one asked for. Without a grid a fragment
    // keeps at least 60 ticks, so 1000 shrinks by 940.
    EXPECT_EQ(song.track.AddFragmentLength(10, -5000, 0), 60 - 1000);
    EXPECT_EQ(song.track.FragmentEnd(0), 60);
    EXPECT_EQ(song.track.AddFragmentLength(10, -5000, 480), 480 - 60) << "at least one grid step";
    // 480 + 1000 = 1480 snaps to 1440, a change of 960.
    EXPECT_EQ(song.track.AddFragmentLength(10, 1000, 480), 1440 - 480) << "the end snaps to the grid";
    // The next fragment starts at 5000, so the growth stops there after 3560 ticks.
    EXPECT_EQ(song.track.AddFragmentLength(10, 100000, 0), 5000 - 1440);
    EXPECT_EQ(song.track.FragmentEnd(0), 5000);
    EXPECT_EQ(song.track.AddFragmentLength(4000 + 5000, 1, 0), 0) << "no fragment there";
}

TEST(SongTrackEdits, MovesKeepTheLengthAndStayBetweenTheNeighbours)
{
    Song song;
    auto q = song.quarters();
    song.insert(1000, q, 1000);
    song.insert(4000, q, 1000);
    song.insert(8000, q, 1000);
    // The first argument just picks the fragment that covers the tick. The result is the distance
    // moved, here cut to -2000 because the previous fragment ends at 2000.
    EXPECT_EQ(song.track.MoveFragment(4100, -10000, 0), 2000 - 4000) << "onto the previous end at most";
    // A length of 1000 must fit before the next start at 8000, so 7000 is the latest start.
    EXPECT_EQ(song.track.MoveFragment(2100, 100000, 0), 7000 - 2000) << "up to the next start";
    EXPECT_EQ(song.spans(), (Spans{{1000, 2000}, {7000, 8000}, {8000, 9000}}));
    EXPECT_EQ(song.track.MoveFragment(1500, -5000, 0), -1000) << "never before 0";
    // The fragment now starts at 0; 730 snaps to the grid line at 960, which is nearer than 480.
    EXPECT_EQ(song.track.MoveFragment(500, 730, 480), 960 - 0) << "on the grid";

    Song group;
    group.insert(0, q, 1000);
    group.insert(1200, q, 1000);
    group.insert(2300, q, 1000);
    // The group moves by one common distance. The first of them can go back from 1200 to 1000, so
    // both move by 200 and the gap of 100 between them is kept.
    EXPECT_EQ(group.track.MoveFragments({1, 2}, -5000, 0), -200) << "together, up to the previous end";
    EXPECT_EQ(group.spans(), (Spans{{0, 1000}, {1000, 2000}, {2100, 3100}}));
    EXPECT_EQ(group.track.MoveFragment(1300, 500, 0), 100) << "up to the next start";
    EXPECT_EQ(group.track.MoveFragments({}, 10, 0), 0);
    EXPECT_EQ(group.track.MoveFragments({1, 7}, 10, 0), 0) << "an index out of range moves nothing";
}

TEST(SongTrackEdits, VelocityOffsetsDeletionsAndQueriesByIndex)
{
    Song song;
    auto q = song.quarters();
    song.insert(0, q, 1000);
    song.insert(2000, q, 1000);
    EXPECT_TRUE(song.track.SetFragmentVelopAt(10, 250));
    // Fragment offsets are held to the range from -100 to 100.
    EXPECT_EQ(song.track.GetFragmentInfo(0).velop, 100);
    song.track.SetFragmentVelop(1, -250);
    EXPECT_EQ(song.track.GetFragmentInfo(1).velop, -100);
    song.track.SetFragmentVelop(7, 1); // refused, not fatal
    EXPECT_FALSE(song.track.SetFragmentVelopAt(1500, 1));

    std::set<int> hit;
    EXPECT_TRUE(song.track.FragmentsAt(500, 2500, hit));
    EXPECT_EQ(hit, (std::set<int>{0, 1}));
    // An index past the end gives the largest long as its begin, so it sorts after any real
    // fragment.
    EXPECT_EQ(song.track.FragmentBegin(9), std::numeric_limits<long>::max());
    EXPECT_EQ(song.track.GetFragmentInfo(9).length, 0);
    bool outside = false;
    // In a gap the index of the next fragment is returned, and the flag tells the caller that the
    // tick isn't covered by it.
    EXPECT_EQ(song.track.FragmentAt(1500, &outside), 1u);
    EXPECT_TRUE(outside);
    String style, name;
    EXPECT_TRUE(song.track.GetFragmentStyleName(1, style, name));
    EXPECT_EQ(style, String("Style"));
    EXPECT_FALSE(song.track.GetFragmentStyleName(2, style, name));

    EXPECT_FALSE(song.track.DeletePattern(1500));
    EXPECT_TRUE(song.track.DeletePattern(2500));
    EXPECT_FALSE(song.track.DeleteFragments({}));
    // Index 5 doesn't exist and is passed over; the valid index is still deleted and the call
    // succeeds.
    EXPECT_TRUE(song.track.DeleteFragments({0, 5}));
    EXPECT_EQ(song.track.FragmentCount(), 0u);
    EXPECT_EQ(song.track.get_interface("APatternTrack"), song.track.get_interface("MutablePatternTrack"));
    EXPECT_NE(song.track.get_interface("BasicPatternPlayer"), nullptr);
}

TEST(SongTrackEdits, EmptyPatternsNeverDivideByZeroOrLoopForever)
{
    Song song;
    // A pattern without events has a pass length of 0, the value that would break division by
    // passes or a loop stepping in passes.
    auto empty = song.pattern("empty.mid", CMidiTrack());
    EXPECT_EQ(song.track.PatternLength(empty, "", "", 1), 0);
    EXPECT_EQ(song.insert(0, empty, 0), -1) << "nothing to place";
    // A length given explicitly is accepted even though the pattern itself has none.
    song.insert(0, empty, 4000);
    EXPECT_EQ(song.track.SplitPattern(100), -1);
    int first = 0, last = 0;
    EXPECT_FALSE(song.track.ChopPattern(100, first, last));
    song.insert(100, song.quarters(), 5000, 1, 0, false); // pushes a fragment without passes
    EXPECT_EQ(song.spans(), (Spans{{0, 100}, {100, 5100}}));
    EXPECT_TRUE(song.play(0, 9999).size() > 0);
}

TEST(SongTrackInsertion, TheGuardEndsAnInsertionEvenWhenTheEditorThrows)
{
    Song song;
    auto q = song.quarters();
    try {
        // The exception leaves this block, and the guard's destructor ends the insertion on the
        // way out.
        PatternTrack::InsertionGuard guard(song.track, 0, 1000);
        throw std::runtime_error("editor failed");
    } catch (const std::runtime_error&) {
    }
    bool free = false;
    // Tried from another thread, because a lock still held by this one would show there as a
    // refusal.
    std::thread other([&] {
        free = song.track.BeginInsertion(0, 10);
        if (free)
            song.track.EndInsertion();
    });
    other.join();
    EXPECT_TRUE(free) << "the track is not left locked";
    song.track.EndInsertion(); // without a begin: nothing
    song.track.EndInsertion();
    EXPECT_EQ(song.insert(0, q, 1000), 0);
}

TEST(SongTrackInsertionThreads, BeginInsertionFailsWhileAnotherThreadHoldsTheTrack)
{
    Song song;
    ASSERT_TRUE(song.track.BeginInsertion(0, 10));
    // Starts as true, so the false below has to come from the refused call.
    bool other = true;
    std::thread t([&] { other = song.track.BeginInsertion(0, 10); });
    t.join();
    EXPECT_FALSE(other);
    // The audio thread meanwhile plays what it has and never waits.
    std::thread audio([&] { song.play(0, 99999); });
    audio.join();
    song.track.EndInsertion();
}

TEST(SongTrackState, RoundTripsEveryTickAndKeepsNamesTempoAndVelocity)
{
    Song song;
    auto q = song.quarters();
    song.insert(123, q, 490);
    std::mt19937 random(7);
    long at = 1000;
    for (int i = 0; i < 40; ++i) {
        // Adding at least 1 to the previous end keeps the fragments apart, so no insertion cuts or
        // removes an earlier one and all 41 reach the saved block.
        at += 1 + long(random() % 20000);
        const long length = 1 + long(random() % 9000);
        song.insert(at, q, length, int(i % 3), int(i % 7) - 3);
        at += length;
    }
    const Spans before = song.spans();
    const std::string block = Block(song.track);

    Song other;
    lkit::RecordingListener listener;
    other.track.AddLooperListener(&listener);
    ASSERT_TRUE(other.track.LoadFrom(block.data(), block.size()));
    // Positions are stored as fractions of a quarter note, such as 123 / 960, so loading has to
    // land on the same whole tick again.
    EXPECT_EQ(other.spans(), before) << "ticks come back exactly";
    // Index 1 is the first fragment made in the loop, with i = 0: tempo type 0 and offset 0 - 3 =
    // -3.
    EXPECT_EQ(other.track.GetFragmentInfo(1).tempoType, 0);
    EXPECT_EQ(other.track.GetFragmentInfo(1).velop, -3);
    EXPECT_EQ(other.track.GetFragmentInfo(1).style, String("Style"));
    // Listeners hear of a load once, not once per fragment.
    EXPECT_EQ(listener.seen(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(Block(other.track), block);
    // The listener is declared after the song and so is destroyed before it; left in the list, it
    // would be gone when the song's destructor disconnects.
    other.track.RemoveLooperListener(&listener);
}

TEST(SongTrackState, OlderAndDamagedBlocksNeverLoseTheSong)
{
    Song song;
    song.insert(0, song.quarters(), 5000);
    const std::string good = Block(song.track);
    const Spans kept = song.spans();

    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // In order: version 0, a version number far too high, a block cut short, a record size beyond
    // the data, the damaged record, and a huge count with no records behind it. Each must be
    // refused before the current fragments are touched.
    const std::string cases[] = {
        u32(0) + u32(0),
        u32(0x80000000u) + u32(0),
        good.substr(0, good.size() - 3),
        good.substr(0, 8) + u32(0xFFFFFF),
        u32(3) + u32(1) + u32(4) + "abcd", // a record whose fields run past its end
        u32(3) + u32(0x7FFFFFFF),
    };
    for (const std::string& bad : cases) {
        EXPECT_FALSE(song.track.LoadFrom(bad.data(), bad.size())) << bad.size();
        EXPECT_EQ(song.spans(), kept) << bad.size();
    }

    // Version 1: no tempo type or velocity offset stored.
    StreamBuffer buffer;
    MemoryStream v1(buffer);
    StreamBuffer recordBuffer;
    MemoryStream r(recordBuffer);
    r.WriteFloat64(1.5);
    r.WriteFloat64(4.0);
    r.Write(String("S"));
    r.Write(String("P"));
    CMidiTrack pattern = lkit::Quarters(480, 1);
    pattern.Save(r);
    v1.WriteUInt32(1);
    // The count takes in the empty record, which loading skips without giving up on the one after
    // it.
    v1.WriteUInt32(2);
    v1.WriteUInt32(0); // an empty record
    v1.WriteUInt32(static_cast<uint32_t>(recordBuffer.GetSize()));
    v1.Write(recordBuffer.GetBuffer(), recordBuffer.GetSize());
    ASSERT_TRUE(song.track.LoadFrom(buffer.GetBuffer(), buffer.GetSize()));
    // 1.5 quarters are 1440 ticks and 4 quarters are 3840. The loaded fragment replaces those the
    // song had.
    EXPECT_EQ(song.spans(), (Spans{{1440, 1440 + 3840}}));
    // What version 1 lacks is filled in with the normal tempo type and no velocity offset.
    EXPECT_EQ(song.track.GetFragmentInfo(0).tempoType, 1);
    EXPECT_EQ(song.track.GetFragmentInfo(0).velop, 0);
}

// Fuzz finding: a damaged song's fragment of millions of passes, far before the song's
// start, was rendered whole by a copy until memory ran out.
TEST(SongTrackState, FragmentsOutsideTheSongsTicksAreDroppedAndRendersStopAfterTheMostPasses)
{
    const long most = long(looper::config::kMaxFragmentPasses);
    const double tickLimit = 2147483648.0 / 960; // 2^31 ticks, in quarters
    Song song;
    const std::string block = StateOf({
        {-tickLimit - 1, 8},          // starts before the first tick a song holds
        {0, 4.0 * double(most) + 6},  // most passes and a half
        {4.0 * double(most) + 100, 4}, // one pass
        {tickLimit - 2, 4},           // ends after the last tick a song holds
    });
    ASSERT_TRUE(song.track.LoadFrom(block.data(), block.size()));
    // Six quarters, or 5760 ticks, go beyond the largest number of passes that a render makes.
    const long end = most * kPass + 6 * 960;
    const long last = (4 * most + 100) * 960;
    EXPECT_EQ(song.spans(), (Spans{{0, end}, {last, last + kPass}})) << "the long one is kept whole";
    // Saving writes the two fragments that were kept, and the count matches them.
    EXPECT_EQ(Block(song.track), StateOf({{0, 4.0 * double(most) + 6}, {4.0 * double(most) + 100, 4}}));

    // Gives -1 for a track without events, which no expected time can equal.
    const auto lastTime = [](const CMidiTrack& t) { return t.mEvents.empty() ? -1L : long(t.mEvents.back().mTime); };
    CMidiTrack copy;
    song.track.GetFragmentCopy(0, copy);
    // The last note is the fourth quarter of the last pass allowed, 960 ticks before that pass
    // ends, although the fragment itself goes on.
    EXPECT_EQ(lastTime(copy), most * kPass - 960) << "the copy holds the most passes";
    CMidiTrack range;
    song.track.ProcessToTrack(range, most * kPass - 960, last + kPass);
    EXPECT_EQ(lastTime(range), last + kPass - 960) << "a range goes on past the cut to the next fragment";
}

TEST(SongTrackPlayback, ASliceAcrossEndGapAndStartPlaysEachFragmentInItsOwnPhase)
{
    Song song;
    auto q = song.quarters();
    song.insert(0, q, 2000);
    song.insert(3000, q, 2000);
    song.track.processStart(0);
    auto events = song.play(0, 4999);
    EXPECT_EQ(Times(events), (std::vector<long>{0, 960, 1920, 3000, 3960, 4920}));
    // The note at 1920 would last 480 ticks, but the fragment ends at 2000.
    EXPECT_EQ(events[2].duration, 80) << "cut at the first fragment's end";
    EXPECT_EQ(events[3].data1, 0) << "the second starts from its first note";

    song.track.processStart(3500);
    auto seek = song.play(3500, 4999);
    // Starting at 3500 doesn't restart the pattern: its notes stay at 3000 + 960 and 3000 + 1920.
    EXPECT_EQ(Times(seek), (std::vector<long>{3960, 4920})) << "in phase with the fragment's start";
}

TEST(SongTrackPlayback, EditsElsewhereDoNotRestartTheFragmentUnderWay)
{
    Song song;
    auto q = song.quarters();
    song.insert(0, q, 4 * kPass);
    song.insert(5 * kPass, q, kPass);
    song.track.processStart(0);
    EXPECT_EQ(song.play(0, 899).size(), 1u);
    song.track.MoveFragment(int(5 * kPass + 10), 100, 0); // another fragment
    song.track.SetFragmentVelopAt(10, -30);               // the one playing
    auto next = song.play(900, 1999);
    // A restart at 900 would have moved the notes, so the unchanged times show that the engine
    // kept its place through both edits.
    EXPECT_EQ(Times(next), (std::vector<long>{960, 1920})) << "the pattern goes on";
    EXPECT_EQ(next[0].data2, 70) << "the new offset at the next slice";

    song.track.MoveFragment(10, 500, 0); // the playing one moves: it restarts, in its new phase
    auto moved = song.play(2000, 2999);
    // The fragment now begins at 500, which puts its notes at 500, 1460, 2420 and 3380; of these
    // the window holds just 2420.
    EXPECT_EQ(Times(moved), std::vector<long>{2420});
}

TEST(SongTrackPlayback, LegatoLetsANoteRunIntoAnAdjacentSuccessor)
{
    auto lastDuration = [](bool legato) {
        Song song;
        // In the context the note starts at 3600 and lasts 240 ticks, so it runs to 3840, past the
        // first fragment's end at 3700.
        auto late = song.pattern("late.mid", lkit::Pattern(480, {Note(1800, 60, 100, 120)}));
        song.params.setFlag(LooperParameters::kLegato, legato);
        song.insert(0, late, 3700);
        song.insert(3700, late, 3840);
        song.track.processStart(0);
        return song.play(0, 3699).at(0).duration;
    };
    EXPECT_EQ(lastDuration(false), 3700 - 3600);
    // The second fragment starts exactly at 3700, and with legato on the note keeps its full 240
    // ticks instead of being cut to 100.
    EXPECT_EQ(lastDuration(true), 240);
}

TEST(SongTrackPlayback, AfterTheLastFragmentNothingPlaysAndThePositionStillMoves)
{
    Song song;
    song.insert(0, song.quarters(), 1000);
    lkit::RecordingListener listener;
    song.track.AddLooperListener(&listener);
    song.track.processStart(5000);
    for (long from = 5000; from < 9000; from += 1000)
        EXPECT_TRUE(song.play(from, from + 999).empty());
    // One position for each slice, including those without fragments.
    EXPECT_EQ(listener.positions.load(), 4);
    // The window's end is included, so after 8999 the position is the next tick.
    EXPECT_EQ(song.track.getCurrentTick(), 9000);
    song.track.Disable();
    // The fragment has a note at 0, so the empty result comes from the track being disabled.
    EXPECT_TRUE(song.play(0, 999).empty());
    song.track.RemoveLooperListener(&listener);
}

TEST(SongTrackRendering, RangesStartInPhaseCutAtEndsAndSkipFragmentOffsets)
{
    Song song;
    auto q = song.quarters();
    song.params.setVelocityOffset(-20);
    song.insert(0, q, 3000, 1, 50);
    song.insert(3000, q, 3000);
    CMidiTrack out;
    song.track.ProcessToTrack(out, 1000, 4200);
    EXPECT_EQ(out.mTPQ, 960);
    std::vector<long> times;
    for (const MfxEvent& e : out.mEvents)
        times.push_back(e.mTime);
    // The note at 960 comes before the range. The first fragment goes on in its own phase at 1920
    // and 2880, and the second starts afresh at 3000.
    EXPECT_EQ(times, (std::vector<long>{1920, 2880, 3000, 3960})) << "the range starts in the fragment's phase";
    EXPECT_EQ(out.mEvents[0].mDuration, 480u);
    EXPECT_EQ(out.mEvents[1].mDuration, 3000 - 2880u) << "cut at the fragment's end";
    EXPECT_EQ(out.mEvents[3].mDuration, 4200 - 3960u) << "cut at the end of the range";
    // 100 - 20 = 80; the fragment's own offset of 50 would have raised it.
    EXPECT_EQ(out.mEvents[0].mVelocity, 80) << "the parameters apply, the fragment's own offset does not";

    CMidiTrack one;
    song.track.GetFragmentCopy(0, one);
    EXPECT_EQ(one.mEvents.size(), 4u);
    // A copy cuts one tick earlier than the rendered range above: 119 ticks here against 120
    // there.
    EXPECT_EQ(one.mEvents[3].mDuration, 3000 - 2880 - 1u);
    EXPECT_EQ(one.mEvents[0].mVelocity, 100) << "stored velocities";
    // The track still holds the four copied events, so this also shows that a bad index clears the
    // target.
    song.track.GetFragmentCopy(9, one);
    EXPECT_TRUE(one.mEvents.empty());
}

TEST(SongTrackRendering, TheWholeSongAndItsLengthInBars)
{
    Song empty;
    EXPECT_EQ(empty.track.GetLastTick(nullptr), 1);
    EXPECT_EQ(empty.track.GetMeasures(nullptr), 0);

    Song song;
    auto q = song.quarters();
    song.insert(0, q, 2 * kPass);
    song.insert(3 * kPass, q, kPass + 10);
    // The last fragment ends at 11520 + 3850 = 15370, ten ticks into the fifth bar, so the length
    // becomes five bars, or 19200.
    EXPECT_EQ(song.track.GetLastTick(nullptr), 5 * kPass) << "rounded up to the bar";
    EXPECT_EQ(song.track.GetMeasures(nullptr), 5);
    CMidiTrack pattern = lkit::Quarters(480, 2);
    // Given a pattern, the call measures that pattern instead of the song: 3840 pattern ticks
    // become 7680 in the context.
    EXPECT_EQ(song.track.GetLastTick(&pattern), 2 * kPass);
    EXPECT_EQ(song.track.GetMeasures(&pattern), 2);

    StreamBuffer buffer;
    MemoryStream out(buffer);
    ASSERT_TRUE(song.track.SaveTrack(out, 0));
    // Back to the start of the stream, so that the load reads what was just written.
    out.Seek(0, 0);
    CMidiTrack saved;
    ASSERT_EQ(saved.Load(out, nullptr, nullptr), 0);
    // Two passes give eight quarters. The second fragment has one pass plus ten ticks, so a fifth
    // note starts just before its end.
    EXPECT_EQ(saved.mEvents.size(), 8u + 5u);
}

TEST(SongTrackThreads, TheAudioThreadPlaysOnWhileTheEditorRearrangesTheSong)
{
    Song song;
    auto q = song.quarters();
    auto two = song.pattern("two.mid", lkit::Quarters(480, 2));
    // Fragments are 4000 ticks long and 5000 apart, which leaves gaps to move into. The two
    // patterns differ in pass length.
    for (int i = 0; i < 8; ++i)
        song.insert(i * 5000, i % 2 ? q : two, 4000);
    const std::string saved = Block(song.track);
    std::atomic<bool> stop{false};
    std::atomic<long> slices{0};
    std::thread audio([&] {
        lkit::VectorQueue queue(4096), input(8);
        long from = 0;
        song.track.processStart(0);
        while (!stop.load()) {
            queue.clear();
            input.clear();
            // A pitch wheel message at the start of each slice, so the input path runs beside the
            // edits too.
            input.Insert(from, 0xE0, 0, 70);
            song.track.processInput(input);
            song.track.process(from, from + 499, queue);
            // Windows follow each other without a gap until the position wraps past the last
            // fragment to 0, and there playback is started anew.
            from = (from + 500) % 45000;
            if (from == 0)
                song.track.processStart(0);
            ++slices;
        }
    });
    song.params.setFlag(LooperParameters::kPitchWheel, true);
    for (int round = 0; round < 40; ++round) {
        song.track.MoveFragment(5000 * (round % 8) + 10, 300, 0);
        song.track.SplitPattern(5000 * ((round + 3) % 8) + 3900);
        song.track.SetFragmentVelopAt(5000 * ((round + 5) % 8) + 10, round);
        {
            PatternTrack::InsertionGuard guard(song.track, 1000, 2000);
            // The insertion goes ahead only if the guard really got the track.
            if (guard.isOpen()) {
                APatternTrack::FragmentInfo info;
                info.length = 1000;
                song.track.InsertPattern(1000 + round, two, info, true);
            }
        }
        // Every tenth round puts the saved song back, so the edits don't pile up and whole-state
        // loads also happen during playback.
        if (round % 10 == 9)
            song.track.LoadFrom(saved.data(), saved.size());
    }
    // One trip through the 45000 ticks takes 90 slices of 500, so 100 make sure the song was
    // played through at least once before stopping.
    while (slices.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
}
