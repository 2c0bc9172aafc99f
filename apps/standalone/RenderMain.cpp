// kavelin-render: plays a short phrase through the engine library's plug-in without an
// audio device and writes what it rendered into a WAV file.
//
//   kavelin-render [--out FILE.wav] [--midi FILE.mid] [--banks FOLDER] [--engine FILE.so]
//
// It loads the engine bundle (by default the one beside this program's folder), creates
// the plug-in through SoftSynthCreatePluginWithPath over the bank folder (by default
// "banks" beside the program's folder, where the build puts its demo bank), resumes it
// at 44100 Hz, then sends the phrase as host MIDI and renders it in blocks of 512 frames:
// a built-in progression (chords held in the chord zone, stroke keys strumming them down
// and up), or the events of a Standard MIDI File, whose keys play the instrument's
// keyboard as a musician's would. The guitar engine reads the chord keys as a keyboard
// player means them (chord mode "Kbd Jazz"). Rendering runs at the offline process
// level, so streamed sample data is waited for.
#include "RenderCommandLine.h"

#include "base/MidiTrack.h"
#include "base/SoftSynth.h"
#include "base/Stream.h"
#include "plugin/IQel.h"
#include "plugin/PluginCreate.h"
#include "sampler/IGuitar.h"
#include "sampler/ISampler.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr double kTailSeconds = 1.0;

struct Timed {
    double seconds;
    std::uint8_t bytes[3];
};

std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./";
    std::string p(path, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}

void Add(std::vector<Timed>& out, double seconds, int status, int data1, int data2)
{
    out.push_back({seconds,
        {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
            static_cast<std::uint8_t>(data2)}});
}

// C, A minor, F and G held in the chord zone, a bar each at 96 beats per minute, strummed
// by the stroke keys: 80 down, 83 (a higher key, the hand moving up) up; then a last C.
std::vector<Timed> BuiltInPhrase()
{
    const std::vector<std::vector<int>> chords = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    constexpr int kDown = 80;
    constexpr int kUp = 83;
    const double beat = 60.0 / 96.0;
    std::vector<Timed> out;
    double t = 0.1;
    int stroke = -1;
    auto strike = [&](double at, int key, int velocity) {
        if (stroke >= 0)
            Add(out, at - 0.02, 0x80, stroke, 0);
        Add(out, at, 0x90, key, velocity);
        stroke = key;
    };
    const std::vector<int>* held = nullptr;
    auto hold = [&](const std::vector<int>& chord, double at) {
        if (held)
            for (int key : *held)
                Add(out, at, 0x80, key, 0);
        for (int key : chord)
            Add(out, at, 0x90, key, 90);
        held = &chord;
    };
    // One bar of each chord: down, down-up, up-down-up; the chord changes just before the
    // bar's first stroke.
    for (const auto& chord : chords) {
        hold(chord, t - 0.05);
        strike(t, kDown, 110);
        strike(t + beat, kDown, 96);
        strike(t + 1.5 * beat, kUp, 80);
        strike(t + 2.5 * beat, kUp, 84);
        strike(t + 3.0 * beat, kDown, 100);
        strike(t + 3.5 * beat, kUp, 82);
        t += 4 * beat;
    }
    hold(chords[0], t - 0.05);
    strike(t, kDown, 120);
    Add(out, t + 2 * beat, 0x80, stroke, 0);
    for (int key : chords[0])
        Add(out, t + 2 * beat, 0x80, key, 0);
    std::stable_sort(
        out.begin(), out.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    return out;
}

// The note, controller and wheel events of a Standard MIDI File, at its first tempo.
bool FilePhrase(const char* path, std::vector<Timed>& out)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    Zorvanta::SimpleStream<FILE*> stream(file);
    Zorvanta::CMidiTrack track;
    const int failed = track.Load(stream, nullptr, nullptr);
    std::fclose(file);
    if (failed || track.mTPQ <= 0)
        return false;
    const double secondsPerTick = track.mTempo / 1e6 / static_cast<double>(track.mTPQ);
    for (const MfxEvent& e : track.mEvents) {
        const double at = e.mTime * secondsPerTick;
        const int ch = e.mChannel & 15;
        switch (e.mKind) {
        case MfxEvent::Note:
            Add(out, at, 0x90 | ch, e.mKey & 0x7F, std::max(1, e.mVelocity & 0x7F));
            if (e.mDuration != MfxEvent::kOpenDuration)
                Add(out, at + e.mDuration * secondsPerTick, 0x80 | ch, e.mKey & 0x7F, 0);
            break;
        case MfxEvent::Control:
            Add(out, at, 0xB0 | ch, e.mKey & 0x7F, e.mVelocity & 0x7F);
            break;
        case MfxEvent::Wheel: {
            const int v = std::clamp(e.mWheel + 8192, 0, 16383);
            Add(out, at, 0xE0 | ch, v & 0x7F, v >> 7);
            break;
        }
        default:
            break;
        }
    }
    std::stable_sort(
        out.begin(), out.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    return true;
}

void PutU16(std::FILE* f, std::uint16_t v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void PutU32(std::FILE* f, std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// 16-bit stereo PCM.
bool WritePcm(std::FILE* f, const std::vector<float>& left, const std::vector<float>& right)
{
    const auto frames = static_cast<std::uint32_t>(left.size());
    const std::uint32_t bytes = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    PutU32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    PutU16(f, 1);
    PutU16(f, 2);
    PutU32(f, kRate);
    PutU32(f, kRate * 4);
    PutU16(f, 4);
    PutU16(f, 16);
    std::fwrite("data", 1, 4, f);
    PutU32(f, bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (float s : {left[i], right[i]}) {
            const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
            PutU16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    return std::ferror(f) == 0;
}

// Into a hidden file beside path that is renamed over it once whole, so that a failed
// write leaves no partial file and an older one as it was.
bool WriteWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right)
{
    const size_t slash = path.rfind('/');
    const std::string part = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "."
        + path.substr(slash == std::string::npos ? 0 : slash + 1) + "." + std::to_string(getpid()) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wbx");
    if (!f)
        return false;
    const bool written = WritePcm(f, left, right) && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (written && closed && std::rename(part.c_str(), path.c_str()) == 0)
        return true;
    std::remove(part.c_str());
    return false;
}

// The program loads on the bank's own thread: probe the sampler until a note sounds,
// rendering through the plug-in.
bool WaitUntilPlayable(IZorvantaSamplerEngine* sampler, IZorvantaSoftSynth* synth)
{
    std::vector<float> l(kBlock), r(kBlock);
    float* outs[2] = {l.data(), r.data()};
    const char on[4] = {static_cast<char>(0x90), 52, 1, 0};
    const char off[4] = {static_cast<char>(0xB0), 120, 0, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        sampler->ProcessEvent(on, 0);
        const bool sounding = sampler->GetISampler()->GetPar(ISampler::kStatusVoices) > 0;
        sampler->ProcessEvent(off, 0);
        synth->ProcessReplacing(outs, kBlock);
        if (sounding) {
            for (int i = 0; i < 400 && sampler->GetISampler()->GetPar(ISampler::kStatusVoices) > 0; ++i)
                synth->ProcessReplacing(outs, kBlock);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit makes the write fail, which removes the part file, rather than
    // end the program with it left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string here = ProgramFolder();
    standalone::RenderCommandLine line;
    line.banks = here + "../banks/";
    line.engine = here + "../KavelinEngine.bundle/Contents/Linux/KavelinEngine.so";
    std::string error;
    if (!standalone::ParseRenderCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
        std::fprintf(stderr, "kavelin-render: %s\n%s", error.c_str(), standalone::RenderUsageText(argv[0]).c_str());
        return 2;
    }
    const std::string& out = line.out;
    const std::string& midi = line.midi;
    const std::string& banks = line.banks;
    const std::string& enginePath = line.engine;

    std::vector<Timed> phrase;
    if (midi.empty()) {
        phrase = BuiltInPhrase();
    } else if (!FilePhrase(midi.c_str(), phrase)) {
        std::fprintf(stderr, "kavelin-render: %s is not a readable Standard MIDI File\n", midi.c_str());
        return 1;
    }

    void* library = dlopen(enginePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "kavelin-render: cannot load the engine: %s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<SoftSynthCreatePluginWithPathFn>(dlsym(library, "SoftSynthCreatePluginWithPath"));
    SoftSynthCreateStruct record;
    record.productName = "Kavelin";
    record.samplerCount = 64;
    if (!create || create(&record, banks.c_str()) != 0 || !record.plugin) {
        std::fprintf(stderr, "kavelin-render: the engine made no plug-in\n");
        return 1;
    }
    IZorvantaSoftSynth* synth = record.plugin;
    auto* sampler = static_cast<IZorvantaSamplerEngine*>(record.queryInterface->get_interface("Sampler1"));
    auto* qel = static_cast<IQel*>(record.queryInterface->get_interface("IQel"));
    synth->SetSampleRate(static_cast<float>(kRate));
    synth->SetBlockSize(kBlock);
    synth->SetCurrentProcessLevel(ZVSS_CPL_Offline);
    synth->Resume();
    IGuitar* guitar = sampler ? sampler->GetIGuitar() : nullptr;
    if (!guitar || !qel || guitar->GetNumInstruments() < 1) {
        std::fprintf(stderr, "kavelin-render: no instrument in %s\n", banks.c_str());
        synth->Destroy();
        return 1;
    }
    SInstrumentInfo info;
    guitar->GetInstrumentInfo(std::max(guitar->GetCurrentInstrument(), 0), info);
    if (!WaitUntilPlayable(sampler, synth)) {
        std::fprintf(stderr, "kavelin-render: the instrument %s did not load\n", info.name);
        synth->Destroy();
        return 1;
    }
    // The new chord mode is taken at the engine's next timer step, before the first key.
    qel->SetKnobValue(99, 2);
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* outs[2] = {l.data(), r.data()};
        synth->ProcessReplacing(outs, kBlock);
    }

    const double end = (phrase.empty() ? 0.0 : phrase.back().seconds) + kTailSeconds;
    const auto total = static_cast<size_t>(end * kRate);
    std::vector<float> left(total + kBlock), right(total + kBlock);
    size_t next = 0;
    for (size_t frame = 0; frame < total; frame += kBlock) {
        while (next < phrase.size()) {
            const auto at = static_cast<size_t>(phrase[next].seconds * kRate);
            if (at >= frame + kBlock)
                break;
            const char msg[4] = {static_cast<char>(phrase[next].bytes[0]),
                static_cast<char>(phrase[next].bytes[1]), static_cast<char>(phrase[next].bytes[2]), 0};
            synth->ProcessEvent(msg, static_cast<int>(at > frame ? at - frame : 0));
            ++next;
        }
        float* outs[2] = {left.data() + frame, right.data() + frame};
        synth->ProcessReplacing(outs, kBlock);
    }
    synth->Suspend();
    synth->Destroy();
    left.resize(total);
    right.resize(total);
    if (!WriteWav(out, left, right)) {
        std::fprintf(stderr, "kavelin-render: cannot write %s\n", out.c_str());
        return 1;
    }
    double peak = 0.0;
    for (size_t i = 0; i < total; ++i)
        peak = std::max(
            {peak, std::abs(static_cast<double>(left[i])), std::abs(static_cast<double>(right[i]))});
    std::printf(
        "kavelin-render: played %zu events of \"%s\" into %s (%.1f s, %d Hz, 16-bit stereo, peak %.2f)\n",
        phrase.size(), info.name, out.c_str(), static_cast<double>(total) / kRate, kRate, peak);
    return 0;
}
