/*
 * Exercises the tree of folders and .mid files against real directories built in a temporary
 * folder. The tests cover scanning and rescanning, packing a folder into one volume file and
 * reading it back through VolumeNode, and use from several threads. SetRoot fills the tree, and
 * later changes on disk show up after update, updateAndNotify or the folder watcher. Name lists
 * are compared in tree order, so sorting is checked along with content. Where another thread may
 * rescan, nodes are walked under a PatternTree::Reader.
 */
#include "LooperKit.h"
#include "TempDir.h"

#include "base/StreamBuffer.h"
#include "looper/PatternTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace Zorvanta;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;
namespace fs = std::filesystem;

namespace {

// Parent folders are made first, so one call with "Rock/Slow/s.mid" builds the whole chain. The
// one-byte default is enough where a test looks only at names.
void Touch(const std::string& path, const std::string& bytes = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    kvtest::WriteFileBytes(path, bytes);
}

// Lists direct children only; the leaves of a subfolder need a call on that subfolder. Names are
// copied into std::string, so the result does not depend on the nodes staying alive.
std::vector<std::string> LeafNames(const Tree& tree)
{
    std::vector<std::string> names;
    for (Leaf* l = tree.FirstLeaf(); l; l = Tree::NextLeaf(l))
        names.push_back(l->Name().c_str());
    return names;
}

std::vector<std::string> BranchNames(const Tree& tree)
{
    std::vector<std::string> names;
    for (Tree* t = tree.FirstTree(); t; t = Tree::NextTree(t))
        names.push_back(t->Name().c_str());
    return names;
}

// Looks at direct children only and gives null when the name is absent, which the rescan test uses
// to show that a file was not picked up.
Leaf* LeafNamed(const Tree& tree, const char* name)
{
    for (Leaf* l = tree.FirstLeaf(); l; l = Tree::NextLeaf(l))
        if (l->Name() == name)
            return l;
    return nullptr;
}

std::string VolumeBytes(const std::string& path)
{
    return kvtest::ReadFileBytes(path);
}

// Takes the four bytes as they lie in memory, so the expected fields follow the machine's byte
// order: U32(7) is 07 00 00 00 on a little-endian one.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// No terminating null goes into the string, so the first length field follows the 0x1A byte
// directly.
const std::string kSignature = std::string("Zorvanta Tovelbrackin Volume") + '\x1A';

} // namespace

TEST(PatternTreeScan, SkipsDotNamesAndTakesExtensionsInAnyCase)
{
    kvtest::TempDir dir;
    Touch(dir.file("b.mid"));
    Touch(dir.file("A.MID"));
    Touch(dir.file(".hidden.mid"));
    Touch(dir.file("sound.wav"));
    Touch(dir.file("noextension"));
    Touch(dir.file("About.TXT"));
    Touch(dir.file("Rock/strum.Mid"));
    Touch(dir.file(".git/q.mid"));
    // A folder without patterns still becomes a branch, so Empty is expected beside Rock, while
    // .git is left out for its leading dot.
    fs::create_directories(dir.file("Empty"));

    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    PatternTree::Reader reading(tree);
    FolderNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), String(dir.path().c_str()));
    EXPECT_EQ(LeafNames(*root), (std::vector<std::string>{"A.MID", "b.mid"}));
    EXPECT_EQ(BranchNames(*root), (std::vector<std::string>{"Empty", "Rock"}));
    EXPECT_EQ(root->GetDescriptionNoPath(), String("About.TXT"));
    Tree* rock = root->FindTree("Rock");
    EXPECT_EQ(LeafNames(*rock), std::vector<std::string>{"strum.Mid"});
    EXPECT_EQ(rock->GetDescriptionNoPath(), String());
    EXPECT_EQ(tree.GetRoot(), String(dir.path().c_str()));
}

TEST(PatternTreeScan, ARescanKeepsSurvivingNodesAndMergesChangesInNameOrder)
{
    kvtest::TempDir dir;
    for (const char* name : {"a.mid", "c.mid", "e.mid", "Style/x.mid"})
        Touch(dir.file(name));
    Touch(dir.file("notes.txt"));
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    FolderNode* root = tree.Root();
    // Raw addresses are kept on purpose: after the rescan they must match the nodes found by name,
    // which a tree rebuilt from scratch would not guarantee.
    Leaf* a = LeafNamed(*root, "a.mid");
    Leaf* e = LeafNamed(*root, "e.mid");
    Tree* style = root->FirstTree();
    Zorvanta::Pattern kept(LeafNamed(*root, "c.mid")); // the editor holds this one

    // c.mid drops out of the middle, 0.mid must go in ahead of a.mid, and d.mid must land between
    // a.mid and e.mid. Appending new files at the end would therefore fail the order check.
    fs::remove(dir.file("c.mid"));
    fs::remove(dir.file("notes.txt"));
    Touch(dir.file("d.mid"));
    Touch(dir.file("0.mid"));
    Touch(dir.file("Style/y.mid"));
    tree.update();

    EXPECT_EQ(LeafNames(*root), (std::vector<std::string>{"0.mid", "a.mid", "d.mid", "e.mid"}));
    EXPECT_EQ(LeafNamed(*root, "a.mid"), a);
    EXPECT_EQ(LeafNamed(*root, "e.mid"), e);
    EXPECT_EQ(root->FirstTree(), style);
    EXPECT_EQ(LeafNames(*style), (std::vector<std::string>{"x.mid", "y.mid"}));
    EXPECT_EQ(root->GetDescriptionNoPath(), String()) << "no .txt left";
    EXPECT_EQ(kept.leaf()->Name(), String("c.mid")) << "a held leaf outlives its removal";
    CMidiTrack t;
    EXPECT_FALSE(kept.LoadTo(&t));

    Touch(dir.file("late.mid"));
    tree.SetRoot(dir.path().c_str());
    EXPECT_EQ(LeafNamed(*root, "late.mid"), nullptr) << "the same root does not rescan";
}

TEST(PatternTreeScan, FindsPatternsByStyleAndWalksThemDepthFirst)
{
    kvtest::TempDir dir;
    Touch(dir.file("top.mid"));
    Touch(dir.file("Rock/Slow/s.mid"));
    Touch(dir.file("Rock/r.mid"));
    Touch(dir.file("Jazz/j.mid"));
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    PatternTree::Reader reading(tree);

    // The search path is relative to the node found, so j.mid, which lives under Jazz, is not
    // found from Rock, while a backslash path reaches down into Slow.
    auto it = tree.FindNode("Rock");
    ASSERT_TRUE(it.find("r.mid"));
    EXPECT_EQ(it.Current()->Name(), String("r.mid"));
    EXPECT_FALSE(tree.FindNode("Rock").find("j.mid"));
    EXPECT_TRUE(tree.FindNode("Rock").find("Slow\\s.mid"));

    // A folder's own leaves come before those of its subfolders, and sibling folders go by name:
    // top.mid, then Jazz, then Rock's r.mid, and only then s.mid from Rock/Slow.
    std::vector<std::string> walk;
    for (PatternIterator p(tree.Root()); p.IsValid(); ++p)
        walk.push_back((*p).leaf()->Name().c_str());
    EXPECT_EQ(walk, (std::vector<std::string>{"top.mid", "j.mid", "r.mid", "s.mid"}));
    EXPECT_FALSE(tree.IsReadOnlyNode("Rock\\r.mid"));
}

TEST(PatternVolume, HoldsTheSignatureAndTheFolderBodyByteForByte)
{
    kvtest::TempDir dir;
    Touch(dir.file("lib/Pop/one.mid"), "ABC");
    Touch(dir.file("lib/Pop/two.mid"), "");
    fs::create_directories(dir.file("lib/Pop/Empty"));
    PatternTree tree;
    tree.SetRoot(dir.file("lib").c_str());
    ASSERT_TRUE(tree.CompileToVolume("Pop", dir.file("pop.vol").c_str()));

    // Each leaf is name length, name, byte count, bytes, and a zero name length ends the leaf
    // list. Subfolders follow as name length, name and a nested body, again ended by zero. Of the
    // last three zeros, two close Empty's leaf and folder lists and the third closes Pop's folder
    // list. The zero right after "two.mid" is its byte count, not an end mark.
    const std::string expected = kSignature + U32(7) + "one.mid" + U32(3) + "ABC" + U32(7) + "two.mid" + U32(0)
        + U32(0) + U32(5) + "Empty" + U32(0) + U32(0) + U32(0);
    EXPECT_EQ(VolumeBytes(dir.file("pop.vol")), expected);
}

TEST(PatternVolume, ReadsBackAsReadOnlyNodesThatStreamTheirBytes)
{
    kvtest::TempDir dir;
    const std::string smf = lkit::Smf(lkit::Quarters(480, 2));
    Touch(dir.file("lib/Pop/one.mid"), smf);
    Touch(dir.file("lib/Pop/Sub/two.mid"), "xyz");
    PatternTree tree;
    tree.SetRoot(dir.file("lib").c_str());
    ASSERT_TRUE(tree.CompileToVolume("Pop", dir.file("lib/pop.vol").c_str()));

    Tree parent(String(dir.file("lib").c_str()), nullptr);
    // The node is handed to the parent and not deleted by the test. Its children appear only once
    // MakeNode has read the file, so that call has to come before any look at them.
    auto* volume = new VolumeNode("pop.vol", &parent);
    ASSERT_TRUE(parent.AddTree(volume));
    volume->MakeNode();
    ASSERT_EQ(LeafNames(*volume), std::vector<std::string>{"one.mid"});
    EXPECT_TRUE(volume->IsReadOnly());
    Tree* sub = volume->FirstTree();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsReadOnly());
    Leaf* two = sub->FirstLeaf();
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->IsReadOnly());

    Ref<DirectoryTrees::InStream> in = two->GetInput();
    // The buffer is larger than the three stored bytes, so the read must stop at the end of this
    // entry rather than run on into the volume's closing fields.
    char bytes[8] = {};
    EXPECT_FALSE(in->IsEOF());
    EXPECT_EQ(in->Read(bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    EXPECT_TRUE(in->IsEOF());
    EXPECT_EQ(in->Read(bytes, 1), 0u);

    CMidiTrack track;
    EXPECT_TRUE(Zorvanta::Pattern(volume->FirstLeaf()).LoadTo(&track)) << "a stored pattern loads like a file";
    EXPECT_EQ(track.numberOfBars(), 2);

    String full;
    volume->FullPath(full);
    EXPECT_EQ(full, String(dir.file("lib/pop.vol").c_str())) << "a volume is a file: no trailing slash";
}

TEST(PatternVolume, HostileVolumesReadAsEmptyWithoutHugeAllocationsOrDeepRecursion)
{
    kvtest::TempDir dir;
    // Every round adds an empty leaf list and then a subfolder named "d", nine bytes a level, and
    // none of the 5000 levels is ever closed.
    std::string deep = kSignature;
    for (int i = 0; i < 5000; ++i)
        deep += U32(0) + U32(1) + "d";
    // Matches the third case below except for the two closing zeros, so it shows that the missing
    // end marks alone make that one read as empty, even though its leaf is complete.
    std::string good = kSignature + U32(5) + "a.mid" + U32(2) + "hi" + U32(0) + U32(0);
    // The first two claim far more bytes than the file holds, one as a name length and one as a
    // leaf size. The \"..\" entry is complete in every field, so only its name can be the reason
    // to refuse it.
    const std::string cases[] = {
        kSignature + U32(0xFFFFFFF0) + "x",
        kSignature + U32(5) + "a.mid" + U32(0xFFFFFFFF) + "tiny",
        kSignature + U32(5) + "a.mid" + U32(2) + "hi", // ends inside the body
        deep,
        std::string("Not a volume at all, really") + '\x1A' + U32(0) + U32(0),
        kSignature + U32(2) + ".." + U32(0) + U32(0) + U32(0),
        "",
    };
    for (const std::string& bytes : cases) {
        Touch(dir.file("v.vol"), bytes);
        Tree parent(String(dir.path().c_str()), nullptr);
        auto* volume = new VolumeNode("v.vol", &parent);
        parent.AddTree(volume);
        volume->MakeNode();
        EXPECT_EQ(volume->FirstLeaf(), nullptr) << bytes.size();
        EXPECT_EQ(volume->FirstTree(), nullptr) << bytes.size();
    }
    Touch(dir.file("v.vol"), good);
    Tree parent(String(dir.path().c_str()), nullptr);
    auto* volume = new VolumeNode("v.vol", &parent);
    parent.AddTree(volume);
    volume->MakeNode();
    EXPECT_EQ(LeafNames(*volume), std::vector<std::string>{"a.mid"});
}

TEST(PatternTreeWatch, AChangeInTheUserFolderRescansAndNotifies)
{
    kvtest::TempDir dir;
    Touch(dir.file("User/first.mid"));
    // The callback captures nothing, so the counter needs static storage. It is reset below
    // because a static keeps its value when the test is repeated in one process, and it is atomic
    // because the count rises while this thread sleeps.
    static std::atomic<int> notified{0};
    notified = 0;
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    tree.setNotifyProc([](PatternTree*) { ++notified; });
    tree.setWatching(true);
    if (!tree.IsWatching())
        GTEST_SKIP() << "folder watching is not available here";
    Touch(dir.file("User/second.mid"));
    // Waits at most 100 times 50 ms, about five seconds, and leaves as soon as a notification
    // arrives.
    for (int i = 0; i < 100 && notified.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(notified.load(), 0);
    // second.mid is expected right after the count rises, so the rescan has to be finished before
    // the notify callback runs.
    PatternTree::Reader reading(tree);
    EXPECT_EQ(LeafNames(*tree.Root()->FindTree("User")), (std::vector<std::string>{"first.mid", "second.mid"}));
}

TEST(PatternTreeThreads, ReadersUnderTheTreeLockNeverMeetARescanHalfWay)
{
    kvtest::TempDir dir;
    // Spreads the files evenly: Style0 gets p0, p4, p8, p12 and p16, and the other three folders
    // get five each as well.
    for (int i = 0; i < 20; ++i)
        Touch(dir.file("Style" + std::to_string(i % 4) + "/p" + std::to_string(i) + ".mid"));
    PatternTree tree;
    tree.SetRoot(dir.path().c_str());
    std::atomic<bool> stop{false};
    std::atomic<long> walks{0};
    std::thread editor([&] {
        while (!stop.load()) {
            // Declared outside the locked block so the patterns outlive the Reader and can be
            // loaded while the main thread rescans.
            std::vector<Zorvanta::Pattern> held;
            {
                PatternTree::Reader reading(tree);
                for (PatternIterator p(tree.Root()); p.IsValid(); ++p) {
                    (void)p.Current()->FullName();
                    held.push_back(*p);
                }
            }
            CMidiTrack t;
            for (const auto& p : held)
                p.LoadTo(&t); // after the lock: the patterns keep what they need
            ++walks;
        }
    });
    // round % 4 has the same parity as round, so even rounds write into Style0 and Style2 while
    // odd rounds remove Style1 and Style3.
    for (int round = 0; round < 60; ++round) {
        const std::string style = dir.file("Style" + std::to_string(round % 4));
        if (round % 2)
            fs::remove_all(style);
        else
            Touch(style + "/p" + std::to_string(round) + ".mid");
        tree.updateAndNotify();
    }
    // The rescans may finish before the editor thread has got going, so stopping waits for at
    // least five full walks.
    while (walks.load() < 5)
        std::this_thread::yield();
    stop.store(true);
    // The thread uses the tree and both atomics by reference, so it must end before they go out of
    // scope.
    editor.join();
}
