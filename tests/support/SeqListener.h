#pragma once
// A client of the ALSA sequencer that finds a port by its names, subscribes to it and
// reads what it sends back as MIDI bytes, for tests of our virtual port. Programs that
// include it link ALSA. Usable only where /dev/snd/seq is; HaveSequencer tells.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace kvtest {

inline bool HaveSequencer()
{
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

class SeqListener {
public:
    SeqListener()
    {
        if (snd_seq_open(&mSeq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
            mSeq = nullptr;
            return;
        }
        snd_seq_set_client_name(mSeq, "Kavelin test listener");
        mPort = snd_seq_create_simple_port(mSeq, "listen", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (snd_midi_event_new(256, &mDecoder) == 0)
            snd_midi_event_no_status(mDecoder, 1); // every message with its status byte
        else
            mDecoder = nullptr;
    }
    ~SeqListener()
    {
        if (mDecoder)
            snd_midi_event_free(mDecoder);
        if (mSeq)
            snd_seq_close(mSeq);
    }
    SeqListener(const SeqListener&) = delete;
    SeqListener& operator=(const SeqListener&) = delete;

    bool ok() const { return mSeq && mPort >= 0 && mDecoder; }

    // The address of the port with these names, if a client of this process has it. Test
    // programs running side by side open ports of the same names; only our own counts
    // (kernels that do not report a client's process give -1: the names alone decide).
    bool Find(const char* clientName, const char* portName, int& client, int& port)
    {
        snd_seq_client_info_t* ci;
        snd_seq_port_info_t* pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(mSeq, ci) >= 0) {
            if (std::strcmp(snd_seq_client_info_get_name(ci), clientName) != 0)
                continue;
            const int pid = snd_seq_client_info_get_pid(ci);
            if (pid >= 0 && pid != ::getpid())
                continue;
            snd_seq_port_info_set_client(pi, snd_seq_client_info_get_client(ci));
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(mSeq, pi) >= 0) {
                if (std::strcmp(snd_seq_port_info_get_name(pi), portName) == 0) {
                    client = snd_seq_port_info_get_client(pi);
                    port = snd_seq_port_info_get_port(pi);
                    return true;
                }
            }
        }
        return false;
    }

    bool Subscribe(int client, int port) { return snd_seq_connect_from(mSeq, mPort, client, port) == 0; }

    // The MIDI bytes of what arrives, until at least `bytes` are read or the time is up.
    std::vector<uint8_t> Read(size_t bytes, int timeoutMs = 2000)
    {
        std::vector<uint8_t> out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < bytes && std::chrono::steady_clock::now() < until) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(mSeq, &ev) < 0 || !ev) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            unsigned char buffer[64];
            const long n = snd_midi_event_decode(mDecoder, buffer, sizeof buffer, ev);
            if (n > 0)
                out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }

private:
    snd_seq_t* mSeq = nullptr;
    int mPort = -1;
    snd_midi_event_t* mDecoder = nullptr;
};

} // namespace kvtest
