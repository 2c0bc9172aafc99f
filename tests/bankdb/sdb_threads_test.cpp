#include "bankdb/SDB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "BankKit.h"
#include "bankdb/SDBRecords.h"

using namespace Zorvanta;
using namespace kvtest;

// Loading threads read records under the bank lock while a disk reader reads waves by
// position through the same file; the first reader to meet the stale index replaces the
// table under the others' feet.
TEST(BankFileThreads, ReadersSharingABankSeeTheRightRecordsWhileAStaleIndexIsReplaced)
{
    TempDir dir;
    FixBankFile f = RichBank();
    f.quickLoadIndex = true;
    std::string bytes = WriteBank(f);
    // The region's entry two bytes short, the layer's two long: only the layer moves.
    size_t region = 20 + 14 + 16 * 4 + 12, layer = 20 + 14 + 16 * 5 + 12;
    PokeU32(bytes, region, PeekU32(bytes, region) - 2);
    PokeU32(bytes, layer, PeekU32(bytes, layer) + 2);
    std::string path = dir.file("shared.zvn");
    WriteFileBytes(path, bytes);

    CSDB db;
    ASSERT_TRUE(db.Open(path.c_str(), kSDBTagInstalled, false));
    ASSERT_TRUE(db.UsesQuickLoad());
    CSDBISampleEU description(6);
    ASSERT_TRUE(db.ReadNote(&description));
    const uint64_t wavePos = description.m_info.wavePos;
    const std::string& wave = f.samples[0].wave;

    std::atomic<int> failures {0};
    std::atomic<bool> loading {true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int pass = 0; pass < 40; ++pass) {
                db.Lock();
                int layers = 0;
                for (const SDBNOTE* n = db.GetNoteByType(nullptr, kSDBLayer); n;
                     n = db.GetNoteByType(n, kSDBLayer)) {
                    CSDBILayer l(n->id);
                    if (!db.ReadNote(&l) || l.m_info.sampleId != 6 || l.m_info.time != 250)
                        ++failures;
                    ++layers;
                }
                CSDBISampleEU s(6, kSDBNone, CSDBISampleEU::kWave);
                if (layers != 1 || !db.ReadNote(&s)
                    || std::memcmp(s.m_info.pWave, wave.data(), wave.size()) != 0)
                    ++failures;
                db.Unlock();
            }
        });
    }
    std::thread reader([&] {
        std::string block(wave.size(), '\0');
        while (loading.load()) {
            if (!db.GetFile()->ReadAtPos(wavePos, block.data(), static_cast<unsigned>(block.size()))
                || block != wave)
                ++failures;
        }
    });
    for (std::thread& t : threads)
        t.join();
    loading = false;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(db.UsesQuickLoad());
}
