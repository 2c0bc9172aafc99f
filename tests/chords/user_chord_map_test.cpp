/*
 * Puts a single chord map, which pairs a chord key with six fret numbers, through its public
 * calls: lookups with and without the baritone shift, notifications, copies, enumeration, and its
 * byte form in streams and files. Expected streams are built by hand with Blob and, in the tests
 * on bad data, go to Load twice: through PipeInput, which cannot tell its end, and through
 * MemoryInput, which throws when read past it. Saved turns a map into a byte string so that whole
 * states can be compared at once. Counter and Collector play the listeners and visitors that a map
 * calls.
 */
#include "chords/UserChordMap.h"

#include "base/Object.h"
#include "base/Stream.h"
#include "base/StreamBuffer.h"

#include "TempDir.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

using namespace Zorvanta;
using chordtest::Blob;
using chordtest::MemoryInput;
using chordtest::PipeInput;

namespace {

struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
};

// Collects what an enumeration hands out; optionally edits the map on the way.
class Collector : public Delegate2<StdChord, UserChord, void>, public Object {
public:
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(StdChord key, UserChord frets) override
    {
        keys.push_back(key);
        values.push_back(frets);
        // Clears the map from inside the callback, so an enumeration that walked the live
        // container would lose its place after the first entry.
        if (editing)
            editing->clear();
    }
    std::vector<StdChord> keys;
    std::vector<UserChord> values;
    UserChordMap* editing = nullptr;
};

// The result is built from pointer and length, since the bytes hold zeros that would end a C
// string early. EXPECT is used because ASSERT does not compile in a function that returns a value.
std::string Saved(const UserChordMap& map)
{
    StreamBuffer buffer;
    MemoryStream out(buffer);
    EXPECT_TRUE(map.Save(out));
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

// kF lies five semitones above kC, the distance a baritone lookup adds. Asking for kC with the
// shift on therefore reaches an entry stored under kF.
const StdChord kC(0, 0, -1, 1);
const StdChord kF(5, 0, -1, 1);
const UserChord kOpenC(-1, 3, 2, 0, 1, 0);
const UserChord kBarreF(1, 3, 3, 2, 1, 1);

// A small map whose entries are known: C, F and G/B.
UserChordMap ThreeChords(const char* name = "Three")
{
    UserChordMap map(name);
    map.insert(kC, kOpenC, false);
    map.insert(kF, kBarreF, false);
    map.insert(StdChord(7, 0, 11, 2), UserChord(-1, 2, 0, 0, 0, 3), false);
    return map;
}

} // namespace

// A lookup adds 5 to root and bass modulo 12, and enumeration adds 7 to undo it, as 5 + 7 = 12.
// Root 9 over bass 4 becomes (9 + 5) % 12 = 2 over 9. A bass of -1 has to stay -1; shifting it
// would turn it into a real note.
TEST(UserChordMap, BaritoneShiftLooksUpAFourthUpAndHandsBackAFifthUp)
{
    for (int root = 0; root < 12; ++root) {
        for (int bass = -1; bass < 12; ++bass) {
            const StdChord key(root, 39, bass, 2);
            EXPECT_EQ(fixForBaritone(fixForBaritone(key, false), true), key);
        }
    }
    EXPECT_EQ(fixForBaritone(StdChord(9, 0, 4, 1), false), StdChord(2, 0, 9, 1));
    EXPECT_EQ(fixForBaritone(StdChord(9, 0, -1, 1), true).bass, -1);

    UserChordMap map;
    map.insert(kF, kBarreF, false);
    UserChord found;
    ASSERT_TRUE(map.find(kC, found, true));
    EXPECT_EQ(found, kBarreF);
    EXPECT_FALSE(map.find(kC, found, false));

    Collector visitor;
    map.Enumerate(&visitor, true);
    ASSERT_EQ(visitor.keys.size(), 1u);
    EXPECT_EQ(visitor.keys[0], kC);

    map.insert(kC, kOpenC, true); // stored under F
    EXPECT_EQ(map.size(), 1);
    map.remove(kC, true);
    EXPECT_TRUE(map.empty());
}

TEST(UserChordMap, InsertReplacesAndFindLeavesMissesAlone)
{
    UserChordMap map;
    map.insert(kC, kOpenC, false);
    map.insert(kC, kBarreF, false);
    EXPECT_EQ(map.size(), 1);
    UserChord frets(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(map.find(kF, frets, false));
    EXPECT_EQ(frets, UserChord(9, 9, 9, 9, 9, 9));
    ASSERT_TRUE(map.find(kC, frets, false));
    EXPECT_EQ(frets, kBarreF);
}

TEST(UserChordMap, NotifiesOnEveryChangeButNotOnNoOpsOrInsideABulkUpdate)
{
    UserChordMap map;
    Counter counter;
    // The total is followed step by step: 1 after clear, 2 after the insert, 3 after the remove, 4
    // for the whole bulk update, 5 for the assignment. A new name does not count, so code that
    // shows names cannot depend on this notification.
    map.addChangeListener(MemberDelegate(&counter, &Counter::Hit));

    map.clear();
    EXPECT_EQ(counter.hits, 1) << "clearing an empty map still notifies";
    map.remove(kC, false);
    EXPECT_EQ(counter.hits, 1) << "removing an absent key does not";
    map.insert(kC, kOpenC, false);
    EXPECT_EQ(counter.hits, 2);
    map.remove(kC, false);
    EXPECT_EQ(counter.hits, 3);
    map.setName("renamed");
    EXPECT_EQ(counter.hits, 3);

    map.beginBulkUpdate();
    map.insert(kC, kOpenC, false);
    map.insert(kF, kBarreF, false);
    map.insert(StdChord(2, 0, -1, 1), kOpenC, false);
    EXPECT_EQ(counter.hits, 3);
    map.endBulkUpdate();
    EXPECT_EQ(counter.hits, 4);

    map = ThreeChords();
    EXPECT_EQ(counter.hits, 5);
    // This delegate is a new object, so removal has to match by target and method and not by
    // identity.
    map.removeChangeListener(MemberDelegate(&counter, &Counter::Hit));
    map.clear();
    EXPECT_EQ(counter.hits, 5);
}

TEST(UserChordMap, CopiesTakeEntriesAndNameButNotListeners)
{
    UserChordMap source = ThreeChords("Rock");
    Counter counter;
    source.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    // The update stays open while the map is copied. The assigned map still notifies at once
    // further down, so an open bulk update is not carried over to the target.
    source.beginBulkUpdate();
    UserChordMap copy(source);
    EXPECT_TRUE(copy.IsEqual(&source));
    EXPECT_STREQ(copy.Name().c_str(), "Rock");
    copy.clear();
    EXPECT_EQ(counter.hits, 0);

    UserChordMap assigned;
    Counter assignedCounter;
    assigned.addChangeListener(MemberDelegate(&assignedCounter, &Counter::Hit));
    assigned.Assign(&source);
    EXPECT_EQ(assignedCounter.hits, 1);
    EXPECT_EQ(assigned.size(), 3);
    EXPECT_EQ(assigned.GetUserChordMap(), &assigned);
}

TEST(UserChordMap, EqualityIgnoresNames)
{
    UserChordMap a = ThreeChords("a");
    UserChordMap b = ThreeChords("b");
    EXPECT_TRUE(a.IsEqual(&b));
    b.insert(kC, kBarreF, false);
    EXPECT_FALSE(a.IsEqual(&b));
    b.remove(kC, false);
    EXPECT_FALSE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

// The visitor empties the map at its first call and still receives all three entries, so what is
// handed out cannot depend on the map staying as it was. Order is by key: roots 0, 5, 7.
TEST(UserChordMap, EnumerationVisitsInKeyOrderAndToleratesEditsOnTheWay)
{
    UserChordMap map = ThreeChords();
    Collector visitor;
    visitor.editing = &map;
    map.Enumerate(&visitor, false);
    ASSERT_EQ(visitor.keys.size(), 3u);
    EXPECT_EQ(visitor.keys[0], kC);
    EXPECT_EQ(visitor.keys[1], kF);
    EXPECT_EQ(visitor.keys[2], StdChord(7, 0, 11, 2));
    EXPECT_EQ(visitor.values[1], kBarreF);
    EXPECT_TRUE(map.empty());
    map.Enumerate(nullptr, false);
}

// F is inserted first but written second, because entries leave in key order. The sizes here are 4
// for the version, 4 + 2 for the name, 4 for the count and 2 * 10 for the entries, 34 bytes in
// all. An entry is four key bytes followed by six frets.
TEST(UserChordMap, StreamFormIsVersionNameCountAndTenByteEntries)
{
    UserChordMap map("Ab");
    map.insert(kF, kBarreF, false);
    map.insert(StdChord(0, 39, 7, 3), UserChord(-1, 3, 5, 5, 4, 3), false);
    const std::string expected = Blob()
                                     .i32(1)
                                     .text("Ab")
                                     .i32(2)
                                     .entry(0, 39, 7, 3, {-1, 3, 5, 5, 4, 3})
                                     .entry(5, 0, -1, 1, {1, 3, 3, 2, 1, 1})
                                     .bytes;
    EXPECT_EQ(Saved(map), expected);

    MemoryInput in(expected);
    UserChordMap back;
    EXPECT_TRUE(back.Load(in.stream()));
    EXPECT_TRUE(back.IsEqual(&map));
    EXPECT_STREQ(back.Name().c_str(), "Ab");
}

// Positions 0 and 7 lie outside 1 to 4 and both become 1. That makes the first entry's key equal
// to the third's, so the later frets, all 2, win, and three entries read leave a map of two.
TEST(UserChordMap, ReadingNormalisesPositionsAndKeepsTheLastOfDuplicateKeys)
{
    const std::string bytes = Blob()
                                  .i32(3) // any version above 0 reads the same
                                  .text("n")
                                  .i32(3)
                                  .entry(0, 0, -1, 0, {0, 0, 0, 0, 0, 0})
                                  .entry(2, 0, -1, 7, {1, 1, 1, 1, 1, 1})
                                  .entry(0, 0, -1, 1, {2, 2, 2, 2, 2, 2})
                                  .bytes;
    MemoryInput in(bytes);
    UserChordMap map;
    Counter counter;
    map.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    EXPECT_TRUE(map.Load(in.stream()));
    EXPECT_EQ(counter.hits, 1);
    EXPECT_EQ(map.size(), 2);
    UserChord frets;
    ASSERT_TRUE(map.find(StdChord(0, 0, -1, 1), frets, false));
    EXPECT_EQ(frets, UserChord(2, 2, 2, 2, 2, 2));
    EXPECT_TRUE(map.find(StdChord(2, 0, -1, 1), frets, false));
}

// A version below 1 is refused before anything is touched; the name and the empty entry list that
// follow would otherwise replace what the map holds.
TEST(UserChordMap, VersionZeroChangesNothingAndNotifiesNoOne)
{
    UserChordMap map = ThreeChords("Kept");
    Counter counter;
    map.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    for (int version : {0, -1}) {
        MemoryInput in(Blob().i32(version).text("Other").i32(0).bytes);
        EXPECT_FALSE(map.Load(in.stream()));
    }
    EXPECT_EQ(counter.hits, 0);
    EXPECT_EQ(map.size(), 3);
    EXPECT_STREQ(map.Name().c_str(), "Kept");
}

TEST(UserChordMap, TruncatedStreamKeepsWhatWasReadAndNeverInventsEntries)
{
    const UserChordMap full = ThreeChords("Cut");
    const std::string bytes = Saved(full);
    // Version, name length, the three letters of the name, entry count: 15 bytes. Three entries
    // follow, 45 in all, and a cut at n = 40 leaves (40 - 15) / 10 = 2 complete ones.
    const size_t header = 4 + 4 + 3 + 4;
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::string cut = bytes.substr(0, n);
        // Through a stream that cannot tell its end...
        {
            PipeInput in(cut);
            UserChordMap map = ThreeChords("Before");
            map.insert(StdChord(11, 2, -1, 1), kOpenC, false);
            EXPECT_FALSE(map.Load(in));
            if (n >= header) {
                EXPECT_EQ(map.size(), static_cast<int>((n - header) / UserChordMap::kEntryBytes)) << n;
                EXPECT_STREQ(map.Name().c_str(), "Cut");
            } else if (n < 4 + 4 + 3) {
                // Until the name is complete, 11 bytes in, the map keeps its old name and its four
                // entries. Cuts inside the count, from 11 to 14 bytes, are checked here only for
                // the false return.
                EXPECT_STREQ(map.Name().c_str(), "Before") << n;
                EXPECT_EQ(map.size(), 4) << n;
            }
        }
        // ...and through one that raises when read past its end.
        {
            MemoryInput in(cut);
            UserChordMap map = ThreeChords("Before");
            bool complete = true;
            try {
                complete = map.Load(in.stream());
            } catch (const StreamBufferException&) {
                complete = false;
                // If the exception gets out, the old name has to be in place. The size check below
                // applies to both ways of ending.
                EXPECT_STREQ(map.Name().c_str(), "Before") << n;
            }
            EXPECT_FALSE(complete) << n;
            if (n >= header) {
                EXPECT_EQ(map.size(), static_cast<int>((n - header) / UserChordMap::kEntryBytes)) << n;
            }
        }
    }
}

TEST(UserChordMap, HostileCountsAndLengthsAreBoundedByTheData)
{
    struct Case {
        const char* what;
        std::string bytes;
        int entries;
        const char* name;
    };
    const std::string two
        = Blob().entry(1, 0, -1, 1, {0, 0, 0, 0, 0, 0}).entry(2, 0, -1, 1, {0, 0, 0, 0, 0, 0}).bytes;
    // Once the name is read the old entries are given up, so a negative count leaves none and a
    // huge one just the two that are there. When the name length itself cannot be met, even by a
    // single byte as with 4 against 3, the map keeps its name and its three entries.
    const Case cases[] = {
        {"huge count", Blob().i32(1).text("x").i32(0x7FFFFFFF).raw(two).bytes, 2, "x"},
        {"negative count", Blob().i32(1).text("x").i32(-5).raw(two).bytes, 0, "x"},
        {"negative name length", Blob().i32(1).i32(-1).raw("abcdefgh").bytes, 3, "Before"},
        {"name longer than the data", Blob().i32(1).i32(0x7FFFFFF0).raw("abc").bytes, 3, "Before"},
        {"name just past the data", Blob().i32(1).i32(4).raw("abc").bytes, 3, "Before"},
    };
    for (const Case& c : cases) {
        PipeInput pipe(c.bytes);
        UserChordMap a = ThreeChords("Before");
        EXPECT_FALSE(a.Load(pipe)) << c.what;
        EXPECT_EQ(a.size(), c.entries) << c.what;
        EXPECT_STREQ(a.Name().c_str(), c.name) << c.what;
        EXPECT_LE(pipe.consumed(), c.bytes.size());

        MemoryInput memory(c.bytes);
        UserChordMap b = ThreeChords("Before");
        try {
            EXPECT_FALSE(b.Load(memory.stream())) << c.what;
        } catch (const StreamBufferException&) {
        }
        EXPECT_EQ(b.size(), c.entries) << c.what;
        EXPECT_STREQ(b.Name().c_str(), c.name) << c.what;
    }
}

TEST(UserChordMap, RandomAndMutatedBlocksNeverBreakTheReader)
{
    std::mt19937 rng(104);
    const std::string valid = Saved(ThreeChords("Fuzz"));
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        if (round % 2 == 0) {
            bytes = valid;
            for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
            bytes.resize(rng() % (bytes.size() + 1));
        } else {
            bytes.resize(rng() % 64);
            for (char& c : bytes)
                c = static_cast<char>(rng());
        }
        UserChordMap map;
        PipeInput pipe(bytes);
        map.Load(pipe);
        // Each entry needs ten bytes of its own, so 46 bytes can give at most 4, whatever count
        // they claim. The map is new in each round, or old entries would upset the bound.
        EXPECT_LE(map.size(), static_cast<int>(bytes.size() / UserChordMap::kEntryBytes));
        Collector visitor;
        map.Enumerate(&visitor, false);
        for (const StdChord& key : visitor.keys) {
            EXPECT_GE(key.position, 1);
            EXPECT_LE(key.position, 4);
        }
        MemoryInput memory(bytes);
        try {
            map.Load(memory.stream());
        } catch (const StreamBufferException&) {
        }
    }
}

// The file holds the same bytes as the stream form, stored name included, but loading by path
// drops that name for the file name without its extension. New entries and new name together give
// one notification.
TEST(UserChordMap, FileFormRoundTripsAndTakesItsNameFromThePath)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("Rock Bank.chbank");
    const UserChordMap map = ThreeChords("Saved under another name");
    ASSERT_TRUE(map.Save(path.c_str()));
    EXPECT_EQ(kvtest::ReadFileBytes(path), Saved(map));

    UserChordMap back;
    Counter counter;
    back.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    EXPECT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(counter.hits, 1);
    EXPECT_TRUE(back.IsEqual(&map));
    EXPECT_STREQ(back.Name().c_str(), "Rock Bank");

    // Only the last dot ends the name; a path without one gives the whole last part.
    const std::string dotted = dir.file("v1.2.chbank");
    ASSERT_TRUE(map.Save(dotted.c_str()));
    ASSERT_TRUE(back.Load(dotted.c_str()));
    EXPECT_STREQ(back.Name().c_str(), "v1.2");
    const std::string bare = dir.file("plain");
    ASSERT_TRUE(map.Save(bare.c_str()));
    ASSERT_TRUE(back.Load(bare.c_str()));
    EXPECT_STREQ(back.Name().c_str(), "plain");
}

// Loading by path renames the map even when the stream part refuses the data. The entries stay and
// the listener is still called once, so a false result does not mean an unchanged map here.
TEST(UserChordMap, FileOfVersionZeroStillRenamesAndNotifiesOnce)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("Zero.chbank");
    kvtest::WriteFileBytes(path, Blob().i32(0).text("ignored").i32(0).bytes);
    UserChordMap map = ThreeChords("Before");
    Counter counter;
    map.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    EXPECT_FALSE(map.Load(path.c_str()));
    EXPECT_EQ(counter.hits, 1);
    EXPECT_EQ(map.size(), 3);
    EXPECT_STREQ(map.Name().c_str(), "Zero");
}

TEST(UserChordMap, MissingFileChangesNothing)
{
    kvtest::TempDir dir;
    UserChordMap map = ThreeChords("Before");
    Counter counter;
    map.addChangeListener(MemberDelegate(&counter, &Counter::Hit));
    EXPECT_FALSE(map.Load(dir.file("absent.chbank").c_str()));
    EXPECT_FALSE(map.Load(nullptr));
    EXPECT_EQ(counter.hits, 0);
    EXPECT_STREQ(map.Name().c_str(), "Before");
}

TEST(UserChordMap, SavingReplacesAWholeFileAndLeavesNoTemporaryBehind)
{
    kvtest::TempDir dir;
    const std::string path = dir.file("m.chbank");
    // The empty map takes 4 + 4 + 1 + 4 = 13 bytes, so text left over from the longer file would
    // show in the comparison.
    kvtest::WriteFileBytes(path, "old contents that are much longer than the new map will be, to be sure");
    UserChordMap empty("e");
    ASSERT_TRUE(empty.Save(path.c_str()));
    EXPECT_EQ(kvtest::ReadFileBytes(path), Saved(empty));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A folder that does not exist: nothing written, nothing created.
    EXPECT_FALSE(empty.Save(dir.file("missing/m.chbank").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // A path that is a folder is refused rather than replaced.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(empty.Save(dir.file("folder").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
}

// Bytes from the lowest up are root 7, type 39 = 0x27, bass -1 = 0xFF and position 2. Reading back
// has to take the bass byte as signed.
TEST(StdChord, PacksIntoOneWordWithTheRootLowest)
{
    const StdChord key(7, 39, -1, 2);
    EXPECT_EQ(key.ToUInt32(), 0x02FF2707u);
    EXPECT_EQ(StdChord::FromUInt32(key.ToUInt32()), key);
    EXPECT_TRUE(StdChord(0, 5, 3, 1) < StdChord(1, 0, -1, 1));
    // Key order is not the order of the packed words: 0x04FF0000 is greater than 0x01000000, yet
    // this first key sorts ahead, because bass is compared as signed and before position.
    EXPECT_TRUE(StdChord(0, 0, -1, 4) < StdChord(0, 0, 0, 1)); // bass -1 sorts first
}
