/*
 * Runs the render program as a child process and judges it by its exit status and by the bytes of
 * the WAV file it leaves behind. RunRender starts the program and waits for it, ReadWav turns the
 * finished file into samples, and PeakOf measures how loud a stretch of them is. Each test makes
 * its own XdgFolders before the first run and keeps its files in that folder.
 */
#include "XdgFolders.h"

#include "base/MidiTrack.h"
#include "base/Stream.h"
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Wav {
    bool ok = false;
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Little-endian, lowest byte first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. Going through
// uint8_t keeps a char with its top bit set from spreading its sign over the higher bytes. There
// is no bounds check, so the caller makes sure that four bytes follow at.
uint32_t U32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Accepts just the plain layout with a 44-byte header and the data chunk straight after the
// format. ok turns true at the very end, so look at it before the other fields: a file refused for
// its length already has its channels, rate and bits filled in.
Wav ReadWav(const std::string& path)
{
    Wav w;
    const std::string b = kvtest::ReadFileBytes(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0
        || b.compare(36, 4, "data") != 0)
        return w;
    w.channels = uint8_t(b[22]);
    w.rate = static_cast<int>(U32(b, 24));
    w.bits = uint8_t(b[34]);
    const uint32_t bytes = U32(b, 40);
    // The data size has to account for the rest of the file exactly, so a truncated file or one
    // with bytes after the samples is refused.
    if (44 + bytes != b.size())
        return w;
    w.samples.resize(bytes / 2);
    for (size_t i = 0; i < w.samples.size(); ++i)
        w.samples[i]
            = static_cast<int16_t>(uint16_t(uint8_t(b[44 + 2 * i])) | uint16_t(uint8_t(b[45 + 2 * i])) << 8);
    w.ok = true;
    return w;
}

// Returns -1 when the program could not be started, which a test expecting 0 or 1 cannot mistake
// for a finished run.
int RunRender(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"kavelin-render"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Zorvanta::platform::SpawnProcess(KAVELIN_RENDER, argv);
    return pid < 0 ? -1 : Zorvanta::platform::WaitProcess(pid);
}

// from and to count samples, not frames, so for stereo the caller doubles the frame number. Full
// scale either way gives at least 1.0 (32767 gives 1.0, -32768 slightly more), which is why a peak
// below 1.0 means that no sample reached the limit.
double PeakOf(const Wav& w, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, w.samples.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(w.samples[i])));
    return peak / 32767.0;
}

} // namespace

TEST(KavelinRender, TheBuiltInDemoBecomesAStereoWavFileWithSound)
{
    kvtest::XdgFolders xdg;
    const std::string out = xdg.dir.file("demo.wav");
    ASSERT_EQ(RunRender({"--out", out}), 0);
    const Wav w = ReadWav(out);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    EXPECT_GT(w.samples.size(), 2u * 44100 * 5);
    EXPECT_GT(PeakOf(w, 0, w.samples.size()), 0.1);
    EXPECT_LT(PeakOf(w, 0, w.samples.size()), 1.0);
}

TEST(KavelinRender, AStandardMidiFilePlaysItsKeysAtTheirTimes)
{
    kvtest::XdgFolders xdg;
    // Silence for the first second, then a chord held in the chord zone (C E G) and the
    // stroke key that strums it, for half a second.
    Zorvanta::CMidiTrack track;
    track.mTPQ = 480;
    for (int key : {60, 64, 67, 80}) {
        MfxEvent note;
        note.mTime = 960; // two quarters at 120 beats per minute: one second
        note.mChannel = 0;
        note.mKind = MfxEvent::Note;
        note.mKey = static_cast<uint8_t>(key);
        note.mVelocity = 120;
        note.mDuration = 480;
        track.insert(note);
    }
    const std::string mid = xdg.dir.file("one.mid");
    {
        FILE* f = std::fopen(mid.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        Zorvanta::SimpleStream<FILE*> stream(f);
        ASSERT_EQ(track.Save(stream), 0);
        // Closed before the child starts, since stdio may still hold the last bytes in its buffer.
        std::fclose(f);
    }
    const std::string out = xdg.dir.file("one.wav");
    ASSERT_EQ(RunRender({"--midi", mid, "--out", out}), 0);
    const Wav w = ReadWav(out);
    ASSERT_TRUE(w.ok);
    // The chord is due at frame 44100. The silent stretch ends 100 frames before it and the loud
    // one starts 100 frames after, which leaves about 2 ms on either side.
    EXPECT_EQ(PeakOf(w, 0, 2 * 44000), 0.0);
    EXPECT_GT(PeakOf(w, 2 * 44200, 2 * 50000), 0.1);

    EXPECT_NE(RunRender({"--midi", xdg.dir.file("missing.mid"), "--out", out}), 0);
    EXPECT_NE(RunRender({"--banks", xdg.dir.file("nothing"), "--out", out}), 0);
    // A write cut short by a file-size limit leaves the older file as it was, and no part
    // file beside it.
    kvtest::WriteFileBytes(out, "an older render");
    rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    // Lowers the soft limit alone, so the old value can be put back without privileges. The child
    // inherits it, and one second of 16-bit stereo at 44100 already takes 176400 bytes, well over
    // 100000.
    rlimit limit = before;
    limit.rlim_cur = std::min<rlim_t>(100000, before.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int limited = RunRender({"--midi", mid, "--out", out});
    // Put back before anything else is checked, because the limit also holds for files this
    // process writes.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(limited, 1);
    EXPECT_EQ(kvtest::ReadFileBytes(out), "an older render");
    for (const auto& entry : std::filesystem::directory_iterator(xdg.dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}
