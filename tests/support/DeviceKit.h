#pragma once
// Stand-ins for what surrounds the device layer: an engine that shows where each note-on
// played, an output device the test runs by hand, and a MIDI input fed the way the ALSA
// one is (parsed and stamped on the sender's thread). Nothing here allocates on the
// audio path, so the real-time tests use them too.
#include "devices/AudioIO.h"
#include "devices/MidiReceiver.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace devkit {

using namespace Zorvanta::platform;

// Renders silence but for one spike per note-on, at its frame: velocity / 127 on the
// left, minus that on the right. Counts calls made while suspended and pieces longer
// than its block.
class FakeEngine : public AudioEngine {
public:
    static constexpr int kMaxEvents = 4096;
    struct Event {
        uint8_t status, data1, data2;
        int delta; // within its piece
        int64_t frame; // from the first frame rendered
    };

    void ProcessEvent(const char* message, int deltaFrames) override
    {
        if (!resumed.load())
            wrongCalls.fetch_add(1);
        const int n = eventCount.load(std::memory_order_relaxed);
        if (n < kMaxEvents) {
            events[n] = {static_cast<uint8_t>(message[0]), static_cast<uint8_t>(message[1]),
                static_cast<uint8_t>(message[2]), deltaFrames, rendered.load(std::memory_order_relaxed) + deltaFrames};
            eventCount.store(n + 1, std::memory_order_release);
        }
        if ((message[0] & 0xF0) == 0x90 && message[2] != 0 && pendingCount < 256)
            pending[pendingCount++] = {deltaFrames, static_cast<float>(message[2]) / 127.0f};
    }

    void ProcessReplacing(float** outputs, int frames) override
    {
        if (!resumed.load())
            wrongCalls.fetch_add(1);
        if (frames > block.load())
            oversized.fetch_add(1);
        pieces.fetch_add(1);
        std::fill(outputs[0], outputs[0] + frames, 0.0f);
        std::fill(outputs[1], outputs[1] + frames, 0.0f);
        for (int i = 0; i < pendingCount; ++i) {
            if (pending[i].delta < 0 || pending[i].delta >= frames) {
                misplaced.fetch_add(1);
                continue;
            }
            outputs[0][pending[i].delta] = pending[i].level;
            outputs[1][pending[i].delta] = -pending[i].level;
        }
        pendingCount = 0;
        rendered.fetch_add(frames, std::memory_order_relaxed);
    }

    void Suspend() override
    {
        resumed.store(false);
        suspends.fetch_add(1);
    }

    void Resume(double sampleRate, int blockFrames, bool isRealTime) override
    {
        rate.store(sampleRate);
        block.store(blockFrames);
        realTime.store(isRealTime);
        resumes.fetch_add(1);
        resumed.store(true);
    }

    std::vector<Event> Events() const { return {events, events + eventCount.load(std::memory_order_acquire)}; }

    std::atomic<bool> resumed {false};
    std::atomic<double> rate {0.0};
    std::atomic<int> block {0};
    std::atomic<bool> realTime {true};
    std::atomic<int> resumes {0}, suspends {0}, pieces {0};
    std::atomic<int> wrongCalls {0}, oversized {0}, misplaced {0};
    std::atomic<int64_t> rendered {0};

private:
    struct Pending {
        int delta;
        float level;
    };
    Event events[kMaxEvents] {};
    std::atomic<int> eventCount {0};
    Pending pending[256] {};
    int pendingCount = 0;
};

// An output whose callbacks the test makes.
class FakeOutput : public AudioOutput {
public:
    FakeOutput(double rate, int frames)
        : m_rate(rate)
        , m_frames(frames)
    {
    }
    const char* System() const override { return "Fake"; }
    std::vector<std::string> ListDevices() override { return {"Fake Out"}; }
    int Open(const std::string& name, IOProcedure& procedure) override
    {
        if (!name.empty() && name != "Fake Out") {
            m_error = "no such device";
            return device_status::kDeviceAbsent;
        }
        m_procedure = &procedure;
        return device_status::kOk;
    }
    int Start() override
    {
        m_open = true;
        return device_status::kOk;
    }
    void Close() override
    {
        m_open = false;
        m_procedure = nullptr;
    }
    bool IsOpen() const override { return m_open; }
    double SampleRate() const override { return m_rate; }
    int BufferFrames() const override { return m_frames; }

    // [audio] One callback, as the device's thread would make it.
    void Cycle(int frames, uint64_t startNs, DeviceBuffer* buffers, int count)
    {
        DeviceCycle cycle;
        cycle.frames = frames;
        cycle.sampleRate = m_rate;
        cycle.startNs = startNs;
        if (m_procedure)
            m_procedure->Process(cycle, buffers, count);
    }

    double m_rate;
    int m_frames;

private:
    IOProcedure* m_procedure = nullptr;
    bool m_open = false;
};

class RingInput : public MidiInput {
public:
    explicit RingInput(const std::atomic<bool>* running)
        : receiver(running)
    {
    }
    const char* System() const override { return "Fake"; }
    std::vector<std::string> ListSources() override { return {"Fake In"}; }
    int Open(const std::string&) override
    {
        m_open = true;
        return device_status::kOk;
    }
    void Close() override
    {
        m_open = false;
        receiver.Reset();
    }
    bool IsConnected() const override { return m_open; }
    std::string ChosenSource() const override { return "Fake In"; }
    void Drain(const DeviceCycle&, const BlockClock& piece, MidiSink& sink) override { receiver.Drain(piece, sink); }
    void Discard() override { receiver.Discard(); }
    uint32_t Dropped() const override { return receiver.Dropped(); }

    // [writer] One packet that arrived at timeNs.
    void Send(std::initializer_list<uint8_t> bytes, uint64_t timeNs)
    {
        receiver.Receive(bytes.begin(), bytes.size(), timeNs);
    }

    MidiReceiver receiver;

private:
    bool m_open = false;
};

// An AudioIO on a fake output and a ring input, the engine set, both devices open.
struct Rig {
    explicit Rig(double rate = 48000.0, int frames = 256)
    {
        auto output = std::make_unique<FakeOutput>(rate, frames);
        auto input = std::make_unique<RingInput>(io.Context().running);
        out = output.get();
        in = input.get();
        io.SetDevices({std::move(output), std::move(input)});
        io.SetEngine(&engine);
        io.OpenMidiInput("");
        openStatus = io.OpenAudioOutput("");
    }
    ~Rig() { io.CloseAudioOutput(); }

    // Nanoseconds of frame f at the output's rate.
    uint64_t At(int64_t frame) const { return static_cast<uint64_t>(static_cast<double>(frame) * 1e9 / out->m_rate); }

    FakeEngine engine;
    AudioIO io;
    FakeOutput* out = nullptr;
    RingInput* in = nullptr;
    int openStatus = -100;
};

// An AudioIO on the file device, the engine set, nothing opened yet.
struct FileRig {
    FileRig(const std::string& midi, const std::string& wav, double tailSeconds)
    {
        DeviceOptions options;
        options.renderMidi = midi;
        options.renderWav = wav;
        options.fileTailSeconds = tailSeconds;
        io.SetDevices(MakeDevices(options, io.Context()));
        io.SetEngine(&engine);
    }

    FakeEngine engine;
    AudioIO io;
};

// Handles notices until done() holds, for at most `seconds`; observer sees each.
inline bool PumpUntil(AudioIO& io, const std::function<bool()>& done,
    const AudioIO::NoticeObserver& observer = {}, int seconds = 10)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        pollfd p {io.WakeFd(), POLLIN, 0};
        poll(&p, 1, 20);
        io.HandleNotices(observer);
    }
    return true;
}

// Until the file device says it is done; its Finished notice goes to finished.
inline bool WaitForFinished(AudioIO& io, DeviceNotice& finished)
{
    bool done = false;
    return PumpUntil(io, [&] { return done; }, [&](const DeviceNotice& n) {
        if (n.kind == DeviceNotice::Finished) {
            finished = n;
            done = true;
        }
    }, 10);
}

} // namespace devkit
