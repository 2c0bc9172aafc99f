#include "../StorageKit.h"
#include "../StorageWorld.h"
#include "AllocCounter.h"
#include "TempDir.h"

#include "bankdb/SamplerStg.h"
#include "base/RealTime.h"

#include <gtest/gtest.h>

using namespace Zorvanta;
using namespace kvtest;

namespace {

std::string WriteBankFile(const TempDir& dir, const FixBankFile& f)
{
    std::string path = dir.file("bank.zvn");
    WriteFileBytes(path, WriteBank(f));
    return path;
}

// The channel's and the oscillators' use of a storage, as the audio thread makes it: note
// lookups hit and missed, the holder counted up and down by the voices, the layer's
// sample ordered, acquired and released, and at last the storage's final release, which
// is only handed over.
TEST(StorageAudioPath, NoteLookupsHoldersBlocksAndTheFinalReleaseAllocateNothing)
{
    TempDir dir;
    FixBankFile f = MinimalBank(64);
    f.banks[0].programs[0].regions.clear();
    for (int i = 0; i < 12; ++i)
        f.banks[0].programs[0].regions.push_back(Region("R", i * 10, i * 10 + 9, 1, 63));
    for (int i = 0; i < 12; ++i)
        f.banks[0].programs[0].regions.push_back(Region("R", i * 10, i * 10 + 9, 64, 127));
    std::string path = WriteBankFile(dir, f);
    StorageWorld world;
    ISamplerStorage* storage = world.NewStorage();
    ASSERT_EQ(world.Load(storage, path), 1);

    size_t hits = 0;
    ResetAudioThreadAllocations();
    {
        AudioThreadScope audio;
        for (int round = 0; round < 4; ++round) {
            for (unsigned key = 0; key < 300; ++key) {
                for (unsigned velocity : {0u, 1u, 63u, 64u, 127u, 200u}) {
                    PlayMe* note = storage->QueryNote(key, velocity);
                    if (!note)
                        continue;
                    ++hits;
                    note->holder->AddRef();
                    IDiskService* sample = note->layers[0].sample;
                    void* handle = sample->OrderBuffer(0, nullptr);
                    const std::atomic<uint32_t>* status = nullptr;
                    if (handle && sample->AcquireBuffer(handle, &status))
                        sample->ReleaseBuffer(handle);
                    note->holder->Release();
                    note->holder->Release();
                }
            }
        }
        storage->Release();
    }
    EXPECT_EQ(AudioThreadAllocations(), 0u);
    EXPECT_EQ(AudioThreadFrees(), 0u);
    EXPECT_EQ(hits, 4u * 120u * 4u);
    EXPECT_TRUE(Eventually([&] { return world.factory->GetParameter(kStgOpenedBanks) == 0; }))
        << "the reaper finished the storage";
}

} // namespace
