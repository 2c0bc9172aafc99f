#pragma once
// Zorvanta::Pattern: the reference to one pattern of the library, a leaf of its tree (a
// file on disk or a pattern stored in a volume). It holds a reference on the leaf and,
// for a file on disk, the file's path as it was when the pattern was taken, so it may be
// kept and loaded after the tree has been rescanned (even when the leaf's folder is gone
// from the tree).
//
// Thread roles: [control]. Construct it while the tree cannot change (under its Reader);
// loading reads the file and needs no lock.

#include "base/DirectoryTrees.h"
#include "base/MidiTrack.h"

namespace Zorvanta {

class Pattern {
public:
    Pattern() = default;
    explicit Pattern(DirectoryTrees::Leaf* leaf);
    Pattern(const Pattern& other);
    Pattern& operator=(const Pattern& other);
    ~Pattern();

    DirectoryTrees::Leaf* leaf() const { return mLeaf; }
    bool IsValid() const { return mLeaf != nullptr; }

    // Reads the pattern's Standard MIDI File into track: false for a null track, no leaf,
    // a stream that cannot be had, or data that is no Standard MIDI File.
    bool LoadTo(CMidiTrack* track) const;

private:
    DirectoryTrees::Leaf* mLeaf = nullptr;
    String mPath; // empty for a stored pattern, or a leaf outside its root
};

} // namespace Zorvanta
