/*
 * Checks the lists, the bank description and the raw parameter bytes that are built from an open
 * bank. Each test writes a fixture bank into a temporary folder, opens it in db under the
 * installed tag and has one of the builders fill items, whose data is null when no container was
 * made. Return value and container are checked as a pair, since an empty result and a failure can
 * only be told apart by looking at both.
 */
#include "bankdb/StgItems.h"

#include <gtest/gtest.h>

#include "BankKit.h"
#include "StorageKit.h"
#include "bankdb/SDBRecords.h"

using namespace Zorvanta;
using namespace kvtest;

namespace {

class StgItems : public ::testing::Test {
protected:
    void Open(const FixBankFile& f)
    {
        path = WriteFixture(dir, "items.zvn", f, &records);
        ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its file.
    TempDir dir;
    std::string path;
    std::vector<FixRecord> records;
    CSDB db;
    HeldData items;
};

struct ListCase {
    const char* what;
    int kind;
    uint32_t parent;
    std::vector<ParsedItem> expected;
};

TEST_F(StgItems, ListsParseBackIntoTheirItemsWithNamesNumbersIdsAndFlags)
{
    Open(TwoBankFile());
    // An expected item is name, number, id and flag. The number is the position for banks and
    // programs but the low key for keys, and a key's id is that of its region.
    const ListCase cases[] = {
        {"presets, whatever the parent", 1, 12345, {{"Clean", 5, 19, 0}, {"Warm", 6, 20, 0}}},
        {"banks with their flags", 2, 0, {{"Nylon", 0, 2, 0}, {"Steel", 1, 11, 1}}},
        {"programs of the first bank", 3, 2, {{"Nylon Open", 0, 3, 0}, {"Nylon Mute", 1, 8, 0}}},
        {"programs of the second bank", 3, 11, {{"Steel Open", 0, 12, 0}, {"Steel Mute", 1, 15, 1}}},
        {"keys of a program", 4, 3, {{"A", 40, 4, 1}, {"B", 51, 6, 1}}},
        {"a flagged program has no keys", 4, 15, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        int n = BuildItemList(db, c.kind, c.parent, items.out());
        // A parent with nothing to list still gets a container, with a count of 0; null is kept
        // for failure.
        ASSERT_NE(items.data, nullptr);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
        EXPECT_EQ(ParseItems(items.data), c.expected);
    }
}

TEST_F(StgItems, KeysListEachDistinctLowKeyOnceInRecordOrderAndSkipKeysOutsideTheTable)
{
    // Hi2 repeats low key 60 and Lo2 repeats 40, so the earlier region of each pair wins, while -3
    // and 300 lie outside the table. Two of six regions remain, 60 before 40, because the list is
    // not sorted.
    FixBankFile f = MinimalBank(64);
    f.banks[0].programs[0].regions
        = {Region("Hi", 60, 70, 1, 63), Region("Lo", 40, 50), Region("Hi2", 60, 70, 64, 127),
            Region("Neg", -3, 10), Region("Big", 300, 400), Region("Lo2", 40, 45)};
    Open(f);
    // Ids: bank 2, program 3, regions 4, 6, 8, 10, 12, 14.
    EXPECT_EQ(BuildItemList(db, 4, 3, items.out()), 2);
    EXPECT_EQ(ParseItems(items.data), (std::vector<ParsedItem> {{"Hi", 60, 4, 1}, {"Lo", 40, 6, 1}}));
}

TEST_F(StgItems, AParentOfTheWrongKindOrAnUnknownKindFailsWithoutAContainer)
{
    Open(TwoBankFile());
    // Id 3 is a program where a bank is wanted, id 2 a bank where a program is wanted, and 999
    // names no record. Kinds 5 and 0 lie just outside 1 to 4.
    const struct {
        int kind;
        uint32_t parent;
    } cases[] = {{3, 3}, {3, 999}, {4, 2}, {4, kSDBNone}, {5, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(BuildItemList(db, c.kind, c.parent, items.out()), -1);
        EXPECT_EQ(items.data, nullptr);
    }
}

TEST_F(StgItems, AnUnreadableRecordEndsTheListWithFailure)
{
    std::vector<FixRecord> layout;
    std::string bytes = WriteBank(TwoBankFile(), &layout);
    // The second bank's name claims more bytes than its payload holds.
    for (const FixRecord& r : layout) {
        if (r.id == 11)
            PokeU8(bytes, r.headerOffset + 14, 250);
    }
    path = dir.file("damaged.zvn");
    WriteFileBytes(path, bytes);
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    // The first bank is intact, yet no partial list comes back.
    EXPECT_EQ(BuildItemList(db, 2, 0, items.out()), -1);
    EXPECT_EQ(items.data, nullptr);
}

TEST_F(StgItems, TheBankDescriptionCarriesNameDescriptionValuesAndParameters)
{
    FixBankFile f = TwoBankFile();
    f.v3 = 7;
    f.infoParams = "opaque";
    Open(f);
    ASSERT_TRUE(BuildBankInfo(db, items.out()));
    static const uint32_t zvdf = ChunkId("ZVDF");
    InputChunkData in(items.data->GetBuffer(), items.data->GetSize());
    ASSERT_TRUE(in.SetListIds(1, &zvdf));
    ASSERT_TRUE(in.FindOpenList(ChunkId("LFLD"), true));
    ASSERT_TRUE(in.FindOpenList(ChunkId("FLDT"), true));
    String name, description;
    // v1 and v3 start at 0, unlike the 44100 and 7 expected, so a match shows that the read filled
    // them.
    uint32_t v1 = 0, v2 = 99, v3 = 0;
    EXPECT_TRUE(in.FindGetItem(ChunkId("FSNM"), name));
    EXPECT_STREQ(name.c_str(), "Electric Test");
    EXPECT_TRUE(in.FindGetItem(ChunkId("FSDS"), description));
    EXPECT_STREQ(description.c_str(), "PC Version");
    EXPECT_TRUE(in.FindGetItem(ChunkId("FIR1"), v1));
    EXPECT_EQ(v1, 44100u);
    EXPECT_FALSE(in.FindGetItem(ChunkId("FIR2"), v2)) << "values of 0 are left out";
    EXPECT_TRUE(in.FindGetItem(ChunkId("FIR3"), v3));
    EXPECT_EQ(v3, 7u);
}

TEST_F(StgItems, ItemDataIsACopyOfTheRecordsParameterBytes)
{
    FixBankFile f = TwoBankFile();
    f.banks[0].programs[0].regions[0].params = "region-bytes";
    f.samples[0].params = "sample-bytes";
    Open(f);
    EXPECT_TRUE(CopyItemData(db, 4, items.out()));
    EXPECT_EQ(Bytes(items.data), "region-bytes");
    EXPECT_TRUE(CopyItemData(db, 18, items.out()));
    EXPECT_EQ(Bytes(items.data), "sample-bytes");
    // Success without bytes and failure both leave data null, so a caller has to look at the
    // return value.
    EXPECT_TRUE(CopyItemData(db, 2, items.out())) << "a bank without parameter bytes";
    EXPECT_EQ(items.data, nullptr);
    EXPECT_FALSE(CopyItemData(db, 999, items.out()));
    EXPECT_EQ(items.data, nullptr);
}

} // namespace
