// The plug-in's state readers: the first byte chooses the state blob (SetState), the
// setup block (LoadSetupFrom) or a song-track file (LoadTrack). A state the reader took
// must be written again and taken back.
#include "PluginStateFuzz.h"

#include "base/StreamBuffer.h"

#include <cstdlib>
#include <string>

namespace {

std::string StateOf(Zorvanta::QelSoftSynth& synth)
{
    Zorvanta::StreamBuffer buffer;
    Zorvanta::MemoryStream out(buffer);
    synth.GetState(&out);
    return std::string(static_cast<const char*>(buffer.GetBuffer()), buffer.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Zorvanta::QelSoftSynth& synth = kvfuzz::FuzzSynth();
    kvfuzz::Reader reader(data, size);
    const uint8_t which = reader.Byte() % 3;
    const std::string body(reader.Rest());
    if (which == 0) {
        const std::string before = StateOf(synth);
        Zorvanta::StreamBuffer in(body.data(), body.size());
        Zorvanta::MemoryStream stream(in);
        synth.SetState(&stream);
        const std::string after = StateOf(synth);
        if (after.empty())
            std::abort();
        if (after != before) {
            // Taken: what it wrote must be taken too.
            Zorvanta::StreamBuffer again(after.data(), after.size());
            Zorvanta::MemoryStream back(again);
            synth.SetState(&back);
            if (StateOf(synth).empty())
                std::abort();
        }
    } else if (which == 1) {
        Zorvanta::StreamBuffer in(body.data(), body.size());
        Zorvanta::MemoryStream stream(in);
        synth.LoadSetupFrom(&stream);
    } else {
        const std::string path = kvfuzz::WriteScratch("input.wvtrack", body.data(), body.size());
        if (synth.LoadTrack(path.c_str())) {
            const std::string again = kvfuzz::Scratch() + "/again.wvtrack";
            if (!synth.SaveTrack(again.c_str()) || !synth.LoadTrack(again.c_str()))
                std::abort();
        }
    }
    return 0;
}
