#pragma once
// Folder trees: a folder hierarchy mirrored in memory, branches (Tree) for folders and
// leaves (Leaf) for files, each level keeping its leaves and its branches in two separate
// lists sorted by name. The serialised form written by Tree::WriteTo is the body of the
// pattern library's volume files; the pattern library's node classes derive from these.
//
// Two kinds of path: a library key relative to an ancestor, names joined by "\\", and a
// full file-system path, names joined by "/". A root is named by the full path of its
// folder (no trailing "/"); every other node's name is one file or folder name.
//
// Names below the root may come from a volume body, so they are distrusted: a tree never
// links a node whose name is empty, "." or "..", or holds "/", "\\" or a NUL, and the
// operations that touch the disk (GetInput, Leaf::WriteTo, Rename, Remove) refuse a node
// with such a name anywhere between it and its root. Read-only nodes (kReadOnly, set by
// node types that live inside a volume) refuse Rename and Remove.
//
// Thread roles: [control]. A tree is not locked; its owner serialises access. Only the
// reference counts are atomic, so a node may be released on another thread.
//
// The virtual operations are in a fixed slot order: add new ones only at the end.

#include "base/File.h"
#include "base/Object.h"
#include "base/Stream.h"
#include "base/String.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zorvanta::DirectoryTrees {

class Tree;

class Node {
public:
    static constexpr uint32_t kBranch = 1; // the node is a Tree
    static constexpr uint32_t kReadOnly = 2; // Rename and Remove refuse the node

    Node(String name, Tree* parent);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Called only through release().
    virtual ~Node();
    // Writes the node's contents; nothing for a plain node.
    virtual void WriteTo(OutputStream& out);
    // Renames the file or folder on disk to newName (white space at both ends removed);
    // the node takes the name when that succeeds. Failure changes nothing, silently.
    virtual void Rename(String newName);
    // Deletes the node's file (or empty folder) on disk; the node stays in memory.
    virtual void Remove();
    // The parent's full path, the name, "/" and GetDescriptionNoPath() when the node has a
    // parent and that description is not empty; otherwise the description itself.
    virtual String GetDescription();
    // Empty here; derived folder nodes keep a description.
    virtual String GetDescriptionNoPath();
    // Ignored here.
    virtual void SetDescription(String description);

    const String& Name() const { return m_name; }
    // The parent's FullPath followed by the name: the file-system path of a leaf's file or
    // a branch's folder, no trailing "/". A root gives its name.
    String FullName() const;
    // The key relative to ancestor ("\\" between names); empty when this is the ancestor.
    // With a null ancestor the key is relative to the root and leaves the root's name out.
    String PathName(const Tree* ancestor) const;

    // Byte-wise comparison of the names: negative, zero or positive. A null node is an
    // internal error.
    int CompareName(const Node* other) const;
    int CompareName(const Node& other) const { return CompareName(&other); }
    // The same against a text (null counts as empty).
    int CompareNameWith(const char* name) const;

    uint32_t Flags() const { return m_flags; }
    // The branch bit stays as the constructor set it.
    void SetFlags(uint32_t flags) { m_flags = (flags & ~kBranch) | (m_flags & kBranch); }
    bool IsTree() const { return (m_flags & kBranch) != 0; }
    bool IsReadOnly() const { return (m_flags & kReadOnly) != 0; }

    Tree* Parent() const { return m_parent; }
    Node* NextNode() const { return m_next; }
    Node* PrevNode() const { return m_prev; }
    // Links next after this node, clearing stale back links on both sides.
    void SetNext(Node* next);
    // Links this node after prev, clearing stale links on both sides.
    void SetPrev(Node* prev);

    // [any] Adds a reference for a holder that shares the node; returns the new count.
    int32_t keepRef() noexcept;
    // [any] Drops a reference; at zero the node is deleted. Returns the new count.
    int32_t release() noexcept;

    // True when name may stand below a root: not empty, not "." or "..", and free of "/",
    // "\\" and NUL.
    static bool IsValidName(const String& name);
    // True when every name from this node up to (not including) its root is valid, so
    // that the node's file-system path stays inside the root's folder.
    bool IsConfined() const;

protected:
    uint32_t m_flags = 0;
    Tree* m_parent = nullptr;
    String m_name;
    Node* m_next = nullptr;
    Node* m_prev = nullptr;

private:
    friend class Tree;
    std::atomic<int32_t> m_refs {1};
};

// A shared input stream.
class InStream : public InputStream, public RefCounted {
public:
    using InputStream::Read;
};

// A file opened for reading. Readers go by lengths, so IsEOF() is always false; a file
// that could not be opened reads as no data.
class FileInStream : public Object, public InStream {
public:
    using InStream::Read;

    explicit FileInStream(const char* path);

    bool IsOpen() const { return m_file.isOK(); }
    bool IsEOF() override { return false; }
    size_t Read(void* data, size_t count) override;
    size_t Remaining() override;
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

private:
    File m_file;
    uint64_t m_length = 0;
    uint64_t m_read = 0;
};

class Leaf : public Node {
public:
    Leaf(String name, Tree* parent);

    // The length of the file at FullName() as an unsigned 32-bit value, then its bytes.
    // A file that cannot be read (or a leaf that is not confined) is written empty.
    void WriteTo(OutputStream& out) override;
    // A new stream over the file at FullName(); one reference for the caller. A leaf
    // that is not confined gives a stream that reads nothing.
    virtual Ref<InStream> GetInput();
};

class Tree : public Node {
public:
    Tree(String name, Tree* parent);
    // Releases every leaf and every branch once.
    ~Tree() override;

    // The tree's body: leaves (name length, name, contents) and a 0, then branches (name
    // length, name, body) and a 0; lengths unsigned 32-bit. The own name is not written.
    void WriteTo(OutputStream& out) override;
    // Removes every leaf's file, every branch recursively, then the tree's own folder.
    void Remove() override;

    // Empty for a root or for the ancestor itself; otherwise PathName(ancestor) + "\\".
    virtual String Path(const Tree* ancestor) const;
    // Every name from the root down to this tree, each followed by "/".
    virtual void FullPath(String& path) const;
    // The length of FullPath.
    virtual size_t FullPathSize() const;
    // Writes FullPath, NUL-terminated, into a buffer of at least FullPathSize() + 1
    // bytes; returns the position of the terminator.
    virtual char* AppendFullPath(char* buffer) const;
    // Calls MakeNode on every branch in order; derived trees fill themselves there.
    virtual void MakeNode();

    // Insert at the name-sorted place. A node of a name already present, or of a name that
    // may not stand below a root, is not linked: the result is false and the node stays
    // with the caller. On success the tree holds the caller's reference.
    bool AddLeaf(Leaf* leaf);
    bool AddTree(Tree* tree);
    // Link before the node at position (append when it is null) and move position to the
    // new node. Names that may not stand below a root are refused (false).
    bool InsertLeaf(Leaf*& position, Leaf* leaf);
    bool InsertTree(Tree*& position, Tree* tree);
    // Unlink the node at position, move position to the next node and return the unlinked
    // one, its sibling links cleared; its reference goes to the caller.
    Leaf* RemoveLeaf(Leaf*& position);
    Tree* RemoveTree(Tree*& position);

    // Follows the "\\"-separated names of key from start among the branches and gives the
    // deepest tree reached: this tree for an empty key or a first name that is missing.
    // Never null.
    Tree* FindTree(const String& key, int start = 0);
    // Without a "\\" after start: the leaf of exactly that name here, or null. Otherwise
    // the part before the first "\\" is resolved with FindTree and the rest looked up from
    // the tree it gives, in the same way.
    Leaf* FindLeaf(const String& key, int start = 0);

    Leaf* FirstLeaf() const { return m_firstLeaf; }
    Leaf* LastLeaf() const { return m_lastLeaf; }
    Tree* FirstTree() const { return m_firstTree; }
    Tree* LastTree() const { return m_lastTree; }
    static Leaf* NextLeaf(const Leaf* leaf) { return static_cast<Leaf*>(leaf->NextNode()); }
    static Tree* NextTree(const Tree* tree) { return static_cast<Tree*>(tree->NextNode()); }

    // Positions among this tree's own branches and leaves; null or -1 when out of range
    // or absent.
    Tree* TreeAt(int i) const;
    int IndexOfTree(const Tree* tree) const;
    Leaf* LeafAt(int i) const;
    int IndexOfLeaf(const Leaf* leaf) const;
    int NumLeavesAtThisLevel() const;
    // The leaves of the whole subtree.
    int NumLeaves() const;
    // Positions in the subtree's leaf order: own leaves first, then each branch's leaves
    // in branch order, depth first.
    Leaf* RecursiveLeafAt(int i) const;
    int RecursiveIndexOfLeaf(const Leaf* leaf) const;

private:
    template<class T> bool AddSorted(T*& first, T*& last, T* node);
    template<class T> bool InsertAt(T*& first, T*& last, T*& position, T* node);
    template<class T> T* Unlink(T*& first, T*& last, T*& position);
    static void ReleaseAll(Node* first);

    Leaf* m_firstLeaf = nullptr;
    Leaf* m_lastLeaf = nullptr;
    Tree* m_firstTree = nullptr;
    Tree* m_lastTree = nullptr;
};

// Walks the leaves of a tree depth first: a tree's own leaves before its branches, the
// branches in list order.
class LeafIterator {
public:
    // Positioned on the first leaf, or on none when the tree holds no leaf.
    explicit LeafIterator(Tree* root);

    Leaf* Current() const { return m_current; }
    Tree* Root() const { return m_root; }
    // Moves to the next leaf; false (and no current leaf) past the last one.
    bool Next();
    // Moves to the leaf of key (FindLeaf from the root) and is true; false and unchanged
    // when there is none.
    bool find(const char* key);

    // The same tree and the same leaf.
    bool isEqual(const LeafIterator& other) const { return m_root == other.m_root && m_current == other.m_current; }
    // The leaves of the tree walked.
    int size() const { return m_root ? m_root->NumLeaves() : 0; }
    // The next, respectively previous, leaf in walking order, never leaving the tree;
    // false (and unchanged) at the end.
    bool findNext();
    bool findPrev();
    // Moves to the last leaf of the tree; false when it has none.
    bool findLast();

    // The first leaf of a subtree in walking order, or null.
    static Leaf* FirstLeafIn(Tree* tree);
    // The last leaf in the branches of a tree (walking order), or null.
    static Leaf* findLastInBranches(const Tree* tree);

private:
    Tree* m_root;
    Leaf* m_current;
};

// A leaf iterator that also tells where its leaf lies.
class LeafCursor : public LeafIterator {
public:
    using LeafIterator::LeafIterator;
    // The path of the current leaf's folder, each name followed by "/"; empty without a
    // leaf.
    String PathWithoutName() const;
};

} // namespace Zorvanta::DirectoryTrees
