#pragma once
// The audio output and MIDI input devices of the standalone program, behind two small
// interfaces, each listing its devices by the names the "AudioOut" and "MidiIn"
// preferences take and opening one by name. Three systems implement them:
//   - JACK, used whenever a server answers (the one JACK_DEFAULT_SERVER names; none is
//     ever started): one client "Kavelin" with the audio outputs "out_1" and "out_2" and
//     the MIDI input "midi_in"; MIDI keeps its frame offsets within the cycle;
//   - ALSA through RtAudio and RtMidi when no JACK server answers: the output device by
//     name with the rate and buffer it grants, and a sequencer input, client "Kavelin",
//     port "Kavelin MIDI-In", its messages stamped with CLOCK_MONOTONIC at receipt;
//   - the file device for headless runs: a Standard MIDI File in, a stereo WAV out, on a
//     simulated clock, as fast as the engine renders.
// AudioIO (AudioIO.h) ties a pair of them to the engine.
//
// Thread roles: [control] is the main thread that owns the devices; [audio] the device's
// callback thread. Device errors never escape as exceptions: every call reports a status
// and LastError says what went wrong.
#include "devices/DeviceConfig.h"
#include "devices/DeviceLayout.h"
#include "devices/FileDevices.h"
#include "devices/MidiParser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zorvanta::platform {

class NoticeQueue;
struct DeviceNotice;

// Results of opening a device.
namespace device_status {
inline constexpr int kOk = 0;
inline constexpr int kDeviceAbsent = 1; // no device of the name asked for, or none at all
inline constexpr int kSystemFailed = 12; // the device system refused (its list, its client)
inline constexpr int kNoMemory = -1; // the render buffers
inline constexpr int kNoSource = -10842; // no MIDI source, or not the one asked for
} // namespace device_status

// What the audio callback drives: the standalone program implements it over the engine.
class AudioEngine {
public:
    // [audio] One channel message (status, two data bytes, 0) at a frame of the coming
    // ProcessReplacing call.
    virtual void ProcessEvent(const char* message, int deltaFrames) = 0;
    // [audio] Renders frames (never more than the block size of the last Resume) into
    // outputs[0] (left) and outputs[1] (right), replacing what they hold.
    virtual void ProcessReplacing(float** outputs, int frames) = 0;
    // [control] Stops the engine; no audio call is under way or follows until Resume.
    virtual void Suspend() = 0;
    // [control] Sets the engine's rate and block size and starts it; realTime is false
    // for the file device, which renders offline.
    virtual void Resume(double sampleRate, int blockFrames, bool realTime) = 0;

protected:
    ~AudioEngine() = default;
};

// One callback of an output device.
struct DeviceCycle {
    int frames = 0;
    double sampleRate = 0.0;
    // When the cycle's first frame is taken to begin, in nanoseconds of the clock the MIDI
    // input stamps with.
    uint64_t startNs = 0;
};

// What an output device calls on its callback thread: AudioIO.
class IOProcedure {
public:
    // [audio] Fills the device's buffers for one cycle.
    virtual void Process(const DeviceCycle& cycle, DeviceBuffer* buffers, int count) = 0;
    // [any] Whether the engine runs, so that a device on a simulated clock holds it
    // still meanwhile.
    virtual bool EngineRunning() const = 0;

protected:
    ~IOProcedure() = default;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // [any] "JACK", "ALSA" or "File".
    virtual const char* System() const = 0;
    // [control] The names Open takes.
    virtual std::vector<std::string> ListDevices() = 0;
    // [control] Opens the device named (empty: the system's default) for procedure;
    // afterwards SampleRate and BufferFrames are the device's. No callback runs yet.
    virtual int Open(const std::string& name, IOProcedure& procedure) = 0;
    // [control] Starts the callbacks.
    virtual int Start() = 0;
    // [control] Stops and closes; no callback runs once it returns. Nothing when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual double SampleRate() const = 0;
    virtual int BufferFrames() const = 0;
    // False for a device that renders offline.
    virtual bool RealTime() const { return true; }
    // [control] A notice about this device's system (a port that appeared).
    virtual void OnNotice(const DeviceNotice&) { }
    // [any] Buffers the device missed, as it counts them.
    virtual uint64_t Xruns() const { return 0; }
    // [control] What the file device wrote, once its file is whole under its name; null
    // before and for every other device.
    virtual const WavStats* Written() const { return nullptr; }
    const std::string& LastError() const { return m_error; }

protected:
    std::string m_error;
};

// Where the audio callback hands each MIDI message of a piece of a cycle.
class MidiSink {
public:
    // [audio] deltaFrames is within the piece.
    virtual void OnMidi(const MidiMessage& message, int deltaFrames) = 0;

protected:
    ~MidiSink() = default;
};

class MidiInput {
public:
    virtual ~MidiInput() = default;
    virtual const char* System() const = 0;
    // [control] The names Open takes.
    virtual std::vector<std::string> ListSources() = 0;
    // [control] Connects the source named; with an empty name the first source found,
    // whose name then becomes the choice (in memory only). A source that is absent is
    // connected when it appears later (kNoSource meanwhile).
    virtual int Open(const std::string& name) = 0;
    // [control] Disconnects; messages already waiting are dropped. Nothing when closed.
    virtual void Close() = 0;
    // [control] Whether a source feeds the input.
    virtual bool IsConnected() const = 0;
    // [control] The source chosen, empty when none.
    virtual std::string ChosenSource() const = 0;
    // [audio] Hands sink the messages that belong to a piece of a device cycle, with
    // frame offsets within the piece; later messages wait.
    virtual void Drain(const DeviceCycle& cycle, const BlockClock& piece, MidiSink& sink) = 0;
    // [audio] Drops what waits (the engine is stopped).
    virtual void Discard() { }
    // [control] A notice about sources that came or went.
    virtual void OnNotice(const DeviceNotice&) { }
    // [any] Messages dropped because they came faster than the audio callback took them.
    virtual uint32_t Dropped() const { return 0; }
    const std::string& LastError() const { return m_error; }

protected:
    std::string m_error;
};

// What every device is given: where to post notices, and the engine's running flag, which
// MIDI inputs test before they queue anything.
struct DeviceContext {
    NoticeQueue* notices = nullptr;
    const std::atomic<bool>* running = nullptr;
};

struct DeviceOptions {
    // The file device when either is set: the Standard MIDI File to play and the WAV to
    // write. Without a MIDI file the file device plays renderEvents.
    std::string renderMidi;
    std::string renderWav;
    std::vector<TimedMidi> renderEvents;
    double fileSampleRate = config::kFileSampleRate;
    int fileBlockFrames = config::kFileBlockFrames;
    double fileTailSeconds = config::kFileTailSeconds;
    // JACK: connect the outputs to the first two physical playback ports.
    bool connectOutputs = false;
    // Off in tests that want the fallback whatever runs on the machine.
    bool tryJack = true;
};

struct DeviceSet {
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<MidiInput> input;
};

// The file device when options name a file; else JACK when a server answers; else ALSA.
DeviceSet MakeDevices(const DeviceOptions& options, const DeviceContext& context);
// Each system alone. JACK gives an empty set when no server answers.
DeviceSet MakeJackDevices(const DeviceOptions& options, const DeviceContext& context);
DeviceSet MakeAlsaDevices(const DeviceOptions& options, const DeviceContext& context);
DeviceSet MakeFileDevices(const DeviceOptions& options, const DeviceContext& context);

// The listing --list-devices prints: the system, then the audio outputs and the MIDI
// sources by the names "AudioOut" and "MidiIn" take, one a line.
std::string DescribeDevices(AudioOutput* output, MidiInput* input);

// [any] Nanoseconds of CLOCK_MONOTONIC, the clock MIDI inputs stamp with.
uint64_t MonotonicNs();

// Whether two device names are equal as the preferences compare them: on their first
// config::kMaxNameBytes bytes.
bool SameDeviceName(const std::string& a, const std::string& b);

} // namespace Zorvanta::platform
