// The settings file as the bank manager and the locate dialog leave it, written by
// IniFile.
#include "FuzzKit.h"
#include "TempDir.h"

#include "base/IniFile.h"
#include "sampler/BankFolders.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvtest::TempDir dir;
    const std::string path = dir.file(Zorvanta::kBankIniName);
    {
        Zorvanta::IniFile ini;
        ini.Open(path.c_str(), "w+");
        ini.SetItem(Zorvanta::kBankPathsSection, "/home/user/Banks");
        ini.SetItem(Zorvanta::kBankPathsSection, "  D:\\Guitar Banks\\ ");
        ini.SetItem(Zorvanta::kBankPathsSection, "/home/user/Banks/");
        ini.SetKeyValue("General", "Reader Priority", "2");
    }
    seeds.Add("paths", kvtest::ReadFileBytes(path));
}
