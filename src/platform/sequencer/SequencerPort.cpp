/*
 * Carries MIDI bytes from any thread to the subscribers of an ALSA sequencer port. Send pushes a
 * packet into the ring and posts a semaphore; the one sender thread, alive between Open and Close,
 * wakes, empties the ring, encodes each packet into events and writes them out. The queued and
 * written counters let Flush tell when the sender has caught up, and mOpen decides whether Send
 * takes anything.
 */
#include "platform/sequencer/SequencerPort.h"

#include "platform/sequencer/PacketRing.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <semaphore.h>
#include <unistd.h>

namespace Zorvanta::platform {

struct SequencerPort::State {
    PacketRing ring;
    sem_t wake;
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> queued {0};
    std::atomic<uint64_t> written {0};
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* encoder = nullptr;
    int port = -1;
    std::thread sender;

    State() { ::sem_init(&wake, 0, 0); }
    ~State() { ::sem_destroy(&wake); }

    void Run(std::atomic<uint32_t>& dropped)
    {
        uint8_t bytes[seqconfig::kPacketBytes];
        for (;;) {
            // A signal can end the wait early with EINTR; that is no wake-up, so the wait starts
            // again.
            while (::sem_wait(&wake) != 0 && errno == EINTR) {
            }
            // One wake-up empties the whole ring. Posts left over from packets already taken find
            // nothing to pop and lead back to the wait.
            for (;;) {
                const size_t length = ring.Pop(bytes);
                if (length == 0)
                    break;
                if (!Write(bytes, length))
                    dropped.fetch_add(1);
                // Failed packets count as well, or Flush would wait for them until its timeout.
                written.fetch_add(1);
            }
            // Tested only once the ring is empty, so packets queued before Close are still handed
            // to the sequencer.
            if (stop.load())
                return;
        }
    }

    bool Write(const uint8_t* bytes, size_t length)
    {
        bool ok = true;
        // A packet may hold several messages, and the encoder stops at the end of each: 90 3C 40
        // 80 3C 00 is taken as three bytes, then three more, giving two events.
        while (length > 0) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            const long used = snd_midi_event_encode(encoder, bytes, static_cast<long>(length), &ev);
            if (used <= 0)
                return false;
            bytes += used;
            length -= static_cast<size_t>(used);
            if (ev.type == SND_SEQ_EVENT_NONE)
                continue; // the message goes on in the next bytes
            snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
            snd_seq_ev_set_subs(&ev);
            snd_seq_ev_set_direct(&ev);
            if (snd_seq_event_output_direct(seq, &ev) < 0)
                ok = false;
        }
        return ok;
    }
};

SequencerPort::SequencerPort()
    : mState(std::make_unique<State>())
{
}

SequencerPort::~SequencerPort()
{
    Close();
}

int SequencerPort::Open(const char* clientName, const char* portName, const char* sequencer)
{
    if (mOpen.load())
        return EBUSY;
    if (!sequencer)
        sequencer = "default";
    // Ask the device before the library does, so that a machine without one gets our
    // error number and no lines from the library on standard error.
    if ((std::strcmp(sequencer, "default") == 0 || std::strcmp(sequencer, "hw") == 0)
        && ::access("/dev/snd/seq", R_OK | W_OK) != 0)
        return errno;
    State& s = *mState;
    int err = snd_seq_open(&s.seq, sequencer, SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    if (err < 0) {
        s.seq = nullptr;
        return -err;
    }
    snd_seq_set_client_name(s.seq, clientName ? clientName : "");
    s.port = snd_seq_create_simple_port(s.seq, portName ? portName : "",
        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (s.port < 0) {
        err = s.port;
        snd_seq_close(s.seq);
        s.seq = nullptr;
        return -err;
    }
    err = snd_midi_event_new(seqconfig::kEncoderBytes, &s.encoder);
    if (err < 0) {
        snd_seq_close(s.seq);
        s.seq = nullptr;
        return -err;
    }
    // Whatever was left from an earlier opening is not sent.
    uint8_t stale[seqconfig::kPacketBytes];
    // The sender is not running yet, so this thread may act as the ring's single reader.
    while (s.ring.Pop(stale) > 0) {
    }
    s.queued.store(0);
    s.written.store(0);
    s.stop.store(false);
    mClient.store(snd_seq_client_id(s.seq));
    mPort.store(s.port);
    s.sender = std::thread([this] { mState->Run(mDropped); });
    // Set last, so Send accepts nothing before the port, encoder and sender exist.
    mOpen.store(true);
    return 0;
}

void SequencerPort::Close()
{
    // The exchange lets one call through; a second Close, or the destructor after Close, does
    // nothing.
    if (!mOpen.exchange(false))
        return;
    State& s = *mState;
    s.stop.store(true);
    ::sem_post(&s.wake);
    // The sender uses the encoder and the sequencer handle, so it must have ended before either is
    // released.
    if (s.sender.joinable())
        s.sender.join();
    snd_midi_event_free(s.encoder);
    s.encoder = nullptr;
    snd_seq_delete_simple_port(s.seq, s.port);
    snd_seq_close(s.seq);
    s.seq = nullptr;
    s.port = -1;
    mClient.store(-1);
    mPort.store(-1);
}

bool SequencerPort::Send(const uint8_t* bytes, size_t length)
{
    if (!mOpen.load() || !bytes || length == 0 || length > seqconfig::kPacketBytes)
        return false;
    State& s = *mState;
    // Length was checked above, so a refusal here means a full ring, and only that is counted as
    // dropped.
    if (!s.ring.Push(bytes, length)) {
        mDropped.fetch_add(1);
        return false;
    }
    s.queued.fetch_add(1);
    ::sem_post(&s.wake);
    return true;
}

bool SequencerPort::Flush(int timeoutMs)
{
    State& s = *mState;
    // The target is fixed at entry: with 5 queued and 3 written it waits for 5, however many
    // packets follow.
    const uint64_t target = s.queued.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (mOpen.load() && s.written.load() < target) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return s.written.load() >= target;
}

} // namespace Zorvanta::platform
