// States and presets written by a sampler itself over the seed bank: its state after the
// first instrument was selected and a few parameters changed, its preset blob, the same
// preset as a bank's record, and the tree the bank writer makes for a minimal instrument.
// The first byte of each is the way in (see the target); bit 3 waits for the loads.
#include "BankSeeds.h"
#include "SamplerKit.h"

#include "TempDir.h"

#include "base/StreamBuffer.h"

#include <stdexcept>

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const kvtest::FixBankFile bank = RichBank();
    const std::string bytes = kvtest::WriteBank(bank);
    kvtest::WriteFileBytes(BankFolder() + kBankFile, bytes);
    SamplerRun run;
    if (!run.engine || !run.SelectFirst())
        throw std::runtime_error("the seed bank gives no instrument");
    run.sampler->SetPar(0, 90);
    run.sampler->SetPar(3, 5);

    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream stream(buffer);
    run.engine->GetState(&stream);
    const std::string state = BytesOf(buffer);
    void* data = nullptr;
    const int length = run.engine->getChunk(&data, false);
    const std::string preset(static_cast<const char*>(data), static_cast<size_t>(length > 0 ? length : 0));

    seeds.Add("state", std::string(1, '\x08') + state);
    seeds.Add("state_quick", std::string(1, '\x00') + state);
    seeds.Add("chunk", std::string(1, '\x09') + preset);
    seeds.Add("bank_preset", std::string(1, '\x0A') + preset);
    seeds.Add("bank_minimal", std::string(1, '\x0A') + kvtest::MinimalSamplerPreset(0, 1, 1, 1));
}
