#include "looper/Pattern.h"

namespace Zorvanta {

Pattern::Pattern(DirectoryTrees::Leaf* leaf) : mLeaf(leaf)
{
    if (!mLeaf)
        return;
    mLeaf->keepRef();
    if (!mLeaf->IsReadOnly() && mLeaf->IsConfined())
        mPath = mLeaf->FullName();
}

Pattern::Pattern(const Pattern& other) : mLeaf(other.mLeaf), mPath(other.mPath)
{
    if (mLeaf)
        mLeaf->keepRef();
}

Pattern& Pattern::operator=(const Pattern& other)
{
    if (other.mLeaf)
        other.mLeaf->keepRef();
    if (mLeaf)
        mLeaf->release();
    mLeaf = other.mLeaf;
    mPath = other.mPath;
    return *this;
}

Pattern::~Pattern()
{
    if (mLeaf)
        mLeaf->release();
}

bool Pattern::LoadTo(CMidiTrack* track) const
{
    if (!track || !mLeaf)
        return false;
    // A stored pattern's bytes live in its leaf; a file is read by the path taken, never
    // through the leaf's parents, which a rescan may have released.
    Ref<DirectoryTrees::InStream> in;
    if (mLeaf->IsReadOnly())
        in = mLeaf->GetInput();
    else if (!mPath.IsEmpty())
        in = new DirectoryTrees::FileInStream(mPath.c_str());
    if (!in)
        return false;
    return track->Load(*in, nullptr, nullptr) == 0;
}

} // namespace Zorvanta
