/*
 * Covers where banks are looked for: folders read from ini files, the order in which the folder
 * list is put together, and the filtering of one folder's files. The files are created on disk
 * first, and each resulting PathList is turned into plain strings for comparison.
 */
#include "sampler/BankFolders.h"

#include "DiscoveryKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Zorvanta;

namespace {

std::vector<std::string> Texts(const PathList& list)
{
    std::vector<std::string> out;
    for (auto it = list.First(); it; ++it)
        out.emplace_back(it->text.c_str());
    return out;
}

} // namespace

TEST(BankFolders, IniLinesBecomeTrimmedForwardSlashFoldersListedOnce)
{
    kvtest::TempDir dir;
    const std::string ini = dir.file("zvsmple.ini");
    // Trimmed, with slashes turned and one added at the end, the first path equals /mnt/banks/, so
    // the later line with that path is a duplicate and is dropped. Lines in other sections are
    // ignored.
    kvtest::WriteFileBytes(ini,
        "[Other]\n/not/this\n"
        "[AdditionalBankPaths]\n"
        "   \\mnt\\banks   \n"
        "\n"
        "/mnt/banks/\n"
        "/Mnt/Banks\n"
        "/srv/more\n"
        "[Later]\n/nor/this\n");
    PathList list;
    AddBankPathsFromFile(ini.c_str(), list);
    // Linux names differ by case: "/Mnt/Banks/" is another folder.
    EXPECT_EQ(Texts(list), (std::vector<std::string> {"/mnt/banks/", "/Mnt/Banks/", "/srv/more/"}));

    // A missing file and a null path both leave the list as it was.
    AddBankPathsFromFile(dir.file("missing.ini").c_str(), list);
    AddBankPathsFromFile(nullptr, list);
    EXPECT_EQ(list.Count(), 3u);
}

TEST(BankFolders, TheFoldersAreSearchedInTheirFixedOrder)
{
    kvtest::DiscoveryKit kit;
    const std::string own = kit.Path("sampler");
    kvtest::DiscoveryKit::Write(kit.EngineFolder() + "zvsmple.ini", "[AdditionalBankPaths]\n/from/engine\n");
    kvtest::DiscoveryKit::Write(own + "/zvsmple.ini", "[AdditionalBankPaths]\n/from/sampler\n/from/engine\n");
    kvtest::DiscoveryKit::Write(kit.UserBankFolder() + "zvsmple.ini", "[AdditionalBankPaths]\n/from/user\n");

    // /from/engine stands in two ini files but appears once, at its first place, ahead of
    // /from/sampler.
    std::unique_ptr<PathList> folders = CreateBankPaths(own.c_str());
    EXPECT_EQ(Texts(*folders),
        (std::vector<std::string> {
            own + "/", kit.SystemBankFolder(), "/from/engine/", "/from/sampler/", "/from/user/"}));

    // Without a folder of its own the sampler starts with the folder for all users.
    folders = CreateBankPaths("");
    // The sampler's zvsmple.ini is left out along with its folder; /from/engine/ remains through
    // the engine's own file.
    EXPECT_EQ(
        Texts(*folders), (std::vector<std::string> {kit.SystemBankFolder(), "/from/engine/", "/from/user/"}));
}

TEST(BankFolders, AListingTakesBankFilesOnlyInNameOrder)
{
    kvtest::TempDir dir;
    for (const char* name : {"Kavel4_0AC44.zvr", "Kavel4_0AC44.zvn", "Kavel4_0BB80.ZVN", "Kavel4_0AC4.zvn",
             "notes.txt", "Kavel4_0AC44.zvn.part"})
        kvtest::DiscoveryKit::Touch(dir.file(name));
    std::filesystem::create_directories(dir.file("Kavel4_15888.zvn")); // a folder named as a bank

    PathList candidates;
    SearchForBanksInDirectory(candidates, dir.path().c_str());
    EXPECT_EQ(Texts(candidates),
        (std::vector<std::string> {
            dir.file("Kavel4_0AC44.zvn"), dir.file("Kavel4_0AC44.zvr"), dir.file("Kavel4_0BB80.ZVN")}));

    SearchForBanksInDirectory(candidates, dir.file("absent").c_str());
    SearchForBanksInDirectory(candidates, "");
    // An absent folder adds nothing, and the results of the earlier search stay in the list.
    EXPECT_EQ(candidates.Count(), 3u);
}
