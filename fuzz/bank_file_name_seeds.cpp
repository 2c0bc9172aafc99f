// Names made by the bank-file namer, and folder texts of the forms settings hold.
#include "FuzzKit.h"

#include "sampler/BankFileName.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    seeds.Add("full", Zorvanta::MakeBankFileName("Kavel4", 44100).c_str());
    seeds.Add("reduced", ("/home/user/Banks/" + std::string(Zorvanta::MakeBankFileName("Kavel4_Extra", 96000, true).c_str())));
    seeds.Add("folder", "  C:\\Banks\\Electric\\  ");
}
