#pragma once
// A JACK client of the test's own, "kvtest": its MIDI output "midi_out" sends the messages
// handed to Send in the next cycle, each at its frame; its inputs "in_l" and "in_r" record
// from the moment it starts.
#include "WaitFor.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

class JackPlayer {
public:
    // A minute: a loaded machine's tests may take long and retry.
    static constexpr size_t kRecordFrames = 48000 * 60;
    struct Message {
        int frame; // within the cycle
        uint8_t bytes[3];
    };
    static Message Note(int frame, int status, int key, int velocity)
    {
        return {frame, {static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}};
    }

    // withMidi false: the MIDI output comes later, with AddMidiPort.
    explicit JackPlayer(const std::string& server, bool withMidi = true)
    {
        // No server of the test's own (it could not start): no client, and none of
        // another server's either.
        if (server.empty())
            return;
        // A server that has just answered its first client can still refuse the next for
        // a moment.
        WaitFor([&] {
            jack_status_t status {};
            client = jack_client_open("kvtest", JackOptions(JackNoStartServer | JackServerName), &status, server.c_str());
            return client != nullptr;
        }, 5);
        if (!client)
            return;
        in[0] = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in[1] = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (withMidi)
            AddMidiPort();
        jack_set_process_callback(client, &JackPlayer::Process, this);
        jack_activate(client);
    }
    ~JackPlayer()
    {
        if (client)
            jack_client_close(client);
    }
    JackPlayer(const JackPlayer&) = delete;
    JackPlayer& operator=(const JackPlayer&) = delete;

    void AddMidiPort() { midi.store(jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)); }
    void RemoveMidiPort() { jack_port_unregister(client, midi.exchange(nullptr)); }

    // The recorded frame at which the cycle that carried them began, once sent; -1 when
    // they did not go out in time.
    int64_t Send(const std::vector<Message>& messages)
    {
        if (!WaitFor([&] { return pending.load() == 0; }))
            return -1;
        const size_t n = std::min(messages.size(), queue.size());
        std::copy(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(n), queue.begin());
        sentAt.store(-1);
        pending.store(static_cast<int>(n));
        if (!WaitFor([&] { return pending.load() == 0; }))
            return -1;
        return sentAt.load();
    }

    // Connects two ports, retrying while they are not there yet.
    bool Connect(const char* from, const char* to)
    {
        return WaitFor([&] {
            const int rc = jack_connect(client, from, to);
            return rc == 0 || rc == EEXIST;
        });
    }
    // Whether the ports are connected, whoever owns them.
    bool Connected(const char* port, const char* other) const
    {
        const char** ports = jack_port_get_all_connections(client, jack_port_by_name(client, port));
        bool found = false;
        for (int i = 0; ports && ports[i]; ++i)
            found = found || std::string(ports[i]) == other;
        jack_free(ports);
        return found;
    }

    int64_t Recorded() const { return static_cast<int64_t>(recorded.load()); }
    float Left(int64_t frame) const { return left[static_cast<size_t>(frame)]; }
    float Right(int64_t frame) const { return right[static_cast<size_t>(frame)]; }
    // The first recorded frame in [from, to) whose left sample is not 0, or -1.
    int64_t FirstSound(int64_t from, int64_t to = INT64_MAX) const
    {
        for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, Recorded()); ++i)
            if (left[static_cast<size_t>(i)] != 0.0f)
                return i;
        return -1;
    }
    float Peak(int64_t from, int64_t to) const
    {
        float peak = 0.0f;
        for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, Recorded()); ++i)
            peak = std::max({peak, std::fabs(left[static_cast<size_t>(i)]), std::fabs(right[static_cast<size_t>(i)])});
        return peak;
    }

    jack_client_t* client = nullptr;

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* me = static_cast<JackPlayer*>(self);
        const size_t at = me->recorded.load();
        if (jack_port_t* port = me->midi.load()) {
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            if (const int n = me->pending.load()) {
                for (int i = 0; i < n; ++i) {
                    const Message& m = me->queue[static_cast<size_t>(i)];
                    const auto frame = static_cast<jack_nframes_t>(std::clamp(m.frame, 0, static_cast<int>(frames) - 1));
                    jack_midi_event_write(buffer, frame, m.bytes, 3);
                }
                me->sentAt.store(static_cast<int64_t>(at));
                me->pending.store(0);
            }
        }
        if (at + frames <= kRecordFrames) {
            const auto* l = static_cast<const float*>(jack_port_get_buffer(me->in[0], frames));
            const auto* r = static_cast<const float*>(jack_port_get_buffer(me->in[1], frames));
            std::copy(l, l + frames, me->left.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(r, r + frames, me->right.begin() + static_cast<std::ptrdiff_t>(at));
            me->recorded.store(at + frames);
        }
        return 0;
    }

    jack_port_t* in[2] = {};
    std::atomic<jack_port_t*> midi {nullptr};
    std::array<Message, 64> queue {};
    std::atomic<int> pending {0};
    std::atomic<int64_t> sentAt {-1};
    std::vector<float> left = std::vector<float>(kRecordFrames), right = std::vector<float>(kRecordFrames);
    std::atomic<size_t> recorded {0};
};

} // namespace kvtest
