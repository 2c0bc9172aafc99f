// Sampler states and presets as hosts and banks hand them over. The first byte chooses the
// way in: the host's state (SetState), the host's preset blob (setChunk), a bank's preset
// record (LoadPreset, with the input as the record's bytes in the bank), or the older flat
// preset (setPresetData). What the sampler then writes of itself must be taken back whole.
// A few blocks are rendered after it; with bit 3 of the first byte set, after the programs
// the input selects have loaded. One sampler serves every input: each ends by going back
// to the snapshot the sampler kept when its first instrument was in, so every input
// starts from there and lets go within itself of what it made.
#include "BankSeeds.h"
#include "SamplerKit.h"

#include "bankdb/SDB.h"
#include "base/StreamBuffer.h"
#include "sampler/Sampler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Zorvanta;

namespace {

// The bank in the folder, with the preset record's bytes given; its preset's record id.
uint32_t WriteBank(const std::string& preset)
{
    static uint32_t written = 0;
    static const kvtest::FixBankFile rich = kvfuzz::RichBank();
    kvtest::FixBankFile bank = rich;
    bank.presets[1].tree = preset;
    // Every file its own identity, so the pool of opened banks never serves an older one.
    bank.identity[3] = ++written;
    std::vector<kvtest::FixRecord> records;
    const std::string bytes = kvtest::WriteBank(bank, &records);
    // A new file in its place: the banks opened from the file before (the snapshot's
    // among them) go on reading their own.
    kvfuzz::ReplaceFile(kvfuzz::BankFolder() + kvfuzz::kBankFile, bytes.data(), bytes.size());
    uint32_t id = kSDBNone;
    for (const kvtest::FixRecord& r : records)
        if (r.type == 16)
            id = r.id; // the last preset: the one holding the input
    return id;
}

std::string StateOf(IZorvantaSamplerEngine& engine)
{
    StreamBuffer buffer;
    MemoryStream stream(buffer);
    engine.GetState(&stream);
    return kvfuzz::BytesOf(buffer);
}

void SetStateFrom(IZorvantaSamplerEngine& engine, const void* data, size_t size)
{
    StreamBuffer buffer(data, size);
    MemoryStream stream(buffer);
    engine.SetState(&stream);
}

} // namespace

// One sampler for the whole run, brought back after each input to the snapshot it kept
// once its first instrument was in.
struct World {
    World()
    {
        if (ISamplerStorageFactory* factory = kvfuzz::Factory())
            factory->Release();
        WriteBank(kvtest::MinimalSamplerPreset());
        run = new kvfuzz::SamplerRun;
        if (run->engine && run->SelectFirst()) {
            start = new Sampler::Snapshot;
            static_cast<Sampler&>(*run->engine).KeepSnapshot(*start);
        }
    }
    kvfuzz::SamplerRun* run; // never destroyed: its storages outlive the last input
    Sampler::Snapshot* start = nullptr; // the same
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader input(data, size);
    const uint8_t choice = input.Byte();
    const std::string_view payload = input.Rest();
    static World world;
    kvfuzz::SamplerRun& run = *world.run;
    if (!run.engine || !world.start)
        return 0;
    const uint32_t presetId = (choice & 3) == 2 ? WriteBank(std::string(payload)) : kSDBNone;
    auto& sampler = static_cast<Sampler&>(*run.engine);
    std::string blob(payload);
    switch (choice & 3) {
    case 0: {
        SetStateFrom(*run.engine, blob.data(), blob.size());
        // The sampler's own state is always taken back.
        const std::string state = StateOf(*run.engine);
        SetStateFrom(*run.engine, state.data(), state.size());
        if (StateOf(*run.engine) != state)
            std::abort();
        break;
    }
    case 1:
        if (run.engine->setChunk(blob.data(), static_cast<int>(blob.size()), false)) {
            void* own = nullptr;
            const int length = run.engine->getChunk(&own, false);
            std::string copy(static_cast<const char*>(own), static_cast<size_t>(length));
            if (length <= 0 || !run.engine->setChunk(copy.data(), length, false))
                std::abort();
        }
        break;
    case 2: {
        const BankItem item(
            (kvfuzz::BankFolder() + kvfuzz::kBankFile).c_str(), "Electric Test", 1, "Second", presetId, 0);
        sampler.LoadPreset(item);
        break;
    }
    case 3: {
        StreamBuffer buffer(blob.data(), blob.size());
        MemoryStream stream(buffer);
        sampler.setPresetData(stream, nullptr);
        break;
    }
    }
    if (choice & 8)
        kvfuzz::WaitForLoadsIdle(std::chrono::milliseconds(100));
    kvfuzz::Reader none(nullptr, 0);
    run.Play(none, 6, 64);
    sampler.RestoreSnapshot(*world.start);
    return 0;
}
