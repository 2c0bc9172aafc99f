// Folder trees built from names a volume body may carry: one line per step ("L name" adds
// a leaf, "T name" a branch and enters it, "U" goes up, "F key" looks a key up), then
// every path formed and the body written. Nothing touches the disk but reads of leaves'
// files, which are missing.
#include "FuzzKit.h"

#include "base/DirectoryTrees.h"
#include "base/StreamBuffer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Zorvanta;
using namespace Zorvanta::DirectoryTrees;

namespace {

void Visit(Tree* tree, const Tree* root)
{
    tree->Path(root);
    String full;
    tree->FullPath(full);
    std::vector<char> buffer(tree->FullPathSize() + 1);
    const char* end = tree->AppendFullPath(buffer.data());
    if (static_cast<size_t>(end - buffer.data()) != tree->FullPathSize() || *end != '\0')
        std::abort();
    for (Leaf* leaf = tree->FirstLeaf(); leaf; leaf = Tree::NextLeaf(leaf)) {
        leaf->PathName(root);
        leaf->FullName();
        // A linked name always stays inside its root.
        if (!leaf->IsConfined())
            std::abort();
    }
    for (Tree* branch = tree->FirstTree(); branch; branch = Tree::NextTree(branch))
        Visit(branch, root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tree* root = new Tree(String((kvfuzz::Scratch() + "/library").c_str()), nullptr);
    Tree* current = root;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty())
            continue;
        const String name(line.data() + std::min<size_t>(2, line.size()),
            static_cast<int>(line.size() - std::min<size_t>(2, line.size())));
        switch (line[0]) {
        case 'L': {
            Leaf* leaf = new Leaf(name, current);
            if (!current->AddLeaf(leaf))
                leaf->release();
            break;
        }
        case 'T': {
            Tree* branch = new Tree(name, current);
            if (current->AddTree(branch))
                current = branch;
            else
                branch->release();
            break;
        }
        case 'U':
            if (current->Parent())
                current = current->Parent();
            break;
        case 'F':
            current->FindTree(name);
            current->FindLeaf(name);
            root->FindLeaf(name);
            break;
        }
    }
    Visit(root, root);
    StreamBuffer body;
    MemoryStream out(body);
    root->WriteTo(out);
    root->release();
    return 0;
}
