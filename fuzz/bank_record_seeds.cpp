// Banks of both kinds for the record target, the first byte saying which (0 installed,
// 1 source): the rich installed bank, and a source bank whose samples hold a raw wave, a
// compressed one (compressed here by the bank's own compressor) and an external file name.
#include "BankSeeds.h"
#include "FuzzKit.h"

#include "bankdb/RawCompress.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("installed", std::string(1, '\0') + kvtest::WriteBank(RichBank()));

    kvtest::FixBankFile source = RichBank();
    source.tag = kvtest::FourCC("WVDB");
    source.quickLoadIndex = false;
    source.samples[0].storedWave.clear();
    std::string scratch = source.samples[0].wave;
    Zorvanta::StreamBuffer in(scratch.data(), scratch.size());
    Zorvanta::StreamBuffer out;
    Zorvanta::CRawCompress compress(&in, &out, 16);
    compress.Clear();
    source.samples[1].storedWave.clear();
    if (compress.GetSize() > 0)
        source.samples[0].storedWave = BytesOf(out);
    source.samples[2].wave.clear();
    source.samples[2].externalFile = "take.wav";
    seeds.Add("source", std::string(1, '\1') + kvtest::WriteBank(source));
}
