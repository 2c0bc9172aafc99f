// Ini files written by IniFile itself: the settings file's usual sections, comments kept
// from a hand-edited file, and a line longer than one read.
#include "FuzzKit.h"
#include "TempDir.h"

#include "base/IniFile.h"

#include <string>

using Zorvanta::IniFile;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    std::string path = dir.file("zvsmple.ini");

    kvtest::WriteFileBytes(path, "; hand-edited\n\n[General]\r\n# note\n");
    {
        IniFile ini;
        ini.Open(path.c_str(), "r+");
        ini.SetKeyValue("General", "Name", "Kavelin");
        ini.SetKeyValue("General", "Reader Priority", "2");
        ini.SetItem("AdditionalBankPaths", "/home/user/Banks/");
        ini.SetItem("AdditionalBankPaths", "/mnt/b/");
        ini.SetKeyValue("Last", "k", "v");
    }
    seeds.Add("settings", kvtest::ReadFileBytes(path));

    {
        IniFile ini;
        ini.Open(path.c_str(), "r+");
        ini.SetKeyValue("Long", "path", std::string(IniFile::kMaxLineLength + 10, 'x').c_str());
    }
    seeds.Add("long_line", kvtest::ReadFileBytes(path));
}
