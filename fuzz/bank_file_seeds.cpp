// Bank files for the bank target, each after its steering: a length byte and the bytes
// (none: the storage's voices only; 0x07: the whole sampler too, with its usual chord).
#include "BankSeeds.h"
#include "FuzzKit.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    const std::string voices(1, '\0');
    const std::string sampler("\x01\x07", 2);
    seeds.Add("minimal", voices + kvtest::WriteBank(kvtest::MinimalBank(600)));
    seeds.Add("rich", voices + kvtest::WriteBank(RichBank()));
    seeds.Add("rich_sampler", sampler + kvtest::WriteBank(RichBank()));
}
