// Chord tabs and their library: the stream forms, the text form and the library's file.
#include "JoyKit.h"

#include "base/StreamBuffer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Zuruvove::ChordMap;
using joykit::JoyFolders;

namespace {

// Saves the tab to memory and loads the bytes into a fresh one. The checks are EXPECT because the
// function returns a value, and gtest's ASSERT macros work just in void functions; after a failed
// load the caller still gets a tab to compare.
ChordMap RoundTrip(const ChordMap& tab)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream stream(buffer);
    EXPECT_TRUE(tab.Save(stream));
    // Writing leaves the position at the end, so without this step Load would start past the tab.
    stream.Seek(0, 0);
    ChordMap back;
    EXPECT_TRUE(back.Load(stream));
    return back;
}

} // namespace

// Fuzz finding: an entry header whose accidental code gives a mark of 2 read back as -2
// and was written as +1, so a tab did not survive its own save.
TEST(ChordMapStream, AnEntryMarkThatIsNeitherFlatNorSharpReadsAsNone)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    out.WriteUInt32(Zuruvove::kChordMapTag);
    out.WriteString("Odd");
    // After the name come the version, here 0, and the number of entries, here 1, so the stream
    // holds entry 0 and no other.
    out.WriteInt32(0);
    out.WriteInt32(1);
    const unsigned char entry[] = {0x52, 0, 2, 0xFF, 1}; // regular, code 5: root mark 2
    out.Write(entry, sizeof entry);
    out.Seek(0, 0);
    ChordMap tab;
    ASSERT_TRUE(tab.Load(out));
    EXPECT_EQ(tab[0].sign(), 0);
    EXPECT_EQ(tab[0].bassSign(), -1);
    // Checks that the mark read as 0 is also what gets written: a second load must give the same
    // tab as the first.
    EXPECT_TRUE(RoundTrip(tab) == tab);
}

namespace {

// The chord the recogniser makes of a text, as a tab entry holds it.
Kord Chord(const char* text, int position = 1)
{
    // Root, type and bass are all that is taken from the parsed name; the position comes from the
    // argument, since the text passed here carries none.
    const AChord_t name{Zorvanta::String(text)};
    return Kord(name.root(), name.type(), name.bass(), position, 0, 0);
}

std::unique_ptr<Zuruvove::ChordMapsLib> Read(const std::string& text)
{
    auto library = std::make_unique<Zuruvove::ChordMapsLib>();
    library->readText(text.data(), text.size());
    return library;
}

// get fills the caller's tab and reports a bad index by returning false. The failure is recorded
// here and the test goes on with an empty tab.
ChordMap Tab(const Zuruvove::ChordMapsLib& library, int i)
{
    ChordMap tab;
    EXPECT_TRUE(library.get(i, tab));
    return tab;
}

} // namespace

TEST(ChordMapText, AnEntryLineIsTheMaskATabAndTheNameWithThePositionUnlessFirst)
{
    ChordMap tab;
    tab.setDislayName("Lines");
    // The index is the fret mask, with the first column as the lowest bit: 5 is 1 + 4, written
    // x-x--, and 16 is ----x.
    tab[5] = Chord("Am", 2);
    tab[16] = Chord("G");
    tab[9] = Kord(-1, 0, -1, 1, 0, 0); // not in use: not written
    // The minor chord's spelling is taken from say() instead of a literal, so the test pins the
    // layout of the line and not how the recogniser writes Am.
    const std::string am = AChord_t(Chord("Am").root(), Chord("Am").type(), -1, AChord_t::kNatural).say(false).c_str();
    // Lines end in a bare carriage return and an empty line closes the tab. Position 2 shows as
    // @2, while G at position 1 has no suffix.
    EXPECT_EQ(tab.text(), "[Lines]\rx-x--\t" + am + "@2\r----x\tG\r\r");
}

TEST(ChordMapText, TheReaderFollowsHeadersMasksAndLineBreaksAsWritten)
{
    // A null chord means that the mask must not be in use in the tab that was read.
    struct Entry {
        int mask;
        const char* chord;
        int position;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<Entry> first; // entries of the first tab (by name order)
    };
    // Names are listed in the library's order, which ignores case: [B] comes first in the last
    // text, yet "a" is expected at index 0. In the [oops case, mask 2 must stay empty in T,
    // because the line after the broken header belongs to no tab.
    const std::vector<Case> cases = {
        {"blanks around and inside brackets", "  [  My Tab  ]  \nx----\tE\n", {"My Tab"}, {{1, "E", 1}}},
        {"the later of two lines for one mask wins", "[T]\nxx---\tAm\nXX---\tC\n", {"T"}, {{3, "C", 1}}},
        {"short lines are skipped", "[T]\nx\tC\nx----\tG\n---x-\t\n", {"T"}, {{1, "G", 1}}},
        {"lines before the first header are ignored", "x----\tC\n[T]\nx----\tD\n", {"T"}, {{1, "D", 1}}},
        {"a closing bracket alone makes a header", "Name]\r\n-x---\tF\r\n", {"Name"}, {{2, "F", 1}}},
        {"a bracket line that is no header ends the tab", "[T]\nx----\tG\n[oops\n-x---\tC\n[U]\n--x--\tD\n",
            {"T", "U"}, {{1, "G", 1}, {2, nullptr, 0}}},
        {"positions and blanks around the chord", "[T]\r\r-x---\t  Am@3 \t\n", {"T"}, {{2, "Am", 3}}},
        {"several tabs, blank lines gone", "[B]\r\n\r\nx----\tE\r\n\r\n[a]\nx----\tA\n", {"a", "B"}, {{1, "A", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto library = Read(c.text);
        // Must stop the test on a mismatch, as the loop below uses the expected count to index the
        // library.
        ASSERT_EQ(library->size(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(library->displayName(static_cast<int>(i)), c.names[i].c_str());
        const ChordMap tab = Tab(*library, 0);
        for (const Entry& e : c.first) {
            if (!e.chord) {
                EXPECT_FALSE(tab.isValidEx(static_cast<size_t>(e.mask))) << e.mask;
                continue;
            }
            ASSERT_TRUE(tab.isValidEx(static_cast<size_t>(e.mask))) << e.mask;
            EXPECT_TRUE(tab[static_cast<size_t>(e.mask)] == Chord(e.chord, e.position)) << e.mask;
        }
    }
}

// Fuzz finding: the second of two unnamed tabs was named " 1", which its text form read
// back as "1", so a library did not survive its own export.
TEST(ChordMapsLibrary, ACopyOfAnUnnamedTabIsNamedByItsNumberAndSurvivesTheTextForm)
{
    // A lone bracket makes a tab with an empty name. The second one clashes with the first and
    // becomes "1", so the order is "", "1", "2".
    const auto library = Read("]\rx----\tE\r]\r-x---\tA\r[2]\r--x--\tD\r");
    ASSERT_EQ(library->size(), 3);
    EXPECT_STREQ(library->displayName(1), "1");
    const auto again = Read(library->text());
    ASSERT_EQ(again->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(again->displayName(i), library->displayName(i)) << i;
        EXPECT_TRUE(Tab(*again, i) == Tab(*library, i)) << i;
    }
}

TEST(ChordMapsLibrary, AddingANameThatHoldsOtherChordsNumbersTheCopyAndAnEqualOneIsNotAddedAgain)
{
    Zuruvove::ChordMapsLib library;
    ChordMap rock;
    rock.setDislayName("rock");
    rock[1] = Chord("E");
    EXPECT_EQ(library.add(rock), 0);
    ChordMap other;
    other.setDislayName("Rock");
    other[1] = Chord("A");
    // "Rock" clashes with "rock" because case is ignored, and the chords differ (A against E), so
    // the copy gets a number.
    const int first = library.add(other);
    EXPECT_STREQ(library.displayName(first), "Rock 1");
    EXPECT_EQ(library.add(other), first) << "the same again adds nothing";
    EXPECT_EQ(library.size(), 2);
    EXPECT_EQ(library.find(rock), 0);
    // For a tab that is not there, find returns the size, here 2, whereas findByName returns -1.
    // The local tab is still called "Rock"; the number went to the library's copy.
    EXPECT_EQ(library.find(other), 2) << "rock holds other chords";
    ChordMap alpha;
    alpha.setDislayName("Alpha");
    // Alpha sorts first and pushes the others up by one, so "Rock 1" is now at index 2.
    EXPECT_EQ(library.makeNew("Alpha"), 0) << "indices follow the names, ignoring case";
    EXPECT_EQ(library.findByName("ROCK 1"), 2);
    // The replacement brings its own name along, so "Rock 1" can no longer be found. The count
    // stays at 3 until the removal below.
    library.replace(2, rock);
    EXPECT_EQ(library.findByName("Rock 1"), -1);
    library.remove(0);
    EXPECT_EQ(library.size(), 2);
    // Index 7 is past the end: remove must tolerate it, get returns false and makeCopy returns
    // null.
    library.remove(7);
    EXPECT_FALSE(library.get(7, alpha));
    EXPECT_EQ(library.makeCopy(7), nullptr);
}

TEST(ChordMapStream, ATabWithMoreThan32EntriesIsReadPastSoWhatFollowsStaysInPlace)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    out.WriteUInt32(Zuruvove::kChordMapTag);
    out.WriteString("  Wide ");
    out.WriteInt32(3);
    out.WriteInt32(40);
    // Five frets give 32 masks, so entries 32 to 39 have no place in a tab but must still be
    // consumed. Entry 31 gets root 31 % 12 = 7, which is checked below.
    for (int i = 0; i < 40; ++i)
        Kord(i % 12, 0, -1, i == 1 ? 0 : 1, 0, 0).Save(out);
    // A marker right behind the tab: it reads back intact only if Load consumed all 40 entries and
    // nothing more.
    out.WriteUInt32(0xC0FFEE);
    out.Seek(0, 0);
    ChordMap tab;
    ASSERT_TRUE(tab.Load(out));
    EXPECT_STREQ(tab.displayName(), "Wide");
    EXPECT_EQ(tab.version(), 3u);
    EXPECT_EQ(tab[31].root(), 7);
    EXPECT_EQ(tab[1].position(), 1) << "a position of 0 reads as 1";
    EXPECT_EQ(out.ReadUInt32(), 0xC0FFEEu);

    // Another tag: a cleared tab, and only the tag is read.
    Zorvanta::StreamBuffer other;
    Zorvanta::MemoryStream o(other);
    o.WriteUInt32(0x12345678);
    o.WriteUInt32(0xC0FFEE);
    o.Seek(0, 0);
    // The tab still holds the entries of the first load, so an empty mask 1 shows that Load
    // cleared it. A foreign tag still counts as success.
    ASSERT_TRUE(tab.Load(o));
    EXPECT_FALSE(tab.isValidEx(1));
    EXPECT_EQ(o.ReadUInt32(), 0xC0FFEEu);
}

TEST(ChordMapStream, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsReadForThem)
{
    struct Case {
        const char* what;
        uint32_t tag;
        int32_t count;
    };
    for (const Case& c : {Case {"tab entries", Zuruvove::kChordMapTag, 1 << 30}, Case {"negative entries", Zuruvove::kChordMapTag, -1},
             Case {"library tabs", Zuruvove::kChordLibTag, 1 << 28}, Case {"negative tabs", Zuruvove::kChordLibTag, -3}}) {
        SCOPED_TRACE(c.what);
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        out.WriteUInt32(c.tag);
        // A tab has a name and a version between tag and count; in a library the count follows the
        // tag directly.
        if (c.tag == Zuruvove::kChordMapTag) {
            out.WriteString("x");
            out.WriteInt32(0);
        }
        out.WriteInt32(c.count);
        // Leaves four bytes after the count, far too few for the large counts.
        out.WriteInt32(0);
        out.Seek(0, 0);
        // Starts as true so that a refusal has to show itself, either as a false result or as an
        // exception; both are accepted.
        bool ok = true;
        try {
            if (c.tag == Zuruvove::kChordMapTag) {
                ChordMap tab;
                ok = tab.Load(out);
            } else {
                Zuruvove::ChordMapsLib library;
                library.makeNew("keeps the file away");
                ok = library.Load(out, nullptr);
            }
        } catch (const Zorvanta::Exception&) {
            ok = false;
        }
        EXPECT_FALSE(ok);
    }
}

TEST(ChordMapStream, TheLibraryAndAChosenTabRoundTrip)
{
    Zuruvove::ChordMapsLib library;
    ChordMap a, b;
    a.setDislayName("A");
    a[3] = Chord("C7", -2);
    b.setDislayName("B");
    b[30] = Chord("Dm");
    library.add(a);
    library.add(b);
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    ASSERT_TRUE(library.Save(out));
    // Written right behind the whole library, so the first Load must end exactly where this second
    // record begins.
    ASSERT_TRUE(library.Save(out, &b));
    out.Seek(0, 0);
    struct Got {
        std::vector<ChordMap> tabs;
        void On(const Zuruvove::IChordMap& t)
        {
            // Copies the tab, because the comparisons run after Load has returned.
            ChordMap copy;
            copy = t;
            tabs.push_back(copy);
        }
    } got;
    auto listener = Zorvanta::MemberDelegate(&got, &Got::On);
    Zuruvove::ChordMapsLib reader;
    reader.makeNew("present");
    ASSERT_TRUE(reader.Load(out, listener.get())) << "the whole library: the first tab is handed over";
    // The second record was saved with b as the chosen tab, so b is handed over this time instead
    // of the first tab.
    ASSERT_TRUE(reader.Load(out, listener.get()));
    ASSERT_EQ(got.tabs.size(), 2u);
    EXPECT_TRUE(got.tabs[0] == a);
    EXPECT_TRUE(got.tabs[1] == b);
    EXPECT_STREQ(got.tabs[1].displayName(), "B");
}

TEST(ChordMapsLibraryFile, IsSeededOnFirstUseAndKeepsWhatWasSavedWhileExportsTravelAsText)
{
    JoyFolders folders;
    folders.Write(folders.resources(), "DefaultTabs.txt", "[Default]\nx----\tG\n\n[Blues]\nx----\tE7\n");
    Zuruvove::ChordMapsLib library;
    // A null path stands for the library's own file, ColorTabs.txt in the application data folder.
    // The cast picks the overload that takes a path.
    ASSERT_TRUE(library.Load(static_cast<const char*>(nullptr)));
    EXPECT_EQ(library.size(), 2);
    EXPECT_FALSE(kvtest::ReadFileBytes(folders.appData() + "ColorTabs.txt").empty());

    ChordMap mine;
    mine.setDislayName("Mine");
    mine[7] = Chord("Bb", 3);
    library.add(mine);
    // The tab added above keeps the name Mine. Once Default is removed, Blues and Mine remain,
    // both with the same chord on mask 7.
    mine.setDislayName("Blues");
    library.replace(library.findByName("Blues"), mine);
    library.remove(library.findByName("Default"));
    ASSERT_TRUE(library.Save(static_cast<const char*>(nullptr)));
    Zuruvove::ChordMapsLib again;
    ASSERT_TRUE(again.Load(static_cast<const char*>(nullptr)));
    ASSERT_EQ(again.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Tab(again, i) == Tab(library, i)) << i;

    // A tab alone and the whole library, exported and imported.
    const std::string single = folders.dir.file("one.tabbank");
    const std::string all = folders.dir.file("all.tablib");
    // Index 1 is Mine, as Blues sorts before it.
    ASSERT_TRUE(Tab(again, 1).Save(single.c_str()));
    ASSERT_TRUE(again.Save(all.c_str()));
    Zuruvove::ChordMapsLib imported;
    EXPECT_TRUE(imported.Import(single.c_str()));
    // The full export holds Blues and Mine. Mine is already there from the first import, so just
    // Blues is added and Mine ends up at index 1 again.
    EXPECT_TRUE(imported.Import(all.c_str()));
    EXPECT_EQ(imported.size(), 2) << "the tab of the same name and chords is not added twice";
    EXPECT_TRUE(Tab(imported, 1) == Tab(again, 1));
    EXPECT_FALSE(imported.Import(folders.dir.file("missing").c_str()));
}

TEST(ChordMapsLibraryFile, AFailedWriteLeavesTheOldFileWholeAndAFailedSeedLeavesNone)
{
    JoyFolders folders;
    folders.Write(folders.appData(), "ColorTabs.txt", "[Kept]\nx----\tG\n");
    Zuruvove::ChordMapsLib library;
    ASSERT_TRUE(library.Load(static_cast<const char*>(nullptr)));
    library.makeNew("Lost");
    // The new content goes to "~ColorTabs.txt" first; a disk that is full fails it.
    ASSERT_EQ(symlink("/dev/full", (folders.appData() + "~ColorTabs.txt").c_str()), 0);
    EXPECT_FALSE(library.Save(static_cast<const char*>(nullptr)));
    // Compares bytes, so a rewrite with the same tabs would show too: the library writes carriage
    // returns, and this file has line feeds.
    EXPECT_EQ(kvtest::ReadFileBytes(folders.appData() + "ColorTabs.txt"), "[Kept]\nx----\tG\n");

    JoyFolders fresh;
    fresh.Write(fresh.module(), "DefaultTabs.txt", "[Seed]\nx----\tC\n");
    // Nothing has been written to this application data folder yet, and the link below needs it to
    // exist.
    Zorvanta::platform::MakeFolders(fresh.appData().c_str(), 0700);
    ASSERT_EQ(symlink("/dev/full", (fresh.appData() + "~ColorTabs.txt").c_str()), 0);
    Zuruvove::ChordMapsLib seeded;
    EXPECT_FALSE(seeded.Load(static_cast<const char*>(nullptr)));
    struct stat st;
    EXPECT_NE(stat((fresh.appData() + "ColorTabs.txt").c_str(), &st), 0) << "no half-copied library";
    // The seed text does hold a tab, but a failed copy must leave the library in memory empty as
    // well.
    EXPECT_EQ(seeded.size(), 0);
}
