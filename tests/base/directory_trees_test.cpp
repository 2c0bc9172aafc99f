/*
 * Checks the in-memory tree of folders and files and its links to the disk: sorted child lists,
 * lookup by key, walking, serialising, renaming and removing. The root's name is the path of a
 * real folder and the other nodes carry a single name, so a node finds its file by following its
 * parents upwards. Adding a node hands the caller's reference to the tree, while a refused node
 * stays with the caller, who must release it. Most tests share a fixture that builds a small
 * folder on disk and the matching nodes. In a serialised body, leaves come before branches and a
 * zero length ends each list.
 */
#include "base/DirectoryTrees.h"

#include "TempDir.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Zorvanta;
using namespace Zorvanta::DirectoryTrees;

namespace {

class StringOut : public OutputStream {
public:
    using OutputStream::Write;
    // The using line above keeps the inherited Write overloads visible, which this override would
    // otherwise hide.
    size_t Write(const void* data, size_t count) override
    {
        bytes.append(static_cast<const char*>(data), count);
        return count;
    }
    std::string bytes;
};

// Four bytes in the machine's own order. On a little-endian machine 2500 gives C4 09 00 00.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The length counts the characters without a terminator, so "a.txt" becomes a 5 followed by five
// letters.
std::string Named(const std::string& name)
{
    return U32(static_cast<uint32_t>(name.size())) + name;
}

// A leaf that lives in memory, as a volume reader builds them.
class DataLeaf : public Leaf {
public:
    DataLeaf(String name, Tree* parent, std::string data)
        : Leaf(std::move(name), parent)
        , data(std::move(data))
    {
        // Nothing on disk belongs to this leaf, and the flag makes Rename and Remove leave it
        // alone.
        SetFlags(kReadOnly);
    }
    // Size first, then the bytes, the same form a leaf backed by a file writes. That is what lets
    // a tree read into memory write an identical body.
    void WriteTo(OutputStream& out) override
    {
        out.WriteUInt32(static_cast<uint32_t>(data.size()));
        out.Write(data.data(), data.size());
    }
    std::string data;
};

// Rebuilds one level of a body the way the pattern library's reader does: AddLeaf and
// AddTree, so a second node of a name is dropped.
bool ReadBody(InputStream& in, Tree* tree)
{
    // Pass 0 reads the leaves and pass 1 the branches. A branch body has the same two lists, so
    // the function calls itself for it.
    for (int list = 0; list < 2; ++list) {
        for (;;) {
            uint32_t n = 0;
            if (!in.Read(n))
                return false;
            // A zero where a name length should be ends the list, which is why a node with an
            // empty name could not be stored.
            if (n == 0)
                break;
            // The length comes from the data, so it is checked before a string of that size is
            // allocated.
            if (!in.CheckLength(n))
                return false;
            std::string name(n, '\0');
            if (in.Read(name.data(), n) != n)
                return false;
            if (list == 0) {
                uint32_t m = 0;
                if (!in.Read(m) || !in.CheckLength(m))
                    return false;
                std::string data(m, '\0');
                if (in.Read(data.data(), m) != m)
                    return false;
                auto* leaf = new DataLeaf(String(name.c_str(), static_cast<int>(n)), tree, data);
                // A refused leaf was not taken over by the tree, so the reference from new must be
                // given back here.
                if (!tree->AddLeaf(leaf))
                    leaf->release();
            } else {
                auto* branch = new Tree(String(name.c_str(), static_cast<int>(n)), tree);
                // The branch is read to its end before it is offered to the tree. A second branch
                // of the same name is dropped, but its bytes have been consumed, so the next name
                // is read from the right place.
                bool ok = ReadBody(in, branch);
                // This comes before the check of ok, so that after a failed read the branch is
                // either owned by the tree or released.
                if (!tree->AddTree(branch))
                    branch->release();
                if (!ok)
                    return false;
            }
        }
    }
    return true;
}

// Covers the tree's own leaves in list order and does not go down into branches.
std::vector<std::string> LeafNames(const Tree& tree)
{
    std::vector<std::string> names;
    for (Leaf* l = tree.FirstLeaf(); l; l = Tree::NextLeaf(l))
        names.emplace_back(l->Name().c_str());
    return names;
}

struct TreeDeleter {
    // Nodes are counted, so the owner gives up its reference instead of deleting the node.
    void operator()(Node* n) const { n->release(); }
};
using RootPtr = std::unique_ptr<Tree, TreeDeleter>;

// On disk: root/{b.mid, a.txt, Rock/{r1.mid, Slow/{s.mid}}, Empty/}, mirrored in memory.
class DirectoryTreesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("lib/Rock/Slow"));
        std::filesystem::create_directories(dir.file("lib/Empty"));
        kvtest::WriteFileBytes(dir.file("lib/b.mid"), "BBBB");
        kvtest::WriteFileBytes(dir.file("lib/a.txt"), std::string(2500, 'a')); // more than two pieces
        kvtest::WriteFileBytes(dir.file("lib/Rock/r1.mid"), "r1");
        kvtest::WriteFileBytes(dir.file("lib/Rock/Slow/s.mid"), "");
        // The root carries the full path of the folder. The nodes below it carry one name each and
        // take the rest from their parents.
        root.reset(new Tree(dir.file("lib").c_str(), nullptr));
        Add(root.get(), new Leaf("b.mid", root.get()));
        Add(root.get(), new Leaf("a.txt", root.get()));
        rock = new Tree("Rock", root.get());
        Add(root.get(), rock);
        Add(root.get(), new Tree("Empty", root.get()));
        Add(rock, new Leaf("r1.mid", rock));
        slow = new Tree("Slow", rock);
        Add(rock, slow);
        Add(slow, new Leaf("s.mid", slow));
    }

    // Leaves and branches live in separate lists, so the node's kind picks the call. A failed
    // ASSERT here ends this helper and not the test that called it, but still marks the test as
    // failed.
    static void Add(Tree* tree, Node* node)
    {
        bool ok = node->IsTree() ? tree->AddTree(static_cast<Tree*>(node))
                                 : tree->AddLeaf(static_cast<Leaf*>(node));
        ASSERT_TRUE(ok);
    }

    // Declared before the root, so the folder outlives the nodes that refer to files in it.
    kvtest::TempDir dir;
    RootPtr root;
    // Borrowed pointers: the root owns both branches, and they are valid as long as it is.
    Tree* rock = nullptr;
    Tree* slow = nullptr;
};

} // namespace

TEST(DirectoryTreesLists, LeavesStaySortedByteWiseAndASecondNodeOfANameIsNotAdded)
{
    RootPtr root(new Tree("/lib", nullptr));
    for (const char* name : {"b", "a", "c", "B"})
        EXPECT_TRUE(root->AddLeaf(new Leaf(name, root.get())));
    auto* again = new Leaf("b", root.get());
    EXPECT_FALSE(root->AddLeaf(again));
    again->release();
    // Order goes by byte value, so capital B (0x42) comes before a (0x61).
    EXPECT_EQ(LeafNames(*root), (std::vector<std::string> {"B", "a", "b", "c"}));
    EXPECT_EQ(root->LastLeaf()->Name(), String("c"));

    // Positional insertion and removal move the position as documented.
    Leaf* pos = root->FindLeaf("b");
    // The new leaf goes in front of the position, and pos, taken by reference, then names the new
    // leaf. Unlike AddLeaf, this does not sort: x stays between a and b.
    EXPECT_TRUE(root->InsertLeaf(pos, new Leaf("x", root.get())));
    EXPECT_EQ(pos->Name(), String("x"));
    EXPECT_EQ(LeafNames(*root), (std::vector<std::string> {"B", "a", "x", "b", "c"}));
    // The removed leaf comes back with its links cleared, and its reference passes to the caller.
    // The position moves on to the leaf that followed, here b.
    Leaf* gone = root->RemoveLeaf(pos);
    EXPECT_EQ(gone->Name(), String("x"));
    EXPECT_EQ(gone->NextNode(), nullptr);
    EXPECT_EQ(gone->PrevNode(), nullptr);
    EXPECT_EQ(pos->Name(), String("b"));
    gone->release();
    // A null position means the end of the list, so z is appended. In the same way, removing the
    // last leaf leaves the position null.
    Leaf* end = nullptr;
    EXPECT_TRUE(root->InsertLeaf(end, new Leaf("z", root.get())));
    EXPECT_EQ(root->LastLeaf()->Name(), String("z"));
    Leaf* last = root->LastLeaf();
    root->RemoveLeaf(last)->release();
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(root->LastLeaf()->Name(), String("c"));
}

TEST(DirectoryTreesLists, ATreeIsNeverAddedBelowItself)
{
    RootPtr root(new Tree("/lib", nullptr));
    auto* a = new Tree("A", root.get());
    ASSERT_TRUE(root->AddTree(a));
    auto* alias = root.get();
    // The root is above a, so linking it below a would close a circle that walks and releases
    // could not get out of. Adding a tree to itself is the shortest such circle.
    EXPECT_FALSE(a->AddTree(alias));
    EXPECT_FALSE(a->AddTree(a));
}

TEST(DirectoryTreesSerialising, AnEmptyTreeIsEightZeroBytes)
{
    RootPtr root(new Tree("/nowhere", nullptr));
    StringOut out;
    root->WriteTo(out);
    // Two empty lists, each ended by a four-byte zero. The tree's own name is not part of its
    // body.
    EXPECT_EQ(out.bytes, std::string(8, '\0'));
}

TEST_F(DirectoryTreesTest, TheBodyHasTheDocumentedLayout)
{
    std::string a(2500, 'a');
    // Nodes come out sorted and not in the order the fixture added them, so a.txt precedes b.mid
    // and Empty precedes Rock. Each body ends its leaves with one zero and its branches with
    // another. After s.mid the first zero is the file's size, the next two close Slow, and the one
    // after them closes the branches of Rock.
    std::string expected = Named("a.txt") + U32(2500) + a + Named("b.mid") + U32(4) + "BBBB" + U32(0) //
        + Named("Empty") + U32(0) + U32(0) //
        + Named("Rock") + Named("r1.mid") + U32(2) + "r1" + U32(0) //
        + Named("Slow") + Named("s.mid") + U32(0) + U32(0) + U32(0) //
        + U32(0) //
        + U32(0);
    StringOut out;
    root->WriteTo(out);
    EXPECT_EQ(out.bytes, expected);
}

TEST_F(DirectoryTreesTest, ABodyReadBackWithAddLeafAndAddTreeWritesTheSameBytes)
{
    StringOut out;
    root->WriteTo(out);
    RootPtr copy(new Tree("volume", nullptr));
    kvtest::ByteInput in(out.bytes);
    ASSERT_TRUE(ReadBody(in, copy.get()));
    // Nothing may be left over: reading must stop exactly at the zero that ends the root's
    // branches.
    EXPECT_EQ(in.Remaining(), 0u);
    StringOut again;
    copy->WriteTo(again);
    EXPECT_EQ(again.bytes, out.bytes);
    ASSERT_NE(copy->FindLeaf("Rock\\Slow\\s.mid"), nullptr);
}

TEST(DirectoryTreesSerialising, DuplicateNamesInABodyKeepTheFirstNode)
{
    // Leaf x occurs twice with the data 1 and 2, and branch S twice, first holding y and then z.
    // The first of each is kept, and the second S is not merged into it, so z cannot be found
    // afterwards.
    std::string body = Named("x") + U32(1) + "1" + Named("x") + U32(1) + "2" + U32(0) //
        + Named("S") + Named("y") + U32(1) + "3" + U32(0) + U32(0) //
        + Named("S") + Named("z") + U32(1) + "4" + U32(0) + U32(0) + U32(0);
    RootPtr tree(new Tree("volume", nullptr));
    kvtest::ByteInput in(body);
    ASSERT_TRUE(ReadBody(in, tree.get()));
    EXPECT_EQ(static_cast<DataLeaf*>(tree->FindLeaf("x"))->data, "1");
    EXPECT_EQ(tree->FirstLeaf(), tree->LastLeaf());
    EXPECT_NE(tree->FindLeaf("S\\y"), nullptr);
    EXPECT_EQ(tree->FindLeaf("S\\z"), nullptr);
}

TEST_F(DirectoryTreesTest, AnUnreadableLeafIsWrittenEmpty)
{
    std::filesystem::remove(dir.file("lib/b.mid"));
    // Opening a folder as a file can succeed on some systems and fail only on reading, so this
    // case is separate from the missing file below. Both must give a size of zero, because a size
    // without its bytes would put a reader out of step.
    std::filesystem::create_directory(dir.file("lib/b.mid")); // a folder where a file was
    StringOut out;
    root->FindLeaf("b.mid")->WriteTo(out);
    EXPECT_EQ(out.bytes, U32(0));
    std::filesystem::remove(dir.file("lib/b.mid"));
    out.bytes.clear();
    root->FindLeaf("b.mid")->WriteTo(out);
    EXPECT_EQ(out.bytes, U32(0));
}

TEST_F(DirectoryTreesTest, FindingGivesTheDeepestMatchOrNull)
{
    struct Case {
        // One table serves both lookups. FindTree falls back to the deepest branch it reached,
        // while FindLeaf needs the last name to exist as a leaf in that branch. For "Rock\r1.mid",
        // FindTree therefore gives Rock, since r1.mid is no branch, and FindLeaf gives the leaf.
        const char* key;
        // Characters to skip at the front of the key: with 2, "XXRock\r1.mid" is read as
        // "Rock\r1.mid".
        int start;
        Tree* tree; // FindTree
        const char* leaf; // FindLeaf: the leaf's full key, or null
    };
    const Case cases[] = {
        {"", 0, root.get(), nullptr}, {"Rock", 0, rock, nullptr}, {"Rock\\Slow", 0, slow, nullptr},
        {"Rock\\", 0, rock, nullptr},
        {"Nope\\Slow", 0, root.get(), nullptr}, // first name missing: the starting tree
        {"Rock\\Nope", 0, rock, nullptr}, // last name missing: its parent branch
        {"Rock\\Slow\\s.mid", 0, slow, "Rock\\Slow\\s.mid"}, {"Rock\\r1.mid", 0, rock, "Rock\\r1.mid"},
        {"a.txt", 0, root.get(), "a.txt"}, {"A.txt", 0, root.get(), nullptr}, // case counts
        {"Nope\\a.txt", 0, root.get(), "a.txt"}, // missing folder: the leaf is looked up here
        {"XXRock\\r1.mid", 2, rock, "Rock\\r1.mid"},
        {"Rock", 10, root.get(), nullptr}, // a start beyond the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(root->FindTree(c.key, c.start), c.tree);
        Leaf* leaf = root->FindLeaf(c.key, c.start);
        if (c.leaf) {
            ASSERT_NE(leaf, nullptr);
            // With no base given, PathName leaves out the root's own name, so it gives back a key
            // that FindLeaf accepts.
            EXPECT_EQ(leaf->PathName(nullptr), String(c.leaf));
        } else {
            EXPECT_EQ(leaf, nullptr);
        }
    }
}

TEST_F(DirectoryTreesTest, KeysUseBackslashesAndFullPathsUseSlashes)
{
    const std::string lib = dir.file("lib");
    Leaf* s = root->FindLeaf("Rock\\Slow\\s.mid");
    Leaf* a = root->FindLeaf("a.txt");
    EXPECT_EQ(s->PathName(nullptr), String("Rock\\Slow\\s.mid"));
    // Relative to a branch, the key begins below that branch. Relative to itself a node has the
    // empty key, and Path differs from PathName by the backslash at the end.
    EXPECT_EQ(s->PathName(rock), String("Slow\\s.mid"));
    EXPECT_EQ(slow->PathName(slow), String(""));
    EXPECT_EQ(slow->Path(rock), String("Slow\\"));
    EXPECT_EQ(root->Path(nullptr), String(""));
    EXPECT_EQ(a->PathName(nullptr), String("a.txt"));
    EXPECT_EQ(a->FullName(), String((lib + "/a.txt").c_str()));
    EXPECT_EQ(s->FullName(), String((lib + "/Rock/Slow/s.mid").c_str()));
    EXPECT_EQ(root->FullName(), String(lib.c_str()));

    String full;
    slow->FullPath(full);
    EXPECT_EQ(full, String((lib + "/Rock/Slow/").c_str()));
    // The size leaves out the terminator, so a buffer needs one more byte.
    ASSERT_EQ(slow->FullPathSize(), static_cast<size_t>(full.GetLength()));
    // Filled with x, so the string comparison shows that AppendFullPath writes the terminator
    // itself. The pointer it returns stands on that terminator, ready for a name to be appended.
    std::vector<char> buffer(slow->FullPathSize() + 1, 'x');
    char* end = slow->AppendFullPath(buffer.data());
    EXPECT_STREQ(buffer.data(), full.c_str());
    EXPECT_EQ(end, buffer.data() + full.GetLength());
}

TEST_F(DirectoryTreesTest, DescriptionsCarryThePathOnlyWhenThereIsOne)
{
    struct Described : Tree {
        using Tree::Tree;
        String GetDescriptionNoPath() override { return text; }
        String text;
    };
    auto* d = new Described("Jazz", root.get());
    ASSERT_TRUE(root->AddTree(d));
    // The default text is empty, and then the path must be left out too, or the result would name
    // the folder as if it were a description file.
    EXPECT_EQ(d->GetDescription(), String(""));
    d->text = "info.txt";
    EXPECT_EQ(d->GetDescription(), String((dir.file("lib") + "/Jazz/info.txt").c_str()));
    EXPECT_EQ(root->GetDescription(), String(""));
}

TEST_F(DirectoryTreesTest, LeavesAreWalkedDepthFirstOwnLeavesBeforeBranches)
{
    LeafIterator it(root.get());
    std::vector<std::string> walked;
    // LeafIterator's Current turns null when the walk is over, which ends this loop. LeafCursor
    // behaves differently and keeps its last leaf.
    for (; it.Current(); it.Next())
        walked.emplace_back(it.Current()->PathName(nullptr).c_str());
    EXPECT_EQ(walked, (std::vector<std::string> {"a.txt", "b.mid", "Rock\\r1.mid", "Rock\\Slow\\s.mid"}));
    EXPECT_FALSE(it.Next());

    // find works from a finished walk as well. A failed find leaves the position alone, so Next
    // goes on from r1.mid.
    EXPECT_TRUE(it.find("Rock\\r1.mid"));
    EXPECT_EQ(it.Current()->Name(), String("r1.mid"));
    EXPECT_FALSE(it.find("Rock\\none.mid"));
    EXPECT_EQ(it.Current()->Name(), String("r1.mid"));
    EXPECT_TRUE(it.Next());
    EXPECT_EQ(it.Current()->Name(), String("s.mid"));

    // A walk over a branch stays inside it.
    LeafIterator inRock(rock);
    ASSERT_TRUE(inRock.Next());
    EXPECT_FALSE(inRock.Next());
}

TEST(DirectoryTreesWalking, AnOnlyLeafTwoLevelsDownIsTheFirstAndAnEmptyTreeHasNone)
{
    RootPtr root(new Tree("/lib", nullptr));
    auto* a = new Tree("A", root.get());
    auto* b = new Tree("B", a);
    // The branch named 0 sorts first and is empty, and A has no leaves of its own. The search has
    // to back out of the one and go down through the other to reach the leaf in B.
    root->AddTree(new Tree("0", root.get()));
    root->AddTree(a);
    a->AddTree(b);
    b->AddLeaf(new Leaf("deep", b));
    EXPECT_EQ(LeafIterator(root.get()).Current(), b->FirstLeaf());
    RootPtr empty(new Tree("/e", nullptr));
    EXPECT_EQ(LeafIterator(empty.get()).Current(), nullptr);
}

TEST_F(DirectoryTreesTest, LeafInputReadsTheFileAndAMissingFileReadsNothing)
{
    Ref<InStream> in = root->FindLeaf("Rock\\r1.mid")->GetInput();
    ASSERT_TRUE(in);
    // Zeroed, so the two bytes read are followed by a terminator for the string comparison.
    char buf[8] = {};
    EXPECT_EQ(in->Read(buf, sizeof buf), 2u);
    EXPECT_STREQ(buf, "r1");
    EXPECT_FALSE(in->IsEOF());

    std::filesystem::remove(dir.file("lib/b.mid"));
    Ref<InStream> missing = root->FindLeaf("b.mid")->GetInput();
    // A missing file still gives a stream, one that delivers no bytes, so the caller has no null
    // case to handle here.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Read(buf, sizeof buf), 0u);
}

TEST_F(DirectoryTreesTest, RenameMovesTheFileTrimsTheNameAndKeepsThePlace)
{
    Leaf* b = root->FindLeaf("b.mid");
    // Blanks and tabs around the name are dropped before the file is moved.
    b->Rename("  0.mid \t");
    EXPECT_EQ(b->Name(), String("0.mid"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("lib/0.mid")), "BBBB");
    EXPECT_FALSE(std::filesystem::exists(dir.file("lib/b.mid")));
    // The leaf keeps its place in the list although 0.mid would sort before a.txt. After a rename
    // the list may therefore be out of order.
    EXPECT_EQ(LeafNames(*root), (std::vector<std::string> {"a.txt", "0.mid"}));

    // The files below move with the folder and their nodes need no change, because their paths are
    // put together from the parents' names.
    rock->Rename("Metal");
    EXPECT_EQ(rock->Name(), String("Metal"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("lib/Metal/Slow/s.mid")), "");

    // Failures change nothing: a missing file, and a name that is taken.
    std::filesystem::remove(dir.file("lib/a.txt"));
    Leaf* a = root->FindLeaf("a.txt");
    a->Rename("c.txt");
    EXPECT_EQ(a->Name(), String("a.txt"));
    kvtest::WriteFileBytes(dir.file("lib/a.txt"), "keep");
    // The new name belongs to another leaf's file. Moving over it would replace that file, so both
    // contents are checked.
    a->Rename("0.mid");
    EXPECT_EQ(a->Name(), String("a.txt"));
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("lib/0.mid")), "BBBB");
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("lib/a.txt")), "keep");
}

TEST_F(DirectoryTreesTest, RemoveDeletesFilesAndFoldersButKeepsTheNodes)
{
    root->FindLeaf("b.mid")->Remove();
    EXPECT_FALSE(std::filesystem::exists(dir.file("lib/b.mid")));
    rock->Remove();
    EXPECT_FALSE(std::filesystem::exists(dir.file("lib/Rock")));
    // Remove acts on the disk alone. The nodes stay linked, and whoever keeps the tree has to take
    // them out.
    EXPECT_NE(root->FindLeaf("Rock\\Slow\\s.mid"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.file("lib/a.txt")));
}

TEST_F(DirectoryTreesTest, RemovingABranchThatLinksToAFolderOutsideRemovesOnlyTheLink)
{
    // The branch was once followed into the linked folder, deleting its files there.
    std::filesystem::create_directory(dir.file("elsewhere"));
    kvtest::WriteFileBytes(dir.file("elsewhere/mine.mid"), "mine");
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("lib/Linked"));
    auto* linked = new Tree("Linked", root.get());
    Add(root.get(), linked);
    // The leaf's path leads through the link to the file outside, so deleting leaf by leaf would
    // reach mine.mid.
    Add(linked, new Leaf("mine.mid", linked));

    root->Remove();
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("elsewhere/mine.mid")), "mine");
    // symlink_status looks at the link itself, where a plain exists would follow it to the target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file("lib/Linked"))));
    EXPECT_FALSE(std::filesystem::exists(dir.file("lib")));
}

TEST_F(DirectoryTreesTest, ReadOnlyNodesRefuseRenameAndRemove)
{
    Leaf* a = root->FindLeaf("a.txt");
    a->SetFlags(Node::kReadOnly);
    a->Rename("z.txt");
    a->Remove();
    EXPECT_EQ(a->Name(), String("a.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("lib/a.txt")));

    slow->SetFlags(Node::kReadOnly);
    // Setting a flag must not disturb what the node knows about its kind.
    EXPECT_TRUE(slow->IsTree());
    rock->Remove(); // the read-only branch and everything in it stay, so its parent stays
    EXPECT_TRUE(std::filesystem::exists(dir.file("lib/Rock/Slow/s.mid")));
    // The other contents of Rock are still deleted: r1.mid goes, while Slow keeps the folder from
    // being empty.
    EXPECT_FALSE(std::filesystem::exists(dir.file("lib/Rock/r1.mid")));
    slow->Rename("Fast");
    EXPECT_EQ(slow->Name(), String("Slow"));
}

// Names taken from a volume body must never lead outside the library folder.
TEST_F(DirectoryTreesTest, NamesThatLeaveTheRootAreNeverLinked)
{
    for (const char* bad : {"", ".", "..", "../outside.txt", "a/b", "a\\b", "..\\x"}) {
        SCOPED_TRACE(bad);
        auto* leaf = new Leaf(bad, root.get());
        EXPECT_FALSE(root->AddLeaf(leaf));
        Leaf* pos = nullptr;
        // Insertion by position applies the same name rule as sorted adding. Neither call took the
        // leaf over, so one release below is enough.
        EXPECT_FALSE(root->InsertLeaf(pos, leaf));
        leaf->release();
        auto* tree = new Tree(bad, root.get());
        EXPECT_FALSE(root->AddTree(tree));
        tree->release();
    }
    // The explicit length keeps the zero byte inside the name. Without it the literal would end
    // after a, which is a valid name.
    auto* nul = new Leaf(String("a\0b", 3), root.get());
    EXPECT_FALSE(root->AddLeaf(nul));
    nul->release();
    // Only the exact names "." and ".." are special, so other names that begin with dots are
    // accepted.
    EXPECT_TRUE(Node::IsValidName("..."));
    EXPECT_TRUE(Node::IsValidName(".hidden"));
}

TEST_F(DirectoryTreesTest, NodesWithEscapingNamesTouchNoFileOutsideTheRoot)
{
    kvtest::WriteFileBytes(dir.file("outside.txt"), "secret");
    std::filesystem::create_directory(dir.file("outdir"));
    // Built with the library as parent but never linked, as a careless reader might.
    RootPtr up(new Tree("..", root.get()));
    auto* escape = new Leaf("outside.txt", up.get());
    Leaf escapeLeaf("../outside.txt", root.get());

    for (Leaf* leaf : {escape, &escapeLeaf}) {
        Ref<InStream> in = leaf->GetInput();
        char buf[8];
        // Refused the same way as a missing file: a stream without bytes, and below it a written
        // size of zero.
        EXPECT_EQ(in->Read(buf, sizeof buf), 0u);
        StringOut out;
        leaf->WriteTo(out);
        EXPECT_EQ(out.bytes, U32(0));
        leaf->Rename("moved.txt");
        leaf->Remove();
    }
    up->Rename("outdir2");
    up->Remove();
    RootPtr outdir(new Tree("../outdir", root.get()));
    outdir->Remove();
    EXPECT_EQ(kvtest::ReadFileBytes(dir.file("outside.txt")), "secret");
    EXPECT_FALSE(std::filesystem::exists(dir.file("moved.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("outdir")));
    // It was never added to up, so no tree gives back its reference.
    escape->release();
}

TEST_F(DirectoryTreesTest, RenameRefusesNamesThatLeaveTheFolder)
{
    Leaf* a = root->FindLeaf("a.txt");
    // The name of two blanks is empty after trimming and is refused for that reason.
    for (const char* bad : {"../a.txt", "..", "x/y", "  ", "x\\y"}) {
        a->Rename(bad);
        EXPECT_EQ(a->Name(), String("a.txt"));
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("lib/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.txt")));
}

TEST_F(DirectoryTreesTest, ChildrenOutlivingTheirTreeNoLongerPointIntoIt)
{
    Leaf* a = root->FindLeaf("a.txt");
    // The extra reference lets the leaf survive its tree. Before the reset its next node was
    // b.mid, so both checks below show links that were really cleared.
    a->keepRef();
    root.reset();
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->NextNode(), nullptr);
    // release returns the count that is left, so 0 says that this was the last reference and the
    // tree had given up its own.
    EXPECT_EQ(a->release(), 0);
}

TEST(DirectoryTreePositions, LeavesCountAndIndexInWalkingOrder)
{
    // root: leaves a, b; branches x (leaf c; branch y with leaf d) and z (leaf e).
    Tree* root = new Tree(String("/lib"), nullptr);
    Tree* x = new Tree(String("x"), root);
    Tree* y = new Tree(String("y"), x);
    Tree* z = new Tree(String("z"), root);
    Leaf* a = new Leaf(String("a"), root);
    Leaf* b = new Leaf(String("b"), root);
    Leaf* c = new Leaf(String("c"), x);
    Leaf* d = new Leaf(String("d"), y);
    Leaf* e = new Leaf(String("e"), z);
    // Added out of order on purpose: the indices below follow the sorted lists, not the order of
    // these calls.
    ASSERT_TRUE(root->AddLeaf(b) && root->AddLeaf(a) && root->AddTree(z) && root->AddTree(x));
    ASSERT_TRUE(x->AddLeaf(c) && x->AddTree(y) && y->AddLeaf(d) && z->AddLeaf(e));

    EXPECT_EQ(root->NumLeavesAtThisLevel(), 2);
    EXPECT_EQ(root->NumLeaves(), 5);
    EXPECT_EQ(root->LeafAt(0), a);
    EXPECT_EQ(root->LeafAt(2), nullptr);
    EXPECT_EQ(root->LeafAt(-1), nullptr);
    EXPECT_EQ(root->TreeAt(1), z);
    EXPECT_EQ(root->IndexOfTree(x), 0);
    // y is a branch of x, and this search covers direct children alone.
    EXPECT_EQ(root->IndexOfTree(y), -1);
    EXPECT_EQ(root->IndexOfLeaf(b), 1);
    const Leaf* order[] = {a, b, c, d, e};
    for (int i = 0; i < 5; ++i) {
        // The index runs through a tree's own leaves and then through its branches. The root's a
        // and b take 0 and 1, x brings c and d as 2 and 3, and e in z follows as 4.
        EXPECT_EQ(root->RecursiveLeafAt(i), order[i]) << i;
        EXPECT_EQ(root->RecursiveIndexOfLeaf(order[i]), i) << i;
    }
    EXPECT_EQ(root->RecursiveLeafAt(5), nullptr);
    // The leaf exists, but outside the tree that is asked.
    EXPECT_EQ(x->RecursiveIndexOfLeaf(a), -1);
    EXPECT_EQ(a->CompareNameWith("a"), 0);
    EXPECT_LT(a->CompareNameWith("b"), 0);

    LeafCursor walk(root);
    EXPECT_EQ(walk.size(), 5);
    // The cursor already stands on the first leaf, so it is recorded before the loop, which moves
    // first and reads afterwards.
    std::vector<const Leaf*> forward {walk.Current()};
    while (walk.findNext())
        forward.push_back(walk.Current());
    EXPECT_EQ(forward, std::vector<const Leaf*>(std::begin(order), std::end(order)));
    EXPECT_EQ(walk.Current(), e) << "the end keeps the last leaf";
    EXPECT_STREQ(walk.PathWithoutName().c_str(), "/lib/z/");
    std::vector<const Leaf*> backward {walk.Current()};
    while (walk.findPrev())
        backward.push_back(walk.Current());
    EXPECT_EQ(backward, std::vector<const Leaf*>(std::rbegin(order), std::rend(order)));
    LeafIterator other(root);
    // The backward walk ended on a, which is where a new iterator over the same root begins.
    EXPECT_TRUE(walk.isEqual(other));
    EXPECT_TRUE(other.findLast());
    EXPECT_EQ(other.Current(), e);
    // Looks only below the given tree's branches. For x that finds d in y. For y the answer is
    // null, although y has a leaf of its own.
    EXPECT_EQ(LeafIterator::findLastInBranches(x), d);
    EXPECT_EQ(LeafIterator::findLastInBranches(y), nullptr);
    root->release();
}

TEST(DirectoryTreePositions, SetPrevLinksANodeAfterAnotherAndClearsStaleLinks)
{
    Node first(String("a"), nullptr), second(String("b"), nullptr), third(String("c"), nullptr);
    // One call sets both directions of the link.
    second.SetPrev(&first);
    EXPECT_EQ(first.NextNode(), &second);
    EXPECT_EQ(second.PrevNode(), &first);
    third.SetPrev(&first);
    EXPECT_EQ(first.NextNode(), &third);
    // third has taken the place after first, so second must drop its link back, or two nodes would
    // claim the same predecessor.
    EXPECT_EQ(second.PrevNode(), nullptr);
}
