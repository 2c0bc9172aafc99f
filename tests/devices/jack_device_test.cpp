// The JACK device against a real server: jackd with its dummy backend, started by the
// test under a name of its own, and a JACK client of the test's own that plays MIDI into
// "midi_in" and records "out_1" and "out_2".
#include "DeviceKit.h"
#include "JackPlayer.h"
#include "JackServer.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <cstdlib>
#include <string>

using namespace devkit;

namespace {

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
    kvtest::JackPlayer player(server.name, false);
    ASSERT_NE(player.client, nullptr);
    player.AddMidiPort();
    ASSERT_TRUE(PumpUntil(io, [&] { return io.Input()->IsConnected(); }));
    // Other clients see a new connection once the server's next cycle has taken it in.
    EXPECT_TRUE(kvtest::WaitFor([&] { return player.Connected("Kavelin:midi_in", "kvtest:midi_out"); }, 5));

    ASSERT_EQ(io.OpenAudioOutput(""), 0) << io.Output()->LastError();
    EXPECT_EQ(io.SampleRate(), 48000.0);
    EXPECT_EQ(io.BlockFrames(), 256);
    // --connect: the first two physical playback ports.
    EXPECT_TRUE(kvtest::WaitFor([&] { return player.Connected("Kavelin:out_1", "system:playback_1"); }, 5));
    EXPECT_TRUE(kvtest::WaitFor([&] { return player.Connected("Kavelin:out_2", "system:playback_2"); }, 5));
    ASSERT_TRUE(player.Connect("Kavelin:out_1", "kvtest:in_l"));
    ASSERT_TRUE(player.Connect("Kavelin:out_2", "kvtest:in_r"));
    ASSERT_TRUE(io.StartEngine());

    int64_t sent = -1;
    // What the engine and the recorder saw, for a failure to tell.
    const auto seen = [&] {
        std::string text = "sent at " + std::to_string(sent) + ", recorded " + std::to_string(player.Recorded())
            + ", resumes " + std::to_string(engine.resumes.load()) + ", suspends " + std::to_string(engine.suspends.load())
            + ", pieces " + std::to_string(engine.pieces.load()) + ", wrong calls "
            + std::to_string(engine.wrongCalls.load()) + ", misplaced " + std::to_string(engine.misplaced.load())
            + ", xruns " + std::to_string(io.Stats().xruns) + ", MIDI dropped " + std::to_string(io.Stats().midiDropped)
            + "; events:";
        for (const FakeEngine::Event& e : engine.Events())
            text += " " + std::to_string(e.status) + "@" + std::to_string(e.frame) + "+" + std::to_string(e.delta);
        return text;
    };
    // A cycle the server runs late on a loaded machine loses its MIDI, as JACK does: a note
    // not heard within a second of the server's time is sent again.
    const auto playAndFind = [&](int at) {
        int64_t found = -1;
        for (int i = 0; i < 10 && found < 0; ++i) {
            sent = player.Send({kvtest::JackPlayer::Note(at, 0x90, 60, 127)});
            if (sent < 0)
                return found;
            PumpUntil(io, [&] {
                found = player.FirstSound(sent, sent + 48000);
                return found >= 0 || player.Recorded() >= sent + 48000;
            });
        }
        return found;
    };
    const int64_t first = playAndFind(100);
    ASSERT_GE(first, 0) << "no sound reached the recorder; " << seen();
    EXPECT_EQ(first % 256, 100); // the note's frame within the cycle is kept
    EXPECT_EQ(player.Right(first), -1.0f);

    // A new buffer size reaches the engine through the main thread, and it plays on.
    ASSERT_EQ(jack_set_buffer_size(player.client, 128), 0);
    ASSERT_TRUE(PumpUntil(io, [&] { return engine.block.load() == 128; }));
    EXPECT_TRUE(io.EngineRunning());
    const int64_t second = playAndFind(50);
    ASSERT_GE(second, 0) << seen();
    EXPECT_EQ(second % 128, 50);
    EXPECT_EQ(engine.oversized.load(), 0);
    EXPECT_EQ(engine.wrongCalls.load(), 0);

    const std::string listing = DescribeDevices(io.Output(), io.Input());
    EXPECT_NE(listing.find("  system:playback_1\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  kvtest:midi_out\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Kavelin:"), std::string::npos) << listing;

    // The source going away is told.
    bool lost = false;
    player.RemoveMidiPort();
    EXPECT_TRUE(PumpUntil(io, [&] { return lost; }, [&](const DeviceNotice& n) {
        lost = lost || n.kind == DeviceNotice::MidiSourceLost;
    }));
    io.CloseAudioOutput();
    io.SetDevices({});
    unsetenv("JACK_DEFAULT_SERVER");
}

} // namespace
