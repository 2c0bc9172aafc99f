/*
 * Renders offline: a Standard MIDI File or a given list of events goes in, and a stereo float WAV
 * comes out. ReadMidiFileEvents turns ticks into nanoseconds, FileMidiInput hands the events out
 * piece by piece, and FileAudioOutput's thread asks the procedure for samples and passes them in
 * batches to WavWriter. WavWriter works under a hidden temporary name and renames it in Finish, so
 * a render that is cut short never appears under the target path. The input has to be opened
 * before the output starts, because Start takes the render's length from the last event.
 */
#include "devices/FileDevices.h"

#include "base/MidiFile.h"
#include "base/Stream.h"
#include "devices/DeviceNotices.h"
#include "devices/Devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace Zorvanta::platform {

namespace {

// A channel message at its absolute tick, before any tempo is applied.
struct TickedMidi {
    uint64_t tick;
    MidiMessage message;
};

// Holds from its tick until the next change, whichever track it came from.
struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

// Reads one track's channel messages and tempo changes; false when it is damaged.
bool ReadTrack(const _track& track, std::vector<TickedMidi>& messages, std::vector<TempoChange>& tempos)
{
    size_t pos = 0;
    uint64_t tick = 0;
    // Starts at 0 for each track, so no status carries over from the track before.
    int running = 0;
    while (pos < track.used) {
        uint32_t delta = 0;
        if (!read_delta(track, pos, delta))
            return false;
        // Added for every event, kept or not: a skipped meta event still moves the time of those
        // after it.
        tick += delta;
        Pkt pkt;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const MfRead read = read_event(track, pos, pkt, running, &data, &length);
        // Ends the track even when bytes remain; a track that runs out of bytes without this event
        // is accepted too.
        if (read == MfRead::EndOfTrack)
            return true;
        if (read == MfRead::Malformed)
            return false;
        const int status = pkt.status & 0xFF;
        if (status == 0xFF) {
            // Meta event 0x51 sets the tempo in three bytes, highest first: 07 A1 20 is 500000
            // microseconds per quarter note, or 120 beats a minute.
            if ((pkt.data1 & 0xFF) == 0x51 && length == 3 && data)
                tempos.push_back({tick, static_cast<uint32_t>(data[0] << 16 | data[1] << 8 | data[2])});
        } else if (status >= 0x80 && status < 0xF0) {
            // Statuses from 0xF0 up never get here. A message with one data byte gets 0 as its
            // second.
            messages.push_back({tick,
                {static_cast<uint8_t>(status), static_cast<uint8_t>(pkt.data1 & 0x7F),
                    static_cast<uint8_t>(MidiDataBytes(static_cast<uint8_t>(status)) == 2 ? pkt.data2 & 0x7F : 0)}});
        }
    }
    return true;
}

} // namespace

// Merges the tracks into one list ordered by time. On failure error says why and events is left
// empty.
bool ReadMidiFileEvents(const std::string& path, std::vector<TimedMidi>& events, std::string& error)
{
    events.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    MIDIFILE mf;
    mf_init(&mf);
    int loaded;
    {
        // The inner scope ends the stream before the file under it is closed.
        SimpleStream<FILE*> stream(file);
        loaded = mf_load(&mf, stream);
    }
    std::fclose(file);
    if (loaded != MF_OK) {
        mf_free(&mf);
        error = path + (loaded == MF_NOMEM ? ": not enough memory to read it" : " is no Standard MIDI File");
        return false;
    }

    std::vector<TickedMidi> messages;
    std::vector<TempoChange> tempos;
    int index = 0;
    for (_track* t = mf.first; t; t = t->next, ++index) {
        // Messages are gathered per track and appended in track order, while tempo changes go
        // straight into the shared list, since a tempo in one track governs them all.
        std::vector<TickedMidi> own;
        if (!ReadTrack(*t, own, tempos)) {
            mf_free(&mf);
            error = path + ": track " + std::to_string(index + 1) + " is damaged";
            return false;
        }
        messages.insert(messages.end(), own.begin(), own.end());
    }
    // Copied out because mf is freed before the division is used.
    const uint16_t division = mf.division;
    mf_free(&mf);
    if (division == 0) {
        error = path + ": its division is 0";
        return false;
    }
    // Stable, so messages on the same tick keep their order: a note-off written before a note-on
    // stays before it.
    std::stable_sort(messages.begin(), messages.end(), [](const TickedMidi& a, const TickedMidi& b) { return a.tick < b.tick; });
    // Of several changes on one tick the last one read stays in force.
    std::stable_sort(tempos.begin(), tempos.end(), [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    // Nanoseconds per tick: from the tempo map with ticks per quarter note, fixed with
    // SMPTE frames (the high byte the negative frame rate, 29 meaning 29.97).
    double nsPerTick;
    // The top bit tells SMPTE time from ticks per quarter note.
    const bool smpte = division & 0x8000;
    if (smpte) {
        // For example 0xE728: the high byte is -25, so 25 frames a second, and 0x28 is 40 ticks a
        // frame; that makes 1000 ticks a second, 1000000 ns each.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        const double rate = fps == 29 ? 29.97 : fps;
        if (fps <= 0 || perFrame == 0) {
            error = path + ": its SMPTE division is not usable";
            return false;
        }
        nsPerTick = 1e9 / (rate * perFrame);
    } else {
        // 120 beats a minute until the first tempo change; with a division of 480 a tick lasts
        // about 1041667 ns.
        nsPerTick = 500000.0 * 1e3 / division;
    }
    size_t nextTempo = 0;
    uint64_t anchorTick = 0;
    double anchorNs = 0.0;
    events.reserve(messages.size());
    for (const TickedMidi& m : messages) {
        // Moves the anchor to each change up to this message, charging the ticks before it at the
        // old tempo. With division 480 and a change to 250000 at tick 960, the anchor becomes 1 s,
        // and a message at tick 1440 lands at 1.25 s.
        while (!smpte && nextTempo < tempos.size() && tempos[nextTempo].tick <= m.tick) {
            anchorNs += static_cast<double>(tempos[nextTempo].tick - anchorTick) * nsPerTick;
            anchorTick = tempos[nextTempo].tick;
            nsPerTick = static_cast<double>(tempos[nextTempo].microsPerQuarter) * 1e3 / division;
            ++nextTempo;
        }
        const double ns = anchorNs + static_cast<double>(m.tick - anchorTick) * nsPerTick;
        // A damaged delta or tempo must not have a render run for days or write a file
        // that fills the disk.
        if (!(ns <= config::kMaxMidiFileSeconds * 1e9)) {
            // Earlier messages are already in the list; a failed read must not leave part of a
            // file behind.
            events.clear();
            error = path + ": its events reach beyond " + std::to_string(static_cast<int>(config::kMaxMidiFileSeconds / 3600))
                + " hours";
            return false;
        }
        events.push_back({static_cast<uint64_t>(ns + 0.5), m.message});
    }
    return true;
}

WavWriter::~WavWriter()
{
    // An unfinished file does not outlive its writer; after Finish this does nothing.
    Abandon();
}

namespace {

// Low byte first, as RIFF wants, moving p past what it wrote; bits above the low 16 are dropped.
void Put16(uint8_t*& p, uint32_t v)
{
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p, v >> 16);
}

// write may take less than it was given, so this goes on from where it stopped. On false errno
// holds the reason.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and the caller reports errno.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// 12 bytes of RIFF and WAVE, 26 of "fmt ", 12 of "fact" and 8 to open "data".
constexpr size_t kWavHeaderBytes = 58;

// "a.wav" gives ".", "/a.wav" gives "/" and "/x/a.wav" gives "/x". The temporary file goes in the
// target's own folder so that the final rename need not cross file systems.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file in folder, hidden, named after name; -1 with errno set when none can be made.
int OpenBeside(const std::string& folder, const std::string& name, std::string& made)
{
    // The process id keeps processes apart, the serial number keeps files within one process
    // apart.
    static std::atomic<unsigned> serial {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + "/." + name + "." + std::to_string(getpid()) + "-"
            + std::to_string(serial.fetch_add(1, std::memory_order_relaxed)) + ".part";
        // O_EXCL refuses a name already in use, and only that failure is worth another try with
        // the next serial.
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Drops a file still being written, then starts a new one whose header says 0 frames; Finish fills
// in the true count.
bool WavWriter::Open(const std::string& path, int sampleRate, int channels, std::string& error)
{
    Abandon();
    m_path = path;
    m_stats = WavStats();
    m_stats.rate = sampleRate;
    m_stats.channels = channels;
    m_writeError = 0;
    const auto fail = [&](int code) {
        error = "cannot write " + path + ": " + std::strerror(code);
        Abandon();
        return false;
    };
    struct stat st {};
    // Tested now because otherwise a folder in the way would show only at the rename, after the
    // whole render.
    if (path.empty() || path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return fail(EISDIR);
    m_fd = OpenBeside(FolderOf(path), NameOf(path), m_temporary);
    if (m_fd < 0) {
        // OpenBeside leaves the last name it tried here, and no file of ours bears it.
        m_temporary.clear();
        return fail(errno);
    }
    if (!WriteHeader())
        return fail(errno ? errno : EIO);
    return true;
}

// m_fd tells whether a file is open, so a second call, or one after Finish, does nothing.
void WavWriter::Abandon()
{
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
}

// RIFF with an extended "fmt " chunk for IEEE float samples and the "fact" chunk such
// files carry.
bool WavWriter::WriteHeader()
{
    static_assert(std::endian::native == std::endian::little, "samples are written as the machine holds them");
    // Open calls this with 0 frames to reserve the header's place, Finish with the final count.
    const uint64_t frames = m_stats.frames;
    const int channels = m_stats.channels;
    const int rate = m_stats.rate;
    const uint64_t dataBytes = frames * static_cast<uint64_t>(channels) * 4;
    // The header's size fields have 32 bits; a larger value is held at their maximum instead of
    // wrapping round to a small one.
    const auto clamp32 = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
    uint8_t header[kWavHeaderBytes];
    uint8_t* p = header;
    std::memcpy(p, "RIFF", 4), p += 4;
    // The RIFF size leaves out its own first 8 bytes, so it is 50 plus the samples.
    Put32(p, clamp32(kWavHeaderBytes - 8 + dataBytes));
    std::memcpy(p, "WAVEfmt ", 8), p += 8;
    // 18 rather than 16 bytes, for the extension size at the end of the chunk, written as 0 below.
    Put32(p, 18);
    // Format 3 is IEEE float.
    Put16(p, 3);
    Put16(p, static_cast<uint32_t>(channels));
    Put32(p, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 48000 Hz in stereo gives 384000 and 8.
    Put32(p, static_cast<uint32_t>(rate * channels * 4));
    Put16(p, static_cast<uint32_t>(channels * 4));
    Put16(p, 32);
    Put16(p, 0);
    std::memcpy(p, "fact", 4), p += 4;
    Put32(p, 4);
    Put32(p, clamp32(frames));
    std::memcpy(p, "data", 4), p += 4;
    Put32(p, clamp32(dataBytes));
    // Writes at offset 0 without moving the file position, which is why Write seeks to the end
    // first.
    const ssize_t n = pwrite(m_fd, header, sizeof header, 0);
    // A short write sets no errno, so one is supplied for the message.
    if (n >= 0 && n != static_cast<ssize_t>(sizeof header))
        errno = ENOSPC;
    return n == static_cast<ssize_t>(sizeof header);
}

// Zero frames succeed, which lets the caller flush an empty buffer; a negative count or a closed
// file fails.
bool WavWriter::Write(const float* samples, int frames)
{
    if (m_fd < 0 || frames <= 0)
        return frames == 0;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(m_stats.channels);
    // Without the seek the first samples would land on the header, as the position is still 0
    // after Open.
    if (lseek(m_fd, 0, SEEK_END) < 0 || !WriteAll(m_fd, samples, count * 4)) {
        // Kept because later calls may change errno before the failure is reported.
        m_writeError = errno ? errno : EIO;
        return false;
    }
    float peak = m_stats.peak;
    uint64_t over = 0;
    for (size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        peak = std::max(peak, magnitude);
        // Counts single samples, not frames; exactly 1.0 is not over.
        over += magnitude > 1.0f;
    }
    m_stats.peak = peak;
    m_stats.overFullScale += over;
    m_stats.frames += static_cast<uint64_t>(frames);
    return true;
}

// The order matters: the header and samples reach the disk before the rename, so that the final
// name does not come to stand for a file still partly in memory.
bool WavWriter::Finish(std::string& error)
{
    if (m_fd < 0)
        return false;
    errno = 0;
    bool ok = WriteHeader() && fsync(m_fd) == 0;
    int code = errno;
    // Closed whatever happened before, but its error counts only when the earlier steps succeeded,
    // so the first failure is the one reported.
    if (close(m_fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    // Abandon does nothing from here on, so a failure below has to remove the temporary file
    // itself.
    m_fd = -1;
    if (ok && rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        unlink(m_temporary.c_str());
        error = "cannot write " + m_path + ": " + std::strerror(code ? code : EIO);
    } else if (const int folder = open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        // The rename itself on the disk too.
        fsync(folder);
        close(folder);
    }
    m_temporary.clear();
    return ok;
}

namespace {

// A sorted list of events with a cursor: Open fills the list and rewinds, Drain moves the cursor
// forward, Close only marks the input as unloaded.
class FileMidiInput : public MidiInput {
public:
    // Plays the file at path, or the given events when path is empty.
    FileMidiInput(std::string path, std::vector<TimedMidi> events)
        : m_path(std::move(path))
        , m_given(std::move(events))
    {
        // Drain stops at the first event that is not due, so the list must be in order; events at
        // the same time keep the order given.
        std::stable_sort(m_given.begin(), m_given.end(),
            [](const TimedMidi& a, const TimedMidi& b) { return a.timeNs < b.timeNs; });
    }

    const char* System() const override { return "File"; }
    std::vector<std::string> ListSources() override { return {m_path}; }

    // The name is not used: the file was named with the device.
    int Open(const std::string&) override
    {
        m_next = 0;
        if (m_path.empty()) {
            // Copied, not moved, so that the input can be opened again.
            m_events = m_given;
            m_loaded = true;
        } else {
            m_loaded = ReadMidiFileEvents(m_path, m_events, m_error);
        }
        return m_loaded ? device_status::kOk : device_status::kNoSource;
    }
    void Close() override { m_loaded = false; }
    bool IsConnected() const override { return m_loaded; }
    std::string ChosenSource() const override { return m_path; }

    void Drain(const DeviceCycle&, const BlockClock& piece, MidiSink& sink) override
    {
        if (!m_loaded)
            return;
        while (m_next < m_events.size()) {
            const TimedMidi& e = m_events[m_next];
            // A negative offset ends the piece: this event and those after it stay for a later
            // call, since the cursor has not moved.
            const int offset = MidiFrameOffset(e.timeNs, piece.start, piece.span, piece.frames);
            if (offset < 0)
                break;
            sink.OnMidi(e.message, offset);
            ++m_next;
        }
    }

    // [control] When the last message plays; 0 without any.
    uint64_t EndNs() const { return m_loaded && !m_events.empty() ? m_events.back().timeNs : 0; }

private:
    std::string m_path;
    std::vector<TimedMidi> m_given;
    std::vector<TimedMidi> m_events;
    size_t m_next = 0; // the render thread's once it runs
    bool m_loaded = false;
};

// Open makes the buffer and the WAV file, Start launches the render thread, Close joins it. While
// that thread runs, the writer and the staging buffer are its own.
class FileAudioOutput : public AudioOutput {
public:
    // A block is at least 1 frame, or the render loop would never advance. The input is borrowed,
    // not owned.
    FileAudioOutput(const DeviceOptions& options, const DeviceContext& context, const FileMidiInput* input)
        : m_path(options.renderWav)
        , m_rate(options.fileSampleRate)
        , m_block(std::max(1, options.fileBlockFrames))
        , m_tail(options.fileTailSeconds)
        , m_context(context)
        , m_input(input)
    {
    }
    // Joins the thread, since destroying a std::thread that is still joinable ends the program.
    ~FileAudioOutput() override { Close(); }

    const char* System() const override { return "File"; }
    std::vector<std::string> ListDevices() override { return {m_path}; }

    int Open(const std::string&, IOProcedure& procedure) override
    {
        Close();
        // Written as a negation so that a rate that is not a number is refused too.
        if (!(m_rate >= 1.0) || m_path.empty()) {
            m_error = "the file device needs a WAV file and a rate";
            return device_status::kDeviceAbsent;
        }
        // Room for at least one whole block, however large the block is; two floats a frame.
        const int staged = std::max(config::kFileWriteFrames, m_block);
        m_staging.reset(new (std::nothrow) float[static_cast<size_t>(staged) * 2]);
        if (!m_staging)
            return device_status::kNoMemory;
        m_stagingFrames = staged;
        // Creating the file here makes an unwritable path fail before anything is rendered.
        // m_procedure is set only after this, so a failed Open leaves the device closed.
        if (!m_wav.Open(m_path, static_cast<int>(m_rate), 2, m_error))
            return device_status::kDeviceAbsent;
        m_finished = false;
        m_procedure = &procedure;
        return device_status::kOk;
    }

    int Start() override
    {
        if (!m_procedure)
            return device_status::kSystemFailed;
        // The last event plus the tail: 2 s and 3 s at 48000 Hz make 240000 frames. Without events
        // only the tail is rendered.
        const uint64_t endNs = (m_input ? m_input->EndNs() : 0) + static_cast<uint64_t>(std::max(0.0, m_tail) * 1e9);
        m_totalFrames = static_cast<uint64_t>(static_cast<double>(endNs) * 1e-9 * m_rate + 0.5);
        // Close, which Open calls too, leaves the flag set; the new thread would end at once.
        m_stop.store(false);
        m_thread = std::thread([this] { Run(); });
        return device_status::kOk;
    }

    void Close() override
    {
        // The thread sees the flag between cycles, so the join waits for the cycle under way.
        // m_finished is read only after the join, when the thread can no longer change it.
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        // Closed before the end: nothing of the render is kept.
        if (m_procedure && !m_finished)
            m_wav.Abandon();
        m_procedure = nullptr;
    }

    bool IsOpen() const override { return m_procedure != nullptr; }
    double SampleRate() const override { return m_rate; }
    int BufferFrames() const override { return m_block; }
    bool RealTime() const override { return false; }
    // Close leaves m_finished alone, so the figures of a whole file can still be read afterwards.
    const WavStats* Written() const override { return m_finished ? &m_wav.Stats() : nullptr; }

private:
    // The simulated clock: each cycle starts where the last one ended, and it stands
    // still while the engine does not run.
    void Run()
    {
        // frame counts all that was rendered, staged only what waits in the buffer for the next
        // write.
        uint64_t frame = 0;
        int staged = 0;
        bool ok = true;
        while (!m_stop.load(std::memory_order_acquire) && frame < m_totalFrames && ok) {
            // frame does not move here, so a stopped engine leaves no gap in the file; the stop
            // flag is still tested after each nap.
            if (!m_procedure->EngineRunning()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The last cycle may be short: 1000 frames in blocks of 512 run as 512 and 488.
            const int frames = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(m_block), m_totalFrames - frame));
            // Writes only when the next block would not fit: with room for 1000 frames and blocks
            // of 300, the fourth block finds 900 staged and sends them off first.
            if (staged + frames > m_stagingFrames) {
                ok = m_wav.Write(m_staging.get(), staged);
                staged = 0;
            }
            // The procedure renders straight into the staging buffer, behind the frames already
            // there.
            DeviceBuffer buffer {m_staging.get() + 2 * staged, 2};
            DeviceCycle cycle;
            cycle.frames = frames;
            cycle.sampleRate = m_rate;
            // Worked out from the total each time, so rounding does not add up over a long render.
            cycle.startNs = static_cast<uint64_t>(static_cast<double>(frame) * 1e9 / m_rate);
            m_procedure->Process(cycle, &buffer, 1);
            staged += frames;
            frame += static_cast<uint64_t>(frames);
        }
        // What is left of the last batch; it may be nothing, which Write accepts.
        if (ok)
            ok = m_wav.Write(m_staging.get(), staged);
        // A stop that comes after the last frame still finishes the file; one that comes earlier
        // posts no notice.
        if (ok && m_stop.load(std::memory_order_acquire) && frame < m_totalFrames)
            return; // closed early: Close removes the file
        std::string error;
        if (ok) {
            ok = m_wav.Finish(error);
        } else {
            error = "cannot write " + m_path + ": " + std::strerror(m_wav.WriteError() ? m_wav.WriteError() : EIO);
            m_wav.Abandon();
        }
        // Set before the notice goes out, so that Written has its answer when the owner acts on
        // it.
        m_finished = ok;
        if (m_context.notices)
            m_context.notices->Post(DeviceNotice::Finished, ok ? static_cast<int64_t>(frame) : -1,
                ok ? m_path.c_str() : error.c_str());
    }

    std::string m_path;
    double m_rate;
    int m_block;
    double m_tail;
    DeviceContext m_context;
    const FileMidiInput* m_input;
    IOProcedure* m_procedure = nullptr;
    WavWriter m_wav;
    std::unique_ptr<float[]> m_staging;
    int m_stagingFrames = 0;
    uint64_t m_totalFrames = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    bool m_finished = false; // the file is whole under its name
};

} // namespace

// The output keeps a plain pointer to the input; moving the unique_ptr into the set leaves the
// object where it is, so the pointer still holds.
DeviceSet MakeFileDevices(const DeviceOptions& options, const DeviceContext& context)
{
    auto input = std::make_unique<FileMidiInput>(options.renderMidi, options.renderEvents);
    DeviceSet set;
    set.output = std::make_unique<FileAudioOutput>(options, context, input.get());
    set.input = std::move(input);
    return set;
}

} // namespace Zorvanta::platform
