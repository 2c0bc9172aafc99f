// The program kavelin on a JACK server of the test's own (jackd with its dummy backend):
// a JACK client of the test's plays into "midi_in" and records "out_1" and "out_2"; the
// server changes its buffer size under the running program; SIGTERM and SIGINT end it the
// normal way, with its state and tempo saved, and the next start restores them.
#include "FixtureBank.h"
#include "JackPlayer.h"
#include "JackServer.h"
#include "ProgramRun.h"
#include "ToneBank.h"
#include "XdgFolders.h"

#include "platform/PreferenceFile.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Zorvanta::platform::PreferenceFile;
using Zorvanta::platform::PreferenceScope;
using Zorvanta::platform::PreferenceValue;

namespace {

using kvtest::JackPlayer;
using kvtest::WaitFor;

JackPlayer::Message Note(int frame, int status, int key, int velocity)
{
    return JackPlayer::Note(frame, status, key, velocity);
}

std::string TempoBytes(double tempo)
{
    return std::string(reinterpret_cast<const char*>(&tempo), sizeof tempo);
}

PreferenceValue AppPref(const char* key)
{
    PreferenceFile file;
    file.Open("com.zorvanta.Kavelin", PreferenceScope::kCurrentUser);
    return file.Get({key});
}

void SetAppPref(const char* key, const PreferenceValue& value)
{
    PreferenceFile file;
    ASSERT_TRUE(file.Open("com.zorvanta.Kavelin", PreferenceScope::kCurrentUser));
    ASSERT_TRUE(file.Set({key}, &value));
}

// Until the recorder has taken in frames more after from: time passes on the server's
// clock, which a loaded machine may run late, not on the test's.
bool FramesPass(const JackPlayer& player, int64_t from, int64_t frames)
{
    return WaitFor([&] { return player.Recorded() >= from + frames; });
}

// A cycle the server runs late on a loaded machine loses its MIDI, as JACK does: messages
// whose effect (took, given the frame of the cycle that carried them) does not show within
// a second of the server's time are sent again. That frame, or -1.
int64_t SendUntil(
    JackPlayer& player, const std::vector<JackPlayer::Message>& messages, const std::function<bool(int64_t)>& took)
{
    for (int i = 0; i < 10; ++i) {
        const int64_t sent = player.Send(messages);
        if (sent < 0 || !WaitFor([&] { return took(sent) || player.Recorded() >= sent + 48000; }))
            return -1;
        if (took(sent))
            return sent;
    }
    return -1;
}

// A server, the test's client, temporary XDG folders and the program's settings: its MIDI
// from the test's client, and a tempo of 97.
struct JackRig {
    JackRig()
    {
        xdg.Set("JACK_DEFAULT_SERVER", server.name);
        xdg.Set("KAVELIN_FAKE_ENGINE_LOG", log);
        xdg.Set("KAVELIN_FAKE_ENGINE_MODE", "");
        SetAppPref("MidiIn", PreferenceValue::Text("kvtest:midi_out"));
        SetAppPref("Tempo", PreferenceValue::Bytes(TempoBytes(97.0)));
    }

    // Starts the program and waits until its outputs reach the test's client, its MIDI
    // input is connected and it plays; false (with why in failure) when it does not get
    // there.
    bool Launch(const std::vector<std::string>& args)
    {
        run = std::make_unique<kvtest::ProgramRun>(KAVELIN_PROGRAM, args);
        if (!run->Started() || !player.Connect("Kavelin:out_1", "kvtest:in_l")
            || !player.Connect("Kavelin:out_2", "kvtest:in_r")) {
            failure = "the program's outputs did not appear\n" + run->Err();
            return false;
        }
        if (!WaitFor([&] { return player.Connected("Kavelin:midi_in", "kvtest:midi_out"); })) {
            failure = "the MIDI input was not connected\n" + run->Err();
            return false;
        }
        // Until start-up is done MIDI is dropped, as it is while the engine is stopped.
        if (!WaitFor([&] { return run->Err().find("Kavelin: playing") != std::string::npos; })) {
            failure = "start-up did not end\n" + run->Err();
            return false;
        }
        return true;
    }
    // Ends the program with signal; its exit code.
    int End(int signal)
    {
        run->Signal(signal);
        return run->Wait(30);
    }

    kvtest::JackServer server;
    kvtest::XdgFolders xdg;
    std::string log = xdg.dir.file("engine.log");
    JackPlayer player {server.name};
    std::unique_ptr<kvtest::ProgramRun> run;
    std::string failure;
};

TEST(KavelinOnJack, PlaysMidiAtItsFrameAcrossABufferChangeAndSavesItsStateOnSigterm)
{
    JackRig rig;
    if (!rig.server.Up())
        GTEST_SKIP() << rig.server.why;
    ASSERT_NE(rig.player.client, nullptr);
    rig.xdg.Set("KAVELIN_FAKE_ENGINE_STATE", "state of the first run");
    ASSERT_TRUE(rig.Launch({"--engine", KAVELIN_FAKE_ENGINE_BUNDLE, "--connect"})) << rig.failure;
    EXPECT_TRUE(rig.player.Connected("Kavelin:out_1", "system:playback_1"));
    EXPECT_TRUE(rig.player.Connected("Kavelin:out_2", "system:playback_2"));

    // Silence until the note, which sounds from its own frame of the cycle.
    const auto sounds = [&](int64_t at) { return rig.player.FirstSound(at, at + 48000) >= 0; };
    const int64_t sent = SendUntil(rig.player, {Note(100, 0x90, 60, 127)}, sounds);
    ASSERT_GE(sent, 0) << rig.run->Err();
    const int64_t first = rig.player.FirstSound(sent, sent + 48000);
    EXPECT_EQ(first % 256, 100);
    EXPECT_EQ(rig.player.Peak(sent - 4800, first), 0.0f);

    // The server's buffer shrinks under the running program, which plays on at the new size
    // once its engine has resumed at it (MIDI that comes while it restarts is dropped).
    ASSERT_EQ(jack_set_buffer_size(rig.player.client, 128), 0);
    ASSERT_TRUE(WaitFor([&] { return kvtest::ReadFileBytes(rig.log).find("Resume 48000 128\n") != std::string::npos; }))
        << kvtest::ReadFileBytes(rig.log);
    ASSERT_TRUE(FramesPass(rig.player, rig.player.Recorded(), 1280));
    const int64_t off = SendUntil(rig.player, {Note(0, 0x80, 60, 0)}, [&](int64_t at) {
        const int64_t now = rig.player.Recorded();
        return now > at + 4800 && rig.player.Peak(now - 256, now) == 0.0f;
    });
    ASSERT_GE(off, 0) << rig.run->Err();
    const int64_t again = SendUntil(rig.player, {Note(50, 0x90, 62, 127)}, sounds);
    ASSERT_GE(again, 0) << rig.run->Err();
    EXPECT_EQ(rig.player.FirstSound(again, again + 48000) % 128, 50) << rig.run->Err();
    EXPECT_TRUE(rig.run->Running());

    // SIGTERM: the normal quit, the state and tempo saved.
    EXPECT_EQ(rig.End(SIGTERM), 0) << rig.run->Err();
    EXPECT_EQ(AppPref("State").data, "state of the first run");
    EXPECT_EQ(AppPref("Tempo").data, TempoBytes(97.0));

    // The next start restores that state before it resumes; SIGINT quits the same way.
    std::filesystem::remove(rig.log);
    rig.xdg.Set("KAVELIN_FAKE_ENGINE_STATE", "state of the second run");
    ASSERT_TRUE(rig.Launch({"--engine", KAVELIN_FAKE_ENGINE_BUNDLE})) << rig.failure;
    EXPECT_EQ(rig.End(SIGINT), 0) << rig.run->Err();
    const std::string calls = kvtest::ReadFileBytes(rig.log);
    const size_t restored = calls.find("SetState state of the first run\n");
    ASSERT_NE(restored, std::string::npos) << calls;
    EXPECT_LT(restored, calls.find("Resume 48000 128")) << calls;
    EXPECT_EQ(AppPref("State").data, "state of the second run");
}

// The bank loads on its own thread after start-up, so a stroke is tried until one sounds,
// each let go again when it does not (and chord, held by the caller, let go and pressed
// again before the next try): the cycle that carried the one that sounded and its first
// sounding frame, or -1 for both.
struct Stroke {
    int64_t sent = -1, sound = -1;
};
Stroke StrokeUntilItSounds(JackPlayer& player, int key, const std::vector<JackPlayer::Message>* chord = nullptr)
{
    for (int i = 0; i < 30; ++i) {
        if (chord && i > 0) {
            std::vector<JackPlayer::Message> up = *chord;
            for (JackPlayer::Message& m : up)
                m.bytes[0] = 0x80;
            const int64_t pressed = player.Send(up) < 0 ? -1 : player.Send(*chord);
            if (pressed < 0 || !FramesPass(player, pressed, 4800))
                return {};
        }
        Stroke s;
        s.sent = player.Send({Note(10, 0x90, key, 110)});
        // A second of the server's time for it to sound.
        if (s.sent < 0
            || !WaitFor([&] { return player.FirstSound(s.sent) >= 0 || player.Recorded() >= s.sent + 48000; }))
            return {};
        s.sound = player.FirstSound(s.sent, s.sent + 48000);
        if (s.sound >= 0)
            return s;
        player.Send({Note(0, 0x80, key, 0)});
    }
    return {};
}

TEST(KavelinOnJack, TheWholeEngineRunsOnTheServerWithTheTestBank)
{
    JackRig rig;
    if (!rig.server.Up())
        GTEST_SKIP() << rig.server.why;
    ASSERT_NE(rig.player.client, nullptr);
    // The test bank, in a bank folder the user's bank list names, and the build's engine
    // bundle, whose own folder lists no bank (the one inside Kavelin.app names the demo bank).
    const std::string banks = rig.xdg.dir.file("banks") + "/";
    std::filesystem::create_directories(banks);
    kvtest::WriteFileBytes(banks + "Kavel4_0AC44.zvn", kvtest::WriteBank(kvtest::BankWithWave(kvtest::SineWave(220.0, 96000))));
    const std::string product = rig.xdg.userData() + "/Zorvanta/Kavelin/";
    std::filesystem::create_directories(product);
    kvtest::WriteFileBytes(product + "zvsmple.ini", "[AdditionalBankPaths]\n" + banks + "\n");
    const std::vector<std::string> args = {"--engine", KAVELIN_ENGINE_BUNDLE};
    ASSERT_TRUE(rig.Launch(args)) << rig.failure;

    // With the factory defaults the keys left of the split make the chord, which sounds
    // only when a stroke key strums it and rings while it is held; letting the chord keys
    // go damps the strings.
    const std::vector<JackPlayer::Message> chord = {Note(0, 0x90, 48, 100), Note(1, 0x90, 52, 100), Note(2, 0x90, 55, 100)};
    const int64_t held = rig.player.Send(chord);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(FramesPass(rig.player, held, 9600));
    const Stroke stroke = StrokeUntilItSounds(rig.player, 79, &chord);
    ASSERT_GE(stroke.sound, 0) << "the stroke sounds\n" << rig.run->Err();
    EXPECT_EQ(rig.player.Peak(held - 4800, stroke.sent), 0.0f) << "silence before the stroke";
    ASSERT_TRUE(FramesPass(rig.player, stroke.sound, 14400));
    const float loud = rig.player.Peak(stroke.sound, stroke.sound + 9600);
    const int64_t off = rig.player.Send({Note(0, 0x80, 79, 0)});
    ASSERT_GE(off, 0);
    EXPECT_GT(rig.player.Peak(off - 4800, off), 0.0f) << "the strings ring while the stroke key is held";
    ASSERT_TRUE(WaitFor([&] { return rig.player.Recorded() > off + 9600; }));
    EXPECT_GT(rig.player.Peak(off + 4800, off + 9600), 0.0f) << "and on after it, while the chord is held";
    const int64_t up = SendUntil(rig.player, {Note(0, 0x80, 48, 0), Note(1, 0x80, 52, 0), Note(2, 0x80, 55, 0)},
        [&](int64_t at) { return rig.player.Recorded() > at + 24000 && rig.player.Peak(at + 9600, at + 24000) == 0.0f; });
    EXPECT_GE(up, 0) << "letting the chord go damps them";

    // The server's buffer shrinks under the running program, which plays on at the new size.
    // Restarting the engine for it lets go of every key, and the program restarts it when its
    // own thread gets to it: the chord is pressed again with each try until a stroke sounds.
    ASSERT_EQ(jack_set_buffer_size(rig.player.client, 128), 0);
    ASSERT_TRUE(WaitFor([&] { return jack_get_buffer_size(rig.player.client) == 128; }));
    const int64_t repressed = rig.player.Send(chord);
    ASSERT_GE(repressed, 0);
    ASSERT_TRUE(FramesPass(rig.player, repressed, 4800));
    EXPECT_GE(StrokeUntilItSounds(rig.player, 81, &chord).sound, 0) << "the up-stroke sounds at 128 frames\n"
                                                                    << rig.run->Err();
    EXPECT_TRUE(rig.run->Running()) << rig.run->Err();

    // The volume knob turned down (controller 7) is part of the state saved at quit...
    // (sent in three cycles: the server may lose one's MIDI), once the program has played past it.
    int64_t knob = -1;
    for (int i = 0; i < 3; ++i) {
        knob = rig.player.Send({Note(0, 0x80, 81, 0), Note(1, 0xB0, 7, 20)});
        ASSERT_GE(knob, 0);
    }
    ASSERT_TRUE(FramesPass(rig.player, knob, 4800));
    EXPECT_EQ(rig.End(SIGTERM), 0) << rig.run->Err();
    const PreferenceValue saved = AppPref("State");
    EXPECT_EQ(saved.type, PreferenceValue::kBytes);
    EXPECT_FALSE(saved.data.empty());
    EXPECT_EQ(AppPref("Tempo").data, TempoBytes(97.0));

    // ...so after a restart over it the same chord and stroke sound far quieter.
    ASSERT_TRUE(rig.Launch(args)) << rig.failure;
    const int64_t pressed = rig.player.Send(chord);
    ASSERT_GE(pressed, 0);
    ASSERT_TRUE(FramesPass(rig.player, pressed, 9600));
    const Stroke again = StrokeUntilItSounds(rig.player, 79, &chord);
    ASSERT_GE(again.sound, 0) << rig.run->Err();
    ASSERT_TRUE(FramesPass(rig.player, again.sound, 14400));
    EXPECT_LT(rig.player.Peak(again.sound, again.sound + 9600), loud / 4) << "the restored volume knob";
    EXPECT_EQ(rig.End(SIGTERM), 0) << rig.run->Err();
}

} // namespace
