// States and presets written by a sampler itself over the seed bank: its state after the
// first instrument was selected and a few parameters changed, its preset blob, the same
// preset as a bank's record, and the tree the bank writer makes for a minimal instrument.
// The first byte of each is the way in (see the target); bit 3 waits for the loads.
// Presets keep their first two channels: every channel is read by the same code, and
// libFuzzer takes its longest input from the longest seed, so 64 of them would make
// every input up to 64 channels long.
#include "BankSeeds.h"
#include "SamplerKit.h"

#include "TempDir.h"

#include "base/StreamBuffer.h"

#include <cstdint>
#include <stdexcept>

namespace {

uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

void PutLe32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// The preset tree with only the first `keep` channels of its channel list.
std::string FirstChannels(const std::string& preset, int keep)
{
    // "ZVDF" length "lspt", then lists "LIST" length type.
    for (size_t at = 12; at + 12 <= preset.size();) {
        const uint32_t length = Le32(preset, at + 4);
        const size_t end = at + 8 + length + (length & 1u);
        if (preset.compare(at, 4, "LIST") == 0 && preset.compare(at + 8, 4, "lchn") == 0) {
            size_t cut = at + 12;
            for (int n = 0; n < keep && cut + 8 <= end; ++n) {
                const uint32_t child = Le32(preset, cut + 4);
                cut += 8 + child + (child & 1u);
            }
            std::string out = preset.substr(0, cut) + preset.substr(end);
            const size_t removed = end - cut;
            PutLe32(out, at + 4, length - static_cast<uint32_t>(removed));
            PutLe32(out, 4, Le32(preset, 4) - static_cast<uint32_t>(removed));
            return out;
        }
        at = end;
    }
    throw std::runtime_error("the sampler's preset has no channel list");
}

} // namespace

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
    const std::string preset = FirstChannels(
        std::string(static_cast<const char*>(data), static_cast<size_t>(length > 0 ? length : 0)), 2);

    seeds.Add("state", std::string(1, '\x08') + state);
    seeds.Add("state_quick", std::string(1, '\x00') + state);
    seeds.Add("chunk", std::string(1, '\x09') + preset);
    seeds.Add("bank_preset", std::string(1, '\x0A') + preset);
    seeds.Add("bank_minimal", std::string(1, '\x0A') + kvtest::MinimalSamplerPreset(0, 1, 1, 1));
}
