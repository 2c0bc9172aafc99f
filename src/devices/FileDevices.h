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

// What a WavWriter has written so far, kept as it writes, so that a summary of a long
// render never reads the file back.
struct WavStats {
    uint64_t frames = 0;
    int rate = 0;
    int channels = 0;
    float peak = 0.0f; // the largest magnitude of any sample
    uint64_t overFullScale = 0; // samples whose magnitude is above 1.0
};

// A WAV file of 32-bit float samples, interleaved channels. It is written to a hidden file
// beside the path and renamed over the path only by Finish, once every sample is written
// and flushed to the disk; Abandon (and the destructor, for a file not finished) removes
// it. A failed or interrupted write so never leaves a partial file under the path, and a
// file that had the name before stays as it was.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False, with why (naming path), when the file beside it cannot be made or path names
    // a folder.
    bool Open(const std::string& path, int sampleRate, int channels, std::string& error);
    // Never allocates.
    bool Write(const float* samples, int frames);
    // The header, a flush to the disk and the rename; on any failure the file beside the
    // path is removed and error says why, naming path.
    bool Finish(std::string& error);
    // Closes and removes the unfinished file; nothing when none is open.
    void Abandon();
    uint64_t Frames() const { return m_stats.frames; }
    const WavStats& Stats() const { return m_stats; }
    // Why the last Write failed (errno), 0 when none did.
    int WriteError() const { return m_writeError; }

private:
    bool WriteHeader();

    int m_fd = -1;
    std::string m_path;
    std::string m_temporary;
    WavStats m_stats;
    int m_writeError = 0;
};

} // namespace Zorvanta::platform
