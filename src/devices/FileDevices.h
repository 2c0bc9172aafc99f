#pragma once
// The file device's two halves, for headless runs and tests: the MIDI of a Standard MIDI
// File (or of events handed in), and a stereo WAV writer. MakeFileDevices (Devices.h) puts them behind the device
// interfaces: the output renders on a thread of its own, on a simulated clock that
// advances only while the engine runs, as fast as the engine renders, until the last
// MIDI message and a tail after it are written; then it posts Finished.
//
// Thread roles: [control], except where the devices say otherwise.
#include "devices/MidiParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvanta::platform {

struct TimedMidi {
    uint64_t timeNs = 0; // from the start of the file
    MidiMessage message;
};

// Every channel message of every track, at its time on the file's tempo map (tempo
// changes of any track count; files timed in SMPTE frames are read too), in time order
// (messages of one time keep their track order). False, with why, for a file that cannot
// be read, is no Standard MIDI File, has a damaged track or plays a message later than
// config::kMaxMidiFileSeconds.
bool ReadMidiFileEvents(const std::string& path, std::vector<TimedMidi>& events, std::string& error);

// A WAV file of 32-bit float samples, interleaved channels. The sizes in its header are
// written by Finish; a file left unfinished says it holds no samples.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
    // Never allocates.
    bool Write(const float* samples, int frames);
    bool Finish(std::string& error);
    uint64_t Frames() const { return m_frames; }

private:
    bool WriteHeader();

    int m_fd = -1;
    int m_rate = 0;
    int m_channels = 0;
    uint64_t m_frames = 0;
};

} // namespace Zorvanta::platform
