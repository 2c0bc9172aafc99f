// The sampler's "zvsmple.ini" in its own folder: its extra bank folders read, and the
// whole search order built from it.
#include "FuzzKit.h"

#include "sampler/BankFolders.h"

#include <filesystem>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        const std::string f = kvfuzz::Scratch() + "/sampler/";
        std::filesystem::create_directories(f);
        return f;
    }();
    const std::string ini = kvfuzz::WriteScratch(std::string("sampler/") + kBankIniName, data, size);
    PathList list;
    AddBankPathsFromFile(ini.c_str(), list);
    std::unique_ptr<PathList> paths = CreateBankPaths(folder.c_str());
    return 0;
}
