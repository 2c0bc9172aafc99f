// A MIDI file as `kavelin --render` reads it: every track on the tempo map. What it gives
// is channel messages in time order, none later than the longest render.
#include "FuzzKit.h"

#include "devices/DeviceConfig.h"
#include "devices/FileDevices.h"

#include <cstdlib>

using namespace Zorvanta::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kvfuzz::WriteScratch("in.mid", data, size);
    std::vector<TimedMidi> events;
    std::string error;
    if (!ReadMidiFileEvents(path, events, error)) {
        if (error.empty() || !events.empty())
            std::abort();
        return 0;
    }
    uint64_t last = 0;
    for (const TimedMidi& e : events) {
        const bool channel = e.message.status >= 0x80 && e.message.status < 0xF0;
        if (!channel || e.message.data1 > 0x7F || e.message.data2 > 0x7F || e.timeNs < last
            || e.timeNs > static_cast<uint64_t>(config::kMaxMidiFileSeconds * 1e9) + 1)
            std::abort();
        last = e.timeNs;
    }
    return 0;
}
