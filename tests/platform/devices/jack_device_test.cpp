// The JACK device against a real server: jackd with its dummy backend, started by the
// test under a name of its own, and a JACK client of the test's own that plays MIDI into
// "midi_in" and records "out_1" and "out_2".
#include "DeviceKit.h"
#include "JackServer.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace devkit;

namespace {

// The test's own client: records what reaches its two inputs and sends one note-on at a
// chosen frame of the next cycle.
class Player {
public:
    static constexpr size_t kRecordFrames = 48000 * 8;

    explicit Player(const std::string& server)
    {
        jack_status_t status {};
        client = jack_client_open("kvtest", JackOptions(JackNoStartServer | JackServerName), &status, server.c_str());
        if (!client)
            return;
        in[0] = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in[1] = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &Player::Process, this);
        jack_activate(client);
    }
    ~Player()
    {
        if (client)
            jack_client_close(client);
    }

    void AddMidiPort() { midi = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0); }

    // Sends the note at frame `at` of a coming cycle; the recorded frame where the cycle
    // that carried it began, once sent.
    void SendNoteAt(int at)
    {
        sentAt.store(-1);
        noteAt.store(at);
    }

    int64_t FirstSoundFrom(int64_t from) const
    {
        const auto n = static_cast<int64_t>(recorded.load());
        for (int64_t i = std::max<int64_t>(from, 0); i < n; ++i)
            if (left[static_cast<size_t>(i)] != 0.0f)
                return i;
        return -1;
    }

    jack_client_t* client = nullptr;
    jack_port_t* in[2] = {};
    std::atomic<jack_port_t*> midi {nullptr};
    std::vector<float> left = std::vector<float>(kRecordFrames), right = std::vector<float>(kRecordFrames);
    std::atomic<size_t> recorded {0};
    std::atomic<int> noteAt {-1};
    std::atomic<int64_t> sentAt {-1};

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* me = static_cast<Player*>(self);
        if (jack_port_t* port = me->midi.load()) {
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            const int at = me->noteAt.exchange(-1);
            if (at >= 0 && at < static_cast<int>(frames)) {
                const jack_midi_data_t note[3] = {0x90, 60, 127};
                jack_midi_event_write(buffer, static_cast<jack_nframes_t>(at), note, 3);
                me->sentAt.store(static_cast<int64_t>(me->recorded.load()));
            }
        }
        const size_t at = me->recorded.load();
        if (at + frames <= kRecordFrames) {
            const auto* l = static_cast<const float*>(jack_port_get_buffer(me->in[0], frames));
            const auto* r = static_cast<const float*>(jack_port_get_buffer(me->in[1], frames));
            std::copy(l, l + frames, me->left.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(r, r + frames, me->right.begin() + static_cast<std::ptrdiff_t>(at));
            me->recorded.store(at + frames);
        }
        return 0;
    }
};

TEST(JackDevice, PlaysMidiAtItsFrameIntoTheOutputsAndFollowsTheServer)
{
    kvtest::JackServer server;
    if (!server.Up())
        GTEST_SKIP() << server.why;
    setenv("JACK_DEFAULT_SERVER", server.name.c_str(), 1);

    FakeEngine engine;
    AudioIO io;
    DeviceOptions options;
    options.connectOutputs = true;
    io.SetDevices(MakeDevices(options, io.Context()));
    ASSERT_NE(io.Output(), nullptr);
    ASSERT_STREQ(io.Output()->System(), "JACK");
    io.SetEngine(&engine);

    // The MIDI port asked for is not there yet: it is connected once it appears.
    EXPECT_EQ(io.OpenMidiInput("kvtest:midi_out"), device_status::kNoSource);
    Player player(server.name);
    ASSERT_NE(player.client, nullptr);
    player.AddMidiPort();
    ASSERT_TRUE(PumpUntil(io, [&] { return io.Input()->IsConnected(); }));
    EXPECT_TRUE(jack_port_connected_to(jack_port_by_name(player.client, "Kavelin:midi_in"), "kvtest:midi_out"));

    ASSERT_EQ(io.OpenAudioOutput(""), 0) << io.Output()->LastError();
    EXPECT_EQ(io.SampleRate(), 48000.0);
    EXPECT_EQ(io.BlockFrames(), 256);
    // --connect: the first two physical playback ports.
    EXPECT_TRUE(jack_port_connected_to(jack_port_by_name(player.client, "Kavelin:out_1"), "system:playback_1"));
    EXPECT_TRUE(jack_port_connected_to(jack_port_by_name(player.client, "Kavelin:out_2"), "system:playback_2"));
    ASSERT_EQ(jack_connect(player.client, "Kavelin:out_1", "kvtest:in_l"), 0);
    ASSERT_EQ(jack_connect(player.client, "Kavelin:out_2", "kvtest:in_r"), 0);
    ASSERT_TRUE(io.StartEngine());

    const auto playAndFind = [&](int at) {
        player.SendNoteAt(at);
        int64_t found = -1;
        PumpUntil(io, [&] {
            const int64_t sent = player.sentAt.load();
            found = sent >= 0 ? player.FirstSoundFrom(sent) : -1;
            return found >= 0;
        });
        return found;
    };
    const int64_t first = playAndFind(100);
    ASSERT_GE(first, 0) << "no sound reached the recorder";
    EXPECT_EQ(first % 256, 100); // the note's frame within the cycle is kept
    EXPECT_EQ(player.right[static_cast<size_t>(first)], -1.0f);

    // A new buffer size reaches the engine through the main thread, and it plays on.
    ASSERT_EQ(jack_set_buffer_size(player.client, 128), 0);
    ASSERT_TRUE(PumpUntil(io, [&] { return engine.block.load() == 128; }));
    EXPECT_TRUE(io.EngineRunning());
    const int64_t second = playAndFind(50);
    ASSERT_GE(second, 0);
    EXPECT_EQ(second % 128, 50);
    EXPECT_EQ(engine.oversized.load(), 0);
    EXPECT_EQ(engine.wrongCalls.load(), 0);

    const std::string listing = DescribeDevices(io.Output(), io.Input());
    EXPECT_NE(listing.find("  system:playback_1\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  kvtest:midi_out\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Kavelin:"), std::string::npos) << listing;

    // The source going away is told.
    bool lost = false;
    jack_port_unregister(player.client, player.midi.exchange(nullptr));
    EXPECT_TRUE(PumpUntil(io, [&] { return lost; }, [&](const DeviceNotice& n) {
        lost = lost || n.kind == DeviceNotice::MidiSourceLost;
    }));
    io.CloseAudioOutput();
    io.SetDevices({});
    unsetenv("JACK_DEFAULT_SERVER");
}

} // namespace
