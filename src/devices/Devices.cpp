/*
 * Chooses the system that supplies the audio output and the MIDI input together, and holds the
 * listing, clock and name helpers that go with it.
 */
#include "devices/Devices.h"

#include <time.h>

#include <cstring>

namespace Zorvanta::platform {

DeviceSet MakeDevices(const DeviceOptions& options, const DeviceContext& context)
{
    // Either file name is enough. With only renderMidi set the file device is still chosen, and
    // its output then refuses to open for want of a WAV path.
    if (!options.renderMidi.empty() || !options.renderWav.empty())
        return MakeFileDevices(options, context);
    if (options.tryJack) {
        // Only the output decides: a set without one falls through to ALSA.
        DeviceSet jack = MakeJackDevices(options, context);
        if (jack.output)
            return jack;
    }
    return MakeAlsaDevices(options, context);
}

std::string DescribeDevices(AudioOutput* output, MidiInput* input)
{
    std::string text;
    const auto section = [&](const char* title, const char* system, const std::vector<std::string>& names,
                             const std::string& error) {
        text += std::string(title) + " (" + system + "):\n";
        for (const std::string& name : names)
            text += "  " + name + "\n";
        if (names.empty())
            text += "  none" + (error.empty() ? std::string() : " (" + error + ")") + "\n";
    };
    if (output) {
        const auto names = output->ListDevices();
        section("Audio outputs for \"AudioOut\"", output->System(), names, output->LastError());
    }
    if (input) {
        const auto names = input->ListSources();
        section("MIDI sources for \"MidiIn\"", input->System(), names, input->LastError());
    }
    return text;
}

uint64_t MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

bool SameDeviceName(const std::string& a, const std::string& b)
{
    // Shorter names compare whole, as strncmp stops at the terminator; names that differ only past
    // the limit count as equal.
    return std::strncmp(a.c_str(), b.c_str(), config::kMaxNameBytes) == 0;
}

} // namespace Zorvanta::platform
