// Bank file names and bank folders as discovery meets them in listings and settings: a
// name read field by field (a name that reads must be made again the same way), the tag
// test, and folder texts normalised and listed.
#include "FuzzKit.h"

#include "sampler/BankFileName.h"
#include "sampler/BankFolders.h"

#include <cstdlib>

using namespace Zorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    BankFileName name;
    if (ParseBankFileName(text.c_str(), &name)) {
        BaseHasBankTag(name.base, "Kavel4");
        const String made = MakeBankFileName(name.base, name.rate, name.reduced);
        BankFileName again;
        if (!ParseBankFileName(made, &again) || again.base != name.base || again.rate != name.rate
            || again.reduced != name.reduced)
            std::abort();
    }
    FindRateChoice(static_cast<int>(name.rate));
    PathList folders;
    AddBankPath(folders, text.c_str());
    AddBankPath(folders, NormalizeBankFolder(text.c_str()));
    return 0;
}
