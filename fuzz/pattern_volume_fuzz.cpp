// A pattern volume file as found in the library: read as a volume node, every pattern's
// stream read to its end and loaded as a pattern, the folder compiled again.
#include "FuzzKit.h"

#include "base/MidiTrack.h"
#include "looper/Pattern.h"
#include "looper/PatternTree.h"

#include <cstdlib>

using namespace Zorvanta;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::WriteScratch("input.vol", data, size);
    Tree parent(String(kvfuzz::Scratch().c_str()), nullptr);
    auto* volume = new VolumeNode("input.vol", &parent);
    if (!parent.AddTree(volume)) {
        volume->release();
        return 0;
    }
    volume->MakeNode();
    for (PatternIterator p(volume); p.IsValid(); ++p) {
        if (!p.Current()->IsReadOnly())
            std::abort();
        Ref<DirectoryTrees::InStream> in = p.Current()->GetInput();
        char bytes[512];
        while (in->Read(bytes, sizeof bytes) > 0) {
        }
        CMidiTrack track;
        (*p).LoadTo(&track);
    }
    looper::WriteVolume(*volume, (kvfuzz::Scratch() + "/again.vol").c_str());
    return 0;
}
