// An ini file as found on disk: every section and item read, a key set and an item added,
// the file written back and read again.
#include "FuzzKit.h"

#include "base/IniFile.h"

#include <cstdlib>

using Zorvanta::IniFile;
using Zorvanta::String;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = kvfuzz::WriteScratch("zvsmple.ini", data, size);
    {
        IniFile ini;
        if (!ini.Open(path.c_str(), "r+"))
            return 0;
        String section, key, value, found;
        for (auto it = ini.GetLines().First(); IniFile::getSection(it, &section, nullptr); ++it) {
            IniFile::Lines items;
            ini.GetItems(items, section);
            for (auto item = items.First(); item; ++item)
                if (IniFile::getSectionItem(item, key, value))
                    ini.GetKeyValue(section, key, found);
        }
        ini.SetKeyValue("General", "FuzzKey", "on");
        ini.SetItem("AdditionalBankPaths", "/fuzz/banks/");
        ini.Close();
    }
    IniFile again;
    String value;
    // What Close wrote must read back.
    if (!again.Open(path.c_str(), "r") || !again.GetKeyValue("General", "FuzzKey", value) || value != "on")
        std::abort();
    return 0;
}
