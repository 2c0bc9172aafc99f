/*
 * Exercises the editing and query methods of CMidiTrack, then the helper functions that work on
 * raw MIDI track blocks and whole files. Most editing tests build a track from short tuples, apply
 * an edit and compare the notes as text, so that time, key, length and order are checked together.
 * Several also look at the key statistics, which have to follow the events after an edit. The file
 * tests go from a track through a MIDIFILE to disk and back, and the caller releases each MIDIFILE
 * and each raw block.
 */
#include "base/FileBytes.h"
#include "base/MidiFile.h"
#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"

#include "MfxEvents.h"
#include "SmfKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using Zorvanta::CMidiTrack;

namespace {

// A track at the division of notes given as (time, key, duration).
CMidiTrack Track(int division, std::initializer_list<std::tuple<int, int, int>> notes)
{
    // The notes go in through insert, which sorts them by time and updates the key statistics, so
    // the tuples may come in any order.
    CMidiTrack t;
    t.mTPQ = division;
    for (const auto& [time, key, duration] : notes)
        t.insert(kvtest::Note(time, key, 100, static_cast<uint32_t>(duration)));
    return t;
}

// "time:key+duration" for every note.
std::vector<std::string> Notes(const CMidiTrack& t)
{
    // Events of other kinds are skipped, and the notes stay in track order, so a comparison also
    // catches wrong sorting.
    std::vector<std::string> out;
    for (const MfxEvent& e : t.mEvents)
        if (e.mKind == MfxEvent::Note)
            out.push_back(std::to_string(e.mTime) + ":" + std::to_string(e.mKey) + "+" + std::to_string(e.mDuration));
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(MidiTrackEdits, RhythmComplexityOfQuarterNotesCountsEveryDistanceInTheLastCounter)
{
    // Four notes have three distances of one quarter. Each adds 1 to the result and 1 to the
    // lowest part of the histogram.
    CMidiTrack quarters = Track(960, {{0, 36, 100}, {960, 38, 100}, {1920, 36, 100}, {2880, 38, 100}});
    int histogram = -1;
    EXPECT_EQ(quarters.GetRhythmComplexity(histogram), 3);
    EXPECT_EQ(histogram, 3);
    // Sixteenths (distance 240 at 960: 4 sixteenths, 5 with the third: counter 2) and a
    // chord (distance 0: counter 0).
    CMidiTrack mixed = Track(960, {{0, 36, 10}, {0, 38, 10}, {240, 42, 10}, {480, 42, 10}});
    // The chord adds 8 and each sixteenth 4, which makes 16. In the histogram the chord is counted
    // from bit 16 up and the sixteenths from bit 8 up.
    EXPECT_EQ(mixed.GetRhythmComplexity(histogram), 8 + 4 + 4);
    EXPECT_EQ(histogram, (1 << 16) | (2 << 8));
}

TEST(MidiTrackEdits, QuantizeRoundsHalvesUpAndDropsOrShortensWhatReachesTheEnd)
{
    CMidiTrack t = Track(480, {{119, 60, 50}, {120, 62, 50}, {700, 64, 400}, {1100, 65, 10}});
    // Half a step, 120, is added before rounding down: 119 goes to 0, 120 to 240 and 700 to 720.
    // The note at 720 would end at 1120 and is cut to 279 ticks, ending at 999, one short of the
    // limit. The note at 1100 would land on 1200 and is dropped.
    t.Quantize(240, 1000);
    EXPECT_EQ(Notes(t), (Lines {"0:60+50", "240:62+50", "720:64+279"}));
    EXPECT_FALSE(t.mKeyUsed[65]) << "the statistics follow";
    CMidiTrack same = Track(480, {{119, 60, 50}});
    // A step of zero or less leaves the notes alone; zero could not be divided by.
    same.Quantize(0, 1000);
    same.Quantize(-5, 1000);
    EXPECT_EQ(Notes(same), (Lines {"119:60+50"}));
}

TEST(MidiTrackEdits, MaskSetsABitPerGridStepWithNotesAndStopsAtTheLength)
{
    // Division 480: a whole note is 1920 ticks, 16 steps of 120. Notes at steps 0, 4, 5
    // (570 + 30 rounds into step 5) and 16 (past the length).
    CMidiTrack t = Track(480, {{0, 36, 10}, {480, 38, 10}, {570, 42, 10}, {1920, 36, 10}});
    int count = -1;
    // The first step is the highest of the 16 bits, so steps 0, 4 and 5 become bits 15, 11 and 10.
    // The count gives the steps that were set.
    EXPECT_EQ(t.GetMask(16, 16, &count), (1u << 15) | (1u << 11) | (1u << 10));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(t.GetMask(0, 16, &count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t.GetMask(16, 0, nullptr), 0u);
    // 1920 ticks divided into 100000 parts gives a step of 0 ticks, which must be caught before it
    // is used as a divisor.
    EXPECT_EQ(t.GetMask(100000, 16, nullptr), 0u) << "a step of no tick";
    int map[128] = {};
    map[36] = 0;
    map[38] = 3;
    map[42] = 40; // out of range
    // Here the map gives the bit number directly: key 36 sets bit 0 and key 38 bit 3. Key 42 asks
    // for bit 40 and is left out.
    EXPECT_EQ(t.GetInstrumentMask(map), 0b1001u);
}

TEST(MidiTrackEdits, SliceKeepsAWindowOfQuartersMovedToTheOffset)
{
    CMidiTrack t = Track(100, {{50, 60, 20}, {120, 62, 50}, {250, 64, 200}, {400, 65, 10}});
    // The end of the window is exclusive, so the note at 400 goes. The note at 250 would sound
    // until 450 and is cut at 400, which leaves 150 ticks and a last tick of 300 after the move.
    t.Slice(1, 0, 3); // quarters 1 to 4: ticks 100 to 399
    EXPECT_EQ(Notes(t), (Lines {"20:62+50", "150:64+150"}));
    EXPECT_EQ(t.mLastTick, 300);
    EXPECT_FALSE(t.mKeyUsed[60]);
    EXPECT_FALSE(t.mKeyUsed[65]);

    CMidiTrack open = Track(100, {{50, 60, 20}, {120, 62, 50}});
    // The second argument is the new start in quarters: 120 - 100 + 200 = 220, and the note ends
    // at 270.
    open.Slice(1, 2, -4); // a negative count is no end
    EXPECT_EQ(Notes(open), (Lines {"220:62+50"}));
    EXPECT_EQ(open.mLastTick, 270);
}

TEST(MidiTrackEdits, EmptyBarsFixedLengthsMapsAndFiltersEditTheNotes)
{
    CMidiTrack t = Track(480, {{4000, 60, 10}, {4100, 61, 10}});
    // Two whole bars, 3840 ticks, lie before the first note at 4000, so each note moves back by
    // that much. A second call finds no whole empty bar, and a bar length of 0 changes nothing.
    t.EatEmptyBars(1920);
    EXPECT_EQ(Notes(t), (Lines {"160:60+10", "260:61+10"}));
    t.EatEmptyBars(1920);
    t.EatEmptyBars(0);
    EXPECT_EQ(t.GetFirst(), 160);
    // A length of 0 must not remove the notes, which are still there to receive 30 ticks from the
    // next call.
    t.FixedLength(0);
    t.FixedLength(30);
    EXPECT_EQ(Notes(t), (Lines {"160:60+30", "260:61+30"}));
    int map[128];
    for (int i = 0; i < 128; ++i)
        map[i] = i;
    map[60] = 72;
    map[61] = 300; // not applied
    // Key 60 becomes 72, while 300 lies outside the 128 keys and leaves key 61 as it was.
    t.ApplyMap(map);
    EXPECT_EQ(Notes(t), (Lines {"160:72+30", "260:61+30"}));
    EXPECT_TRUE(t.mKeyUsed[72]);
    EXPECT_FALSE(t.mKeyUsed[60]);
    bool keep[128] = {};
    keep[61] = true;
    t.Filter(keep);
    EXPECT_EQ(Notes(t), (Lines {"260:61+30"}));
    // The argument points into the track's own events, so it must not be used again after the
    // deletion.
    EXPECT_TRUE(t.Delete(&t.mEvents[0]));
    EXPECT_EQ(t.GetLen(), 0);
    EXPECT_EQ(t.mKeyCount, 0);
    EXPECT_FALSE(t.Delete(nullptr));
}

TEST(MidiTrackEdits, TransposeAndDeleteDoublesMoveOnlyNotesWithRoomInTheirWindow)
{
    // Key 38 has notes at 0 and 100; key 40 at 50 and 1000.
    CMidiTrack plain = Track(480, {{0, 38, 10}, {50, 40, 10}, {100, 38, 10}, {1000, 40, 10}});
    // Without the unique flag nothing is checked, and the notes of key 38 move even where others
    // sound close by.
    plain.TransposeNote(38, 41);
    EXPECT_EQ(Notes(plain), (Lines {"0:41+10", "50:40+10", "100:41+10", "1000:40+10"}));

    // Into key 40 within 60 ticks: the note at 0 collides with 50, and the one at 100
    // with 50 too; both go. With a window of 40 both move.
    CMidiTrack unique = Track(480, {{0, 38, 10}, {50, 40, 10}, {100, 38, 10}, {1000, 40, 10}});
    // The null means no groups, so a note is blocked just by key 40 itself. A blocked note is
    // deleted instead of staying on its old key.
    unique.TransposeNote(38, 40, nullptr, 60, true);
    EXPECT_EQ(Notes(unique), (Lines {"50:40+10", "1000:40+10"}));
    CMidiTrack room = Track(480, {{0, 38, 10}, {50, 40, 10}, {100, 38, 10}, {1000, 40, 10}});
    room.TransposeNote(38, 40, nullptr, 40, true);
    EXPECT_EQ(Notes(room), (Lines {"0:40+10", "50:40+10", "100:40+10", "1000:40+10"}));

    // A group: 42 and 46 are one group; moving 38 to 46 near a 42 is refused.
    const int hats[] = {42, 46, -1};
    const int* groups[] = {hats, nullptr};
    CMidiTrack grouped = Track(480, {{0, 38, 10}, {10, 42, 10}, {500, 38, 10}});
    // The note at 0 is 10 ticks from a 42, inside the window of 30, and is removed although key 46
    // itself is free. The note at 500 is 490 ticks away and moves.
    grouped.TransposeNote(38, 46, groups, 30, true);
    EXPECT_EQ(Notes(grouped), (Lines {"10:42+10", "500:46+10"}));

    // Doubles: repeats of a key closer than the window go, the first stays.
    CMidiTrack doubles = Track(480, {{0, 36, 10}, {5, 36, 10}, {20, 36, 10}, {300, 36, 10}, {3, 38, 10}});
    // The repeats at 5 and 20 are within 25 ticks of the first and go. Key 38 at 3 is another key
    // and stays.
    doubles.DeleteDoubles(25);
    EXPECT_EQ(Notes(doubles), (Lines {"0:36+10", "3:38+10", "300:36+10"}));
    EXPECT_EQ(doubles.GetInstruments(), 2);
}

TEST(MidiTrackEdits, KeyStatisticsSearchesAndCopies)
{
    CMidiTrack t = Track(480, {{0, 40, 10}, {100, 36, 10}, {200, 45, 10}});
    t.mNumerator = 3;
    EXPECT_EQ(t.numberOfBeatsPerBar(), 3);
    // Used keys are numbered from the lowest up, whatever their times: 36 is 0, 40 is 1 and 45 is
    // 2. GetKey is the reverse, and both answer -1 for what is not there.
    EXPECT_EQ(t.GetNumOfKey(36), 0);
    EXPECT_EQ(t.GetNumOfKey(45), 2);
    EXPECT_EQ(t.GetNumOfKey(41), -1);
    EXPECT_EQ(t.GetNumOfKey(200), -1);
    EXPECT_EQ(t.GetKey(1), 40);
    EXPECT_EQ(t.GetKey(3), -1);
    EXPECT_EQ(t.GetFirst(), 0);
    EXPECT_EQ(t.GetLast(), 200);
    EXPECT_EQ(CMidiTrack().GetFirst(), -1);
    const int low[] = {36, 38, -1};
    const int high[] = {45, 46, -1};
    const int* groups[] = {low, high};
    // One slot more than there are groups: the last counts the keys in no group, here key 40, and
    // the returned pointer leads to it.
    int counts[3];
    int* rest = t.CountLGroups(groups, 2, counts);
    EXPECT_EQ(rest, &counts[2]);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 1);
    // The distance has a sign and its end is included. From the event at 0, 100 just reaches the
    // note at 100 and 99 does not; a negative distance looks back.
    EXPECT_TRUE(t.FindNote(t.mEvents[0], 36, 100));
    EXPECT_FALSE(t.FindNote(t.mEvents[0], 36, 99));
    EXPECT_TRUE(t.FindNote(t.mEvents[2], 36, -100));
    EXPECT_FALSE(t.FindNote(t.mEvents[0], 40, 0)) << "the event itself does not count";
    // The last argument is a key to leave out. Without 46 the 45 at 200 is found; without 45
    // nothing of the group is left to find.
    EXPECT_TRUE(t.FindNotes(t.mEvents[0], high, 300, 46));
    EXPECT_FALSE(t.FindNotes(t.mEvents[0], high, 300, 45));

    bool keep[128] = {};
    keep[45] = true;
    CMidiTrack copy;
    copy.Copy(t, keep);
    EXPECT_EQ(Notes(copy), (Lines {"200:45+10"}));
    EXPECT_EQ(copy.mKeyCount, 1);
    CMidiTrack stats;
    stats.copyKeyStat(t);
    EXPECT_EQ(stats.mKeyCount, 3);
    stats.clearKeysStat();
    EXPECT_EQ(stats.mKeyCount, 0);
    EXPECT_EQ(stats.GetKey(0), -1);

    CMidiTrack named;
    EXPECT_TRUE(named.getStyledPatternName().IsEmpty());
    named.SetName("Intro");
    named.SetSecondName("Rock\\Slow");
    // The second name comes first, and its backslash turns into a slash.
    EXPECT_STREQ(named.getStyledPatternName().c_str(), "Rock/Slow/Intro");
}

namespace {

// The block comes from malloc because the tests release it with free. The caller owns it, and with
// capacity equal to the used size there is no spare room.
Zorvanta::_track TrackOf(const std::string& body)
{
    Zorvanta::_track t;
    t.block = static_cast<uint8_t*>(std::malloc(body.size()));
    std::memcpy(t.block, body.data(), body.size());
    t.used = t.capacity = body.size();
    return t;
}

// A tempo is stored as three bytes, highest first: 500000 becomes 07 A1 20.
std::string Tempo(uint32_t us) { return std::string {char(us >> 16), char(us >> 8), char(us)}; }

} // namespace

TEST(MidiFileExtras, TicksAndMillisecondsFollowTheTemposAndSkipATempoOfZero)
{
    // 480 per quarter: 120 a minute for 960 ticks, then 60 a minute; a tempo of 0 between.
    smfkit::Track body;
    // The tempo of 0 and the real one share tick 960, since the second has a delta of 0.
    body.meta(0, 0x51, Tempo(500000)).meta(960, 0x51, Tempo(0)).meta(0, 0x51, Tempo(1000000)).meta(0, 0x2F, "");
    Zorvanta::_track t = TrackOf(body.body);
    struct Case {
        long tick;
        long ms;
    };
    // For tick 1440, the first 960 ticks take 1000 ms and the other 480, at 1000000 microseconds a
    // quarter, another 1000 ms. Each pair is checked in both directions.
    for (const Case& c : {Case {0, 0}, Case {480, 500}, Case {960, 1000}, Case {1440, 2000}}) {
        EXPECT_EQ(Zorvanta::tick2msec(t, c.tick, 480), c.ms) << c.tick;
        EXPECT_EQ(Zorvanta::msec2tick(t, c.ms, 480), c.tick) << c.ms;
    }
    smfkit::Track zero;
    zero.meta(0, 0x51, Tempo(0)).meta(0, 0x2F, "");
    Zorvanta::_track z = TrackOf(zero.body);
    EXPECT_EQ(Zorvanta::tick2msec(z, 480, 480), 500) << "the file default holds";
    EXPECT_EQ(Zorvanta::tick2msec(z, 480, 0), -1);
    std::free(t.block);
    std::free(z.block);
}

TEST(MidiFileExtras, MetersKeySignaturesGrowingAndCopyingTracks)
{
    smfkit::Track body;
    body.meta(0, 0x58, std::string {4, 2, 24, 8}).meta(0, 0x59, std::string {0, 0}).meta(0, 0x2F, "");
    Zorvanta::_track t = TrackOf(body.body);
    // The last argument is a power of two, so 3 and 3 mean 3/8. The result is 1 when the track has
    // such an event and 0 when it has none, as the plain track below shows.
    EXPECT_EQ(Zorvanta::set_meter(&t, 3, 3), 1);
    EXPECT_EQ(Zorvanta::set_sig(&t, -2), 1);
    int numerator = 0, power = 0;
    ASSERT_TRUE(Zorvanta::get_meter(t, numerator, power));
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(power, 3);
    Zorvanta::_track copy;
    EXPECT_EQ(Zorvanta::copy_track(&copy, &t), Zorvanta::MF_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.block), copy.used),
        std::string(reinterpret_cast<char*>(t.block), t.used));
    // A size equal to the present capacity is refused as well; growing needs a larger one.
    EXPECT_EQ(Zorvanta::mf_grow_tblk(&copy, copy.capacity), Zorvanta::MF_NOMEM) << "not smaller";
    EXPECT_EQ(Zorvanta::mf_grow_tblk(&copy, copy.capacity + 100), Zorvanta::MF_OK);
    smfkit::Track none;
    none.meta(0, 0x2F, "");
    Zorvanta::_track plain = TrackOf(none.body);
    EXPECT_EQ(Zorvanta::set_meter(&plain, 3, 2), 0);
    EXPECT_EQ(Zorvanta::set_sig(&plain, 1), 0);
    Zorvanta::MIDIFILE mf;
    EXPECT_EQ(Zorvanta::mf_last_track(&mf), nullptr);
    Zorvanta::mf_add_track(&mf);
    Zorvanta::_track* second = Zorvanta::mf_add_track(&mf);
    EXPECT_EQ(Zorvanta::mf_last_track(&mf), second);
    Zorvanta::mf_free(&mf);
    // These blocks do not belong to mf, so mf_free did not release them.
    std::free(t.block);
    std::free(copy.block);
    std::free(plain.block);
}

TEST(MidiFileExtras, SavingToAPathRoundTripsAndAFailedSaveKeepsTheOldFile)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("song.mid");
    CMidiTrack t = Track(480, {{0, 60, 240}, {480, 64, 240}});
    Zorvanta::MIDIFILE mf;
    ASSERT_EQ(t.SaveMidiFile(mf, 4, 2, 12000, 0), 0);
    ASSERT_EQ(Zorvanta::mf_save(&mf, path.c_str()), Zorvanta::MF_OK);
    Zorvanta::mf_free(&mf);

    Zorvanta::MIDIFILE loaded;
    ASSERT_EQ(Zorvanta::mf_load(&loaded, path.c_str()), Zorvanta::MF_OK);
    CMidiTrack back;
    ASSERT_EQ(back.LoadMidiFile(loaded), 0);
    Zorvanta::mf_free(&loaded);
    EXPECT_EQ(Notes(back), Notes(t));

    // Into a folder that cannot take a new file, nothing of the old file is lost.
    std::string before;
    ASSERT_TRUE(Zorvanta::ReadFileBytes(path.c_str(), before, 1 << 20));
    Zorvanta::MIDIFILE again;
    ASSERT_EQ(t.SaveMidiFile(again, 4, 2, 12000, 0), 0);
    // The file itself stays writable, so overwriting it in place would work. The expected failure
    // shows that saving has to create a new file in the folder.
    chmod(dir.path().c_str(), 0500);
    const bool root = geteuid() == 0; // root writes anyway
    const int result = Zorvanta::mf_save(&again, path.c_str());
    // The mode is put back before any check, so that the temporary folder can be emptied even if
    // one fails.
    chmod(dir.path().c_str(), 0700);
    Zorvanta::mf_free(&again);
    if (!root) {
        EXPECT_EQ(result, Zorvanta::MF_WRITE);
    }
    std::string after;
    ASSERT_TRUE(Zorvanta::ReadFileBytes(path.c_str(), after, 1 << 20));
    EXPECT_EQ(after, before);
    Zorvanta::MIDIFILE onFolder;
    ASSERT_EQ(t.SaveMidiFile(onFolder, 4, 2, 12000, 0), 0);
    EXPECT_EQ(Zorvanta::mf_save(&onFolder, dir.path().c_str()), Zorvanta::MF_WRITE) << "a folder stands there";
    Zorvanta::mf_free(&onFolder);

    Zorvanta::MIDIFILE missing;
    // A missing file gives -1, unlike a file that is there but malformed, which gives MF_FORMAT.
    EXPECT_EQ(Zorvanta::mf_load(&missing, dir.file("none.mid").c_str()), -1);
    // The explicit length of 15 keeps the zero bytes in the string. The header claims 7 bytes
    // where the standard has 6.
    ASSERT_TRUE(Zorvanta::ReplaceFileBytes(dir.file("bad.mid").c_str(), std::string("MThd\0\0\0\7xxxxxxx", 15)));
    EXPECT_EQ(Zorvanta::mf_load(&missing, dir.file("bad.mid").c_str()), Zorvanta::MF_FORMAT);
}
