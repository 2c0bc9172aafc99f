#pragma once
// Where the sampler looks for installed banks, and which files there it takes.
//
// The bank folders, in search order: the sampler's own folder; the product folder in the
// data folder for all users; then the folders listed in section "AdditionalBankPaths" of
// "zvsmple.ini" in the folder holding the engine, in the sampler's folder and in the
// product folder of the user's data folder (the bank manager and the "locate bank" dialog
// add folders there). Every folder is written with "/" only and ends in "/"; one listed
// twice is searched once.
//
// Thread roles: [control]; the listings read the file system on the calling thread.

#include "base/Directory.h"
#include "base/FifoList.h"
#include "base/LinkedString.h"
#include "base/String.h"

#include <memory>

namespace Zorvanta {

using PathList = FifoList<LinkedString>;

constexpr const char* kBankIniName = "zvsmple.ini";
constexpr const char* kBankPathsSection = "AdditionalBankPaths";

// Trims folder, turns every backslash into "/" and ends it in "/". Empty stays empty.
String NormalizeBankFolder(const char* folder);

// Appends the normalised folder unless it is empty or already listed (exact comparison:
// Linux names differ by case). True when appended.
bool AddBankPath(PathList& list, const char* folder);

// Appends the folders of section "AdditionalBankPaths" of the ini file at iniPath;
// nothing when the file does not open.
void AddBankPathsFromFile(const char* iniPath, PathList& list);

// The bank folders in search order (above). samplerFolder may be empty.
std::unique_ptr<PathList> CreateBankPaths(const char* samplerFolder);

// The listing filter: true for a file (not a folder) named as an installed bank.
bool ZvxFilter(tagDirObjInfo* entry);
bool ZvxFilterCb(tagDirObjInfo* entry, void* user);

// Appends the paths of the bank files in one folder to candidates, in name order, so
// that of two files that serve the same bank and rate the same one wins on every run.
void SearchForBanksInDirectory(PathList& candidates, const char* folder);

// The same for every bank folder, in search order.
void SearchForBanksInFolders(PathList& candidates, const PathList& folders);

} // namespace Zorvanta
