// The program kavelin as a user runs it: offline renders through the file device, the
// device listing and the command line's refusals.
#include "ProgramRun.h"
#include "SignalKit.h"
#include "SmfKit.h"
#include "WavKit.h"
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRig {
    ProgramRig()
    {
        // No JACK server of anyone's is asked, and the traces stay off unless a case asks.
        xdg.Set("JACK_DEFAULT_SERVER", "kavelin-none-" + std::to_string(getpid()));
        xdg.Set("KAVELIN_TRACE", "");
        xdg.Set("KAVELIN_FAKE_ENGINE_GAIN", "");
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

    // Quiet by default: the summary is all a newcomer reads; the traces come on asking.
    EXPECT_EQ(rig.err, "");
    EXPECT_EQ(std::count(rig.out.begin(), rig.out.end(), '\n'), 1) << rig.out;
    ASSERT_EQ(rig.Run({"--render", "--out", wav, "--verbose"}), 0) << rig.err;
    EXPECT_NE(rig.err.find("SoftSynthCreatePlugin"), std::string::npos) << rig.err;
    rig.xdg.Set("KAVELIN_TRACE", "1");
    ASSERT_EQ(rig.Run({"--render", "--out", wav}), 0) << rig.err;
    EXPECT_NE(rig.err.find("SetCurrentProcessLevel"), std::string::npos) << rig.err;
}

// Keys held in the chord zone and, in one file, the first stroke key (G5, key 79), which
// strums them; in the other, a key just below the split (F5, key 77), which only joins
// the chord.
TEST(KavelinProgram, ARenderSilentForWantOfAStrumKeySaysWhereTheSplitLies)
{
    ProgramRig rig;
    const auto phrase = [&](const std::string& name, int stroke) {
        const std::string mid = rig.xdg.dir.file(name);
        kvtest::WriteFileBytes(mid,
            smfkit::Header(0, 1, 480)
                + smfkit::Track()
                      .tempo(0, 500000)
                      .on(192, 0, 48, 90)
                      .on(0, 0, 52, 90)
                      .on(0, 0, 55, 90)
                      .on(48, 0, stroke, 110)
                      .off(480, 0, stroke)
                      .off(0, 0, 48)
                      .off(0, 0, 52)
                      .off(0, 0, 55)
                      .end()
                      .chunk());
        return mid;
    };
    const std::string wav = rig.xdg.dir.file("out.wav");
    const std::string below = phrase("below.mid", 76);
    ASSERT_EQ(rig.Run({"--render", below, "--out", wav, "--no-restore"}), 0) << rig.err;
    EXPECT_NE(rig.out.find("peak silent"), std::string::npos) << rig.out;
    EXPECT_NE(rig.out.find("no key of " + below + " reached the strum zone (it plays keys 48 to 76, C3 to E5)"),
        std::string::npos)
        << rig.out;
    EXPECT_NE(rig.out.find("the split, key 77 (F5), only make chords"), std::string::npos) << rig.out;
    EXPECT_NE(rig.out.find("from key 79 (G5) up strum"), std::string::npos) << rig.out;
    EXPECT_EQ(std::count(rig.out.begin(), rig.out.end(), '\n'), 2) << rig.out;

    ASSERT_EQ(rig.Run({"--render", phrase("stroke.mid", 79), "--out", wav, "--no-restore"}), 0) << rig.err;
    EXPECT_EQ(rig.out.find("peak silent"), std::string::npos) << "the first stroke key strums\n" << rig.out;
    EXPECT_EQ(rig.out.find("strum zone"), std::string::npos) << rig.out;
}

TEST(KavelinProgram, ARenderAboveFullScaleWarnsWithThePeakAndTheSamplesOverIt)
{
    ProgramRig rig;
    rig.xdg.Set("KAVELIN_FAKE_ENGINE_GAIN", "2");
    // A note of half a second at full velocity: both channels at 2.0, 22050 frames.
    const std::string mid = rig.xdg.dir.file("hot.mid");
    kvtest::WriteFileBytes(mid,
        smfkit::Header(0, 1, 480) + smfkit::Track().tempo(0, 500000).on(0, 0, 60, 127).off(480, 0, 60).end().chunk());
    const std::string wav = rig.xdg.dir.file("hot.wav");
    ASSERT_EQ(rig.Run({"--render", mid, "--out", wav, "--engine", KAVELIN_FAKE_ENGINE_BUNDLE}), 0) << rig.err;
    EXPECT_NE(rig.out.find("peak +6.0 dBFS)"), std::string::npos) << rig.out;
    EXPECT_NE(rig.out.find("warning: the peak is +6.0 dBFS, above full scale, and 44100 samples are over it"),
        std::string::npos)
        << rig.out;
    kvtest::FloatWav w;
    ASSERT_TRUE(kvtest::ReadFloatWav(wav, w));
    EXPECT_EQ(w.At(0, 0), 2.0f) << "the float file keeps what is over full scale";
}

// The summary comes from what was written, counted while writing: a long render reports
// its length and peak without reading the file back.
TEST(KavelinProgram, ALongRenderReportsTheLengthAndPeakItWrote)
{
    ProgramRig rig;
    // A note at velocity 64 for a second, then a controller two minutes in.
    const std::string mid = rig.xdg.dir.file("long.mid");
    kvtest::WriteFileBytes(mid,
        smfkit::Header(0, 1, 480)
            + smfkit::Track().tempo(0, 500000).on(0, 0, 60, 64).off(960, 0, 60).raw(119 * 960, {0xB0, 7, 100}).end().chunk());
    const std::string wav = rig.xdg.dir.file("long.wav");
    ASSERT_EQ(rig.Run({"--render", mid, "--out", wav, "--engine", KAVELIN_FAKE_ENGINE_BUNDLE}), 0) << rig.err;
    EXPECT_NE(rig.out.find("(122.0 s at 44100 Hz, 32-bit float stereo, peak -6.0 dBFS)"), std::string::npos) << rig.out;
    kvtest::FloatWav w;
    ASSERT_TRUE(kvtest::ReadFloatWav(wav, w));
    EXPECT_EQ(w.Frames(), 44100u * 122);
    EXPECT_FLOAT_EQ(static_cast<float>(kvtest::Peak(w.samples)), 64.0f / 127.0f);
}

// Each failure of a render: one line naming the file and the reason, a non-zero exit, no
// engine made where the failure is known before, and nothing under the output's name (an
// older file of that name stays as it was, and no hidden part file is left beside it).
TEST(KavelinProgram, AFailedRenderSaysOneLineAndLeavesNoFileUnderTheOutputsName)
{
    ProgramRig rig;
    const std::string folder = rig.xdg.dir.file("renders");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string damaged = rig.xdg.dir.file("damaged.mid");
    kvtest::WriteFileBytes(damaged, smfkit::Header(0, 1, 480) + std::string("MTrk\x00\x00\x01\x00\x00\x90", 10));
    // Ten minutes: long enough to be stopped on the way.
    const std::string longMid = rig.xdg.dir.file("long.mid");
    kvtest::WriteFileBytes(longMid,
        smfkit::Header(0, 1, 480)
            + smfkit::Track().tempo(0, 500000).on(0, 0, 60, 100).off(600 * 960, 0, 60).end().chunk());
    const std::string readOnly = rig.xdg.dir.file("readonly");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);

    struct Case {
        std::string what;
        std::vector<std::string> args; // the output is appended
        std::string out;
        std::string says;
        bool engineMade = false;
        int signal = 0; // sent once the render writes
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const std::string old = folder + "/old.wav";
    std::vector<Case> cases = {
        {"a missing MIDI file", {"--render", rig.xdg.dir.file("absent.mid")}, old,
            "Kavelin: cannot open " + rig.xdg.dir.file("absent.mid") + ": No such file or directory\n"},
        {"a damaged MIDI file", {"--render", damaged}, old, "Kavelin: " + damaged + " is no Standard MIDI File\n"},
        {"an output folder that does not exist", {"--render"}, folder + "/no/such.wav",
            "Kavelin: cannot write " + folder + "/no/such.wav: No such file or directory\n"},
        {"an output that is a folder", {"--render"}, folder, "Kavelin: cannot write " + folder + ": Is a directory\n"},
        {"a file-size limit reached mid-render", {"--render"}, old,
            "Kavelin: cannot write " + old + ": File too large\n", true, 0, 1 << 20},
        {"SIGTERM mid-render", {"--render", longMid}, old,
            "Kavelin: the render into " + old + " was stopped by SIGTERM; nothing was written\n", true, SIGTERM},
        {"SIGINT mid-render", {"--render", longMid}, old,
            "Kavelin: the render into " + old + " was stopped by SIGINT; nothing was written\n", true, SIGINT},
    };
    // Permission bits do not hold back the superuser.
    if (geteuid() != 0)
        cases.push_back({"an output folder without write permission", {"--render"}, readOnly + "/x.wav",
            "Kavelin: cannot write " + readOnly + "/x.wav: Permission denied\n"});

    const auto renderWriting = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::error_code ignored;
            if (entry.path().filename() != "old.wav" && std::filesystem::file_size(entry.path(), ignored) > (1u << 20))
                return true;
        }
        return false;
    };
    const auto folderEntries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::WriteFileBytes(old, "an older render");
        kvtest::WriteFileBytes(rig.xdg.dir.file("engine.log"), "");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", c.out, "--engine", KAVELIN_FAKE_ENGINE_BUNDLE});
        rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = std::min(c.fileSizeLimit, before.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        kvtest::ProgramRun run(KAVELIN_PROGRAM, args);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        ASSERT_TRUE(run.Started());
        if (c.signal) {
            // Once the render has begun to write its part file.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!renderWriting() && run.Running() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            run.Signal(c.signal);
        }
        EXPECT_EQ(run.Wait(120), 1);
        EXPECT_EQ(run.Err(), c.says);
        EXPECT_EQ(run.Out(), "");
        EXPECT_EQ(kvtest::ReadFileBytes(old), "an older render");
        EXPECT_EQ(folderEntries(), std::vector<std::string> {"old.wav"}) << "nothing else, no part file";
        EXPECT_EQ(kvtest::ReadFileBytes(rig.xdg.dir.file("engine.log")).find("Create") != std::string::npos,
            c.engineMade);
    }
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
    const Case cases[] = {
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--render", "--list-devices", "--out", wav}, 2, "do not go together"},
        {{"--out", wav}, 2, "--out goes with --render"},
        {{"--render"}, 2, "--render needs --out"},
        {{"--engine"}, 2, "--engine needs a path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(rig.Run(c.args), c.status);
        EXPECT_NE(rig.err.find(c.says), std::string::npos) << rig.err;
    }
    EXPECT_EQ(rig.Run({"--help"}), 0);
    EXPECT_NE(rig.out.find("--render"), std::string::npos);
}

// A full device, made as a small tmpfs in a mount namespace of the test's own.
TEST(KavelinProgram, ARenderOntoAFullDeviceSaysSoAndKeepsTheOlderFile)
{
    ProgramRig rig;
    const std::string folder = rig.xdg.dir.file("small");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string script = "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 77\n"
                               "printf 'an older render' > \"$1/old.wav\"\n"
                               "\"$2\" --render --out \"$1/old.wav\" --engine \"$3\"\n"
                               "echo \"status $?\"; ls -A \"$1\"; cat \"$1/old.wav\"\n";
    kvtest::ProgramRun run("/usr/bin/unshare",
        {"--user", "--map-root-user", "--mount", "sh", "-c", script, "sh", folder, KAVELIN_PROGRAM,
            KAVELIN_FAKE_ENGINE_BUNDLE});
    const int status = run.Wait(120);
    if (!run.Started() || status == 77 || (status != 0 && run.Out().empty()))
        GTEST_SKIP() << "no mount namespace for a small tmpfs here: " << run.Err();
    EXPECT_EQ(run.Out(), "status 1\nold.wav\nan older render");
    EXPECT_EQ(run.Err(), "Kavelin: cannot write " + folder + "/old.wav: No space left on device\n");
}

TEST(KavelinProgram, TheDeviceListingNamesWhatAudioOutAndMidiInTake)
{
    ProgramRig rig;
    ASSERT_EQ(rig.Run({"--list-devices"}), 0) << rig.err;
    EXPECT_EQ(rig.err, "") << "ALSA's own lines go to the trace";
    EXPECT_NE(rig.out.find("Audio outputs for \"AudioOut\" (ALSA):\n"), std::string::npos) << rig.out;
    EXPECT_NE(rig.out.find("MIDI sources for \"MidiIn\" (ALSA):\n"), std::string::npos) << rig.out;
}

} // namespace
