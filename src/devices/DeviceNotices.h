#pragma once
// What the devices tell the main thread: their notification threads (JACK's, the MIDI
// watcher, the file device's render thread) never act on a change themselves, they post
// a notice; the main thread pops it and stops, reconfigures and restarts the engine.
//
// NoticeQueue is bounded and lock-free for any number of posting threads; a notice that
// finds it full is dropped and counted. The owner waits for notices by polling WakeFd
// (readable while notices may wait) together with its other descriptors.
//
// Thread roles: Post [any] (never blocks, never allocates; it writes to an eventfd, so
// the audio callback itself does not post); Pop and the rest [control], the owner's
// thread.
#include "devices/DeviceConfig.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zorvanta::platform {

struct DeviceNotice {
    enum Kind : uint8_t {
        BufferSize, // value: the device's new frames per callback
        SampleRate, // value: the device's new rate in hertz
        PortRegistered, // text: a JACK port that appeared
        PortUnregistered, // text: a JACK port that went
        Shutdown, // the audio server or device went away; text: why
        Error, // text: what went wrong
        SourcesChanged, // time to look for MIDI sources that came or went
        MidiSourceConnected, // text: the source now feeding the MIDI input
        MidiSourceLost, // text: the connected source that went away
        Finished, // the file device is done; value: frames written, -1 on failure; text: the file, or why it failed
    };
    Kind kind = Error;
    int64_t value = 0;
    char text[config::kNoticeTextBytes] = {};
};

class NoticeQueue {
public:
    NoticeQueue();
    ~NoticeQueue();
    NoticeQueue(const NoticeQueue&) = delete;
    NoticeQueue& operator=(const NoticeQueue&) = delete;

    // [any] text may be null; it is cut to fit. False, and counted, when full.
    bool Post(DeviceNotice::Kind kind, int64_t value = 0, const char* text = nullptr);
    // [control] The oldest notice; false when none waits.
    bool Pop(DeviceNotice& out);
    // [control] A descriptor that polls readable while notices may wait; -1 when the
    // system gave none (the owner then polls Pop on a timer).
    int WakeFd() const { return m_wakeFd; }
    // [control] Clears WakeFd's readiness; call before popping everything.
    void Acknowledge();
    // [any]
    uint32_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    static constexpr size_t kSize = config::kNoticeQueueSize;
    static_assert((kSize & (kSize - 1)) == 0, "the queue's size is a power of two");
    struct Cell {
        std::atomic<size_t> sequence;
        DeviceNotice notice;
    };
    Cell m_cells[kSize];
    alignas(64) std::atomic<size_t> m_enqueue {0};
    alignas(64) std::atomic<size_t> m_dequeue {0};
    std::atomic<uint32_t> m_dropped {0};
    int m_wakeFd = -1;
};

} // namespace Zorvanta::platform
