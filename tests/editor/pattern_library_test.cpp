/*
 * Exercises the library's changes to disk, adding, renaming and deleting patterns and styles, on a
 * real temporary folder, and then the drag payload format and the suffix helpers. The fixture
 * joins a pattern tree, a loaded player and an owner; an owner call changes the files, updates the
 * tree between beginUpdate and endUpdate, and reveals the result. Tests that make folders behind
 * the tree's back call tree.update before using them. CountingTree and TestOwner record the
 * brackets and the reveals for the checks.
 */
#include "editor/PatternFiles.h"
#include "TempDir.h"
#include "ui/TestRootPane.h"

#include "base/StreamBuffer.h"
#include "editor/PatternLibrary.h"
#include "looper/CLooper.h"
#include "looper/PatternTree.h"
#include "ui/Pane.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

using namespace Zorvanta;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;
namespace fs = std::filesystem;

namespace {


// The pattern tree with its update bracket counted.
class CountingTree : public PatternTree {
public:
    // Counts and then forwards, so the tree still behaves as usual while a test compares begins
    // with ends.
    void beginUpdate() override
    {
        ++begins;
        PatternTree::beginUpdate();
    }
    void endUpdate() override
    {
        ++ends;
        PatternTree::endUpdate();
    }
    int begins = 0;
    int ends = 0;
};

// Stubs the user interface commands and keeps the last style and pattern the owner asked to
// reveal. A later reveal overwrites an earlier one.
class TestOwner : public PatternLibraryOwner {
public:
    void selectStyle(Tree*) override {}
    void selectStyleAndPattern(String, String) override {}
    void AddPattern() override {}
    void DeletePattern() override {}
    void DoPatternDrag() override {}
    void OnHideLibrary(Pane*) override {}
    void onLibraryButton(Pane*) override {}

    std::string revealedStyle;
    std::string revealedPattern;

protected:
    void revealStyle(const String& style, const String& pattern) override
    {
        revealedStyle = style.c_str();
        revealedPattern = pattern.c_str();
    }
};

// Collects bare names in a set, because directory iteration has no fixed order and the tests
// compare whole folders.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

class PatternLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        style = dir.path() + "/Pattern Library/Funk_Style/";
        fs::create_directories(style + "Funk");
        for (const char* name : {"Funk.mid", "Funk 2.mid"})
            kvtest::WriteFileBytes(style + name, kvtest::PatternOfBars(1));
        // The root is set after the files exist, so the tree can find them without a further
        // update.
        tree.SetRoot(dir.path().c_str());
        const std::string smf = kvtest::PatternOfBars(1);
        // The size is passed explicitly because MIDI data contains zero bytes.
        StreamBuffer buffer(smf.data(), smf.size());
        MemoryStream in(buffer);
        ASSERT_TRUE(player.LoadTrack(in, "Funk"));
        owner.SetPlayer(&player);
        owner.SetLibrary(&tree);
    }

    Tree* Style(const char* path) { return tree.Root()->FindTree(path); }

    kvtest::TempDir dir;
    std::string style;
    CountingTree tree;
    CLooper player;
    // Declared last and therefore destroyed first, while the tree and player it points to still
    // exist.
    TestOwner owner;
};

} // namespace

// Funk.mid and Funk 2.mid are taken, so the first free name is Funk 3.mid. It must appear on disk,
// in the tree and in the reveal.
TEST_F(PatternLibrary, AddingFunkBesideFunkAndFunk2CreatesFunk3AndShowsIt)
{
    owner.AddPatternTo("Pattern Library\\Funk_Style");
    ASSERT_TRUE(fs::exists(style + "Funk 3.mid"));
    // A standard MIDI file begins with the chunk tag MThd.
    EXPECT_EQ(kvtest::ReadFileBytes(style + "Funk 3.mid").substr(0, 4), "MThd");
    EXPECT_EQ(owner.revealedStyle, "Pattern Library\\Funk_Style");
    EXPECT_EQ(owner.revealedPattern, "Funk 3.mid");
    EXPECT_NE(Style("Pattern Library\\Funk_Style")->FindLeaf("Funk 3.mid"), nullptr);
    // This fixture sets no event view, so the bracket is closed before the call returns; with a
    // view the end is delayed.
    EXPECT_EQ(tree.begins, 1);
    EXPECT_EQ(tree.ends, 1);
}

TEST_F(PatternLibrary, APatternNamedWithCapitalMidIsTriedUnderItsBareNameFirst)
{
    // The suffix is trimmed without regard to case, leaving Funk, and the lower case one is added.
    // Without the trim the file would be named Funk.MID.mid.
    player.SetPatternName("Funk.MID");
    fs::create_directories(dir.path() + "/Pattern Library/Empty");
    tree.update();
    owner.AddPatternTo("Pattern Library\\Empty");
    EXPECT_EQ(Entries(dir.path() + "/Pattern Library/Empty"), (std::set<std::string> {"Funk.mid"}));
}

// A name counts as taken when any directory entry has it, not just when a readable file is there.
// Both first candidates are occupied in ways a simple open or exists call would miss, so the
// pattern has to land in Funk 3.mid.
TEST_F(PatternLibrary, AnExistingEntryIsNeverOverwrittenEvenWhenItCannotBeRead)
{
    // An unreadable Funk.mid and a dangling link named like the next candidate.
    const std::string locked = dir.path() + "/Pattern Library/Locked/";
    fs::create_directories(locked);
    kvtest::WriteFileBytes(locked + "Funk.mid", "precious");
    chmod((locked + "Funk.mid").c_str(), 0);
    fs::create_symlink(dir.path() + "/nowhere", locked + "Funk 2.mid");
    tree.update();
    owner.AddPatternTo("Pattern Library\\Locked");
    // Restores access so that the content can be read back and compared.
    chmod((locked + "Funk.mid").c_str(), 0644);
    EXPECT_EQ(kvtest::ReadFileBytes(locked + "Funk.mid"), "precious");
    EXPECT_TRUE(fs::is_symlink(locked + "Funk 2.mid"));
    // Writing through the link would have created its target.
    EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));
    EXPECT_TRUE(fs::exists(locked + "Funk 3.mid"));
    // The name comes back without its suffix. Funk 3.mid now exists as well, so the search moves
    // on to 4.
    EXPECT_EQ(find_filename("Funk", locked.c_str(), ".mid", 1000), "Funk 4");
}

TEST_F(PatternLibrary, NothingIsAddedForAnEmptyPlayerOrWhenEveryNameIsTaken)
{
    player.Clear();
    owner.AddPatternTo("Pattern Library\\Funk_Style");
    EXPECT_FALSE(fs::exists(style + "Funk 3.mid"));
    // An empty player is refused before the tree is touched, so no update bracket is opened.
    EXPECT_EQ(tree.begins, 0);
    // The limit is exclusive: with 3 only Funk and Funk 2 are tried, both are taken, and an empty
    // string reports the failure.
    EXPECT_EQ(find_filename("Funk", style.c_str(), ".mid", 3), ""); // only Funk and Funk 2 tried
    EXPECT_EQ(find_filename("", style.c_str(), ".mid", 1000), "");
}

TEST_F(PatternLibrary, AddStyleFindsTheNextFreeNameAndMakesTheFolderWithTheUsualMode)
{
    fs::create_directories(style + "New Style");
    tree.update();
    Tree* added = owner.AddStyleBelow(Style("Pattern Library\\Funk_Style"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), "New Style 2");
    // The mask can only be read by setting a new one, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((style + "New Style 2").c_str(), &st), 0);
    // The mode is 0755 less the process mask, for example 0755 with a mask of 022 and 0700 with
    // 077. The 0777 drops the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
}

TEST_F(PatternLibrary, RenamesKeepOrAppendTheMidSuffix)
{
    Tree* funk = Style("Pattern Library\\Funk_Style");
    owner.RenamePattern(funk->FindLeaf("Funk.mid"), "intro");
    EXPECT_TRUE(fs::exists(style + "intro.mid"));
    // The suffix is recognised in capitals and kept as typed, so nothing is appended.
    owner.RenamePattern(funk->FindLeaf("Funk 2.mid"), "Intro.MID");
    EXPECT_TRUE(fs::exists(style + "Intro.MID"));
    owner.RenameStyle(funk, "My_Style");
    EXPECT_TRUE(fs::exists(dir.path() + "/Pattern Library/My_Style/intro.mid"));
    // Compared with the parent and not with null, so a lookup that stops at Pattern Library fails
    // too.
    EXPECT_NE(Style("Pattern Library\\My_Style"), tree.Root()->FindTree("Pattern Library"));
}

TEST_F(PatternLibrary, HostileNamesAreRefusedAndNothingMoves)
{
    const auto before = Entries(style);
    const auto library = Entries(dir.path() + "/Pattern Library");
    // One character over the longest accepted name; the last check of this test shows that 255
    // still passes.
    const std::string longName(256, 'a');
    // The literal with the control character is split in two, because a hex escape would otherwise
    // take the following b as another digit.
    for (const std::string& name : {std::string(".hidden"), std::string("a\x01" "b"), std::string("tab\tname"), longName,
             std::string("../escape"), std::string("a/b"), std::string(""), std::string("..")}) {
        SCOPED_TRACE(name);
        Tree* funk = Style("Pattern Library\\Funk_Style");
        owner.RenamePattern(funk->FindLeaf("Funk.mid"), name.c_str());
        owner.RenameStyle(funk, name.c_str());
        EXPECT_EQ(Entries(style), before);
        EXPECT_EQ(Entries(dir.path() + "/Pattern Library"), library);
    }
    // Renaming the style to ../escape would place it here, beside Pattern Library, where the two
    // listings above do not look.
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string> {"Pattern Library"}));
    EXPECT_TRUE(IsAcceptableLibraryName(std::string(255, 'a').c_str()));
}

// Deleting a folder with its contents must not follow a link inside it: the link goes, while the
// folder it points to keeps its file.
TEST_F(PatternLibrary, DeletingAStyleRemovesALinkedFolderAsALinkAndLeavesItsTarget)
{
    kvtest::TempDir outside;
    kvtest::WriteFileBytes(outside.file("Keep.mid"), kvtest::PatternOfBars(1));
    fs::create_directory_symlink(outside.path(), style + "Linked");
    tree.update();
    Tree* funk = Style("Pattern Library\\Funk_Style");
    // Makes sure the tree knows the link as a subfolder, otherwise the deletion would not meet it
    // at all.
    ASSERT_NE(funk->FindTree("Linked"), funk);
    String parent;
    EXPECT_TRUE(owner.DeleteStyle(funk, &parent));
    EXPECT_EQ(parent, "Pattern Library");
    EXPECT_FALSE(fs::exists(dir.path() + "/Pattern Library/Funk_Style"));
    EXPECT_TRUE(fs::exists(outside.file("Keep.mid")));
    // The root itself cannot be deleted.
    EXPECT_FALSE(owner.DeleteStyle(tree.Root()));
}

TEST_F(PatternLibrary, DeletingAPatternAppendsMidAndIgnoresMissingOnes)
{
    owner.DeletePatternFrom("Pattern Library\\Funk_Style", "Funk 2");
    EXPECT_FALSE(fs::exists(style + "Funk 2.mid"));
    EXPECT_EQ(owner.revealedStyle, "Pattern Library\\Funk_Style");
    owner.DeletePatternFrom("Pattern Library\\Funk_Style", "Gone");
    // Still the one bracket from the first deletion: a missing pattern is dropped before an update
    // begins.
    EXPECT_EQ(tree.begins, 1);
    EXPECT_TRUE(fs::exists(style + "Funk.mid"));
}

TEST_F(PatternLibrary, QuickEndsLeaveOneDelayedTaskAndOneWatchRestart)
{
    Pane view;
    kvtest::TestRootPane root(Rect(0, 0, 100, 100));
    view.Create(&root, Rect(0, 0, 50, 50));
    // With an event view the end of an update is put off by a timer on the root instead of
    // happening at once.
    owner.SetEventView(&view);
    // Taken as a baseline, so timers the root already has do not disturb the counts.
    const size_t timers = root.Timers().size();
    for (int i = 0; i < 3; ++i) {
        owner.BeginUpdate();
        owner.EndUpdate();
    }
    EXPECT_EQ(root.Timers().size(), timers + 1);
    EXPECT_TRUE(owner.IsUpdating());
    EXPECT_EQ(tree.ends, 0);
    root.Tick(50);
    // Fifty ticks are too few, and the sixty that follow pass the delay.
    EXPECT_EQ(tree.ends, 0); // the folder watch stays off for a second
    root.Tick(60);
    EXPECT_EQ(tree.ends, 1);
    EXPECT_FALSE(owner.IsUpdating());
    EXPECT_EQ(root.Timers().size(), timers);
    root.Tick(200);
    EXPECT_EQ(tree.ends, 1);
    // The second and third BeginUpdate joined the bracket that was still open, so the tree saw a
    // single begin and a single end.
    EXPECT_EQ(tree.begins, 1);
    // The view is a local and goes before the fixture's owner, which must not keep a pointer to
    // it.
    owner.SetEventView(nullptr);
}

TEST(PatternDragPayload, WrittenPayloadsReadBack)
{
    const std::string bytes = WritePatternPayload("Pattern Library\\Rock", "Sub\\B_01.mid", 2);
    // Nine bytes are fixed, two four-byte lengths and one tempo byte; the style adds 20 and the
    // pattern 12, which makes 41.
    EXPECT_EQ(bytes.size(), 9 + 20 + 12u);
    // The length 20 is 0x14 with its lowest byte first. The explicit 4 keeps the zero bytes in the
    // expected string.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x14\0\0\0", 4));
    PatternDragPayload p;
    ASSERT_TRUE(ReadPatternPayload(bytes.data(), bytes.size(), p));
    EXPECT_EQ(p.style, "Pattern Library\\Rock");
    EXPECT_EQ(p.pattern, "Sub\\B_01.mid");
    EXPECT_EQ(p.tempoType, 2);
}

TEST(PatternDragPayload, MalformedPayloadsAreRefusedAndOddTemposRepaired)
{
    // Eleven bytes: a length of 1 and S, a length of 1 and P, then the tempo byte. The cases below
    // cut or extend this, so five bytes end right after S.
    const std::string good = WritePatternPayload("S", "P", 0);
    struct Case {
        std::string bytes;
        bool ok;
        int tempo;
    };
    // Damaged lengths refuse the payload, while the tempo is forgiving: a missing byte reads as 0,
    // 7 becomes 1, and bytes after the tempo are ignored.
    const Case cases[] = {
        {"", false, 0},
        {std::string("\xFF\xFF\xFF\xFF", 4) + good, false, 0}, // negative length
        {std::string("\x00\x00\x00\x7F", 4) + "S", false, 0}, // past the end
        {good.substr(0, 5), false, 0}, // no second length
        {good.substr(0, good.size() - 1), true, 0}, // no tempo byte: 0
        {good.substr(0, good.size() - 1) + "\x07", true, 1}, // out of range: 1
        {good + "trailing", true, 0},
    };
    for (const Case& c : cases) {
        PatternDragPayload p;
        EXPECT_EQ(ReadPatternPayload(c.bytes.data(), c.bytes.size(), p), c.ok) << c.bytes.size();
        if (c.ok) {
            EXPECT_EQ(p.tempoType, c.tempo);
        }
    }
    PatternDragPayload p;
    // Null data is refused even when the size claims four bytes.
    EXPECT_FALSE(ReadPatternPayload(nullptr, 4, p));
}

// Trimming and appending agree on what counts as a suffix: Funk.MID loses it and Intro.MID gains
// no second one.
TEST(LooperControllerTools, SuffixesAreComparedWithoutCase)
{
    EXPECT_EQ(LooperControllerTools::TrimSuffixIfAny("Funk.MID", ".mid"), "Funk");
    EXPECT_EQ(LooperControllerTools::TrimSuffixIfAny("Funk", ".mid"), "Funk");
    EXPECT_EQ(LooperControllerTools::AppendSuffixIfNot("intro", ".mid"), "intro.mid");
    EXPECT_EQ(LooperControllerTools::AppendSuffixIfNot("Intro.MID", ".mid"), "Intro.MID");
}
