// The update-check worker's command line: arguments (split at NUL bytes) scanned for its
// options. Whatever the words, a period asked for is one of the four.
#include "FuzzKit.h"

#include "updater/Controller.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = kvfuzz::SplitAtNul(data, size);
    if (args.empty())
        args.emplace_back();
    const nortwick::Options o = nortwick::ScanOptions(args);
    if (o.check != 0 && nortwick::NormalisedPeriod(o.check) != o.check)
        std::abort();
    return 0;
}
