/*
 * Drives the code that turns a bank container's entries into BankItem lists, from the sorting step
 * alone up to a whole run over candidate paths. Fakes stand in for the catalog and for the storage
 * beneath it, so the tests can count what is opened, closed and released. Results are compared as
 * one string made by Listing, which checks order and content together.
 */
#include "sampler/BankCatalog.h"

#include "BankFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Zorvanta;
using kvtest::Entry;
using kvtest::FakeBank;

namespace {

// Writes each item as bank:number:name and a trailing space, so an item with an empty name still
// shows, as in "Steel:-1: ".
std::string Listing(const FifoList<BankItem>& list)
{
    std::string out;
    for (auto it = list.First(); it; ++it)
        out += std::string(it->bankName) + ":" + std::to_string(it->number) + ":" + std::string(it->name)
            + " ";
    return out;
}

void Push(FifoList<LinkedString>& list, std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
        list.Push(new LinkedString(path));
}

} // namespace

TEST(BankCatalog, EntriesAreOrderedByUnsignedNumberKeepingTheOrderOfEqualOnes)
{
    const std::vector<CatalogEntry> entries
        = {Entry("two", 2), Entry("zero", 0), Entry("last", -1), Entry("one", 1), Entry("zero again", 0)};
    FifoList<BankItem> out;
    // An item already in the list stays in front: sorting covers the appended entries alone, so 7
    // precedes 0.
    out.Push(new BankItem("/old", "Old", 7, "kept", 0, 0));
    AppendBankItems(entries, out, "B", "/b");
    // Compared as unsigned, -1 is the largest number and comes last, though Listing prints it
    // signed.
    EXPECT_EQ(Listing(out), "Old:7:kept B:0:zero B:0:zero again B:1:one B:2:two B:-1:last ");
    EXPECT_STREQ(out.Tail()->path, "/b");
}

TEST(BankCatalog, EveryCandidateThatOpensFillsBothListsInCandidateOrder)
{
    const std::map<std::string, FakeBank> banks = {
        {"/b/Kavel4_0AC44.zvn", {"Nylon", {Entry("bank", 0, 1)}, {Entry("p2", 2, 12), Entry("p0", 0, 10)}}},
        {"/b/Kavel4_Extra_0AC44.zvn", {"", {Entry("xb", 5, 3)}, {Entry("xp", 1, 20, 1)}}},
    };
    std::vector<std::string> opened;
    kvtest::FakeCatalog catalog(&banks, &opened);
    FifoList<LinkedString> candidates;
    // The middle path has no FakeBank; it is still tried, hence three opens, but adds nothing to
    // either list.
    Push(candidates, {"/b/Kavel4_Extra_0AC44.zvn", "/b/broken_0AC44.zvn", "/b/Kavel4_0AC44.zvn"});
    FifoList<BankItem> bankList;
    FifoList<BankItem> instruments;

    FillBankLists(candidates, &catalog, bankList, instruments);

    EXPECT_TRUE(candidates.IsEmpty());
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(Listing(bankList), "Unnamed:5:xb Nylon:0:bank ");
    EXPECT_EQ(Listing(instruments), "Unnamed:1:xp Nylon:0:p0 Nylon:2:p2 ");
    EXPECT_STREQ(instruments.Head()->path, "/b/Kavel4_Extra_0AC44.zvn");
    EXPECT_EQ(instruments.Head()->id, 20u);
    EXPECT_EQ(instruments.Head()->flag, 1);
}

TEST(BankCatalog, WithoutACatalogTheCandidatesAreOnlyEmptied)
{
    FifoList<LinkedString> candidates;
    Push(candidates, {"/b/Kavel4_0AC44.zvn"});
    FifoList<BankItem> bankList;
    FifoList<BankItem> instruments;
    FillBankLists(candidates, nullptr, bankList, instruments);
    EXPECT_TRUE(candidates.IsEmpty());
    EXPECT_TRUE(bankList.IsEmpty());
    EXPECT_TRUE(instruments.IsEmpty());
}

TEST(BankCatalog, TheStorageCatalogReadsNameBanksAndPresetsAndReleasesEverything)
{
    kvtest::FakeStorage storage({
        {"/b/Kavel4_0AC44.zvn",
            {"Steel", {Entry("bank", 1, 5)}, {Entry("b", 1, 31), Entry("", -1, 32), Entry("a", 0, 30, 1)}}},
        {"/b/Kavel4_Extra_0AC44.zvn", {"", {}, {Entry("solo", 0, 40)}}},
    });
    FifoList<BankItem> bankList;
    FifoList<BankItem> instruments;
    {
        // The catalog lives in its own block because its reference to the storage is given back
        // when it is destroyed, before the counts below are read.
        StorageBankCatalog catalog(&storage);
        FifoList<LinkedString> candidates;
        Push(candidates, {"/b/Kavel4_0AC44.zvn", "/b/missing_0AC44.zvn", "/b/Kavel4_Extra_0AC44.zvn"});
        FillBankLists(candidates, &catalog, bankList, instruments);
    }
    EXPECT_EQ(Listing(bankList), "Steel:1:bank ");
    EXPECT_EQ(Listing(instruments), "Steel:0:a Steel:1:b Steel:-1: Unnamed:0:solo ");
    EXPECT_EQ(instruments.Head()->id, 30u);
    EXPECT_EQ(instruments.Head()->flag, 1);
    for (unsigned tag : storage.tags)
        EXPECT_EQ(tag, ChunkId("WVEU"));
    // The missing path does not count as an open, so two opens need two closes.
    EXPECT_EQ(storage.opens, 2);
    EXPECT_EQ(storage.closes, 2);
    EXPECT_EQ(storage.containers.load(), 0);
    EXPECT_EQ(storage.refs.load(), 0); // the catalog's reference was given back
}

TEST(BankCatalog, CutOrDamagedContainersAreReadWithinTheirBytes)
{
    const std::string whole = kvtest::ItemList({Entry("a", 0), Entry("b", 1)});
    std::vector<CatalogEntry> entries;
    // Every proper prefix is tried, from no bytes to one short of the whole; the two entries
    // written are the upper bound on what may be read.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        entries.clear();
        kvtest::BytesData* data = new kvtest::BytesData(whole.substr(0, cut));
        ReadItemList(data, entries);
        data->Release();
        EXPECT_LE(entries.size(), 2u) << cut;
    }
    String name("kept");
    // The length 10 is passed because the text holds zero bytes; without it the string would end
    // after five.
    kvtest::BytesData* junk = new kvtest::BytesData(std::string("ZVDF\x02\0\0\0LF", 10));
    EXPECT_FALSE(ReadBankName(junk, name));
    junk->Release();
    EXPECT_STREQ(name, "kept");
    ReadItemList(nullptr, entries);
}

TEST(BankCatalog, FillBanksListReleasesTheContainer)
{
    std::atomic<int> alive {0};
    FifoList<BankItem> out;
    FillBanksList(
        new kvtest::BytesData(kvtest::ItemList({Entry("b", 2), Entry("a", 1)}), &alive), out, "Bank", "/p");
    // FillBanksList gives up the container reference passed to it, unlike ReadItemList above,
    // whose caller calls Release itself.
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(Listing(out), "Bank:1:a Bank:2:b ");
    FillBanksList(nullptr, out, "Bank", "/p");
    EXPECT_EQ(out.Count(), 2u);
}
