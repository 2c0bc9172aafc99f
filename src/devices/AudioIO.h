#pragma once
// AudioIO: the audio callback of the standalone program and the life cycle around it. It
// owns one audio output and one MIDI input (Devices.h), the render buffers and the
// engine's running flag, and drives an AudioEngine: each device callback drains the MIDI
// that belongs to it, hands every message to the engine at its frame, renders, and copies
// the stereo result into the device's layout.
//
// Main thread and device threads: the hand-over
// ---------------------------------------------
// - The running flag (an atomic) gates every callback: while it is clear the callback
//   writes silence and the MIDI inputs drop what comes. StartEngine resumes the engine and
//   then sets the flag; StopEngine clears it, waits until a callback that saw it set has
//   returned (bounded: config::kCallbackExitWaitMs), and only then suspends the engine.
//   So the engine is never suspended or reconfigured under a running callback.
// - The render buffers exist before the device starts and are replaced only while the
//   flag is clear and no callback renders. A callback of more frames than the engine's
//   block is rendered in pieces of at most the block, each with the MIDI of its own
//   stretch of time, so the callback never allocates.
// - The devices' own threads never act on a change: they post a notice (buffer size,
//   rate, ports, shutdown, errors, MIDI sources) and HandleNotices, on the main thread,
//   stops, reconfigures and restarts the engine.
// The callback allocates nothing, takes no lock, does no I/O and never waits.
//
// Thread roles are given per function: [control] the main thread, [audio] the device's
// callback thread.
#include "devices/DeviceNotices.h"
#include "devices/Devices.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zorvanta::platform {

struct AudioStats {
    uint64_t callbacks = 0; // that rendered
    uint64_t totalNs = 0; // their time together
    uint64_t worstNs = 0; // the longest one
    double worstLoad = 0.0; // the largest share of its own cycle's time a callback took
    uint64_t xruns = 0; // as the device counts them
    uint32_t midiDropped = 0; // messages that found the MIDI ring full
    uint32_t noticesDropped = 0;
};

class AudioIO final : public IOProcedure {
public:
    using NoticeObserver = std::function<void(const DeviceNotice&)>;

    AudioIO() = default;
    // Closes both devices.
    ~AudioIO();
    AudioIO(const AudioIO&) = delete;
    AudioIO& operator=(const AudioIO&) = delete;

    // [control] What the devices are made with (MakeDevices): this object's notice queue
    // and running flag.
    DeviceContext Context() { return {&m_notices, &m_running}; }
    // [control] Closes the devices in use, then takes these.
    void SetDevices(DeviceSet devices);
    AudioOutput* Output() { return m_devices.output.get(); }
    MidiInput* Input() { return m_devices.input.get(); }

    // [control] The engine the callbacks drive; set or changed only while it is stopped.
    void SetEngine(AudioEngine* engine) { m_engine = engine; }

    // [control] Closes the output, opens the one named (empty: the default), allocates
    // the render buffers for its buffer size and starts it. 0 or a device_status / the
    // system's status; on failure nothing stays open and the output's LastError says why.
    int OpenAudioOutput(const std::string& name);
    // [control] Stops the engine when it runs, then the device; frees the buffers.
    void CloseAudioOutput();
    // [control] Whether an output is open, so the engine can run.
    bool AudioAvailable() const { return m_left != nullptr; }
    // [control] As the input's Open and Close.
    int OpenMidiInput(const std::string& name);
    void CloseMidiInput();

    // [control] Resumes the engine at the output's rate and block, then lets the
    // callbacks render. False, doing nothing, without an engine or an open output; true
    // when it already runs.
    bool StartEngine();
    // [control] Has the callbacks write silence, waits for one under way, then suspends
    // the engine. Nothing when it is not running.
    void StopEngine();
    bool EngineRunning() const override { return m_running.load(std::memory_order_acquire); }

    // [control] What the engine is told; the device's values once one is open.
    double SampleRate() const { return m_rate; }
    int BlockFrames() const { return m_block; }

    // [control] The descriptor to poll for notices (NoticeQueue::WakeFd).
    int WakeFd() const { return m_notices.WakeFd(); }
    NoticeQueue& Notices() { return m_notices; }
    // [control] Acts on every waiting notice (a new buffer size or rate restarts the
    // engine with it; a shutdown closes the output; ports and sources go to the devices),
    // then shows it to observer, which may be empty.
    void HandleNotices(const NoticeObserver& observer);

    // [any]
    AudioStats Stats() const;

    // [audio] One device callback.
    void Process(const DeviceCycle& cycle, DeviceBuffer* buffers, int count) override;

private:
    class EngineSink : public MidiSink {
    public:
        void OnMidi(const MidiMessage& message, int deltaFrames) override;
        AudioEngine* engine = nullptr;
    };

    bool AllocateBuffers(int frames);
    void FreeBuffers();
    void Reconfigure(double rate, int block);
    void Render(const DeviceCycle& cycle, DeviceBuffer* buffers, int count);
    void WaitForCallbackExit();

    DeviceSet m_devices;
    AudioEngine* m_engine = nullptr;
    NoticeQueue m_notices;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_inCallback {false};
    std::unique_ptr<float[]> m_left;
    std::unique_ptr<float[]> m_right;
    double m_rate = config::kDefaultSampleRate;
    int m_block = config::kDefaultBlockFrames;
    StereoPair m_pair;
    EngineSink m_sink;

    std::atomic<uint64_t> m_callbacks {0};
    std::atomic<uint64_t> m_totalNs {0};
    std::atomic<uint64_t> m_worstNs {0};
    std::atomic<uint64_t> m_worstLoadPpm {0};
};

} // namespace Zorvanta::platform
