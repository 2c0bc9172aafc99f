/*
 * Builds the ordered list of folders that may hold banks and lists the bank files in them. Every
 * folder goes through AddBankPath, which normalises it before comparing, so one spelled in two
 * ways is entered once. The order of the folder list carries over to the candidates, since each
 * folder's files are appended as one sorted run.
 */
#include "sampler/BankFolders.h"

#include "base/IniFile.h"
#include "base/Module.h"
#include "sampler/BankFileName.h"

#include <algorithm>
#include <vector>

namespace Zorvanta {

String NormalizeBankFolder(const char* folder)
{
    String path(folder ? folder : "");
    path.TrimLeft();
    path.TrimRight();
    if (path.IsEmpty())
        return path;
    // Backslashes go first so that a folder ending in one does not get a second separator:
    // "C\banks\" becomes "C/banks/". The path is not empty here, so the last index is valid.
    path.Replace('\\', '/');
    if (path[path.GetLength() - 1] != '/')
        path += '/';
    return path;
}

bool AddBankPath(PathList& list, const char* folder)
{
    String path = NormalizeBankFolder(folder);
    if (path.IsEmpty())
        return false;
    // The first entry wins: a folder named again later keeps its earlier place in the search
    // order.
    for (PathList::Iterator it = list.First(); it; ++it) {
        if (it->text == path)
            return false;
    }
    list.Push(new LinkedString(path));
    return true;
}

void AddBankPathsFromFile(const char* iniPath, PathList& list)
{
    if (!iniPath || !*iniPath)
        return;
    IniFile ini;
    if (!ini.Open(iniPath, "r"))
        return;
    PathList items;
    ini.GetItems(items, kBankPathsSection);
    for (PathList::Iterator it = items.First(); it; ++it)
        AddBankPath(list, it->text);
    ini.Close();
}

std::unique_ptr<PathList> CreateBankPaths(const char* samplerFolder)
{
    auto list = std::make_unique<PathList>();
    const String own = NormalizeBankFolder(samplerFolder);
    const String product = Module::GetAppSubfolderAnyVersion();

    AddBankPath(*list, own);
    AddBankPath(*list, Module::GetPathSubfolder(Module::kAllUsersData, product));

    const String engineFolder = Module::GetFolderPath();
    if (!engineFolder.IsEmpty())
        AddBankPathsFromFile(engineFolder + kBankIniName, *list);
    // Without the empty checks the bare ini name would be opened relative to the working
    // directory.
    if (!own.IsEmpty())
        AddBankPathsFromFile(own + kBankIniName, *list);
    const String user = Module::GetPathSubfolder(Module::kUserCommonData, product);
    if (!user.IsEmpty())
        AddBankPathsFromFile(user + kBankIniName, *list);
    return list;
}

bool ZvxFilter(tagDirObjInfo* entry)
{
    if (!entry || (entry->attributes & tagDirObjInfo::kFolder))
        return false;
    // Null asks only whether the name parses; the rate is read again when candidates are filtered.
    return ParseBankFileName(entry->path, nullptr);
}

bool ZvxFilterCb(tagDirObjInfo* entry, void* /*user*/)
{
    return ZvxFilter(entry);
}

void SearchForBanksInDirectory(PathList& candidates, const char* folder)
{
    String pattern = NormalizeBankFolder(folder);
    if (pattern.IsEmpty())
        return;
    // The pattern is only a coarse net, as it also lets through other last letters; ZvxFilterCb
    // decides on the whole name.
    pattern += "*.zv?";
    Directory listing;
    if (!listing.Open(pattern, ZvxFilterCb, nullptr))
        return;
    std::vector<String> found;
    tagDirObjInfo entry;
    while (listing.GetObject(&entry))
        found.push_back(entry.path);
    listing.Close();
    // A directory listing has no promised order. Sorting just this folder's files makes the result
    // repeatable without disturbing the files of folders searched before it.
    std::sort(found.begin(), found.end());
    for (const String& path : found)
        candidates.Push(new LinkedString(path));
}

void SearchForBanksInFolders(PathList& candidates, const PathList& folders)
{
    for (PathList::Iterator it = folders.First(); it; ++it)
        SearchForBanksInDirectory(candidates, it->text);
}

} // namespace Zorvanta
