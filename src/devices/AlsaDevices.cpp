// The ALSA system through RtAudio and RtMidi, used when no JACK server answers. Both
// libraries report failures by throwing; every call into them is wrapped here and turned
// into a status and a message. Their warnings are kept off standard error, and so are
// ALSA's own "ALSA lib ..." lines (a machine without a sound card prints a dozen): they
// go to the trace, which KAVELIN_TRACE puts on standard error.
//
// Threads: RtAudio's callback thread runs the I/O procedure; RtMidi's input thread
// parses and queues MIDI (MidiReceiver); a small watcher thread posts a notice every
// config::kSourcePollMs so that the main thread looks for MIDI sources that came or went
// (the sequencer's own announcements are not reachable through RtMidi).
#include "devices/DeviceNotices.h"
#include "devices/Devices.h"
#include "devices/MidiReceiver.h"

#include "base/LogFile.h"
#include "base/RealTime.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace Zorvanta::platform {

namespace {

// With an error callback installed neither library throws past construction: errors
// reach the callback instead. Those of a call made on the main thread are caught into
// that call's message (tCaptured); the others, from their own threads, become notices.
// RtAudio's callback carries no user data: the notices of the stream that is open.
std::atomic<NoticeQueue*> gAlsaNotices {nullptr};
// Null outside a capture. Being thread-local, it lets Report tell by thread alone whether a
// failure belongs to a call in progress here or came from one of the libraries' own threads.
thread_local std::string* tCaptured = nullptr;

// Directs this thread's errors into one string for the length of a scope. The string must outlive
// the scope, and captures must not nest: the destructor sets the pointer to null rather than to an
// earlier target, so an outer capture would hear nothing more.
class CaptureErrors {
public:
    explicit CaptureErrors(std::string& into)
    {
        // Old text has to go first: after the call, Open and Start take an empty string to mean
        // that the library gave no reason.
        into.clear();
        tCaptured = &into;
    }
    ~CaptureErrors() { tCaptured = nullptr; }
    CaptureErrors(const CaptureErrors&) = delete;
    CaptureErrors& operator=(const CaptureErrors&) = delete;
};

// Capture wins over the queue, and each captured text replaces the one before, so the caller sees
// the last error of its call. With neither a capture nor a queue the text is dropped.
void Report(NoticeQueue* notices, int64_t type, const std::string& text)
{
    if (tCaptured)
        *tCaptured = text;
    else if (notices)
        notices->Post(DeviceNotice::Error, type, text.c_str());
}

// ALSA's error handler, process-wide: the line ALSA would print, as a trace.
void AlsaLibError(const char* file, int line, const char* function, int error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void AlsaLibError(const char* file, int line, const char* function, int error, const char* format, ...)
{
    // Formatting and tracing are kept off the audio thread, so a line raised there is dropped.
    if (IsAudioThread() || !format)
        return;
    // A longer message is cut at 511 characters plus the terminator; nothing is allocated for it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The error text is added only for a non-zero code: with -2 the line ends in ": No such file
    // or directory", with 0 it ends after the message.
    zv_trace("ALSA lib %s:%d:(%s) %s%s%s\n", file ? file : "?", line, function ? function : "?", text,
        error ? ": " : "", error ? snd_strerror(error) : "");
}

void RouteAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaLibError); });
}

// RtAudio and RtMidi write what goes wrong while they are built to std::cerr before they
// throw (no error callback can be set that early): taken from there into the trace.
template <typename Library, typename... Args>
std::unique_ptr<Library> MakeQuietly(Args&&... args)
{
    std::ostringstream said;
    // The swap affects the whole process, so it has to be undone on both ways out, the return and
    // the rethrow. Restore is declared after the string stream and is therefore destroyed before
    // it, so std::cerr never points at a dead buffer.
    std::streambuf* const before = std::cerr.rdbuf(said.rdbuf());
    struct Restore {
        std::streambuf* buffer;
        ~Restore() { std::cerr.rdbuf(buffer); }
    } restore {before};
    try {
        auto made = std::make_unique<Library>(std::forward<Args>(args)...);
        // Passed as an argument, not as the format, so a percent sign in the library's text is
        // printed as it stands.
        if (!said.str().empty())
            zv_trace("%s", said.str().c_str());
        return made;
    } catch (...) {
        if (!said.str().empty())
            zv_trace("%s", said.str().c_str());
        // The trace is only a side record; EnsureAudio and EnsureClient need the exception itself
        // to build their message.
        throw;
    }
}

void AudioErrorCallback(RtAudioError::Type type, const std::string& text)
{
    // Warnings end here. The acquire load pairs with the release store in Open, which puts the
    // queue in place before the stream exists.
    if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING)
        Report(gAlsaNotices.load(std::memory_order_acquire), static_cast<int64_t>(type), text);
}

// Plays through one RtAudio object, made on first use and kept across Close, so that listing
// devices and reopening reuse it. The order is Open, Start, Close. Open settles procedure, channel
// count, rate and buffer size before Start lets the callback thread read them without a lock; only
// the underrun count is shared while the stream runs.
class AlsaAudioOutput : public AudioOutput {
public:
    explicit AlsaAudioOutput(const DeviceContext& context)
        : m_context(context)
    {
    }
    ~AlsaAudioOutput() override { Close(); }

    const char* System() const override { return "ALSA"; }

    std::vector<std::string> ListDevices() override
    {
        std::vector<std::string> names;
        if (!EnsureAudio())
            return names;
        try {
            const unsigned count = m_audio->getDeviceCount();
            for (unsigned i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(i);
                // An unprobed device has no usable details, and one without output channels is
                // capture only. Open applies the same test, so a listed name can be found again
                // there.
                if (info.probed && info.outputChannels > 0)
                    names.push_back(info.name);
            }
        } catch (const std::exception& e) {
            // Names gathered before the failure are still returned.
            m_error = e.what();
        }
        return names;
    }

    int Open(const std::string& name, IOProcedure& procedure) override
    {
        Close();
        if (!EnsureAudio())
            return device_status::kSystemFailed;
        try {
            const unsigned count = m_audio->getDeviceCount();
            // The count itself stands for "not found", since valid numbers run from 0 to count -
            // 1. With three devices, 3 means none, and the loop stops at the first match. With no
            // devices at all, a default of 0 is also caught by the check below.
            unsigned device = count;
            if (name.empty()) {
                device = m_audio->getDefaultOutputDevice();
            } else {
                for (unsigned i = 0; i < count && device == count; ++i) {
                    const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(i);
                    if (info.probed && info.outputChannels > 0 && SameDeviceName(info.name, name))
                        device = i;
                }
            }
            if (device >= count) {
                m_error = name.empty() ? "no ALSA output device" : "no ALSA output device named \"" + name + "\"";
                return device_status::kDeviceAbsent;
            }
            const RtAudio::DeviceInfo info = m_audio->getDeviceInfo(device);
            // The default device did not pass through the loop's test, so it is checked here.
            if (!info.probed || info.outputChannels == 0) {
                m_error = "the ALSA device \"" + info.name + "\" has no usable output";
                return device_status::kDeviceAbsent;
            }
            // Zero means RtAudio names no preference; then the last listed rate is taken (48000
            // from a list of 44100 and 48000), or the configured default when the list is empty.
            unsigned rate = info.preferredSampleRate;
            if (rate == 0)
                rate = info.sampleRates.empty() ? static_cast<unsigned>(config::kDefaultSampleRate)
                                                : info.sampleRates.back();
            RtAudio::StreamParameters parameters;
            parameters.deviceId = device;
            // A mono device is opened with 1 channel, an eight-channel one with 2.
            parameters.nChannels = std::min(2u, info.outputChannels);
            RtAudio::StreamOptions options;
            options.streamName = "Kavelin";
            options.flags = RTAUDIO_SCHEDULE_REALTIME;
            // In and out: openStream may replace the requested size with the one the device
            // accepted, which is why m_frames is set from it afterwards.
            unsigned frames = config::kRequestedBufferFrames;
            // Set before the stream exists, because the callback uses the pointer without a check.
            // The procedure must stay alive until Close.
            m_procedure = &procedure;
            m_channels = static_cast<int>(parameters.nChannels);
            gAlsaNotices.store(m_context.notices, std::memory_order_release);
            CaptureErrors capture(m_error);
            m_audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, rate, &frames, &AlsaAudioOutput::Callback, this,
                &options, &AudioErrorCallback);
            // With an error callback installed a failed open returns normally, so the stream's
            // state is what tells. The right side is built before the assignment, so the captured
            // reason survives as the ending of the new message.
            if (!m_audio->isStreamOpen()) {
                m_error = "ALSA did not open \"" + info.name + "\"" + (m_error.empty() ? "" : ": " + m_error);
                m_procedure = nullptr;
                return device_status::kSystemFailed;
            }
            // The rate the stream really runs at, which may differ from the one asked for; the
            // callback computes its times from it.
            m_rate = static_cast<double>(m_audio->getStreamSampleRate());
            m_frames = static_cast<int>(frames);
            return device_status::kOk;
        } catch (const std::exception& e) {
            m_error = e.what();
            m_procedure = nullptr;
            return device_status::kSystemFailed;
        }
    }

    // Needs a successful Open before it, since m_audio is used without a check. As in Open,
    // failure is read from the stream's state and the captured reason is appended.
    int Start() override
    {
        try {
            CaptureErrors capture(m_error);
            m_audio->startStream();
            if (!m_audio->isStreamRunning()) {
                m_error = "ALSA did not start the stream" + (m_error.empty() ? "" : ": " + m_error);
                return device_status::kSystemFailed;
            }
            return device_status::kOk;
        } catch (const std::exception& e) {
            m_error = e.what();
            return device_status::kSystemFailed;
        }
    }

    void Close() override
    {
        if (!m_audio)
            return;
        try {
            // Stopped before closing, so that the callback is no longer running when the procedure
            // pointer is cleared below.
            if (m_audio->isStreamRunning())
                m_audio->stopStream();
            if (m_audio->isStreamOpen())
                m_audio->closeStream();
        } catch (const std::exception& e) {
            m_error = e.what();
        }
        m_procedure = nullptr;
    }

    bool IsOpen() const override { return m_audio && m_audio->isStreamOpen(); }
    double SampleRate() const override { return m_rate; }
    int BufferFrames() const override { return m_frames; }
    uint64_t Xruns() const override { return m_xruns.load(std::memory_order_relaxed); }

private:
    // Makes the RtAudio object once. After a failure m_audio stays null, so the next call tries
    // again, for instance when the sound system has come up meanwhile.
    bool EnsureAudio()
    {
        if (m_audio)
            return true;
        try {
            m_audio = MakeQuietly<RtAudio>(RtAudio::LINUX_ALSA);
            m_audio->showWarnings(false);
            return true;
        } catch (const std::exception& e) {
            m_error = std::string("ALSA audio is not available: ") + e.what();
            return false;
        }
    }

    static int Callback(void* output, void*, unsigned frames, double, RtAudioStreamStatus status, void* self)
    {
        auto* me = static_cast<AlsaAudioOutput*>(self);
        // Status is a set of bits. One is counted for each callback that reports an underflow,
        // however many frames were lost; relaxed order suffices because no other data depends on
        // the count.
        if (status & RTAUDIO_OUTPUT_UNDERFLOW)
            me->m_xruns.fetch_add(1, std::memory_order_relaxed);
        DeviceBuffer buffer {static_cast<float*>(output), me->m_channels};
        DeviceCycle cycle;
        cycle.frames = static_cast<int>(frames);
        // The span of the block follows from this rate: 480 frames at 48000 Hz last 10 ms, so the
        // cycle starts 10 ms before the callback was entered.
        cycle.sampleRate = me->m_rate;
        // The block sounds one buffer after the callback's entry: the MIDI of the buffer
        // before lands in it at its own share.
        cycle.startNs = MonotonicNs() - BlockSpanNs(cycle.frames, cycle.sampleRate);
        me->m_procedure->Process(cycle, &buffer, 1);
        // Zero tells RtAudio to keep the stream running; other values would end it.
        return 0;
    }

    DeviceContext m_context;
    std::unique_ptr<RtAudio> m_audio;
    IOProcedure* m_procedure = nullptr;
    int m_channels = 2;
    double m_rate = config::kDefaultSampleRate;
    int m_frames = 0;
    // Written on the callback thread and read from others. Open does not reset it, so it counts
    // over the object's whole life.
    std::atomic<uint64_t> m_xruns {0};
};

// Receives MIDI from one chosen source and follows it as it comes and goes. RtMidi's thread feeds
// the receiver, which the audio side drains; the watcher thread only posts notices, and OnNotice
// does the comparing, closing and reopening, so the port is never touched from the watcher. The
// chosen name outlives a lost connection, which is what lets the same source be found again.
class AlsaMidiInput : public MidiInput {
public:
    explicit AlsaMidiInput(const DeviceContext& context)
        : m_context(context)
        , m_receiver(context.running)
    {
    }

    ~AlsaMidiInput() override
    {
        // The watcher uses this object's members, and destroying a std::thread that is still
        // joinable ends the process, so it is joined first.
        StopWatcher();
        Close();
    }

    const char* System() const override { return "ALSA"; }

    std::vector<std::string> ListSources() override
    {
        std::vector<std::string> names;
        if (!EnsureClient())
            return names;
        try {
            const unsigned count = m_midi->getPortCount();
            // Names are kept in port order without gaps, because Open uses a name's place in the
            // list as its port number.
            for (unsigned i = 0; i < count; ++i)
                names.push_back(m_midi->getPortName(i));
        } catch (const std::exception& e) {
            m_error = e.what();
        }
        return names;
    }

    int Open(const std::string& name) override
    {
        Close();
        if (!EnsureClient())
            return device_status::kSystemFailed;
        // Started before any source is looked for, so that an Open ending in kNoSource is still
        // followed by notices that can connect the source later.
        StartWatcher();
        // Remembered even when the source is absent, for OnNotice to wait for. An empty name keeps
        // the earlier choice.
        if (!name.empty())
            m_chosen = name;
        const auto sources = ListSources();
        if (sources.empty()) {
            m_error = "no ALSA MIDI source";
            return device_status::kNoSource;
        }
        // With no choice yet the first source becomes the choice, and from then on it is treated
        // as if it had been named.
        if (m_chosen.empty())
            m_chosen = sources.front();
        const auto found = std::find_if(
            sources.begin(), sources.end(), [&](const std::string& s) { return SameDeviceName(s, m_chosen); });
        if (found == sources.end()) {
            m_error = "no ALSA MIDI source named \"" + m_chosen + "\"";
            return device_status::kNoSource;
        }
        try {
            // Leaves out system exclusive, timing and active sensing messages, in that order of
            // arguments.
            m_midi->ignoreTypes(true, true, true);
            // Installed before the port opens, so that the first message already goes to the
            // receiver and not to RtMidi's own queue.
            m_midi->setCallback(&AlsaMidiInput::Callback, this);
            CaptureErrors capture(m_error);
            m_midi->openPort(static_cast<unsigned>(found - sources.begin()), "Kavelin MIDI-In");
            if (!m_midi->isPortOpen()) {
                m_error = "ALSA did not connect \"" + m_chosen + "\"" + (m_error.empty() ? "" : ": " + m_error);
                CloseQuietly();
                return device_status::kSystemFailed;
            }
            m_connected = true;
            if (m_context.notices)
                m_context.notices->Post(DeviceNotice::MidiSourceConnected, 0, m_chosen.c_str());
            return device_status::kOk;
        } catch (const std::exception& e) {
            m_error = e.what();
            CloseQuietly();
            return device_status::kSystemFailed;
        }
    }

    void Close() override
    {
        if (!m_midi)
            return;
        CloseQuietly();
    }

    bool IsConnected() const override { return m_connected; }
    std::string ChosenSource() const override { return m_chosen; }
    void Drain(const DeviceCycle&, const BlockClock& piece, MidiSink& sink) override { m_receiver.Drain(piece, sink); }
    void Discard() override { m_receiver.Discard(); }
    uint32_t Dropped() const override { return m_receiver.Dropped(); }

    // Hot-plug: a vanished source closes the input; the chosen one (or, with none
    // chosen, any) appearing while nothing is connected is opened.
    void OnNotice(const DeviceNotice& notice) override
    {
        if (notice.kind != DeviceNotice::SourcesChanged || !m_midi)
            return;
        const auto sources = ListSources();
        const bool present = std::any_of(
            sources.begin(), sources.end(), [&](const std::string& s) { return SameDeviceName(s, m_chosen); });
        // Example: with "Keys" chosen and connected, a list without it closes the port and posts
        // the loss. The name stays chosen, so a later list with "Keys" takes the other branch. An
        // unchanged list takes neither.
        if (m_connected && !present) {
            CloseQuietly();
            if (m_context.notices)
                m_context.notices->Post(DeviceNotice::MidiSourceLost, 0, m_chosen.c_str());
        } else if (!m_connected && !sources.empty() && (present || m_chosen.empty())) {
            // Passes the member itself, so Open's assignment of the name is a harmless
            // self-assignment. When it is empty, Open picks the first source.
            Open(m_chosen);
        }
    }

private:
    bool EnsureClient()
    {
        if (m_midi)
            return true;
        try {
            m_midi = MakeQuietly<RtMidiIn>(RtMidi::LINUX_ALSA, "Kavelin");
            m_midi->setErrorCallback(&AlsaMidiInput::ErrorCallback, this);
            return true;
        } catch (const std::exception& e) {
            m_error = std::string("the ALSA sequencer is not available: ") + e.what();
            return false;
        }
    }

    // Needs m_midi to exist. The port is closed before the callback is cancelled, so no message
    // arrives without one. Cancelling when none was set merely makes RtMidi warn, and
    // ErrorCallback drops warnings.
    void CloseQuietly()
    {
        try {
            m_midi->closePort();
            m_midi->cancelCallback();
        } catch (const std::exception& e) {
            m_error = e.what();
        }
        m_connected = false;
        // RtMidi's thread has ended: the parser is ours again, and the audio side drops
        // what waits.
        m_receiver.Reset();
    }

    static void Callback(double, std::vector<unsigned char>* message, void* self)
    {
        // RtMidi's own time, a difference from the previous message, is ignored. The stamp comes
        // from the clock that also times the audio cycles, so the two can be compared.
        if (message && !message->empty())
            static_cast<AlsaMidiInput*>(self)->m_receiver.Receive(message->data(), message->size(), MonotonicNs());
    }

    static void ErrorCallback(RtMidiError::Type type, const std::string& text, void* self)
    {
        auto* me = static_cast<AlsaMidiInput*>(self);
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            Report(me->m_context.notices, static_cast<int64_t>(type), text);
    }

    void StartWatcher()
    {
        // One watcher serves the object however often Open is called, and without a queue it would
        // have nowhere to post.
        if (m_watcher.joinable() || !m_context.notices)
            return;
        m_watcher = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_watchLock);
            while (!m_stopWatching) {
                // The lock is released while waiting. A true result means stopping; false means
                // the period ran out, so the first notice comes one full period after the start.
                if (m_watchWake.wait_for(lock, std::chrono::milliseconds(config::kSourcePollMs),
                        [this] { return m_stopWatching; }))
                    break;
                m_context.notices->Post(DeviceNotice::SourcesChanged);
            }
        });
    }

    void StopWatcher()
    {
        if (!m_watcher.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_watchLock);
            // Set under the lock so that the change cannot fall between the watcher's test and its
            // wait, which would delay the stop by a period. It is not set back, so a watcher
            // started afterwards would end at once.
            m_stopWatching = true;
        }
        m_watchWake.notify_all();
        // Joined after the lock is released: the watcher must take it again to leave its wait, and
        // holding it here would block both threads.
        m_watcher.join();
    }

    DeviceContext m_context;
    std::unique_ptr<RtMidiIn> m_midi;
    MidiReceiver m_receiver;
    std::string m_chosen;
    bool m_connected = false;
    std::thread m_watcher;
    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_stopWatching = false;
};

} // namespace

DeviceSet MakeAlsaDevices(const DeviceOptions&, const DeviceContext& context)
{
    // Comes first, so that the handler is in place before either device object makes ALSA do
    // anything.
    RouteAlsaErrors();
    DeviceSet set;
    // Neither object touches the sound system yet; the libraries are built at the first listing or
    // opening, and failures are reported there.
    set.output = std::make_unique<AlsaAudioOutput>(context);
    set.input = std::make_unique<AlsaMidiInput>(context);
    return set;
}

} // namespace Zorvanta::platform
