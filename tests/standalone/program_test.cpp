// The program kavelin as a user runs it: offline renders through the file device, the
// device listing and the command line's refusals.
#include "ProgramRun.h"
#include "SignalKit.h"
#include "SmfKit.h"
#include "WavKit.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRig {
    ProgramRig()
    {
        // No JACK server of anyone's is asked.
        xdg.Set("JACK_DEFAULT_SERVER", "kavelin-none-" + std::to_string(getpid()));
        xdg.Set("KAVELIN_FAKE_ENGINE_LOG", xdg.dir.file("engine.log"));
        xdg.Set("KAVELIN_FAKE_ENGINE_MODE", "");
    }
    int Run(const std::vector<std::string>& args) { return kvtest::RunToEnd(KAVELIN_PROGRAM, args, &err, &out); }

    kvtest::XdgFolders xdg;
    std::string out, err;
};

TEST(KavelinProgram, ARenderPlaysTheMidiFileThroughTheEngineAtItsFramesAndAddsTheTail)
{
    ProgramRig rig;
    // 480 ticks per quarter at 120 beats per minute: a note from 1.0 s to 1.5 s.
    const std::string mid = rig.xdg.dir.file("note.mid");
    kvtest::WriteFileBytes(mid,
        smfkit::Header(0, 1, 480) + smfkit::Track().tempo(0, 500000).on(960, 0, 60, 127).off(480, 0, 60).end().chunk());
    const std::string wav = rig.xdg.dir.file("out.wav");
    ASSERT_EQ(rig.Run({"--render", mid, "--out", wav, "--engine", KAVELIN_FAKE_ENGINE_BUNDLE}), 0) << rig.err;
    EXPECT_NE(rig.out.find("into " + wav), std::string::npos) << rig.out;

    kvtest::FloatWav w;
    ASSERT_TRUE(kvtest::ReadFloatWav(wav, w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.Frames(), static_cast<size_t>(44100 * 3.5)) << "the last message, then a tail of two seconds";
    EXPECT_EQ(w.FirstSound(), 44100u) << "the note plays at its own frame";
    EXPECT_EQ(w.At(44100, 1), 1.0f);
    EXPECT_EQ(w.FirstSound(44100 + 22050), w.Frames()) << "and ends at its own";

    // A render saves nothing, so the user's state stays as it was.
    EXPECT_EQ(kvtest::ReadFileBytes(rig.xdg.dir.file("engine.log")).find("GetState"), std::string::npos);
}

TEST(KavelinProgram, TheBuiltInPhraseRendersThroughTheEngineAndTheDemoBankOfTheBuild)
{
    ProgramRig rig;
    const std::string wav = rig.xdg.dir.file("demo.wav");
    ASSERT_EQ(rig.Run({"--render", "--out", wav}), 0) << rig.err;
    EXPECT_NE(rig.out.find("rendered the built-in phrase into " + wav), std::string::npos) << rig.out;
    EXPECT_EQ(rig.err.find("no instrument"), std::string::npos) << "the engine inside Kavelin.app finds the demo bank\n"
                                                                 << rig.err;
    kvtest::FloatWav w;
    ASSERT_TRUE(kvtest::ReadFloatWav(wav, w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_GT(w.Frames(), 44100u * 12);
    for (float x : w.samples)
        ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f) << x;

    // The chord held from 0.2 s is silent until the first stroke at 0.25 s strums it; the
    // strumming of each bar (2.5 s long) and the picked run after the fourth sound.
    const size_t stroke = 44100 / 4;
    EXPECT_GE(w.FirstSound(), stroke);
    EXPECT_LT(w.FirstSound(), stroke + 44100 / 20);
    for (double at : {0.3, 2.8, 5.3, 7.8, 10.3}) {
        const auto from = static_cast<size_t>(at * 44100) * 2;
        EXPECT_GT(kvtest::Peak(w.samples, from, from + 44100), 0.05) << "sound at " << at << " s";
    }
    EXPECT_GT(kvtest::Peak(w.samples), 0.2) << "the main job's render is well above silence";
}

TEST(KavelinProgram, WhatTheCommandLineRefusesEndsWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    ProgramRig rig;
    const std::string wav = rig.xdg.dir.file("x.wav");
    const std::string damaged = rig.xdg.dir.file("damaged.mid");
    kvtest::WriteFileBytes(damaged, smfkit::Header(0, 1, 480) + std::string("MTrk\x00\x00\x01\x00\x00\x90", 10));
    const Case cases[] = {
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--render", "--list-devices", "--out", wav}, 2, "do not go together"},
        {{"--out", wav}, 2, "--out goes with --render"},
        {{"--render"}, 2, "--render needs --out"},
        {{"--engine"}, 2, "--engine needs a path"},
        {{"--render", rig.xdg.dir.file("absent.mid"), "--out", wav}, 1, "Kavelin Error: Can't connect to MIDI input"},
        {{"--render", damaged, "--out", wav}, 1, "Kavelin Error: Can't connect to MIDI input"},
        {{"--render", "--out", rig.xdg.dir.file("no/such/folder/x.wav"), "--engine", KAVELIN_FAKE_ENGINE_BUNDLE}, 1,
            "Kavelin Error: Can't connect to Audio output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(rig.Run(c.args), c.status);
        EXPECT_NE(rig.err.find(c.says), std::string::npos) << rig.err;
    }
    EXPECT_EQ(rig.Run({"--help"}), 0);
    EXPECT_NE(rig.out.find("--render"), std::string::npos);
}

TEST(KavelinProgram, TheDeviceListingNamesWhatAudioOutAndMidiInTake)
{
    ProgramRig rig;
    ASSERT_EQ(rig.Run({"--list-devices"}), 0) << rig.err;
    EXPECT_NE(rig.out.find("Audio outputs for \"AudioOut\" (ALSA):\n"), std::string::npos) << rig.out;
    EXPECT_NE(rig.out.find("MIDI sources for \"MidiIn\" (ALSA):\n"), std::string::npos) << rig.out;
}

} // namespace
