// A product bundle's manifest "Contents/Info.json" as the worker reads it for the installed
// version, which it then compares with a server's version text taken from the input.
#include "FuzzKit.h"

#include "updater/VersionReport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    const std::string latest(in.Short());
    const std::string_view manifest = in.Rest();
    static const std::string bundle = kvfuzz::Scratch() + "/Product.bundle";
    std::filesystem::create_directories(bundle + "/Contents");
    kvfuzz::WriteScratch("Product.bundle/Contents/Info.json", manifest.data(), manifest.size());

    const std::string installed = nortwick::BundleVersion(bundle);
    // Never newer than itself, and never both ways.
    if (nortwick::isNewer(installed, installed)
        || (nortwick::isNewer(installed, latest) && nortwick::isNewer(latest, installed)))
        std::abort();
    nortwick::BuildReport({{"Kavelin", installed}}, {{"KV", latest}});
    return 0;
}
