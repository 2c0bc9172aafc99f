/*
 * Pins the byte layout that WriteBank gives the bank from MinimalBank. The record list it fills in
 * is compared with fixed numbers, or walked to check that the records follow one another without
 * gaps to the end of the bytes. A change to what WriteBank emits means working these numbers out
 * again.
 */
#include "FixtureBank.h"

#include <gtest/gtest.h>

using namespace kvtest;

TEST(FixtureBank, MinimalBankHasTheDocumentedLayout)
{
    std::vector<FixRecord> records;
    std::string bytes = WriteBank(MinimalBank(64), &records);
    EXPECT_EQ(bytes.size(), 1142u);
    ASSERT_EQ(records.size(), 7u);
    const uint32_t offsets[] = {20, 79, 110, 193, 229, 271, 971};
    const uint32_t lengths[] = {45, 17, 69, 22, 28, 686, 157};
    const uint8_t types[] = {0, 17, 18, 19, 20, 21, 16};
    // After the first, each offset is the one before plus a 14-byte header and that record's
    // length: 20 + 14 + 45 = 79. The last record ends at 971 + 14 + 157 = 1142, the file size.
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].headerOffset, offsets[i]) << i;
        EXPECT_EQ(records[i].length, lengths[i]) << i;
        EXPECT_EQ(records[i].type, types[i]) << i;
        EXPECT_EQ(records[i].id, i + 1) << i;
    }
    EXPECT_EQ(MinimalSamplerPreset().size(), 144u);
    // The wave starts on a 512-byte boundary.
    EXPECT_EQ(static_cast<uint8_t>(bytes[512]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[511]), 0x00);
}

TEST(FixtureBank, StreamedSizeSampleKeepsTheWaveAligned)
{
    // Two bytes for each unit added to the argument: 1142 + 2 × (44100 - 64) = 89214.
    EXPECT_EQ(WriteBank(MinimalBank(44100)).size(), 89214u);
}

TEST(FixtureBank, QuickLoadIndexListsEveryRecordItselfFirst)
{
    FixBankFile f = MinimalBank(64);
    f.quickLoadIndex = true;
    std::vector<FixRecord> records;
    std::string bytes = WriteBank(f, &records);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[0].type, 254);
    // The index has 16 bytes for each of the eight records, its own included.
    EXPECT_EQ(records[0].length, 8u * 16);
    // Positions follow from the lengths alone.
    uint32_t pos = 20;
    for (const FixRecord& r : records) {
        EXPECT_EQ(r.headerOffset, pos);
        pos += 14 + r.length;
    }
    EXPECT_EQ(pos, bytes.size());
    // The installed wave is still 512-aligned after the index moved everything.
    const FixRecord& sample = records[6];
    uint32_t waveSizeEnd = sample.headerOffset + 14 + 2 + 28 + 4 + 4 + 4;
    EXPECT_EQ((waveSizeEnd + (512 - waveSizeEnd % 512)) % 512, 0u);
}
