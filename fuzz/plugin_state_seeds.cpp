// What the object writes: its state blob, its setup block and a song-track file, each
// behind the byte that chooses its reader.
#include "PluginStateFuzz.h"

#include "base/FileBytes.h"
#include "base/StreamBuffer.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    Zorvanta::QelSoftSynth& synth = FuzzSynth();
    synth.SetPar(kQelStrumTime, 150);
    synth.EditorKnobs().SetPar(5, 77);
    {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        synth.GetState(&out);
        seeds.Add("state", std::string(1, '\0') + std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize()));
    }
    {
        Zorvanta::StreamBuffer buffer;
        Zorvanta::MemoryStream out(buffer);
        synth.SaveSetupTo(&out);
        seeds.Add("setup", std::string(1, '\1') + std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize()));
    }
    const std::string path = Scratch() + "/seed.wvtrack";
    std::string track;
    if (synth.SaveTrack(path.c_str()) && Zorvanta::ReadFileBytes(path.c_str(), track, 1 << 20))
        seeds.Add("track", std::string(1, '\2') + track);
}
