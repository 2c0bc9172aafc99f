/*
 * Drives an engine from a device's audio callback and starts, stops and resizes it from the
 * control side. An opened output calls Process, which writes silence until StartEngine sets the
 * running flag. After that Render cuts a device cycle into pieces, feeds a piece's MIDI through
 * the sink to the engine, renders it and copies it out. Both sides meet at two atomics, the
 * running flag and the busy mark, which StopEngine clears and awaits before the engine is
 * suspended. HandleNotices turns queued device changes into a stop, a reallocation where needed
 * and a restart.
 */
#include "devices/AudioIO.h"

#include "base/RealTime.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace Zorvanta::platform {

AudioIO::~AudioIO()
{
    CloseAudioOutput();
    CloseMidiInput();
}

void AudioIO::SetDevices(DeviceSet devices)
{
    CloseAudioOutput();
    CloseMidiInput();
    m_devices = std::move(devices);
}

// Needs frames above 0, which the callers see to: Render advances by at most m_block, so a block
// of 0 would keep its loop from ending. If either allocation fails both buffers go, so m_left
// alone tells whether they exist.
bool AudioIO::AllocateBuffers(int frames)
{
    FreeBuffers();
    m_left.reset(new (std::nothrow) float[static_cast<size_t>(frames)]());
    m_right.reset(new (std::nothrow) float[static_cast<size_t>(frames)]());
    if (!m_left || !m_right) {
        FreeBuffers();
        return false;
    }
    m_block = frames;
    return true;
}

void AudioIO::FreeBuffers()
{
    m_left.reset();
    m_right.reset();
}

int AudioIO::OpenAudioOutput(const std::string& name)
{
    CloseAudioOutput();
    AudioOutput* output = m_devices.output.get();
    if (!output)
        return device_status::kSystemFailed;
    // The device gets this object as its callback but is started only once the buffers exist.
    // Failing to open, allocate or start ends in the same cleanup below.
    int status = output->Open(name, *this);
    if (status == device_status::kOk) {
        m_rate = output->SampleRate();
        const int frames = output->BufferFrames() > 0 ? output->BufferFrames() : config::kDefaultBlockFrames;
        status = AllocateBuffers(frames) ? output->Start() : device_status::kNoMemory;
    }
    if (status != device_status::kOk) {
        output->Close();
        FreeBuffers();
    }
    return status;
}

// The buffers go last, because a callback may write to them until the engine has stopped and the
// device is closed.
void AudioIO::CloseAudioOutput()
{
    StopEngine();
    if (m_devices.output)
        m_devices.output->Close();
    // No callback runs any more: what waits in the input can be dropped from here.
    if (m_devices.input)
        m_devices.input->Discard();
    FreeBuffers();
}

int AudioIO::OpenMidiInput(const std::string& name)
{
    if (!m_devices.input)
        return device_status::kNoSource;
    m_devices.input->Close();
    return m_devices.input->Open(name);
}

void AudioIO::CloseMidiInput()
{
    if (m_devices.input)
        m_devices.input->Close();
}

bool AudioIO::StartEngine()
{
    if (m_running.load(std::memory_order_acquire))
        return true;
    if (!m_engine || !m_left)
        return false;
    // Sink and engine are made ready before the flag is set, since a callback that sees the flag
    // renders at once.
    m_sink.engine = m_engine;
    m_engine->Resume(m_rate, m_block, !m_devices.output || m_devices.output->RealTime());
    m_running.store(true, std::memory_order_seq_cst);
    return true;
}

void AudioIO::StopEngine()
{
    if (!m_running.load(std::memory_order_acquire))
        return;
    m_running.store(false, std::memory_order_seq_cst);
    WaitForCallbackExit();
    if (m_engine)
        m_engine->Suspend();
}

void AudioIO::WaitForCallbackExit()
{
    // The callback marks itself busy before it reads the flag (both sequentially
    // consistent), so once the flag is clear and the mark is gone, none renders.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(config::kCallbackExitWaitMs);
    while (m_inCallback.load(std::memory_order_seq_cst)) {
        if (std::chrono::steady_clock::now() > until) {
            m_notices.Post(DeviceNotice::Error, 0, "the audio callback did not return in time");
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A change of rate alone keeps the buffers; a new block size replaces them after the stop. If that
// allocation fails, m_left is null and the old rate and block stay, so StartEngine returns false
// until an output is opened again.
void AudioIO::Reconfigure(double rate, int block)
{
    const bool wasRunning = EngineRunning();
    StopEngine();
    if (block != m_block || !m_left) {
        if (!AllocateBuffers(block)) {
            m_notices.Post(DeviceNotice::Error, device_status::kNoMemory, "no memory for the render buffers");
            return;
        }
    }
    m_rate = rate;
    if (wasRunning)
        StartEngine();
}

void AudioIO::HandleNotices(const NoticeObserver& observer)
{
    // The wake signal is cleared before the queue is emptied, so a notice posted after the last
    // Pop signals again. The reverse order could erase that signal and leave the notice waiting.
    m_notices.Acknowledge();
    DeviceNotice notice;
    while (m_notices.Pop(notice)) {
        // Looked up again for each notice, as the observer may have replaced the devices. After a
        // shutdown notice the buffers are gone, so later size and rate notices only reach the
        // observer.
        AudioOutput* output = m_devices.output.get();
        MidiInput* input = m_devices.input.get();
        const bool open = output && output->IsOpen() && m_left;
        switch (notice.kind) {
        case DeviceNotice::BufferSize:
            if (open && notice.value > 0 && notice.value != m_block)
                Reconfigure(m_rate, static_cast<int>(notice.value));
            break;
        case DeviceNotice::SampleRate:
            if (open && notice.value > 0 && static_cast<double>(notice.value) != m_rate)
                Reconfigure(static_cast<double>(notice.value), m_block);
            break;
        case DeviceNotice::Shutdown:
            CloseAudioOutput();
            break;
        case DeviceNotice::PortRegistered:
        case DeviceNotice::PortUnregistered:
        case DeviceNotice::SourcesChanged:
            if (output)
                output->OnNotice(notice);
            if (input)
                input->OnNotice(notice);
            break;
        default:
            break;
        }
        if (observer)
            observer(notice);
    }
}

AudioStats AudioIO::Stats() const
{
    AudioStats s;
    s.callbacks = m_callbacks.load(std::memory_order_relaxed);
    s.totalNs = m_totalNs.load(std::memory_order_relaxed);
    s.worstNs = m_worstNs.load(std::memory_order_relaxed);
    s.worstLoad = static_cast<double>(m_worstLoadPpm.load(std::memory_order_relaxed)) / 1e6;
    s.xruns = m_devices.output ? m_devices.output->Xruns() : 0;
    s.midiDropped = m_devices.input ? m_devices.input->Dropped() : 0;
    s.noticesDropped = m_notices.Dropped();
    return s;
}

void AudioIO::EngineSink::OnMidi(const MidiMessage& message, int deltaFrames)
{
    const char bytes[4] = {static_cast<char>(message.status), static_cast<char>(message.data1),
        static_cast<char>(message.data2), 0};
    engine->ProcessEvent(bytes, deltaFrames);
}

void AudioIO::Process(const DeviceCycle& cycle, DeviceBuffer* buffers, int count)
{
    AudioThreadScope audio;
    EnableFlushToZero();
    const uint64_t entered = MonotonicNs();
    // Sequential consistency keeps this store ahead of the flag's load. If they could swap,
    // StopEngine might find no mark while this callback still saw the flag set.
    m_inCallback.store(true, std::memory_order_seq_cst);
    if (!m_running.load(std::memory_order_seq_cst)) {
        m_inCallback.store(false, std::memory_order_release);
        FillSilence(buffers, count, cycle.frames);
        // Messages that came while the engine was stopped are dropped, so they do not sound when
        // it resumes.
        if (m_devices.input)
            m_devices.input->Discard();
        return;
    }
    Render(cycle, buffers, count);
    m_inCallback.store(false, std::memory_order_release);

    const uint64_t took = MonotonicNs() - entered;
    m_callbacks.fetch_add(1, std::memory_order_relaxed);
    m_totalNs.fetch_add(took, std::memory_order_relaxed);
    if (took > m_worstNs.load(std::memory_order_relaxed))
        m_worstNs.store(took, std::memory_order_relaxed);
    // Load is kept in millionths of the cycle: 2,500,000 ns of a 10,000,000 ns cycle gives
    // 250,000, which Stats turns into 0.25. A span of 0 is skipped, as it cannot be divided by.
    if (const uint64_t span = BlockSpanNs(cycle.frames, cycle.sampleRate)) {
        const uint64_t ppm = took * 1000000 / span;
        if (ppm > m_worstLoadPpm.load(std::memory_order_relaxed))
            m_worstLoadPpm.store(ppm, std::memory_order_relaxed);
    }
}

void AudioIO::Render(const DeviceCycle& cycle, DeviceBuffer* buffers, int count)
{
    const int frames = cycle.frames;
    if (count <= 0 || frames <= 0 || buffers[0].channels <= 0)
        return;
    const uint64_t span = BlockSpanNs(frames, cycle.sampleRate);
    if (span == 0) {
        FillSilence(buffers, count, frames);
        return;
    }
    MidiInput* input = m_devices.input.get();
    float* outs[2] = {m_left.get(), m_right.get()};
    // With m_block 512, a cycle of 1000 frames becomes 512 frames at 0 and 488 at 512. MIDI is
    // drained first, so the engine has a piece's events before rendering it.
    for (int first = 0; first < frames;) {
        const int n = std::min(m_block, frames - first);
        const BlockClock piece = PieceOfBlock(cycle.startNs, span, frames, first, n);
        if (input)
            input->Drain(cycle, piece, m_sink);
        m_engine->ProcessReplacing(outs, n);
        CopyIntoLayout(outs[0], outs[1], n, first, buffers, count, m_pair);
        first += n;
    }
}

} // namespace Zorvanta::platform
